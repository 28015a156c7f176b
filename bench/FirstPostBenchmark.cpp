// The first change posted on a table just opened in the real window
// (offscreen): the table chosen in the list, the name of the first row
// clicked, a new name typed and Down pressed, timed from the Down key until
// the post has returned. On tables of 1,000,000 rows (SQLite and PostgreSQL;
// 10,000,000 on SQLite with --10m), each beside the same table of 10 rows;
// every run in a process and connection of its own, the two sizes taking
// turns. The new name is then read on another connection, and the old one
// written back so that the data stays as made.
#include "Measure.h"
#include "Sources.h"
#include "app/KorvaloApplication.h"
#include "app/MessagePresenter.h"
#include "app/SelectionListBox.h"
#include "app/Unit1.h"
#include "data/sets/TDataSet.h"
#include "odbc/Connection.h"
#include "odbc/Environment.h"
#include "odbc/Statement.h"
#include "view/DataSetModel.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The baseline: the last column of the report divides the large table's time by the time on this
// one.
constexpr size_t kSmallRows = 10;
// Between two keys typed, as a quick typist types.
constexpr int kKeyGapMs = 120;
const char* kChildFlag = "--child";
const char* kResultTag = "POST";

// What one child measures; it reaches the parent as a line of text, written by runChild and parsed
// by spawnChild.
struct Post {
    // From just before Down is sent until the data set reports a row change while back in its
    // Browse state.
    double ms = 0;
    // Rows held when Down was pressed, and when the post returned.
    size_t heldBefore = 0;
    size_t heldAfter = 0;
};

// An error box would wait for a click that never comes.
class FailingPresenter : public MessagePresenter {
public:
    void showError(const QString& caption, const QString& text) override
    {
        // Leaving with status 1 makes spawnChild in the parent throw, so a failed post cannot pass
        // for a measured one.
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        std::exit(1);
    }
    bool confirm(const QString&, const QString&) override { return false; }
};

// An SQL string literal with each single quote doubled: O'Brien becomes 'O''Brien'. The old name
// comes from the table, so it may contain one.
std::string quoted(const std::string& text)
{
    std::string literal = "'";
    for (char c : text)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    return literal + "'";
}

// Finds a column by the header text the model displays, compared exactly, and throws when there is
// none.
int columnNamed(const DataSetModel& model, const QString& name)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == name)
            return column;
    }
    throw std::runtime_error("no column " + name.toStdString());
}

// Plays the whole scene once: connect, choose the table, edit the first row's name, post with
// Down, check through a second connection, restore. Each step that did not take effect throws,
// since the figures would otherwise describe something else.
Post postOnce(const Target& target)
{
    TOstrelKorvalo window;
    window.resize(1024, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the window was not shown");
    window.Edit1->setText(QString::fromStdString(target.connectionString));
    window.Button2->click();
    const QList<QListWidgetItem*> found =
        window.ListBox1->findItems(QString::fromStdString(target.table), Qt::MatchExactly);
    // An exact match is asked for, and a single one, so that the click below lands on the intended
    // table.
    if (found.size() != 1)
        throw std::runtime_error("the table list has no " + target.table);
    // Item rectangles are in the viewport's coordinates, so the click must go to the viewport and
    // not to the list itself.
    QTest::mouseClick(window.ListBox1->viewport(), Qt::LeftButton, {},
                      window.ListBox1->visualItemRect(found.front()).center());
    TDBGrid* grid = window.DBGrid1;
    grid->viewport()->repaint();
    // A user looks at the rows for a moment before the first click and key:
    // the window is idle meanwhile, as it would be.
    QTest::qWait(1000);

    TDataSet* dataSet = window.DataSource1->DataSet();
    const auto* model = qobject_cast<const DataSetModel*>(grid->model());
    if (!dataSet || !dataSet->Active())
        throw std::runtime_error("the table did not open");
    const int nameColumn = columnNamed(*model, QStringLiteral("name"));
    // Both are copied before the edit: the id finds the row again from the other connection, and
    // the old name is what the last UPDATE writes back.
    const std::string id(dataSet->cell(0, *model->field(columnNamed(*model, QStringLiteral("id")))).text);
    const std::string oldName(dataSet->cell(0, *model->field(nameColumn)).text);
    // The process id makes the name differ from run to run, so reading it back shows that this
    // run's post arrived. Process 4321 types "Posted 4321", 11 keys and so at least 1.32 seconds
    // of typing.
    const std::string newName = "Posted " + std::to_string(QCoreApplication::applicationPid());

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(0, nameColumn)).center());
    // Keys come as from a quick typist, the window idle between them.
    for (char c : newName) {
        // The focus widget is looked up anew for each key, because focus can move to another
        // widget once editing starts.
        QTest::keyClick(QApplication::focusWidget(), c);
        QTest::qWait(kKeyGapMs);
    }

    Post post;
    bool posted = false;
    // Declared here so that the handler below can refer to it; it is restarted right before the
    // key, and the set-up in between is not counted.
    Stopwatch clock;
    QObject::connect(dataSet, &TDataSet::rowChanged, [&] {
        // Row changes signalled in another state are not the finished post. The flag keeps the
        // first that qualifies, so later signals cannot overwrite the figures.
        if (!posted && dataSet->state() == TDataSet::State::Browse) {
            post.ms = clock.milliseconds();
            post.heldAfter = size_t(dataSet->recordCount());
            posted = true;
        }
    });
    post.heldBefore = size_t(dataSet->recordCount());
    clock = Stopwatch();
    // keyClick delivers the key before it returns, so a post made while handling it has already
    // set the flag when the next line tests it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    if (!posted || dataSet->recNo() != 1)
        throw std::runtime_error("Down posted nothing");

    // A connection apart from the window's, so the check reads what the table holds and not what
    // the window's data set keeps.
    odbc::Connection other(*odbc::Environment::instance());
    other.open(target.connectionString);
    const std::string where = " WHERE id = " + id;
    {
        // The inner block ends this statement before the same connection writes to the table.
        odbc::Statement read = other.statement();
        read.execDirect("SELECT name FROM " + target.table + where);
        if (!read.fetch() || read.text(1) != newName)
            throw std::runtime_error("the table does not hold the name posted");
    }
    // Another connection writes to SQLite only once the window's cursor is closed.
    dataSet->close();
    other.statement().execDirect("UPDATE " + target.table + " SET name = " + quoted(oldName) + where);
    return post;
}

// Expects the five arguments main has checked: program, flag, source, rows, data folder. The
// presenter is installed and the environment made before postOnce, which opens the window and
// takes Environment::instance for its second connection.
int runChild(int argc, char** argv)
{
    KorvaloApplication application(argc, argv);
    odbc::ensureUtf8Ctype();
    FailingPresenter presenter;
    MessagePresenter::install(&presenter);
    try {
        odbc::Environment environment(KORVALO_ODBC_LIBRARY);
        const Target target = tableTarget(sourceNamed(argv[2]), std::stoul(argv[3]), argv[4]);
        const Post post = postOnce(target);
        // The order of the fields must match the extraction in spawnChild.
        std::printf("%s %.4f %zu %zu\n", kResultTag, post.ms, post.heldBefore, post.heldAfter);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "first post on %s, %s rows: %s\n", argv[2], argv[3], failure.what());
        return 1;
    }
}

// Passes the source by name and the table by its row count; the child builds the same target again
// from these and the folder. It waits without a time limit and takes the first complete tagged
// line.
Post spawnChild(const Target& target, const std::string& dataFolder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {kChildFlag, QString::fromStdString(target.source.name), QString::number(target.rows),
                 QString::fromStdString(dataFolder)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("a first post on " + target.source.name + " failed");
    std::istringstream output(child.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(output, line);) {
        std::istringstream fields(line);
        std::string tag;
        Post post;
        if (fields >> tag && tag == kResultTag && fields >> post.ms >> post.heldBefore >> post.heldAfter)
            return post;
    }
    throw std::runtime_error("a first post on " + target.source.name + " printed nothing");
}

// The run of the median time (of an even count, the later of the middle two).
Post median(std::vector<Post> posts)
{
    // The vector came by value, so sorting leaves the caller's order alone. It must not be empty,
    // which parse sees to by allowing no fewer than one run.
    std::sort(posts.begin(), posts.end(), [](const Post& a, const Post& b) { return a.ms < b.ms; });
    return posts[posts.size() / 2];
}

// Puts a comma wherever the digits still to come are a multiple of three: 1000000 gets one with
// six left and one with three left, giving 1,000,000. The test for position 0 keeps 100 from
// becoming ,100.
std::string grouped(size_t value)
{
    const std::string digits = std::to_string(value);
    std::string text;
    for (size_t at = 0; at < digits.size(); ++at) {
        if (at > 0 && (digits.size() - at) % 3 == 0)
            text += ',';
        text += digits[at];
    }
    return text;
}

// Keeps about three significant digits: 9.5 gives 9.50 ms, 42.13 gives 42.1 ms and 350.4 gives 350
// ms.
std::string milliseconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.2f ms" : value < 100 ? "%.1f ms" : "%.0f ms", value);
    return text;
}

// The defaults hold unless parse replaces them; the source names are compared exactly with
// Source::name.
struct Options {
    bool tenMillion = false;
    int runs = 5;
    std::vector<std::string> sources{"SQLite", "PostgreSQL"};
    std::string dataFolder = "bench-data";
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: korvalo_bench_post [--10m] [--runs N] [--sources SQLite,PostgreSQL] [--data FOLDER]\n"
                         "PostgreSQL is measured when KORVALO_TEST_POSTGRES holds its admin connection string.\n");
    // Status 2 sets a wrong command line apart from a failed measurement, which ends with 1.
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options options;
    // Read before the flags, so --data overrides the environment variable; an empty variable
    // counts as unset.
    if (const char* folder = std::getenv("KORVALO_BENCH_DATA"); folder && *folder)
        options.dataFolder = folder;
    for (int at = 1; at < argc; ++at) {
        const std::string flag = argv[at];
        const bool valued = flag == "--runs" || flag == "--sources" || flag == "--data";
        // The branches below step on to argv[++at] without looking, which this test allows.
        if (valued && at + 1 >= argc)
            usage();
        if (flag == "--10m") {
            options.tenMillion = true;
        } else if (flag == "--runs") {
            // atoi gives 0 for text that is no number, and that too is raised to one run.
            options.runs = std::max(1, std::atoi(argv[++at]));
        } else if (flag == "--sources") {
            // The list replaces the default sources instead of adding to them.
            options.sources.clear();
            std::istringstream list(argv[++at]);
            for (std::string name; std::getline(list, name, ',');)
                options.sources.push_back(name);
        } else if (flag == "--data") {
            options.dataFolder = argv[++at];
        } else {
            usage();
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested before parse, which would refuse the child flag as unknown.
    if (argc == 5 && std::strcmp(argv[1], kChildFlag) == 0) {
        // Qt picks its platform when the application object is made, so this must come before
        // runChild; a platform the user has set is kept.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return runChild(argc, argv);
    }
    const Options options = parse(argc, argv);
    // The parent shows no window, but it needs an application object to find its own program path
    // for the children.
    QCoreApplication application(argc, argv);
    odbc::ensureUtf8Ctype();
    try {
        odbc::Environment environment(KORVALO_ODBC_LIBRARY);
        // The table goes to standard output and progress to the error stream, so the report can be
        // redirected by itself.
        std::printf("| data source | rows | first post | rows held at Down → at the post | 10 rows: first post | ÷ 10 rows |\n"
                    "|---|---:|---:|---:|---:|---:|\n");
        for (const Source& source : availableSources()) {
            // MariaDB is left out even when --sources names it.
            if (std::find(options.sources.begin(), options.sources.end(), source.name) == options.sources.end()
                || source.kind == Source::Kind::MariaDB)
                continue;
            std::vector<size_t> sizes{1000000};
            if (options.tenMillion && source.kind == Source::Kind::SQLite)
                sizes.push_back(10000000);
            const Target small = tableTarget(source, kSmallRows, options.dataFolder);
            // Tables are made here, in the parent and before a child starts, so that no run
            // includes the work; the small one serves each large size of this source.
            ensureTable(small);
            for (size_t rows : sizes) {
                std::fprintf(stderr, "bench: %s, %zu rows: making the data if needed\n", source.name.c_str(), rows);
                const Target large = tableTarget(source, rows, options.dataFolder);
                ensureTable(large);
                std::vector<Post> largePosts;
                std::vector<Post> smallPosts;
                for (int run = 0; run < options.runs; ++run) {
                    // Each size goes first in every other run.
                    for (int turn = 0; turn < 2; ++turn) {
                        // Run 0 takes large then small, run 1 small then large, so neither size
                        // always profits from what the other left warm.
                        const bool isLarge = (turn + run) % 2 == 0;
                        const Post post = spawnChild(isLarge ? large : small, options.dataFolder);
                        (isLarge ? largePosts : smallPosts).push_back(post);
                        std::fprintf(stderr, "bench: %s, %zu rows: run %d of %d: %.2f ms, %zu → %zu rows held\n",
                                     source.name.c_str(), isLarge ? rows : kSmallRows, run + 1, options.runs, post.ms,
                                     post.heldBefore, post.heldAfter);
                    }
                }
                // The whole Post is kept, so the row counts printed belong to the very run whose
                // time is shown.
                const Post largeMedian = median(largePosts);
                const double smallMs = median(smallPosts).ms;
                std::printf("| %s | %s | %s | %s → %s | %s | %.2f |\n", source.name.c_str(), grouped(rows).c_str(),
                            milliseconds(largeMedian.ms).c_str(), grouped(largeMedian.heldBefore).c_str(),
                            grouped(largeMedian.heldAfter).c_str(), milliseconds(smallMs).c_str(),
                            largeMedian.ms / smallMs);
                // Shows each finished line at once even through a pipe, and keeps it if a later
                // run fails.
                std::fflush(stdout);
            }
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench: %s\n", failure.what());
        return 1;
    }
}
