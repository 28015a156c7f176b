#include "GuiTest.h"

#include "app/Unit1.h"
#include "app/WindowPlacement.h"

#include <QScreen>

// The window takes its designed place and size where they fit the screen's
// available area, and is moved, then shrunk, within it where they do not.
class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void placedWithinTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        const QSize minimum(652, 516);
        QTest::newRow("fits") << QRect(272, 167, 671, 540) << minimum << QRect(0, 0, 1920, 1080)
                              << QRect(272, 167, 671, 540);
        QTest::newRow("too low: moved up") << QRect(272, 167, 671, 540) << minimum << QRect(0, 0, 960, 600)
                                           << QRect(272, 60, 671, 540);
        QTest::newRow("too far right: moved left") << QRect(700, 10, 671, 540) << minimum << QRect(0, 0, 1280, 720)
                                                   << QRect(609, 10, 671, 540);
        QTest::newRow("a panel above: below it") << QRect(272, 0, 671, 540) << minimum << QRect(0, 32, 1280, 688)
                                                 << QRect(272, 32, 671, 540);
        QTest::newRow("taller than the area: shrunk") << QRect(272, 167, 671, 570) << minimum << QRect(0, 0, 960, 540)
                                                      << QRect(272, 0, 671, 540);
        QTest::newRow("smaller than the minimum: the minimum")
            << QRect(272, 167, 671, 540) << minimum << QRect(0, 0, 640, 480) << QRect(0, 0, 652, 516);
        QTest::newRow("off to the left: back on") << QRect(-900, 100, 671, 540) << minimum << QRect(0, 0, 1920, 1080)
                                                  << QRect(0, 100, 671, 540);
    }
    void placedWithinTheAvailableArea()
    {
        QFETCH(QRect, wanted);
        QFETCH(QSize, minimum);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(placedWithin(wanted, minimum, available), placed);
    }

    // Run on a 1920 x 1080 screen at the scale factor ctest sets: 1 and 1.5
    // leave room for the designed place; at 2 the screen is 960 x 540 and
    // the window moves to its top.
    void theWindowOpensOnTheScreen()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const double factor = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size() * factor, QSize(1920, 1080));
        TOstrelKorvalo window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        qInfo("factor %.1f: available %dx%d, window at %d,%d %dx%d", factor, available.width(), available.height(),
              window.frameGeometry().x(), window.frameGeometry().y(), window.width(), window.height());
        const QRect frame = window.frameGeometry();
        QVERIFY(available.contains(frame));
        if (factor < 1.9) {
            // The designed place is the frame's, as on the desktop.
            QCOMPARE(frame.topLeft(), QPoint(272, 167));
            QCOMPARE(window.size(), QSize(671, 540));
            return;
        }
        // Moved to the top and shrunk by its frame, not moved sideways.
        QCOMPARE(frame.top(), available.top());
        QCOMPARE(frame.height(), available.height());
        QCOMPARE(window.width(), 671);
        QVERIFY(qAbs(frame.left() - 272) <= 1);
    }
};

KORVALO_GUI_TEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
