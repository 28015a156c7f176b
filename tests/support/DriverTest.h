#pragma once

#include <QString>
#include <QTest>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace odbc {
class Connection;
struct Dialect;
}

// The driver a data-access test runs on, chosen by ctest.
enum class Driver { SQLite, PostgreSQL, MariaDB };

Driver currentDriver();
// The text for the current driver.
QString perDriver(const QString& sqlite, const QString& postgres, const QString& mariadb);
const char* driverName(Driver driver);
// The dialect the current driver's data source should be recognised as; a
// test that encodes a rule of the data source reads it from here.
const odbc::Dialect& currentDialect();

// A fresh, empty database on the current driver, dropped again at the end;
// on MariaDB it has a user of its own that sees no other database.
class ScratchDatabase {
public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // A DSN-less connection string that opens this database.
    const QString& connectionString() const { return connectionString_; }
    // Runs one statement on a connection of its own (the test's "other user").
    void exec(const std::string& sql);
    // The first column of the first row a query gives, as text; "<no row>"
    // and "<null>" where there is none.
    std::string firstText(const std::string& sql);
    odbc::Connection& connection();

private:
    QTemporaryDir directory_;
    std::string name_;
    QString connectionString_;
    std::unique_ptr<odbc::Connection> connection_;
};

// The numbers 1 to count as a row source with the one column n, in the
// driver's own way of making them on the server ("SELECT … FROM " + this):
// quicker than sending the rows.
std::string numbersUpTo(Driver driver, long long count);

// The name as an identifier in the current driver's quotes.
QString quotedName(const QString& name);

// Runs on the admin login of the current driver's server.
void execAsAdmin(const std::string& sql);

// What a test binary's process holds while its tests run, as the program
// does at start-up: the application object, UTF-8 text, the ODBC environment
// and the title.
class TestProcess {
public:
    TestProcess(int& argc, char** argv);
    ~TestProcess();
    // False (with a note on stderr) when the current driver's server is not
    // running; the binary then exits with 77, which ctest reports as skipped.
    bool driverAvailable() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The test object is made after the application object, so that it may make
// widgets.
#define KORVALO_TEST_MAIN(TestClass, needsDriver)               \
    int main(int argc, char** argv)                             \
    {                                                           \
        TestProcess process(argc, argv);                        \
        if ((needsDriver) && !process.driverAvailable())        \
            return 77;                                          \
        TestClass test;                                         \
        return QTest::qExec(&test, argc, argv);                 \
    }
#define KORVALO_DRIVER_TEST_MAIN(TestClass) KORVALO_TEST_MAIN(TestClass, true)
