/*
 * Builds the operation dialog: two read-only fields filled from the product and kind picking
 * windows, plus a stage combo. "Записать" checks that both are chosen and that the combination is
 * new. It then inserts the operation when Tag is 1 or updates it otherwise, and reopens the Oper
 * dataset.
 */
#include "Unit10.h"
#include "editdialog.h"
#include "Unit3.h"
#include "Unit6.h"
#include "Unit8.h"
#include "catalog.h"
#include "messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

TForm10 *Form10 = nullptr;

TForm10::TForm10(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form10"));
    setSizeGripEnabled(true);

    GroupBox1 = new QGroupBox(QStringLiteral("Цена операции"), this);
    Edit1 = new QLineEdit(GroupBox1);
    Button3 = new QPushButton(QStringLiteral("..."), GroupBox1);
    Edit2 = new QLineEdit(GroupBox1);
    Button4 = new QPushButton(QStringLiteral("..."), GroupBox1);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->addItems({QStringLiteral("Готовая продукция"), QStringLiteral("Заготовки")});
    for (QLineEdit *e : {Edit1, Edit2}) {
        e->setReadOnly(true);
        // The fields only show names and take no focus. Tab therefore moves between the "..."
        // buttons, the combo and the dialog buttons, in the order set below.
        e->setFocusPolicy(Qt::NoFocus);
        e->setMinimumWidth(320);
    }
    Button3->setAccessibleName(QStringLiteral("Выбрать изделие"));
    Button4->setAccessibleName(QStringLiteral("Выбрать вид операции"));
    Button3->setFixedWidth(32);
    Button4->setFixedWidth(32);

    auto *grid = new QGridLayout(GroupBox1);
    auto addRow = [&](int row, const QString &label, QWidget *field, QWidget *button) {
        auto *l = new QLabel(label, GroupBox1);
        // A label's shortcut goes to the "..." button when there is one, because the read-only
        // field cannot take focus.
        l->setBuddy(button ? button : field);
        field->setAccessibleName(QString(label).remove(QLatin1Char('&')));
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        if (button)
            grid->addWidget(button, row, 2);
    };
    addRow(0, QStringLiteral("&Марка изделия"), Edit1, Button3);
    addRow(1, QStringLiteral("&Операция"), Edit2, Button4);
    addRow(2, QStringLiteral("&Вид"), ComboBox1, nullptr);
    grid->setColumnStretch(1, 1);

    std::tie(Button1, Button2) = layOutEditDialog(this, GroupBox1, QStringLiteral("&Записать"), QStringLiteral("Отмена"), false);

    setTabOrder(Button3, Button4);
    setTabOrder(Button4, ComboBox1);
    setTabOrder(ComboBox1, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, &TForm10::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TForm10::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm10::Button4Click);
}

void TForm10::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus opens on the product's "..." button, the first thing to choose.
    Button3->setFocus();
}

void TForm10::Button3Click()
{
    // A cancelled pick leaves the field and ProductId unchanged.
    if (const auto product = Form3->showPicking()) {
        Edit1->setText(product->marka);
        ProductId = product->id;
    }
}

void TForm10::Button4Click()
{
    if (const auto kind = Form8->showPicking()) {
        Edit2->setText(kind->vid);
        KindId = kind->id;
    }
}

void TForm10::Button1Click()
{
    // The check looks at the shown names. KindId and ProductId are whatever was last set.
    if (Edit1->text().trimmed().isEmpty() || Edit2->text().trimmed().isEmpty()) {
        Msg::error(QStringLiteral("Все поля должны быть заполнены!"));
        return;
    }
    // An index of -1 (nothing selected) is stored as stage 0, the first entry.
    const int stage = std::max(0, ComboBox1->currentIndex());
    Dataset &oper = DataModule6->Oper;
    // When adding, id is 0. When changing, it is the current Oper row's id, which both the
    // duplicate check and the update receive.
    const int id = Tag == 1 ? 0 : oper.intValue(QStringLiteral("id"));
    // A true result stops the save and leaves the dialog open.
    if (DataModule6->CheckDuplicate(Catalog::operationDuplicateSql(KindId, stage, ProductId, id),
                                    QStringLiteral("Операция с такими параметрами уже заведена!")))
        return;
    if (Tag == 1) {
        // The value the insert statement selects is kept as AddedOperationId.
        AddedOperationId = selectValue(Catalog::insertOperationSql(KindId, stage, ProductId)).toInt();
    } else {
        DataModule6->SQL_exec.setStatement(Catalog::updateOperationSql(id, KindId, stage, ProductId));
        DataModule6->SQL_exec.execute();
    }
    oper.reopen();
    accept();
}
