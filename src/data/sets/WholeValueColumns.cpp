/*
 * Plans which columns need an extra expression to get their whole value, and folds the results
 * back into the rows. Rows arrive as the table's own columns, then the expressions, then hidden
 * row identifiers, and leave without the middle part. A plan is built by forColumns or forTable,
 * its select list goes into the command, and describes should confirm the resulting columns before
 * rows pass through into or reading, which rely on that layout by position.
 */
#include "data/sets/WholeValueColumns.h"

#include "data/rows/FloatReading.h"
#include "data/rows/RowSink.h"
#include "odbc/Connection.h"
#include "odbc/Names.h"
#include "odbc/OdbcError.h"
#include "odbc/TableCatalogue.h"
#include "odbc/TableName.h"
#include "odbc/dialect/Dialect.h"

namespace {

// With two table columns, an expression for column 1 and one hidden identifier, a row (a, b, e,
// id) is handed on as (a, e, id), or as (a, b, id) when e is NULL.
class WholeValueSink final : public RowSink {
public:
    WholeValueSink(RowSink& target, size_t first, std::vector<size_t> sources, std::vector<SQLSMALLINT> types)
        : target_(target), first_(first), sources_(std::move(sources)), types_(std::move(types)),
          texts_(sources_.size())
    {
    }

    // Counts the columns of incoming rows, which are wider than the target's by the expressions.
    size_t columnCount() const override { return target_.columnCount() + sources_.size(); }

    void append(std::span<const CellView> row) override
    {
        cells_.assign(row.begin(), row.begin() + ptrdiff_t(first_));
        for (size_t index = 0; index < sources_.size(); ++index) {
            const CellView& whole = row[first_ + index];
            CellView& cell = cells_[sources_[index]];
            // A NULL expression means the driver's own value stands, and a cell that is NULL stays
            // NULL.
            if (whole.null || cell.null)
                continue;
            // The cell only views this string, so each expression has its own. The next append
            // overwrites it: the target must not keep the views beyond its call.
            texts_[index] = floats::wholeText(whole.text, types_[index]);
            cell.text = texts_[index];
        }
        cells_.insert(cells_.end(), row.begin() + ptrdiff_t(first_ + sources_.size()), row.end());
        target_.append(cells_);
    }

private:
    // Not owned: the target has to outlive this sink.
    RowSink& target_;
    size_t first_;
    std::vector<size_t> sources_;
    std::vector<SQLSMALLINT> types_;
    std::vector<std::string> texts_;
    std::vector<CellView> cells_;
};

class WholeValueReading final : public RowReading {
public:
    WholeValueReading(std::unique_ptr<RowReading> rows, WholeValueColumns columns)
        : rows_(std::move(rows)), columns_(std::move(columns))
    {
    }

    // A fresh sink wraps the caller's for each block and lives until the call returns.
    size_t readBlock(RowSink& sink) override { return rows_->readBlock(*columns_.into(sink)); }

private:
    std::unique_ptr<RowReading> rows_;
    WholeValueColumns columns_;
};

} // namespace

WholeValueColumns WholeValueColumns::forColumns(const odbc::Dialect& dialect,
                                                const std::vector<odbc::ColumnDescription>& columns, size_t hidden,
                                                const std::string& identifierQuote)
{
    WholeValueColumns plan;
    // Guards the unsigned subtraction below, which would wrap around.
    if (hidden > columns.size())
        return plan;
    plan.first_ = columns.size() - hidden;
    for (size_t column = 0; column < plan.first_; ++column) {
        // Recorded before the skip below, so that describes can compare every table column, not
        // just those with an expression.
        plan.planned_.emplace_back(columns[column].name, columns[column].sqlType);
        const std::string expression = dialect.wholeValue(
            odbc::quotedIdentifier(columns[column].name, identifierQuote), columns[column].sqlType);
        if (expression.empty())
            continue;
        plan.selectList_ += (plan.sources_.empty() ? "" : ", ") + expression;
        plan.sources_.push_back(column);
        plan.types_.push_back(columns[column].sqlType);
    }
    return plan;
}

WholeValueColumns WholeValueColumns::forTable(odbc::Connection& connection,
                                              const std::vector<std::string>& tableNameParts)
{
    const odbc::Dialect& dialect = odbc::dialectOf(connection);
    // Leaves before the catalogue is asked when the dialect lists no cut types.
    if (dialect.cutTypes.empty())
        return {};
    std::vector<odbc::ColumnDescription> columns;
    try {
        for (const odbc::CatalogueColumn& column :
             odbc::tableColumns(connection, odbc::tableName(connection, tableNameParts))) {
            // Only the name and type are filled in, which is all forColumns reads.
            odbc::ColumnDescription& description = columns.emplace_back();
            description.name = column.name;
            description.sqlType = column.sqlType;
        }
    } catch (const odbc::OdbcError& error) {
        // A driver without a column catalogue reads its values as it gives them.
        if (connection.lostBy(error))
            throw;
        return {};
    }
    return forColumns(dialect, columns, 0, connection.identifierQuote());
}

bool WholeValueColumns::describes(const std::vector<odbc::ColumnDescription>& described, size_t hidden) const
{
    // The exact count also keeps the indexing below within the list.
    if (described.size() != first_ + count() + hidden)
        return false;
    for (size_t column = 0; column < first_; ++column) {
        if (described[column].name != planned_[column].first || described[column].sqlType != planned_[column].second)
            return false;
    }
    return true;
}

std::unique_ptr<RowSink> WholeValueColumns::into(RowSink& target) const
{
    // The sink copies the plan's lists, so it may outlive the plan but not the target.
    return std::make_unique<WholeValueSink>(target, first_, sources_, types_);
}

std::unique_ptr<RowReading> WholeValueColumns::reading(std::unique_ptr<RowReading> rows) const
{
    if (empty())
        return rows;
    return std::make_unique<WholeValueReading>(std::move(rows), *this);
}

void WholeValueColumns::sizeExpressions(std::vector<odbc::ColumnDescription>& described) const
{
    // "-1.79769313486231570815e+308" and "294276-12-31 23:59:59.999999 BC"
    // fit; a longer text grows its column as any would.
    constexpr SQLULEN kExpressionChars = 32;
    // The second bound covers a list shorter than planned, whose missing entries are skipped.
    for (size_t column = first_; column < first_ + count() && column < described.size(); ++column)
        described[column].size = kExpressionChars;
}
