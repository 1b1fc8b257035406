#include "dberror.h"
#include "messages.h"

#include <QRegularExpression>

// Every sentence a user reads about the database is made here. The server
// and its client library speak the language the server or the workstation was
// set up with, English on most machines; a clerk gets a Russian sentence that
// says what happened to the action, and a technician the original words on a
// second line where they help.

namespace {

struct Sentence {
    const char *code;  // a full code ("23505") or a class ("23")
    const char16_t *text;
    bool detail;       // whether the server's words follow for a technician
};

// Codes the program meets, then whole classes. A sentence without the detail
// line tells the user all there is to do.
constexpr Sentence kSentences[] = {
    // Another workstation, the server's administrator, the server's limits.
    {"40001", u"Эти данные одновременно изменила другая рабочая станция. Ничего не сохранено, попробуйте ещё раз.", false},
    {"40P01", u"Действие столкнулось с действием другой рабочей станции над теми же данными. Ничего не сохранено, "
              u"попробуйте ещё раз.", false},
    {"55P03", u"Эти данные сейчас изменяет другая рабочая станция. Ничего не сохранено, попробуйте ещё раз.", false},
    {"57014", u"Запрос к базе данных прерван: он шёл дольше допустимого или его отменил администратор. Ничего не "
              u"сохранено.", true},
    {"57P01", u"Сервер базы данных остановлен администратором. Повторите действие, когда сервер снова заработает.", false},
    {"53100", u"На сервере базы данных кончилось место на диске. Ничего не сохранено; сообщите администратору.", true},
    {"53200", u"Серверу базы данных не хватило памяти. Ничего не сохранено; повторите действие позже или сообщите "
              u"администратору.", true},
    {"53300", u"К серверу базы данных подключено слишком много программ. Повторите действие позже или сообщите "
              u"администратору.", false},
    {"25006", u"Сервер базы данных сейчас только читает данные (резервный сервер): изменение не сохранено. Сообщите "
              u"администратору.", true},
    // A closed month: the database's own code, whose sentence names the
    // month; this one stands in only where that sentence did not arrive.
    {"TB001", u"Месяц закрыт: его позиции и записи хоз. работ не добавляются, не изменяются и не удаляются. Открыть "
              u"месяц может только полный доступ.", true},
    // Rules of the data.
    {"23505", u"Такая запись уже есть: база данных не допускает повтора. Ничего не сохранено.", true},
    {"23503", u"Запись связана с другими данными базы (или ссылается на запись, которой нет), поэтому изменение не "
              u"выполнено.", true},
    {"23001", u"Запись используется в других данных базы, поэтому изменение не выполнено.", true},
    {"23514", u"Значение вне допустимых пределов: база данных его не принимает. Ничего не сохранено.", true},
    {"23502", u"Не заполнено обязательное значение: база данных не принимает запись без него. Ничего не сохранено.", true},
    // Values.
    {"22003", u"Число слишком велико для базы данных. Ничего не сохранено; проверьте введённые количества и цены.", true},
    {"22P02", u"Значение не подходит базе данных: ожидалось число, дата или другое значение нужного вида.", true},
    {"22007", u"Неверная дата или время для базы данных.", true},
    {"22008", u"Дата или время вне допустимых пределов базы данных.", true},
    {"22001", u"Текст длиннее, чем помещается в поле базы данных. Ничего не сохранено.", true},
    {"22012", u"Деление на ноль при расчёте в базе данных.", true},
    // The database and the program do not match, or rights are missing.
    {"42501", u"Недостаточно прав в базе данных для этого действия. Обратитесь к администратору.", true},
    {"42P01", u"В базе данных нет нужной таблицы: база не соответствует этой версии программы. Сообщите "
              u"администратору.", true},
    {"42703", u"В базе данных нет нужного столбца: база не соответствует этой версии программы. Сообщите "
              u"администратору.", true},
    {"42883", u"В базе данных нет нужной функции: база не соответствует этой версии программы. Сообщите "
              u"администратору.", true},
    {"3D000", u"Такой базы данных на сервере нет.", true},
    {"28P01", u"Сервер базы данных не принял пароль.", true},

    // Classes.
    {"01", u"Сервер базы данных предупредил о неполном выполнении действия.", true},
    {"02", u"Сервер базы данных не нашёл нужных данных.", true},
    {"03", u"Запрос к базе данных не завершён.", true},
    {"08", u"Связь с сервером базы данных прервалась. Проверьте сеть и повторите действие.", true},
    {"09", u"Ошибка в действии, которое база данных выполняет сама (триггер).", true},
    {"0A", u"Сервер базы данных не поддерживает это действие.", true},
    {"0B", u"Транзакция базы данных начата неверно.", true},
    {"0F", u"Ошибка работы с большим объектом базы данных.", true},
    {"0L", u"Неверно указан тот, кто передаёт права в базе данных.", true},
    {"0P", u"Неверно указана роль пользователя базы данных.", true},
    {"0Z", u"Ошибка диагностики сервера базы данных.", true},
    {"20", u"В функции базы данных не нашлось подходящего варианта.", true},
    {"21", u"Запрос к базе данных вернул больше одной строки там, где ожидалась одна.", true},
    {"22", u"Неверное значение для базы данных. Ничего не сохранено.", true},
    {"23", u"Изменение нарушает правило целостности базы данных. Ничего не сохранено.", true},
    {"24", u"Ошибка чтения данных из базы (курсор).", true},
    {"25", u"Действие не выполнено: транзакция базы данных уже прервана или не в том состоянии.", true},
    {"26", u"Ошибка подготовленного запроса к базе данных.", true},
    {"27", u"Действие базы данных изменило данные, которые менять было нельзя.", true},
    {"28", u"Сервер базы данных не принял имя пользователя или пароль.", true},
    {"2B", u"Права в базе данных нельзя изменить: от них зависят другие права.", true},
    {"2D", u"Транзакция базы данных завершена неверно.", true},
    {"2F", u"Ошибка в функции базы данных.", true},
    {"34", u"Ошибка чтения данных из базы (имя курсора).", true},
    {"38", u"Ошибка во внешней функции базы данных.", true},
    {"39", u"Ошибка вызова внешней функции базы данных.", true},
    {"3B", u"Ошибка точки сохранения транзакции базы данных.", true},
    {"3D", u"Такой базы данных на сервере нет.", true},
    {"3F", u"В базе данных нет нужной схемы: база не соответствует этой версии программы.", true},
    {"40", u"Действие прервано из-за одновременной работы других рабочих станций. Ничего не сохранено, попробуйте ещё "
           u"раз.", true},
    {"42", u"Запрос программы не подходит к этой базе данных или для него нет прав. Сообщите администратору.", true},
    {"44", u"Изменение не подходит к условию представления базы данных.", true},
    {"53", u"Серверу базы данных не хватает ресурсов. Ничего не сохранено; повторите действие позже.", true},
    {"54", u"Запрос слишком велик для сервера базы данных.", true},
    {"55", u"Объект базы данных сейчас занят или не готов. Повторите действие позже.", true},
    {"57", u"Работа сервера базы данных прервана администратором или сбоем. Повторите действие позже.", true},
    {"58", u"Системная ошибка на сервере базы данных (диск или файлы). Сообщите администратору.", true},
    {"72", u"Снимок данных сервера базы данных устарел. Повторите действие.", true},
    {"F0", u"Ошибка в файле настроек сервера базы данных. Сообщите администратору.", true},
    {"HV", u"Ошибка внешнего источника данных базы.", true},
    {"P0", u"Ошибка в функции или триггере базы данных.", true},
    {"XX", u"Внутренняя ошибка сервера базы данных. Сообщите администратору.", true},
};

constexpr const char16_t *kGeneral = u"Сервер базы данных сообщил об ошибке; действие не выполнено.";

// A text written for a person in Russian: Cyrillic letters and no Latin ones.
bool plainlyRussian(const QString &text)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    return text.contains(cyrillic) && !text.contains(latin);
}

QString oneLine(const QString &text)
{
    return text.simplified();
}

} // namespace

DbError DbError::fromServer(const QString &sqlState, const QString &serverText, const QString &statement, bool ownWords)
{
    return DbError(serverErrorText(sqlState, serverText, ownWords), statement, sqlState, serverText.trimmed());
}

QString serverErrorText(const QString &sqlState, const QString &serverText, bool ownWords)
{
    const QString words = oneLine(serverText);
    // A trigger's or function's own sentence for the user.
    if (ownWords && plainlyRussian(words))
        return words;
    const QString detail = sqlState.isEmpty()
        ? words
        : (words.isEmpty() ? QStringLiteral("код %1").arg(sqlState) : QStringLiteral("%1 (код %2)").arg(words, sqlState));
    const auto sentence = [&](const Sentence &s) {
        return s.detail ? Msg::withDetailLine(QString::fromUtf16(s.text), detail) : QString::fromUtf16(s.text);
    };
    for (const Sentence &s : kSentences)
        if (sqlState == QLatin1String(s.code))
            return sentence(s);
    if (sqlState.size() == 5)
        for (const Sentence &s : kSentences)
            if (qstrlen(s.code) == 2 && sqlState.startsWith(QLatin1String(s.code)))
                return sentence(s);
    return Msg::withDetailLine(QString::fromUtf16(kGeneral), detail);
}

namespace {

// The Russian sentence of one attempt's failure.
QString connectionReason(const QString &words)
{
    // The client library's English texts (libpq 15) and what they mean for
    // the factory; the name a sentence speaks of is the pattern's first
    // group. A text in another language falls to the general sentence, with
    // the text itself below it.
    struct Reason {
        const char *pattern;
        const char16_t *text; // %1: the name
    };
    static const Reason reasons[] = {
        {R"re(timeout expired)re", u"Сервер базы данных не ответил вовремя: он перегружен, завис или недоступен по сети."},
        {R"re(could not translate host name "([^"]+)")re", u"Сервер базы данных «%1» не найден в сети: проверьте его имя."},
        {R"re(password authentication failed for user "([^"]+)")re",
         u"Сервер базы данных не принял пароль пользователя «%1»."},
        {R"re(no password supplied)re", u"Сервер базы данных требует пароль, а он не передан."},
        {R"re(no pg_hba\.conf entry)re", u"Сервер базы данных не разрешает подключение с этой рабочей станции."},
        {R"re(role "([^"]+)" does not exist)re", u"На сервере базы данных нет пользователя программы «%1»."},
        {R"re(database "([^"]+)" does not exist)re", u"Базы данных «%1» на сервере нет: проверьте её имя."},
        {R"re(too many clients|remaining connection slots are reserved)re",
         u"К серверу базы данных подключено слишком много программ. Повторите позже или сообщите администратору."},
        {R"re(the database system is starting up)re", u"Сервер базы данных ещё запускается. Повторите через минуту."},
        {R"re(the database system is shutting down)re", u"Сервер базы данных останавливается. Повторите позже."},
        {R"re(the database system is (in recovery mode|not yet accepting connections))re",
         u"Сервер базы данных восстанавливается после сбоя. Повторите через минуту."},
        {R"re("([^"]+)".*Permission denied)re", u"Нет прав на подключение к серверу базы данных «%1»."},
        {R"re("([^"]+)".*No route to host)re", u"Сервер базы данных «%1» недоступен по сети: нет пути до него."},
        {R"re("([^"]+)".*Network is unreachable)re", u"Сервер базы данных «%1» недоступен по сети: сеть не работает."},
        {R"re(socket "([^"]+)".*No such file or directory)re", u"Сервер базы данных не запущен: нет его сокета «%1»."},
        {R"re("([^"]+)".*Connection refused)re",
         u"Сервер базы данных «%1» не принимает подключения: он не запущен или закрыт для рабочих станций."},
        {R"re(server closed the connection unexpectedly)re", u"Сервер базы данных закрыл подключение при входе."},
        // A server that is not the one the connection is for: a standby
        // when writes are wanted, or the other way round.
        {R"re(session is read-only|server is in hot standby mode)re",
         u"Сервер базы данных — резервный, он только читает; записи принимает основной."},
        {R"re(session is not read-only|server is not in hot standby mode)re",
         u"Сервер базы данных — основной, а нужен резервный."},
        {R"re(\bSSL\b)re", u"Не удалось установить защищённое подключение к серверу базы данных."},
    };
    for (const Reason &r : reasons) {
        const QRegularExpression pattern(QString::fromLatin1(r.pattern));
        const QRegularExpressionMatch m = pattern.match(words);
        if (!m.hasMatch())
            continue;
        QString text = QString::fromUtf16(r.text);
        if (text.contains(QLatin1String("%1")))
            text = text.arg(m.captured(1));
        return text;
    }
    return QStringLiteral("Не удалось подключиться к серверу базы данных.");
}

// One server the client library tried: its name as the library gives it
// and the library's words about it.
struct Attempt {
    QString host;
    QString server; // as the user reads it
    QString words;
};

// The client library (libpq 15) starts the account of each server it tried
// with 'connection to server at "HOST" (ADDRESS), port N failed: ' or
// 'connection to server on socket "PATH" failed: '.
QList<Attempt> attemptsOf(const QString &words)
{
    static const QRegularExpression start(
        QStringLiteral(R"re(connection to server (?:at "([^"]*)"(?: \([^)]*\))?, port (\d+)|on socket "([^"]*)") failed: )re"));
    QList<Attempt> attempts;
    QRegularExpressionMatchIterator it = start.globalMatch(words);
    QList<QRegularExpressionMatch> matches;
    while (it.hasNext())
        matches << it.next();
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const QRegularExpressionMatch &m = matches[i];
        const qsizetype end = i + 1 < matches.size() ? matches[i + 1].capturedStart() : words.size();
        const QString server = m.captured(3).isEmpty()
            ? QStringLiteral("«%1», порт %2").arg(m.captured(1), m.captured(2))
            : QStringLiteral("сокет «%1»").arg(m.captured(3));
        attempts.append({m.captured(3).isEmpty() ? m.captured(1) : m.captured(3), server, words.mid(m.capturedStart(), end - m.capturedStart()).trimmed()});
    }
    return attempts;
}

} // namespace

QString connectionFailureText(const QString &clientMessage)
{
    const QString words = oneLine(clientMessage);
    const QList<Attempt> attempts = attemptsOf(words);
    if (attempts.size() <= 1) {
        // One server: its reason, and which server it was where the
        // sentence does not name it.
        QString text = connectionReason(words);
        if (attempts.size() == 1 && !text.contains(attempts.first().host))
            text += QStringLiteral(" Сервер: %1.").arg(attempts.first().server);
        return Msg::withDetailLine(text, words);
    }
    // Several servers (a primary and its standby): each with its reason.
    QStringList lines{QStringLiteral("Не удалось подключиться ни к одному из серверов базы данных:")};
    for (const Attempt &a : attempts)
        lines << QStringLiteral("%1 — %2").arg(a.server, connectionReason(a.words));
    return Msg::withDetailLine(lines.join(QLatin1Char('\n')), words);
}

QString notWholeNumberMessage(const QString &field, const QString &typed)
{
    static const QRegularExpression fraction(QStringLiteral("^[+-]?[0-9]*[.,][0-9]*$"));
    const QString t = typed.trimmed();
    if (fraction.match(t).hasMatch() && t.size() > 1)
        return QStringLiteral("В поле «%1» записывается только целое число, а «%2» — дробное. "
                              "Введите целое число без запятой и точки; ничего не записано.")
            .arg(field, t);
    return QStringLiteral("В поле «%1» записывается только целое число, а «%2» — не число. "
                          "Введите одни цифры; ничего не записано.")
        .arg(field, t);
}
