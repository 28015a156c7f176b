#pragma once

#include "data/TCustomADODataSet.h"

#include <QStringList>

// The query data set: the first row set of the user's statement.
class TADOQuery : public TCustomADODataSet {
    Q_OBJECT
public:
    explicit TADOQuery(TADOConnection& connection, QObject* parent = nullptr);

    const QStringList& SQL() const { return sql_; }
    // Replaces the statement's lines as one change; closes the data set.
    void setSQL(const QStringList& lines);

protected:
    odbc::Statement execute() override;

private:
    QStringList sql_;
};
