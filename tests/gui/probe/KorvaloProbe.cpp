// Loaded into a Korvalo process by Qt itself (QT_QPA_GENERIC_PLUGINS), so that
// a test can watch the real program from outside: it reports every window that
// shows as one JSON line on standard output, answers message boxes with OK and,
// when its plugin options read "close", closes the main window once it shows.
#include <QApplication>
#include <QGenericPlugin>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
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
            if (closeMainWindow_)
                QTimer::singleShot(0, window, &QWidget::close);
        }
        return false;
    }

private:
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
