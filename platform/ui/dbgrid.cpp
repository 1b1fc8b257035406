/*
 * Shows a Dataset in a QTableView. DatasetModel turns the dataset's rows and a GridColumn list
 * into cells, formatting dates, masked numbers and decimal points, and passes sorting on to the
 * dataset. DBGrid holds one model at a time and builds a fresh one whenever the dataset or the
 * columns change. It ties the view's current row to the dataset's 1-based record number in both
 * directions, and m_syncing stops each side's move from echoing back to the other.
 */
#include "dbgrid.h"
#include "dataset.h"
#include "money.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRegularExpression>
#include <algorithm>

DatasetModel::DatasetModel(Dataset *dataset, QVector<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
    setDataset(dataset);
}

void DatasetModel::setDataset(Dataset *dataset)
{
    beginResetModel();
    // The previous dataset's link is cut first, so a dataset no longer shown cannot reset this
    // model.
    disconnect(m_reset);
    m_dataset = dataset;
    if (m_dataset)
        m_reset = connect(m_dataset, &Dataset::rowsReset, this, [this] {
            beginResetModel();
            endResetModel();
        });
    endResetModel();
}

void DatasetModel::setColumns(QVector<GridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString DatasetModel::displayText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly midnight is shown as DD.MM.YYYY alone; any other time adds
        // hh:mm:ss.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    default:
        return value.toString();
    }
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataset || !index.isValid() || index.column() >= m_columns.size())
        return {};
    const GridColumn &col = m_columns[index.column()];
    // The cell style is asked first for every role, and any valid answer wins over the column's
    // own formatting, display text included.
    if (m_style) {
        const QVariant styled = m_style(*m_dataset, index.row(), col.field, role);
        if (styled.isValid())
            return styled;
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const QVariant value = m_dataset->valueAt(index.row(), col.field);
        // A masked column shows values that Money::parse accepts through formatNumber with a
        // comma; text it rejects falls through to the plain rules below.
        if (!col.mask.isEmpty() && !value.isNull()) {
            if (const auto number = Money::parse(value.toString()))
                return formatNumber(*number, col.mask, QLatin1Char(','));
        }
        // Numbers (right-aligned columns) read the Russian way: the server's
        // decimal point becomes a comma.
        if ((col.alignment & Qt::AlignRight) && value.metaType().id() == QMetaType::QString) {
            // Only plain decimals match: "-12.50" becomes "-12,50", while "12", "1e5" or "12.5
            // руб" stay as sent.
            static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
            QString text = value.toString();
            if (decimal.match(text).hasMatch())
                return text.replace(QLatin1Char('.'), QLatin1Char(','));
        }
        return displayText(value);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(col.alignment);
    case Qt::EditRole: // the value as the server sent it, for sums over the grid
        return m_dataset->valueAt(index.row(), col.field);
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the column list keep the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_columns[section].title;
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::ForegroundRole:
        return m_columns[section].titleColor.isValid() ? QVariant(m_columns[section].titleColor) : QVariant();
    default:
        return {};
    }
}

void DatasetModel::sort(int column, Qt::SortOrder order)
{
    if (!m_dataset)
        return;
    // A column below 0, as when the third click clears the sort indicator, sets an empty sort
    // field, which restores the dataset's own order.
    if (column < 0 || column >= m_columns.size())
        m_dataset->setSort(QString());
    else
        m_dataset->setSort(m_columns[column].field, order);
}

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    // Rows are the font's height plus 6 pixels, with no row numbers.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
}

void DBGrid::setSortable(bool on)
{
    QHeaderView *header = horizontalHeader();
    // A clearable indicator provides the third click that returns to the unsorted order.
    header->setSortIndicatorClearable(true);
    // Nothing is sorted until a title is clicked.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(on);
    header->setToolTip(on ? QStringLiteral("Щелчок по заголовку упорядочивает список по этому столбцу") : QString());
}

void DBGrid::setColumns(QVector<GridColumn> columns)
{
    m_columns = std::move(columns);
    // New columns take effect by rebinding the current dataset with a fresh model.
    bindDataset(dataset());
}

void DBGrid::setCellStyle(DatasetModel::CellStyle style)
{
    // The style is also kept on the grid because each rebind creates a new model that must receive
    // it again.
    m_style = style;
    if (m_model)
        m_model->setCellStyle(std::move(style));
}

void DBGrid::setDataset(Dataset *dataset)
{
    bindDataset(dataset);
}

void DBGrid::bindDataset(Dataset *dataset)
{
    // Only the dataset's currentChanged link is tracked here; the old model's link to this grid
    // ends when that model is deleted below.
    disconnect(m_current);
    auto *old = m_model;
    m_model = new DatasetModel(dataset, m_columns, this);
    m_model->setCellStyle(m_style);
    setModel(m_model);
    // The old model is deleted only after setModel has moved the view onto the new one.
    delete old;
    // A column is never narrower than its bold title: the set widths were
    // chosen for a smaller screen font.
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (int i = 0; i < m_columns.size(); ++i) {
        // Example: a set width of 40 and a title 70 pixels wide in bold give a width of 82.
        setColumnWidth(i, std::max(m_columns[i].width, metrics.horizontalAdvance(m_columns[i].title) + 12));
        setColumnHidden(i, !m_columns[i].visible);
    }
    // A move in the view moves the dataset: view row 0 is record 1, hence the +1.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // m_syncing is set while followDataset moves the selection, so that move does not
                // set the record a second time.
                if (m_syncing || !current.isValid() || !this->dataset())
                    return;
                m_syncing = true;
                this->dataset()->setRecNo(current.row() + 1);
                m_syncing = false;
            });
    if (dataset) {
        // Both the dataset's own moves and every model reset are followed, because a reset leaves
        // the view without a current row.
        m_current = connect(dataset, &Dataset::currentChanged, this, [this] { followDataset(); });
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] { followDataset(); });
    }
    // Called once now, so a freshly bound grid shows the dataset's current record at once.
    followDataset();
}

void DBGrid::followDataset()
{
    if (m_syncing || !dataset())
        return;
    m_syncing = true;
    // recNo is 1-based, so 0 or less means there is no current record and the selection is
    // cleared.
    const int row = dataset()->recNo() - 1;
    if (row >= 0) {
        int column = 0;
        // The current cell goes to the first visible column, so scrollTo does not aim at a hidden
        // column.
        while (column < m_columns.size() && !m_columns[column].visible)
            ++column;
        const QModelIndex idx = m_model->index(row, column);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    } else {
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}

QString DBGrid::cellText(int row, const QString &field) const
{
    // Fields match regardless of case; the text is what the model displays, with mask and comma
    // applied, and an unknown field gives an empty string.
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return m_model->data(m_model->index(row, c), Qt::DisplayRole).toString();
    return {};
}
