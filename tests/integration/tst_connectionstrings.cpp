/*
 * Feeds ODBC connection strings to connectCommand and checks the error text, the connection state
 * and the disk afterwards. Strings that need a loadable SQLite driver borrow its DRIVER={...} part
 * from a scratch database; the rest are fixed text. Each data row gets a fresh connection and
 * fresh name lists, so rows can run in any order and share only the count of refusals. An
 * exception is the sole sign of failure: its text is kept, and an empty text means that nothing
 * was thrown.
 */
#include "catalogue/ConnectCommand.h"
#include "data/sets/TADOConnection.h"
#include "support/DriverTest.h"
#include "support/HangGuard.h"
#include "support/VectorNames.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The SQLite driver as the scratch database names it.
QString sqliteDriver()
{
    ScratchDatabase database;
    // The match stops at the first closing brace and captured(0) keeps the key and both braces, so
    // callers can append ";Database=..." directly. Without a match the result is empty.
    return QRegularExpression(QStringLiteral("DRIVER=\\{[^}]*\\}")).match(database.connectionString()).captured(0);
}

} // namespace

// Connect with connection strings that cannot work: each gives one clear
// error, in bounded time, and leaves the connection closed and the lists
// empty.
class TestConnectionStrings : public QObject {
    Q_OBJECT

    int refused = 0;

private slots:
    void cleanupTestCase() { qInfo("bad connection strings refused: %d", refused); }

    void eachBadStringFailsClearly_data()
    {
        QTest::addColumn<QString>("connectionString");
        const QString sqlite = sqliteDriver();
        QTest::newRow("empty") << QString();
        QTest::newRow("only blanks") << QStringLiteral("   \t ");
        QTest::newRow("only semicolons") << QStringLiteral(";;;");
        // mid(8) drops "DRIVER={" and chopped(1) the closing brace, so DRIVER={abc} gives
        // "DRIVER={abc;Database=/tmp/x", whose brace never closes.
        QTest::newRow("unbalanced brace") << QStringLiteral("DRIVER={%1;Database=/tmp/x").arg(sqlite.mid(8).chopped(1));
        QTest::newRow("closing brace first") << QStringLiteral("DRIVER=}{;Database=/tmp/x");
        QTest::newRow("unknown keys") << QStringLiteral("FOO=bar;BAZ={1;2};QUX");
        QTest::newRow("no such DSN") << QStringLiteral("DSN=NoSuchSource");
        QTest::newRow("100 KB DSN") << QStringLiteral("DSN=") + QString(100 * 1024, QLatin1Char('a'));
        QTest::newRow("100 KB driver") << QStringLiteral("DRIVER={%1}").arg(QString(100 * 1024, QLatin1Char('d')));
        QTest::newRow("no such driver name") << QStringLiteral("DRIVER=No Such Driver;SERVER=localhost");
        QTest::newRow("no such driver file") << QStringLiteral("DRIVER={/nonexistent/libnosuchodbc.so}");
        // The file exists but is plain text, so the refusal comes from loading it, not from
        // finding it.
        QTest::newRow("not a driver") << QStringLiteral("DRIVER={/etc/hostname}");
        QTest::newRow("NUL inside") << QStringLiteral("DSN=a") + QChar(0) + QStringLiteral("b");
        QTest::newRow("SQLite folder as file") << sqlite + QStringLiteral(";Database=/");
        QTest::newRow("SQLite missing file, NoCreat") << sqlite + QStringLiteral(";Database=/nonexistent/x.db;NoCreat=1");
        QTest::newRow("server refused") << QStringLiteral("DRIVER={%1};SERVER=127.0.0.1;PORT=1;UID=x;PWD=y")
                                               .arg(QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so"));
    }

    void eachBadStringFailsClearly()
    {
        QFETCH(QString, connectionString);
        TADOConnection connection;
        VectorNames tables;
        VectorNames fields;
        // A leftover name shows that a failed connect clears the list; a list that began empty
        // would pass even if untouched.
        tables.names << QStringLiteral("stale");
        QString message;
        {
            // The inner block ends the guard's life right after the connect, so the second open
            // below runs outside it.
            HangGuard guard("connect", 60s);
            try {
                connectCommand(connection, tables, fields, connectionString);
            } catch (const std::exception& error) {
                message = QString::fromUtf8(error.what());
            }
        }
        qInfo("%s", qPrintable(message.left(300)));
        // Also catches a connect that wrongly succeeds, since the message then stays empty.
        QVERIFY2(!message.trimmed().isEmpty(), "a failure with a message");
        // The 100 KB rows hold over 102,400 characters, so a message quoting the whole string
        // would break this limit.
        QVERIFY2(message.size() < 4096, "a message, not an echo of the string");
        QVERIFY(!connection.Connected());
        QVERIFY(tables.names.isEmpty());
        // The refused string must stay set, because open() below takes no argument and relies on
        // it.
        QCOMPARE(connection.ConnectionString(), connectionString);
        ++refused;

        // The same string again fails the same way: nothing is left half open.
        QString again;
        try {
            connection.open();
        } catch (const std::exception& error) {
            again = QString::fromUtf8(error.what());
        }
        // If the second open succeeded, its text would be empty and differ from the first message.
        QCOMPARE(again, message);
    }

    // A SQLite file name that names no file, as a typo does: the driver's
    // refusal, and no empty database left behind, unless the string lets the
    // driver make a new file.
    void aMissingSqliteFileIsMadeOnlyWhenAskedFor_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<bool>("made");
        QTest::newRow("nothing said") << QString() << false;
        QTest::newRow("NoCreat=1") << QStringLiteral(";NoCreat=1") << false;
        QTest::newRow("NoCreat=0") << QStringLiteral(";NoCreat=0") << true;
        QTest::newRow("nocreat=0, other case") << QStringLiteral(";nocreat=0") << true;
    }

    void aMissingSqliteFileIsMadeOnlyWhenAskedFor()
    {
        QFETCH(QString, keywords);
        QFETCH(bool, made);
        QTemporaryDir folder;
        // The folder exists and is new for each row, so only the file is missing. The connection
        // is declared later and so is destroyed before the folder is removed.
        const QString file = folder.filePath(QStringLiteral("shpo.sqlite"));
        TADOConnection connection;
        VectorNames tables;
        VectorNames fields;
        QString message;
        try {
            connectCommand(connection, tables, fields, sqliteDriver() + QStringLiteral(";Database=") + file + keywords);
        } catch (const std::exception& error) {
            message = QString::fromUtf8(error.what());
        }
        QCOMPARE(QFileInfo::exists(file), made);
        QCOMPARE(connection.Connected(), made);
        if (made) {
            QCOMPARE(message, QString());
        } else {
            QVERIFY2(message.contains(QStringLiteral("[SQLite]connect failed")), qPrintable(message));
        }
    }

    // A valid string made 100 KB long by an unknown key still connects.
    void aLongStringWithAnUnknownKeyConnects()
    {
        QTemporaryDir folder;
        // NoCreat=0 is needed because x.db does not exist yet; without it the driver would refuse
        // for that reason, whatever the padding.
        const QString string = sqliteDriver() + QStringLiteral(";Database=") + folder.filePath(QStringLiteral("x.db"))
                               + QStringLiteral(";NoCreat=0;Padding=") + QString(100 * 1024, QLatin1Char('p'));
        TADOConnection connection;
        VectorNames tables;
        VectorNames fields;
        connectCommand(connection, tables, fields, string);
        QVERIFY(connection.Connected());
    }
};

KORVALO_TEST_MAIN(TestConnectionStrings, false)
#include "tst_connectionstrings.moc"
