// The confirmation box: "Confirm", a question mark, and the answers Yes, No
// and Cancel. Yes is the default; Esc and the close box answer Cancel.
#pragma once

#include <QString>

class QWidget;

namespace platform {

enum class Answer { Yes, No, Cancel };

// Asks `text`, centred on the screen, with every other window of the program
// disabled until the user answers.
Answer confirm(const QString &text, QWidget *parent = nullptr);

} // namespace platform
