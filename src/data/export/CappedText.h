#pragma once

#include <QByteArray>
#include <QIODevice>

// Text gathered in memory up to a size: the write that would pass it fails,
// and what was gathered is dropped, so an over-large copy stops early rather
// than after taking all the memory it needs.
class CappedText : public QIODevice {
public:
    explicit CappedText(qint64 limit);

    bool exceeded() const { return exceeded_; }
    // What was written; empty once the limit was passed.
    const QByteArray& text() const { return text_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    qint64 limit_;
    QByteArray text_;
    bool exceeded_ = false;
};
