#pragma once

#include "data/rows/CellValue.h"
#include "data/write/ReadOnlyReason.h"
#include "odbc/ColumnOrigin.h"
#include "odbc/Statement.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odbc {
class Connection;
}

// Sends a row set's changes to its base table with optimistic locking. Rows
// are found by the primary key present in the row set, by a row identifier
// fetched as a hidden trailing column, or else by all their original
// comparable values; every statement runs in a transaction that is committed
// only when exactly one row was affected. Values always travel as parameters.
class UpdateWriter {
public:
    // A writer for the row set of the executed statement, or null when its
    // rows cannot be changed (no single base table, a column that is not a
    // real column of it, no way to tell rows apart), and then why in *why.
    // The last hiddenColumns columns are row identifiers that the data set
    // shows no field for.
    static std::unique_ptr<UpdateWriter> forRowSet(odbc::Connection& connection,
                                                   odbc::Statement& statement,
                                                   std::string_view statementText,
                                                   const std::vector<odbc::ColumnDescription>& columns,
                                                   size_t hiddenColumns, ReadOnlyReason* why = nullptr);
    // The same from the columns' origins read while the row set was open.
    static std::unique_ptr<UpdateWriter> forRowSet(odbc::Connection& connection,
                                                   const std::vector<odbc::ColumnOrigin>& origins,
                                                   std::string_view statementText,
                                                   const std::vector<odbc::ColumnDescription>& columns,
                                                   size_t hiddenColumns, ReadOnlyReason* why = nullptr);
    virtual ~UpdateWriter() = default;

    // Whether a value of this row-set column may be sent: false for
    // expressions, other tables' columns, auto-increment and read-only columns.
    virtual bool writable(size_t column) const = 0;
    // Whether its base column may hold NULL, as far as the catalogue tells.
    virtual bool nullable(size_t column) const = 0;

    // A row just written, as the data set keeps it.
    struct WrittenRow {
        RowValues values;
        // Read back as the data source holds it, its key and row identifier
        // included, found by what the write itself used (the key, the row
        // identifier, the row the statement returned), so that it can be
        // changed again at once. When false the values are the ones sent:
        // nothing finds the row again exactly.
        bool foundAgain = false;
    };

    // Sends the changed columns of a row read as original. The row must still
    // hold every value read that compares exactly, not only its key: a row
    // another user changed or replaced is left alone. Throws Exception when
    // no row or more than one would be affected (nothing is then changed)
    // and OdbcError when the data source refuses.
    virtual WrittenRow update(const RowValues& original, const RowValues& current,
                              const std::vector<bool>& changed) = 0;
    // Deletes the row read as original, proved as an update proves it.
    virtual void remove(const RowValues& original) = 0;
    // Adds a row with the given columns' values.
    virtual WrittenRow insert(const RowValues& values, const std::vector<bool>& given) = 0;
    // An INSERT of the row into the base table, naming the columns shown
    // of it, with the data source's literals; long values must be whole.
    virtual std::string insertStatement(const RowValues& row) const = 0;
    // One column's whole value of a row read as original, read from the base
    // table (raw bytes for binary columns). Throws Exception when the row
    // cannot be found or told apart from others.
    virtual CellValue readWhole(const RowValues& original, size_t column) = 0;
    // The row-set columns whose values single a row out of every other (its
    // key or row identifier); empty where only all its values tell it.
    virtual std::vector<size_t> uniqueColumns() const = 0;
    // The same writer on another connection to the same data source (whose
    // session must see the same tables: a temporary table takes no writes).
    virtual std::unique_ptr<UpdateWriter> on(odbc::Connection& connection) const = 0;
    // A statement that reads nothing but makes a new session look its table
    // up, which its first write would otherwise wait for.
    virtual std::string tableProbe() const = 0;
};

// The row identifier a table command should fetch as a hidden trailing column
// for a table without a primary key (a rowid pseudo column), as an expression for
// its select list (odbc::tableCommandSql's trailing expression); none when
// the table has a primary key, is a view, or the driver names no pseudo
// column.
std::optional<std::string> hiddenRowIdentifier(odbc::Connection& connection,
                                               const std::vector<std::string>& tableNameParts);
// The single pseudo column that orders a table's rows, key or not, where an
// open reader keeps other connections from writing (SQLite's rowid): its
// rows are then read in that order, so that the reading can stop and go on
// after the last row read exactly. None for a view, a table without one, or
// another data source.
std::optional<std::string> orderingRowIdentifier(odbc::Connection& connection,
                                                 const std::vector<std::string>& tableNameParts);
