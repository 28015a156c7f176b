#include "app/KorvaloApplication.h"
#include "app/NoDisplay.h"
#include "app/StartupFailure.h"
#include "app/Unit1.h"
#include "odbc/Environment.h"

#include <QIcon>

#include <memory>
#include <optional>

int main(int argc, char** argv)
{
    // The resources live in a static library, which the linker would drop.
    Q_INIT_RESOURCE(korvalo);
    // The program reads no command line: Qt gets the program name only, so
    // none of its own options (-reverse, -qwindowgeometry, …) take effect.
    int applicationArgc = argc > 0 ? 1 : 0;
    char* applicationArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    std::optional<NoDisplayGuard> noDisplay(std::in_place);
    KorvaloApplication application(applicationArgc, applicationArgv);
    noDisplay.reset();
    // Qt has taken the locale from the environment by now; drivers need UTF-8.
    odbc::ensureUtf8Ctype();

    std::unique_ptr<odbc::Environment> environment;
    std::unique_ptr<TOstrelKorvalo> window;
    try {
        environment = std::make_unique<odbc::Environment>(KORVALO_ODBC_LIBRARY);
        // The application name is the title that captions the error boxes; a
        // display name would also be appended to the window caption on X11.
        QApplication::setApplicationName(QStringLiteral("Korvalo"));
        QApplication::setApplicationVersion(QStringLiteral(KORVALO_VERSION));
        QApplication::setOrganizationName(QStringLiteral("Ostrel"));
        // Desktops that match windows to menu entries by the entry's name.
        QGuiApplication::setDesktopFileName(QStringLiteral("com.ostrel.Korvalo"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvalo.svg")));
        window = std::make_unique<TOstrelKorvalo>();
    } catch (const std::exception& failure) {
        showStartupFailure(failure);
        return 1;
    }
    window->show();
    application.exec();
    return 0;
}
