/*
 * Adds or changes one nomenclature group: a name field, a "Не используется" check box and the
 * "Записать" button. Form26 fills the fields and sets Tag (1 add, 2 change) before showing the
 * dialog. Saving builds an insert or an update of Form26's current group, runs it, reopens
 * Form26's item so the list shows the change, and closes the dialog as accepted.
 */
#include "Unit29.h"
#include "editdialog.h"
#include "Unit26.h"
#include "catalog.h"
#include "messages.h"
#include "sqltext.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

TForm29 *Form29 = nullptr;

TForm29::TForm29(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form29"));
    setWindowTitle(QStringLiteral("Ведение групп (29)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = new QGroupBox(QStringLiteral("Номенклатурная группа"), this);
    Edit1 = new QLineEdit(GroupBox1);
    // Limits the group name to 254 characters.
    Edit1->setMaxLength(254);
    Edit1->setMinimumWidth(360);
    Edit1->setAccessibleName(QStringLiteral("Наименование"));
    auto *label = new QLabel(QStringLiteral("&Наименование"), GroupBox1);
    label->setBuddy(Edit1);
    CheckBox1 = new QCheckBox(QStringLiteral("Не &используется"), GroupBox1);
    auto *form = new QFormLayout(GroupBox1);
    form->addRow(label, Edit1);
    form->addRow(QString(), CheckBox1);

    // The shared layout helper returns the save and exit buttons as a pair, which std::tie
    // unpacks.
    std::tie(Button1, Button6) = layOutEditDialog(this, GroupBox1, QStringLiteral("&Записать"), QStringLiteral("Выход"));

    connect(Button1, &QPushButton::clicked, this, &TForm29::Button1Click);
}

void TForm29::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the name on every showing, after the base handling.
    Edit1->setFocus();
}

void TForm29::Button1Click()
{
    const QString name = SqlText::cleanName(Edit1->text());
    // A name that SqlText::cleanName leaves empty stops the save, and the dialog stays open.
    if (name.isEmpty()) {
        Msg::error(QStringLiteral("Все поля должны быть заполнены!"));
        return;
    }
    const bool excluded = CheckBox1->isChecked();
    Dataset &item = Form26->item;
    // Any Tag other than 1 updates a group. The id is read from Form26's current row at the moment
    // of saving.
    Command write(Tag == 1 ? Catalog::insertGroupSql(name, excluded)
                           : Catalog::updateGroupSql(item.intValue(QStringLiteral("id")), name, excluded));
    write.execute();
    item.reopen();
    accept();
}
