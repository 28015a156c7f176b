#pragma once

#include "data/sets/ReadWatch.h"
#include "view/BusyCursor.h"

#include <QElapsedTimer>
#include <QObject>

#include <optional>

// Keeps the window alive through a long read the user asked for: after a
// moment it shows the busy cursor, it lets painting and timers through
// several times a second, and Esc stops the read. Every other key and click
// is held back meanwhile, so that nothing else starts halfway through.
class EscapeStopsReading final : public QObject, public ReadWatch {
public:
    explicit EscapeStopsReading(QObject* parent = nullptr) : QObject(parent) {}

    void started() override;
    bool goOn() override;
    void ended() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer sinceStart_;
    QElapsedTimer sinceEvents_;
    std::optional<BusyCursor> busy_;
    bool stopAsked_ = false;
};
