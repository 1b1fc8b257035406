#pragma once

#include "money.h"

#include "dbgrid.h"

#include <QAbstractProxyModel>
#include <QTableView>
#include <QVector>

// The rows of a flat model, in their own order, split into groups by the
// value of one column: each group opens with a line naming the group and
// closes with a bold "ИТОГО:" line that carries the group's sums of the
// columns asked for. A new group starts wherever the key changes from one
// row to the next, so a query ordered by the key gives one block per key.
//
// Read-only. Sums are exact (decimal text of the source summed as fractions)
// and shown once rounded, with the Russian decimal comma. The source's rows
// stay reachable: mapToSource() of a data line is its source row, and a
// group or total line maps to nothing.
class GroupingProxyModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    enum class LineKind { Group, Data, Total };

    // Source values are read with Qt::EditRole when the source gives it
    // (the raw value), otherwise with Qt::DisplayRole.
    explicit GroupingProxyModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;
    // The column whose value groups the rows.
    void setGroupColumn(int sourceColumn);
    // Where the group's name and "ИТОГО:" are written.
    void setCaptionColumn(int sourceColumn);
    int captionColumn() const { return m_captionColumn; }
    // Columns summed on the total lines, each shown with its mask ("#0.00").
    void setSumColumns(const QVector<int> &sourceColumns, const QString &mask = QStringLiteral("#0.00"));

    LineKind lineKind(int row) const { return m_lines.at(row).kind; }
    int groupCount() const { return int(m_groups.size()); }
    // The exact sum of a group's column (group in query order, from 0).
    Money groupSum(int group, int sourceColumn) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The proxy base asks the source for these; group and total lines have
    // no source, so the model answers them itself.
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    QMap<int, QVariant> itemData(const QModelIndex &index) const override;

    static const QString kTotalCaption; // "ИТОГО:"

private:
    struct Line {
        LineKind kind;
        int sourceRow; // data lines; -1 otherwise
        int group;
    };
    struct Group {
        QString name;
        QVector<Money> sums; // one per sum column
    };

    void rebuild();
    QVariant rawValue(int sourceRow, int sourceColumn) const;

    int m_groupColumn = 0;
    int m_captionColumn = 0;
    QVector<int> m_sumColumns;
    QString m_sumMask = QStringLiteral("#0.00");
    QVector<Line> m_lines;
    QVector<int> m_lineOfSource; // proxy row of each source row
    QVector<Group> m_groups;
    QVector<QMetaObject::Connection> m_sourceConnections;
};

// A read-only grid over a grouping model: group lines span the whole width,
// whole lines are selected.
class GroupedGrid : public QTableView
{
    Q_OBJECT
public:
    explicit GroupedGrid(QWidget *parent = nullptr);
    void setGroupingModel(GroupingProxyModel *model);
    // Widths and hidden columns as a dataset grid has them (a column is
    // never narrower than its bold title).
    void applyColumns(const QVector<GridColumn> &columns);
    GroupingProxyModel *groupingModel() const { return m_model; }
    // The source row of the selected line; -1 for a group or total line or
    // when nothing is selected.
    int currentSourceRow() const;

private:
    void spanGroupLines();

    GroupingProxyModel *m_model = nullptr;
};
