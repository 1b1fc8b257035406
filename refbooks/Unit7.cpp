/*
 * Edits one product in a fixed-size dialog: its mark, the "Расценка" number and a nomenclature
 * group chosen in cb_item, which openGroups fills from the item dataset. Every key typed into
 * Edit2 passes through eventFilter, which asks Edit2KeyPress what to let in. Button1Click checks
 * the fields, normalises the number and validates it with Catalog::massaText, and refuses a mark
 * that already exists. It then inserts the product (Tag 1) or updates the current row of Izdel
 * (any other tag), and reopens Izdel.
 */
#include "Unit7.h"
#include "editdialog.h"
#include "Unit6.h"
#include "catalog.h"
#include "messages.h"
#include "sqltext.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

TForm7 *Form7 = nullptr;

TForm7::TForm7(QWidget *parent) : QDialog(parent), item(Catalog::productGroupsSql())
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Изделие"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = new QGroupBox(QStringLiteral("Данные об изделии"), this);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setMaxLength(254);
    Edit1->setMinimumWidth(340);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setMaxLength(29);
    Edit2->installEventFilter(this);
    cb_item = new QComboBox(GroupBox1);
    cb_item->setMaxVisibleItems(15);

    auto *form = new QFormLayout(GroupBox1);
    auto addRow = [&](const QString &label, QWidget *field) {
        auto *l = new QLabel(label, GroupBox1);
        l->setBuddy(field);
        // The accessible name drops the mnemonic marker, so "&Марка" becomes "Марка".
        field->setAccessibleName(QString(label).remove(QLatin1Char('&')));
        form->addRow(l, field);
    };
    addRow(QStringLiteral("&Марка"), Edit1);
    addRow(QStringLiteral("&Расценка"), Edit2);
    addRow(QStringLiteral("&Номенклатурная группа"), cb_item);

    std::tie(Button1, Button2) = layOutEditDialog(this, GroupBox1, QStringLiteral("&Записать"), QStringLiteral("Отмена"));

    connect(Button1, &QPushButton::clicked, this, &TForm7::Button1Click);
}

void TForm7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base class shows the dialog, so each opening starts on the mark.
    Edit1->setFocus();
}

void TForm7::openGroups(int groupId)
{
    // The choice is read before clear() empties the box. With -1 it is the group selected until
    // now, or an invalid QVariant if none was.
    const QVariant chosen = groupId < 0 ? cb_item->currentData() : QVariant(groupId);
    item.reopen();
    cb_item->clear();
    for (int row = 0; row < item.recordCount(); ++row)
        cb_item->addItem(item.valueAt(row, QStringLiteral("s_caption")).toString(),
                         item.valueAt(row, QStringLiteral("id")).toInt());
    // findData gives -1 when the chosen group is no longer among the groups read, so the box is
    // left empty rather than pointing at another group. Valid ids above 0 are looked up; 0 or
    // nothing gives -1 directly.
    cb_item->setCurrentIndex(chosen.isValid() && chosen.toInt() > 0 ? cb_item->findData(chosen.toInt()) : -1);
}

void TForm7::closeGroups()
{
    item.close();
}

QChar TForm7::Edit2KeyPress(QChar typed, bool *pass)
{
    *pass = true;
    // Only ASCII digits pass, because isDigit alone also accepts digits of other scripts.
    if (typed.isDigit() && typed.unicode() < 128)
        return typed;
    if (typed == QLatin1Char('.') || typed == QLatin1Char(','))
        return QLatin1Char('.');
    if (typed == QLatin1Char('\b'))
        return typed;
    *pass = false;
    return {};
}

bool TForm7::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit2 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Only a single printable character is filtered. Every other key reaches the line edit
        // untouched.
        if (text.size() != 1 || !text.at(0).isPrint())
            return false; // Backspace, cursor keys, Enter and Esc as usual
        bool pass = false;
        const QChar c = Edit2KeyPress(text.at(0), &pass);
        // A comma comes back as ".". The dialog inserts "." itself and swallows the original key,
        // so typing "1,5" yields "1.5".
        if (pass && c != text.at(0)) {
            Edit2->insert(QString(c));
            return true;
        }
        // A dropped character (pass false) is consumed. An accepted character that comes back
        // unchanged goes on to the line edit.
        return !pass;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm7::Button1Click()
{
    const QString mark = SqlText::cleanName(Edit1->text());
    const QString typed = Edit2->text().trimmed();
    // No selection counts as group 0, which the check below rejects.
    const int group = cb_item->currentIndex() >= 0 ? cb_item->currentData().toInt() : 0;
    if (mark.isEmpty() || typed.isEmpty() || group == 0) {
        Msg::error(QStringLiteral("Все поля должны быть заполнены!"));
        return;
    }
    // A change reads the value as shown, with the database's separator; the
    // separator is "." unless the database says otherwise.
    const QString converted = Tag == 1 ? typed
        : DataModule6->DbDelim.isEmpty() ? QString(typed).replace(QLatin1Char(','), QLatin1Char('.'))
                                         : DataModule6->ReplaceDecimalSeparator(typed);
    // An empty result means the text is not a number, e.g. "1.2.3" or more than 22 integer digits.
    const QString massa = Catalog::massaText(converted);
    if (massa.isEmpty()) {
        Msg::error(QStringLiteral("В поле «Расценка» должно быть число, например 12.5"));
        return;
    }
    Dataset &products = DataModule6->Izdel;
    // A new product has no row to leave out, so id 0 makes the duplicate count cover every mark.
    const int id = Tag == 1 ? 0 : products.intValue(QStringLiteral("id"));
    if (DataModule6->CheckDuplicate(Catalog::productDuplicateSql(mark, id), QStringLiteral("Такая марка изделия уже заведена!")))
        return;
    DataModule6->SQL_exec.setStatement(Tag == 1 ? Catalog::insertProductSql(mark, massa, group)
                                                : Catalog::updateProductSql(id, mark, massa, group));
    DataModule6->SQL_exec.execute();
    // Izdel is reopened before accept, so the list already shows the written row when the dialog
    // closes.
    products.reopen();
    accept();
}
