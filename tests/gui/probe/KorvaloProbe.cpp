// Loaded into a Korvalo process by Qt itself (QT_QPA_GENERIC_PLUGINS), so that
// a test can watch the real program from outside: it reports every window that
// shows as one JSON line on standard output, answers message boxes with OK and,
// when its plugin options read "close", closes the main window once it shows.
#include <QApplication>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <cstdio>

namespace {

void report(const QJsonObject& line)
{
    std::fputs(QJsonDocument(line).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    std::fflush(stdout);
}

class Probe : public QObject {
public:
    explicit Probe(bool closeMainWindow) : closeMainWindow_(closeMainWindow)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow())
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            report({{"box", box->windowTitle()},
                    {"text", box->text()},
                    {"critical", box->icon() == QMessageBox::Critical},
                    {"owned", box->parentWidget() != nullptr},
                    {"buttons", int(box->buttons().size())},
                    {"applicationModal", box->windowModality() == Qt::ApplicationModal}});
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
        } else {
            auto* window = static_cast<QWidget*>(watched);
            report({{"window", window->objectName()},
                    {"title", window->windowTitle()},
                    {"width", window->width()},
                    {"height", window->height()},
                    {"rightToLeft", window->layoutDirection() == Qt::RightToLeft},
                    {"arguments", QCoreApplication::arguments().size()}});
            QTimer::singleShot(0, window, [this, window] {
                reportSettled(*window);
                reportLabels(*window);
                if (closeMainWindow_)
                    window->close();
            });
        }
        return false;
    }

private:
    // The style that draws, under any proxy the program puts around it.
    static QString styleName()
    {
        QStyle* style = QApplication::style();
        while (auto* proxy = qobject_cast<QProxyStyle*>(style))
            style = proxy->baseStyle();
        return style->name();
    }

    // The window as it is once shown: Qt applies a geometry given on the
    // command line after the show event, through the window system.
    static void reportSettled(QWidget& window)
    {
        QCoreApplication::processEvents();
        report({{"settled", window.objectName()},
                {"x", window.x()},
                {"y", window.y()},
                {"width", window.width()},
                {"height", window.height()},
                {"style", styleName()},
                {"styleSheet", qApp->styleSheet()},
                {"rightToLeft", QGuiApplication::layoutDirection() == Qt::RightToLeft},
                {"arguments", QCoreApplication::arguments().join(QLatin1Char(' '))}});
    }

    // Whether every visible label of the window shows all of its text: the
    // text fits the label, and no other control paints over its letters.
    static void reportLabels(QWidget& window)
    {
        const QImage whole = window.grab().toImage();
        const qreal ratio = whole.devicePixelRatio();
        QJsonArray hidden;
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const QImage alone = label->grab().toImage();
            const QPoint origin = label->mapTo(&window, QPoint(0, 0)) * ratio;
            const QColor background = alone.pixelColor(0, 0);
            int overpainted = 0;
            for (int y = 0; y < alone.height(); ++y) {
                for (int x = 0; x < alone.width(); ++x) {
                    const QColor ink = alone.pixelColor(x, y);
                    if (std::abs(ink.lightness() - background.lightness()) < 160)
                        continue;
                    // At a fractional scale the label alone and in the
                    // window may be rastered a pixel apart and shaded a
                    // little differently; a frame line is far off.
                    bool found = false;
                    for (int dy = -1; dy <= 1 && !found; ++dy) {
                        for (int dx = -1; dx <= 1 && !found; ++dx) {
                            const QPoint at = origin + QPoint(x + dx, y + dy);
                            found = whole.rect().contains(at)
                                    && std::abs(whole.pixelColor(at).lightness() - ink.lightness()) <= 100;
                        }
                    }
                    overpainted += !found;
                }
            }
            const QSize needed = label->sizeHint();
            if (overpainted > 0 || needed.width() > label->width() || needed.height() > label->height())
                hidden.append(QStringLiteral("%1 (%2 pixels)").arg(label->text()).arg(overpainted));
        }
        report({{"labels", hidden}});
    }

    bool closeMainWindow_;
};

} // namespace

class KorvaloProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "korvaloprobe.json")
public:
    QObject* create(const QString&, const QString& options) override
    {
        // Qt owns the objects that generic plugins create and deletes them.
        return new Probe(options == QLatin1String("close"));
    }
};

#include "KorvaloProbe.moc"
