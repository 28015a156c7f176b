#pragma once

#include <QObject>
#include <QString>

// A data set: closed, or open on a row set and browsing, editing or inserting.
// Subclasses say how the row set is obtained.
class TDataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TDataSet(const QString& name, QObject* parent = nullptr);
    ~TDataSet() override;

    const QString& name() const { return name_; }
    State state() const { return state_; }
    bool active() const { return state_ != State::Inactive; }

    // Opening an open data set does nothing; closing a closed one neither,
    // and closing never fails. Closing drops any unposted change.
    void open();
    void close();

signals:
    // The data set opened, closed or changed state.
    void stateChanged();

protected:
    virtual void openCursor() = 0;
    virtual void closeCursor() noexcept = 0;
    void setState(State state);

private:
    QString name_;
    State state_ = State::Inactive;
};
