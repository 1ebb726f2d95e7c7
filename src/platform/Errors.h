#pragma once
// The one error type of Orvanta: an exception that carries the message text the user sees.
// Errors are raised where they happen and caught at the level of the user's command.

#include <QString>
#include <stdexcept>

class OrvantaError : public std::runtime_error {
public:
    explicit OrvantaError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &Message() const noexcept { return message_; }

private:
    QString message_;
};

// The text of any error: the message of an OrvantaError, the what() text of the others.
inline QString MessageOf(const std::exception &e) {
    if (auto *o = dynamic_cast<const OrvantaError *>(&e))
        return o->Message();
    return QString::fromLocal8Bit(e.what());
}
