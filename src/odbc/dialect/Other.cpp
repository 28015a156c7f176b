#include "odbc/dialect/Kinds.h"

namespace odbc::dialects {

// Any driver not recognised: plain ODBC and standard SQL only. A new row is
// found again only by the values sent.
const Dialect& other()
{
    static const Dialect kind{.name = "Other"};
    return kind;
}

} // namespace odbc::dialects
