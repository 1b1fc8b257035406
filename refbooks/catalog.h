#pragma once

#include "dataset.h"

#include <QDate>
#include <QString>
#include <functional>

class ExcelWriter;

// Statements and checks of the books of nomenclature groups, kinds of
// operation, products and operations. Typed names and every other value
// reach the server as parameter values of the statements, never in their
// text; numbers are checked before they are written.
namespace Catalog {

// ---- Nomenclature groups (cmn_classifier.item, level 2) -------------------

QString groupListSql();
// Products, maintenance-work records and shift positions of a group.
QString groupUsageSql();
Statement insertGroupSql(const QString &name, bool excluded);
Statement updateGroupSql(int id, const QString &name, bool excluded);
Statement deleteGroupSql(int id);
// The groups a product may be put in: those in use.
QString productGroupsSql();

// ---- Kinds of operation (accounts_dep.vid_oper) ---------------------------

// The kinds that hourly work is booked on; they cannot be deleted.
inline constexpr int kMaintenanceKind = 7777;
inline constexpr int kAveragePieceworkKind = 7778;
bool isHourlyKind(int id);

// Counts kinds with the name in any letter case; excludeId > 0 leaves that
// kind out (a change of its own name).
Statement kindDuplicateSql(const QString &name, int excludeId = 0);
Statement insertKindSql(const QString &name);
Statement updateKindSql(int id, const QString &name);
Statement deleteKindSql(int id);
// Operations and maintenance-work records of a kind.
Statement kindUsageSql(int id);
QString kindFilter(const QString &typed); // "vid like 'typed%'"

// ---- Products (cmn_gds_and_srv.gds_and_srv under accounts_dep.izdel) ------

Statement productDuplicateSql(const QString &mark, int excludeId = 0);
// massa is a checked number text with "." (see massaText).
Statement insertProductSql(const QString &mark, const QString &massa, int groupId);
Statement updateProductSql(int id, const QString &mark, const QString &massa, int groupId);
QString productFilter(const QString &typed); // "marka like 'typed%'"
QString groupFilter(const QString &typed);   // "s_caption like 'typed%'"

// The "Расценка" text as an SQL number: digits with at most one ".", at
// most 22 digits before it (numeric(28,6)). Empty when it is not one.
QString massaText(const QString &typed);

// The day from which the product delete counts shift positions: the first
// day of the month before today's, in the year 2000 (1 December 2000 in
// January).
QDate productCutoff(const QDate &today);

struct ProductUse {
    int operations = 0;
    int positions = 0; // from the cut-off day on
};
ProductUse productUse(int productId, const QDate &today);

// What the user agreed to delete.
struct ProductDelete {
    bool operations = false; // the product's operations
    bool positions = false;  // every shift position of the product
    bool product = false;
};

// The statements of a product's delete: its operations; its positions with
// the worker and day of each, locked to the end of the transaction (without
// wait, a position that another workstation holds makes the statement fail
// at once); the positions so locked, by id, returning the worker, shift and
// day of each; the product.
Statement deleteProductOperationsSql(int productId);
Statement lockProductPositionsSql(int productId, bool wait = true);
Statement deleteProductPositionsSql(const QList<int> &positionIds);
Statement deleteProductSql(int productId);

// Runs the chosen deletes in one transaction. When positions go, the
// hours-sheet day cells of their workers, shifts and days are recomputed in
// the same transaction under the hours sheet's protocol: the positions' rows
// are locked first, then the months of their workers, all in one sorted
// pass. A deadlock or a conflict with another workstation runs the whole
// delete once more. Throws DbError or UserError; nothing is changed then.
void deleteProduct(int productId, const ProductDelete &what, const QString &connection = QString::fromLatin1(kMainConnection));

// ---- Operations (accounts_dep.oper) ---------------------------------------

// The operations list of the book: every operation, also those without a
// price record (empty price, count 0). The picker keeps the data module's
// list of priced operations.
QString allOperationsSql();
Statement operationDuplicateSql(int kind, int stage, int product, int excludeId = 0);
// Returns the new operation's id.
Statement insertOperationSql(int kind, int stage, int product);
Statement updateOperationSql(int id, int kind, int stage, int product);
// Every operation with its cena_new, for the export.
QString operationExportSql();
// The number of shift positions of an operation.
Statement operationPositionsSql(int id);

// ---- Price records of an operation (accounts_dep.norm) --------------------

// norma and prize are whole numbers or null (an invalid QVariant); the price
// a checked number text with "." (the server reads it into its column).
// Returns the new record's id.
Statement insertNormSql(int operationId, const QVariant &norma, const QString &price, const QVariant &prize);
// Changes record id only while it belongs to the operation.
Statement updateNormSql(int id, int operationId, const QVariant &norma, const QString &price, const QVariant &prize);
Statement deleteNormSql(int id);

// The export of every operation over XLS_Rep: the heading row "Марка",
// "Операция", "Цена", "Вид", then a row per operation. The caption callback
// gets "Excel (n из N)" as the rows go. False when the workbook could not be
// opened or handed over (the user has been told). XLS_Rep is closed in
// every case.
bool exportOperations(Dataset &XLS_Rep, ExcelWriter &writer, const std::function<void(const QString &)> &setCaption);

// ---- Deletes the database refuses -----------------------------------------

// Runs a delete; a refusal of the database because rows elsewhere still
// refer to the deleted one becomes UserError with the sentence given.
void runDelete(const Statement &statement, const QString &inUse);

} // namespace Catalog
