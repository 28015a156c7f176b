#pragma once

#include "data/write/RowSetTarget.h"
#include "data/write/UpdateWriter.h"
#include "odbc/dialect/Dialect.h"

// The update writer for a row set whose base table and row identity are
// known: builds each statement, runs it in its own transaction and reads the
// row back.
class TableWriter final : public UpdateWriter {
public:
    TableWriter(odbc::Connection& connection, RowSetTarget target, const odbc::Dialect& dialect);

    bool writable(size_t column) const override;
    bool nullable(size_t column) const override;
    WrittenRow update(const RowValues& original, const RowValues& current,
                      const std::vector<bool>& changed) override;
    void remove(const RowValues& original) override;
    WrittenRow insert(const RowValues& values, const std::vector<bool>& given) override;
    CellValue readWhole(const RowValues& original, size_t column) override;
    std::string insertStatement(const RowValues& row) const override;
    std::vector<size_t> uniqueColumns() const override;
    std::unique_ptr<UpdateWriter> on(odbc::Connection& connection) const override;
    std::string tableProbe() const override { return "SELECT * FROM " + target_.qualifiedName + " WHERE 1 = 0"; }

private:
    // The columns flagged; throws Exception for one that cannot be written.
    std::vector<size_t> flaggedColumns(const std::vector<bool>& flags) const;
    void checkRow(const RowValues& row) const;
    // Throws Exception for a value the driver would not send whole.
    void checkSendable(const RowValues& values, const std::vector<size_t>& columns) const;
    // The row's identity and the values written to the columns: what finds
    // the row just written, whatever the data source set in other columns.
    std::vector<Condition> writtenConditions(const RowValues& row, const std::vector<size_t>& columns) const;
    SQLLEN countRows(const std::vector<Condition>& conditions);
    // The row as the data source holds it, found by the conditions; none
    // where they find no row, or more than one.
    std::optional<RowValues> readBack(const std::vector<Condition>& conditions, const RowValues& sent);

    odbc::Connection& connection_;
    RowSetTarget target_;
    const odbc::Dialect& dialect_;
};
