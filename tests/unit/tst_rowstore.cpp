#include "data/rows/ByteArena.h"
#include "data/rows/RowStore.h"
#include "support/DriverTest.h"
#include "support/ProcessMemory.h"
#include "support/SpillTrace.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Step {
    enum Kind { Append, Insert, Replace, Remove } kind;
    size_t position = 0;
    RowValues row;
};
using Steps = std::vector<Step>;
using Rows = std::vector<RowValues>;

Step appendRow(RowValues row) { return {Step::Append, 0, std::move(row)}; }
Step insertRow(size_t position, RowValues row) { return {Step::Insert, position, std::move(row)}; }
Step replaceRow(size_t position, RowValues row) { return {Step::Replace, position, std::move(row)}; }
Step removeRow(size_t position) { return {Step::Remove, position, {}}; }

const CellValue null;

std::string bytes(const char* text, size_t size) { return std::string(text, size); }

QString describe(const CellValue& value)
{
    if (!value)
        return QStringLiteral("NULL");
    if (value->size() > 40)
        return QStringLiteral("<%1 bytes>").arg(value->size());
    return QString::fromLatin1(QByteArray::fromStdString(*value).toPercentEncoding());
}

// Applies the steps to a store: appends as cell views, the others as values.
void applySteps(RowStore& store, const Steps& steps)
{
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Append: {
            std::vector<CellView> views;
            for (const CellValue& value : step.row)
                views.push_back(value ? CellView{*value, false, false} : CellView{});
            store.append(views);
            break;
        }
        case Step::Insert: store.insert(step.position, step.row); break;
        case Step::Replace: store.replace(step.position, step.row); break;
        case Step::Remove: store.remove(step.position); break;
        }
    }
}

// Rows of four columns whose cells follow from the row number: lengths that
// need one, two and four byte length words, cells over 64 KiB now and then,
// NULL and empty cells.
constexpr size_t kSpillColumns = 4;
constexpr size_t kSmallBudget = size_t(6) << 20;

std::string spillText(size_t row, size_t column)
{
    switch (column) {
    case 0: return std::to_string(row);
    case 1: return std::string(row % 300, char('a' + row % 26));
    case 2:
        return row % 997 == 5 ? std::string(70000 + row % 13, char('A' + row % 26))
                              : "v" + std::to_string(row * 7919 % 100003);
    default: return row % 3 == 0 ? std::string() : std::string(1, char(row % 256));
    }
}
bool spillNull(size_t row, size_t column) { return column == 3 && row % 3 == 1; }

void appendSpillRow(RowStore& store, size_t row)
{
    std::string texts[kSpillColumns];
    CellView views[kSpillColumns];
    for (size_t column = 0; column < kSpillColumns; ++column) {
        texts[column] = spillText(row, column);
        views[column] = {texts[column], spillNull(row, column)};
        if (views[column].null)
            views[column].text = {};
    }
    store.append(views);
}

// Whether a stored row holds the cells of a numbered row, byte for byte.
bool holdsSpillRow(const RowStore& store, size_t storedRow, size_t row)
{
    const RowValues values = store.values(storedRow);
    for (size_t column = 0; column < kSpillColumns; ++column) {
        const CellView cell = store.cell(storedRow, column);
        const bool null = spillNull(row, column);
        if (cell.null != null || values[column].has_value() == null)
            return false;
        if (!null && (cell.text != spillText(row, column) || *values[column] != spillText(row, column)))
            return false;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(Rows)

class TestRowStore : public QObject {
    Q_OBJECT
private slots:
    void editing_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<Rows>("rows");
        const RowValues a{"1", "alpha", null};
        const RowValues b{"2", "", "beta"};
        const RowValues c{"3", "gamma", "x"};
        const RowValues d{"4", std::string(300, 'd'), null};
        QTest::newRow("nothing") << Steps{} << Rows{};
        QTest::newRow("append") << Steps{appendRow(a), appendRow(b), appendRow(c)} << Rows{a, b, c};
        QTest::newRow("insert into empty") << Steps{insertRow(0, a)} << Rows{a};
        QTest::newRow("insert at front") << Steps{appendRow(a), appendRow(b), insertRow(0, c)} << Rows{c, a, b};
        QTest::newRow("insert in middle") << Steps{appendRow(a), appendRow(b), insertRow(1, c)} << Rows{a, c, b};
        QTest::newRow("insert at end") << Steps{appendRow(a), appendRow(b), insertRow(2, c)} << Rows{a, b, c};
        QTest::newRow("replace first") << Steps{appendRow(a), appendRow(b), replaceRow(0, c)} << Rows{c, b};
        QTest::newRow("replace last") << Steps{appendRow(a), appendRow(b), replaceRow(1, c)} << Rows{a, c};
        QTest::newRow("replace with longer") << Steps{appendRow(a), appendRow(b), replaceRow(0, d)} << Rows{d, b};
        QTest::newRow("replace with shorter") << Steps{appendRow(d), appendRow(b), replaceRow(0, a)} << Rows{a, b};
        QTest::newRow("replace twice") << Steps{appendRow(a), replaceRow(0, b), replaceRow(0, c)} << Rows{c};
        QTest::newRow("remove first") << Steps{appendRow(a), appendRow(b), appendRow(c), removeRow(0)} << Rows{b, c};
        QTest::newRow("remove middle") << Steps{appendRow(a), appendRow(b), appendRow(c), removeRow(1)} << Rows{a, c};
        QTest::newRow("remove last") << Steps{appendRow(a), appendRow(b), appendRow(c), removeRow(2)} << Rows{a, b};
        QTest::newRow("remove all") << Steps{appendRow(a), appendRow(b), removeRow(0), removeRow(0)} << Rows{};
        QTest::newRow("remove then insert")
            << Steps{appendRow(a), appendRow(b), removeRow(0), insertRow(1, c), insertRow(0, d)} << Rows{d, b, c};
        QTest::newRow("replace after insert") << Steps{appendRow(a), insertRow(0, b), replaceRow(1, c)} << Rows{b, c};
        QTest::newRow("NULL and empty") << Steps{appendRow({null, "", null}), appendRow({"", null, ""})}
                                        << Rows{{null, "", null}, {"", null, ""}};
        QTest::newRow("all NULL") << Steps{appendRow({null, null, null})} << Rows{{null, null, null}};
        QTest::newRow("all empty") << Steps{appendRow({"", "", ""})} << Rows{{"", "", ""}};
        QTest::newRow("NUL bytes") << Steps{appendRow({bytes("a\0b", 3), bytes("\0", 1), bytes("\0\0x\0", 4)})}
                                   << Rows{{bytes("a\0b", 3), bytes("\0", 1), bytes("\0\0x\0", 4)}};
        QTest::newRow("invalid UTF-8") << Steps{appendRow({"\xff\xfe", "\xc3", "ok \xf0\x9f\x98\x80"})}
                                       << Rows{{"\xff\xfe", "\xc3", "ok \xf0\x9f\x98\x80"}};
        // The length words are one, two or four bytes wide, by a row's
        // longest cell: the edges of each width.
        for (size_t length : {63, 64, 16383, 16384, 70000}) {
            const RowValues row{std::string(length, 'w'), "after", null};
            QTest::addRow("cell of %zu bytes", length)
                << Steps{appendRow(a), appendRow(row), appendRow(b)} << Rows{a, row, b};
        }
        const RowValues large{"big", std::string(10 << 20, 'L'), "tail"};
        QTest::newRow("10 MB cell") << Steps{appendRow(a), appendRow(large), appendRow(b), replaceRow(0, large)}
                                    << Rows{large, large, b};
    }
    void editing()
    {
        QFETCH(Steps, steps);
        QFETCH(Rows, rows);
        RowStore store(3);
        applySteps(store, steps);
        QCOMPARE(store.rowCount(), rows.size());
        for (size_t row = 0; row < rows.size(); ++row) {
            QVERIFY2(store.values(row) == rows[row], qPrintable(QStringLiteral("row %1").arg(row)));
            for (size_t column = 0; column < 3; ++column) {
                const CellView cell = store.cell(row, column);
                QCOMPARE(describe(cell.value()), describe(rows[row][column]));
                QCOMPARE(cell.null, !rows[row][column].has_value());
            }
        }
    }

    // One byte per length holds up to 127, two up to 32767; a row takes the
    // width of its longest cell, its other cells and NULLs alike.
    void lengthWordWidths_data()
    {
        QTest::addColumn<int>("length");
        for (int length : {0, 5, 127, 128, 32767, 32768, 70000})
            QTest::addRow("%d bytes", length) << length;
    }
    void lengthWordWidths()
    {
        QFETCH(int, length);
        const std::string text(size_t(length), 't');
        const CellView cells[] = {{text, false}, {"x", false}, {{}, true}};
        RowStore store(3);
        store.append(cells);
        store.insert(0, std::span<const CellView>(cells));
        store.replace(1, store.values(0));
        for (size_t row = 0; row < 2; ++row) {
            QCOMPARE(store.cell(row, 0).text, std::string_view(text));
            QVERIFY(!store.cell(row, 0).null);
            QCOMPARE(store.cell(row, 1).text, std::string_view("x"));
            QVERIFY(store.cell(row, 2).null);
        }
    }

    // A cell the fetcher has not read whole is never kept, by any way in.
    void aCutCellIsRefused()
    {
        const CellView whole[] = {{"whole", false}, {"x", false}};
        const CellView cut[] = {{"cu", false, true}, {"x", false}};
        RowStore store(2);
        store.append(whole);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, store.append(cut));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, store.insert(0, std::span<const CellView>(cut)));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, store.replace(0, std::span<const CellView>(cut)));
        QCOMPARE(store.rowCount(), size_t(1));
        QCOMPARE(store.cell(0, 0).text, std::string_view("whole"));
    }

    // A value not held keeps its length, and stays apart from NULL and empty
    // text, in a record in memory and in one written to the file from its
    // cells, through edits of the rows around it.
    void anUnheldValueKeepsItsLength_data()
    {
        QTest::addColumn<size_t>("wide");
        QTest::newRow("in memory") << size_t(3);
        QTest::newRow("a record written to the file") << (size_t(32) << 20);
    }

    void anUnheldValueKeepsItsLength()
    {
        QFETCH(size_t, wide);
        const std::string text(wide, 'w');
        const std::vector<CellView> row{{text, false}, {{}, false, false, 20000000}, {}, {"", false},
                                        {{}, false, false, 1}};
        const std::vector<CellView> plain{{"p", false}, {"q", false}, {}, {"", false}, {"r", false}};
        SpillFolder folder;
        RowStore store(row.size(), kSmallBudget);
        store.append(plain);
        store.append(row);
        store.insert(0, std::span<const CellView>(plain));
        store.replace(0, std::span<const CellView>(plain));
        store.remove(0);
        store.append(plain);
        QCOMPARE(store.rowCount(), size_t(3));
        const RowValues values = store.values(1);
        const std::vector<size_t> unheld{0, 20000000, 0, 0, 1};
        for (size_t column = 0; column < row.size(); ++column) {
            const CellView cell = store.cell(1, column);
            QCOMPARE(cell.unheldBytes, unheld[column]);
            QCOMPARE(cell.null, column == 2);
            QVERIFY(cell.text == (column == 0 ? std::string_view(text) : std::string_view()));
            QVERIFY(values[column] == (column == 2 ? CellValue() : CellValue(std::string(cell.text))));
            QCOMPARE(store.cell(2, column).unheldBytes, size_t(0));
            QCOMPARE(store.cell(0, column).text, plain[column].text);
        }
    }

    // Records fill 1 MiB chunks and continue in the next; records too large
    // for a chunk's remaining room, or for any chunk, are whole all the same.
    void chunkBoundaries_data()
    {
        QTest::addColumn<int>("cellLength");
        QTest::addColumn<int>("rows");
        QTest::newRow("small records over several chunks") << 97 << 30000;
        QTest::newRow("records just under a chunk's room") << 20000 << 200;
        QTest::newRow("records of their own chunk") << 70000 << 40;
        QTest::newRow("records larger than a chunk") << 1500000 << 3;
    }
    void chunkBoundaries()
    {
        QFETCH(int, cellLength);
        QFETCH(int, rows);
        RowStore store(2);
        auto textOf = [&](int row) { return std::string(size_t(cellLength + row % 7), char('a' + row % 26)); };
        size_t textBytes = 0;
        for (int row = 0; row < rows; ++row) {
            const std::string text = textOf(row);
            const std::string number = std::to_string(row);
            const CellView cells[] = {{number, false, false}, {text, false, false}};
            store.append(cells);
            textBytes += text.size() + number.size();
        }
        QCOMPARE(store.rowCount(), size_t(rows));
        for (int row = 0; row < rows; ++row) {
            QCOMPARE(store.cell(size_t(row), 0).text, std::string_view(std::to_string(row)));
            if (store.cell(size_t(row), 1).text != textOf(row))
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(row)));
        }
        // At most a chunk's worth more than the text, whatever the sizes.
        QVERIFY2(store.bytesUsed() < textBytes + ByteArena::kChunkSize + size_t(rows) * 32,
                 qPrintable(QStringLiteral("%1 bytes for %2 bytes of text").arg(store.bytesUsed()).arg(textBytes)));
    }

    // A record of its own chunk leaves the current chunk's room to the next
    // small records.
    void oversizedRecordKeepsChunkRoom()
    {
        RowStore store(1);
        const std::string small(100, 's');
        const std::string large(100 << 10, 'L');
        const CellView smallRow[] = {{small, false, false}};
        const CellView largeRow[] = {{large, false, false}};
        for (int i = 0; i < 1000; ++i) {
            store.append(smallRow);
            if (i % 100 == 0)
                store.append(largeRow);
        }
        // 100 KB of small records fit in one chunk beside ten 100 KiB chunks.
        QVERIFY2(store.bytesUsed() < ByteArena::kChunkSize + 10 * large.size() + 64 * 1024,
                 qPrintable(QString::number(store.bytesUsed())));
        QCOMPARE(store.rowCount(), size_t(1010));
        QCOMPARE(store.cell(1, 0).text.size(), large.size());
        QCOMPARE(store.cell(1009, 0).text, std::string_view(small));
    }

    void wrongShapesAndPositionsThrow()
    {
        RowStore store(2);
        const CellView one[] = {{"a", false, false}};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, store.append(one));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, store.insert(0, RowValues{"a", "b", "c"}));
        store.insert(0, RowValues{"a", "b"});
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.insert(2, RowValues{"a", "b"}));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.replace(1, RowValues{"a", "b"}));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.remove(1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.cell(0, 2));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.cell(1, 0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.values(1));
        QCOMPARE(store.rowCount(), size_t(1));
    }

    void resetAndMove()
    {
        RowStore store(2);
        store.insert(0, RowValues{"a", "b"});
        store.reset(3);
        QCOMPARE(store.rowCount(), size_t(0));
        QCOMPARE(store.columnCount(), size_t(3));
        store.insert(0, RowValues{"x", null, "z"});
        RowStore moved(std::move(store));
        QCOMPARE(moved.values(0), (RowValues{"x", null, "z"}));
        // A moved-from store can be reset and used again.
        store.reset(1);
        store.insert(0, RowValues{"again"});
        QCOMPARE(store.values(0), RowValues{"again"});
        store = std::move(moved);
        QCOMPARE(store.columnCount(), size_t(3));
        QCOMPARE(store.values(0), (RowValues{"x", null, "z"}));
    }

    void noColumns()
    {
        RowStore store(0);
        store.insert(0, RowValues{});
        store.insert(0, RowValues{});
        QCOMPARE(store.rowCount(), size_t(2));
        QVERIFY(store.values(1).empty());
    }

    // A million rows of six usual columns (an id, a name, an amount, a date,
    // a time stamp, a short code) take at most 1.3 times their text.
    void memoryOfAMillionRows()
    {
        RowStore store(6);
        size_t textBytes = 0;
        std::string cells[6];
        CellView views[6];
        for (int row = 1; row <= 1000000; ++row) {
            cells[0] = std::to_string(row);
            cells[1] = "Customer " + std::to_string(row % 5000);
            cells[2] = std::to_string(row % 100000) + "." + std::to_string(10 + row % 90);
            cells[3] = "2024-" + std::to_string(10 + row % 3) + "-" + std::to_string(10 + row % 19);
            cells[4] = cells[3] + " 13:" + std::to_string(10 + row % 50) + ":00";
            cells[5] = row % 10 == 0 ? std::string() : "C" + std::to_string(row % 97);
            for (int column = 0; column < 6; ++column) {
                views[column] = {cells[column], column == 5 && row % 10 == 0, false};
                textBytes += views[column].null ? 0 : cells[column].size();
            }
            store.append(views);
        }
        const double ratio = double(store.bytesUsed()) / double(textBytes);
        qInfo("1M rows x 6 columns: %zu bytes of text, %zu bytes used, ratio %.3f", textBytes,
              store.bytesUsed(), ratio);
        QVERIFY(ratio <= 1.3);
        QCOMPARE(store.cell(999999, 0).text, std::string_view("1000000"));
        QVERIFY(store.cell(999999, 5).null);
    }

    // Rows of several times the budget: the older ones go to a temporary
    // file without a name, every row reads back whole in any order, the
    // resident memory stays within the budget, and the file goes at reset.
    // A record far larger than the budget is written to the file from its
    // cells and never made whole in memory: appending it raises the peak by
    // far less than the record, and every cell, of it and of the rows around
    // it, reads back. Lengths in bytes, -1 for NULL.
    void wideRecordGoesToTheFileFromItsCells_data()
    {
        QTest::addColumn<QList<int>>("lengths");
        constexpr int mb = 1 << 20;
        QTest::newRow("one wide cell") << QList<int>{32 * mb};
        QTest::newRow("among short, NULL and empty cells") << QList<int>{3, -1, 32 * mb + 5, 0};
        QTest::newRow("two wide cells") << QList<int>{16 * mb, 7, 16 * mb + 1};
    }

    void wideRecordGoesToTheFileFromItsCells()
    {
        QFETCH(QList<int>, lengths);
        const auto textOf = [](size_t column, int length) {
            std::string text(size_t(std::max(length, 0)), '\0');
            for (size_t at = 0; at < text.size(); ++at)
                text[at] = char('a' + (at * 7 + column) % 26);
            return text;
        };
        std::vector<std::string> texts;
        std::vector<CellView> wide;
        for (const int length : lengths)
            texts.push_back(textOf(texts.size(), length));
        for (size_t column = 0; column < texts.size(); ++column)
            wide.push_back({texts[column], lengths[qsizetype(column)] < 0, false});
        const std::string shortText = "s";
        const std::vector<CellView> shortRow(texts.size(), CellView{shortText, false, false});
        size_t wideBytes = 0;
        for (const std::string& text : texts)
            wideBytes += text.size();

        SpillFolder folder;
        RowStore store(texts.size(), kSmallBudget);
        store.append(shortRow);
        resetPeakMemory();
        const size_t before = memoryStatus("VmRSS");
        store.append(wide);
        const size_t grown = memoryStatus("VmHWM") - before;
        store.append(shortRow);
        qInfo("peak memory grew by %zu bytes for a record of %zu", grown, wideBytes);
#ifndef __SANITIZE_ADDRESS__
        QVERIFY2(grown < wideBytes / 2, qPrintable(QString::number(grown)));
#endif
        QVERIFY(store.bytesResident() <= kSmallBudget);
        QVERIFY(store.bytesSpilled() >= wideBytes);
        QCOMPARE(store.rowCount(), size_t(3));
        for (size_t column = 0; column < texts.size(); ++column) {
            const bool null = lengths[qsizetype(column)] < 0;
            QCOMPARE(store.cell(1, column).null, null);
            QVERIFY2(store.cell(1, column).text == texts[column], qPrintable(QString::number(column)));
            QVERIFY(store.values(1)[column] == (null ? CellValue() : CellValue(texts[column])));
            QCOMPARE(store.cell(0, column).text, std::string_view(shortText));
            QCOMPARE(store.cell(2, column).text, std::string_view(shortText));
        }
    }

    void spillsPastTheBudgetAndReadsBackEveryRow()
    {
        SpillFolder folder;
        const size_t rows = 120000;
        const size_t before = memoryStatus("VmRSS");
        RowStore store(kSpillColumns, kSmallBudget);
        for (size_t row = 0; row < rows; ++row)
            appendSpillRow(store, row);
        QCOMPARE(store.rowCount(), rows);
        qInfo("%zu bytes resident, %zu bytes in the file", store.bytesResident(), store.bytesSpilled());
        QVERIFY2(store.bytesSpilled() > 3 * kSmallBudget, qPrintable(QString::number(store.bytesSpilled())));
        QVERIFY(store.bytesResident() <= kSmallBudget);
        QCOMPARE(namesIn(folder.path()), QStringList());
        QVERIFY(!heldFilesIn(folder.path()).isEmpty());

        std::vector<size_t> order(rows);
        std::iota(order.begin(), order.end(), size_t(0));
        std::shuffle(order.begin(), order.end(), std::mt19937(15));
        for (size_t row : order) {
            if (!holdsSpillRow(store, row, row))
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(row)));
        }
        QVERIFY(store.bytesResident() <= kSmallBudget);
        // The process holds about the budget, not the rows (the order
        // vector and the allocator's slack aside; the address sanitizer's
        // quarantine of freed memory would hide it).
        const size_t grown = memoryStatus("VmRSS") - std::min(before, memoryStatus("VmRSS"));
        qInfo("resident memory grew by %zu bytes", grown);
#ifndef __SANITIZE_ADDRESS__
        QVERIFY2(grown < kSmallBudget + (size_t(4) << 20), qPrintable(QString::number(grown)));
#endif

        store.reset(0);
        QCOMPARE(heldFilesIn(folder.path()), QStringList());
        QCOMPARE(namesIn(folder.path()), QStringList());
    }

    // Views into rows moved to the file stay valid while other rows come
    // and go; edits of those rows copy them into memory.
    void viewsAndEditsOfSpilledRows()
    {
        SpillFolder folder;
        const size_t rows = 60000;
        RowStore store(kSpillColumns, kSmallBudget);
        for (size_t row = 0; row < rows; ++row)
            appendSpillRow(store, row);
        QVERIFY(store.bytesSpilled() > 0);
        std::vector<CellView> early;
        for (size_t row = 0; row < 500; ++row)
            early.push_back(store.cell(row, 1));
        for (size_t row = rows; row-- > 0;)
            store.cell(row, 2);
        for (size_t row = 0; row < early.size(); ++row)
            QCOMPARE(early[row].text, std::string_view(spillText(row, 1)));

        // Which numbered row each stored row holds; edited ones are checked apart.
        std::vector<size_t> model(rows);
        std::iota(model.begin(), model.end(), size_t(0));
        const RowValues edited{"edited", std::string(20000, 'e'), null, ""};
        store.replace(3, edited);
        store.insert(70, edited);
        store.remove(130);
        store.insert(rows / 2, edited);
        store.remove(rows / 3);
        model[3] = SIZE_MAX;
        model.insert(model.begin() + 70, SIZE_MAX);
        model.erase(model.begin() + 130);
        model.insert(model.begin() + std::ptrdiff_t(rows / 2), SIZE_MAX);
        model.erase(model.begin() + std::ptrdiff_t(rows / 3));
        QCOMPARE(store.rowCount(), model.size());
        for (size_t stored = 0; stored < model.size(); ++stored) {
            const bool same = model[stored] == SIZE_MAX ? store.values(stored) == edited
                                                        : holdsSpillRow(store, stored, model[stored]);
            if (!same)
                QFAIL(qPrintable(QStringLiteral("stored row %1 differs").arg(stored)));
        }
        for (size_t row = 0; row < early.size(); ++row)
            QCOMPARE(early[row].text, std::string_view(spillText(row, 1)));
    }

    // Chunks moved to the file take a few of the process's mappings, not one
    // each (the kernel's limit on them would stop a large read), and every
    // byte reads back across the windows the chunks are cut from. Small
    // chunks stand for the real ones, so that many of them fit in a test.
    void spilledChunksShareMappings()
    {
        SpillFolder folder;
        const size_t chunkSize = size_t(8) << 10;
        ByteArena arena(16 * chunkSize, chunkSize);
        // Mostly small pieces, now and then one with a chunk of its own.
        const auto sizeOf = [](size_t piece) { return piece % 50 == 7 ? size_t(70000) + piece % 5 : 300 + piece * 7919 % 6000; };
        const auto byteOf = [](size_t piece, size_t at) { return std::byte((piece * 31 + at * 7) & 0xff); };
        std::vector<std::byte*> pieces;
        for (size_t piece = 0; piece < 8000; ++piece) {
            std::byte* at = arena.allocate(sizeOf(piece));
            for (size_t offset = 0; offset < sizeOf(piece); ++offset)
                at[offset] = byteOf(piece, offset);
            pieces.push_back(at);
        }
        QCOMPARE(arena.spillFailure(), std::string());
        QVERIFY(arena.bytesSpilled() > 2000 * chunkSize);
        const qsizetype mappings = heldFilesIn(folder.path()).filter(QStringLiteral("map: ")).size();
        qInfo("%zu chunks, %lld mappings of the file", arena.chunksBegun(), qlonglong(mappings));
        QVERIFY2(mappings > 0 && size_t(mappings) * 16 < arena.chunksBegun(), qPrintable(QString::number(mappings)));

        std::vector<size_t> order(pieces.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::shuffle(order.begin(), order.end(), std::mt19937(3));
        for (size_t piece : order) {
            arena.touch(pieces[piece]);
            for (size_t offset = 0; offset < sizeOf(piece); ++offset) {
                if (pieces[piece][offset] != byteOf(piece, offset))
                    QFAIL(qPrintable(QStringLiteral("piece %1 differs at %2").arg(piece).arg(offset)));
            }
        }
    }

    // When no memory can be mapped for rows, appending stops with a message
    // saying so in words, and the rows held stay readable.
    void noAddressSpaceStopsAppending()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the address sanitizer needs the address space this test takes away");
#else
        RowStore store(kSpillColumns);
        QString message;
        rlimit saved{};
        getrlimit(RLIMIT_AS, &saved);
        rlimit limit = saved;
        limit.rlim_cur = memoryStatus("VmSize") + (size_t(64) << 20);
        setrlimit(RLIMIT_AS, &limit);
        try {
            for (size_t row = 0; row < 2000000; ++row)
                appendSpillRow(store, row);
        } catch (const std::exception& error) {
            message = QString::fromUtf8(error.what());
        }
        setrlimit(RLIMIT_AS, &saved);
        const size_t held = store.rowCount();
        qInfo("%s", qPrintable(message));
        QVERIFY(held > 0 && held < 2000000);
        QVERIFY2(message.startsWith(QStringLiteral("Reading stopped after %1 rows").arg(held))
                     && message.contains(QStringLiteral("no memory for rows could be mapped"))
                     && message.contains(QString::fromUtf8(std::strerror(ENOMEM))),
                 qPrintable(message));
        for (size_t row = 0; row < held; row += 97) {
            if (!holdsSpillRow(store, row, row))
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(row)));
        }
#endif
    }

    // When the file cannot grow, appending stops with a message saying so,
    // every row held stays readable, and edits still go to memory.
    void fullDiskStopsAppending()
    {
        SpillFolder folder;
        RowStore store(kSpillColumns, kSmallBudget);
        QString message;
        {
            const FileSizeLimit limit(size_t(8) << 20);
            try {
                for (size_t row = 0; row < 200000; ++row)
                    appendSpillRow(store, row);
            } catch (const std::runtime_error& error) {
                message = QString::fromUtf8(error.what());
            }
        }
        const size_t held = store.rowCount();
        qInfo("%s", qPrintable(message));
        QVERIFY(held > 0 && held < 200000);
        QVERIFY2(message.startsWith(QStringLiteral("Reading stopped after %1 rows").arg(held)), qPrintable(message));
        QVERIFY2(message.contains(folder.path()) && message.contains(QString::fromUtf8(std::strerror(EFBIG))),
                 qPrintable(message));
        // The disk stays full for this store: no second try half way.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, appendSpillRow(store, held));
        QCOMPARE(store.rowCount(), held);
        for (size_t row = 0; row < held; ++row) {
            if (!holdsSpillRow(store, row, row))
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(row)));
        }
        store.insert(0, RowValues{"new", null, "", "x"});
        store.replace(held, RowValues{"last", null, "", "y"});
        QCOMPARE(store.values(0), (RowValues{"new", null, "", "x"}));
        QCOMPARE(store.values(held), (RowValues{"last", null, "", "y"}));
        QVERIFY(holdsSpillRow(store, held / 2 + 1, held / 2));
    }

    // Rows stop going to a folder that would have less than its reserve
    // free: here a file system of 1,100 MiB, which keeps 1 GiB, takes about
    // 76 MiB of rows, and says why it stops.
    void spillingKeepsTheFoldersReserveFree()
    {
        if (geteuid() != 0)
            QSKIP("a small file system of its own needs root");
        SpillFolder folder;
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                             QStringLiteral("size=1100m"), QStringLiteral("tmpfs"),
                                                             folder.path()}),
                 0);
        auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {folder.path()}); });
        QString message;
        {
            RowStore store(kSpillColumns, kSmallBudget);
            try {
                for (size_t row = 0; row < 3000000; ++row)
                    appendSpillRow(store, row);
            } catch (const std::runtime_error& error) {
                message = QString::fromUtf8(error.what());
            }
            qInfo("%s", qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("keeps 1024 MiB free")), qPrintable(message));
            const size_t spilled = store.bytesSpilled();
            QVERIFY2(spilled > (size_t(60) << 20) && spilled <= (size_t(76) << 20), qPrintable(QString::number(spilled)));
            const size_t held = store.rowCount();
            QVERIFY(holdsSpillRow(store, held - 1, held - 1));
        }
    }
};

KORVALO_TEST_MAIN(TestRowStore, false)
#include "tst_rowstore.moc"
