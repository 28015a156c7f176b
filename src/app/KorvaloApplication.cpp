#include "app/KorvaloApplication.h"

#include "app/ErrorDisplay.h"
#include "app/ToolTipTiming.h"

KorvaloApplication::KorvaloApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    ToolTipTiming::install(*this);
    // The lists' type-ahead collects keys typed less than 500 ms apart.
    setKeyboardInputInterval(500);
}

bool KorvaloApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        displayError(std::current_exception());
    }
    return false;
}
