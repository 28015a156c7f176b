#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "support/DriverTest.h"
#include "support/Failure.h"
#include "support/FieldAccess.h"
#include "support/RowSetFixture.h"

#include <QTest>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Many blocks' worth: a write near the top finds most rows unread.
constexpr int kRows = 5000;

std::string nameOf(int id)
{
    char name[16];
    std::snprintf(name, sizeof name, "n%05d", id);
    return name;
}

// What a test expects the table and the rows shown to hold: name by id.
using Rows = std::map<int, std::string>;

Rows initialRows()
{
    Rows rows;
    for (int id = 1; id <= kRows; ++id)
        rows[id] = nameOf(id);
    return rows;
}

Rows tableRows(ScratchDatabase& database)
{
    Rows rows;
    for (const QString& line : rowsOf(database.connection(), "SELECT id, name FROM t ORDER BY id")) {
        const qsizetype tab = line.indexOf(QLatin1Char('|'));
        rows[line.left(tab).toInt()] = line.mid(tab + 1).toStdString();
    }
    return rows;
}

enum class Write { EditName, EditKeyAhead, KeyTaken, EditOrderColumn, Insert, Delete };

} // namespace

Q_DECLARE_METATYPE(Write)

// A write early in a row set of many blocks goes to the data source at
// once; the rest of the rows is read afterwards as before: every row shows
// once, the written row where the user left it with what was written, and
// the table holds exactly what the user did.
class TestEarlyWrites : public QObject {
    Q_OBJECT
private slots:
    void aWriteLeavesTheRowSetWhole_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<Write>("write");
        QTest::newRow("table: post") << true << Write::EditName;
        QTest::newRow("table: key moved past the rows read") << true << Write::EditKeyAhead;
        QTest::newRow("table: a key taken further on, refused") << true << Write::KeyTaken;
        QTest::newRow("table: insert") << true << Write::Insert;
        QTest::newRow("table: delete") << true << Write::Delete;
        QTest::newRow("query: post") << false << Write::EditName;
        QTest::newRow("query: the column it is ordered by") << false << Write::EditOrderColumn;
        QTest::newRow("query: insert") << false << Write::Insert;
        QTest::newRow("query: delete") << false << Write::Delete;
    }

    void aWriteLeavesTheRowSetWhole()
    {
        QFETCH(bool, table);
        QFETCH(Write, write);
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database.exec("INSERT INTO t (id, name) SELECT n, " + perDriver(QStringLiteral("printf('n%05d', n)"),
                                                                        QStringLiteral("'n' || lpad(n::text, 5, '0')"),
                                                                        QStringLiteral("CONCAT('n', LPAD(n, 5, '0'))"))
                                                                  .toStdString()
                      + " FROM " + numbersUpTo(currentDriver(), kRows));
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        std::unique_ptr<TCustomADODataSet> rows;
        if (table) {
            auto named = std::make_unique<TADOTable>(connection);
            named->setTableName(QStringLiteral("t"));
            rows = std::move(named);
        } else {
            auto query = std::make_unique<TADOQuery>(connection);
            query->setSQL({QStringLiteral("SELECT id, name FROM t ORDER BY name")});
            rows = std::move(query);
        }
        rows->open();
        QVERIFY(rows->canModify());
        QVERIFY(!rows->allRowsRead());
        const qsizetype readBefore = rows->recordCount();
        QVERIFY(readBefore < kRows);

        Rows expected = initialRows();
        // The table and the query list the rows by id at first.
        const qsizetype at = 2;
        QCOMPARE(shownText(*rows, at, QStringLiteral("id")), QStringLiteral("3"));
        rows->setRecNo(at);
        std::string written;
        switch (write) {
        case Write::EditName:
        case Write::EditOrderColumn:
            written = write == Write::EditName ? "n00003 edited" : "z after the last";
            rows->edit();
            typeInto(*rows, "name", QString::fromStdString(written));
            rows->post();
            expected[3] = written;
            break;
        case Write::EditKeyAhead:
            rows->edit();
            typeInto(*rows, "id", QString::number(kRows + 100));
            rows->post();
            expected.erase(3);
            expected[kRows + 100] = nameOf(3);
            break;
        case Write::KeyTaken: {
            rows->edit();
            typeInto(*rows, "id", QString::number(kRows));
            QVERIFY(!failure([&] { rows->post(); }).isEmpty());
            rows->cancel();
            break;
        }
        case Write::Insert:
            written = "n00000 new";
            rows->insert();
            typeInto(*rows, "id", QString::number(kRows + 1));
            typeInto(*rows, "name", QString::fromStdString(written));
            rows->post();
            expected[kRows + 1] = written;
            break;
        case Write::Delete:
            rows->remove();
            expected.erase(3);
            break;
        }
        QCOMPARE(tableRows(database), expected);
        // On PostgreSQL the write went through a session of its own, whose
        // commit leaves the grid's cursor alone: the test's, the grid's, and it.
        if (currentDriver() == Driver::PostgreSQL)
            QCOMPARE(database.firstText("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"),
                     std::string("3"));
        // The write did not wait for the rest of the rows, on any driver.
        QVERIFY2(rows->recordCount() < qsizetype(expected.size()), qPrintable(QString::number(rows->recordCount())));

        rows->fetchAll();
        QVERIFY(rows->allRowsRead());
        QCOMPARE(rows->recordCount(), qsizetype(expected.size()));
        Rows shown;
        for (qsizetype row = 0; row < rows->recordCount(); ++row) {
            const int id = shownText(*rows, row, QStringLiteral("id")).toInt();
            QVERIFY2(shown.count(id) == 0, qPrintable(QStringLiteral("id %1 shown twice").arg(id)));
            shown[id] = shownText(*rows, row, QStringLiteral("name")).toStdString();
        }
        QCOMPARE(shown, expected);
        if (write == Write::Delete) {
            QCOMPARE(shownText(*rows, at, QStringLiteral("id")), QStringLiteral("4"));
        } else if (write == Write::Insert || write == Write::EditKeyAhead) {
            QCOMPARE(shownText(*rows, at, QStringLiteral("id")),
                     QString::number(write == Write::Insert ? kRows + 1 : kRows + 100));
        } else {
            QCOMPARE(shownText(*rows, at, QStringLiteral("id")), QStringLiteral("3"));
            QCOMPARE(shownText(*rows, at, QStringLiteral("name")), QString::fromStdString(expected[3]));
        }
    }
};

KORVALO_DRIVER_TEST_MAIN(TestEarlyWrites)
#include "tst_earlywrites.moc"
