/*
 * Edits the name of one kind of operation: Tag 1 inserts a new kind, and any other tag renames the
 * current row of the data module's Vid_oper.
 */
#include "Unit9.h"
#include "editdialog.h"
#include "Unit6.h"
#include "catalog.h"
#include "messages.h"
#include "sqltext.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

TForm9 *Form9 = nullptr;

TForm9::TForm9(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = new QGroupBox(QStringLiteral("Вид операции"), this);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setMaxLength(50);
    Edit1->setMinimumWidth(320);
    Edit1->setAccessibleName(QStringLiteral("Операция"));
    auto *label = new QLabel(QStringLiteral("&Операция"), GroupBox1);
    label->setBuddy(Edit1);
    auto *form = new QFormLayout(GroupBox1);
    form->addRow(label, Edit1);

    std::tie(Button1, Button2) = layOutEditDialog(this, GroupBox1, QStringLiteral("&Записать"), QStringLiteral("Отмена"));

    connect(Button1, &QPushButton::clicked, this, &TForm9::Button1Click);
}

void TForm9::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base class shows the dialog, so each opening starts in the name
    // field.
    Edit1->setFocus();
}

void TForm9::Button1Click()
{
    // cleanName is applied before the empty check, so a name that cleans to nothing is refused.
    const QString name = SqlText::cleanName(Edit1->text());
    if (name.isEmpty()) {
        Msg::error(QStringLiteral("Все поля должны быть заполнены!"));
        return;
    }
    Dataset &kinds = DataModule6->Vid_oper;
    // When renaming, the id comes from Vid_oper's current row. The list's current row must
    // therefore still be the kind whose name was loaded into Edit1.
    const int id = Tag == 1 ? 0 : kinds.intValue(QStringLiteral("id"));
    if (DataModule6->CheckDuplicate(Catalog::kindDuplicateSql(name, id), QStringLiteral("Такая операция уже заведена!")))
        return;
    DataModule6->SQL_exec.setStatement(Tag == 1 ? Catalog::insertKindSql(name) : Catalog::updateKindSql(id, name));
    DataModule6->SQL_exec.execute();
    // Vid_oper is reopened so the list shows the new or renamed kind before the dialog closes.
    kinds.reopen();
    accept();
}
