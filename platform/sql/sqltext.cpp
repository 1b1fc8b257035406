/*
 * Builds SQL text from values: quoted() wraps text as one literal, date() and number() write fixed
 * forms, and cleanName() strips from a typed name what should not be stored.
 */
#include "sqltext.h"

namespace SqlText {

QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        // Each single quote is written twice, so O'Neil becomes 'O''Neil'.
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        if (c == QChar(0)) // the server refuses NUL in text; drop it
            continue;
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QString date(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString number(double value)
{
    // Fifteen significant digits in 'g' form: 2.5 gives "2.5" and 3.0 gives "3".
    return QString::number(value, 'g', 15);
}

QString cleanName(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    for (QChar c : typed) {
        const char16_t u = c.unicode();
        const bool control = c.category() == QChar::Other_Control;
        const bool direction = (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069) || u == 0x061C || u == 0xFEFF;
        if (!control && !direction)
            out.append(c);
    }
    // Trimming comes after the removal, so spaces left at the edges by a removed character go too.
    return out.trimmed();
}

} // namespace SqlText
