#include "data/rows/BlockPace.h"

#include <QTest>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// The sizes of the blocks of a row set, against a simulated link whose
// requests take a fixed time plus a time per row.
namespace {

struct Link {
    nanoseconds fixed;
    nanoseconds perRow;
    size_t bytesPerRow;

    nanoseconds time(size_t rows) const { return fixed + perRow * long(rows); }
};

// The sizes of the first blocks read in one way from a fresh pace.
std::vector<size_t> blocks(BlockPace& pace, const Link& link, BlockPace::Reading reading, int count)
{
    std::vector<size_t> sizes;
    for (int block = 0; block < count; ++block) {
        const size_t rows = pace.nextRows(reading);
        sizes.push_back(rows);
        pace.fullBlock(rows, rows * link.bytesPerRow, link.time(rows));
    }
    return sizes;
}

} // namespace

class TestBlockPace : public QObject {
    Q_OBJECT

private slots:
    void bulkBlocks_data()
    {
        QTest::addColumn<qint64>("fixedMicroseconds");
        QTest::addColumn<qint64>("perRowNanoseconds");
        QTest::addColumn<int>("bytesPerRow");
        QTest::addColumn<std::vector<size_t>>("expected");
        // On loopback a megabyte of values a block is enough: the request's
        // fixed cost is small beside its rows.
        QTest::newRow("loopback") << qint64(100) << qint64(1000) << 80
                                  << std::vector<size_t>{256, 1024, 4096, 13107, 13107, 13107};
        // At 40 ms a round trip, blocks grow fourfold past the megabyte until
        // the round trip is a tenth of the block's time (9 × 40 ms / 3.4 µs).
        QTest::newRow("40 ms round trip") << qint64(40000) << qint64(3400) << 80
                                          << std::vector<size_t>{256, 1024, 4096, 16384, 65536, 105882, 105882};
        // Wide rows on a slow link: the megabyte is 524 rows, the time
        // 9 × 10 ms / 20 µs = 4,500 rows.
        QTest::newRow("wide rows") << qint64(10000) << qint64(20000) << 2000
                                   << std::vector<size_t>{256, 524, 2096, 4500, 4500};
    }
    void bulkBlocks()
    {
        QFETCH(qint64, fixedMicroseconds);
        QFETCH(qint64, perRowNanoseconds);
        QFETCH(int, bytesPerRow);
        QFETCH(std::vector<size_t>, expected);
        const Link link{std::chrono::microseconds(fixedMicroseconds), nanoseconds(perRowNanoseconds),
                        size_t(bytesPerRow)};
        BlockPace pace(256);
        QCOMPARE(blocks(pace, link, BlockPace::Reading::Bulk, int(expected.size())), expected);
        QCOMPARE(pace.fixedCost(), link.fixed);
        QCOMPARE(pace.costPerRow(), link.perRow);
    }

    // Idle reading asks for rows that take about 40 ms beyond the round trip,
    // never more than a bulk block, never fewer than the first block; and it
    // does not make the bulk blocks smaller.
    void sliceBlocks_data()
    {
        QTest::addColumn<qint64>("fixedMicroseconds");
        QTest::addColumn<qint64>("perRowNanoseconds");
        QTest::addColumn<size_t>("slice");
        QTest::newRow("loopback: a bulk block is quick") << qint64(100) << qint64(1000) << size_t(13107);
        QTest::newRow("40 ms round trip") << qint64(40000) << qint64(3400) << size_t(11764);
        QTest::newRow("a slow link") << qint64(40000) << qint64(400000) << size_t(256);
    }
    void sliceBlocks()
    {
        QFETCH(qint64, fixedMicroseconds);
        QFETCH(qint64, perRowNanoseconds);
        QFETCH(size_t, slice);
        const Link link{std::chrono::microseconds(fixedMicroseconds), nanoseconds(perRowNanoseconds), 80};
        BlockPace pace(256);
        blocks(pace, link, BlockPace::Reading::Bulk, 8);
        const size_t bulk = pace.nextRows(BlockPace::Reading::Bulk);
        QCOMPARE(blocks(pace, link, BlockPace::Reading::Slice, 3), std::vector<size_t>(3, slice));
        QCOMPARE(pace.nextRows(BlockPace::Reading::Bulk), bulk);
    }

    // Times that contradict the model (a larger block quicker than a smaller
    // one, as when the driver had the rows at hand) give no time per row:
    // blocks then grow by their bytes alone, and idle reading uses them.
    void quickerLargerBlock()
    {
        BlockPace pace(256);
        pace.fullBlock(256, 256 * 80, 50ms);
        pace.fullBlock(1024, 1024 * 80, 10ms);
        QCOMPARE(pace.costPerRow(), 0ns);
        QCOMPARE(pace.nextRows(BlockPace::Reading::Bulk), size_t(4096));
        QCOMPARE(pace.nextRows(BlockPace::Reading::Slice), size_t(4096));
    }
};

QTEST_APPLESS_MAIN(TestBlockPace)
#include "tst_blockpace.moc"
