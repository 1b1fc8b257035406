#pragma once

#include <QAbstractTableModel>
#include <QVector>

// The price records (accounts_dep.norm) of one operation as an editable
// table: "Норматив", "Цена", "Премия, %", ordered by the norm quantity. Cells
// are edited as text; a row is written to the database only when it is
// stored, and every record stored here belongs to the operation the table
// was loaded for.
class NormModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Norma = 0, Price = 1, Prize = 2 };

    explicit NormModel(QObject *parent = nullptr);

    // Reads the operation's records; rows not yet stored are dropped.
    void load(int operationId);
    int operationId() const { return m_operation; }

    // A new empty row at the end; its index.
    int addRow();
    bool isNew(int row) const;
    bool isChanged(int row) const;
    int recordId(int row) const; // 0 for a row not yet stored
    // Records stored in the database (rows not yet stored not counted).
    int storedCount() const;

    enum class Store { Unchanged, Stored, Pending, Dropped };
    // Writes a changed row: a new one is inserted with the operation's id, a
    // stored one updated. A new row without a price stays pending, unless
    // `finish` is set: then an entirely empty new row is dropped and one
    // with other values is refused. Throws UserError for a value that is not
    // a number (nothing is written then) and DbError.
    Store storeRow(int row, bool finish);
    // Stores every changed row (finish set); the first refusal is thrown.
    void storeAll();
    // Deletes the row's record, unless it is the operation's last one
    // (false then). A row not yet stored is simply dropped.
    bool deleteRow(int row);
    // Re-reads the stored records; rows not yet stored stay at the end. The
    // row of the given record id afterwards (-1 when gone).
    int refresh(int keepRecordId = 0);

    // "#0.00#": two decimals at least, three at most.
    static QString priceText(const QString &stored);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        int id = 0; // 0: not yet stored
        QString cells[3];
        bool changed = false;
    };
    QVector<Row> read() const;

    int m_operation = 0;
    QVector<Row> m_rows;
};
