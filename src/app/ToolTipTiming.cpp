#include "app/ToolTipTiming.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace {

// The show delay is a style hint in Qt; the rest of the style stays as it is.
class ToolTipDelayStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return ToolTipTiming::showDelay;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Shows the tooltip itself, with the hide delay, before any widget (or a
// scroll area's viewport filter) shows it with Qt's default duration.
class ToolTipHideFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        for (auto* widget = static_cast<QWidget*>(watched); widget; widget = widget->parentWidget()) {
            if (!widget->toolTip().isEmpty()) {
                const QPoint at = static_cast<QHelpEvent*>(event)->globalPos();
                QToolTip::showText(at, widget->toolTip(), widget, QRect(), ToolTipTiming::hideDelay);
                return true;
            }
            if (widget->isWindow())
                break;
        }
        return false;
    }
};

} // namespace

void ToolTipTiming::install(QApplication& application)
{
    // The application takes ownership of both.
    QApplication::setStyle(new ToolTipDelayStyle);
    application.installEventFilter(new ToolTipHideFilter(&application));
}
