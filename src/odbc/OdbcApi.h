#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace odbc {

// The ODBC functions Korvalo calls, resolved from the driver manager at run
// time. Only the declarations of <sql.h> are used; nothing links libodbc.
#define KORVALO_ODBC_FUNCTIONS(X) \
    X(SQLAllocHandle)             \
    X(SQLFreeHandle)              \
    X(SQLSetEnvAttr)              \
    X(SQLSetConnectAttr)          \
    X(SQLGetConnectAttr)          \
    X(SQLDriverConnect)           \
    X(SQLDisconnect)              \
    X(SQLGetDiagRec)              \
    X(SQLGetDiagField)            \
    X(SQLGetInfo)                 \
    X(SQLTables)                  \
    X(SQLColumns)                 \
    X(SQLPrimaryKeys)             \
    X(SQLSpecialColumns)          \
    X(SQLExecDirect)              \
    X(SQLPrepare)                 \
    X(SQLExecute)                 \
    X(SQLNumResultCols)           \
    X(SQLDescribeCol)             \
    X(SQLColAttribute)            \
    X(SQLBindCol)                 \
    X(SQLFetch)                   \
    X(SQLGetData)                 \
    X(SQLSetPos)                  \
    X(SQLSetStmtAttr)             \
    X(SQLGetStmtAttr)             \
    X(SQLMoreResults)             \
    X(SQLNumParams)               \
    X(SQLDescribeParam)           \
    X(SQLBindParameter)           \
    X(SQLRowCount)                \
    X(SQLCloseCursor)             \
    X(SQLFreeStmt)                \
    X(SQLEndTran)

struct Api {
#define KORVALO_ODBC_MEMBER(name) decltype(&::name) name = nullptr;
    KORVALO_ODBC_FUNCTIONS(KORVALO_ODBC_MEMBER)
#undef KORVALO_ODBC_MEMBER
};

// Loads the driver manager once; throws DriverManagerMissing when the library
// or one of its functions cannot be found. Later calls return the same table.
const Api& loadApi(const std::string& libraryName);

// The loaded table; loadApi must have succeeded before.
const Api& api();

} // namespace odbc
