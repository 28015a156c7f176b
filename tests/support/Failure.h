#pragma once

#include <QString>

#include <exception>

// The message of what the action raises; empty when it raises nothing.
template <typename Action>
QString failure(Action action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}
