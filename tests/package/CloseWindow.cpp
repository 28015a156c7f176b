// Closes a program's top-level window as a window manager's close box does:
// it sends the window WM_DELETE_WINDOW. Used on a virtual display, where no
// window manager runs, to end a program the orderly way and read its exit
// code.
//   korvalo-close-window TITLE [SECONDS]
// Waits up to SECONDS (default 30) for a shown top-level window captioned
// TITLE; prints its WM_CLASS ("class: NAME CLASS"), by which docks match it
// to its desktop file, and exits 0 once the message is sent, 1 when no such
// window showed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using DisplayPointer = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

bool captioned(Display* display, Window window, const std::string& title)
{
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value)
        return false;
    const bool same = std::string(reinterpret_cast<const char*>(name.value), name.nitems) == title;
    XFree(name.value);
    return same;
}

Window findShown(Display* display, const std::string& title)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && captioned(display, children[i], title))
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s TITLE [SECONDS]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const int seconds = argc == 3 ? std::atoi(argv[2]) : 30;
    const DisplayPointer display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!display) {
        std::fprintf(stderr, "%s: no display\n", argv[0]);
        return 1;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window window = 0;
    while (!(window = findShown(display.get(), title))) {
        if (std::chrono::steady_clock::now() > end) {
            std::fprintf(stderr, "%s: no window captioned \"%s\" showed\n", argv[0], title.c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XClassHint hint{};
    if (XGetClassHint(display.get(), window, &hint)) {
        std::printf("class: %s %s\n", hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : "");
        std::fflush(stdout);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = long(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display.get(), window, False, NoEventMask, &message);
    XFlush(display.get());
    return 0;
}
