#pragma once

#include "data/TCustomADODataSet.h"

// The table data set: all columns and rows of one named table or view.
class TADOTable : public TCustomADODataSet {
    Q_OBJECT
public:
    explicit TADOTable(TADOConnection& connection, QObject* parent = nullptr);

    const QString& TableName() const { return tableName_; }
    void setTableName(const QString& name) { tableName_ = name; }

protected:
    odbc::Statement execute() override;

private:
    QString tableName_;
};
