#include "core/Exception.h"
#include "data/export/RowsExport.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "odbc/Connection.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"
#include "support/ProcessMemory.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The sanitizer build runs ten times slower; a tenth of the rows shows the same.
#if defined(__SANITIZE_ADDRESS__)
constexpr int bigRows = 100'000;
constexpr bool measuresMemory = false;
#else
constexpr int bigRows = 1'000'000;
constexpr bool measuresMemory = true;
#endif

// Rows after the generated ones with values that need quoting.
const char* const awkwardNames[] = {"comma, \"quoted\"", "line\nbreak", "cr\r\nlf", "\u00e9t\u00e9 \U0001F600", ""};

// Generates the rows on the server, which is quicker than sending them.
std::string fillSql(Driver driver, int rows)
{
    const std::string numbers = numbersUpTo(driver, rows);
    switch (driver) {
    case Driver::SQLite:
        return "INSERT INTO big SELECT n, 'name ' || n, n * 0.25, date('2000-01-01', '+' || (n % 9000) || ' days'), "
               "CASE WHEN n % 7 = 0 THEN NULL ELSE n % 100 END FROM " + numbers;
    case Driver::PostgreSQL:
        return "INSERT INTO big SELECT n, 'name ' || n, n * 0.25, DATE '2000-01-01' + (n % 9000), "
               "CASE WHEN n % 7 = 0 THEN NULL ELSE n % 100 END FROM " + numbers;
    case Driver::MariaDB:
        return "INSERT INTO big SELECT n, CONCAT('name ', n), n * 0.25, "
               "DATE_ADD('2000-01-01', INTERVAL n % 9000 DAY), CASE WHEN n % 7 = 0 THEN NULL ELSE n % 100 END "
               "FROM " + numbers;
    }
    return {};
}

std::string sqlLiteral(const std::string& text)
{
    std::string sql = "'";
    for (char character : text) {
        sql += character;
        if (character == '\'')
            sql += '\'';
    }
    return sql + "'";
}

// The table's rows as JSON arrays of texts, one per line, NULL as "".
void writeReference(odbc::Connection& connection, const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    odbc::Statement statement(connection);
    statement.execDirect("SELECT * FROM big ORDER BY id");
    const int columns = statement.numResultCols();
    while (statement.fetch()) {
        QJsonArray row;
        for (int column = 1; column <= columns; ++column)
            row.append(QString::fromStdString(statement.text(SQLUSMALLINT(column)).value_or(std::string())));
        file.write(QJsonDocument(row).toJson(QJsonDocument::Compact) + '\n');
    }
}

// Python's csv module reads the file back; the title line and every row must
// match the reference, in order. Returns its complaint, empty when all match.
QString compareWithPython(const QString& csvPath, const QString& referencePath, const QString& titles)
{
    const QString script = QStringLiteral(R"(
import csv, json, sys
csv.field_size_limit(sys.maxsize)
with open(sys.argv[1], newline='', encoding='utf-8') as saved, open(sys.argv[2], encoding='utf-8') as reference:
    rows = csv.reader(saved, strict=True)
    if next(rows) != sys.argv[3].split(','):
        sys.exit('title line differs')
    count = 0
    for count, (row, line) in enumerate(zip(rows, reference), 1):
        if row != json.loads(line):
            sys.exit('row %d differs: %r %r' % (count, row, line))
    if next(rows, None) is not None or reference.readline():
        sys.exit('row counts differ after %d rows' % count)
    print(count)
)");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, csvPath, referencePath, titles});
    if (!python.waitForFinished(600'000))
        return QStringLiteral("python did not finish");
    if (python.exitCode() != 0)
        return QString::fromUtf8(python.readAllStandardError());
    return {};
}

// A key of a connection string, braces taken off.
QString connectionKey(const QString& connectionString, const QString& key)
{
    for (const QString& part : connectionString.split(QLatin1Char(';'))) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals > 0 && part.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            QString value = part.mid(equals + 1).trimmed();
            if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// Loads the CSV file into table t2 with the data source's own client and
// loader; returns its complaint, empty when it loaded.
QString loadWithClient(Driver driver, const QString& connectionString, const QString& csvPath)
{
    const auto key = [&](const char* name) { return connectionKey(connectionString, QString::fromLatin1(name)); };
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    switch (driver) {
    case Driver::SQLite:
        client.start(QStringLiteral("sqlite3"),
                     {key("Database"), QStringLiteral(".import --csv --skip 1 %1 t2").arg(csvPath)});
        break;
    case Driver::PostgreSQL:
        environment.insert(QStringLiteral("PGPASSWORD"), key("PWD"));
        client.setProcessEnvironment(environment);
        client.start(QStringLiteral("psql"),
                     {QStringLiteral("-h"), key("SERVER"), QStringLiteral("-p"), key("PORT"), QStringLiteral("-U"),
                      key("UID"), QStringLiteral("-d"), key("DATABASE"), QStringLiteral("-v"),
                      QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                      QStringLiteral("\\copy t2 FROM '%1' CSV HEADER").arg(csvPath)});
        break;
    case Driver::MariaDB:
        environment.insert(QStringLiteral("MYSQL_PWD"), key("PWD"));
        client.setProcessEnvironment(environment);
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--local-infile=1"), QStringLiteral("-h"), key("SERVER"), QStringLiteral("-P"),
                      key("PORT"), QStringLiteral("-u"), key("UID"), key("DATABASE"), QStringLiteral("-e"),
                      QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE t2 CHARACTER SET utf8mb4 "
                                     "FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' ESCAPED BY '' "
                                     "LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES")
                          .arg(csvPath)});
        break;
    }
    if (!client.waitForFinished(60'000))
        return QStringLiteral("the client did not finish: ") + client.errorString();
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        return QString::fromUtf8(client.readAllStandardError());
    return {};
}

// Every row of a table in id order, NULL as nullopt.
std::vector<std::vector<std::optional<std::string>>> tableRows(odbc::Connection& connection, const std::string& table)
{
    odbc::Statement statement(connection);
    statement.execDirect("SELECT id, name, note FROM " + table + " ORDER BY id");
    std::vector<std::vector<std::optional<std::string>>> rows;
    while (statement.fetch())
        rows.push_back({statement.text(1), statement.text(2), statement.text(3)});
    return rows;
}

} // namespace

// Saving a result as CSV on every driver: all rows, read back by another CSV
// reader; memory flat, the data set's own rows not read for it; no file after
// a failure or a Cancel.
class TestCsvExport : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<TADOConnection> connection;
    std::unique_ptr<TADOQuery> query;
    int awkwardCount = 0;

    void openBig()
    {
        query->close();
        query->setSQL({QStringLiteral("SELECT * FROM big ORDER BY id")});
        query->open();
    }

private slots:
    void initTestCase()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(40), amount DOUBLE PRECISION, "
                       "born DATE, flag INTEGER)");
        database->exec(fillSql(currentDriver(), bigRows));
        int id = bigRows;
        for (const char* name : awkwardNames)
            database->exec("INSERT INTO big VALUES (" + std::to_string(++id) + ", " + sqlLiteral(name) + ", -1.5, NULL, 0)");
        awkwardCount = int(std::size(awkwardNames));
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

    void everyRowIsSavedAndReadsBack()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("big.csv"));
        const QString reference = folder.filePath(QStringLiteral("reference.jsonl"));
        writeReference(database->connection(), reference);

        qint64 ownPeak = 0;
        // Saving runs the statement once more; a driver that holds a whole
        // result from execute on (MariaDB's) holds that one's too.
        qint64 executePeak = 0;
        if (measuresMemory) {
            query->close();
            malloc_trim(0);
            resetPeakMemory();
            const qint64 closed = qint64(memoryStatus("VmRSS"));
            // The data set's own: every row read and held.
            openBig();
            executePeak = qint64(memoryStatus("VmHWM")) - closed;
            malloc_trim(0);
            resetPeakMemory();
            const qint64 before = qint64(memoryStatus("VmRSS"));
            query->fetchAll();
            ownPeak = qint64(memoryStatus("VmHWM")) - before;
            query->close();
            malloc_trim(0);
        }

        openBig();
        QVERIFY(!query->allRowsRead());
        const qsizetype opened = query->recordCount();
        resetPeakMemory();
        const qint64 before = qint64(memoryStatus("VmRSS"));
        bool fileSeenEarly = false;
        qsizetype reports = 0;
        const bool saved = saveRowsAsCsv(*query, path, [&](qsizetype, qsizetype, bool) {
            ++reports;
            fileSeenEarly = fileSeenEarly || QFile::exists(path);
            return true;
        });
        const qint64 savePeak = qint64(memoryStatus("VmHWM")) - before;
        QVERIFY(saved);
        QVERIFY2(!fileSeenEarly, "the file must appear only when complete");
        QVERIFY(reports > 1);
        // Saving read on a statement of its own and left the data set's
        // reading where it was; the data set reads on from there.
        QCOMPARE(query->recordCount(), opened);
        QVERIFY(!query->allRowsRead());
        query->fetchAll();
        QCOMPARE(query->recordCount(), bigRows + awkwardCount);
        QVERIFY(query->allRowsRead());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("big.csv"), QStringLiteral("reference.jsonl")}));

        if (measuresMemory) {
            qInfo("%s: %d rows, execute %.1f MB peak, data set alone %.1f MB peak, saving %.1f MB peak, file %.1f MB",
                  driverName(currentDriver()), bigRows + awkwardCount, double(executePeak) / 1e6,
                  double(ownPeak) / 1e6, double(savePeak) / 1e6,
                  double(QFileInfo(path).size()) / 1e6);
            // The data set's own rows are not read for saving; the blocks
            // of a streaming driver grow to about a megabyte of values,
            // which its own cache and the buffers hold a few times over.
            QVERIFY2(savePeak - executePeak < 24 * 1024 * 1024,
                     qPrintable(QStringLiteral("saving took %1 bytes beyond an execution's %2 (the data set's own: %3)")
                                    .arg(savePeak - executePeak).arg(executePeak).arg(ownPeak)));
        }
        const QString complaint = compareWithPython(path, reference, QStringLiteral("id,name,amount,born,flag"));
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
    }

    void longTextAndBinaryAreSavedWhole()
    {
        const Driver driver = currentDriver();
        const char* textType = driver == Driver::PostgreSQL ? "TEXT" : driver == Driver::MariaDB ? "LONGTEXT" : "TEXT";
        const char* binaryType = driver == Driver::PostgreSQL ? "BYTEA" : driver == Driver::MariaDB ? "LONGBLOB" : "BLOB";
        database->exec(std::string("CREATE TABLE longs (id INTEGER PRIMARY KEY, note ") + textType + ", data "
                       + binaryType + ")");
        auto bytes = [driver](const std::string& hex) {
            return driver == Driver::PostgreSQL ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'";
        };
        // Longer than any fetch buffer, with quotes, commas and line breaks.
        std::string note;
        for (int line = 0; note.size() < 200'000; ++line)
            note += "line " + std::to_string(line) + ", \"quoted\" \u00e9\U0001F600\r\n";
        std::string hex;
        for (int byte = 0; byte < 256 * 40; ++byte) {
            hex += "0123456789ABCDEF"[(byte % 256) >> 4];
            hex += "0123456789ABCDEF"[byte % 16];
        }
        database->exec("INSERT INTO longs VALUES (1, " + sqlLiteral(note) + ", " + bytes(hex) + ")");
        database->exec("INSERT INTO longs VALUES (2, NULL, NULL)");
        database->exec("INSERT INTO longs VALUES (3, '', " + bytes("00") + ")");

        QTemporaryDir folder;
        const QString reference = folder.filePath(QStringLiteral("reference.jsonl"));
        QFile expected(reference);
        QVERIFY(expected.open(QIODevice::WriteOnly));
        for (const QStringList& row : {QStringList{QStringLiteral("1"), QString::fromStdString(note), QString::fromStdString(hex)},
                                       QStringList{QStringLiteral("2"), QString(), QString()},
                                       QStringList{QStringLiteral("3"), QString(), QStringLiteral("00")}})
            expected.write(QJsonDocument(QJsonArray::fromStringList(row)).toJson(QJsonDocument::Compact) + '\n');
        expected.close();

        query->close();
        query->setSQL({QStringLiteral("SELECT id, note, data FROM longs ORDER BY id")});
        query->open();
        const QString path = folder.filePath(QStringLiteral("longs.csv"));
        QVERIFY(saveRowsAsCsv(*query, path, [](qsizetype, qsizetype, bool) { return true; }));
        const QString complaint = compareWithPython(path, reference, QStringLiteral("id,note,data"));
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint.left(500)));
        database->exec("DROP TABLE longs");
    }

    // The saved file loads back into the data source with its own loader as
    // the rows were: NULL and empty text apart, quotes, commas and line
    // breaks whole. SQLite's shell and MariaDB's LOAD DATA read every
    // unquoted empty field as empty text, so there NULL comes back empty.
    void theFileLoadsBackWithTheDataSourcesOwnLoader()
    {
        const Driver driver = currentDriver();
        for (const char* table : {"t", "t2"})
            database->exec(std::string("CREATE TABLE ") + table + " (id INTEGER PRIMARY KEY, name VARCHAR(40), note VARCHAR(40))");
        database->exec("INSERT INTO t VALUES (1, NULL, '')");
        database->exec("INSERT INTO t VALUES (2, '', NULL)");
        database->exec("INSERT INTO t VALUES (3, 'a,b', " + sqlLiteral("say \"hi\"") + ")");
        database->exec("INSERT INTO t VALUES (4, " + sqlLiteral("line\r\nbreak") + ", ' spaced ')");
        database->exec("INSERT INTO t VALUES (5, NULL, NULL)");
        database->exec("INSERT INTO t VALUES (6, " + sqlLiteral("\u00e9t\u00e9 \"") + ", '\"\"')");
        // A carriage return or a line feed alone breaks a line for some
        // readers: quoted as well.
        database->exec("INSERT INTO t VALUES (7, " + sqlLiteral("lone\rreturn") + ", " + sqlLiteral("lone\nfeed") + ")");

        query->close();
        query->setSQL({QStringLiteral("SELECT id, name, note FROM t ORDER BY id")});
        query->open();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("t.csv"));
        QVERIFY(saveRowsAsCsv(*query, path, [](qsizetype, qsizetype, bool) { return true; }));
        query->close();
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("\r\n7,\"lone\rreturn\",\"lone\nfeed\"\r\n"));

        const QString complaint = loadWithClient(driver, database->connectionString(), path);
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
        auto expected = tableRows(database->connection(), "t");
        QCOMPARE(expected.size(), size_t(7));
        if (driver != Driver::PostgreSQL)
            for (auto& row : expected)
                for (auto& value : row)
                    value = value.value_or(std::string());
        const auto loaded = tableRows(database->connection(), "t2");
        QCOMPARE(loaded.size(), expected.size());
        for (size_t row = 0; row < expected.size(); ++row)
            for (size_t column = 0; column < 3; ++column)
                QVERIFY2(loaded[row][column] == expected[row][column],
                         qPrintable(QStringLiteral("row %1 column %2: loaded %3, saved from %4")
                                        .arg(row + 1).arg(column + 1)
                                        .arg(QString::fromStdString(loaded[row][column].value_or("<null>")),
                                             QString::fromStdString(expected[row][column].value_or("<null>")))));
        database->exec("DROP TABLE t");
        database->exec("DROP TABLE t2");
    }

    // Rows only the window's connection sees are saved whole while the data
    // set still reads them.
    // A table only this session has, or one that shadows a stored table of
    // the same name, is saved as this session sees it, whether it was made
    // behind the data set's back or by a statement the user ran.
    void aTemporaryTableIsSavedWhole_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("ranAsQuery");
        QTest::newRow("only here, made apart") << QStringLiteral("only_here") << false;
        QTest::newRow("only here, run as a query") << QStringLiteral("only_here") << true;
        QTest::newRow("shadowing a stored table, run as a query") << QStringLiteral("big") << true;
    }

    void aTemporaryTableIsSavedWhole()
    {
        QFETCH(QString, table);
        QFETCH(bool, ranAsQuery);
        const QString create = QStringLiteral("CREATE TEMPORARY TABLE %1 AS SELECT id, name FROM big WHERE id <= 1000")
                                   .arg(table);
        query->close();
        if (ranAsQuery) {
            query->setSQL({create});
            // It runs, then says that it has no rows to show.
            QVERIFY_THROWS_EXCEPTION(std::exception, query->open());
        } else {
            odbc::Statement statement(connection->odbc());
            statement.execDirect(create.toStdString());
        }
        query->setSQL({QStringLiteral("SELECT id, name FROM %1 ORDER BY id").arg(table)});
        query->open();
        QVERIFY(!query->allRowsRead());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("saved.csv"));
        const bool saved = saveRowsAsCsv(*query, path, [](qsizetype, qsizetype, bool) { return true; });
        // The session ends with its temporary table.
        connection->close();
        QVERIFY(saved);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray expected = "id,name\r\n";
        for (int id = 1; id <= 1000; ++id)
            expected += QByteArray::number(id) + ",name " + QByteArray::number(id) + "\r\n";
        QCOMPARE(file.readAll(), expected);
    }

    void aCancelLeavesNoFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cancelled.csv"));
        openBig();
        const bool saved = saveRowsAsCsv(*query, path, [](qsizetype written, qsizetype, bool) { return written < 5000; });
        QVERIFY(!saved);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Each failure arrives as its message. Where rows were written before it,
    // the folder is writable and must hold no file afterwards, nor a
    // temporary one.
    void aFailedWriteLeavesNoFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder that cannot be written") << "unwritable" << "Cannot save to ";
        // The system's reason, which a write cut short does not set.
        QTest::newRow("file size limit halfway") << "limit" << "The rows cannot be written: File too large";
        QTest::newRow("disk full halfway") << "full" << "The rows cannot be written: No space left on device";
        QTest::newRow("rows closed halfway") << "closed" << "The rows were closed before all of them were written.";
    }

    void aFailedWriteLeavesNoFile()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        const bool unwritable = failure == QLatin1String("unwritable");
        const bool limit = failure == QLatin1String("limit");
        QTemporaryDir folder;
        QString target = folder.filePath(QStringLiteral("out"));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("out")));
        if (failure == QLatin1String("full")) {
            if (geteuid() != 0)
                QSKIP("a small file system of its own needs root");
            // Room for the first rows only.
            QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                                 QStringLiteral("size=1m"), QStringLiteral("tmpfs"), target}),
                     0);
        }
        auto unmount = qScopeGuard([&] {
            if (failure == QLatin1String("full"))
                QProcess::execute(QStringLiteral("umount"), {target});
        });
        if (unwritable) {
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner));
            // Permissions do not stop root: then a folder that is a file.
            if (geteuid() == 0) {
                QDir(target).removeRecursively();
                QFile blocker(target);
                QVERIFY(blocker.open(QIODevice::WriteOnly));
            }
        }
        const QString path = target + QStringLiteral("/rows.csv");

        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        if (limit) {
            // Writes past 1 MB fail (EFBIG instead of a signal).
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = previous;
            small.rlim_cur = 1 << 20;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        openBig();
        QString said;
        qsizetype rowsWritten = 0;
        try {
            saveRowsAsCsv(*query, path, [&](qsizetype written, qsizetype, bool) {
                rowsWritten = written;
                if (failure == QLatin1String("closed") && written >= 5000)
                    query->close();
                return true;
            });
        } catch (const Exception& error) {
            said = QString::fromUtf8(error.what());
        }
        setrlimit(RLIMIT_FSIZE, &previous);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(said.startsWith(message), qPrintable(said));
        if (unwritable)
            return;
        QVERIFY2(rowsWritten >= 5000, qPrintable(QString::number(rowsWritten)));
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

KORVALO_DRIVER_TEST_MAIN(TestCsvExport)

#include "tst_csvexport.moc"
