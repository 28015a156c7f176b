#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "support/DriverTest.h"
#include "support/Failure.h"
#include "support/FieldAccess.h"
#include "support/RowSetFixture.h"

#include <QTest>

#include <cstdlib>
#include <map>

namespace {

// Decimal megabytes: 10,000,000, not 10,485,760. The SQL below halves it for hex digits, so it has
// to stay even.
constexpr int kTenMegabytes = 10 * 1000 * 1000;

// Column types per driver. "txt" is a plain text column: SQLite and
// PostgreSQL let it hold 10 MB, which it reads in growing buffers.
struct Types {
    const char* txt;
    const char* memo;
    const char* bin;
    const char* timestamp;
    // An SQL expression with %1 for the column, giving bytes rather than characters. SQLite's
    // length() of a text stops at the first NUL, hence the cast to BLOB.
    const char* byteLength;
};

Types types()
{
    switch (currentDriver()) {
    case Driver::SQLite: return {"VARCHAR(20)", "TEXT", "BLOB", "TIMESTAMP", "length(CAST(%1 AS BLOB))"};
    case Driver::PostgreSQL: return {"VARCHAR", "TEXT", "BYTEA", "TIMESTAMP", "octet_length(%1)"};
    case Driver::MariaDB: return {"VARCHAR(10000)", "LONGTEXT", "LONGBLOB", "DATETIME(6)", "LENGTH(%1)"};
    }
    // Reached only for a driver without a case above; the pointers are then null and must not be
    // used.
    return {};
}

// SQL for the longest values: "txt, memo, bin" of 10 MB each, texts of "x"
// (MariaDB's plain text column holds 10000 characters).
std::string longestValues()
{
    const std::string n = std::to_string(kTenMegabytes);
    switch (currentDriver()) {
    case Driver::SQLite: {
        // hex() writes two digits per byte, so 5,000,000 zero bytes become 10,000,000 characters
        // '0', which replace() turns into 'x'.
        const std::string text = "replace(hex(zeroblob(" + std::to_string(kTenMegabytes / 2) + ")), '0', 'x')";
        return text + ", " + text + ", randomblob(" + n + ")";
    }
    case Driver::PostgreSQL:
        // 'ab' repeated 10,000,000 times is 20,000,000 hex digits, which decode() packs into
        // 10,000,000 bytes.
        return "repeat('x', " + n + "), repeat('x', " + n + "), decode(repeat('ab', " + n + "), 'hex')";
    case Driver::MariaDB:
        return "REPEAT('x', 10000), REPEAT('x', " + n + "), REPEAT(0xAB, " + n + ")";
    }
    return {};
}

// Rows of hostile values, each "id, txt, memo, bin, big, dbl, num, d, ts";
// a data source may refuse some of them.
std::vector<std::string> hostileRows()
{
    // These rows are tried on every driver: an ordinary one, all NULL, the longest values, then
    // the limits of the number and date types. The long run of nines has 28 digits before the
    // point and 10 after it, which fills DECIMAL(38, 10) exactly.
    std::vector<std::string> rows = {
        "1, 'plain', 'memo', NULL, 1, 1.5, 1.25, '2024-01-31', '2024-01-31 13:45:00'",
        "2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
        "3, " + longestValues() + ", 0, 0, 0, NULL, NULL",
        "4, 'max', NULL, NULL, 9223372036854775807, 1.7976931348623157e308, "
        "9999999999999999999999999999.9999999999, '9999-12-31', '9999-12-31 23:59:59.999999'",
        "5, 'min', NULL, NULL, -9223372036854775808, -1.7976931348623157e308, "
        "-9999999999999999999999999999.9999999999, '0001-01-01', '0001-01-01 00:00:00'",
        "6, 'tiny', NULL, NULL, -1, 4.9406564584124654e-324, 0.0000000001, '2000-02-29', '2000-02-29 00:00:00.000001'",
        "7, '\U0001F4E6 Größe Ελληνικά', NULL, NULL, 0, -0.0, -0.0, NULL, NULL",
    };
    switch (currentDriver()) {
    case Driver::SQLite:
        // SQLite does not enforce the declared column types, so texts that are no date or time can
        // be stored in d and ts.
        rows.push_back("8, 'a' || char(0) || 'b', 'a' || char(0) || 'b', x'00ff00', 0, 0, 0, '2024-13-45', 'not a time'");
        // The bytes are invalid UTF-8: C3 opens a two-byte sequence but 28 cannot continue it, and
        // FF never occurs in UTF-8.
        rows.push_back("9, CAST(x'C328FF41' AS TEXT), CAST(x'C328FF41' AS TEXT), NULL, 0, 0, 0, 'x', ''");
        break;
    case Driver::PostgreSQL:
        // PostgreSQL has infinities for dates and timestamps as well as for doubles, and NaN even
        // for decimals.
        rows.push_back("8, 'inf', NULL, '\\x00ff00', 0, 'Infinity', 'NaN', 'infinity', '-infinity'");
        rows.push_back("9, 'bc', NULL, NULL, 0, 'NaN', 0, '4713-01-01 BC', '4713-01-01 00:00:00 BC'");
        break;
    case Driver::MariaDB:
        // Zero dates are no calendar dates; whether MariaDB takes them depends on its SQL mode,
        // and a refusal is merely counted.
        rows.push_back("8, CONCAT('a', CHAR(0), 'b'), CONCAT('a', CHAR(0), 'b'), 0x00ff00, 0, 0, 0, '0000-00-00', "
                       "'0000-00-00 00:00:00'");
        break;
    }
    return rows;
}

// Must match the DEFAULT of after_ in init(), which is what the untouched column is compared with.
const QString neighbour = QStringLiteral("neighbour");

} // namespace

// Cells that are hard to show or to write: NUL bytes, 10 MB texts and blobs,
// extreme numbers and dates, invalid UTF-8. Each is shown or refused; no
// neighbour cell ever changes.
class TestHostileValues : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<TADOConnection> connection;
    std::unique_ptr<TADOTable> table;
    // The counters run on through all tests, because QTest uses one object for them; init() leaves
    // them alone and cleanupTestCase() prints the totals.
    int shown = 0;
    int refusedByDataSource = 0;
    int written = 0;
    int refusedWrites = 0;

    // Everything but the neighbour column, long values by their length.
    QStringList signature()
    {
        // Lengths keep the 10 MB values out of the compared strings, so those columns are compared
        // by size and the others by value. The rows are sorted by id because the lists are
        // compared position by position.
        const Types t = types();
        const auto bytes = [&](const char* column) { return QString::fromLatin1(t.byteLength).arg(QLatin1String(column)).toStdString(); };
        return rowsOf(database->connection(), "SELECT id, " + bytes("txt") + ", " + bytes("memo") + ", " + bytes("bin")
                                                  + ", big, dbl, num, d, ts FROM v ORDER BY id");
    }

    void reopen()
    {
        // Rows inserted over the other connection show up only after a new open, and fetchAll()
        // makes recordCount() final.
        table->close();
        table->open();
        table->fetchAll();
    }

private slots:
    void init()
    {
        const Types t = types();
        database = std::make_unique<ScratchDatabase>();
        // after_ is left out of every INSERT, so each row gets the default. It stays the last
        // column, because a later check expects each row's text to end with it.
        database->exec(std::string("CREATE TABLE v (id INTEGER PRIMARY KEY, txt ") + t.txt + ", memo " + t.memo
                       + ", bin " + t.bin + ", big BIGINT, dbl DOUBLE PRECISION, num DECIMAL(38, 10), d DATE, ts "
                       + t.timestamp + ", after_ VARCHAR(20) DEFAULT 'neighbour')");
        connection = std::make_unique<TADOConnection>();
        connection->setConnectionString(database->connectionString());
        table = std::make_unique<TADOTable>(*connection);
        table->setTableName(QStringLiteral("v"));
    }

    void cleanup()
    {
        // Released in the reverse order of creation: the table uses the connection, and the
        // connection uses the database.
        table.reset();
        connection.reset();
        database.reset();
    }

    void cleanupTestCase()
    {
        qInfo("hostile values: %d cells shown (%d rows refused by the data source); %d writes stored, %d refused",
              shown, refusedByDataSource, written, refusedWrites);
    }

    // Every cell shows (or says it holds a long value) without touching its
    // neighbours; an edit of the neighbour leaves every hostile value as it is.
    void hostileCellsShowAndSurviveAnEditBesideThem()
    {
        for (const std::string& row : hostileRows()) {
            try {
                database->exec("INSERT INTO v (id, txt, memo, bin, big, dbl, num, d, ts) VALUES (" + row + ")");
            } catch (const std::exception& error) {
                qInfo("refused by the data source: %s", error.what());
                ++refusedByDataSource;
            }
        }
        reopen();
        const QStringList stored = rowsOf(database->connection(), "SELECT id, txt, big, dbl, num, d, ts FROM v");
        QCOMPARE(table->recordCount(), stored.size());
        // Text and integers show as stored; NULL shows empty in every typed
        // column. The key shows, so every row below can be found by it.
        std::map<QString, QStringList> storedById;
        for (const QString& line : stored)
            storedById[line.section(QLatin1Char('|'), 0, 0)] = line.split(QLatin1Char('|'));
        const QStringList shownAsStored = {QStringLiteral("txt"), QStringLiteral("big")};
        const QStringList typed = {QStringLiteral("txt"), QStringLiteral("big"), QStringLiteral("dbl"),
                                   QStringLiteral("num"), QStringLiteral("d"),   QStringLiteral("ts")};
        for (qsizetype row = 0; row < table->recordCount(); ++row) {
            const QString id = shownText(*table, row, QStringLiteral("id"));
            QVERIFY2(storedById.count(id), qPrintable("the key shows: " + id));
            const QStringList& values = storedById[id];
            for (qsizetype column = 0; column < typed.size(); ++column) {
                const QString& name = typed[column];
                const QString text = shownText(*table, row, name);
                const QString value = values.value(column + 1);
                ++shown;
                if (value == QLatin1String("NULL"))
                    QCOMPARE(text, QString());
                else if (shownAsStored.contains(name))
                    QCOMPARE(text, value);
            }
            QCOMPARE(shownText(*table, row, QStringLiteral("after_")), neighbour);
        }
        // The stored texts are the driver's own, short ones whole.
        for (const QString& line : stored) {
            const QString id = line.section(QLatin1Char('|'), 0, 0);
            qsizetype row = 0;
            while (row < table->recordCount() && shownText(*table, row, QStringLiteral("id")) != id)
                ++row;
            QVERIFY(row < table->recordCount());
            const CellView big = table->cell(row, fieldNamed(*table, QStringLiteral("big")));
            QCOMPARE(QString::fromStdString(big.value().value_or("NULL")), line.section(QLatin1Char('|'), 2, 2));
        }

        // A write proves its row by every value shown, so a row whose shown
        // value is not what is stored (a NUL byte on SQLite) is refused and
        // left as it is. MariaDB's zero dates compare in the server's text,
        // PostgreSQL's infinite and BC dates are read and sent in it.
        QStringList refused;
        const QStringList expectedRefusals = currentDriver() == Driver::SQLite ? QStringList{"8"} : QStringList{};
        const QStringList before = signature();
        for (qsizetype row = 0; row < table->recordCount(); ++row) {
            table->setRecNo(row);
            table->edit();
            table->setFieldValue(fieldNamed(*table, QStringLiteral("after_")), std::string("edited"));
            const QString id = shownText(*table, row, QStringLiteral("id"));
            const QString message = failure([&] { table->post(); });
            if (!message.isEmpty()) {
                refused << id;
                table->cancel();
            }
        }
        QCOMPARE(refused, expectedRefusals);
        QCOMPARE(signature(), before);
        QStringList neighbours;
        for (int number = 1; number <= 9; ++number) {
            const QString id = QString::number(number);
            const std::string after = database->firstText("SELECT after_ FROM v WHERE id = " + id.toStdString());
            if (after != "<no row>")
                neighbours << QString::fromStdString(after);
        }
        QCOMPARE(neighbours.size(), table->recordCount());
        for (qsizetype index = 0; index < neighbours.size(); ++index) {
            const QString id = QString::number(index + 1);
            QCOMPARE(neighbours[index], refused.contains(id) ? neighbour : QStringLiteral("edited"));
        }
        reopen();
        QCOMPARE(signature(), before);
    }

    // What each driver stores for a typed value, as the data source gives it
    // back, or "refused" where the write must fail and change nothing. SQLite
    // keeps what does not fit a column's type in another type.
    void hostileValuesAreStoredOrRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("stored");
        const auto per = [](const char* sqlite, const char* postgres, const char* mariadb) {
            switch (currentDriver()) {
            case Driver::SQLite: return QString::fromUtf8(sqlite);
            case Driver::PostgreSQL: return QString::fromUtf8(postgres);
            case Driver::MariaDB: return QString::fromUtf8(mariadb);
            }
            return QString();
        };
        // The value read back as it was typed (invalid UTF-8 read as text).
        const char* typed = "<as typed>";
        const QString same = QString::fromLatin1(typed);
        QTest::newRow("NUL byte") << "txt" << QByteArray("a\0b", 3) << per("refused", "refused", typed);
        QTest::newRow("NUL in a memo") << "memo" << QByteArray("\0\0", 2) << per("refused", "refused", typed);
        QTest::newRow("invalid UTF-8") << "txt" << QByteArray("\xC3\x28\xFF") << per(typed, "refused", "refused");
        QTest::newRow("emoji") << "txt" << QByteArray("\xF0\x9F\x93\xA6") << same;
        QTest::newRow("100 KB text") << "txt" << QByteArray(100000, 'y') << per(typed, typed, "refused");
        QTest::newRow("100 KB memo") << "memo" << QByteArray(100000, 'y') << same;
        QTest::newRow("quote and semicolon") << "txt" << QByteArray("'; DELETE FROM v; --") << same;
        QTest::newRow("largest bigint") << "big" << QByteArray("9223372036854775807") << same;
        QTest::newRow("smallest bigint") << "big" << QByteArray("-9223372036854775808") << same;
        QTest::newRow("bigint overflow") << "big" << QByteArray("9223372036854775808")
                                         << per("9.22337203685478e+18", "refused", "refused");
        QTest::newRow("not a number") << "big" << QByteArray("12abc") << per(typed, "refused", "refused");
        QTest::newRow("largest double") << "dbl" << QByteArray("1.7976931348623157e308")
                                        << per("1.7976931348623157e+308", "1.7976931348623157e+308",
                                               "1.7976931348623157e+308");
        QTest::newRow("double overflow") << "dbl" << QByteArray("1e309") << per("inf", "refused", "refused");
        QTest::newRow("subnormal") << "dbl" << QByteArray("4.9406564584124654e-324")
                                   << per("5e-324", "5e-324", "5e-324");
        QTest::newRow("38 digits") << "num" << QByteArray("9999999999999999999999999999.9999999999")
                                    << per("1.0e+28", typed, typed);
        QTest::newRow("decimal overflow") << "num" << QByteArray("1e40") << per("1.0e+40", "refused", "refused");
        QTest::newRow("first date") << "d" << QByteArray("0001-01-01") << same;
        QTest::newRow("last date") << "d" << QByteArray("9999-12-31") << same;
        QTest::newRow("no such date") << "d" << QByteArray("2023-02-29") << per(typed, "refused", "refused");
        QTest::newRow("last moment") << "ts" << QByteArray("9999-12-31 23:59:59.999999") << same;
    }

    void hostileValuesAreStoredOrRefused()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, value);
        QFETCH(QString, stored);
        if (stored == QLatin1String("<as typed>"))
            stored = QString::fromUtf8(value);
        database->exec("INSERT INTO v (id, txt, memo, big) VALUES (1, 'before', 'memo', 5), (2, 'other', 'memo', 6)");
        reopen();
        const QStringList before = rowsOf(database->connection(), "SELECT * FROM v ORDER BY id");
        table->setRecNo(0);
        table->edit();
        table->setFieldValue(fieldNamed(*table, field), value.toStdString());
        QString refusal;
        try {
            table->post();
        } catch (const std::exception& error) {
            refusal = QString::fromUtf8(error.what());
        }
        const std::string column = field.toStdString();
        // The SQLite driver's text of a double has 15 digits; its printf has all.
        const bool dbl = field == QLatin1String("dbl");
        const std::string read = dbl && currentDriver() == Driver::SQLite ? "printf('%!.20e', dbl)" : column;
        const QString now = rowsOf(database->connection(), "SELECT " + read + " FROM v WHERE id = 1").value(0);
        if (stored == QLatin1String("refused")) {
            ++refusedWrites;
            QVERIFY2(!refusal.isEmpty(), qPrintable("stored: " + now.left(80)));
            QCOMPARE(table->state(), TDataSet::State::Edit);
            table->cancel();
            QCOMPARE(rowsOf(database->connection(), "SELECT * FROM v ORDER BY id"), before);
            return;
        }
        ++written;
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        if (dbl) {
            QCOMPARE(std::strtod(now.toLatin1().constData(), nullptr), std::strtod(stored.toLatin1().constData(), nullptr));
        } else {
            QCOMPARE(now.left(200), stored.left(200));
            QCOMPARE(now.size(), stored.size());
        }
        const QStringList after = rowsOf(database->connection(), "SELECT * FROM v ORDER BY id");
        QCOMPARE(after.size(), 2);
        QCOMPARE(after.value(1), before.value(1));
        QVERIFY(after.value(0).endsWith(QLatin1Char('|') + neighbour));
        // What the data set holds now is what the data source stored.
        QCOMPARE(QString::fromStdString(table->cell(table->recNo(), fieldNamed(*table, field)).value().value_or("NULL")),
                 stored);
    }
};

KORVALO_DRIVER_TEST_MAIN(TestHostileValues)
#include "tst_hostilevalues.moc"
