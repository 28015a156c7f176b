#pragma once

#include "data/sets/TCustomADODataSet.h"
#include "odbc/TableName.h"

#include <optional>

#include <string>

// The table data set: all columns and rows of one named table or view.
class TADOTable : public TCustomADODataSet {
    Q_OBJECT
public:
    explicit TADOTable(TADOConnection& connection, QObject* parent = nullptr);

    const QString& TableName() const { return tableName_; }
    // With a location, the table opened is the one found there, whatever
    // the name says; without, the name's form tells its parts.
    void setTableName(const QString& name, std::optional<odbc::TableName> location = std::nullopt)
    {
        tableName_ = name;
        location_ = std::move(location);
    }
    QString rowsTitle() const override { return tableName_; }

protected:
    odbc::Statement execute(odbc::Connection& connection) override;
    std::string executedText() const override { return command_; }
    size_t hiddenColumnCount() const override { return rowIdentifier_.empty() ? 0 : 1; }
    const WholeValueColumns& wholeValues() const override { return wholeValues_; }
    bool readsOnAfterLastRow() const override { return !ordering_.empty(); }
    std::optional<odbc::Statement> executeAfter(odbc::Connection& connection, const CellValue& lastRead) override;

private:
    QString tableName_;
    std::optional<odbc::TableName> location_;
    // The row identifier fetched after the table's columns, for a table
    // without a primary key; empty when none.
    std::string rowIdentifier_;
    std::string orderClause(const std::string& after) const;

    // The row identifier the rows are read in the order of; empty when none.
    std::string ordering_;
    // The table command as last run, without the whole floats' expressions.
    std::string command_;
    // The select list and table of the statement run, without its order.
    std::string select_;
    WholeValueColumns wholeValues_;
};
