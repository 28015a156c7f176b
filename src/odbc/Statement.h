#pragma once

#include "odbc/Handle.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace odbc {

class Connection;

struct ColumnDescription {
    std::string name;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT decimalDigits = 0;
    bool nullable = true;
};

struct ParameterDescription {
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT decimalDigits = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
};

// One statement handle on a connection, with the command time-out set.
class Statement {
public:
    explicit Statement(Connection& connection);
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;

    SQLHANDLE handle() const { return handle_.get(); }
    // Throws OdbcError with this statement's diagnostics unless rc succeeded.
    void check(SQLRETURN rc, const char* what) const;

    void execDirect(const std::string& sql);
    void prepare(const std::string& sql);
    void execute();

    SQLSMALLINT numResultCols() const;
    ColumnDescription describeColumn(SQLUSMALLINT column) const;
    std::vector<ColumnDescription> describeColumns() const;
    // 1-based number of the result column of this name, or 0.
    SQLUSMALLINT columnNumber(const std::string& name) const;

    // Moves to the next row; false at the end.
    bool fetch();
    // The current row's column as UTF-8 text; nullopt for NULL.
    std::optional<std::string> text(SQLUSMALLINT column);
    // The current row's column as raw bytes; nullopt for NULL.
    std::optional<std::string> bytes(SQLUSMALLINT column);
    // The current row's column as UTF-8 text where it is at most `limit`
    // bytes long; a longer one is read through but not kept, and only its
    // length is given.
    struct LimitedText {
        std::optional<std::string> value;
        // Set where the value was longer than the limit: its length in bytes.
        size_t unheldBytes = 0;
    };
    LimitedText textUpTo(SQLUSMALLINT column, size_t limit);

    // Moves to the next result of a batch; false when there is none.
    bool moreResults();

    SQLSMALLINT numParams() const;
    ParameterDescription describeParam(SQLUSMALLINT number) const;
    // Binds an input parameter whose value is NULL, with the given type.
    void bindNullParameter(SQLUSMALLINT number, const ParameterDescription& type);
    // Binds an input parameter as UTF-8 text that the driver converts to the
    // given SQL type; nullopt binds NULL. The statement keeps its own copy.
    void bindTextParameter(SQLUSMALLINT number, const std::optional<std::string>& value,
                           const ParameterDescription& type);

    // Rows the last UPDATE, INSERT or DELETE affected, as the driver counts them.
    SQLLEN rowCount() const;

    void closeCursor() noexcept;

private:
    LimitedText data(SQLUSMALLINT column, SQLSMALLINT cType, size_t limit = SIZE_MAX);

    Handle handle_;
    // Parameter indicators and texts; deques keep their addresses stable for
    // the driver, which reads them at execute.
    std::deque<SQLLEN> indicators_;
    std::deque<std::string> parameterTexts_;
};

} // namespace odbc
