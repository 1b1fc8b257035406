#include "monthend.h"
#include "closedmonths.h"
#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "messages.h"
#include "rebuild.h"
#include "scopeguard.h"
#include "timesheetbatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QLockFile>
#include <QSaveFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace MonthEnd {
namespace {

using Failure = BatchFailure;

// What a run keeps in the target folder while it works.
const QString kWorkPrefix = QStringLiteral(".tabel-month-end-");
const QString kLockName = QStringLiteral(".tabel-month-end.lock");
// Inside a work folder, while its files take their names.
const QString kListName = QStringLiteral("перенос");
const QString kAsideName = QStringLiteral("прежние");

QString usage()
{
    return QStringLiteral("Использование:\n"
                          "  tabel month-end --month М --year ГГГГ --dir ПАПКА [--close] [--db БАЗА --server СЕРВЕР]");
}

QString seconds(const QElapsedTimer &clock)
{
    return QLocale(QLocale::Russian, QLocale::Russia).toString(clock.elapsed() / 1000.0, 'f', 1) + QStringLiteral(" с");
}

QString size(qint64 bytes)
{
    return bytes < 10 * 1024 ? QStringLiteral("%1 Б").arg(bytes) : QStringLiteral("%1 КБ").arg((bytes + 512) / 1024);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Whether anything has this name, a link to nothing included.
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Gives a file or link another name in the same folder or disk in one step;
// 0, or the system's error.
int moveEntry(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    return std::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
}

QStringList readList(const QDir &work)
{
    QFile list(work.filePath(kListName));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Undoes the moves a work folder's list began: a new file that has taken its
// name goes back into the work folder and every old file set aside takes its
// name again. Nothing is removed on the way. The names it could not put
// back; when there are none, the list is gone.
QStringList putBack(const QDir &work, const QDir &target)
{
    QStringList failed;
    const QDir aside(work.filePath(kAsideName));
    for (const QString &name : readList(work)) {
        const QString fresh = work.filePath(name), old = aside.filePath(name), placed = target.filePath(name);
        if (!present(fresh) && present(placed) && moveEntry(placed, fresh) != 0)
            failed << name;
        else if (present(old) && moveEntry(old, placed) != 0)
            failed << name;
    }
    if (failed.isEmpty())
        QFile::remove(work.filePath(kListName));
    return failed;
}

// The outermost folder of `path` that does not exist yet (the path itself
// when only it is missing).
QString outermostMissing(const QString &path)
{
    QString outermost = path;
    for (QString up = QFileInfo(path).path(); !present(up) && up != outermost; up = QFileInfo(up).path())
        outermost = up;
    return outermost;
}

// Removes the folders a run made, from `path` up to `outermost`, as far as
// they are empty.
void removeMadeFolders(const QString &path, const QString &outermost)
{
    for (QString dir = path;; dir = QFileInfo(dir).path()) {
        if (::rmdir(QFile::encodeName(dir).constData()) != 0 || dir == outermost)
            return;
    }
}

// The target folder of a run, from the moment it is known to be usable until
// the run ends: made when it was missing (and removed again when the run
// fails), locked for this run, cleared of what killed runs left, with the
// run's own work folder in it.
class TargetFolder
{
public:
    TargetFolder(const QString &path, const MonthRange &month);
    ~TargetFolder();

    QDir dir() const { return m_dir; }
    QString work() const { return m_work->path(); }
    // The run is done: what it made stays.
    void keep() { m_kept = true; }

private:
    void make();
    void lock();
    void clearLeftovers();
    void checkNames(const MonthRange &month) const;
    [[noreturn]] void fail(const QString &what) const;

    QDir m_dir;
    QString m_madeFrom; // the outermost folder this run made
    bool m_kept = false;
    QLockFile m_lock;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_untouched;
};

TargetFolder::TargetFolder(const QString &path, const MonthRange &month)
    : m_dir(path), m_lock(QDir(path).filePath(kLockName)),
      m_untouched(QStringLiteral("\nЗакрытие месяца за %1 не выполнено: в базе и в папке ничего не изменено.")
                      .arg(month.inWords()))
{
    try {
        make();
        lock();
        clearLeftovers();
        checkNames(month);
        m_work = std::make_unique<QTemporaryDir>(m_dir.filePath(kWorkPrefix + QStringLiteral("XXXXXX")));
        if (!m_work->isValid())
            fail(QStringLiteral("В папке «%1» не удалось создать рабочую папку: %2")
                     .arg(native(m_dir.path()), m_work->errorString()));
    } catch (...) {
        m_work.reset();
        m_lock.unlock();
        if (!m_madeFrom.isEmpty())
            removeMadeFolders(m_dir.path(), m_madeFrom);
        throw;
    }
}

TargetFolder::~TargetFolder()
{
    // The work folder, then the lock file: the folder may be empty again. A
    // work folder that still has its list holds earlier files that could not
    // be put back: it stays for the next run.
    if (m_work && QFileInfo::exists(QDir(m_work->path()).filePath(kListName)))
        m_work->setAutoRemove(false);
    m_work.reset();
    m_lock.unlock();
    if (!m_kept && !m_madeFrom.isEmpty())
        removeMadeFolders(m_dir.path(), m_madeFrom);
}

void TargetFolder::fail(const QString &what) const
{
    throw Failure{what + m_untouched, 1};
}

// The payroll office's folder of the month need not exist yet: it is made
// with its parents, as an output folder is.
void TargetFolder::make()
{
    const QFileInfo info(m_dir.path());
    if (info.isDir())
        return;
    if (present(m_dir.path()))
        fail(QStringLiteral("«%1» — не папка").arg(native(m_dir.path())));
    const QString outermost = outermostMissing(m_dir.path());
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(m_dir.path()).toStdString(), error);
    if (error) {
        removeMadeFolders(m_dir.path(), outermost);
        fail(QStringLiteral("Папку «%1» не удалось создать: %2")
                 .arg(native(m_dir.path()), Msg::systemErrorText(error.value())));
    }
    m_madeFrom = outermost;
}

// One month-end at a time in a folder. The lock file names its process; a
// process that is gone (killed) holds nothing, and Qt's lock file takes its
// lock over. Qt also holds the file with flock(), which a live holder keeps
// however old its lock grows, so a long run is never taken for a dead one.
void TargetFolder::lock()
{
    if (m_lock.tryLock(0))
        return;
    switch (m_lock.error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host, application;
        if (m_lock.getLockInfo(&pid, &host, &application))
            fail(QStringLiteral("В папке «%1» уже идёт закрытие месяца (процесс %2 на компьютере «%3»): "
                                "запустите его снова, когда то закончится")
                     .arg(native(m_dir.path()), QString::number(pid), host));
        fail(QStringLiteral("В папке «%1» уже идёт закрытие месяца (файл «%2»): запустите его снова, когда то закончится")
                 .arg(native(m_dir.path()), kLockName));
    }
    case QLockFile::PermissionError:
        fail(QStringLiteral("В папку «%1» нельзя записать: нет прав на запись или диск открыт только для чтения")
                 .arg(native(m_dir.path())));
    default:
        fail(QStringLiteral("В папку «%1» нельзя записать: не удалось создать в ней файл «%2»")
                 .arg(native(m_dir.path()), kLockName));
    }
}

// Work folders in a folder this run holds the lock of belong to runs that
// were killed: a move cut short is undone, then the folder goes.
void TargetFolder::clearLeftovers()
{
    const QStringList left = m_dir.entryList({kWorkPrefix + QLatin1Char('*')},
                                             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : left) {
        QDir work(m_dir.filePath(name));
        if (work.exists(kListName)) {
            const QStringList kept = putBack(work, m_dir);
            if (!kept.isEmpty())
                fail(QStringLiteral("В папке «%1» осталось прерванное закрытие месяца, и прежние файлы «%2» не удалось "
                                    "вернуть из папки «%3»")
                         .arg(native(m_dir.path()), kept.join(QStringLiteral("», «")), native(work.filePath(kAsideName))));
        }
        if (!work.removeRecursively())
            printBatchLine(QStringLiteral("Папку «%1», оставшуюся от прерванного закрытия месяца, не удалось удалить")
                               .arg(native(work.path())),
                           true);
    }
}

// A folder (or anything else but a file) in the way of a file's name would
// stop the run at its very end: it is found before anything is rebuilt.
void TargetFolder::checkNames(const MonthRange &month) const
{
    for (const Output &o : outputs()) {
        const QFileInfo info(m_dir.filePath(fileName(o, month)));
        if (!info.isSymLink() && info.exists() && !info.isFile())
            fail(QStringLiteral("В папке «%1» на месте файла «%2» лежит %3: переименуйте или уберите её")
                     .arg(native(m_dir.path()), info.fileName(),
                          info.isDir() ? QStringLiteral("папка") : QStringLiteral("не обычный файл")));
    }
}

// What became of one file of a run.
struct FileResult {
    bool started = false;
    int code = 0;
};

// Writes the files into the work folder on the machine's cores: the calling
// thread on the program's connection, and up to one more thread per core,
// each on a copy of that connection. A thread whose connection cannot be
// opened leaves its share to the others. The largest files go first, so
// that no core is left with a long report at the end. After a file fails no
// other one is begun; those at work are finished. One line per file, in the
// order they are done.
QVector<FileResult> writeSideBySide(const QVector<Output> &list, const MonthRange &month, const QDir &work)
{
    QVector<FileResult> results(list.size());
    QVector<int> order;
    for (int i = 0; i < list.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return list[a].weight > list[b].weight; });

    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    QMutex lines;
    const auto work_ = [&]() {
        for (;;) {
            if (failed.load())
                return;
            const int k = next.fetch_add(1);
            if (k >= order.size())
                return;
            const int i = order[k];
            const QString name = fileName(list[i], month);
            const QString file = work.filePath(name);
            QElapsedTimer clock;
            clock.start();
            results[i].started = true;
            results[i].code = list[i].write(month, file);
            if (results[i].code != 0 || !QFileInfo::exists(file)) {
                failed = true;
                return;
            }
            const QMutexLocker locker(&lines);
            printBatchLine(QStringLiteral("%1 (%2, %3)").arg(name, size(QFileInfo(file).size()), seconds(clock)));
        }
    };

    const int extra = std::min<int>(std::max(QThread::idealThreadCount(), 1), int(list.size())) - 1;
    std::vector<std::thread> threads;
    for (int t = 0; t < extra; ++t) {
        threads.emplace_back([&, t] {
            const QString connection = QStringLiteral("month-end-%1").arg(t + 1);
            QString why;
            if (!Connection::openCopy(connection, &why))
                return; // the other threads do its share
            {
                const ThreadConnection own(connection);
                work_();
            }
            Connection::closeCopy(connection);
        });
    }
    work_();
    for (std::thread &t : threads)
        t.join();

    // A file never begun because another one failed is no failure of its
    // own; without a failure the calling thread has begun every file.
    return results;
}

} // namespace

const QVector<Output> &outputs()
{
    using TimesheetBatch::Sheet;
    const auto timesheet = [](Sheet sheet, const QString &title) {
        return Output{title, QStringLiteral("xlsx"), [sheet](const MonthRange &month, const QString &file) {
                          return TimesheetBatch::exportTimesheet(sheet, month, file);
                      }};
    };
    // A period report of the whole month, every kind of product.
    const auto report = [](PeriodReports::Kind kind, const QString &title) {
        // The reports by workers are the largest files of a month.
        const int weight = kind == PeriodReports::Kind::WorkersDetailed ? 3 : kind == PeriodReports::Kind::Workers ? 2 : 1;
        return Output{title, QStringLiteral("pdf"),
                      [kind](const MonthRange &month, const QString &file) {
                          return printPeriodReport(kind, month.first(), month.next(), PeriodReports::AllProducts, file);
                      },
                      weight};
    };
    static const QVector<Output> list = {
        timesheet(Sheet::Hours, QStringLiteral("Табель по времени")),
        timesheet(Sheet::Piecework, QStringLiteral("Табель сделка")),
        timesheet(Sheet::General, QStringLiteral("Общий табель")),
        timesheet(Sheet::Maintenance, QStringLiteral("Табель хоз. работ")),
        timesheet(Sheet::Average, QStringLiteral("Табель ср. сдельная")),
        timesheet(Sheet::MaintenanceGroups, QStringLiteral("Табель хоз. работ по ном. группам")),
        timesheet(Sheet::AverageGroups, QStringLiteral("Табель ср. сдельная по ном. группам")),
        timesheet(Sheet::Payroll, QStringLiteral("Общий табель ЗП")),
        {QStringLiteral("Часы по дням"), QStringLiteral("pdf"), TimesheetBatch::printHoursByDay, 1},
        report(PeriodReports::Kind::Workers, QStringLiteral("Отчет по рабочим")),
        report(PeriodReports::Kind::WorkersDetailed, QStringLiteral("Отчет по рабочим подробный")),
        report(PeriodReports::Kind::Products, QStringLiteral("Отчет по продукции")),
        report(PeriodReports::Kind::ProductsDetailed, QStringLiteral("Отчет по продукции подробный")),
    };
    return list;
}

QString fileName(const Output &output, const MonthRange &month)
{
    return QStringLiteral("%1-%2 %3.%4")
        .arg(month.year)
        .arg(month.month, 2, 10, QLatin1Char('0'))
        .arg(output.title, output.extension);
}

void placeFiles(const QString &workFolder, const QString &targetFolder, const QStringList &names)
{
    const QDir work(workFolder), target(targetFolder);
    const QDir aside(work.filePath(kAsideName));
    // The list first: a run killed while moving is undone by the next one.
    QSaveFile list(work.filePath(kListName));
    if (!work.mkpath(kAsideName) || !list.open(QIODevice::WriteOnly)
        || list.write(names.join(QLatin1Char('\n')).toUtf8() + '\n') < 0 || !list.commit())
        throw Failure{QStringLiteral("В рабочей папке «%1» не удалось записать список файлов: %2; в папке «%3» ничего "
                                     "не изменено")
                          .arg(native(workFolder), list.errorString(), native(targetFolder)),
                      1};

    for (const QString &name : names) {
        const QString placed = target.filePath(name);
        // Only a file (or a link) is replaced: a folder of that name is the
        // office's own and is never moved, let alone removed.
        const QFileInfo earlier(placed);
        int error = 0;
        if (earlier.isSymLink() || earlier.isFile())
            error = moveEntry(placed, aside.filePath(name));
        else if (earlier.exists())
            error = EISDIR;
        if (error == 0)
            error = moveEntry(work.filePath(name), placed);
        if (error == 0)
            continue;
        const QStringList kept = putBack(work, target);
        if (!kept.isEmpty())
            throw Failure{QStringLiteral("Файл «%1» не удалось поместить в папку «%2»: %3. Прежние файлы «%4» не удалось "
                                         "вернуть: они в папке «%5», следующее закрытие месяца в этой папке вернёт их")
                              .arg(name, native(targetFolder), Msg::systemErrorText(error), kept.join(QStringLiteral("», «")),
                                   native(aside.path())),
                          1};
        throw Failure{QStringLiteral("Файл «%1» не удалось поместить в папку «%2»: %3; прежние файлы возвращены, в папке "
                                     "ничего не изменено")
                          .arg(name, native(targetFolder), Msg::systemErrorText(error)),
                      1};
    }
    // Every new file has its name. The list goes first, so that what is
    // left of the work folder is never taken for a move cut short.
    QFile::remove(work.filePath(kListName));
    QDir(workFolder).removeRecursively();
}

int run(const QStringList &arguments, const BatchConnector &connect)
{
    return runBatchCommand([&](BatchMessages &) -> int {
        QStringList args = arguments;
        if (args.isEmpty() || args.takeFirst() != QLatin1String("month-end"))
            throw Failure{usage(), 2};
        // --close, a switch without a value: the month is closed once its
        // files are in place.
        const qsizetype closeSwitches = args.removeAll(QStringLiteral("--close"));
        if (closeSwitches > 1)
            throw Failure{QStringLiteral("Параметр --close указан дважды: укажите его один раз"), 2};
        const bool closeMonth = closeSwitches == 1;
        const QHash<QString, QString> options = parseBatchOptions(
            args,
            {QStringLiteral("--month"), QStringLiteral("--year"), QStringLiteral("--dir"), QStringLiteral("--db"),
             QStringLiteral("--server")},
            usage());
        for (const QString &r : {QStringLiteral("--month"), QStringLiteral("--year"), QStringLiteral("--dir")})
            if (options.value(r).isEmpty())
                throw Failure{QStringLiteral("Не указан параметр %1.\n").arg(r) + usage(), 2};
        bool monthOk = false, yearOk = false;
        const MonthRange month(options.value(QStringLiteral("--year")).toInt(&yearOk),
                               options.value(QStringLiteral("--month")).toInt(&monthOk));
        if (!monthOk || !yearOk || !month.isValid())
            throw Failure{QStringLiteral("Неверный месяц «%1» или год «%2»")
                              .arg(options.value(QStringLiteral("--month")), options.value(QStringLiteral("--year"))),
                          2};

        QElapsedTimer total;
        total.start();
        // What only the folder can refuse is found before the database is
        // touched.
        TargetFolder target(QDir::cleanPath(QDir::current().absoluteFilePath(options.value(QStringLiteral("--dir")))),
                            month);
        const QString folder = native(target.dir().path());
        const QDir work(target.work());

        QString why;
        if (!connect(options.value(QStringLiteral("--db")), options.value(QStringLiteral("--server")), &why))
            throw Failure{QStringLiteral("Подключение к БД отсутсвует!!!\n%1\nЗакрытие месяца за %2 не выполнено: в базе и "
                                         "в папке ничего не изменено.")
                              .arg(why, month.inWords()),
                          1};

        // Every step below runs on the connection made here. The hours sheet
        // first, so that every file reads the month's hours as its records
        // give them. Each rebuild commits by itself: a later failure leaves
        // it done, and the message says so.
        const QString untouchedFolder =
            QStringLiteral("Закрытие месяца не выполнено: в папке «%1» ничего не изменено.").arg(folder);
        const std::pair<HoursRebuild::Kind, QString> rebuilds[] = {
            {HoursRebuild::Kind::Shifts, QStringLiteral("по сменам")},
            {HoursRebuild::Kind::Maintenance, QStringLiteral("хоз. работ и ср. сдельной")}};
        QStringList rebuilt;
        // A closed month's hours stay as they were when it was closed: its
        // files are written again from them, nothing is rebuilt.
        const bool closedBefore = ClosedMonths::isClosed(month);
        if (closedBefore)
            printBatchLine(QStringLiteral("Месяц %1 закрыт: табель не перестраивается, файлы пишутся по его часам")
                               .arg(month.inWords()));
        for (const auto &[kind, title] : rebuilds) {
            if (closedBefore)
                break;
            QElapsedTimer clock;
            clock.start();
            QString reason;
            try {
                const int rows = HoursRebuild::rebuild(kind, month);
                printBatchLine(QStringLiteral("Табель %1 перестроен: строк %2 (%3)").arg(title).arg(rows).arg(seconds(clock)));
                rebuilt << title;
                continue;
            } catch (const DbError &e) {
                reason = e.message();
            } catch (const UserError &e) {
                reason = e.message();
            }
            if (rebuilt.isEmpty())
                throw Failure{HoursRebuild::failureText(kind, month, reason) + QLatin1Char('\n') + untouchedFolder, 1};
            throw Failure{QStringLiteral("Табель %1 за %2 перестроен; табель %3 не перестроен, его строки в базе не "
                                         "изменены.\n%4\n%5")
                              .arg(rebuilt.join(QStringLiteral(", ")), month.inWords(), title, reason, untouchedFolder),
                          1};
        }
        const QString rebuiltBoth = closedBefore
            ? QStringLiteral("Месяц %1 закрыт, его табель не перестраивался").arg(month.inWords())
            : QStringLiteral("Табель по сменам и табель хоз. работ и ср. сдельной за %1 перестроены").arg(month.inWords());

        // The files need no order among themselves: they are written side
        // by side, each on a connection of its own (writeSideBySide).
        const QVector<Output> &list = outputs();
        const QVector<FileResult> results = writeSideBySide(list, month, work);
        QStringList written;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const FileResult &r = results[i];
            const QString name = fileName(list[i], month);
            if (!r.started)
                continue;
            if (r.code != 0 || !QFileInfo::exists(work.filePath(name)))
                throw Failure{QStringLiteral("%1; файл «%2» не записан%3.\n%4")
                                  .arg(rebuiltBoth, name,
                                       r.code != 0 ? QStringLiteral(" (причина выше)") : QString(), untouchedFolder),
                              1};
            written << name;
        }

        // All files are there: they take their names together.
        try {
            placeFiles(work.path(), target.dir().path(), written);
        } catch (const Failure &f) {
            throw Failure{
                QStringLiteral("%1, файлы месяца записаны. %2.\nЗакрытие месяца не выполнено.").arg(rebuiltBoth, f.message), 1};
        }
        target.keep();
        printBatchLine(QStringLiteral("Закрытие месяца: %1, файлов: %2, в папке «%3» (%4)")
                           .arg(month.inWords())
                           .arg(written.size())
                           .arg(folder, seconds(total)));
        if (closeMonth) {
            try {
                if (ClosedMonths::close(month))
                    printBatchLine(QStringLiteral("Месяц %1 закрыт: его позиции и записи хоз. работ больше не меняются")
                                       .arg(month.inWords()));
                else
                    printBatchLine(QStringLiteral("Месяц %1 уже был закрыт").arg(month.inWords()));
            } catch (const DbError &e) {
                throw Failure{QStringLiteral("Файлы месяца записаны в папку «%1», но месяц %2 не закрыт.\n%3")
                                  .arg(folder, month.inWords(), e.message()),
                              1};
            }
        }
        return 0;
    });
}

} // namespace MonthEnd
