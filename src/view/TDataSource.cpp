/*
 * Holds the binding between grid and data set and announces changes, dropping the old set's
 * connection before taking up the new one.
 */
#include "view/TDataSource.h"

#include "data/sets/TDataSet.h"

TDataSource::TDataSource(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataSource1"));
}

void TDataSource::setDataSet(TDataSet* dataSet)
{
    if (dataSet_ == dataSet)
        return;
    disconnect(stateConnection_);
    dataSet_ = dataSet;
    if (dataSet_)
        stateConnection_ = connect(dataSet_, &TDataSet::stateChanged, this, &TDataSource::dataChanged);
    emit dataChanged();
}
