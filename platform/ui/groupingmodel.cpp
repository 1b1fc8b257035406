/*
 * Lays out a source model's rows in groups: each run of consecutive rows sharing a group-column
 * value gets a bold heading line, its data lines, and a bold total line summing the chosen
 * columns. rebuild() fills the line list, the group names and sums, and a map from source row to
 * line. Any change of the source or of the grouping settings resets the proxy and rebuilds it.
 * GroupedGrid shows such a proxy, stretching each heading from the caption column to the last
 * column, and maps its current line back to a source row.
 */
#include "groupingmodel.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>

const QString GroupingProxyModel::kTotalCaption = QStringLiteral("ИТОГО:");

GroupingProxyModel::GroupingProxyModel(QObject *parent) : QAbstractProxyModel(parent) {}

void GroupingProxyModel::setSourceModel(QAbstractItemModel *source)
{
    // Links to the previous source are cut before the switch, so that source's changes no longer
    // rebuild this proxy.
    for (const auto &c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    beginResetModel();
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        // Any change of the source is a new set of rows: the groups and their
        // sums are laid out again.
        const auto relayout = [this] {
            // Even a single dataChanged leads to a full pass, because one changed value can move a
            // row into another group or change a sum.
            beginResetModel();
            rebuild();
            endResetModel();
        };
        m_sourceConnections = {
            connect(source, &QAbstractItemModel::modelReset, this, relayout),
            connect(source, &QAbstractItemModel::layoutChanged, this, relayout),
            connect(source, &QAbstractItemModel::rowsInserted, this, relayout),
            connect(source, &QAbstractItemModel::rowsRemoved, this, relayout),
            connect(source, &QAbstractItemModel::rowsMoved, this, relayout),
            connect(source, &QAbstractItemModel::dataChanged, this, relayout),
            connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged),
        };
    }
    // rebuild runs between begin and endResetModel, so views never see lines while they are being
    // replaced.
    rebuild();
    endResetModel();
}

void GroupingProxyModel::setGroupColumn(int sourceColumn)
{
    beginResetModel();
    m_groupColumn = sourceColumn;
    rebuild();
    endResetModel();
}

void GroupingProxyModel::setCaptionColumn(int sourceColumn)
{
    beginResetModel();
    m_captionColumn = sourceColumn;
    // The caption column only changes what is shown, so the lines are not rebuilt.
    endResetModel();
}

void GroupingProxyModel::setSumColumns(const QVector<int> &sourceColumns, const QString &mask)
{
    beginResetModel();
    m_sumColumns = sourceColumns;
    m_sumMask = mask;
    rebuild();
    endResetModel();
}

QVariant GroupingProxyModel::rawValue(int sourceRow, int sourceColumn) const
{
    const QModelIndex idx = sourceModel()->index(sourceRow, sourceColumn);
    // EditRole comes first because DatasetModel returns the server's raw value there, so keys and
    // sums do not depend on display formatting such as the decimal comma; DisplayRole is used only
    // when EditRole is invalid.
    const QVariant raw = sourceModel()->data(idx, Qt::EditRole);
    return raw.isValid() ? raw : sourceModel()->data(idx, Qt::DisplayRole);
}

void GroupingProxyModel::rebuild()
{
    m_lines.clear();
    m_groups.clear();
    m_lineOfSource.clear();
    QAbstractItemModel *source = sourceModel();
    if (!source)
        return;
    const int rows = source->rowCount();
    // Reserves room for the data lines plus a quarter more and two extra for heading and total
    // lines; this is only a reservation, and the list grows past it if needed.
    m_lines.reserve(rows + rows / 4 + 2);
    m_lineOfSource.resize(rows);

    QString key;
    // A total line has no source row and belongs to the group just finished, the last one in
    // m_groups.
    const auto closeGroup = [this] { m_lines.append({LineKind::Total, -1, int(m_groups.size()) - 1}); };
    for (int row = 0; row < rows; ++row) {
        const QString value = rawValue(row, m_groupColumn).toString();
        // Groups follow consecutive runs, not distinct values: keys A, A, B, A give three groups,
        // and the second A starts a new one.
        if (m_groups.isEmpty() || value != key) {
            if (!m_groups.isEmpty())
                closeGroup();
            key = value;
            // The key is compared untrimmed while the shown name is trimmed; each group starts
            // with one zero sum per sum column.
            m_groups.append({value.trimmed(), QVector<Money>(m_sumColumns.size())});
            m_lines.append({LineKind::Group, -1, int(m_groups.size()) - 1});
        }
        Group &group = m_groups.last();
        for (int i = 0; i < m_sumColumns.size(); ++i) {
            const QVariant v = rawValue(row, m_sumColumns[i]);
            // Null cells and text that Money::parse rejects add nothing to the sum.
            if (v.isNull())
                continue;
            if (const auto n = Money::parse(v.toString()))
                group.sums[i] += *n;
        }
        // Taken before the append, so this is the index the data line receives: rows A, A, B give
        // lines heading, 0, 1, total, heading, 2, total and a map of 1, 2, 5.
        m_lineOfSource[row] = int(m_lines.size());
        m_lines.append({LineKind::Data, row, int(m_groups.size()) - 1});
    }
    // The last group is closed after the loop; an empty source gives no lines at all.
    if (!m_groups.isEmpty())
        closeGroup();
}

Money GroupingProxyModel::groupSum(int group, int sourceColumn) const
{
    // A column that is not summed, or a group out of range, gives a default Money.
    const int i = int(m_sumColumns.indexOf(sourceColumn));
    if (group < 0 || group >= m_groups.size() || i < 0)
        return {};
    return m_groups[group].sums[i];
}

QModelIndex GroupingProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_lines.size() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex GroupingProxyModel::parent(const QModelIndex &) const
{
    return {};
}

int GroupingProxyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int GroupingProxyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

QModelIndex GroupingProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.row() >= m_lines.size())
        return {};
    const Line &line = m_lines[proxyIndex.row()];
    // Heading and total lines have no source index.
    return line.kind == LineKind::Data ? sourceModel()->index(line.sourceRow, proxyIndex.column()) : QModelIndex();
}

QModelIndex GroupingProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.row() >= m_lineOfSource.size())
        return {};
    return index(m_lineOfSource[sourceIndex.row()], sourceIndex.column());
}

QVariant GroupingProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line &line = m_lines[index.row()];
    // A data line gives exactly the source's answer for every role.
    if (line.kind == LineKind::Data)
        return sourceModel()->data(mapToSource(index), role);

    const Group &group = m_groups[line.group];
    const bool text = role == Qt::DisplayRole || role == Qt::AccessibleTextRole;
    // Heading and total lines are bold in every column.
    if (role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (line.kind == LineKind::Group)
        return text && index.column() == m_captionColumn ? QVariant(group.name) : QVariant();

    if (text) {
        if (index.column() == m_captionColumn)
            return kTotalCaption;
        const int i = int(m_sumColumns.indexOf(index.column()));
        // A summed column shows the group's sum through formatNumber with the set mask and a
        // decimal comma; other columns stay blank.
        if (i >= 0)
            return formatNumber(group.sums[i], m_sumMask, QLatin1Char(','));
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return sourceModel()->data(sourceModel()->index(0, index.column()), role);
    return {};
}

QVariant GroupingProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && sourceModel())
        return sourceModel()->headerData(section, orientation, role);
    return QAbstractProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags GroupingProxyModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every line, headings and totals included, can be selected.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool GroupingProxyModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_lines.isEmpty();
}

QModelIndex GroupingProxyModel::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

QMap<int, QVariant> GroupingProxyModel::itemData(const QModelIndex &index) const
{
    // The base item model's itemData asks this model's data() role by role, so heading and total
    // lines give their own values instead of those of an empty source index.
    return QAbstractItemModel::itemData(index); // NOLINT: skip the proxy's source mapping
}

GroupedGrid::GroupedGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
}

void GroupedGrid::setGroupingModel(GroupingProxyModel *model)
{
    // All links from the old model to this grid are cut, so a reset of that model no longer
    // redraws spans here.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &GroupedGrid::spanGroupLines);
    spanGroupLines();
}

void GroupedGrid::applyColumns(const QVector<GridColumn> &columns)
{
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (int i = 0; i < columns.size(); ++i) {
        // Same rule as DBGrid: no column is narrower than its bold title plus 12 pixels.
        setColumnWidth(i, std::max(columns[i].width, metrics.horizontalAdvance(columns[i].title) + 12));
        setColumnHidden(i, !columns[i].visible);
    }
}

void GroupedGrid::spanGroupLines()
{
    clearSpans();
    if (!m_model)
        return;
    const int columns = m_model->columnCount();
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->lineKind(row) == GroupingProxyModel::LineKind::Group && columns - m_model->captionColumn() > 1)
            setSpan(row, m_model->captionColumn(), 1, columns - m_model->captionColumn());
}

int GroupedGrid::currentSourceRow() const
{
    if (!m_model || !currentIndex().isValid())
        return -1;
    // A heading or total line maps to no source row and gives -1, the same as having no current
    // line.
    const QModelIndex source = m_model->mapToSource(currentIndex());
    return source.isValid() ? source.row() : -1;
}
