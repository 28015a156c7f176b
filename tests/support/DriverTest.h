#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace odbc {
class Connection;
}

// The driver a data-access test runs on, chosen by ctest.
enum class Driver { SQLite, PostgreSQL, MariaDB };

Driver currentDriver();
const char* driverName(Driver driver);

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
    odbc::Connection& connection();

private:
    QTemporaryDir directory_;
    std::string name_;
    QString connectionString_;
    std::unique_ptr<odbc::Connection> connection_;
};

// Runs on the admin login of the current driver's server.
void execAsAdmin(const std::string& sql);

// The body of a test binary's main: application object, UTF-8 text, ODBC
// environment; exits with 77 when the driver's server is not available.
int runTest(int argc, char** argv, QObject& test, bool needsDriver);

#define KORVALO_TEST_MAIN(TestClass, needsDriver)          \
    int main(int argc, char** argv)                        \
    {                                                      \
        TestClass test;                                    \
        return runTest(argc, argv, test, needsDriver);     \
    }
#define KORVALO_DRIVER_TEST_MAIN(TestClass) KORVALO_TEST_MAIN(TestClass, true)
