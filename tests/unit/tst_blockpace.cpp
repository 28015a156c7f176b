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
    // Bulk blocks grow fourfold to a megabyte of values, then double while
    // a row gets a tenth quicker where the fixed cost may be more than a
    // tenth of a block's time. After ten of them, idle reading asks for
    // blocks that double while one takes at most 20 ms beyond the fixed
    // cost (the shortest time of a block of 1,024 rows or more) and halve
    // past 40 ms, never above a bulk block; it leaves the bulk blocks as
    // they were.
    void blockSizes_data()
    {
        QTest::addColumn<qint64>("fixedMicroseconds");
        QTest::addColumn<qint64>("perRowNanoseconds");
        QTest::addColumn<int>("bytesPerRow");
        QTest::addColumn<std::vector<size_t>>("bulk");
        QTest::addColumn<std::vector<size_t>>("slices");
        // On loopback a megabyte of values a block is enough: a block of
        // 1,024 rows took 1.1 ms, under a tenth of the megabyte's 13 ms; a
        // bulk block is quick enough for idle reading too.
        QTest::newRow("loopback") << qint64(100) << qint64(1000) << 80
                                  << std::vector<size_t>{256, 1024, 4096, 13107, 13107, 13107}
                                  << std::vector<size_t>{13107, 13107, 13107};
        // At 40 ms a round trip, bulk blocks double past the megabyte while
        // a row gets a tenth quicker: 6.45, 4.93, 4.16 µs, then 3.78 (9 %
        // only), and the reading goes back to the last size that paid. Idle
        // blocks: 1,024 rows took 43.5 ms; 8,192 take 67.9 ms, between 63.5
        // and 83.5, so the size stays.
        QTest::newRow("40 ms round trip")
            << qint64(40000) << qint64(3400) << 80
            << std::vector<size_t>{256, 1024, 4096, 13107, 26214, 52428, 104856, 52428, 52428}
            << std::vector<size_t>{8192, 8192, 8192};
        // Wide rows: a megabyte is 524 rows, before any block of four first
        // blocks could tell the fixed cost; doubling pays twice, and the bulk
        // block bounds the idle ones.
        QTest::newRow("wide rows on a slow link") << qint64(10000) << qint64(20000) << 2000
                                                  << std::vector<size_t>{256, 524, 1048, 2096, 4192, 2096, 2096}
                                                  << std::vector<size_t>{2096, 2096, 2096};
    }
    void blockSizes()
    {
        QFETCH(qint64, fixedMicroseconds);
        QFETCH(qint64, perRowNanoseconds);
        QFETCH(int, bytesPerRow);
        QFETCH(std::vector<size_t>, bulk);
        QFETCH(std::vector<size_t>, slices);
        const Link link{std::chrono::microseconds(fixedMicroseconds), nanoseconds(perRowNanoseconds),
                        size_t(bytesPerRow)};
        BlockPace pace(256);
        QCOMPARE(blocks(pace, link, BlockPace::Reading::Bulk, int(bulk.size())), bulk);
        blocks(pace, link, BlockPace::Reading::Bulk, 10 - int(bulk.size()));
        const size_t bulkRows = pace.nextRows(BlockPace::Reading::Bulk);
        QCOMPARE(blocks(pace, link, BlockPace::Reading::Slice, int(slices.size())), slices);
        QCOMPARE(pace.nextRows(BlockPace::Reading::Bulk), bulkRows);
    }

    // Idle reading alone starts at the first block's rows and finds its size
    // by itself; a block that took too long halves the next.
    void slicesAlone()
    {
        const Link link{40ms, nanoseconds(3400), 80};
        BlockPace pace(256);
        QCOMPARE(blocks(pace, link, BlockPace::Reading::Slice, 9),
                 (std::vector<size_t>{256, 512, 1024, 2048, 4096, 8192, 8192, 8192, 8192}));
        pace.fullBlock(8192, 8192 * 80, 150ms);
        QCOMPARE(pace.nextRows(BlockPace::Reading::Slice), size_t(4096));
    }

    // Blocks the driver handed out from the rows of its first request take
    // no time; a later block's round trip must not count as slow beside them.
    void blocksFromTheDriversMemory()
    {
        BlockPace pace(250);
        pace.fullBlock(250, 250 * 80, 173us);
        pace.fullBlock(500, 500 * 80, 263us);
        QCOMPARE(pace.nextRows(BlockPace::Reading::Slice), size_t(1000));
        pace.fullBlock(1000, 1000 * 80, 62ms);
        QCOMPARE(pace.nextRows(BlockPace::Reading::Slice), size_t(2000));
        pace.fullBlock(2000, 2000 * 80, 50ms);
        QCOMPARE(pace.nextRows(BlockPace::Reading::Slice), size_t(4000));
    }

    // A doubled block whose rows came no quicker, as where the server or the
    // client is the limit, sends the reading back to the size before.
    void doublingThatDoesNotPay()
    {
        BlockPace pace(256);
        pace.fullBlock(256, 256 * 80, 1ms);
        pace.fullBlock(1024, 1024 * 80, 50ms);
        pace.fullBlock(4096, 4096 * 80, 55ms);
        QCOMPARE(pace.nextRows(BlockPace::Reading::Bulk), size_t(13107));
        pace.fullBlock(13107, 13107 * 80, 60ms);
        QCOMPARE(pace.nextRows(BlockPace::Reading::Bulk), size_t(26214));
        pace.fullBlock(26214, 26214 * 80, 125ms);
        QCOMPARE(pace.nextRows(BlockPace::Reading::Bulk), size_t(13107));
        pace.fullBlock(13107, 13107 * 80, 20ms);
        QCOMPARE(pace.nextRows(BlockPace::Reading::Bulk), size_t(13107));
    }
};

QTEST_APPLESS_MAIN(TestBlockPace)
#include "tst_blockpace.moc"
