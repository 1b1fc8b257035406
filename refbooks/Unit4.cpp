/*
 * Shows the operations held in the data module's Oper, and switches Oper's SQL statement between
 * two states. openList swaps in the statement for all operations, and closeList or showPicking put
 * back the picker's statement, which the constructor saved in m_pickingSql. In list mode, adding
 * and changing go through Form10. Deleting is refused while shift records exist. A double-click
 * with "Цены" checked, or the first price of a newly added operation, opens Form22's price grid.
 * The "Excel" button exports through XLS_Rep, and picking mode 1 returns the chosen operation with
 * its product's current mark.
 */
#include "Unit4.h"
#include "Unit10.h"
#include "Unit22.h"
#include "catalog.h"
#include "excelwriter.h"
#include "messageboxes.h"
#include "messages.h"
#include "waitcursor.h"
#include "Unit6.h"
#include "dbgrid.h"
#include "modal.h"
#include "refbookstext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm4 *Form4 = nullptr;


TForm4::TForm4(QWidget *parent)
    : ListWindow({"Form4", QStringLiteral("Операции"), QStringLiteral("Поиск по марке"),
                  QStringLiteral("Часть марки изделия; стрелки вверх и вниз выбирают строку"), QStringLiteral("Операции"),
                  {
                      {QStringLiteral("MARKA"), QStringLiteral("Марка"), 300},
                      {QStringLiteral("s_caption"), QStringLiteral("Ном. гр. "), 300},
                      {QStringLiteral("VID"), QStringLiteral("Опреция"), 243},
                      {QStringLiteral("cena"), QStringLiteral("Цена (min)"), 74, Qt::AlignRight | Qt::AlignVCenter},
                      {QStringLiteral("nmn"), QStringLiteral("Вид"), 139},
                      {QStringLiteral("id"), QStringLiteral("id"), 64, Qt::AlignLeft | Qt::AlignVCenter, false},
                      {QStringLiteral("i_id"), QStringLiteral("i_id"), 64, Qt::AlignLeft | Qt::AlignVCenter, false},
                      {QStringLiteral("oper_vid"), QStringLiteral("oper_vid"), 64, Qt::AlignLeft | Qt::AlignVCenter, false},
                      {QStringLiteral("norma"), QStringLiteral("Нормы (шт.)"), 76, Qt::AlignRight | Qt::AlignVCenter},
                  }},
                 DataModule6->Oper, parent)
{
    // Read before anything swaps the statement, so it holds the data module's own picker
    // statement.
    m_pickingSql = DataModule6->Oper.sql();
    Button5 = new QPushButton(QStringLiteral("Excel"), this);
    CheckBox1 = new QCheckBox(QStringLiteral("&Цены"), this);
    CheckBox1->setToolTip(QStringLiteral("Двойной щелчок по операции открывает её нормативы и цены"));

    // The Excel button and the "Цены" box sit in the list window's extra row, after a 16-pixel
    // gap.
    extraButtons->addSpacing(16);
    extraButtons->addWidget(Button5);
    extraButtons->addWidget(CheckBox1);

    setTabOrder(Button3, Button5);
    setTabOrder(Button5, CheckBox1);
    setTabOrder(CheckBox1, Button4);

    // Fixed size: the visible columns and the grid's frame and scroll bar.
    setFixedSize(1215, 560);

    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm4::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TForm4::Button5Click);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TForm4::DBGrid1DblClick);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm4::Edit1Change);
}

void TForm4::Edit1Change()
{
    applySearch(Refbooks::operationFilter(Edit1->text()));
}

void TForm4::setListButtons(bool listMode)
{
    // Export and price opening belong to list mode only.
    Button5->setVisible(listMode);
    CheckBox1->setVisible(listMode);
}

void TForm4::openList()
{
    Tag = 0;
    Dataset &oper = DataModule6->Oper;
    // The dataset is closed before its statement is replaced, then opened with the statement for
    // all operations.
    oper.close();
    oper.setSql(Catalog::allOperationsSql());
    oper.open();
    Edit1Change();
    Button2->setDefault(false);
    Button2->setText(QStringLiteral("&Изменить"));
    Button1->setDefault(true);
    Button1->show();
    Button3->show();
    setListButtons(true);
}

void TForm4::closeList()
{
    DataModule6->Oper.close();
    // Closed first, so the next open uses the picker's statement.
    DataModule6->Oper.setSql(m_pickingSql);
}

std::optional<PickedOperation> TForm4::showPicking(int operationId)
{
    Tag = 1;
    m_picked.reset();
    Dataset &oper = DataModule6->Oper;
    // Read afresh: prices may have changed since the list was last shown.
    oper.close();
    // Set every time, because openList may have left the list-mode statement in place.
    oper.setSql(m_pickingSql);
    oper.open();
    Button2->setText(QStringLiteral("&Выбрать"));
    Button2->setDefault(true);
    Button1->hide();
    Button3->hide();
    setListButtons(false);
    Edit1->show();
    Edit1->clear();
    Edit1Change();
    // An id of 0 or below means no earlier choice, so the cursor starts on the first operation.
    if (operationId > 0)
        oper.locate(QStringLiteral("id"), operationId);
    else
        oper.first();
    Modal::show(this);
    Button2->setDefault(false);
    // The search filter is turned off before closing, so it does not carry over to the next use of
    // Oper.
    oper.setFiltered(false);
    oper.close();
    return m_picked;
}

void TForm4::Button1Click()
{
    if (Tag != 0)
        return;
    Form10->Edit1->clear();
    Form10->Edit2->clear();
    Form10->ComboBox1->setCurrentIndex(0);
    Form10->setWindowTitle(QStringLiteral("Заведение новой цены за операцию"));
    Form10->Tag = 1;
    // Reset to 0, so only an id that Form10 sets during this showing counts as a new operation.
    Form10->AddedOperationId = 0;
    if (Modal::show(Form10) != QDialog::Accepted || Form10->AddedOperationId == 0)
        return;
    // A new operation has no price yet: the foreman gives it its first one.
    Dataset &oper = DataModule6->Oper;
    // If the new operation is not found among Oper's rows, the price grid is not opened.
    if (oper.locate(QStringLiteral("id"), Form10->AddedOperationId))
        openPrices();
}

void TForm4::Button2Click()
{
    if (Tag != 0) {
        pick();
        return;
    }
    Dataset &oper = DataModule6->Oper;
    if (oper.isEmpty())
        return; // no operation to change
    const int id = oper.intValue(QStringLiteral("id"));
    Form10->setWindowTitle(QStringLiteral("Изменение данных о цене за операцию"));
    Form10->Tag = 2;
    Form10->Edit1->setText(oper.text(QStringLiteral("MARKA")).trimmed());
    Form10->Edit2->setText(oper.text(QStringLiteral("VID")).trimmed());
    // NAIMEN 0 selects entry 0 of the combo box, and any other value selects entry 1.
    Form10->ComboBox1->setCurrentIndex(oper.intValue(QStringLiteral("NAIMEN")) == 0 ? 0 : 1);
    Form10->ProductId = oper.intValue(QStringLiteral("i_id"));
    Form10->KindId = oper.intValue(QStringLiteral("oper_vid"));
    // After a save, the cursor returns to the edited operation by its id.
    if (Modal::show(Form10) == QDialog::Accepted)
        oper.locate(QStringLiteral("id"), id);
}

void TForm4::Button3Click()
{
    Dataset &oper = DataModule6->Oper;
    if (Tag != 0 || oper.isEmpty())
        return;
    const int id = oper.intValue(QStringLiteral("id"));
    // Positions of the operation would drop out of every report.
    const int positions = selectValue(Catalog::operationPositionsSql(id)).toInt();
    if (positions > 0) {
        Msg::error(QStringLiteral("По операции есть записи смен (%1), её нельзя удалить.").arg(positions),
                   QStringLiteral("Удаление"));
        return;
    }
    if (!Msg::askDelete(QStringLiteral("Удалить операцию?"),
                        Refbooks::operationText(oper.text(QStringLiteral("MARKA")), oper.text(QStringLiteral("VID")),
                                                oper.intValue(QStringLiteral("NAIMEN")))))
        return;
    const int row = oper.recNo();
    // The delete runs through the data module's parametrised command, after which Oper is reopened
    // and the row restored if any remain.
    DataModule6->Oper_del.setParam(QStringLiteral("id"), id);
    DataModule6->Oper_del.execute();
    oper.reopen();
    if (!oper.isEmpty())
        oper.setRecNo(row);
}

void TForm4::DBGrid1DblClick()
{
    // In list mode with "Цены" checked, a double-click opens the prices. Otherwise it behaves like
    // "Изменить", or like "Выбрать" in picking mode.
    if (Tag == 0 && CheckBox1->isChecked())
        openPrices();
    else
        Button2Click();
}

void TForm4::openPrices()
{
    Dataset &oper = DataModule6->Oper;
    if (oper.isEmpty())
        return;
    // Form22 loads the current operation's price records before it is shown modally.
    Form22->openFor(oper.intValue(QStringLiteral("id")));
    Modal::show(Form22);
}

void TForm4::Button5Click()
{
    // The wait cursor lasts for the whole export and is restored when this scope ends.
    WaitCursor wait;
    // The callback lets the export put its captions on the Excel button while it runs.
    Catalog::exportOperations(XLS_Rep, sharedExcelWriter(), [this](const QString &caption) { Button5->setText(caption); });
}

void TForm4::pick()
{
    Dataset &oper = DataModule6->Oper;
    if (!oper.isEmpty()) {
        PickedOperation picked;
        picked.productId = oper.intValue(QStringLiteral("i_id"));
        picked.operationId = oper.intValue(QStringLiteral("id"));
        // The base price is kept as the text of the cena column.
        picked.basePrice = oper.text(QStringLiteral("cena"));

        // The mark as the product has it now.
        Dataset mark(Refbooks::productMarkSql());
        mark.setParam(QStringLiteral("id"), picked.productId);
        mark.open();
        const QString marka = mark.text(QStringLiteral("marka"));
        picked.text = Refbooks::operationText(marka, oper.text(QStringLiteral("VID")), oper.intValue(QStringLiteral("NAIMEN")));
        m_picked = picked;
    }
    // The window closes as accepted even when the list is empty, and then m_picked stays unset.
    done(QDialog::Accepted);
}
