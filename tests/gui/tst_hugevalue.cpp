#include "GuiTest.h"

#include "app/Unit1.h"
#include "catalogue/TADOTable.h"
#include "view/DataPresenter.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"
#include "view/GridDataActions.h"
#include "view/RowWindow.h"
#include "view/ValuePane.h"
#include "view/ValueWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableWidget>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>

#include <memory>

namespace {

// MariaDB's server takes no statement nor value past its
// max_allowed_packet (16 MB by default), which a test does not change.
qsizetype digitCount()
{
    return currentDriver() == Driver::MariaDB ? 12000000 : 50000000;
}

// A column whose declared size the value is far beyond, where the data
// source keeps such a value: SQLite does; PostgreSQL and MariaDB enforce a
// VARCHAR's size, so there the column is of their unbounded text types.
std::string columnType()
{
    return perDriver(QStringLiteral("VARCHAR(100)"), QStringLiteral("text"), QStringLiteral("LONGTEXT"))
        .toStdString();
}

// The digits repeated, then two characters outside ASCII, so that a shift,
// a lost piece or a wrong decoding anywhere shows.
std::string valueSql(qsizetype digits)
{
    const std::string tens = std::to_string(digits / 10);
    return perDriver(QStringLiteral("replace(printf('%.*c', %1, 'x'), 'x', '0123456789') || '\u00e9\U0001F600'"),
                     QStringLiteral("repeat('0123456789', %1) || '\u00e9\U0001F600'"),
                     QStringLiteral("CONCAT(REPEAT('0123456789', %1), '\u00e9\U0001F600')"))
        .arg(QString::fromStdString(tens))
        .toStdString();
}

QString expectedValue(qsizetype digits)
{
    QString value;
    value.reserve(digits + 3);
    for (qsizetype index = 0; index < digits / 10; ++index)
        value += QLatin1String("0123456789");
    return value + QStringLiteral("\u00e9\U0001F600");
}

QByteArray hashOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The real value window, kept by the test, and the file name a save takes.
class WindowDataPresenter : public DataPresenter {
    struct Progress : RowsProgress {
        bool report(qsizetype, qsizetype, bool) override { return true; }
    };

public:
    WindowDataPresenter() { DataPresenter::install(this); }
    ~WindowDataPresenter() override { DataPresenter::install(nullptr); }

    QString saveFileName(QWidget*, const QString&) override { return fileName; }
    std::unique_ptr<RowsProgress> progress(QWidget*, const QString&) override { return std::make_unique<Progress>(); }
    void showValue(QWidget*, const ShownValue& value) override
    {
        window = std::make_unique<ValueWindow>(value);
        window->show();
    }
    void showRow(QWidget*, const QString& title, const std::vector<ShownValue>& values) override
    {
        rowWindow = std::make_unique<RowWindow>(title, values);
        rowWindow->show();
    }
    void inform(QWidget*, const QString& text) override { notes << text; }
    void warn(QWidget*, const QString& text) override { notes << text; }

    QString fileName;
    std::unique_ptr<ValueWindow> window;
    std::unique_ptr<RowWindow> rowWindow;
    QStringList notes;
};

} // namespace

// One value of tens of megabytes in a table, on every driver, taken through
// the window as a user does: choosing the table, its cell painted, View
// Value, Copy in the grid and in the value window, Save Rows as CSV.
class TestHugeValue : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<WindowDataPresenter> dataPresenter;
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<TOstrelKorvalo> window;
    QString expected;

    TDBGrid* grid() { return window->DBGrid1; }

    void chooseTable(const QString& name)
    {
        window->Edit1->setText(database->connectionString());
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        const QList<QListWidgetItem*> found = window->ListBox1->findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        device::click(window->ListBox1->viewport(), window->ListBox1->visualItemRect(found.front()).center());
        QCOMPARE(window->ADOTable1->recordCount(), 2);
    }

    QImage cellImage()
    {
        const QModelIndex cell = grid()->model()->index(0, 1);
        return grid()->viewport()->grab(grid()->visualRect(cell)).toImage();
    }

    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }

private slots:
    void initTestCase()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE h (id INTEGER PRIMARY KEY, v " + columnType() + ")");
        database->exec("INSERT INTO h VALUES (1, " + valueSql(digitCount()) + "), (2, 'short')");
        database->exec("CREATE TABLE few (id INTEGER PRIMARY KEY, v " + columnType() + ")");
        database->exec("INSERT INTO few VALUES (1, " + valueSql(300) + "), (2, 'short')");
        expected = expectedValue(digitCount());
        dataPresenter = std::make_unique<WindowDataPresenter>();
        QVERIFY(showMainWindow(presenter, window));
        chooseTable(QStringLiteral("h"));
    }

    void cleanupTestCase()
    {
        window.reset();
        dataPresenter.reset();
        presenter.reset();
        database.reset();
    }

    // The cell shows the value's start, cut short, where the grid shows
    // text of this kind at all, and paints as a cell of a value of a few
    // hundred characters with that start does.
    void theCellPaintsTheStartOfTheValue()
    {
        const QModelIndex cell = grid()->model()->index(0, 1);
        const QString shown = cell.data().toString();
        if (currentDriver() == Driver::SQLite) {
            QVERIFY(shown.startsWith(QStringLiteral("0123456789012345678901234567890123456789")));
            QVERIFY(shown.endsWith(QChar(0x2026)));
            QVERIFY2(shown.size() < 10000, qPrintable(QString::number(shown.size())));
        } else {
            QCOMPARE(shown, QStringLiteral("(MEMO)"));
        }
        const QImage huge = cellImage();
        chooseTable(QStringLiteral("few"));
        const QImage few = cellImage();
        chooseTable(QStringLiteral("h"));
        QCOMPARE(huge, few);
    }

    void copyInTheGridGivesTheWholeValue()
    {
        grid()->setFocus();
        device::press(Qt::Key_Right);
        QCOMPARE(grid()->currentColumn(), 1);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        device::press(Qt::Key_C, Qt::ControlModifier);
        const QString copied = clipboardText();
        QCOMPARE(copied.size(), expected.size());
        QCOMPARE(hashOf(copied.toUtf8()), hashOf(expected.toUtf8()));
    }

    // The window shows the start with an honest length; all of it selected,
    // Copy gives the whole value, a part selected only that part.
    void viewValueShowsTheStartAndCopiesTheWhole()
    {
        grid()->setFocus();
        QCOMPARE(grid()->currentColumn(), 1);
        device::press(Qt::Key_F3);
        ValueWindow* shown = dataPresenter->window.get();
        QVERIFY(shown);
        shown->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown));
        QVERIFY(!shown->grab().isNull());
        const QLocale locale;
        QCOMPARE(shown->lengthText(),
                 QStringLiteral("%1 characters, %2 bytes (the first 200,000 are shown; copying all of them copies "
                                "the whole value)")
                     .arg(locale.toString(expected.size() - 1), locale.toString(expected.toUtf8().size())));
        QCOMPARE(shown->valueText(), expected.left(200000));

        auto* text = shown->findChild<QPlainTextEdit*>();
        QVERIFY(text);
        text->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // As a drag of the mouse selects: the value window takes no keys
        // that move the cursor.
        QTextCursor part(text->document());
        part.setPosition(5, QTextCursor::KeepAnchor);
        text->setTextCursor(part);
        device::press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), QStringLiteral("01234"));
        device::press(Qt::Key_A, Qt::ControlModifier);
        device::press(Qt::Key_C, Qt::ControlModifier);
        const QString copied = clipboardText();
        QCOMPARE(copied.size(), expected.size());
        QCOMPARE(hashOf(copied.toUtf8()), hashOf(expected.toUtf8()));
        dataPresenter->window.reset();
    }

    // The row window lists the value by its start and length, and shows it
    // as the value window does: the first 200,000 characters.
    void viewRowShowsTheHugeValueInPart()
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const QPoint cell = grid()->visualRect(grid()->model()->index(0, 1)).center();
        QTest::mousePress(grid()->viewport(), Qt::RightButton, {}, cell);
        QContextMenuEvent request(QContextMenuEvent::Mouse, cell, grid()->viewport()->mapToGlobal(cell));
        QApplication::sendEvent(grid()->viewport(), &request);
        QTest::mouseRelease(grid()->viewport(), Qt::RightButton, {}, cell);
        auto* actions = grid()->findChild<GridDataActions*>();
        QTRY_VERIFY(actions->menu()->isVisible());
        QTest::mouseClick(actions->menu(), Qt::LeftButton, {},
                          actions->menu()->actionGeometry(actions->viewRowAction()).center());
        RowWindow* shown = dataPresenter->rowWindow.get();
        QVERIFY(shown);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QTableWidget* list = shown->list();
        QCOMPARE(list->rowCount(), 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1, 0)).center());
        const QLocale locale;
        const QString length = QStringLiteral("%1 characters, %2 bytes (the first 200,000 are shown; copying all "
                                              "of them copies the whole value)")
                                   .arg(locale.toString(expected.size() - 1), locale.toString(expected.toUtf8().size()));
        QCOMPARE(shown->pane()->lengthText(), length);
        QCOMPARE(list->item(1, 2)->text(), length);
        QCOMPARE(shown->pane()->valueText(), expected.left(200000));
        QVERIFY(list->item(1, 1)->text().startsWith(QStringLiteral("0123456789")));
        QVERIFY(!shown->grab().isNull());
        dataPresenter->rowWindow.reset();
    }

    void saveRowsAsCsvWritesTheWholeValue()
    {
        QTemporaryDir folder;
        dataPresenter->fileName = folder.filePath(QStringLiteral("h.csv"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        grid()->setFocus();
        device::press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(dataPresenter->notes.isEmpty(), qPrintable(dataPresenter->notes.join('\n')));
        QFile file(dataPresenter->fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        const QByteArray wanted = "id,v\r\n1," + expected.toUtf8() + "\r\n2,short\r\n";
        QCOMPARE(written.size(), wanted.size());
        QCOMPARE(hashOf(written), hashOf(wanted));
        QVERIFY(presenter->shown.empty());
    }
};

KORVALO_TEST_MAIN(TestHugeValue, true)
#include "tst_hugevalue.moc"
