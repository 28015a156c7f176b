#include "catalogue/TableSelection.h"

#include "catalogue/Catalogue.h"
#include "catalogue/NameList.h"
#include "catalogue/TADOTable.h"
#include "odbc/OdbcError.h"
#include "view/TDataSource.h"

namespace {

// The driver has no column catalogue at all (as opposed to one that failed).
bool columnCatalogueMissing(const odbc::OdbcError& error)
{
    const std::string state = error.sqlState();
    return state == "IM001" || state == "HYC00";
}

void listFields(const TADOTable& table, NameList& fieldNames)
{
    NameListUpdate update(fieldNames);
    fieldNames.clear();
    for (int field = 0; field < table.fieldCount(); ++field)
        fieldNames.append(table.fields(field).FieldName());
}

// A listed name is one whole name: where the table command's name form would
// read it as schema and table (a ".") or take brackets off it (a leading
// "["), it goes bracketed, which keeps it whole.
QString wholeName(const QString& listed)
{
    if (!listed.contains(QLatin1Char('.')) && !listed.startsWith(QLatin1Char('[')))
        return listed;
    return QLatin1Char('[') + listed + QLatin1Char(']');
}

} // namespace

void selectTable(const std::optional<QString>& tableName, NameList& fieldNames, TADOTable& table,
                 TDataSource& dataSource)
{
    std::optional<ListedTable> chosen;
    if (tableName)
        chosen = ListedTable{*tableName, std::nullopt};
    selectTable(chosen, fieldNames, table, dataSource);
}

void selectTable(const std::optional<ListedTable>& chosen, NameList& fieldNames, TADOTable& table,
                 TDataSource& dataSource)
{
    bool listed = true;
    if (chosen) {
        try {
            ListFieldNames(table.connection(), *chosen, fieldNames);
        } catch (const odbc::OdbcError& error) {
            // Without a column catalogue the table still shows, and its own
            // fields fill the list.
            if (!columnCatalogueMissing(error))
                throw;
            listed = false;
            NameListUpdate update(fieldNames);
            fieldNames.clear();
        }
    } else {
        NameListUpdate update(fieldNames);
        fieldNames.clear();
    }
    table.close();
    if (!chosen)
        return;
    table.setTableName(wholeName(chosen->name), chosen->location);
    dataSource.setDataSet(&table);
    table.open();
    if (!listed)
        listFields(table, fieldNames);
}
