/*
 * Builds the text pieces the reference-book windows use: stage names and the operation line,
 * search filters made by Dataset::likeFilter, a length check that counts characters by code point,
 * and statements on accounts_dep.person whose values travel as named parameters.
 */
#include "refbookstext.h"
#include "dataset.h"

namespace Refbooks {

QString stageName(int naimen)
{
    return naimen == 0 ? QStringLiteral("Готовая продукция") : QStringLiteral("Заготовки");
}

QString operationText(const QString &marka, const QString &vid, int naimen)
{
    return marka.trimmed() + QStringLiteral("; ") + vid.trimmed() + QStringLiteral("; ") + stageName(naimen);
}

QString productMarkSql()
{
    return QStringLiteral("select marka from accounts_dep.izdel where id=:id");
}

QString workerFilter(const QString &typed)
{
    // Only a truly empty text switches the worker filter off; a text of spaces still filters,
    // unlike the operation filter below.
    if (typed.isEmpty())
        return {};
    return Dataset::likeFilter(QStringLiteral("fio"), typed);
}

QString operationFilter(const QString &typed)
{
    if (typed.trimmed().isEmpty())
        return {};
    // The leading '%' lets the mark match the typed text anywhere in it, not only at its start.
    return Dataset::likeFilter(QStringLiteral("marka"), QStringLiteral("%") + typed);
}

int characterCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts once: one emoji has size 2 but gives 1, and a lone half counts
        // as one character.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString tooLongMessage(const QString &field, const QString &name, int limit)
{
    const int length = characterCount(name);
    // With limit 254, a name of 255 characters gives the sentence with 254 and 255 in it.
    if (length <= limit)
        return {};
    return QStringLiteral("Поле «%1» вмещает не более %2 знаков, а введено %3. Сократите его.")
        .arg(field)
        .arg(limit)
        .arg(length);
}

Statement insertWorkerSql(const QString &fio, const QString &department)
{
    return {QStringLiteral("INSERT INTO accounts_dep.person (fio, s_staffpos_hl)VALUES(:fio, :s_staffpos_hl)"),
            {{QStringLiteral("fio"), fio}, {QStringLiteral("s_staffpos_hl"), department}}};
}

Statement updateWorkerSql(int id, const QString &fio, const QString &department)
{
    return {QStringLiteral("UPDATE accounts_dep.person SET fio=:fio, s_staffpos_hl=:s_staffpos_hl where "
                           "accounts_dep.person.id=:id"),
            {{QStringLiteral("fio"), fio}, {QStringLiteral("s_staffpos_hl"), department}, {QStringLiteral("id"), id}}};
}

Statement deleteWorkerSql(int id)
{
    return {QStringLiteral("delete from accounts_dep.person where id =:id"), {{QStringLiteral("id"), id}}};
}

} // namespace Refbooks
