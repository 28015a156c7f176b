#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <utility>

// Appends "." when the text is not empty and its last character's code is
// greater than that of "." itself: "Not found" gains one, "Failed (42)" not.
QString withFullStop(const QString& text);

// The application-wide error display for a failure that escaped an event
// handler: ends any mouse capture, drops EAbort silently, otherwise shows the
// message in one modal error box captioned with the application title.
void displayError(std::exception_ptr failure);

// Runs an event handler to its end; a failure that escapes it goes to the
// error display. Qt's widget code is built without exception support, so a
// failure must be caught here rather than unwind through Qt's frames, which
// would skip their clean-ups.
template <typename Handler>
void dispatchEvent(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        displayError(std::current_exception());
    }
}

// Wires a handler to a signal, dispatched as above.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, QObject* context, Handler handler)
{
    return QObject::connect(sender, signal, context, [handler = std::move(handler)] { dispatchEvent(handler); });
}
