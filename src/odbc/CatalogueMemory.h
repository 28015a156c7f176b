#pragma once

#include "odbc/ColumnRoles.h"
#include "odbc/TableCatalogue.h"
#include "odbc/TableName.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace odbc {

// What the catalogue said of one table.
struct TableFacts {
    std::optional<std::string> type;
    std::optional<std::vector<CatalogueColumn>> columns;
    std::optional<std::vector<std::string>> primaryKey;
    std::optional<std::vector<std::string>> pseudoRowIdentifier;
    std::optional<ColumnRoles> roles;
};

// The catalogue's answers about tables, remembered from the time a row set
// is opened, so that opening it and making it writable ask each question
// once. Opening a row set forgets them: another user may have changed a
// table since.
class CatalogueMemory {
public:
    TableFacts& of(const TableName& name) { return facts_[{name.catalog, name.schema, name.table}]; }
    void forget() noexcept { facts_.clear(); }

private:
    std::map<std::tuple<std::string, std::string, std::string>, TableFacts> facts_;
};

// The answer held, or the one asked now and held from then on; a question
// that fails is asked again next time.
template <typename Answer, typename Ask>
const Answer& remembered(std::optional<Answer>& held, Ask ask)
{
    if (!held)
        held = ask();
    return *held;
}

} // namespace odbc
