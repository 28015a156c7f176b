#pragma once

#include <QApplication>

// The application object. Every exception that escapes an event handler (or
// a slot run from one) ends up here and goes to the application-wide error
// display; the program then goes on dispatching events.
class KorvaloApplication : public QApplication {
    Q_OBJECT
public:
    KorvaloApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
