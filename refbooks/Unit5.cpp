/*
 * Shows the worker list held in the data module's Workers. In list mode (Tag 0), Button1 adds,
 * Button2 changes and Button3 deletes, with adding and changing going through Form2. Form2's
 * reopenLists is called before each showing. In picking mode 1, showPicking runs the list modally
 * with an emptied search and returns the chosen worker's id and trimmed name. After each edit or
 * delete, Workers is reopened to show the change, and the row is restored when the list is not
 * empty.
 */
#include "Unit5.h"
#include "Unit2.h"
#include "Unit6.h"
#include "dbgrid.h"
#include "messageboxes.h"
#include "messages.h"
#include "modal.h"
#include "refbookstext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm5 *Form5 = nullptr;

TForm5::TForm5(QWidget *parent)
    : ListWindow({"Form5", QStringLiteral("Список рабочих"), QStringLiteral("Поиск по ФИО"),
                  QStringLiteral("Первые буквы фамилии; стрелки вверх и вниз выбирают строку"),
                  QStringLiteral("Список рабочих"),
                  {
                      {QStringLiteral("fio"), QStringLiteral("ФИО"), 300},
                      // Tells two workers of one name apart when picking.
                      {QStringLiteral("id"), QStringLiteral("Таб. №"), 60, Qt::AlignRight | Qt::AlignVCenter},
                      {QStringLiteral("s_staffpos_hl"), QStringLiteral("Должность"), 300},
                  }},
                 DataModule6->Workers, parent)
{

    // Fixed size: the three columns and the grid's frame and scroll bar.
    setFixedSize(720, 480);

    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm5::Button3Click);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TForm5::Button2Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm5::Edit1Change);
}

void TForm5::Edit1Change()
{
    // The search box's text becomes the worker filter.
    applySearch(Refbooks::workerFilter(Edit1->text()));
}

void TForm5::openList()
{
    Tag = 0;
    DataModule6->Workers.open();
    Button2->setDefault(false);
    Button2->setText(QStringLiteral("&Изменить"));
    Button1->setDefault(true);
    Button1->show();
    Button3->show();
}

std::optional<PickedWorker> TForm5::showPicking()
{
    Tag = 1;
    m_picked.reset();
    Dataset &workers = DataModule6->Workers;
    workers.open();
    Button2->setText(QStringLiteral("&Выбрать"));
    Button2->setDefault(true);
    // Button2 is shown explicitly, so "Выбрать" is visible whatever state the window was left in.
    Button2->show();
    Button3->hide();
    Button1->hide();
    Edit1->show();
    Edit1->clear();
    Edit1Change(); // an empty box: no filter, whatever the box held before
    Modal::show(this);
    // Workers is closed once the picker returns. openList opens it again.
    workers.close();
    return m_picked;
}

void TForm5::Button1Click()
{
    if (Tag != 0)
        return;
    Form2->Edit1->clear();
    Form2->setWindowTitle(QStringLiteral("Заведение данных нового работника"));
    // Tag 1 makes Form2 create a worker. Its lists are reopened so they are current before it
    // shows.
    Form2->Tag = 1;
    Form2->reopenLists();
    Modal::show(Form2);
    // Reopened so the new worker appears. No saved row is restored here.
    DataModule6->Workers.reopen();
}

void TForm5::Button2Click()
{
    if (Tag != 0) {
        pick();
        return;
    }
    Dataset &workers = DataModule6->Workers;
    if (workers.isEmpty())
        return; // nobody to change
    // The row is saved because Workers is reopened after Form2 closes.
    const int row = workers.recNo();
    Form2->setWindowTitle(QStringLiteral("Изменение данных работника"));
    Form2->Tag = 2;
    Form2->reopenLists();
    Form2->Edit1->setText(workers.text(QStringLiteral("fio")).trimmed());
    // Tells Form2 which worker the change applies to.
    Form2->EditedWorkerId = workers.intValue(QStringLiteral("id"));
    Modal::show(Form2);
    workers.reopen();
    if (!workers.isEmpty())
        workers.setRecNo(row);
}

void TForm5::Button3Click()
{
    if (Tag != 0)
        return;
    Dataset &workers = DataModule6->Workers;
    if (workers.isEmpty())
        return; // nobody to delete
    if (!Msg::askDelete(QStringLiteral("Удалить работника?"), workers.text(QStringLiteral("fio"))))
        return;
    const int row = workers.recNo();
    // The delete statement is run through Form2's cmd_person command, with the current worker's
    // id.
    Form2->cmd_person.setStatement(Refbooks::deleteWorkerSql(workers.intValue(QStringLiteral("id"))));
    Form2->cmd_person.execute();
    workers.reopen();
    if (!workers.isEmpty())
        workers.setRecNo(row);
}

void TForm5::pick()
{
    Dataset &workers = DataModule6->Workers;
    if (!workers.isEmpty())
        m_picked = PickedWorker{workers.intValue(QStringLiteral("id")), workers.text(QStringLiteral("fio")).trimmed()};
    done(QDialog::Accepted);
}
