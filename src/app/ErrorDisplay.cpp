#include "app/ErrorDisplay.h"

#include "app/MessagePresenter.h"
#include "core/Exception.h"

#include <QApplication>
#include <QWidget>

namespace {

// A drag or a selection in progress must not go on under the box.
void cancelMouseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
}

} // namespace

QString withFullStop(const QString& text)
{
    // Compared as a code unit, so that any non-ASCII letter counts as above ".".
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + QLatin1Char('.');
    return text;
}

void displayError(std::exception_ptr failure)
{
    cancelMouseCapture();
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QStringLiteral("Unknown exception");
    }
    MessagePresenter::current().showError(QApplication::applicationDisplayName(), withFullStop(message));
}
