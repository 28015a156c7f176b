// One huge value in the real window: a SQLite table whose VARCHAR(100)
// column holds 50,000,000 characters (KORVALO_BENCH_HUGE_CHARACTERS others)
// in its first row. Times and peak memory of each step a user takes:
// choosing the table in the list until the grid has painted it, painting the
// grid again, View Value until its window has painted, Copy in the grid, and
// Copy in the value window (all selected). A benchmark, not a test: it reports and checks
// only that the clipboard got the whole value.
#include "Measure.h"
#include "Sources.h"
#include "app/KorvaloApplication.h"
#include "app/SelectionListBox.h"
#include "app/Unit1.h"
#include "odbc/Environment.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"
#include "view/ValueWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

size_t characterCount()
{
    const QByteArray characters = qgetenv("KORVALO_BENCH_HUGE_CHARACTERS");
    return characters.isEmpty() ? 50000000 : characters.toULongLong();
}

std::string dataFolder()
{
    const char* folder = std::getenv("KORVALO_BENCH_DATA");
    return folder && *folder ? folder : "bench-data";
}

// Runs the step and prints its time and how far the resident set's peak
// rose above what was resident before it.
void measure(const char* step, const std::function<void()>& action)
{
    QCoreApplication::processEvents();
    const size_t before = residentBytes();
    resetPeakResident();
    const Stopwatch watch;
    action();
    const double milliseconds = watch.milliseconds();
    const size_t peak = peakResidentBytes();
    std::printf("| %-28s | %10.1f | %9.1f |\n", step, milliseconds,
                double(peak > before ? peak - before : 0) / double(1 << 20));
    std::fflush(stdout);
}

void requireWholeValue(const char* where, size_t characters)
{
    const QString copied = QGuiApplication::clipboard()->text();
    if (copied.size() != qsizetype(characters) || copied.count(QLatin1Char('Z')) != qsizetype(characters)) {
        std::fprintf(stderr, "%s copied %lld characters, not the whole value\n", where,
                     static_cast<long long>(copied.size()));
        std::exit(1);
    }
}

ValueWindow* openValueWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<ValueWindow*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KorvaloApplication application(argc, argv);
    odbc::ensureUtf8Ctype();
    odbc::Environment environment(KORVALO_ODBC_LIBRARY);
    const size_t characters = characterCount();
    const Target target = hugeValueTarget(characters, dataFolder());
    ensureHugeValue(target, characters);

    TOstrelKorvalo window;
    window.resize(1024, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.Edit1->setText(QString::fromStdString(target.connectionString));
    window.Button2->click();
    const QList<QListWidgetItem*> found = window.ListBox1->findItems(QStringLiteral("h"), Qt::MatchExactly);
    if (found.size() != 1)
        return 1;
    const QRect item = window.ListBox1->visualItemRect(found.front());

    std::printf("%zu characters in a VARCHAR(100) column, SQLite\n\n", characters);
    std::printf("| %-28s | %10s | %9s |\n|---|---:|---:|\n", "step", "ms", "peak MB");
    TDBGrid* grid = window.DBGrid1;
    measure("choose the table, paint", [&] {
        QTest::mouseClick(window.ListBox1->viewport(), Qt::LeftButton, {}, item.center());
        grid->viewport()->repaint();
    });
    measure("paint the grid again", [&] { grid->viewport()->repaint(); });
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Right);
    measure("Copy in the grid", [&] {
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        requireWholeValue("the grid", characters);
    });
    QGuiApplication::clipboard()->clear();
    ValueWindow* shown = nullptr;
    measure("View Value, painted", [&] {
        QTest::keyClick(grid, Qt::Key_F3);
        shown = openValueWindow();
        if (shown && QTest::qWaitForWindowExposed(shown))
            shown->repaint();
    });
    if (!shown)
        return 1;
    measure("Copy in the value window", [&] {
        // What a user does: select everything shown, copy.
        auto* text = shown->findChild<QPlainTextEdit*>();
        text->setFocus();
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        requireWholeValue("the value window", characters);
    });
    measure("close the value window", [&] {
        shown->close();
        QCoreApplication::processEvents();
    });
    return 0;
}
