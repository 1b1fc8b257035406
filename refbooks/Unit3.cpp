/*
 * Lists the products held in the data module's Izdel. In list mode (Tag 0), Button1 adds, Button2
 * changes and Button3 deletes. Adding and changing go through Form7, whose group list is opened
 * before each showing and closed after it. In picking mode 1, showPicking runs the list modally
 * and returns the chosen product's id and trimmed mark. Each editing path saves the current row
 * and restores it once the dialog or the delete is done.
 */
#include "Unit3.h"
#include "Unit6.h"
#include "Unit7.h"
#include "catalog.h"
#include "clock.h"
#include "dberror.h"
#include "messageboxes.h"
#include "messages.h"
#include "modal.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

TForm3 *Form3 = nullptr;

TForm3::TForm3(QWidget *parent)
    : ListWindow({"Form3", QStringLiteral("Изделия (3)"), QStringLiteral("Поиск по марке"),
                  QStringLiteral("Первые знаки марки изделия; стрелки вверх и вниз выбирают строку"),
                  QStringLiteral("Изделия"),
                  {
                      {QStringLiteral("marka"), QStringLiteral("Марка изделия"), 315},
                      {QStringLiteral("nom"), QStringLiteral("Номенклатурная группа"), 162},
                      {QStringLiteral("massa"), QStringLiteral("Коробки"), 67, Qt::AlignLeft | Qt::AlignVCenter, true,
                       QStringLiteral("#0.000")},
                  }},
                 DataModule6->Izdel, parent)
{
    setFixedSize(620, 520);

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TForm3::Button2Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm3::Edit1Change);
}

void TForm3::Edit1Change()
{
    applySearch(Catalog::productFilter(Edit1->text()));
}

void TForm3::openList()
{
    Tag = 0;
    // Reopened so the list is read afresh each time the book opens.
    DataModule6->Izdel.reopen();
    Edit1Change();
    Button2->setDefault(false);
    Button2->setText(QStringLiteral("&Изменить"));
    // In list mode Enter adds a product. In picking mode Button2 ("Выбрать") becomes the default
    // instead.
    Button1->setDefault(true);
    Button1->show();
    Button3->show();
}

std::optional<PickedProduct> TForm3::showPicking()
{
    Tag = 1;
    // Cleared so that leaving with "Выход" returns nothing instead of an earlier pick.
    m_picked.reset();
    Dataset &products = DataModule6->Izdel;
    products.reopen();
    Button2->setText(QStringLiteral("&Выбрать"));
    Button2->setDefault(true);
    Button1->hide();
    Button3->hide();
    Edit1->show();
    Edit1->clear();
    // Called explicitly because clear() on an already empty box emits no change, and the filter
    // must still be dropped.
    Edit1Change();
    Modal::show(this);
    Button2->setDefault(false);
    // Izdel is closed once the picker returns. openList reopens it the next time.
    products.close();
    return m_picked;
}

void TForm3::Button1Click()
{
    if (Tag != 0)
        return;
    Dataset &products = DataModule6->Izdel;
    // Form7 may reopen Izdel, so the row is saved here and restored after closeGroups.
    const int row = products.recNo();
    Form7->Edit1->clear();
    Form7->Edit2->clear();
    Form7->setWindowTitle(QStringLiteral("Заведение нового изделия (7)"));
    Form7->Tag = 1;
    Form7->openGroups(-1); // the group of the previous use stays chosen
    Modal::show(Form7);
    // Pairs with openGroups and runs only after the modal dialog has returned.
    Form7->closeGroups();
    products.setRecNo(row);
}

void TForm3::Button2Click()
{
    Dataset &products = DataModule6->Izdel;
    if (Tag != 0) {
        if (!products.isEmpty())
            m_picked = PickedProduct{products.intValue(QStringLiteral("id")), products.text(QStringLiteral("marka")).trimmed()};
        done(QDialog::Accepted);
        return;
    }
    if (products.isEmpty())
        return; // no product to change
    const int row = products.recNo();
    Form7->setWindowTitle(QStringLiteral("Изменение данных изделия (7)"));
    Form7->Tag = 2;
    Form7->Edit1->setText(products.text(QStringLiteral("marka")).trimmed());
    const QVariant massa = products.value(QStringLiteral("massa"));
    // A null mass leaves the box empty. Otherwise the value is shown in the current locale with
    // the fewest digits needed: for example, 1.500 becomes "1,5" where the decimal separator is a
    // comma.
    Form7->Edit2->setText(massa.isNull() ? QString()
                                         : QLocale().toString(massa.toString().toDouble(), 'f', QLocale::FloatingPointShortest));
    // The product's group id lets Form7 preselect its current group.
    Form7->openGroups(products.intValue(QStringLiteral("id_class_item")));
    Modal::show(Form7);
    Form7->closeGroups();
    products.setRecNo(row);
}

void TForm3::Button3Click()
{
    Dataset &products = DataModule6->Izdel;
    if (Tag != 0 || products.isEmpty())
        return;
    const int id = products.intValue(QStringLiteral("id"));
    // Counts the product's price records and positions, as of today's date.
    const Catalog::ProductUse use = Catalog::productUse(id, Clock::today());
    const QString mark = products.text(QStringLiteral("marka"));
    Catalog::ProductDelete what;
    // Each existing kind of use gets its own question. With positions present, a single answer
    // sets both positions and product. Otherwise a plain question decides the product alone. For
    // example, with 3 price records and no positions, there is a question about the prices and
    // then the plain one.
    if (use.operations > 0)
        what.operations = Msg::askDelete(QStringLiteral("По изделию есть расценки они будут удалены!!!"), mark);
    if (use.positions > 0)
        what.positions = what.product = Msg::askDelete(
            QStringLiteral("По изделию есть операции в текущем, предыдущем месяцах и ранее, они будут удалены. "
                           "Удалить изделие? "),
            mark);
    else
        what.product = Msg::askDelete(QStringLiteral("Удалить изделие? "), mark);
    const int row = products.recNo();
    try {
        // Foreign-key violations (SQLSTATE 23503) are turned into a UserError saying nothing was
        // deleted. Any other database error is rethrown as it is.
        Catalog::deleteProduct(id, what);
    } catch (const DbError &e) {
        if (e.sqlState() == QLatin1String("23503"))
            throw UserError(QStringLiteral("Изделие используется в других данных предприятия, его нельзя удалить. "
                                           "Ничего не удалено."));
        throw;
    }
    products.reopen();
    // The row is restored only when products remain.
    if (!products.isEmpty())
        products.setRecNo(row);
}
