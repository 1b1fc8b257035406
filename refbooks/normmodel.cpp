/*
 * Holds one operation's price records in memory as rows of three text cells, a record id (0 for a
 * row not yet in the database) and a changed flag. load and refresh fill the rows through read(),
 * which queries accounts_dep.norm for the current operation. setData only edits the text and marks
 * the row changed. storeRow checks a changed row and inserts or updates it through the Catalog
 * statements, and deleteRow removes a stored record or drops a new row. Prices are kept as text
 * with '.' and shown with the locale's decimal point.
 */
#include "normmodel.h"
#include "catalog.h"
#include "dataset.h"
#include "dberror.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const QString kBadNumber = QStringLiteral(
    "Норматив и премия должны быть целыми числами, цена — числом (например, 12,50). Запись не сохранена.");
const QString kNoPrice = QStringLiteral("Укажите цену: запись норматива без цены не сохраняется.");

// The typed whole number; a blank cell is null (an invalid value).
QVariant integerValue(const QString &typed, bool *ok)
{
    // One to nine digits keeps the value within int: 999999999 is below 2147483647; signs, inner
    // spaces and decimals fail.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,9}$"));
    const QString t = typed.trimmed();
    *ok = t.isEmpty() || re.match(t).hasMatch();
    // A blank gives null with ok true, a bad text null with ok false, so callers must look at ok,
    // not at the value.
    return t.isEmpty() || !*ok ? QVariant() : QVariant(t.toInt());
}

// The typed price as a number text with ".".
QString typedPrice(const QString &typed, bool *ok)
{
    // Up to 12 whole digits, then a point or comma with up to 6 decimals; "12," passes and leaves
    // here as "12".
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,12}([.,][0-9]{0,6})?$"));
    QString t = typed.trimmed();
    *ok = re.match(t).hasMatch();
    // The comma becomes '.' for the server, so "12,50" gives "12.50".
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

} // namespace

NormModel::NormModel(QObject *parent) : QAbstractTableModel(parent) {}

QVector<NormModel::Row> NormModel::read() const
{
    QVector<Row> rows;
    // Operation 0 means nothing is loaded, so no query is run.
    if (m_operation == 0)
        return rows;
    Dataset norm(QStringLiteral("select id, norma, price, prize from accounts_dep.norm where o_id=:o_id order by norma, id"));
    norm.setParam(QStringLiteral("o_id"), m_operation);
    norm.open();
    for (int r = 0; r < norm.recordCount(); ++r) {
        Row row;
        row.id = norm.valueAt(r, 0).toInt();
        row.cells[Norma] = norm.valueAt(r, 1).toString();
        row.cells[Price] = norm.valueAt(r, 2).toString();
        row.cells[Prize] = norm.valueAt(r, 3).toString();
        rows.append(row);
    }
    return rows;
}

void NormModel::load(int operationId)
{
    beginResetModel();
    m_operation = operationId;
    m_rows = read();
    endResetModel();
}

int NormModel::refresh(int keepRecordId)
{
    QVector<Row> rows = read();
    // Rows with id 0 survive the re-read and are appended after the stored ones, so entries still
    // being typed are kept.
    for (const Row &r : std::as_const(m_rows))
        if (r.id == 0)
            rows.append(r);
    beginResetModel();
    m_rows = rows;
    endResetModel();
    // keepRecordId 0 never matches, so the default call returns -1.
    for (int i = 0; i < m_rows.size(); ++i)
        if (keepRecordId != 0 && m_rows[i].id == keepRecordId)
            return i;
    return -1;
}

int NormModel::addRow()
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append(Row{});
    endInsertRows();
    return row;
}

bool NormModel::isNew(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows[row].id == 0;
}

bool NormModel::isChanged(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows[row].changed;
}

int NormModel::recordId(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : 0;
}

int NormModel::storedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row &r) { return r.id != 0; }));
}

NormModel::Store NormModel::storeRow(int row, bool finish)
{
    if (row < 0 || row >= m_rows.size() || !m_rows[row].changed)
        return Store::Unchanged;
    Row &r = m_rows[row];
    const bool empty = r.cells[Norma].trimmed().isEmpty() && r.cells[Price].trimmed().isEmpty()
        && r.cells[Prize].trimmed().isEmpty();
    // A new row without a price waits as Pending while editing goes on; with finish set, an
    // all-blank row is removed as Dropped and any other is refused.
    if (r.id == 0 && r.cells[Price].trimmed().isEmpty()) {
        if (!finish)
            return Store::Pending;
        if (empty) {
            beginRemoveRows({}, row, row);
            m_rows.remove(row);
            endRemoveRows();
            return Store::Dropped;
        }
        throw UserError(kNoPrice);
    }
    // A stored row whose price was cleared is refused too: no record is kept without a price.
    if (r.cells[Price].trimmed().isEmpty())
        throw UserError(kNoPrice);

    bool okNorma = false, okPrize = false, okPrice = false;
    const QVariant norma = integerValue(r.cells[Norma], &okNorma);
    const QVariant prize = integerValue(r.cells[Prize], &okPrize);
    const QString price = typedPrice(r.cells[Price], &okPrice);
    if (!okNorma || !okPrize || !okPrice)
        throw UserError(kBadNumber);

    // The inserted record's id is kept in the row, so the next store of this row updates it
    // instead of inserting again.
    if (r.id == 0)
        r.id = selectValue(Catalog::insertNormSql(m_operation, norma, price, prize)).toInt();
    else
        Command(Catalog::updateNormSql(r.id, m_operation, norma, price, prize)).execute();
    // Cleared only after the write succeeds; a throw leaves the row marked changed, so it is tried
    // again later.
    r.changed = false;
    return Store::Stored;
}

void NormModel::storeAll()
{
    // Runs from the last row back because storeRow may remove its row; a forward pass would skip
    // the row that slides into that place. The first throw stops the loop, leaving the rows before
    // it unstored.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row)
        storeRow(row, true);
}

bool NormModel::deleteRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    if (m_rows[row].id == 0) {
        beginRemoveRows({}, row, row);
        m_rows.remove(row);
        endRemoveRows();
        return true;
    }
    if (storedCount() <= 1)
        return false; // an operation keeps at least one price
    Command(Catalog::deleteNormSql(m_rows[row].id)).execute();
    // The re-read drops the deleted record and keeps any rows not yet stored.
    refresh();
    return true;
}

QString NormModel::priceText(const QString &stored)
{
    if (stored.isEmpty())
        return {};
    bool ok = false;
    // Reads either ',' or '.'; a text that is not a number is shown unchanged.
    const double v = QString(stored).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return stored;
    // Three decimals, then one trailing zero dropped: 12.5 gives "12.500" and then "12.50", while
    // 12.125 stays "12.125".
    QString t = QString::number(v, 'f', 3);
    if (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    return t.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

int NormModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int NormModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant NormModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows[index.row()];
    const QString &cell = r.cells[index.column()];
    if (role == Qt::DisplayRole)
        return index.column() == Price ? priceText(cell) : cell;
    if (role == Qt::EditRole) // the exact value, with the decimal comma
        return index.column() == Price ? QString(cell).replace(QLatin1Char('.'), QLocale().decimalPoint()) : cell;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool NormModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows.size())
        return false;
    Row &r = m_rows[index.row()];
    const QString text = value.toString();
    // Compared with the edit-role text, so confirming the shown value unchanged, decimal comma
    // included, does not mark the row changed.
    const QString before = data(index, Qt::EditRole).toString();
    if (text == before)
        return false;
    r.cells[index.column()] = text;
    r.changed = true;
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), 2));
    return true;
}

Qt::ItemFlags NormModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant NormModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return m_rows.value(section).id == 0 ? QStringLiteral("*") : QString::number(section + 1);
    switch (section) {
    case Norma: return QStringLiteral("Норматив");
    case Price: return QStringLiteral("Цена");
    case Prize: return QStringLiteral("Премия, %");
    }
    return {};
}
