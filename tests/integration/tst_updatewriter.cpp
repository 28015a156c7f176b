/*
 * Runs row edits, deletes and inserts against a scratch database on the driver under test. A case
 * creates its table, reads rows through a row set or a statement, and may then change the table
 * behind them with database.exec, which plays the other user. It hands the writer the row as it
 * was read, the new values and a flag for each edited column. The outcome is judged twice: by the
 * returned row or the exception, and by the table read back through the database's own connection.
 * Rows have to be read before the outside change, because the values then held are the originals
 * the writer matches on.
 */
#include "data/write/UpdateWriter.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"
#include "support/RowSetFixture.h"

#include <QTest>

// Posting edits and deletes on each real driver: only changed columns are
// sent, another user's change is never overwritten, and a statement that
// would reach no row or several changes nothing.
namespace {

// The conflict and delete cases compare these two texts in full, so a change of wording in the
// writer has to be made here as well.
const char* kNotLocatedForUpdate =
    "Row cannot be located for updating. Some values may have been changed since it was last read.";
const char* kNotLocatedForDelete =
    "Row cannot be located for deleting. Some values may have been changed since it was last read.";

// A null QString becomes a cell without a value, which stands for SQL NULL. The test is isNull and
// not isEmpty: cell(QString()) gives NULL, while cell("") gives a text of length zero.
CellValue cell(const QString& text)
{
    return text.isNull() ? CellValue() : CellValue(text.toStdString());
}

// Runs the call and returns the message of the Exception it throws.
template <typename Call>
QString failure(Call call)
{
    try {
        call();
    } catch (const Exception& error) {
        return QString::fromUtf8(error.what());
    }
    // A call that succeeds yields this text, which equals none of the expected refusals, so a
    // missing exception fails the comparison and is readable in the test log.
    return QStringLiteral("(no exception)");
}

// The second row is the witness: an edit or delete that reaches past row 1 shows up in it.
void createItems(ScratchDatabase& database)
{
    database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER)");
    database.exec("INSERT INTO t VALUES (1, 'a', 10), (2, 'b', 20)");
}

// The column order fixes the zero-based indexes passed to flags: 0 is id, 1 is name, 2 is qty. The
// ORDER BY makes rows()[0] the row with id 1, and keeps the expected lists in a fixed order.
const char* kItems = "SELECT id, name, qty FROM t ORDER BY id";

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. Each test builds its own ScratchDatabase, so none
// depends on what another left behind.
class TestUpdateWriter : public QObject {
    Q_OBJECT
private slots:
    // Another user changes qty meanwhile. Where qty is shown, the row is no
    // longer the one read and the edit is refused; where it is not, the edit
    // goes through without sending qty.
    void anotherUsersChangeBesideTheEdit_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("shown") << QString::fromLatin1(kItems) << false;
        QTest::newRow("not shown") << QStringLiteral("SELECT id, name FROM t ORDER BY id") << true;
    }
    void anotherUsersChangeBesideTheEdit()
    {
        QFETCH(QString, query);
        QFETCH(bool, accepted);
        ScratchDatabase database;
        createItems(database);
        // Declared after the database and therefore destroyed before it; keep that order in each
        // test.
        RowSetFixture set(database);
        set.open(query.toStdString());
        QVERIFY(set.writer());
        // The row set was read before this, so its row still says qty 10 where the table now says
        // 11.
        database.exec("UPDATE t SET qty = 11 WHERE id = 1");
        RowValues current = set.rows()[0];
        current[1] = "renamed";
        // The flag count follows the query, three columns or two, and index 1 is name in both.
        const QString message = failure([&] { set.writer()->update(set.rows()[0], current, flags(set.columnCount(), {1})); });
        if (accepted) {
            QCOMPARE(message, QStringLiteral("(no exception)"));
            // Read with kItems even where the query under test leaves qty out: the 11 shows that
            // the edit did not put the old 10 back. The parentheses around the braced list keep
            // its commas from splitting the macro's arguments.
            QCOMPARE(rowsOf(database.connection(), kItems), QStringList({"1|renamed|11", "2|b|20"}));
        } else {
            QVERIFY2(message.startsWith(QStringLiteral("Row cannot be located for updating")), qPrintable(message));
            QCOMPARE(rowsOf(database.connection(), kItems), QStringList({"1|a|11", "2|b|20"}));
        }
    }

    void conflictChangesNothing_data()
    {
        QTest::addColumn<QString>("otherUser");
        QTest::addColumn<QStringList>("after");
        // Here the outside change is in the very column being edited. The writer looks for name
        // 'a', the table holds 'theirs', and so no row matches.
        QTest::newRow("edited column changed") << "UPDATE t SET name = 'theirs' WHERE id = 1"
                                               << QStringList({"1|theirs|10", "2|b|20"});
        QTest::newRow("row deleted") << "DELETE FROM t WHERE id = 1" << QStringList({"2|b|20"});
    }
    void conflictChangesNothing()
    {
        QFETCH(QString, otherUser);
        QFETCH(QStringList, after);
        ScratchDatabase database;
        createItems(database);
        RowSetFixture set(database);
        set.open(kItems);
        database.exec(otherUser.toStdString());
        RowValues current = set.rows()[0];
        current[1] = "mine";
        QCOMPARE(failure([&] { set.writer()->update(set.rows()[0], current, flags(3, {1})).values; }),
                 QLatin1String(kNotLocatedForUpdate));
        QCOMPARE(rowsOf(database.connection(), kItems), after);
    }

    // NULL originals are matched with IS NULL, on either side of the edit.
    void nullOriginals_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("otherUser");
        QTest::addColumn<QString>("after");
        // In SQL, name = NULL is not true even for a row whose name is NULL, so an ordinary
        // comparison with the original would find nothing here and report a false conflict.
        QTest::newRow("from NULL") << QString() << "x" << "" << "1|x|10";
        QTest::newRow("to NULL") << "a" << QString() << "" << "1|NULL|10";
        QTest::newRow("NULL changed meanwhile") << QString() << "x" << "UPDATE t SET name = 'theirs'"
                                                << "1|theirs|10";
        // The reverse case: the original 'a' is compared with a column that has become NULL, which
        // does not match, so the edit must be refused.
        QTest::newRow("set NULL meanwhile") << "a" << "x" << "UPDATE t SET name = NULL" << "1|NULL|10";
    }
    void nullOriginals()
    {
        QFETCH(QString, original);
        QFETCH(QString, edited);
        QFETCH(QString, otherUser);
        QFETCH(QString, after);
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER)");
        // NULL has to appear as a bare keyword, since 'NULL' in apostrophes would be a text of
        // four letters. The original is pasted in as a literal, so test rows must not use an
        // apostrophe in it.
        database.exec("INSERT INTO t VALUES (1, " + (original.isNull() ? std::string("NULL") : "'" + original.toStdString() + "'")
                      + ", 10)");
        RowSetFixture set(database);
        set.open(kItems);
        if (!otherUser.isEmpty())
            database.exec(otherUser.toStdString());
        RowValues current = set.rows()[0];
        current[1] = cell(edited);
        try {
            const RowValues row = set.writer()->update(set.rows()[0], current, flags(3, {1})).values;
            // Reaching this line means the edit was accepted, which is right only if nobody else
            // touched the row. The catch below checks the opposite, and shows the error's own text
            // if an undisturbed edit was refused.
            QVERIFY2(otherUser.isEmpty(), "a changed row was overwritten");
            QCOMPARE(joined(row), after);
        } catch (const Exception& error) {
            QVERIFY2(!otherUser.isEmpty(), error.what());
            QCOMPARE(QString::fromUtf8(error.what()), QLatin1String(kNotLocatedForUpdate));
        }
        // Checked on both paths: the expected text is the edited row after a success and the other
        // user's row after a refusal.
        QCOMPARE(rowsOf(database.connection(), kItems), QStringList{after});
    }

    // MariaDB reports 0 rows for an UPDATE that leaves the value as it was.
    void updateToTheValueItHolds()
    {
        ScratchDatabase database;
        createItems(database);
        RowSetFixture set(database);
        set.open(kItems);
        // Both columns are flagged although the original and the current row are the same. A row
        // count of 0 must therefore not be taken for a conflict by itself.
        const RowValues row = set.writer()->update(set.rows()[0], set.rows()[0], flags(3, {1, 2})).values;
        QCOMPARE(joined(row), QStringLiteral("1|a|10"));
    }

    // The data set posts edits while later rows are still to be fetched,
    // also where the driver streams them: the writer's transaction, committed
    // or rolled back, must leave the row set's cursor as it was.
    void editWhileRowsRemainToBeFetched_data()
    {
        QTest::addColumn<QString>("options");
        QTest::newRow("default") << "";
        // The streaming rows exist just for the drivers that know these options. With Fetch=1 the
        // PostgreSQL driver asks the server for one row at a time, so rows 2 and 3 are still
        // outstanding when the first edit is posted.
        if (currentDriver() == Driver::SQLite)
            QTest::newRow("streaming") << ";StepAPI=1";
        if (currentDriver() == Driver::PostgreSQL)
            QTest::newRow("streaming") << ";UseDeclareFetch=1;Fetch=1";
    }
    void editWhileRowsRemainToBeFetched()
    {
        QFETCH(QString, options);
        ScratchDatabase database;
        createItems(database);
        database.exec("INSERT INTO t VALUES (3, 'c', 30)");
        RowSetFixture set(database, options);
        // The test runs and fetches this statement itself instead of calling set.open, so that it
        // decides which writer calls fall between two fetches.
        odbc::Statement statement = set.connection().statement();
        statement.execDirect(kItems);
        const auto writer = UpdateWriter::forRowSet(set.connection(), statement, kItems, statement.describeColumns(), 0);
        // Returns an empty row at the end of the result. Columns count from 1 here but from 0 in
        // flags, and a braced list is evaluated from left to right, so they are read in ascending
        // order.
        auto nextRow = [&] {
            return statement.fetch() ? RowValues{statement.text(1), statement.text(2), statement.text(3)} : RowValues();
        };
        QVERIFY(writer);
        const RowValues original = nextRow();
        RowValues current = original;
        current[1] = "edited";
        const RowValues edited = writer->update(original, current, flags(3, {1})).values;
        // A conflict is rolled back.
        current[1] = "again";
        // The original still says 'a' while the table says 'edited' since the first update, so the
        // writer's own earlier edit causes the conflict.
        QVERIFY_THROWS_EXCEPTION(Exception, writer->update(original, current, flags(3, {1})));
        current = edited;
        // Moves row 1 onto the key of row 2. The original passed is the row returned by the first
        // edit, so the row is found and the failure comes from the primary key, as an OdbcError
        // rather than a conflict.
        current[0] = "2";
        QVERIFY_THROWS_EXCEPTION(odbc::OdbcError, writer->update(edited, current, flags(3, {0})));
        // One committed edit and two failed ones lie between this fetch and the first; the cursor
        // must still stand just after row 1.
        const RowValues second = nextRow();
        QCOMPARE(joined(second), QStringLiteral("2|b|20"));
        writer->remove(second);
        QCOMPARE(joined(nextRow()), QStringLiteral("3|c|30"));
        QVERIFY(nextRow().empty());
        // The name is "edited" and not "again", and the id is still 1, so neither failed edit left
        // a trace.
        QCOMPARE(rowsOf(database.connection(), kItems), QStringList({"1|edited|10", "3|c|30"}));
    }

    // Nothing is sent: the row is gone, yet nothing fails.
    void nothingChangedSendsNothing()
    {
        ScratchDatabase database;
        createItems(database);
        RowSetFixture set(database);
        set.open(kItems);
        database.exec("DELETE FROM t WHERE id = 1");
        // No column is flagged, and the values passed in come back as the result. Any look-up of
        // the row would fail here.
        QCOMPARE(set.writer()->update(set.rows()[0], set.rows()[0], flags(3, {})).values, set.rows()[0]);
    }

    // A delete removes the row as it was read: one another user changed in
    // a column shown is left, as is one already gone.
    void deleteByKey()
    {
        ScratchDatabase database;
        createItems(database);
        RowSetFixture set(database);
        set.open(kItems);
        database.exec("UPDATE t SET qty = 99 WHERE id = 1");
        QCOMPARE(failure([&] { set.writer()->remove(set.rows()[0]); }), QLatin1String(kNotLocatedForDelete));
        QCOMPARE(rowsOf(database.connection(), kItems), QStringList({"1|a|99", "2|b|20"}));
        // Putting qty back to 10 makes the row equal to the one read, so the same originals must
        // match again: what counts is the values, not whether the row was touched in between.
        database.exec("UPDATE t SET qty = 10 WHERE id = 1");
        set.writer()->remove(set.rows()[0]);
        QCOMPARE(rowsOf(database.connection(), kItems), QStringList({"2|b|20"}));
        database.exec("DELETE FROM t WHERE id = 2");
        QCOMPARE(failure([&] { set.writer()->remove(set.rows()[1]); }), QLatin1String(kNotLocatedForDelete));
        // Follows two refused deletes, so it also shows that a refusal leaves the writer able to
        // work.
        set.writer()->insert({"3", "c", "30"}, flags(3, {0, 1, 2}));
        QCOMPARE(rowsOf(database.connection(), kItems), QStringList({"3|c|30"}));
    }

    // Without a key, rows are found by all their values; two identical rows
    // cannot be told apart, and neither is changed.
    void identicalRowsWithoutKeyAreLeftAlone()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE u (a INTEGER, b VARCHAR(10))");
        database.exec("INSERT INTO u VALUES (1, 'x'), (1, 'x'), (2, 'y')");
        const char* all = "SELECT a, b FROM u ORDER BY a, b";
        RowSetFixture set(database);
        set.open(all);
        QVERIFY(set.writer());
        RowValues current = set.rows()[0];
        current[1] = "z";
        // Rows 0 and 1 of the set are the same pair (1, 'x'), so these values match two rows. The
        // edit tries one twin and the delete below tries the other.
        const QString refused = failure([&] { set.writer()->update(set.rows()[0], current, flags(2, {1})).values; });
        QVERIFY2(refused.startsWith(QLatin1String("Row cannot be told apart from other rows")), qPrintable(refused));
        QVERIFY(failure([&] { set.writer()->remove(set.rows()[1]); }).startsWith(QLatin1String("Row cannot be told apart")));
        QCOMPARE(rowsOf(database.connection(), all), QStringList({"1|x", "1|x", "2|y"}));

        // The pair (2, 'y') matches exactly one row and is accepted by the same writer, so it is
        // the duplicate and not the lack of a key that leads to a refusal.
        current = set.rows()[2];
        current[1] = "w";
        QCOMPARE(joined(set.writer()->update(set.rows()[2], current, flags(2, {1})).values), QStringLiteral("2|w"));
        QCOMPARE(rowsOf(database.connection(), all), QStringList({"1|x", "1|x", "2|w"}));
    }

    // A value goes as a parameter: quotes and SQL in it are stored as they
    // are, and match again as the original of the next edit.
    void valuesTravelVerbatim_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("apostrophe") << "O'Brien";
        QTest::newRow("double quotes") << "say \"hi\"";
        // Pasted between apostrophes, this text would close the literal and begin a second
        // statement.
        QTest::newRow("statement") << "'; DROP TABLE t; --";
        QTest::newRow("back-quote and backslash") << "a`b \\ c\\'";
        // The question mark is ODBC's parameter marker; inside the statement text it could be
        // counted as one more parameter.
        QTest::newRow("question mark") << "why? ?";
        // The last character lies outside the 16-bit range: two units in a QString and four bytes
        // in UTF-8. A conversion that handles each unit alone would break it.
        QTest::newRow("non-ASCII") << QStringLiteral("Zoë 漢字 \U0001F600");
    }
    void valuesTravelVerbatim()
    {
        QFETCH(QString, value);
        ScratchDatabase database;
        createItems(database);
        RowSetFixture set(database);
        set.open(kItems);
        RowValues current = set.rows()[0];
        current[1] = value.toStdString();
        const RowValues row = set.writer()->update(set.rows()[0], current, flags(3, {1})).values;
        QCOMPARE(row, current);
        // The returned row now serves as the original, so the awkward value moves from the new
        // values to those the row is found by. If it did not match itself, the update to "plain"
        // would throw.
        RowValues plain = row;
        plain[1] = "plain";
        set.writer()->update(row, plain, flags(3, {1})).values;
        const RowValues inserted = set.writer()->insert({"3", value.toStdString(), "30"}, flags(3, {0, 1, 2})).values;
        // A NULL would turn into an empty text here and fail the comparison, since none of the
        // test values is empty.
        QCOMPARE(QString::fromStdString(inserted[1].value_or("")), value);
        QCOMPARE(rowsOf(database.connection(), kItems),
                 QStringList({"1|plain|10", "2|b|20", "3|" + value + "|30"}));
    }

    // The typed value is what the data source stores, in the driver's own
    // text for the type; that text matches the stored value as an original,
    // so a row read back can be edited again at once.
    void typedOriginalsMatch_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("stored");
        // Type names, literals and returned texts differ between drivers, so the rows are built
        // for the one in use.
        const Driver driver = currentDriver();
        const bool maria = driver == Driver::MariaDB;
        const bool postgres = driver == Driver::PostgreSQL;
        QTest::newRow("date") << "DATE" << "'2024-01-31'" << "2024-02-29" << "2024-02-29";
        QTest::newRow("time") << "TIME" << "'13:45:00'" << "08:00:01" << "08:00:01";
        QTest::newRow("date-time") << (maria ? "DATETIME" : "TIMESTAMP") << "'2024-01-31 13:45:00'"
                                   << "2024-02-01 08:00:00" << "2024-02-01 08:00:00";
        QTest::newRow("decimal") << "DECIMAL(10,2)" << "12.50" << "-3.25" << "-3.25";
        // PostgreSQL does not take the integer 1 for a BOOLEAN column, so the literal differs; the
        // edited value "0" is the same for each driver.
        QTest::newRow("boolean") << "BOOLEAN" << (postgres ? "TRUE" : "1") << "0" << "0";
        // 9007199254740993 is 2^53 + 1, which a double cannot hold. A path through floating point
        // would turn it into 9007199254740992, and the row would no longer match.
        QTest::newRow("big integer") << "BIGINT" << "9007199254740993" << "-9007199254740993"
                                     << "-9007199254740993";
        // PostgreSQL pads CHAR(5) to its full length, so "cd" comes back with three spaces, and
        // that padded text has to match as an original too.
        QTest::newRow("fixed text") << "CHAR(5)" << "'ab'" << "cd" << (postgres ? "cd   " : "cd");
        // 1.1 has no exact binary form, so finding the row by the text read for it is the harder
        // half of this case; 2.5 is exact.
        QTest::newRow("floating point") << "DOUBLE PRECISION" << "1.1" << "2.5" << "2.5";
    }
    void typedOriginalsMatch()
    {
        QFETCH(QString, type);
        QFETCH(QString, literal);
        QFETCH(QString, edited);
        QFETCH(QString, stored);
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v " + type.toStdString() + ")");
        database.exec("INSERT INTO t VALUES (1, " + literal.toStdString() + ")");
        RowSetFixture set(database);
        set.open("SELECT id, v FROM t");
        QVERIFY(set.writer() && set.writer()->writable(1));
        RowValues current = set.rows()[0];
        current[1] = edited.toStdString();
        const RowValues row = set.writer()->update(set.rows()[0], current, flags(2, {1})).values;
        QCOMPARE(rowsOf(database.connection(), "SELECT id, v FROM t"), QStringList{"1|" + stored});
        QCOMPARE(joined(row), "1|" + stored);
        // Swaps the roles: the row just returned is the original, and the row first read supplies
        // the new values. The stored text must match, and the driver's first text must be accepted
        // as input and come back unchanged.
        const RowValues back = set.writer()->update(row, set.rows()[0], flags(2, {1})).values;
        QCOMPARE(back, set.rows()[0]);
    }

    // A key of two columns: rows (1, 2) and (2, 1) hold each other's key
    // values in the other order, and (1, 3) shares the first; each edit and
    // each delete reaches the chosen row alone.
    void compositeKeyFindsTheChosenRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QStringList>("after");
        // The number is a position in the ORDER BY a, b result, not in the INSERT, which adds (2,
        // 1) before (1, 3): 0 is (1, 2), 1 is (1, 3) and 2 is (2, 1).
        QTest::newRow("edit (1, 2)") << 0 << false << QStringList{"1|2|edited", "1|3|c", "2|1|b"};
        QTest::newRow("edit (1, 3)") << 1 << false << QStringList{"1|2|a", "1|3|edited", "2|1|b"};
        QTest::newRow("edit (2, 1)") << 2 << false << QStringList{"1|2|a", "1|3|c", "2|1|edited"};
        QTest::newRow("delete (1, 2)") << 0 << true << QStringList{"1|3|c", "2|1|b"};
        QTest::newRow("delete (1, 3)") << 1 << true << QStringList{"1|2|a", "2|1|b"};
        QTest::newRow("delete (2, 1)") << 2 << true << QStringList{"1|2|a", "1|3|c"};
    }
    void compositeKeyFindsTheChosenRow()
    {
        QFETCH(int, row);
        QFETCH(bool, remove);
        QFETCH(QStringList, after);
        ScratchDatabase database;
        database.exec("CREATE TABLE t (a INTEGER NOT NULL, b INTEGER NOT NULL, v VARCHAR(20), PRIMARY KEY (a, b))");
        database.exec("INSERT INTO t VALUES (1, 2, 'a'), (2, 1, 'b'), (1, 3, 'c')");
        const char* all = "SELECT a, b, v FROM t ORDER BY a, b";
        RowSetFixture set(database);
        set.open(all);
        QVERIFY(set.writer());
        const RowValues& original = set.rows()[size_t(row)];
        if (remove) {
            set.writer()->remove(original);
        } else {
            // Edits a copy, because the writer needs the row as read next to the new values. Just
            // v is flagged, so a and b serve to find the row.
            RowValues current = original;
            current[2] = "edited";
            set.writer()->update(original, current, flags(3, {2})).values;
        }
        QCOMPARE(rowsOf(database.connection(), all), after);
    }

    // A refusal by the data source arrives with the driver's message after a
    // rollback; the connection is back in autocommit and the writer works on.
    void dataSourceRefusalLeavesWriterUsable()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, qty INTEGER)");
        database.exec("INSERT INTO t VALUES (1, 'a', 10), (2, 'b', 20)");
        RowSetFixture set(database);
        set.open(kItems);
        RowValues current = set.rows()[0];
        // An empty cell is NULL, which the NOT NULL on name makes the data source refuse.
        current[1].reset();
        QVERIFY_THROWS_EXCEPTION(odbc::OdbcError, set.writer()->update(set.rows()[0], current, flags(3, {1})).values);
        try {
            set.writer()->insert({"2", "dup", "0"}, flags(3, {0, 1, 2}));
            QFAIL("a second row with key 2 was added");
        } catch (const odbc::OdbcError& error) {
            QVERIFY(!error.sqlState().empty());
            QVERIFY(!QString::fromUtf8(error.what()).isEmpty());
        }
        // Starts at the opposite of the expected value, so a call that reported success without
        // filling it in would fail the comparison.
        SQLULEN autocommit = SQL_AUTOCOMMIT_OFF;
        QVERIFY(SQL_SUCCEEDED(odbc::api().SQLGetConnectAttr(set.connection().handle(), SQL_ATTR_AUTOCOMMIT,
                                                            &autocommit, 0, nullptr)));
        QCOMPARE(autocommit, SQLULEN(SQL_AUTOCOMMIT_ON));
        // Both refused calls changed nothing, so the row as first read is still a valid original.
        current = set.rows()[0];
        current[2] = "11";
        set.writer()->update(set.rows()[0], current, flags(3, {2})).values;
        // One comparison covers all three calls: the name is still 'a', no second row with key 2
        // exists, and the last edit arrived.
        QCOMPARE(rowsOf(database.connection(), kItems), QStringList({"1|a|11", "2|b|20"}));
    }
};

// The class with Q_OBJECT is defined in this source file, not in a header, so the moc output has
// to be included after it for the meta-object code to be compiled.
KORVALO_DRIVER_TEST_MAIN(TestUpdateWriter)
#include "tst_updatewriter.moc"
