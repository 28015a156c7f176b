#include "app/StartupFailure.h"

#include "core/Exception.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <memory>
#include <typeinfo>

namespace {

QString className(const std::exception& failure)
{
    const char* mangled = typeid(failure).name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    QString name = QString::fromLatin1(demangled ? demangled.get() : mangled);
    // The class alone, as the user knows it, without its namespace.
    if (!name.contains(QLatin1Char('<')))
        name = name.section(QStringLiteral("::"), -1);
    return name;
}

struct Origin {
    QString module;
    std::uintptr_t offset = 0;
};

// Korvalo's own exceptions know their raise address; anything else is
// reported against the program file at offset 0.
Origin origin(const std::exception& failure)
{
    const auto* own = dynamic_cast<const Exception*>(&failure);
    Dl_info info{};
    if (own && dladdr(own->raisedAt(), &info) && info.dli_fname && *info.dli_fname) {
        return {QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName(),
                reinterpret_cast<std::uintptr_t>(own->raisedAt()) - reinterpret_cast<std::uintptr_t>(info.dli_fbase)};
    }
    return {QFileInfo(QCoreApplication::applicationFilePath()).fileName(), 0};
}

} // namespace

QString startupFailureText(const QString& className, const QString& moduleName, std::uintptr_t offset,
                           const QString& message)
{
    QString text = message;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    const QString address = QStringLiteral("%1").arg(quint64(offset), 8, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("Exception %1 in module %2 at %3.\n%4\n").arg(className, moduleName, address, text);
}

void showStartupFailure(const std::exception& failure)
{
    const Origin where = origin(failure);
    const QString text =
        startupFailureText(className(failure), where.module, where.offset, QString::fromUtf8(failure.what()));
    // No owner window: the main window does not exist, or is never shown.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
    // The message may quote a connection string or a driver's text.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
