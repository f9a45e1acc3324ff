// The one kind of error the platform operations raise. Command handlers let it
// pass to the wrapper they are connected through (command.h), which shows it
// in the error box; the program goes on.
#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace platform
