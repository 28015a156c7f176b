#pragma once

#include <QApplication>

// The application object. An exception that escapes the delivery of an event
// ends up here and goes to the application-wide error display; the program
// then goes on dispatching events. Handlers wired with connectHandler catch
// their failures before they reach Qt's frames; this is the last resort.
class KorvaloApplication : public QApplication {
    Q_OBJECT
public:
    KorvaloApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
