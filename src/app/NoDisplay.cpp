#include "app/NoDisplay.h"

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;

const char* shown(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// Before the application object stands, the only fatal message Qt gives is
// that no platform plugin could be started, which on a desktop means that no
// display could be opened.
void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr,
                 "korvalo: there is no display to show the window on (DISPLAY=\"%s\", WAYLAND_DISPLAY=\"%s\").\n"
                 "korvalo: start it in a desktop session, or on a virtual display: xvfb-run -a korvalo\n",
                 shown("DISPLAY"), shown("WAYLAND_DISPLAY"));
    // Qt would abort once this handler returns; nothing is open yet that an
    // orderly exit would have to close.
    std::_Exit(1);
}

} // namespace

NoDisplayGuard::NoDisplayGuard() : previous_(qInstallMessageHandler(handle))
{
    previousHandler = previous_;
}

NoDisplayGuard::~NoDisplayGuard()
{
    qInstallMessageHandler(previous_);
    previousHandler = nullptr;
}
