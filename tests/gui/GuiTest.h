#pragma once

#include "app/MessagePresenter.h"
#include "app/Unit1.h"
#include "support/DriverTest.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeySequence>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <vector>

// Records error boxes instead of showing them, with what the program looked
// like at the moment the box would have come up.
class RecordingPresenter : public MessagePresenter {
public:
    struct Shown {
        QString caption;
        QString text;
        bool busyCursor;
        QWidget* mouseGrabber;
    };

    RecordingPresenter() { MessagePresenter::install(this); }
    ~RecordingPresenter() override { MessagePresenter::install(nullptr); }
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    void showError(const QString& caption, const QString& text) override
    {
        shown.push_back({caption, text, QGuiApplication::overrideCursor() != nullptr, QWidget::mouseGrabber()});
    }

    bool confirm(const QString& caption, const QString& text) override
    {
        questions.push_back({caption, text, QGuiApplication::overrideCursor() != nullptr, QWidget::mouseGrabber()});
        return answer;
    }

    std::vector<Shown> shown;
    std::vector<Shown> questions;
    // The answer every question gets.
    bool answer = true;
};

// What most window tests start from: error boxes recorded, then the main
// window shown. True once the window is active; a test's cleanup drops the
// window before the presenter.
inline bool showMainWindow(std::unique_ptr<RecordingPresenter>& presenter, std::unique_ptr<TOstrelKorvalo>& window)
{
    presenter = std::make_unique<RecordingPresenter>();
    window = std::make_unique<TOstrelKorvalo>();
    window->show();
    return QTest::qWaitForWindowActive(window.get());
}

// GUI tests run in the program's own application object, with the ODBC
// environment made before any window as at start-up.
#define KORVALO_GUI_TEST_MAIN(TestClass) KORVALO_TEST_MAIN(TestClass, false)

// What a real keyboard and mouse send under X11, delivered through the
// window as the platform delivers it: the shortcut override first, then the
// key to the focus widget. QTest's widget functions send a capital without
// Shift and a surrogate pair as two keys; nothing real does that.
namespace device {

inline QWindow* focusWindow()
{
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        qFatal("device: no window has the keyboard focus");
    return window;
}

// The characters a US layout types with Shift held.
inline bool needsShift(char32_t character)
{
    return (character >= U'A' && character <= U'Z')
           || (character < 0x80 && QStringView(u"~!@#$%^&*()_+{}|:\"<>?").contains(QChar(char16_t(character))));
}

// The key code X11 reports with a character: the upper-case letter, the
// character itself for other symbols, none for a character beyond 16 bits.
inline int keyCodeOf(char32_t character)
{
    if (character > 0xFFFF)
        return 0;
    return QChar::toUpper(character);
}

// Types each character as one key press and release carrying its text, with
// Shift pressed before and released after the characters that need it; a
// character outside the Basic Multilingual Plane arrives as one key whose
// text is its surrogate pair.
inline void type(const QString& text)
{
    for (const char32_t character : text.toUcs4()) {
        const QString one = QString::fromUcs4(&character, 1);
        const Qt::KeyboardModifiers modifiers = needsShift(character) ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Click, focusWindow(), Qt::Key(keyCodeOf(character)), one, modifiers);
    }
}

// Presses a key combination such as "Ctrl+Shift+Z": the modifiers go down
// one by one before the key and come up after it; with Ctrl a letter carries
// its control character as text, as X11 gives it.
inline void press(QKeyCombination keys)
{
    const Qt::Key key = keys.key();
    const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
    QString text;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        if (modifiers & Qt::ControlModifier)
            text = QChar(key - Qt::Key_A + 1);
        else
            text = QChar((modifiers & Qt::ShiftModifier) ? key : key - Qt::Key_A + 'a');
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        text = QStringLiteral("\r");
    } else if (key == Qt::Key_Backspace) {
        text = QStringLiteral("\b");
    } else if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        text = QStringLiteral("\t");
    } else if (key == Qt::Key_Escape) {
        text = QStringLiteral("\x1b");
    } else if (key == Qt::Key_Delete && !(modifiers & Qt::ControlModifier)) {
        text = QStringLiteral("\x7f");
    } else if (key == Qt::Key_Space) {
        text = QStringLiteral(" ");
    }
    QTest::sendKeyEvent(QTest::Click, focusWindow(), key, text, modifiers);
}

inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    press(QKeyCombination(modifiers, key));
}

inline void press(const QString& combination)
{
    press(QKeySequence::fromString(combination, QKeySequence::PortableText)[0]);
}

inline void pressAll(const QStringList& combinations)
{
    for (const QString& combination : combinations)
        press(combination);
}

// Mouse buttons go through the top-level window too, so that a right click
// also makes the context-menu event and two clicks become a double-click by
// the platform's own timing.
inline QWindow* windowOf(QWidget* widget, QPoint& at)
{
    at = widget->mapTo(widget->window(), at);
    return widget->window()->windowHandle();
}

inline void click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = {})
{
    QWindow* window = windowOf(widget, at);
    QTest::mouseClick(window, button, modifiers, at);
    QCoreApplication::processEvents();
}

inline void doubleClick(QWidget* widget, QPoint at)
{
    QWindow* window = windowOf(widget, at);
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

} // namespace device
