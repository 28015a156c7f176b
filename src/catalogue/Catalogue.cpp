#include "catalogue/Catalogue.h"

#include "core/Exception.h"
#include "data/TADOConnection.h"
#include "odbc/Connection.h"
#include "odbc/Statement.h"

namespace {

SQLUSMALLINT requiredColumn(const odbc::Statement& catalogue, const char* name)
{
    const SQLUSMALLINT column = catalogue.columnNumber(name);
    if (column == 0)
        throw Exception(std::string("Field '") + name + "' not found");
    return column;
}

QString fromUtf8(const std::optional<std::string>& text)
{
    return text ? QString::fromStdString(*text) : QString();
}

// Catalogue names are search patterns: "_" and "%" must match themselves.
std::string exactPattern(const std::string& name, const std::string& escape)
{
    std::string pattern;
    for (char c : name) {
        if (c == '_' || c == '%' || escape.find(c) != std::string::npos)
            pattern += escape;
        pattern += c;
    }
    return pattern;
}

} // namespace

void ListTableNames(TADOConnection& connection, NameList& list, bool systemTables)
{
    odbc::Statement catalogue = connection.odbc().tables();
    const SQLUSMALLINT typeColumn = requiredColumn(catalogue, "TABLE_TYPE");
    const SQLUSMALLINT nameColumn = requiredColumn(catalogue, "TABLE_NAME");
    NameListUpdate update(list);
    list.clear();
    while (catalogue.fetch()) {
        // Drivers may insist on reading a row's columns in ascending order.
        std::optional<std::string> name, type;
        if (nameColumn < typeColumn) {
            name = catalogue.text(nameColumn);
            type = catalogue.text(typeColumn);
        } else {
            type = catalogue.text(typeColumn);
            name = catalogue.text(nameColumn);
        }
        if (type == "TABLE" || type == "VIEW" || (systemTables && type == "SYSTEM TABLE"))
            list.append(fromUtf8(name));
    }
}

void ListFieldNames(TADOConnection& connection, const QString& tableName, NameList& list)
{
    odbc::Connection& odbc = connection.odbc();
    const std::string name = tableName.toStdString();
    const std::string& escape = odbc.searchPatternEscape();
    odbc::Statement catalogue = odbc.columns(escape.empty() ? name : exactPattern(name, escape));
    const SQLUSMALLINT nameColumn = requiredColumn(catalogue, "COLUMN_NAME");
    // Without an escape the pattern may match other tables: keep only this one.
    const SQLUSMALLINT tableColumn = escape.empty() ? requiredColumn(catalogue, "TABLE_NAME") : 0;
    NameListUpdate update(list);
    list.clear();
    while (catalogue.fetch()) {
        if (tableColumn != 0 && tableColumn < nameColumn && catalogue.text(tableColumn) != name)
            continue;
        list.append(fromUtf8(catalogue.text(nameColumn)));
    }
}
