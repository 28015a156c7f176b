#pragma once

#include "odbc/CatalogueMemory.h"
#include "odbc/Handle.h"

#include <optional>
#include <string>
#include <string_view>

namespace odbc {

struct Dialect;
class Environment;
class OdbcError;
class Statement;

// One connection to a data source. Text travels as UTF-8 through the narrow
// functions.
class Connection {
public:
    static constexpr SQLUINTEGER kLoginTimeoutSeconds = 15;
    static constexpr SQLULEN kQueryTimeoutSeconds = 30;

    explicit Connection(Environment& environment);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Hands the connection string to the driver manager without any prompt,
    // with the keywords a known driver needs to stream its rows and keep the
    // time-outs added where the user did not set them (withDriverKeywords).
    // Throws OdbcError; afterwards the connection stays closed.
    void open(const std::string& connectionString);
    // Closes the connection if open; never throws.
    void close() noexcept;
    bool isOpen() const { return open_; }
    // The catalogue's answers about tables since the last forget.
    CatalogueMemory& catalogueMemory() { return catalogue_; }
    void forgetCatalogue() noexcept { catalogue_.forget(); }
    // The session bounds every statement by the command time-out itself.
    bool statementsTimedOut() const { return statementsTimedOut_; }

    SQLHANDLE handle() const { return handle_.get(); }

    std::string infoText(SQLUSMALLINT infoType);
    // An SQLUINTEGER or bitmask answer of SQLGetInfo.
    SQLUINTEGER infoNumber(SQLUSMALLINT infoType);
    // The identifier quote character; empty when the driver does not quote.
    const std::string& identifierQuote();
    // The escape for catalogue search patterns; empty when there is none.
    const std::string& searchPatternEscape();
    // The kind of data source, by the DBMS name the driver reports (asked
    // once per connection).
    const Dialect& dialect();

    // The catalogue (database) the connection works in, where the driver
    // has catalogues and one is chosen; empty otherwise. Asked anew each
    // time, as a statement may choose another.
    std::string currentCatalog();

    // Whether the error came from the connection itself being gone (a
    // connection exception, or the driver now finds it dead), not from a
    // request the data source refused.
    bool lostBy(const OdbcError& error);

    // A new statement with the command time-out set.
    Statement statement();

    // Catalogue calls, limited to the current catalogue where there is one
    // (a driver may list every database its login sees); the pattern is
    // passed unchanged, so it must be escaped by the caller.
    Statement tables();
    Statement columns(const std::string& tablePattern);
    // The columns of tables of this catalog (the current one where empty)
    // and schema (any where empty), by a table pattern.
    Statement columns(const std::string& catalog, const std::string& schemaPattern, const std::string& tablePattern);

    // Whether a statement that may have changed what this session sees (a
    // temporary table, an attached database, a setting) has run on it, so
    // that another connection to the same data source may read otherwise.
    bool sessionMayDiffer() const { return sessionMayDiffer_; }
    // For any statement other than one plain query.
    void noteSessionChange() { sessionMayDiffer_ = true; }

private:
    Handle handle_;
    bool open_ = false;
    bool statementsTimedOut_ = false;
    CatalogueMemory catalogue_;
    std::optional<std::string> identifierQuote_;
    std::optional<std::string> searchPatternEscape_;
    std::optional<bool> hasCatalogues_;
    const Dialect* dialect_ = nullptr;
    bool sessionMayDiffer_ = false;
};

} // namespace odbc
