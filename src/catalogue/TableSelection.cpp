#include "catalogue/TableSelection.h"

#include "catalogue/Catalogue.h"
#include "catalogue/NameList.h"
#include "catalogue/TADOTable.h"
#include "view/TDataSource.h"

void selectTable(const std::optional<QString>& tableName, NameList& fieldNames, TADOTable& table,
                 TDataSource& dataSource)
{
    if (tableName) {
        ListFieldNames(table.connection(), *tableName, fieldNames);
    } else {
        NameListUpdate update(fieldNames);
        fieldNames.clear();
    }
    table.close();
    if (!tableName)
        return;
    table.setTableName(*tableName);
    dataSource.setDataSet(&table);
    table.open();
}
