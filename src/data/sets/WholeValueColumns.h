#pragma once

#include "data/sets/RowReading.h"
#include "odbc/Statement.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class RowSink;

namespace odbc {
class Connection;
struct Dialect;
}

// The whole values of a table's columns where the driver gives some wrongly
// or cut: the table command reads an expression of each such column right
// after the table's own columns, and the rows read put its text, where it is
// not NULL, in that column's cell; a floating-point value's made the shortest
// that reads back the same. The expressions are no columns of the row set:
// they are taken out of its descriptions and rows.
class WholeValueColumns {
public:
    WholeValueColumns() = default;
    // For a table command's columns, of which the last `hidden` are hidden
    // row identifiers; empty where the dialect's driver gives every value
    // whole.
    static WholeValueColumns forColumns(const odbc::Dialect& dialect,
                                        const std::vector<odbc::ColumnDescription>& columns, size_t hidden,
                                        const std::string& identifierQuote);
    // For the table the command names, by the catalogue's columns (asked
    // once for the writer too); empty where the catalogue cannot tell.
    static WholeValueColumns forTable(odbc::Connection& connection, const std::vector<std::string>& tableNameParts);

    // Whether the row set of the command read with the expressions, with
    // `hidden` row identifiers after them, has the columns planned for: the
    // catalogue may name a table of another schema, or the table changed.
    bool describes(const std::vector<odbc::ColumnDescription>& described, size_t hidden) const;

    bool empty() const { return sources_.empty(); }
    size_t count() const { return sources_.size(); }
    // The expressions, separated by ", ", to read after the table's columns.
    const std::string& selectList() const { return selectList_; }
    // Whether a row set's column is one of the expressions.
    bool isExpression(size_t column) const { return column >= first_ && column < first_ + count(); }

    // Gives the expressions' columns the size of what they hold: NULL for
    // every ordinary value, else a type's own text (an infinite or BC date, a
    // float's digits). A driver's unknown size would give them the widest
    // buffers, and a streaming read fewer rows a round trip.
    void sizeExpressions(std::vector<odbc::ColumnDescription>& described) const;

    // Takes the expressions' entries out of a list by row-set column.
    template <typename Entry>
    void strip(std::vector<Entry>& entries) const
    {
        if (empty() || entries.size() < first_ + count())
            return;
        entries.erase(entries.begin() + ptrdiff_t(first_), entries.begin() + ptrdiff_t(first_ + count()));
    }
    // A sink for rows with the expressions that hands them to the target
    // without them, each whole value in its column.
    std::unique_ptr<RowSink> into(RowSink& target) const;
    // Rows read with the expressions, handed on without them.
    std::unique_ptr<RowReading> reading(std::unique_ptr<RowReading> rows) const;

private:
    // The row-set column of the first expression: the count of the table's
    // own columns.
    size_t first_ = 0;
    // The table's own columns as planned for.
    std::vector<std::pair<std::string, SQLSMALLINT>> planned_;
    // The column each expression gives the whole value of, and its type.
    std::vector<size_t> sources_;
    std::vector<SQLSMALLINT> types_;
    std::string selectList_;
};
