#pragma once

#include <QString>

#include <cstdint>
#include <exception>

// The text of the start-up failure box: where the failure arose (its class,
// the module's file name and the code offset within the module), then the
// message with a full stop.
QString startupFailureText(const QString& className, const QString& moduleName, std::uintptr_t offset,
                           const QString& message);

// Shows the "Application Error" box for a failure before the event loop ran
// and returns when the user has closed it.
void showStartupFailure(const std::exception& failure);
