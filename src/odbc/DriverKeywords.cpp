#include "odbc/DriverKeywords.h"

#include "odbc/dialect/Dialect.h"

namespace odbc {
namespace {

bool isDataSourceKey(std::string_view key)
{
    return sameKeyword(key, "DSN");
}

bool isDriverKey(std::string_view key)
{
    return sameKeyword(key, "DRIVER") || sameKeyword(key, "FILEDSN");
}

// Where the keywords the user set come from, and the driver's name or file.
struct Source {
    std::vector<ConnectionAttribute> attributes;
    std::optional<std::string> dsn;
    std::string driver;
};

// Follows the driver manager: whichever of DSN and DRIVER/FILEDSN comes
// first is used and the other kind ignored; a file DSN's pairs count where
// the string does not give them; no data source at all means DSN=DEFAULT.
Source sourceOf(const std::string& connectionString, const OdbcSettings& settings)
{
    Source source;
    const auto given = connectionAttributes(connectionString);
    bool byDsn = true;
    for (const ConnectionAttribute& attribute : given) {
        if (isDataSourceKey(attribute.key) || isDriverKey(attribute.key)) {
            byDsn = isDataSourceKey(attribute.key);
            break;
        }
    }
    for (const ConnectionAttribute& attribute : given) {
        if (!(byDsn ? isDriverKey(attribute.key) : isDataSourceKey(attribute.key)))
            source.attributes.push_back(attribute);
    }
    if (byDsn) {
        source.dsn = attributeValue(source.attributes, "DSN").value_or("DEFAULT");
        source.driver = settings.dataSourceValue(*source.dsn, "Driver").value_or("");
        return source;
    }
    if (const auto file = attributeValue(source.attributes, "FILEDSN")) {
        const auto fromFile = settings.fileDataSource(*file);
        source.attributes.insert(source.attributes.begin(), fromFile.begin(), fromFile.end());
    }
    source.driver = attributeValue(source.attributes, "DRIVER").value_or("");
    return source;
}

bool userSets(const Source& source, const ConnectionKeyword& keyword, const OdbcSettings& settings)
{
    for (const std::string& name : keyword.names) {
        if (attributeValue(source.attributes, name))
            return true;
        if (source.dsn && settings.dataSourceValue(*source.dsn, name))
            return true;
    }
    return false;
}

} // namespace

DriverKeywords withDriverKeywords(const std::string& connectionString, const OdbcSettings& settings)
{
    // Whatever a keyword added to such a string would land in, some driver
    // reads it as part of the user's own value.
    if (!parseConnectionString(connectionString).wellFormed)
        return {connectionString};
    const Source source = sourceOf(connectionString, settings);
    if (source.driver.empty())
        return {connectionString};
    // A driver not installed under that name is taken as a library file, as
    // the driver manager does.
    std::string library = settings.driverLibrary(source.driver);
    if (library.empty())
        library = source.driver;
    DriverKeywords result{connectionString};
    for (const ConnectionKeyword& keyword : dialectOfDriverFile(library).connectionKeywords) {
        if (userSets(source, keyword, settings))
            continue;
        std::string& text = result.connectionString;
        const auto last = text.find_last_not_of(" \t");
        if (last != std::string::npos && text[last] != ';')
            text += ';';
        text += keyword.names.front() + '=' + keyword.value;
        result.statementsTimedOut = result.statementsTimedOut || keyword.timesOutStatements;
    }
    return result;
}

} // namespace odbc
