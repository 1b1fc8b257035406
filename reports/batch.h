#pragma once

#include "messages.h"
#include "periodreports.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

// The month-end files without the windows:
//
//   tabel report <workers|products|workers-detailed|products-detailed>
//         --from DD.MM.YYYY --to DD.MM.YYYY [--kind all|finished|blanks]
//         --pdf FILE [--db NAME --server ADDRESS]
//   tabel export products --from DD.MM.YYYY --to DD.MM.YYYY
//         [--kind all|finished|blanks] --xlsx FILE [--db NAME --server ADDRESS]
//
// The same layouts and export as the summary reports window; "--to" is not
// included in the period. Without --server the program's built-in database
// is used, as when the program is started without its two arguments.
// Needs a QGuiApplication (or QApplication). The arguments start with
// "report" or "export". Returns 0 on success; otherwise a message in
// Russian has gone to the error output and the result is 1 (a failure while
// working) or 2 (wrong arguments).
int runReportBatch(const QStringList &arguments);

// The same with the way to the database given (tests).
using BatchConnector = std::function<bool(const QString &database, const QString &server, QString *error)>;
int runReportBatch(const QStringList &arguments, const BatchConnector &connect);

// The two commands with their arguments read: "report <kind>" prints the
// period from `from` to `to` (not included) into a PDF file, "export
// products" writes the period's product summary into an .xlsx file. They
// run on the program's connection, which is open already, and return the
// command's exit code: 0, or 1 with the reason in Russian on the error
// output.
int printPeriodReport(PeriodReports::Kind kind, const QDate &from, const QDate &to, int productKind,
                      const QString &pdfFile);
int exportProductSummary(const QDate &from, const QDate &to, int productKind, const QString &xlsxFile);

// Message boxes of a batch run become lines on the error output; errors are
// counted.
class BatchMessages : public Msg::Service
{
public:
    int errors = 0;
    Msg::Button show(const QString &text, const QString &caption, int buttons, Msg::Icon icon) override;
};

// Opens the program's connection as the batch commands do: the given
// database and server, or the built-in ones when no server is given.
bool connectBatchDatabase(const QString &database, const QString &server, QString *error);
// The same for commands that only read (exports, printed reports): the
// server may be a standby, and the session refuses writes.
bool connectBatchDatabaseForReading(const QString &database, const QString &server, QString *error);

// A batch command that cannot go on: the Russian message for the error
// output and the exit code (1 failed while working, 2 wrong arguments).
struct BatchFailure {
    QString message;
    int code;
};

// The commands that print or export lay out their pages with Qt's painting:
// a BatchFailure (code 1) when the program runs without a QGuiApplication.
void requireGuiApplication();

// A line of a batch command on the output, or on the error output.
void printBatchLine(const QString &text, bool error = false);

// Runs a batch command's body. For its duration message boxes become lines
// on the error output (counted in the BatchMessages it is given); a
// BatchFailure, DbError or UserError it throws is printed in Russian and
// becomes the exit code (the failure's own code, 1 for the others).
int runBatchCommand(const std::function<int(BatchMessages &output)> &body);

// The "--name value" pairs of a command line; an unknown name or a name
// without its value is a BatchFailure with code 2 that ends with the usage,
// a name given twice a BatchFailure with code 2.
QHash<QString, QString> parseBatchOptions(QStringList arguments, const QStringList &known, const QString &usage);
