#include "GuiTest.h"

#include "app/Unit1.h"
#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "data/sets/TDataSet.h"
#include "sql/TADOQuery.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <cmath>
#include <memory>

namespace {

// The contrast ratio of two colours, as accessibility guidelines define it.
double contrastOf(const QColor& one, const QColor& other)
{
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

// Tries the widget kinds in turn and reads the text the way that kind offers it. Frames, list
// boxes, the grid and the status bar match none of them.
QString textOf(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (auto* button = qobject_cast<const QPushButton*>(widget))
        return button->text();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(widget))
        return memo->toPlainText();
    // A null QString compares equal to an empty one, so controls without a text can be listed with
    // an empty text in layout_data().
    return QString();
}

// The controls that Tab visits, in the order it visits them, from the grid.
QList<QWidget*> tabStops(QWidget* window, QWidget* first)
{
    QList<QWidget*> stops;
    // The focus chain is a ring that includes the window itself, so coming back to the window ends
    // the walk.
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        // Policies such as StrongFocus contain the TabFocus bit, hence the mask and not an
        // equality test. isVisibleTo(window) asks whether the widget would show along with the
        // window, so the answer does not depend on the window being on screen.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled())
            stops << w;
    }
    const qsizetype start = stops.indexOf(first);
    // Turns the ring so that first gets index 0 and the stops before it go to the end: A, B, C, D
    // from C becomes C, D, A, B. If first is no stop itself, the list stays in chain order.
    return start < 0 ? stops : stops.mid(start) + stops.mid(0, start);
}

// When the tooltip window showed and hid, counted from construction.
class ToolTipWatch : public QObject {
public:
    // All three times are in milliseconds, and -1 means not yet happened; the tests wait for them
    // to reach 0 or more.
    qint64 shownAfter = -1;
    qint64 hiddenAfter = -1;
    // When a coarse timer of 2500 ms, started as the tooltip shows, fired:
    // the machine's own lateness, measured beside the tooltip's.
    qint64 referenceAfter = -1;

    ToolTipWatch()
    {
        clock_.start();
        // A filter on the application object sees the events of all widgets, which is needed
        // because Qt creates the tooltip window itself and only when it is due. Qt drops the
        // filter when this object is destroyed.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QTipLabel is a private class of Qt, so it can be recognised only by its class name.
        if (watched->inherits("QTipLabel")) {
            // Only the first showing counts, and a hide counts only after it, so later tooltips
            // cannot overwrite the times.
            if (event->type() == QEvent::Show && shownAfter < 0) {
                shownAfter = clock_.elapsed();
                // Passing this as the context cancels the timer if the watch is destroyed before
                // it fires, so the lambda never writes to a dead object.
                QTimer::singleShot(2500, Qt::CoarseTimer, this, [this] { referenceAfter = clock_.elapsed(); });
            } else if (event->type() == QEvent::Hide && shownAfter >= 0 && hiddenAfter < 0) {
                hiddenAfter = clock_.elapsed();
            }
        }
        // False lets the event go on to its receiver; the filter only observes.
        return false;
    }

private:
    QElapsedTimer clock_;
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TOstrelKorvalo> window;

    void showAndActivate()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // The control's rectangle in window coordinates. Unlike geometry(), which is relative to the
    // parent, it takes in the scroll offset, and resize() compares the two for that reason.
    QRect clientGeometry(const QWidget* control) const
    {
        return QRect(control->mapTo(window.get(), QPoint(0, 0)), control->size());
    }

private slots:
    // Deliberately leaves the window unshown, so that a test can still resize it, replace it or
    // read it as constructed.
    void init() { window = std::make_unique<TOstrelKorvalo>(); }
    void cleanup() { window.reset(); }

    // Every text shows clearly on its surface under a light and a dark
    // desktop palette: the captions on cream, the notice on the status line.
    void textStaysLegibleUnderLightAndDarkPalettes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void textStaysLegibleUnderLightAndDarkPalettes()
    {
        QFETCH(bool, dark);
        const QPalette before = QApplication::palette();
        // A failed check must not leave the palette to later tests.
        auto restore = qScopeGuard([&] {
            // The window goes before the palette is put back, so it never sees that change.
            // cleanup() then resets an empty pointer, which does nothing.
            window.reset();
            QApplication::setPalette(before);
        });
        // Both cases start from the style's standard palette, not from the application's current
        // one; the dark case then replaces six roles in all colour groups.
        QPalette desktop = QApplication::style()->standardPalette();
        if (dark) {
            desktop.setColor(QPalette::Window, QColor(45, 45, 48));
            desktop.setColor(QPalette::WindowText, QColor(235, 235, 235));
            desktop.setColor(QPalette::Base, QColor(30, 30, 30));
            desktop.setColor(QPalette::Text, QColor(235, 235, 235));
            desktop.setColor(QPalette::Button, QColor(53, 53, 56));
            desktop.setColor(QPalette::ButtonText, QColor(235, 235, 235));
        }
        QApplication::setPalette(desktop);
        // The window from init() was built under the earlier palette. Building another one here
        // lets the constructor run with the palette under test.
        window = std::make_unique<TOstrelKorvalo>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QList<QLabel*> labels{window->Label1, window->Label2, window->Label3};
        labels << window->StatusBar1->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            const QImage image = label->grab().toImage();
            // The corner pixel stands for the background, and the pixel farthest from it in
            // lightness (0 to 255) for the text, so softened glyph edges do not lower the result.
            // On the cream of 255, 251, 240, lightness about 247, black text reaches about 247,
            // while the dark palette's text of 235 would reach only about 12 and fail.
            const int background = image.pixelColor(0, 0).lightness();
            int contrast = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    contrast = std::max(contrast, std::abs(image.pixelColor(x, y).lightness() - background));
            QVERIFY2(contrast >= 150, qPrintable(label->text() + QStringLiteral(": ") + QString::number(contrast)));
        }
    }

    void layout_data()
    {
        // The row names are the controls' object names, by which layout() finds them. Geometry is
        // in window coordinates, and tabOrder counts from the grid, with -1 for a control that Tab
        // does not visit.
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("tabOrder");
        QTest::addColumn<QString>("text");

        QTest::newRow("Label1") << QRect(8, 19, 82, 13) << -1 << "Connectionstring:";
        QTest::newRow("Label2") << QRect(8, 54, 63, 13) << -1 << "Table Names";
        QTest::newRow("Label3") << QRect(136, 54, 58, 13) << -1 << "Field Names";
        QTest::newRow("Bevel2") << QRect(0, 54, 265, 121) << -1 << "";
        QTest::newRow("Bevel3") << QRect(288, 54, 369, 113) << -1 << "";
        QTest::newRow("Bevel1") << QRect(0, 6, 657, 42) << -1 << "";
        QTest::newRow("DBGrid1") << QRect(0, 179, 671, 342) << 0 << "";
        QTest::newRow("Memo1") << QRect(292, 54, 273, 112) << 1 << "SELECT *\nFROM \nWHERE\nORDER BY\nGROUP BY";
        QTest::newRow("Edit1") << QRect(96, 16, 469, 21) << 2 << "DSN=";
        QTest::newRow("ListBox1") << QRect(9, 69, 121, 97) << 3 << "";
        QTest::newRow("Button2") << QRect(571, 14, 75, 25) << 4 << "Connect";
        QTest::newRow("ListBox2") << QRect(136, 69, 121, 97) << 5 << "";
        QTest::newRow("Button1") << QRect(571, 110, 75, 25) << 6 << "Query";
        // The heights add up: the grid ends at 179 + 342 = 521, where the status line starts, and
        // that ends at 521 + 19 = 540, the height of the window.
        QTest::newRow("StatusBar1") << QRect(0, 521, 671, 19) << -1 << "";
    }

    void layout()
    {
        QFETCH(QRect, geometry);
        QFETCH(int, tabOrder);
        QFETCH(QString, text);
        showAndActivate();
        auto* control = window->findChild<QWidget*>(QLatin1String(QTest::currentDataTag()));
        QVERIFY(control);

        if (auto* label = qobject_cast<QLabel*>(control)) {
            // Labels size themselves to their text in the window font; the
            // designed sizes hold for the designed font only.
            QCOMPARE(clientGeometry(control).topLeft(), geometry.topLeft());
            QCOMPARE(control->size(), label->sizeHint());
        } else {
            QCOMPARE(clientGeometry(control), geometry);
        }
        // indexOf() gives -1 for a control that is not among the stops, which is just what the
        // table holds for labels, bevels and the status line.
        QCOMPARE(tabStops(window.get(), window->DBGrid1).indexOf(control), tabOrder);
        QCOMPARE(textOf(control), text);
    }

    void labelsFitBeforeTheirNeighbours()
    {
        // QRect::right() is left + width - 1, the last pixel inside, so a strict comparison still
        // allows two controls to touch. At the designed size Label1 ends at 8 + 82 - 1 = 89,
        // before Edit1 at 96.
        QVERIFY(clientGeometry(window->Label1).right() < clientGeometry(window->Edit1).left());
        QVERIFY(clientGeometry(window->Label2).right() < clientGeometry(window->Label3).left());
        QVERIFY(clientGeometry(window->Label3).right() < clientGeometry(window->Bevel2).right());
    }

    void windowAsDesigned()
    {
        showAndActivate();
        QCOMPARE(window->objectName(), QStringLiteral("OstrelKorvalo"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvalo "));
        QCOMPARE(window->pos(), QPoint(272, 167));
        QCOMPARE(window->size(), QSize(671, 540));
        QCOMPARE(window->palette().color(QPalette::Window), QColor(255, 251, 240));

        // 660 × 550 outer with the design's frame of 8 × 34.
        window->resize(100, 100);
        QCOMPARE(window->size(), QSize(652, 516));

        for (QWidget* control : window->findChildren<QWidget*>()) {
            const bool inStatusLine = control == window->StatusBar1 || window->StatusBar1->isAncestorOf(control);
            // Comparing two booleans with != demands that exactly one holds: controls outside the
            // status line have an 11 pixel font, and those inside it have another. The search is
            // recursive, so inner widgets such as viewports and scroll bars must comply too.
            QVERIFY2((control->font().pixelSize() == 11) != inStatusLine, qPrintable(control->objectName()));
        }
        auto* notice = window->StatusBar1->findChild<QLabel*>();
        QVERIFY(notice && notice->isVisible());
        QVERIFY(notice->text().contains(QLatin1String("Ostrel")));
    }

    void startsWithNothingOpenAndComponentsLinked()
    {
        QCOMPARE(window->ListBox1->count(), 0);
        QCOMPARE(window->ListBox2->count(), 0);
        QVERIFY(!window->ADOConnection1->Connected());
        QVERIFY(!window->ADOQuery1->Active());
        QVERIFY(!window->ADOTable1->Active());
        QCOMPARE(window->DBGrid1->DataSource(), window->DataSource1);
        QCOMPARE(window->DataSource1->DataSet(), window->ADOQuery1);
        // connection() is compared by address: the query and the table must share this very
        // connection object, not an equal one.
        QCOMPARE(&window->ADOQuery1->connection(), window->ADOConnection1);
        QCOMPARE(&window->ADOTable1->connection(), window->ADOConnection1);
        // The empty grid: one blank column, one blank row, no indicator glyph.
        const QAbstractItemModel* grid = window->DBGrid1->model();
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->columnCount(), 1);
        QCOMPARE(grid->data(grid->index(0, 0)).toString(), QString());
        QCOMPARE(grid->headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(grid->headerData(0, Qt::Vertical).toString(), QString());
        const QObject* components[] = {window->DataSource1, window->ADOQuery1, window->ADOConnection1,
                                       window->ADOTable1, window->XPManifest1};
        const char* names[] = {"DataSource1", "ADOQuery1", "ADOConnection1", "ADOTable1", "XPManifest1"};
        // The two arrays are paired by index, so a component added to one needs its name at the
        // same place in the other and a higher loop bound.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(components[i]->objectName(), QLatin1String(names[i]));
    }

    void focusStartsInTheGrid()
    {
        showAndActivate();
        // Qt reports a focus widget only while a window of the application is active, hence the
        // wait for activation first.
        QCOMPARE(QApplication::focusWidget(), window->DBGrid1);
    }

    // A list with the focus shows it, empty or not, and its current name
    // stands out from the background at 3:1 or more.
    void aFocusedListShowsIt_data()
    {
        QTest::addColumn<bool>("withNames");
        QTest::newRow("empty") << false;
        QTest::newRow("a current name, not chosen") << true;
    }
    void aFocusedListShowsIt()
    {
        QFETCH(bool, withNames);
        showAndActivate();
        QListWidget* list = window->ListBox2;
        if (withNames) {
            list->addItems({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("price")});
            list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
            QVERIFY(list->selectedItems().isEmpty());
        }
        const QColor background = list->palette().color(QPalette::Base);
        // The share of pixels on a rectangle's outline, drawn 1 px inside it,
        // that stand out from the background.
        const auto outlined = [&](const QRect& area) {
            const QImage image = list->viewport()->grab().toImage();
            const QRect line = area.adjusted(1, 1, -1, -1);
            int seen = 0;
            int standing = 0;
            const auto look = [&](int x, int y) {
                ++seen;
                if (contrastOf(image.pixelColor(x, y), background) >= 3)
                    ++standing;
            };
            for (int x = line.left(); x <= line.right(); ++x) {
                look(x, line.top());
                look(x, line.bottom());
            }
            for (int y = line.top(); y <= line.bottom(); ++y) {
                look(line.left(), y);
                look(line.right(), y);
            }
            return double(standing) / seen;
        };
        window->Edit1->setFocus();
        QApplication::processEvents();
        QVERIFY(outlined(list->viewport()->rect()) < 0.05);
        list->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QVERIFY2(outlined(list->viewport()->rect()) > 0.95, "the list's outline");
        if (withNames)
            QVERIFY2(outlined(list->visualItemRect(list->currentItem())) > 0.95, "the current name's outline");
    }

    void tabCyclesThroughTheControls()
    {
        showAndActivate();
        // Both runs start just past the grid in their direction and end in it, so no Tab key is
        // sent to the grid itself. The SQL editor gets one Tab and one Backtab, which makes the
        // check of its text at the end meaningful.
        window->Memo1->setFocus();
        const QList<QWidget*> forward = {window->Edit1, window->ListBox1, window->Button2,
                                         window->ListBox2, window->Button1, window->DBGrid1};
        for (QWidget* next : forward) {
            // The key goes to whatever has the focus now, so each step starts from the control the
            // step before has just been checked to reach.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        window->Button1->setFocus();
        const QList<QWidget*> backward = {window->ListBox2, window->Button2, window->ListBox1,
                                          window->Edit1, window->Memo1, window->DBGrid1};
        for (QWidget* previous : backward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), previous);
        }
        // Tab left the SQL text alone.
        QCOMPARE(window->Memo1->toPlainText(), QStringLiteral("SELECT *\nFROM \nWHERE\nORDER BY\nGROUP BY"));
    }

    void resize_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::newRow("designed") << QSize(671, 540);
        QTest::newRow("minimum") << QSize(652, 516);
        // 656 and 657 lie on either side of the width at which sideways scrolling starts; 657 is
        // the right edge of the widest fixed parts, such as Bevel3 at 288 + 369.
        QTest::newRow("just too narrow") << QSize(656, 700);
        QTest::newRow("just wide enough") << QSize(657, 516);
        QTest::newRow("large") << QSize(1200, 900);
    }

    // Only the grid and the status line move; below 657 pixels the client
    // area scrolls sideways, and it never needs to scroll down. The grid and
    // the status line end at the visible right edge however far the area is
    // scrolled: never with the grid's scroll bar or the size grip under it.
    void resize()
    {
        QFETCH(QSize, client);
        showAndActivate();
        window->resize(client);
        QCOMPARE(window->size(), client);
        auto* scroller = window->findChild<QScrollArea*>();
        QVERIFY(scroller);
        // The scroll bar may appear or go only once events are processed, so this retries. The
        // viewport height read below depends on the outcome and must come after it.
        QTRY_COMPARE(scroller->horizontalScrollBar()->isVisible(), client.width() < 657);
        QVERIFY(!scroller->verticalScrollBar()->isVisible());

        const QWidget* content = scroller->widget();
        const int width = qMax(client.width(), 657);
        const int height = scroller->viewport()->height();
        QCOMPARE(content->size(), QSize(width, height));
        // Before scrolling, the grid is as wide as the visible area, not as the content: at a
        // client width of 652 it is 652 wide on a content of 657. At the designed 540 pixels of
        // height it gets 540 - 179 - 19 = 342.
        QCOMPARE(window->DBGrid1->geometry(), QRect(0, 179, client.width(), height - 179 - 19));
        QCOMPARE(window->StatusBar1->geometry(), QRect(0, height - 19, client.width(), 19));
        QCOMPARE(clientGeometry(window->DBGrid1).right(), window->width() - 1);
        QCOMPARE(clientGeometry(window->StatusBar1).right(), window->width() - 1);
        // With the sideways scroll bar showing, the status line sits above that bar and not at the
        // window's bottom edge.
        if (client.width() >= 657)
            QCOMPARE(clientGeometry(window->StatusBar1).bottom(), window->height() - 1);
        QCOMPARE(clientGeometry(window->Memo1), QRect(292, 54, 273, 112));
        QCOMPARE(clientGeometry(window->Button1), QRect(571, 110, 75, 25));

        // Scrolled to the far right, the fixed controls move and the grid
        // still starts at the area's left edge and ends at the visible one.
        QScrollBar* sideways = scroller->horizontalScrollBar();
        sideways->setValue(sideways->maximum());
        QCOMPARE(sideways->maximum(), width - client.width());
        QCOMPARE(clientGeometry(window->Memo1), QRect(292 - sideways->maximum(), 54, 273, 112));
        // At a client width of 652 the maximum is 657 - 652 = 5, so Memo1 moves from 292 to 287.
        // The grid widens to 657 in content coordinates and so still ends at pixel 651, the last
        // visible one. In a window of 657 or more the maximum is 0 and nothing moves.
        QCOMPARE(window->DBGrid1->geometry(), QRect(0, 179, width, height - 179 - 19));
        QCOMPARE(clientGeometry(window->DBGrid1).right(), window->width() - 1);
        QCOMPARE(clientGeometry(window->StatusBar1).right(), window->width() - 1);
    }

    void toolTipOnlyOnTheSqlEditor()
    {
        // The list includes the editor's own inner widgets, such as its viewport; the tooltip must
        // be set on the editor alone.
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (control != window->Memo1)
                QVERIFY2(control->toolTip().isEmpty(), qPrintable(control->objectName()));
        }
        QCOMPARE(window->Memo1->toolTip(), QStringLiteral("Type in SQL Query"));
    }

    // Resting the mouse on the editor shows its tooltip after 500 ms and
    // hides it after 2500 ms. The hide is timed against a timer of that
    // length started with the showing, so that a loaded machine's lateness
    // falls on both; Qt's coarse timers may each fire 5 % off, and the
    // watch's own clock starts a little after the mouse arrives.
    void toolTipTiming()
    {
        showAndActivate();
        ToolTipWatch watch;
        QTest::mouseMove(window->Memo1->viewport(), QPoint(40, 40));
        QTRY_VERIFY_WITH_TIMEOUT(watch.shownAfter >= 0, 5000);
        QCOMPARE(QToolTip::text(), QStringLiteral("Type in SQL Query"));
        QTRY_VERIFY_WITH_TIMEOUT(watch.hiddenAfter >= 0 && watch.referenceAfter >= 0, 12000);
        // What the program sets, exactly.
        QCOMPARE(window->Memo1->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
        // What the machine makes of it, loosely: a coarse timer may fire 5 %
        // early and a busy machine makes it later, so only a tooltip shown
        // at once, or kept for Qt's default of 10 s, fails.
        QVERIFY2(watch.shownAfter >= 250, qPrintable(QString::number(watch.shownAfter)));
        const qint64 hideLag = watch.hiddenAfter - watch.referenceAfter;
        QVERIFY2(hideLag > -1000 && hideLag < 1000,
                 qPrintable(QStringLiteral("hidden %1 ms after showing, the 2500 ms reference fired after %2 ms")
                                .arg(watch.hiddenAfter - watch.shownAfter)
                                .arg(watch.referenceAfter - watch.shownAfter)));
    }

    void enterAndEscapePressNoButton()
    {
        showAndActivate();
        QSignalSpy connect(window->Button2, &QPushButton::clicked);
        QSignalSpy query(window->Button1, &QPushButton::clicked);
        // The casts give the braced list one element type, which the loop needs to deduce it.
        for (QWidget* focus : {static_cast<QWidget*>(window->Edit1), static_cast<QWidget*>(window->ListBox1)}) {
            focus->setFocus();
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
                QTest::keyClick(focus, key);
        }
        QCOMPARE(connect.count(), 0);
        QCOMPARE(query.count(), 0);

        // In the SQL editor Enter starts a new line.
        window->Memo1->setFocus();
        window->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClick(window->Memo1, Qt::Key_Return);
        // The initial text has five lines, so one Enter makes six blocks.
        QCOMPARE(window->Memo1->blockCount(), 6);
        QCOMPARE(query.count(), 0);
    }
};

// The .moc include has to come after the class, because Q_OBJECT is used in a .cpp file and the
// generated code needs the full class definition.
KORVALO_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
