#include "view/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

#include <dlfcn.h>

namespace {

// The command runs no event loop, so the cursor change would sit in the X
// connection's output buffer until it ends; send it now. xcb is looked up at
// run time (the xcb platform plugin has loaded it) to keep it out of the link.
void flushToDisplay()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    using Flush = int (*)(xcb_connection_t*);
    static const auto flush = [] {
        void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
        return xcb ? reinterpret_cast<Flush>(dlsym(xcb, "xcb_flush")) : nullptr;
    }();
    if (flush)
        flush(x11->connection());
}

} // namespace

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    flushToDisplay();
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
    flushToDisplay();
}
