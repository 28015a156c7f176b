#include "data/export/RowsExport.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "support/DriverTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Longer than any fetch buffer, so that it is read in parts; the quotes and
// the comma make it quoted in the file.
std::string longText()
{
    std::string text;
    while (text.size() < 20'000)
        text += "part " + std::to_string(text.size()) + " \u00e9";
    return text + ", \"end\"";
}

std::string quotedLong()
{
    std::string text = longText();
    std::string quoted = "\"";
    for (char character : text) {
        if (character == '"')
            quoted += '"';
        quoted += character;
    }
    return quoted + "\"";
}

const char* longType()
{
    switch (currentDriver()) {
    case Driver::PostgreSQL:
        return "TEXT";
    case Driver::MariaDB:
        return "LONGTEXT";
    case Driver::SQLite:
        break;
    }
    return "TEXT";
}

QByteArray savedText(TADOQuery& query)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rows.csv"));
    if (!saveRowsAsCsv(query, path, [](qsizetype, qsizetype, bool) { return true; }))
        return "<cancelled>";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<no file>";
    return file.readAll();
}

} // namespace

// Saving reads the result once more from the data source, so results whose
// long values have no row key behind them are saved whole, and the file holds
// what is stored, not what is being typed.
class TestExportReread : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<TADOConnection> connection;
    std::unique_ptr<TADOQuery> query;

    void openQuery(const QString& sql)
    {
        query->close();
        query->setSQL({sql});
        query->open();
    }

private slots:
    void initTestCase()
    {
        database = std::make_unique<ScratchDatabase>();
        // No key: no row of it can be looked up again.
        database->exec(std::string("CREATE TABLE products (n INTEGER, category VARCHAR(10), description ")
                       + longType() + ")");
        database->exec("INSERT INTO products VALUES (1, 'b', '" + longText() + "')");
        database->exec("INSERT INTO products VALUES (2, 'a', 'short')");
        database->exec("INSERT INTO products VALUES (3, 'a', NULL)");
        database->exec("CREATE TABLE parts (id INTEGER PRIMARY KEY, product INTEGER)");
        database->exec("INSERT INTO parts VALUES (1, 2), (2, 1)");
        database->exec(std::string("CREATE TABLE notes (id INTEGER PRIMARY KEY, name VARCHAR(20), body ")
                       + longType() + ")");
        database->exec("INSERT INTO notes VALUES (1, 'stored', 'first body'), (2, NULL, NULL)");
        connection = std::make_unique<TADOConnection>();
        connection->setConnectionString(database->connectionString());
        query = std::make_unique<TADOQuery>(*connection);
    }

    void cleanupTestCase()
    {
        query.reset();
        connection.reset();
        database.reset();
    }

    void resultsWithoutRowKeysAreSavedWhole_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray big = QByteArray::fromStdString(quotedLong());
        QTest::newRow("keyless table, computed column")
            << QStringLiteral("SELECT upper(category) AS cat, description FROM products ORDER BY n")
            << "cat,description\r\nB," + big + "\r\nA,short\r\nA,\r\n";
        QTest::newRow("grouped")
            << QStringLiteral("SELECT category, max(description) AS d FROM products GROUP BY category ORDER BY category")
            << "category,d\r\na,short\r\nb," + big + "\r\n";
        QTest::newRow("join")
            << QStringLiteral("SELECT p.id, d.description FROM parts p JOIN products d ON d.n = p.product ORDER BY p.id")
            << "id,description\r\n1,short\r\n2," + big + "\r\n";
    }

    void resultsWithoutRowKeysAreSavedWhole()
    {
        QFETCH(QString, sql);
        QFETCH(QByteArray, expected);
        openQuery(sql);
        const QByteArray saved = savedText(*query);
        QVERIFY2(saved == expected, saved.left(300).constData());
    }

    // The row being edited keeps its typed values in the grid while the file
    // gets the stored ones; the data set stays in its edit.
    void aRowBeingEditedIsSavedAsStored()
    {
        openQuery(QStringLiteral("SELECT id, name, body FROM notes ORDER BY id"));
        query->setRecNo(0);
        query->edit();
        query->setFieldValue(query->fields(1), std::string("typed"));
        QCOMPARE(savedText(*query), QByteArray("id,name,body\r\n1,stored,first body\r\n2,,\r\n"));
        QCOMPARE(query->state(), TDataSet::State::Edit);
        QCOMPARE(query->cell(0, query->fields(1)).value(), CellValue("typed"));
        query->cancel();
    }
};

KORVALO_DRIVER_TEST_MAIN(TestExportReread)

#include "tst_exportreread.moc"
