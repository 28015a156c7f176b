#include "data/rows/RowSink.h"
#include "data/sets/WholeValueColumns.h"
#include "odbc/dialect/Dialect.h"

#include <QTest>

#include <sqlext.h>

#include <string>
#include <vector>

Q_DECLARE_METATYPE(odbc::ColumnDescription)

// The plan of whole values read beside a table's columns: which columns get
// an expression, the check that a row set read has the columns planned for,
// and rows handed on with each whole value in its column.
namespace {

odbc::ColumnDescription column(const char* name, SQLSMALLINT type)
{
    odbc::ColumnDescription description;
    description.name = name;
    description.sqlType = type;
    return description;
}

const odbc::Dialect& sqlite()
{
    return *odbc::dialectNamed("SQLite");
}

// id INTEGER, amount REAL, note VARCHAR, ratio DOUBLE.
const std::vector<odbc::ColumnDescription> table = {column("id", SQL_INTEGER), column("amount", SQL_REAL),
                                                    column("note", SQL_VARCHAR), column("ratio", SQL_DOUBLE)};

class Collected final : public RowSink {
public:
    explicit Collected(size_t columns) : columns_(columns) {}
    size_t columnCount() const override { return columns_; }
    void append(std::span<const CellView> row) override
    {
        std::vector<std::string> texts;
        for (const CellView& cell : row)
            texts.push_back(cell.null ? "NULL" : std::string(cell.text));
        rows.push_back(texts);
    }
    std::vector<std::vector<std::string>> rows;

private:
    size_t columns_;
};

} // namespace

class TestWholeValues : public QObject {
    Q_OBJECT
private slots:
    void floatingPointColumnsGetAnExpression()
    {
        const WholeValueColumns plan = WholeValueColumns::forColumns(sqlite(), table, 0, "\"");
        QCOMPARE(plan.count(), size_t(2));
        QCOMPARE(QString::fromStdString(plan.selectList()),
                 QStringLiteral("CASE WHEN typeof(\"amount\") = 'real' THEN printf('%!.20e', \"amount\") END, "
                                "CASE WHEN typeof(\"ratio\") = 'real' THEN printf('%!.20e', \"ratio\") END"));
        QVERIFY(WholeValueColumns::forColumns(*odbc::dialectNamed("Other"), table, 0, "\"").empty());
    }

    // The row set read must have the table's columns as planned, then one
    // column per expression, then the hidden row identifiers.
    void describesOnlyTheColumnsPlannedFor_data()
    {
        QTest::addColumn<std::vector<odbc::ColumnDescription>>("described");
        QTest::addColumn<bool>("fits");
        const odbc::ColumnDescription whole = column("case", SQL_VARCHAR);
        const odbc::ColumnDescription rowid = column("rowid", SQL_INTEGER);
        auto with = [&](std::vector<odbc::ColumnDescription> columns) {
            columns.insert(columns.end(), {whole, whole, rowid});
            return columns;
        };
        QTest::newRow("as planned") << with(table) << true;
        QTest::newRow("a column more") << with({table[0], table[1], table[2], table[3], column("extra", SQL_REAL)})
                                       << false;
        QTest::newRow("a column less") << with({table[0], table[1], table[3]}) << false;
        QTest::newRow("another name") << with({table[0], column("amount2", SQL_REAL), table[2], table[3]}) << false;
        QTest::newRow("another type") << with({table[0], table[1], table[2], column("ratio", SQL_VARCHAR)}) << false;
        QTest::newRow("no row identifier") << std::vector<odbc::ColumnDescription>{table[0], table[1], table[2],
                                                                                  table[3], whole, whole}
                                           << false;
    }
    void describesOnlyTheColumnsPlannedFor()
    {
        QFETCH(std::vector<odbc::ColumnDescription>, described);
        QFETCH(bool, fits);
        const WholeValueColumns plan = WholeValueColumns::forColumns(sqlite(), table, 0, "\"");
        QCOMPARE(plan.describes(described, 1), fits);
    }

    // A whole value replaces its column's cell, shortest for floating point;
    // where it is NULL the driver's text stays; the expressions leave.
    void rowsCarryTheWholeValues()
    {
        const WholeValueColumns plan = WholeValueColumns::forColumns(sqlite(), table, 0, "\"");
        Collected collected(5);
        const auto sink = plan.into(collected);
        QCOMPARE(sink->columnCount(), size_t(7));
        const std::vector<CellView> row = {{"1", false},
                                           {"123456789.123457", false},
                                           {"n", false},
                                           {"0.3", false},
                                           {"1.23456789123456791039e+08", false},
                                           {{}, true},
                                           {"7", false}};
        sink->append(row);
        QCOMPARE(collected.rows.size(), size_t(1));
        QCOMPARE(collected.rows[0],
                 (std::vector<std::string>{"1", "123456789.12345679", "n", "0.3", "7"}));
    }
};

QTEST_GUILESS_MAIN(TestWholeValues)
#include "tst_wholevalues.moc"
