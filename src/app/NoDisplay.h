#pragma once

#include <QtGlobal>

// While it lives, a failure of Qt's platform plugin to open a display does
// not abort the process with Qt's advice to reinstall: the user reads that
// there is no display to show the window on, and the process ends with exit
// code 1. Made before the application object, ended once it stands.
class NoDisplayGuard {
public:
    NoDisplayGuard();
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;

private:
    QtMessageHandler previous_;
};
