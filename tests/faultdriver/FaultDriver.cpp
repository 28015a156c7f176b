// An ODBC driver for the tests that loads a real driver and passes every call
// on, except the calls a fault names: those fail with a chosen SQLSTATE, and
// the driver manager reads the failure back from this driver's own
// diagnostics. See FaultPlan.h for the keywords.
//
// A text of several statements separated by ";" (a batch, which the SQLite
// driver refuses) runs as a driver that takes batches runs it: the first
// statement at once, each next one on SQLMoreResults. A prepared batch runs
// once.

#include "FaultPlan.h"

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using faultdriver::FaultPlan;

// The real driver, loaded on first use and kept until exit: the driver
// manager may call into it until the process ends.
void* realDriver()
{
    // The initialiser of a static local runs once even when several threads arrive together, so
    // the environment variable is read on the first call and later changes to it have no effect.
    // An unset or empty variable selects the path compiled in through the macro of the same name.
    static void* library = [] {
        const char* path = std::getenv("KORVALO_FAULT_TARGET");
        if (!path || !*path)
            path = KORVALO_FAULT_TARGET;
        // RTLD_NOW resolves the library's symbols here, so a missing dependency shows up in the
        // message below and not in the middle of a later call. RTLD_LOCAL keeps the real driver's
        // ODBC entry points out of global symbol lookup, where they would share their names with
        // the ones exported here.
        void* loaded = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!loaded) {
            std::fprintf(stderr, "fault driver: cannot load %s: %s\n", path, dlerror());
            std::abort();
        }
        return loaded;
    }();
    return library;
}

// Looks the function up in the real driver by its exported name on each call. Fn must be the exact
// pointer type of that function, because the cast checks nothing; FORWARD takes it from the
// prototype in the ODBC headers.
template <typename Fn>
Fn real(const char* name)
{
    void* symbol = dlsym(realDriver(), name);
    if (!symbol) {
        std::fprintf(stderr, "fault driver: the real driver has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(symbol);
}

// One matched fault, copied out of its plan so that it can be used after the lock is gone. Once
// inject has stored it under a handle, it is also the diagnostic record that SQLGetDiagRec and
// SQLGetDiagField answer from. The first six members are filled by position in shouldFail, so
// their order matters.
struct Injected {
    std::string state;
    std::string message;
    // When set, the call still fails but both diagnostic functions return SQL_ERROR for the
    // handle, so the reason cannot be read back.
    bool lost = false;
    FaultPlan::Effect effect = FaultPlan::Effect::Fail;
    long row = 1;
    long delayMilliseconds = 0;
    // What the call returns, and the row of the rowset the record is about.
    SQLRETURN returnCode = SQL_ERROR;
    // Stays at SQL_NO_ROW_NUMBER unless afterFetch ties the record to a row; rows count from 1
    // here.
    SQLLEN rowNumber = SQL_NO_ROW_NUMBER;
};

// A column bound by SQLBindCol, in column-wise binding (the only kind the
// program uses): the values of a rowset lie room bytes apart.
struct Binding {
    SQLSMALLINT cType = SQL_C_CHAR;
    char* target = nullptr;
    SQLLEN room = 0;
    // One length per row, set by the driver during a fetch; null if the application bound the
    // column without it.
    SQLLEN* indicators = nullptr;
};

// What a statement's rowset attributes point at, for the effects that change
// a fetched rowset.
struct Rowset {
    // Both pointers refer to memory of the application and are null until it sets the matching
    // statement attribute. Nothing here owns them or the bound buffers, so the entry has to follow
    // every unbinding and be dropped with the statement.
    SQLUSMALLINT* status = nullptr;
    SQLULEN* fetched = nullptr;
    std::map<SQLUSMALLINT, Binding> bindings;
};

// Everything the driver remembers, under one lock: the driver manager may be
// used from more than one thread.
struct State {
    // Not recursive. The helpers shouldFail, inject, injectedFor, textToRun and firstOfBatch take
    // it themselves and must be called without it, while connectionOf expects it to be held. It is
    // also released before calls go to the real driver, so a slow call does not block other
    // threads.
    std::mutex mutex;
    // Armed from the test process; applies to every connection.
    FaultPlan armed;
    // From each connection's connection string.
    std::map<SQLHANDLE, FaultPlan> byConnection;
    // Filled by a successful SQLAllocHandle and emptied by a successful SQLFreeHandle. It lets a
    // fault from a connection string reach the calls made on that connection's statements, and its
    // size is the number of open statements.
    std::map<SQLHANDLE, SQLHANDLE> connectionOfStatement;
    std::set<SQLHANDLE> connections;
    // Keyed by handle alone, without its type. An entry means that the last checked call on the
    // handle was given a fault; while it exists, the real driver's diagnostics for that handle are
    // hidden.
    std::map<SQLHANDLE, Injected> diagnostics;
    std::map<std::string, long> calls;
    std::map<SQLHANDLE, Rowset> rowsets;
    // Every statement text executed since the driver was loaded or last
    // armed, and the text each statement has prepared.
    std::set<std::string> executed;
    std::map<SQLHANDLE, std::string> prepared;
    // The statements of each statement handle's batch, and the next to run.
    struct Batch {
        // Holds the first statement too, although that one has already been handed over, so next
        // starts at 1. For three statements, next goes 1, 2, 3, and at 3 the batch is used up.
        std::vector<std::string> parts;
        size_t next = 1;
    };
    std::map<SQLHANDLE, Batch> batches;
};

State& state()
{
    static State* instance = new State; // never destroyed: drivers are called during exit
    return *instance;
}

// The caller must hold the state's mutex. Environment handles and unknown statements give null,
// which means that a fault named in a connection string cannot touch them and only the armed plan
// applies.
SQLHANDLE connectionOf(SQLSMALLINT type, SQLHANDLE handle)
{
    if (type == SQL_HANDLE_DBC)
        return handle;
    if (type == SQL_HANDLE_STMT) {
        auto found = state().connectionOfStatement.find(handle);
        return found == state().connectionOfStatement.end() ? nullptr : found->second;
    }
    return nullptr;
}

// Counts the call, forgets the handle's injected record (a new call clears
// the diagnostics) and says whether the call is to fail, with what.
bool shouldFail(const char* function, SQLSMALLINT type, SQLHANDLE handle, long attribute, SQLULEN value,
                Injected& injected)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Counted before the plans are asked, so the number covers calls that pass as well as calls
    // that fail.
    ++s.calls[function];
    s.diagnostics.erase(handle);
    // The armed plan goes first. If it fails the call, the connection's plan is not asked and its
    // own count does not move; if it lets the call through, the connection's plan still gets its
    // turn.
    FaultPlan* plans[] = {&s.armed, nullptr};
    if (SQLHANDLE connection = connectionOf(type, handle)) {
        auto found = s.byConnection.find(connection);
        if (found != s.byConnection.end())
            plans[1] = &found->second;
    }
    for (FaultPlan* plan : plans) {
        if (plan && plan->fails(function, attribute, value)) {
            injected = {plan->state, plan->messageFor(function), plan->diagnosticsLost, plan->effect, plan->row,
                        plan->delayMilliseconds};
            // These effects let the fetch succeed with a truncation warning, so the state becomes
            // 01004, the standard one for truncated strings, whatever FAULTSTATE says.
            if (plan->effect == FaultPlan::Effect::Warning || plan->effect == FaultPlan::Effect::CutLength)
                injected.state = "01004";
            return true;
        }
    }
    return false;
}

// Stores the record for the driver manager to read and returns the code that goes with it. The
// code is read first because the record is moved away. With a null handle there is nothing to
// attach a record to, so only the code is returned.
SQLRETURN inject(SQLHANDLE handle, Injected injected)
{
    const SQLRETURN rc = injected.returnCode;
    if (handle) {
        std::lock_guard lock(state().mutex);
        state().diagnostics[handle] = std::move(injected);
    }
    return rc;
}

// The effects of a matched SQLFetch that passed on: a row that failed alone,
// or a truncation warning with or without whole lengths.
SQLRETURN afterFetch(SQLHSTMT stmt, Injected injected)
{
    Rowset rowset;
    {
        std::lock_guard lock(state().mutex);
        rowset = state().rowsets[stmt];
    }
    // Without a rows-fetched pointer the rowset is taken to be a single row. Otherwise the real
    // driver has just written the count, which may be smaller than the array size on the last
    // rowset.
    const SQLULEN rows = rowset.fetched ? *rowset.fetched : 1;
    injected.returnCode = SQL_SUCCESS_WITH_INFO;
    if (injected.effect == FaultPlan::Effect::RowError) {
        if (rows == 0)
            return SQL_SUCCESS;
        // A row beyond the rowset is moved to its last row: with FAULTROW=250 and 100 rows
        // fetched, row 100 fails. The plan keeps the row at 1 or more, so the row - 1 used below
        // cannot wrap around.
        const SQLULEN row = std::min<SQLULEN>(SQLULEN(injected.row), rows);
        injected.rowNumber = SQLLEN(row);
        // A row that could not be read leaves whatever was in its buffers.
        for (auto& [column, binding] : rowset.bindings) {
            // Only character columns are overwritten. The text "?" needs two bytes with its
            // terminator, so narrower buffers are left alone.
            if (binding.cType != SQL_C_CHAR || !binding.target || binding.room < 2)
                continue;
            // Column-wise binding puts row 3 of a column with 64 bytes of room at offset 128,
            // which is (3 - 1) * 64.
            std::memcpy(binding.target + (row - 1) * SQLULEN(binding.room), "?", 2);
            if (binding.indicators)
                binding.indicators[row - 1] = 1;
        }
        // With a status array the other rows stay usable, so the bad row is marked there and the
        // call returns SQL_SUCCESS_WITH_INFO. Without one the application has no way to tell which
        // row failed, so the whole call returns SQL_ERROR.
        if (rowset.status)
            rowset.status[row - 1] = SQL_ROW_ERROR;
        else
            injected.returnCode = SQL_ERROR;
        return inject(stmt, std::move(injected));
    }
    if (injected.effect == FaultPlan::Effect::CutLength) {
        for (auto& [column, binding] : rowset.bindings) {
            if (binding.cType != SQL_C_CHAR || !binding.indicators || binding.room < 1)
                continue;
            for (SQLULEN row = 0; row < rows; ++row) {
                SQLLEN& indicator = binding.indicators[row];
                // Replaces the full length of a cut value by the length that fitted: 25 characters
                // in a buffer of 10 bytes report 9 and not 25. The application can then learn of
                // the cut only from the warning. SQL_NULL_DATA is negative and differs from
                // SQL_NO_TOTAL, so nulls stay nulls.
                if (indicator == SQL_NO_TOTAL || indicator >= binding.room)
                    indicator = binding.room - 1;
            }
        }
    }
    return inject(stmt, std::move(injected));
}

// Skips leading blanks and opening parentheses and compares without regard to case. Only the first
// word counts, so a query that starts with WITH is not taken for a SELECT.
bool isSelect(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r\n(");
    return start != std::string::npos && strncasecmp(text.c_str() + start, "SELECT", 6) == 0;
}

// The text a statement runs: a SELECT run before runs without its first row
// under the otherrows effect. A text executed at once counts as run; a
// prepared one when it is executed.
std::string textToRun(SQLHSTMT stmt, const std::string& text, bool executedNow, bool matched,
                      const Injected& injected)
{
    bool before = false;
    {
        std::lock_guard lock(state().mutex);
        // Read before the text is added below; otherwise the first run of a text would already
        // count as a repeat.
        before = state().executed.count(text) > 0;
        if (executedNow)
            state().executed.insert(text);
        else
            state().prepared[stmt] = text;
    }
    // A negative LIMIT means no upper bound in SQLite, which accepts OFFSET only after a LIMIT. A
    // query that gave rows 1, 2, 3 the first time therefore gives 2, 3 when it is run again.
    if (matched && injected.effect == FaultPlan::Effect::OtherRows && before && isSelect(text))
        return "SELECT * FROM (" + text + ") LIMIT -1 OFFSET 1";
    return text;
}

// Copies the caller's text: up to the terminator for SQL_NTS, otherwise exactly length bytes,
// which need not be terminated. A null pointer gives an empty string.
std::string textOf(SQLCHAR* text, SQLINTEGER length)
{
    if (!text)
        return {};
    return length == SQL_NTS ? std::string(reinterpret_cast<const char*>(text))
                             : std::string(reinterpret_cast<const char*>(text), size_t(length));
}

// The statements of a text, split at semicolons outside quotes; the first
// is what runs now, the rest are kept for SQLMoreResults.
std::string firstOfBatch(SQLHSTMT stmt, const std::string& text)
{
    std::vector<std::string> parts(1);
    char quote = 0;
    for (char c : text) {
        if (quote) {
            // A doubled quote inside a literal closes it and opens it again at once, so in 'it''s;
            // fine' the semicolon is still within quotes and does not split.
            quote = c == quote ? 0 : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    // Blank pieces are dropped, so "SELECT 1;" is one statement and not a batch. It also means
    // that no stored part is empty, which SQLMoreResults relies on.
    std::erase_if(parts, [](const std::string& part) { return part.find_first_not_of(" \t\r\n") == std::string::npos; });
    std::lock_guard lock(state().mutex);
    if (parts.size() < 2) {
        // A single statement forgets the batch an earlier text left on this handle; without this,
        // SQLMoreResults would go on with statements of the old text. The text itself is returned
        // unsplit, with its semicolon if it had one.
        state().batches.erase(stmt);
        return text;
    }
    state().batches[stmt] = {parts, 1};
    return parts.front();
}

// Copies the record under the lock, so the caller can use it while other threads change the map.
// Reading does not remove it: the driver manager may ask several times, and the next checked call
// on the handle clears it.
bool injectedFor(SQLHANDLE handle, Injected& injected)
{
    std::lock_guard lock(state().mutex);
    auto found = state().diagnostics.find(handle);
    if (found == state().diagnostics.end())
        return false;
    injected = found->second;
    return true;
}

// Cuts the text to fit and always terminates it when there is any room. The length reported is
// that of the whole text without the terminator, as ODBC wants, so the caller can notice the cut:
// 30 characters into 10 bytes copy 9 and report 30.
void copyText(const std::string& text, SQLCHAR* target, SQLSMALLINT room, SQLSMALLINT* length)
{
    if (length)
        *length = SQLSMALLINT(text.size());
    if (target && room > 0) {
        const size_t copied = std::min(text.size(), size_t(room - 1));
        std::memcpy(target, text.data(), copied);
        target[copied] = '\0';
    }
}

// A call on a statement, connection or environment handle.
#define FAULT_CHECK(function, type, handle, attribute, value)                        \
    do {                                                                              \
        Injected injected;                                                           \
        if (shouldFail(function, type, handle, attribute, value, injected))          \
            return inject(handle, std::move(injected));                              \
    } while (false)

// Calls the function of that name in the real driver, past the entry points below, so a forwarded
// call is neither counted nor matched against a fault.
#define FORWARD(function, ...) real<decltype(&::function)>(#function)(__VA_ARGS__)

} // namespace

extern "C" {

// Arms a fault for every connection of the process (the same keywords as in a
// connection string, e.g. "FAULT=SQLFetch;FAULTSTATE=HYT00;FAULTMODE=at:2");
// an empty text disarms. Also resets the call counts and forgets the
// statements run so far.
__attribute__((visibility("default"))) void korvaloFaultArm(const char* keywords)
{
    // Faults that came in through connection strings stay in force, and so do the texts already
    // prepared: a statement prepared before arming counts as run once it is executed afterwards.
    std::lock_guard lock(state().mutex);
    state().armed = FaultPlan::parse(keywords ? keywords : "").first;
    state().calls.clear();
    state().executed.clear();
}

// How often the named function was called since the last arming.
__attribute__((visibility("default"))) long korvaloFaultCalls(const char* function)
{
    std::lock_guard lock(state().mutex);
    auto found = state().calls.find(function);
    return found == state().calls.end() ? 0 : found->second;
}

// Counts the calls that met a target of the armed plan, including those its mode let through: with
// at:2 and three matching calls it returns 3. Matches of plans from connection strings are not
// included.
__attribute__((visibility("default"))) long korvaloFaultMatched()
{
    std::lock_guard lock(state().mutex);
    return state().armed.matched;
}

// Statement handles allocated and not yet freed. A test can compare the number before and after to
// find handles left open.
__attribute__((visibility("default"))) long korvaloFaultOpenStatements()
{
    std::lock_guard lock(state().mutex);
    return long(state().connectionOfStatement.size());
}

// Counts allocated connection handles, whether or not they are connected, since entries come and
// go with SQLAllocHandle and SQLFreeHandle.
__attribute__((visibility("default"))) long korvaloFaultOpenConnections()
{
    std::lock_guard lock(state().mutex);
    return long(state().connections.size());
}

// The fault is checked and recorded on the parent handle, because a failed allocation yields no
// new handle and ODBC callers read the error from the parent. A statement's parent is its
// connection, so a fault from the connection string can hit it; making a connection can be hit
// only by the armed plan.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output)
{
    // Environments are made before any fault can be named.
    if (type != SQL_HANDLE_ENV)
        FAULT_CHECK("SQLAllocHandle", type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, input, -1, 0);
    SQLRETURN rc = FORWARD(SQLAllocHandle, type, input, output);
    if (SQL_SUCCEEDED(rc) && output) {
        std::lock_guard lock(state().mutex);
        // The real driver may hand out an address that was freed before, and SQLFreeHandle may
        // have stored an injected record under it. Without this line the new handle would start
        // with that old error.
        state().diagnostics.erase(*output);
        if (type == SQL_HANDLE_STMT)
            state().connectionOfStatement[*output] = input;
        if (type == SQL_HANDLE_DBC)
            state().connections.insert(*output);
    }
    return rc;
}

// Releasing calls do their work and then report the fault, as a driver that
// cleaned up but complains; keeping the handle would only leak in the driver.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    Injected injected;
    const bool fail = shouldFail("SQLFreeHandle", type, handle, -1, 0, injected);
    SQLRETURN rc = FORWARD(SQLFreeHandle, type, handle);
    // Forgets everything kept under the handle, whatever its type; erasing a key that is absent
    // does nothing. If the real driver refuses to free the handle it is still alive, so its
    // entries stay. A handle value that is used again must not inherit bindings, because
    // afterFetch would write through their pointers.
    if (SQL_SUCCEEDED(rc)) {
        std::lock_guard lock(state().mutex);
        state().connectionOfStatement.erase(handle);
        state().rowsets.erase(handle);
        state().prepared.erase(handle);
        state().batches.erase(handle);
        state().byConnection.erase(handle);
        state().connections.erase(handle);
    }
    return fail ? inject(handle, std::move(injected)) : rc;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    // The attribute's value travels in the pointer argument for integer attributes, so it is
    // passed on as a number for the plan to look at. An environment belongs to no connection, so
    // only an armed fault applies.
    FAULT_CHECK("SQLSetEnvAttr", SQL_HANDLE_ENV, env, attribute, SQLULEN(value));
    return FORWARD(SQLSetEnvAttr, env, attribute, value, length);
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER room,
                                SQLINTEGER* length)
{
    FAULT_CHECK("SQLGetEnvAttr", SQL_HANDLE_ENV, env, attribute, 0);
    return FORWARD(SQLGetEnvAttr, env, attribute, value, room, length);
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    FAULT_CHECK("SQLSetConnectAttr", SQL_HANDLE_DBC, dbc, attribute, SQLULEN(value));
    return FORWARD(SQLSetConnectAttr, dbc, attribute, value, length);
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER room,
                                    SQLINTEGER* length)
{
    FAULT_CHECK("SQLGetConnectAttr", SQL_HANDLE_DBC, dbc, attribute, 0);
    return FORWARD(SQLGetConnectAttr, dbc, attribute, value, room, length);
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outRoom, SQLSMALLINT* outLength, SQLUSMALLINT completion)
{
    const std::string given = inLength == SQL_NTS ? std::string(reinterpret_cast<const char*>(in))
                                                  : std::string(reinterpret_cast<const char*>(in), size_t(inLength));
    // Separates the fault keywords from the rest of the connection string; the real driver gets
    // only the rest.
    auto [plan, rest] = FaultPlan::parse(given);
    {
        std::lock_guard lock(state().mutex);
        // Stored before the check below, so that a connection string can make its own connect fail
        // with FAULT=SQLDriverConnect. Connecting again on the same handle replaces the plan, and
        // with it the count of matches.
        state().byConnection[dbc] = std::move(plan);
    }
    FAULT_CHECK("SQLDriverConnect", SQL_HANDLE_DBC, dbc, -1, 0);
    return FORWARD(SQLDriverConnect, dbc, window, reinterpret_cast<SQLCHAR*>(rest.data()), SQLSMALLINT(rest.size()),
                   out, outRoom, outLength, completion);
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc)
{
    Injected injected;
    const bool fail = shouldFail("SQLDisconnect", SQL_HANDLE_DBC, dbc, -1, 0, injected);
    // The real connection is closed even when a fault is reported, so a caller that ignores the
    // error leaves no open connection behind.
    SQLRETURN rc = FORWARD(SQLDisconnect, dbc);
    return fail ? inject(dbc, std::move(injected)) : rc;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* sqlState,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT room, SQLSMALLINT* length)
{
    Injected injected;
    // Does not go through shouldFail, which would erase the very record being asked for. Reads
    // answered from an injected record return before the count below, so the count covers the
    // remaining reads only.
    if (injectedFor(handle, injected)) {
        if (injected.lost)
            return SQL_ERROR;
        // There is exactly one injected record. SQL_NO_DATA for the second one ends the loop of a
        // caller that reads records until none is left.
        if (record != 1)
            return SQL_NO_DATA;
        // A SQLSTATE is five characters, and with its terminator it fills the six bytes ODBC
        // prescribes for this buffer.
        copyText(injected.state, sqlState, 6, nullptr);
        if (native)
            *native = 0;
        copyText(injected.message, message, room, length);
        // The message fits only if there is also room for its terminator: 40 characters need 41
        // bytes, and with 40 the result says that it was cut.
        return room > SQLSMALLINT(injected.message.size()) ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
    }
    {
        // Reading a real driver's record may fail too (then there is none).
        std::lock_guard lock(state().mutex);
        ++state().calls["SQLGetDiagRec"];
        // Only the armed plan is asked here, not the one from the connection string.
        if (state().armed.fails("SQLGetDiagRec", -1, 0))
            return SQL_ERROR;
    }
    return FORWARD(SQLGetDiagRec, type, handle, record, sqlState, native, message, room, length);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER info, SQLSMALLINT room, SQLSMALLINT* length)
{
    Injected injected;
    if (!injectedFor(handle, injected))
        return FORWARD(SQLGetDiagField, type, handle, record, field, info, room, length);
    if (injected.lost)
        return SQL_ERROR;
    auto text = [&](const std::string& value) {
        copyText(value, static_cast<SQLCHAR*>(info), room, length);
        return SQL_SUCCESS;
    };
    // These fields belong to the header of the diagnostics and not to a record, so they are
    // answered before the record number is looked at; callers usually pass 0 for it.
    switch (field) {
    case SQL_DIAG_NUMBER:
        *static_cast<SQLINTEGER*>(info) = 1;
        return SQL_SUCCESS;
    case SQL_DIAG_RETURNCODE:
        *static_cast<SQLRETURN*>(info) = injected.returnCode;
        return SQL_SUCCESS;
    case SQL_DIAG_CURSOR_ROW_COUNT:
    case SQL_DIAG_ROW_COUNT:
        *static_cast<SQLLEN*>(info) = 0;
        return SQL_SUCCESS;
    }
    if (record != 1)
        return SQL_NO_DATA;
    switch (field) {
    case SQL_DIAG_SQLSTATE: return text(injected.state);
    case SQL_DIAG_MESSAGE_TEXT: return text(injected.message);
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN: return text("ISO 9075");
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME: return text("");
    case SQL_DIAG_NATIVE:
        *static_cast<SQLINTEGER*>(info) = 0;
        return SQL_SUCCESS;
    // Gives the failed row for the row error effect and SQL_NO_ROW_NUMBER otherwise, so the
    // application can match the record to its rowset.
    case SQL_DIAG_ROW_NUMBER:
        *static_cast<SQLLEN*>(info) = injected.rowNumber;
        return SQL_SUCCESS;
    case SQL_DIAG_COLUMN_NUMBER:
        *static_cast<SQLINTEGER*>(info) = SQL_NO_COLUMN_NUMBER;
        return SQL_SUCCESS;
    }
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT room, SQLSMALLINT* length)
{
    // The information type serves as the attribute, so a fault can be limited to one question,
    // written as a number after the colon, while the others pass.
    FAULT_CHECK("SQLGetInfo", SQL_HANDLE_DBC, dbc, type, 0);
    return FORWARD(SQLGetInfo, dbc, type, value, room, length);
}

SQLRETURN SQL_API SQLTables(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                            SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* types,
                            SQLSMALLINT typesLength)
{
    // The -1 says that the call has no attribute. A target without a number after its function
    // name matches it; one that asks for a particular attribute does not.
    FAULT_CHECK("SQLTables", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLTables, stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, types,
                   typesLength);
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                             SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                             SQLSMALLINT columnLength)
{
    FAULT_CHECK("SQLColumns", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLColumns, stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, column,
                   columnLength);
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                                 SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength)
{
    FAULT_CHECK("SQLPrimaryKeys", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLPrimaryKeys, stmt, catalog, catalogLength, schema, schemaLength, table, tableLength);
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT stmt, SQLUSMALLINT identifierType, SQLCHAR* catalog,
                                    SQLSMALLINT catalogLength, SQLCHAR* schema, SQLSMALLINT schemaLength,
                                    SQLCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT scope,
                                    SQLUSMALLINT nullable)
{
    FAULT_CHECK("SQLSpecialColumns", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLSpecialColumns, stmt, identifierType, catalog, catalogLength, schema, schemaLength, table,
                   tableLength, scope, nullable);
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length)
{
    Injected injected;
    const bool matched = shouldFail("SQLExecDirect", SQL_HANDLE_STMT, stmt, -1, 0, injected);
    // Only a plain failure stops the call here. With any other effect the statement runs, and of
    // those only otherrows changes its text.
    if (matched && injected.effect == FaultPlan::Effect::Fail)
        return inject(stmt, std::move(injected));
    // The whole text is recorded as run before it is split, so a repeated batch is recognised by
    // its full text. The string must outlive the forwarded call, which gets a pointer into it and
    // its explicit length.
    std::string run = firstOfBatch(stmt, textToRun(stmt, textOf(text, length), true, matched, injected));
    return FORWARD(SQLExecDirect, stmt, reinterpret_cast<SQLCHAR*>(run.data()), SQLINTEGER(run.size()));
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length)
{
    Injected injected;
    const bool matched = shouldFail("SQLPrepare", SQL_HANDLE_STMT, stmt, -1, 0, injected);
    if (matched && injected.effect == FaultPlan::Effect::Fail)
        return inject(stmt, std::move(injected));
    // Passes false for executedNow, so the text is only noted as prepared. The otherrows effect is
    // decided here and not in SQLExecute: a text must have run before it is prepared again to lose
    // its first row.
    std::string run = firstOfBatch(stmt, textToRun(stmt, textOf(text, length), false, matched, injected));
    return FORWARD(SQLPrepare, stmt, reinterpret_cast<SQLCHAR*>(run.data()), SQLINTEGER(run.size()));
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT stmt)
{
    FAULT_CHECK("SQLExecute", SQL_HANDLE_STMT, stmt, -1, 0);
    {
        std::lock_guard lock(state().mutex);
        auto found = state().prepared.find(stmt);
        // Comes after the fault check, so an execution that was made to fail does not count as a
        // run. The text noted is the one the application gave, not a rewritten one.
        if (found != state().prepared.end())
            state().executed.insert(found->second);
    }
    return FORWARD(SQLExecute, stmt);
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count)
{
    FAULT_CHECK("SQLNumResultCols", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLNumResultCols, stmt, count);
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT room,
                                 SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable)
{
    FAULT_CHECK("SQLDescribeCol", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLDescribeCol, stmt, column, name, room, nameLength, type, size, digits, nullable);
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                  SQLSMALLINT room, SQLSMALLINT* length, SQLLEN* number)
{
    FAULT_CHECK("SQLColAttribute", SQL_HANDLE_STMT, stmt, field, 0);
    return FORWARD(SQLColAttribute, stmt, column, field, text, room, length, number);
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                             SQLLEN room, SQLLEN* indicator)
{
    FAULT_CHECK("SQLBindCol", SQL_HANDLE_STMT, stmt, -1, 0);
    const SQLRETURN rc = FORWARD(SQLBindCol, stmt, column, cType, target, room, indicator);
    // Mirrors only what the real driver accepted, so that afterFetch edits the same buffers the
    // driver fills. A null target unbinds the column in ODBC; keeping the old entry would let a
    // later fault write into memory the application may have released.
    if (SQL_SUCCEEDED(rc)) {
        std::lock_guard lock(state().mutex);
        auto& bindings = state().rowsets[stmt].bindings;
        if (target)
            bindings[column] = {cType, static_cast<char*>(target), room, indicator};
        else
            bindings.erase(column);
    }
    return rc;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt)
{
    Injected injected;
    const bool matched = shouldFail("SQLFetch", SQL_HANDLE_STMT, stmt, -1, 0, injected);
    // The real driver is not called, so its cursor does not move: a later fetch that passes
    // returns the rows this one would have returned.
    if (matched && injected.effect == FaultPlan::Effect::Fail)
        return inject(stmt, std::move(injected));
    // Sleeps without holding the lock, so other threads can go on. The fetch then runs, and its
    // own result is returned unchanged.
    if (matched && injected.effect == FaultPlan::Effect::Delay)
        std::this_thread::sleep_for(std::chrono::milliseconds(injected.delayMilliseconds));
    const SQLRETURN rc = FORWARD(SQLFetch, stmt);
    // The end of the data and real errors are returned as they are, since there is no fresh rowset
    // to change. Such a fetch has still been counted as a match, which matters for FAULTMODE=at:N.
    if (!matched || !SQL_SUCCEEDED(rc) || injected.effect == FaultPlan::Effect::Delay)
        return rc;
    return afterFetch(stmt, std::move(injected));
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                             SQLLEN room, SQLLEN* indicator)
{
    FAULT_CHECK("SQLGetData", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLGetData, stmt, column, cType, target, room, indicator);
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    FAULT_CHECK("SQLSetStmtAttr", SQL_HANDLE_STMT, stmt, attribute, SQLULEN(value));
    const SQLRETURN rc = FORWARD(SQLSetStmtAttr, stmt, attribute, value, length);
    // Remembers where the driver will write row states and the row count, but only once it has
    // accepted the pointer. A null value switches the feature off, and storing the null makes
    // afterFetch act accordingly.
    if (SQL_SUCCEEDED(rc) && (attribute == SQL_ATTR_ROW_STATUS_PTR || attribute == SQL_ATTR_ROWS_FETCHED_PTR)) {
        std::lock_guard lock(state().mutex);
        Rowset& rowset = state().rowsets[stmt];
        if (attribute == SQL_ATTR_ROW_STATUS_PTR)
            rowset.status = static_cast<SQLUSMALLINT*>(value);
        else
            rowset.fetched = static_cast<SQLULEN*>(value);
    }
    return rc;
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER room,
                                 SQLINTEGER* length)
{
    FAULT_CHECK("SQLGetStmtAttr", SQL_HANDLE_STMT, stmt, attribute, 0);
    return FORWARD(SQLGetStmtAttr, stmt, attribute, value, room, length);
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT stmt)
{
    FAULT_CHECK("SQLMoreResults", SQL_HANDLE_STMT, stmt, -1, 0);
    std::string next;
    {
        std::lock_guard lock(state().mutex);
        auto found = state().batches.find(stmt);
        // Takes the part and moves next on under one lock. After "A; B; C" has started with A, the
        // first call here runs B and the second C; the third finds nothing and asks the real
        // driver.
        if (found != state().batches.end() && found->second.next < found->second.parts.size())
            next = found->second.parts[found->second.next++];
    }
    if (next.empty())
        return FORWARD(SQLMoreResults, stmt);
    // The cursor of the previous statement has to be closed before the handle can execute again.
    // Going straight to the real driver keeps both calls out of the counts and away from faults
    // set on SQLFreeStmt or SQLExecDirect.
    FORWARD(SQLFreeStmt, stmt, SQLUSMALLINT(SQL_CLOSE));
    return FORWARD(SQLExecDirect, stmt, reinterpret_cast<SQLCHAR*>(next.data()), SQLINTEGER(next.size()));
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT stmt, SQLSMALLINT* count)
{
    FAULT_CHECK("SQLNumParams", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLNumParams, stmt, count);
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT* type, SQLULEN* size,
                                   SQLSMALLINT* digits, SQLSMALLINT* nullable)
{
    FAULT_CHECK("SQLDescribeParam", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLDescribeParam, stmt, number, type, size, digits, nullable);
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT direction, SQLSMALLINT cType,
                                   SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, SQLPOINTER value,
                                   SQLLEN room, SQLLEN* indicator)
{
    FAULT_CHECK("SQLBindParameter", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLBindParameter, stmt, number, direction, cType, sqlType, size, digits, value, room, indicator);
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT stmt, SQLLEN* count)
{
    FAULT_CHECK("SQLRowCount", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLRowCount, stmt, count);
}

SQLRETURN SQL_API SQLSetPos(SQLHSTMT stmt, SQLSETPOSIROW row, SQLUSMALLINT operation, SQLUSMALLINT lock)
{
    FAULT_CHECK("SQLSetPos", SQL_HANDLE_STMT, stmt, -1, 0);
    return FORWARD(SQLSetPos, stmt, row, operation, lock);
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT stmt)
{
    Injected injected;
    const bool fail = shouldFail("SQLCloseCursor", SQL_HANDLE_STMT, stmt, -1, 0, injected);
    // Closes the cursor even when a fault is reported, so the statement can be used again after
    // the error.
    SQLRETURN rc = FORWARD(SQLCloseCursor, stmt);
    return fail ? inject(stmt, std::move(injected)) : rc;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option)
{
    Injected injected;
    // The option acts as the attribute, so FAULT=SQLFreeStmt:UNBIND fails that option alone and
    // lets SQL_CLOSE pass.
    const bool fail = shouldFail("SQLFreeStmt", SQL_HANDLE_STMT, stmt, option, 0, injected);
    SQLRETURN rc = FORWARD(SQLFreeStmt, stmt, option);
    // Drops the mirrored bindings together with the driver's own. The row status and row count
    // pointers are statement attributes, which SQL_UNBIND does not touch, so they stay.
    if (option == SQL_UNBIND && SQL_SUCCEEDED(rc)) {
        std::lock_guard lock(state().mutex);
        state().rowsets[stmt].bindings.clear();
    }
    return fail ? inject(stmt, std::move(injected)) : rc;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion)
{
    // The completion type is the attribute, so a fault can hit COMMIT and spare ROLLBACK. The
    // handle may be an environment, in which case only the armed plan is asked.
    FAULT_CHECK("SQLEndTran", type, handle, completion, 0);
    return FORWARD(SQLEndTran, type, handle, completion);
}

} // extern "C"
