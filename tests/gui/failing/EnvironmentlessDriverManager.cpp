// A driver manager that loads and has every function Korvalo looks up, but
// cannot make an environment: allocation fails and so does every other call.
// Korvalo is built once more against it to show what a user sees then. Only
// the names matter to the loader; the functions take no arguments they read.
extern "C" {

int SQLAllocHandle(short, void*, void** output)
{
    if (output)
        *output = nullptr;
    return -1;
}

#define KORVALO_FAILING(name) \
    int name() { return -1; }

KORVALO_FAILING(SQLFreeHandle)
KORVALO_FAILING(SQLSetEnvAttr)
KORVALO_FAILING(SQLSetConnectAttr)
KORVALO_FAILING(SQLGetConnectAttr)
KORVALO_FAILING(SQLDriverConnect)
KORVALO_FAILING(SQLDisconnect)
KORVALO_FAILING(SQLGetInfo)
KORVALO_FAILING(SQLTables)
KORVALO_FAILING(SQLColumns)
KORVALO_FAILING(SQLPrimaryKeys)
KORVALO_FAILING(SQLSpecialColumns)
KORVALO_FAILING(SQLExecDirect)
KORVALO_FAILING(SQLPrepare)
KORVALO_FAILING(SQLExecute)
KORVALO_FAILING(SQLNumResultCols)
KORVALO_FAILING(SQLDescribeCol)
KORVALO_FAILING(SQLColAttribute)
KORVALO_FAILING(SQLBindCol)
KORVALO_FAILING(SQLFetch)
KORVALO_FAILING(SQLGetData)
KORVALO_FAILING(SQLSetPos)
KORVALO_FAILING(SQLSetStmtAttr)
KORVALO_FAILING(SQLGetStmtAttr)
KORVALO_FAILING(SQLMoreResults)
KORVALO_FAILING(SQLNumParams)
KORVALO_FAILING(SQLDescribeParam)
KORVALO_FAILING(SQLBindParameter)
KORVALO_FAILING(SQLRowCount)
KORVALO_FAILING(SQLCloseCursor)
KORVALO_FAILING(SQLFreeStmt)
KORVALO_FAILING(SQLEndTran)

// No diagnostics: SQL_NO_DATA.
int SQLGetDiagRec()
{
    return 100;
}

int SQLGetDiagField()
{
    return 100;
}

} // extern "C"
