#include "GuiTest.h"

#include "data/sets/TDataSet.h"
#include "view/DataSetModel.h"
#include "view/IndicatorHeader.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <QScrollBar>
#include <QStyleOptionSlider>

#include <array>
#include <memory>
#include <string>

namespace {

constexpr qsizetype kRows = 3'000'000'000;
// Past 2^32 as well.
constexpr qsizetype kMoreRows = 4'500'000'000;
constexpr qsizetype kIntEnd = qsizetype(1) << 31;
constexpr int kRowHeight = 17;

// Rows made up from their numbers as they are asked for, nothing stored: the
// first column is the row's number, the second the same number in hex.
class CountedRows : public TDataSet {
public:
    explicit CountedRows(qsizetype rows) : TDataSet(QStringLiteral("counted")), rows_(rows) {}

    bool allRowsRead() const override { return true; }
    void fetchAll() override {}
    bool canModify() const override { return false; }

protected:
    std::vector<TField> openCursor() override
    {
        return {TField(QStringLiteral("n"), FieldType::String, SQL_VARCHAR, 12, 0, 0, true),
                TField(QStringLiteral("hex"), FieldType::String, SQL_VARCHAR, 12, 0, 1, true)};
    }
    void closeCursor() noexcept override {}
    CellView storedCell(qsizetype row, size_t column) const override
    {
        // The view turns a cell into its text before it asks for the next
        // one; a few texts in turn are plenty.
        std::string& text = texts_[next_++ % texts_.size()];
        text = QByteArray::number(row, column == 0 ? 10 : 16).toStdString();
        return CellView{text, false, false};
    }
    RowValues storedRow(qsizetype row) const override
    {
        return {storedCell(row, 0).value(), storedCell(row, 1).value()};
    }
    qsizetype storedRowCount() const override { return rows_; }
    bool ensureRow(qsizetype row) override { return row < rows_; }
    void writeUpdate(qsizetype, const RowValues&, const std::vector<bool>&) override { fail(QStringLiteral("read-only")); }
    void writeInsert(qsizetype, const RowValues&, const std::vector<bool>&) override { fail(QStringLiteral("read-only")); }
    void writeDelete(qsizetype) override { fail(QStringLiteral("read-only")); }
    size_t columnCount() const override { return 2; }

private:
    qsizetype rows_;
    mutable std::array<std::string, 16> texts_;
    mutable size_t next_ = 0;
};

} // namespace

// A grid far beyond the int rows of the views beneath it, driven by keys,
// clicks and its row scroll bar.
class TestGridReach : public QObject {
    Q_OBJECT

    std::unique_ptr<CountedRows> rows;
    TDataSource source;
    std::unique_ptr<TDBGrid> grid;

    void show(qsizetype count)
    {
        rows = std::make_unique<CountedRows>(count);
        rows->open();
        source.setDataSet(rows.get());
        grid = std::make_unique<TDBGrid>();
        grid->setDataSource(&source);
        grid->resize(320, 240);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        grid->setFocus();
    }

    int page() const { return grid->viewport()->height() / kRowHeight; }

    // The text on screen in the cell at this point of the viewport.
    QString shownAt(QPoint point) const { return grid->indexAt(point).data().toString(); }

    // The grid shows this row as its current one: the highlighted cell on
    // screen holds the row's own values, the rows on screen above and below
    // it the values of the rows before and after, the indicator marks it and
    // the row bar stands at its share of all rows.
    void verifyShowsCurrent(qsizetype row, qsizetype count)
    {
        QCOMPARE(rows->recNo(), row);
        const QModelIndex current = grid->currentIndex();
        QVERIFY(current.isValid());
        const QRect cell = grid->visualRect(current);
        QVERIFY(grid->viewport()->rect().contains(cell));
        QCOMPARE(shownAt(cell.center()), QString::number(row));
        QCOMPARE(current.siblingAtColumn(1).data().toString(), QString::number(row, 16));
        if (row > 0 && cell.top() >= kRowHeight)
            QCOMPARE(shownAt(cell.center() - QPoint(0, kRowHeight)), QString::number(row - 1));
        if (row < count - 1 && cell.bottom() + kRowHeight < grid->viewport()->height())
            QCOMPARE(shownAt(cell.center() + QPoint(0, kRowHeight)), QString::number(row + 1));
        auto* indicator = qobject_cast<IndicatorHeader*>(grid->verticalHeader());
        QVERIFY(indicator);
        QCOMPARE(indicator->markedRow(), current.row());
        const QScrollBar* bar = grid->rowScrollBar();
        QVERIFY(bar->maximum() > 0);
        const double barShare = double(bar->value()) / bar->maximum();
        QVERIFY2(qAbs(barShare - double(row) / double(count - 1)) < 1e-6,
                 qPrintable(QStringLiteral("bar %1 of %2 for row %3").arg(bar->value()).arg(bar->maximum()).arg(row)));
    }

    // Where a part of the row bar is on screen.
    QRect rowBarPart(QStyle::SubControl part) const
    {
        const QScrollBar* bar = grid->rowScrollBar();
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(grid.get(), key, modifiers);
        QCoreApplication::processEvents();
    }

private slots:
    void cleanup()
    {
        grid.reset();
        rows.reset();
    }

    // Keys move among all rows; pages are counted in rows the view shows.
    void keysReachEveryRow_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<qsizetype>("start");
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<qsizetype>("rowsOn");
        QTest::addColumn<int>("pagesOn");

        const auto ctrl = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
        const QKeyCombination down(Qt::Key_Down);
        const QKeyCombination up(Qt::Key_Up);
        QTest::newRow("Ctrl+End: the last row") << kRows << qsizetype(0) << QList{ctrl(Qt::Key_End)}
                                                 << kRows - 1 << 0;
        QTest::newRow("Ctrl+Home: back to the first") << kRows << kRows - 1 << QList{ctrl(Qt::Key_Home)}
                                                      << -(kRows - 1) << 0;
        QTest::newRow("Down past 2^31") << kRows << kIntEnd - 2 << QList{down, down, down} << qsizetype(3) << 0;
        QTest::newRow("Up back under 2^31") << kRows << kIntEnd + 1 << QList{up, up, up} << qsizetype(-3) << 0;
        QTest::newRow("PgDn past 2^31") << kRows << kIntEnd - 1 << QList{QKeyCombination(Qt::Key_PageDown)}
                                         << qsizetype(0) << 1;
        QTest::newRow("PgUp back under 2^31") << kRows << kIntEnd + 1 << QList{QKeyCombination(Qt::Key_PageUp)}
                                               << qsizetype(0) << -1;
        QTest::newRow("Down past 2^32") << kMoreRows << (qsizetype(1) << 32) - 1 << QList{down, down}
                                         << qsizetype(2) << 0;
        QTest::newRow("Ctrl+End past 2^32") << kMoreRows << qsizetype(5) << QList{ctrl(Qt::Key_End)}
                                             << kMoreRows - 6 << 0;
    }

    void keysReachEveryRow()
    {
        QFETCH(qsizetype, count);
        QFETCH(qsizetype, start);
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(qsizetype, rowsOn);
        QFETCH(int, pagesOn);
        show(count);
        rows->setRecNo(start);
        QCoreApplication::processEvents();
        verifyShowsCurrent(start, count);
        for (const QKeyCombination key : keys)
            press(key.key(), key.keyboardModifiers());
        verifyShowsCurrent(start + rowsOn + qsizetype(pagesOn) * page(), count);
    }

    // The model shows the records around the current one; a step off its
    // first or last one scrolls the screen by one row, as anywhere else (the
    // view may align the rows anew by a few pixels).
    void aStepOffTheShownRecordsScrollsOneRow_data()
    {
        QTest::addColumn<QList<qsizetype>>("visits");
        QTest::addColumn<int>("key");
        QTest::addColumn<qsizetype>("reached");
        constexpr qsizetype window = DataSetModel::windowLimit;
        QTest::newRow("Down off the last") << QList<qsizetype>{window - 1} << int(Qt::Key_Down) << window;
        QTest::newRow("Up off the first") << QList<qsizetype>{kRows - 1, kRows - window} << int(Qt::Key_Up)
                                          << kRows - window - 1;
    }

    void aStepOffTheShownRecordsScrollsOneRow()
    {
        QFETCH(QList<qsizetype>, visits);
        QFETCH(int, key);
        QFETCH(qsizetype, reached);
        show(kRows);
        for (const qsizetype row : visits) {
            rows->setRecNo(row);
            QCoreApplication::processEvents();
        }
        const int top = grid->visualRect(grid->currentIndex()).top();
        press(Qt::Key(key));
        const int moved = grid->visualRect(grid->currentIndex()).top() - top;
        QVERIFY2(qAbs(moved) < kRowHeight, qPrintable(QString::number(moved)));
        verifyShowsCurrent(reached, kRows);
    }

    void endsPutTheRowBarAtItsEnds()
    {
        show(kRows);
        press(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().data().toString(), QStringLiteral("2999999999"));
        QCOMPARE(grid->rowScrollBar()->value(), grid->rowScrollBar()->maximum());
        press(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().data().toString(), QStringLiteral("0"));
        QCOMPARE(grid->rowScrollBar()->value(), grid->rowScrollBar()->minimum());
    }

    // Dragging the bar's handle to the middle of its groove shows the middle
    // row, and to the end of the groove the last.
    void draggingTheRowBarReachesItsShare_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<qsizetype>("nearRow");
        QTest::addColumn<qsizetype>("slack");
        QTest::newRow("middle") << 0.5 << kRows / 2 << kRows / 100;
        QTest::newRow("end") << 1.0 << kRows - 1 << qsizetype(0);
    }

    void draggingTheRowBarReachesItsShare()
    {
        QFETCH(double, share);
        QFETCH(qsizetype, nearRow);
        QFETCH(qsizetype, slack);
        show(kRows);
        QScrollBar* bar = grid->rowScrollBar();
        const QRect handle = rowBarPart(QStyle::SC_ScrollBarSlider);
        const QRect groove = rowBarPart(QStyle::SC_ScrollBarGroove);
        const int travel = groove.height() - handle.height();
        const QPoint from = handle.center();
        const QPoint to = from + QPoint(0, int(travel * share) + (share >= 1.0 ? handle.height() : 0));
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, from + QPoint(0, (to.y() - from.y()) / 2));
        QTest::mouseMove(bar, to);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
        const qsizetype reached = rows->recNo();
        QVERIFY2(qAbs(reached - nearRow) <= slack, qPrintable(QString::number(reached)));
        verifyShowsCurrent(reached, kRows);
    }

    // An arrow of the row bar moves on by at least one row, and by no more
    // than the rows one position of the bar stands for (two, for three
    // thousand million rows on an int bar).
    void theRowBarArrowsMoveOnARow_data()
    {
        QTest::addColumn<int>("arrow");
        QTest::addColumn<qsizetype>("start");
        QTest::addColumn<int>("direction");
        QTest::newRow("down past 2^31") << int(QStyle::SC_ScrollBarAddLine) << kIntEnd << 1;
        QTest::newRow("down between two rows of a position") << int(QStyle::SC_ScrollBarAddLine) << kIntEnd + 2 << 1;
        QTest::newRow("up past 2^31") << int(QStyle::SC_ScrollBarSubLine) << kIntEnd + 1 << -1;
        QTest::newRow("up from the last row") << int(QStyle::SC_ScrollBarSubLine) << kRows - 1 << -1;
    }

    void theRowBarArrowsMoveOnARow()
    {
        QFETCH(int, arrow);
        QFETCH(qsizetype, start);
        QFETCH(int, direction);
        show(kRows);
        rows->setRecNo(start);
        QCoreApplication::processEvents();
        QTest::mouseClick(grid->rowScrollBar(), Qt::LeftButton, {},
                          rowBarPart(QStyle::SubControl(arrow)).center());
        QCoreApplication::processEvents();
        const qsizetype moved = (rows->recNo() - start) * direction;
        QVERIFY2(moved >= 1 && moved <= 2, qPrintable(QString::number(moved)));
        verifyShowsCurrent(rows->recNo(), kRows);
    }

    // Clicks far down the rows make the clicked row current.
    void clicksReachTheRowClicked_data()
    {
        QTest::addColumn<bool>("onIndicator");
        QTest::addColumn<int>("rowsUp");
        QTest::newRow("cell two rows up") << false << 2;
        QTest::newRow("indicator three rows up") << true << 3;
    }

    void clicksReachTheRowClicked()
    {
        QFETCH(bool, onIndicator);
        QFETCH(int, rowsUp);
        show(kRows);
        press(Qt::Key_End, Qt::ControlModifier);
        const QRect last = grid->visualRect(grid->currentIndex());
        QVERIFY(last.top() >= rowsUp * kRowHeight);
        const QPoint at = last.center() - QPoint(0, rowsUp * kRowHeight);
        if (onIndicator)
            QTest::mouseClick(grid->verticalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(grid->verticalHeader()->width() / 2, at.y()));
        else
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        verifyShowsCurrent(kRows - 1 - rowsUp, kRows);
    }
};

KORVALO_GUI_TEST_MAIN(TestGridReach)
#include "tst_gridreach.moc"
