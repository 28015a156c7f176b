// One step of the data layer run across a link that the parent test cuts,
// in a process of its own so that the steps wait side by side.
//
//   korvalo_linkstep connect|query|post|idle CONNECTION-STRING [STATEMENT]
//
// Gets ready (connects, opens the table, starts editing, as the step needs),
// prints "ready", waits for a line on standard input, runs the step and
// prints "done MS KIND FAILURES MESSAGE": the milliseconds the step took,
// "odbc" for the driver's error, "other" for any other, "none" for success,
// how many times the idle reader reported a failure, and the message.
#include "catalogue/ConnectCommand.h"
#include "catalogue/TADOTable.h"
#include "catalogue/TableSelection.h"
#include "data/sets/TADOConnection.h"
#include "odbc/OdbcError.h"
#include "sql/QueryCommand.h"
#include "sql/TADOQuery.h"
#include "support/DriverTest.h"
#include "support/FieldAccess.h"
#include "support/VectorNames.h"
#include "view/TDataSource.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace {

// Longer than any bound the steps are held to: the idle reader stops only
// by failing or finishing.
constexpr int kIdleReadMilliseconds = 300'000;

void say(const std::string& line)
{
    std::cout << line << std::endl;
}

void awaitGo()
{
    say("ready");
    std::string line;
    std::getline(std::cin, line);
}

std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// Runs the step, timed, and reports how it ended.
void report(const std::function<void()>& step, const QSignalSpy* failures = nullptr)
{
    std::string kind = "none";
    std::string message;
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        step();
    } catch (const odbc::OdbcError& error) {
        kind = "odbc";
        message = error.what();
    } catch (const std::exception& error) {
        kind = "other";
        message = error.what();
    }
    const qint64 ms = elapsed.elapsed();
    if (failures) {
        // A second report would come straight after the first.
        QTest::qWait(200);
        if (!failures->isEmpty()) {
            kind = "odbc";
            message = failures->first().first().toString().toStdString();
        }
    }
    say("done " + std::to_string(ms) + " " + kind + " " + std::to_string(failures ? failures->count() : 0) + " "
        + oneLine(message));
}

} // namespace

int main(int argc, char** argv)
{
    // A step whose test was ended for hanging must not wait on for good.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    TestProcess process(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s connect|query|post|idle CONNECTION-STRING [STATEMENT]\n", argv[0]);
        return 2;
    }
    const std::string step = argv[1];
    const QString string = QString::fromUtf8(argv[2]);
    TADOConnection connection;
    TADOTable table(connection);
    TADOQuery query(connection);
    TDataSource source;
    VectorNames tables;
    VectorNames fields;
    try {
        if (step == "connect") {
            awaitGo();
            report([&] { connectCommand(connection, tables, fields, string); });
        } else if (step == "query") {
            connectCommand(connection, tables, fields, string);
            awaitGo();
            report([&] { queryCommand({QString::fromUtf8(argc > 3 ? argv[3] : "")}, query, source); });
        } else if (step == "post") {
            // Both columns change in one edit: the table must hold both or
            // neither afterwards.
            connectCommand(connection, tables, fields, string);
            selectTable(QStringLiteral("items"), fields, table, source);
            table.edit();
            typeInto(table, "name", QStringLiteral("new"));
            typeInto(table, "note", QStringLiteral("new"));
            awaitGo();
            report([&] { table.post(); });
        } else if (step == "idle") {
            connectCommand(connection, tables, fields, string);
            selectTable(QStringLiteral("big"), fields, table, source);
            if (table.allRowsRead())
                throw std::runtime_error("the whole table arrived with its first block");
            QSignalSpy failures(&table, &TCustomADODataSet::readFailed);
            awaitGo();
            report(
                [&] {
                    QElapsedTimer waited;
                    waited.start();
                    while (!table.allRowsRead() && failures.isEmpty() && waited.elapsed() < kIdleReadMilliseconds)
                        QTest::qWait(20);
                },
                &failures);
        } else {
            std::fprintf(stderr, "unknown step %s\n", step.c_str());
            return 2;
        }
    } catch (const std::exception& error) {
        say(std::string("failed before the step: ") + oneLine(error.what()));
        return 1;
    }
    return 0;
}
