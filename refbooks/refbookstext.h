#pragma once

#include "dataset.h"

#include <QString>

// Texts of the reference books: statements on workers, the pickers' search
// filters and the operation text the shift-entry dialog shows.
namespace Refbooks {

// "Готовая продукция" for stage 0, "Заготовки" for any other.
QString stageName(int naimen);

// "<mark>; <kind of operation>; <stage name>", each part trimmed.
QString operationText(const QString &marka, const QString &vid, int naimen);

// The mark of a product, by its id in :id.
QString productMarkSql();

// Client-side filters of the search boxes: workers whose name begins with
// the text, operations whose product mark contains it. Empty when the
// filter is to be switched off.
QString workerFilter(const QString &typed);
QString operationFilter(const QString &typed);

// The longest worker name accounts_dep.person.fio holds, in characters.
inline constexpr int kWorkerNameLimit = 254;

// Characters of a text as the database counts them: a letter outside the
// basic plane (an emoji) is one character, not two.
int characterCount(const QString &text);

// The Russian sentence refusing a name longer than its column ("" when it
// fits). A name is never cut to fit: the user shortens it.
QString tooLongMessage(const QString &field, const QString &name, int limit);

// Statements on accounts_dep.person, with the name, the department's
// caption and the id as their values.
Statement insertWorkerSql(const QString &fio, const QString &department);
Statement updateWorkerSql(int id, const QString &fio, const QString &department);
Statement deleteWorkerSql(int id);

} // namespace Refbooks
