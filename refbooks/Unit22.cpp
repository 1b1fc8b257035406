/*
 * Edits one operation's norm records in a grid over NormModel. openFor loads them and adds an
 * empty row if there are none. Moving off a changed row stores it, refreshes the model, and
 * returns to the cell the user went to. Add, delete and save store rows first. Closing the window
 * saves, and the Oper list is reopened on the operation.
 */
#include "Unit22.h"
#include "Unit6.h"
#include "dberror.h"
#include "messages.h"
#include "normmodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TForm22 *Form22 = nullptr;

TForm22::TForm22(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form22"));
    setWindowTitle(QStringLiteral("Норматив"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    norm = new NormModel(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setAccessibleName(QStringLiteral("Нормативы операции"));
    DBGrid1->setAccessibleDescription(QStringLiteral("Норматив, цена и премия; Insert добавляет запись"));
    DBGrid1->setModel(norm);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    DBGrid1->verticalHeader()->setVisible(true); // the row indicator: "*" for a record not yet stored
    DBGrid1->setColumnWidth(NormModel::Norma, 133);
    DBGrid1->setColumnWidth(NormModel::Price, 105);
    DBGrid1->setColumnWidth(NormModel::Prize, 82);
    QFont bold = DBGrid1->horizontalHeader()->font();
    bold.setBold(true);
    DBGrid1->horizontalHeader()->setFont(bold);
    DBGrid1->installEventFilter(this);

    Button1 = new QPushButton(QStringLiteral("Сохранить"), this);
    Button2 = new QPushButton(QStringLiteral("&Удалить"), this);
    Button3 = new QPushButton(QStringLiteral("Доб&авить"), this);
    Button1->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    setFixedSize(420, 320);

    connect(Button1, &QPushButton::clicked, this, &TForm22::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm22::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm22::Button3Click);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TForm22::currentMoved);
}

void TForm22::openFor(int operationId)
{
    norm->load(operationId);
    if (norm->rowCount() == 0)
        norm->addRow();
    // Row 0 always exists here, because an empty load gets one added row.
    goTo(0, NormModel::Norma);
}

void TForm22::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DBGrid1->setFocus();
}

void TForm22::goTo(int row, int column)
{
    // m_moving makes currentMoved ignore the move that goTo itself causes, so that move never
    // stores a row. The clamp keeps the row within 0 to rowCount-1, or 0 on an empty model.
    m_moving = true;
    DBGrid1->setCurrentIndex(norm->index(std::clamp(row, 0, std::max(0, norm->rowCount() - 1)), column));
    m_moving = false;
    DBGrid1ColEnter();
}

void TForm22::DBGrid1ColEnter()
{
    m_newRecord = norm->isNew(DBGrid1->currentIndex().row());
}

// Leaving a cell stores its record when it was changed; the grid then shows
// the records afresh in their order, on the cell the user went to.
void TForm22::DBGrid1ColExit(int row)
{
    const QModelIndex target = DBGrid1->currentIndex();
    // The target is kept by record id, because refresh reorders rows. A move within the same row
    // leaves targetId at 0, so storedId is used instead.
    const int targetId = target.row() == row ? 0 : norm->recordId(target.row());
    // A new target row has no id, so refresh gets 0 and the cursor falls back to the last row.
    const bool targetNew = target.isValid() && norm->isNew(target.row()) && target.row() != row;
    NormModel::Store result;
    try {
        result = norm->storeRow(row, false);
    } catch (const UserError &e) {
        Msg::error(e.message());
        goTo(row, target.column()); // back to the record to be put right
        return;
    }
    // If nothing was stored, the cursor stays where the user moved it.
    if (result != NormModel::Store::Stored)
        return;
    const int storedId = norm->recordId(row);
    // For example, row 2 is changed and the user goes to row 4, whose id is 17. storeRow(2) stores
    // the row, refresh(17) returns id 17's new row index, and goTo moves there.
    int at = norm->refresh(targetNew ? 0 : (targetId != 0 ? targetId : storedId));
    if (at < 0)
        at = norm->rowCount() - 1; // a new row the user went to stays last
    goTo(at, target.column());
}

void TForm22::currentMoved(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_moving)
        return;
    // Only leaving a changed row stores it. Column moves and moves off unchanged rows just update
    // m_newRecord.
    if (previous.isValid() && previous != current && norm->isChanged(previous.row())) {
        DBGrid1ColExit(previous.row());
        return;
    }
    DBGrid1ColEnter();
}

void TForm22::Button3Click()
{
    const int current = DBGrid1->currentIndex().row();
    // The current row is stored before a new one is added. A refused row keeps the user on it with
    // its message.
    try {
        norm->storeRow(current, false);
    } catch (const UserError &e) {
        Msg::error(e.message());
        return;
    }
    const int row = norm->addRow();
    goTo(row, NormModel::Norma);
    DBGrid1->setFocus();
}

void TForm22::Button2Click()
{
    const int row = DBGrid1->currentIndex().row();
    // Changes of the other records are kept before the list is read again
    // (a new record without a price yet stays as it is).
    if (!norm->isNew(row)) {
        try {
            for (int r = 0; r < norm->rowCount(); ++r)
                if (r != row)
                    norm->storeRow(r, false);
        } catch (const UserError &e) {
            Msg::error(e.message());
            return;
        }
    }
    // goTo clamps the same row index, so the cursor lands on the next record, or on the last one
    // if the deleted row was last. A column of -1 becomes 0.
    if (norm->deleteRow(row))
        goTo(row, DBGrid1->currentIndex().column() < 0 ? 0 : DBGrid1->currentIndex().column());
}

void TForm22::Button1Click()
{
    try {
        norm->storeAll();
    } catch (const UserError &e) {
        Msg::error(e.message());
        return;
    }
    Dataset &oper = DataModule6->Oper;
    // The position is kept so that the list stays on the same row if the operation is not found
    // after reopening.
    const int row = oper.recNo();
    oper.reopen();
    if (!oper.locate(QStringLiteral("id"), norm->operationId()))
        oper.setRecNo(row);
    accept();
}

void TForm22::reject()
{
    // Closing the window saves like "Сохранить". A refused store keeps the dialog open, because
    // Button1Click returns before accept.
    Button1Click();
}

bool TForm22::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int row = DBGrid1->currentIndex().row();
        // Insert, or Down on a stored last row, adds a record. Down on an unsaved last row is left
        // to the grid.
        if (key->key() == Qt::Key_Insert
            || (key->key() == Qt::Key_Down && row == norm->rowCount() - 1 && !norm->isNew(row))) {
            Button3Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
