#pragma once

class QString;

namespace Msg {

// Makes the program's messages real message boxes over the active window
// (the program does so at its start; tests keep their recorders).
void useMessageBoxes();

// The question before a delete, caption "Удаление": the question and, on a
// line of its own, the row it deletes as the user knows it. True on "Да".
// A box of the program's own answers "Нет" to a bare Enter.
bool askDelete(const QString &question, const QString &what);

} // namespace Msg
