#include "catalogue/TADOTable.h"
#include "data/export/RowsExport.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "support/DriverTest.h"
#include "support/Failure.h"
#include "support/FieldAccess.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kLimit = TCustomADODataSet::kLongValueLimit;
// Ends every value: a cut or a wrong decoding shows at the end.
const std::string kTail = "\u00e9\U0001F600";

// A value of exactly `bytes` bytes that names its row.
std::string valueOf(const std::string& tag, size_t bytes)
{
    return tag + std::string(bytes - tag.size() - kTail.size(), 'x') + kTail;
}

// The server's own expression for valueOf(tag, bytes).
std::string expressionOf(const std::string& tag, size_t bytes)
{
    const std::string filler = std::to_string(bytes - tag.size() - kTail.size());
    return perDriver(QStringLiteral("'%1' || printf('%.*c', %2, 'x') || '%3'"),
                     QStringLiteral("'%1' || repeat('x', %2) || '%3'"),
                     QStringLiteral("CONCAT('%1', REPEAT('x', %2), '%3')"))
        .arg(QString::fromStdString(tag), QString::fromStdString(filler), QString::fromStdString(kTail))
        .toStdString();
}

QString longText()
{
    return perDriver(QStringLiteral("TEXT"), QStringLiteral("text"), QStringLiteral("LONGTEXT"));
}

// Rows 1 to 3 hold a short value, one of the limit's size and one past it.
const std::vector<std::pair<std::string, size_t>> kSizes{{"r1:", 20}, {"r2:", kLimit}, {"r3:", kLimit + 1}};

void createTables(ScratchDatabase& database)
{
    const std::string text = longText().toStdString();
    database.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body " + text + ")");
    database.exec("CREATE TABLE echo (label " + text + ", body " + text + ")");
    // All text and no key, as a table loaded from a CSV file is.
    database.exec("CREATE TABLE staging (label " + text + ", body " + text + ")");
    if (currentDriver() == Driver::PostgreSQL) {
        database.exec("CREATE TABLE parts (label text, body text) PARTITION BY LIST (label)");
        database.exec("CREATE TABLE parts_low PARTITION OF parts FOR VALUES IN ('r1:', 'r2:')");
        database.exec("CREATE TABLE parts_high PARTITION OF parts FOR VALUES IN ('r3:')");
    } else if (currentDriver() == Driver::MariaDB) {
        // A partitioning column cannot be text: the ids tell the rows apart.
        database.exec("CREATE TABLE parts (label VARCHAR(10), body LONGTEXT) PARTITION BY KEY (label) PARTITIONS 2");
    }
    for (size_t row = 0; row < kSizes.size(); ++row) {
        const std::string id = std::to_string(row + 1);
        const std::string value = expressionOf(kSizes[row].first, kSizes[row].second);
        database.exec("INSERT INTO notes VALUES (" + id + ", " + value + ")");
        database.exec("INSERT INTO staging VALUES ('" + kSizes[row].first + "', " + value + ")");
        if (currentDriver() != Driver::SQLite)
            database.exec("INSERT INTO parts VALUES ('" + kSizes[row].first + "', " + value + ")");
    }
}

QString sizeText(size_t bytes)
{
    return QStringLiteral("%1 bytes").arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(bytes)));
}

// The CSV text of rows of one value each under the title.
QByteArray csvOf(const QString& title, const std::vector<std::string>& values)
{
    QByteArray csv = title.toUtf8() + "\r\n";
    for (const std::string& value : values)
        csv += QByteArray::fromStdString(value) + "\r\n";
    return csv;
}

} // namespace

// Long text comes with its rows, so that every value a result shows can be
// copied, viewed and saved whole whatever the result's shape, up to the
// limit held per value; past it, a row that cannot be found again gives a
// message naming the value's size and the limit, never another value.
class TestHeldLongText : public QObject {
    Q_OBJECT
private slots:
    void everyValueOfEveryShapeIsHadWhole_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("field");
        // Whether the field is long text on this driver: other text is held
        // whole at any size.
        QTest::addColumn<bool>("limited");
        // Whether a value past the limit is read again, whole, from its
        // row: where the row set tells its rows apart.
        QTest::addColumn<bool>("readAgain");
        // Whether the statement may run again, so that saving reads every
        // value anew, whole.
        QTest::addColumn<bool>("runsAgain");
        const bool sqlite = currentDriver() == Driver::SQLite;
        const bool mariadb = currentDriver() == Driver::MariaDB;

        QTest::newRow("an expression") << QString()
                                       << perDriver(QStringLiteral("SELECT id, body || '' AS v FROM notes ORDER BY id"),
                                                    QStringLiteral("SELECT id, body || '' AS v FROM notes ORDER BY id"),
                                                    QStringLiteral("SELECT id, CONCAT(body, '') AS v FROM notes ORDER BY id"))
                                       << "v" << !sqlite << false << true;
        QTest::newRow("a join") << QString()
                                << "SELECT a.body FROM notes a JOIN notes b ON b.id = a.id ORDER BY a.id" << "body"
                                << true << false << true;
        QTest::newRow("the key left out")
            << QString() << "SELECT body FROM notes ORDER BY id" << "body" << true << false << true;
        // SQLite's row identifier finds a row of any table.
        QTest::newRow("a keyless all-text table") << "staging" << QString() << "body" << true << sqlite << true;
        if (!sqlite)
            QTest::newRow("a partitioned keyless table") << "parts" << QString() << "body" << true << mariadb << true;
        // SQLite's driver gives no rows for RETURNING.
        if (sqlite)
            return;
        QTest::newRow("a RETURNING result")
            << QString()
            << "INSERT INTO echo (label, body) SELECT label, body FROM staging ORDER BY label RETURNING label, body"
            << "body" << true << false << false;
        QTest::newRow("a RETURNING result within the limit")
            << QString()
            << "INSERT INTO echo (label, body) SELECT label, body FROM staging WHERE label < 'r3' ORDER BY label "
               "RETURNING label, body"
            << "body" << true << false << false;
    }

    void everyValueOfEveryShapeIsHadWhole()
    {
        QFETCH(QString, table);
        QFETCH(QString, sql);
        QFETCH(QString, field);
        QFETCH(bool, limited);
        QFETCH(bool, readAgain);
        QFETCH(bool, runsAgain);
        ScratchDatabase database;
        createTables(database);
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        std::unique_ptr<TCustomADODataSet> rows;
        if (table.isEmpty()) {
            auto query = std::make_unique<TADOQuery>(connection);
            query->setSQL({sql});
            rows = std::move(query);
        } else {
            auto named = std::make_unique<TADOTable>(connection);
            named->setTableName(table);
            rows = std::move(named);
        }
        rows->open();
        rows->fetchAll();
        const TField& body = fieldNamed(*rows, field);
        const bool returning = !runsAgain && rows->recordCount() == 2;
        const size_t count = returning ? 2 : kSizes.size();
        QCOMPARE(rows->recordCount(), qsizetype(count));

        // A table's rows come in no stated order: each row is found by its
        // label or id.
        std::vector<std::string> expected(count);
        for (qsizetype row = 0; row < rows->recordCount(); ++row) {
            size_t size = size_t(row);
            if (!table.isEmpty())
                size = size_t(std::stoi(rows->cell(row, fieldNamed(*rows, QStringLiteral("label"))).value()->substr(1)) - 1);
            const auto& [tag, bytes] = kSizes.at(size);
            expected[size_t(row)] = valueOf(tag, bytes);
            if (limited && !readAgain && bytes > kLimit) {
                const QString message = failure([&] { rows->wholeValue(row, body); });
                QVERIFY2(message.contains(sizeText(bytes)) && message.contains(sizeText(kLimit)), qPrintable(message));
            } else {
                const CellValue whole = rows->wholeValue(row, body);
                QVERIFY(whole);
                QCOMPARE(whole->size(), bytes);
                QVERIFY(*whole == expected[size_t(row)]);
            }
        }

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("rows.csv"));
        const RowProgress keepGoing = [](qsizetype, qsizetype, bool) { return true; };
        const bool pastTheLimit = count == kSizes.size() && limited && !readAgain;
        if (!runsAgain && pastTheLimit) {
            const QString message = failure([&] { saveRowsAsCsv(*rows, path, keepGoing); });
            QVERIFY2(message.contains(sizeText(kLimit + 1)) && message.contains(QStringLiteral("Nothing was saved")),
                     qPrintable(message));
            QVERIFY(!QFile::exists(path));
            return;
        }
        QVERIFY(saveRowsAsCsv(*rows, path, keepGoing));
        if (table.isEmpty() && rows->fieldCount() == 1) {
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll() == csvOf(field, expected));
            return;
        }
        // Every expected value is a whole field of the file, once.
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray csv = saved.readAll();
        for (const std::string& value : expected)
            QCOMPARE(csv.count(("," + value + "\r\n").c_str()) + csv.count(("\r\n" + value + ",").c_str()), qsizetype(1));
    }

    // A row written keeps its value past the limit marked as not held, so
    // that the empty text standing in for it is never taken for the value.
    void aValuePastTheLimitStaysUnheldAfterAnEdit()
    {
        ScratchDatabase database;
        createTables(database);
        database.exec("ALTER TABLE notes ADD COLUMN name VARCHAR(10)");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOQuery query(connection);
        // SQLite's expressions are no long text: there the column itself,
        // whose alias its driver does not trace back.
        query.setSQL({perDriver(QStringLiteral("SELECT id, name, body AS v FROM notes ORDER BY id"),
                                QStringLiteral("SELECT id, name, body || '' AS v FROM notes ORDER BY id"),
                                QStringLiteral("SELECT id, name, CONCAT(body, '') AS v FROM notes ORDER BY id"))});
        query.open();
        QVERIFY(query.canModify());
        query.setRecNo(2);
        query.edit();
        typeInto(query, "name", QStringLiteral("edited"));
        query.post();
        QCOMPARE(database.firstText("SELECT name FROM notes WHERE id = 3"), std::string("edited"));
        const TField& value = fieldNamed(query, QStringLiteral("v"));
        const QString message = failure([&] { query.wholeValue(2, value); });
        QVERIFY2(message.contains(sizeText(kLimit + 1)), qPrintable(message));
        QVERIFY(query.wholeValue(1, value) == valueOf("r2:", kLimit));
    }
};

KORVALO_DRIVER_TEST_MAIN(TestHeldLongText)
#include "tst_heldlongtext.moc"
