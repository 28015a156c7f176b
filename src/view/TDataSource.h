#pragma once

#include <QObject>
#include <QPointer>

#include "data/sets/TDataSet.h"


// Binds one data set to the grid and tells the grid when the binding or the
// bound data set changes.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);

    TDataSet* DataSet() const { return dataSet_; }
    // Rebinds; writes, posts and cancels nothing in either data set.
    void setDataSet(TDataSet* dataSet);

signals:
    // The binding changed, or the bound data set opened, closed or changed state.
    void dataChanged();

private:
    QPointer<TDataSet> dataSet_;
    QMetaObject::Connection stateConnection_;
};
