/*
 * Checks how the program starts, fails and ends, by running it as a separate process and comparing
 * what it reports. runWithProbe starts a program with a probe plugin that writes one JSON object
 * per line to standard output, and sorts those lines into a Run for the tests to examine.
 * functionAt serves the failure tests by turning the address in an error box into a function name.
 * The display test starts its process directly, because it needs the real platform choice and the
 * error output, and failureText calls the text function in this process.
 */
#include "app/StartupFailure.h"
#include "odbc/OdbcApi.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What one run of a program left behind. The lists keep the order in which the probe reported, and
// they stay empty when the run did not finish, so tests check a list's size before they take its
// first entry.
struct Run {
    // Stays -1 when the program did not start, ran out of time or crashed, so such a run matches
    // neither of the exit codes the tests expect, 0 and 1.
    int exitCode = -1;
    QList<QJsonObject> windows;
    // Per shown window, how it is once Qt has applied what it applies later.
    QList<QJsonObject> settled;
    // One report per message box, with its title under "box" and further properties such as
    // "text", "critical" and "buttons".
    QList<QJsonObject> boxes;
    // Per shown window, the labels whose text does not show whole.
    QList<QJsonArray> hiddenLabels;
};

// Runs a program offscreen with the probe plugin loaded by Qt; the probe
// answers every box with OK and, with "close", closes the main window.
Run runWithProbe(const QString& program, const QString& probeOptions, const QStringList& arguments = {},
                 const QString& scale = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the windows exist without a display, so these runs do not depend
    // on the desktop of the machine.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(KORVALO_PROBE_PLUGINS));
    // Qt loads the plugins named in this variable at startup and passes on what follows the colon
    // as the plugin's options. The program under test therefore needs no code of its own for the
    // probe.
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("korvaloprobe:") + probeOptions);
    // Left alone when no scale is asked for, so the run then keeps whatever the test's own
    // environment says.
    if (!scale.isEmpty())
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    process.setProcessEnvironment(environment);
    // Error output goes straight to the test's own, which keeps warnings out of the standard
    // output parsed below while still showing them in the log.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    Run run;
    // False both when the program could not start and when a minute has passed. The second wait
    // collects the killed process before QProcess is destroyed, and the caller gets a Run with its
    // defaults.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // After a crash exitCode() has no meaning, so it is replaced by -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        // A line that is not a JSON object, including the empty one after the last newline, parses
        // to an empty object. It contains none of the keys and is dropped.
        const QJsonObject report = QJsonDocument::fromJson(line).object();
        // The order of the tests decides where a report with several keys goes. "settled" is
        // looked up before "window", so a settled report that also carries a window key is not
        // counted as a second shown window.
        if (report.contains(QLatin1String("box")))
            run.boxes << report;
        else if (report.contains(QLatin1String("settled")))
            run.settled << report;
        else if (report.contains(QLatin1String("window")))
            run.windows << report;
        else if (report.contains(QLatin1String("labels")))
            run.hiddenLabels << report.value(QLatin1String("labels")).toArray();
    }
    return run;
}

// The function of a program file that holds a code offset, from the
// program's symbol table: the nearest function symbol at or below it.
QString functionAt(const QString& program, quint64 offset)
{
    // Reads the symbol table through the nm tool, which must be on the path. If it does not
    // finish, the result is an empty string, which fails the caller's prefix check instead of
    // passing unnoticed.
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("--demangle"), QStringLiteral("--defined-only"), program});
    if (!nm.waitForFinished(60000))
        return QString();
    QString best;
    quint64 bestAddress = 0;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        const QString text = QString::fromUtf8(line);
        // A line reads address, kind, name, separated by single spaces. T and t mark global and
        // local symbols in the code section; data symbols are skipped, as they could otherwise lie
        // nearer to the offset than the function does.
        const QString kind = text.section(QLatin1Char(' '), 1, 1);
        if (kind != QLatin1String("T") && kind != QLatin1String("t"))
            continue;
        bool ok = false;
        const quint64 address = text.section(QLatin1Char(' '), 0, 0).toULongLong(&ok, 16);
        // nm sorts by name, so the whole list is searched for the highest address not above the
        // offset. With functions at 0x1000 and 0x1400, offset 0x13FF belongs to the first and
        // 0x1400 to the second.
        if (ok && address <= offset && address >= bestAddress) {
            bestAddress = address;
            // Takes everything from the third field on, because a demangled name contains spaces
            // itself, for example between its parameter types.
            best = text.section(QLatin1Char(' '), 2);
        }
    }
    return best;
}

} // namespace

// Qt Test pairs each function with the one of the same name ending in _data and runs it once per
// row. The runs share no state, since each has its own process and environment.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void failureText_data()
    {
        QTest::addColumn<quintptr>("offset");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");

        // The address is padded with zeros to eight digits, so 0x40A1B2 becomes 0040A1B2, and a
        // full stop is added only where the message does not end in one.
        QTest::newRow("full stop added") << quintptr(0x40A1B2) << QStringLiteral("Driver manager missing")
                                         << QStringLiteral("Exception E in module m at 0040A1B2.\nDriver manager missing.\n");
        QTest::newRow("full stop kept") << quintptr(0x12) << QStringLiteral("Done.")
                                        << QStringLiteral("Exception E in module m at 00000012.\nDone.\n");
        // Unlike the error display, only "." itself counts as an ending here.
        QTest::newRow("bracket gains one") << quintptr(0) << QStringLiteral("Failed (42)")
                                           << QStringLiteral("Exception E in module m at 00000000.\nFailed (42).\n");
        // An empty message gains no full stop, which leaves just an empty line after the address.
        QTest::newRow("empty message") << quintptr(0xABCDEF01) << QString()
                                       << QStringLiteral("Exception E in module m at ABCDEF01.\n\n");
        // Eight digits are a minimum and not a limit: this nine-digit offset is printed in full.
        QTest::newRow("wide offset") << quintptr(0x123456789) << QStringLiteral("x")
                                     << QStringLiteral("Exception E in module m at 123456789.\nx.\n");
    }

    void failureText()
    {
        QFETCH(quintptr, offset);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(startupFailureText(QStringLiteral("E"), QStringLiteral("m"), offset, message), expected);
    }

    // The stand-in that cannot make an environment must have every function
    // the program looks up, or its run below fails at loading instead.
    void theEnvironmentlessStandInHasEveryFunction()
    {
        QLibrary library(QStringLiteral(KORVALO_ENVIRONMENTLESS_LIBRARY));
        QVERIFY2(library.load(), qPrintable(library.errorString()));
// Applied to each name in the function list of OdbcApi.h. #name turns the name into a string,
// which serves both for the lookup and as the message, so a failure says which function is absent.
#define KORVALO_RESOLVES(name) QVERIFY2(library.resolve(#name), #name);
        KORVALO_ODBC_FUNCTIONS(KORVALO_RESOLVES)
#undef KORVALO_RESOLVES
    }

    // A driver manager that cannot be loaded and one that cannot make its
    // environment are the same failure to the user.
    void aDriverManagerFailureShowsApplicationErrorAndExitsWithOne_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("library missing") << QStringLiteral(KORVALO_NO_DRIVER_MANAGER_PROGRAM);
        QTest::newRow("no environment") << QStringLiteral(KORVALO_NO_ENVIRONMENT_PROGRAM);
    }

    void aDriverManagerFailureShowsApplicationErrorAndExitsWithOne()
    {
        QFETCH(QString, program);
        // No "close" option is needed: the main window is not expected to appear, and the probe's
        // OK on the box lets the program end by itself.
        const Run run = runWithProbe(program, QString());

        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.windows.isEmpty(), "the main window must never show");
        QCOMPARE(run.boxes.size(), 1);
        const QJsonObject& box = run.boxes.first();
        QCOMPARE(box.value(QLatin1String("box")).toString(), QStringLiteral("Application Error"));
        QVERIFY(box.value(QLatin1String("critical")).toBool());
        // The box has no owner window, which fits a failure that comes before the main window
        // exists.
        QVERIFY(!box.value(QLatin1String("owned")).toBool());
        QCOMPARE(box.value(QLatin1String("buttons")).toInt(), 1);
        QVERIFY(box.value(QLatin1String("applicationModal")).toBool());
        // The address changes with each build, so only its form of eight hex digits is checked
        // here; the test after this one checks where it points. The module name is the file name
        // of the program that was run.
        const QRegularExpression text(QStringLiteral(
            "^Exception DriverManagerMissing in module %1 at [0-9A-F]{8}\\.\\n"
            "Error creating object\\.  Please verify that the ODBC driver manager \\(unixODBC 2\\.3 or later\\) "
            "has been properly installed\\.\\n$").arg(QFileInfo(program).fileName()));
        QVERIFY2(text.match(box.value(QLatin1String("text")).toString()).hasMatch(),
                 qPrintable(box.value(QLatin1String("text")).toString()));
    }

    // The box's address lies in the function that raised the failure, not
    // in the failure's own constructor that every raiser shares.
    void theFailureAddressIsWhereTheFailureWasRaised_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("raiser");
        // Ends at the opening bracket, so the function name must match completely while its
        // parameter list is left open.
        QTest::newRow("library missing") << QStringLiteral(KORVALO_NO_DRIVER_MANAGER_PROGRAM)
                                         << QStringLiteral("odbc::loadApi(");
        QTest::newRow("no environment") << QStringLiteral(KORVALO_NO_ENVIRONMENT_PROGRAM)
                                        << QStringLiteral("odbc::Environment::Environment(");
    }

    void theFailureAddressIsWhereTheFailureWasRaised()
    {
        QFETCH(QString, program);
        QFETCH(QString, raiser);
        const Run run = runWithProbe(program, QString());
        QCOMPARE(run.boxes.size(), 1);
        const QString text = run.boxes.first().value(QLatin1String("text")).toString();
        // Captures the digits between " at " and the full stop that ends the first line, the form
        // that failureText pins down.
        const QRegularExpressionMatch address = QRegularExpression(QStringLiteral(" at ([0-9A-F]+)\\.\\n")).match(text);
        QVERIFY2(address.hasMatch(), qPrintable(text));
        bool ok = false;
        const quint64 offset = address.captured(1).toULongLong(&ok, 16);
        // Zero is ruled out before the subtraction below, where an unsigned offset would wrap
        // round to the largest value.
        QVERIFY(ok && offset > 0);
        // A return address: the call it returns from lies just before it.
        const QString function = functionAt(program, offset - 1);
        QVERIFY2(function.startsWith(raiser), qPrintable(text + QStringLiteral(" lies in ") + function));
    }

    // Qt's own options on the command line change nothing: the program
    // reads no command line. Each run is compared, once the window has
    // settled, with a run without arguments.
    void theCommandLineIsNotRead_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("-reverse") << QStringList{QStringLiteral("-reverse")};
        QTest::newRow("-qwindowgeometry")
            << QStringList{QStringLiteral("-qwindowgeometry"), QStringLiteral("900x600+10+20")};
        // STYLESHEET and OTHERSTYLE are marker words. The file's path and the choice of style are
        // known only while the test runs, so the test body puts them in.
        QTest::newRow("-stylesheet") << QStringList{QStringLiteral("-stylesheet"), QStringLiteral("STYLESHEET")};
        QTest::newRow("-style") << QStringList{QStringLiteral("-style"), QStringLiteral("OTHERSTYLE")};
        QTest::newRow("a file name") << QStringList{QStringLiteral("query.sql")};
        QTest::newRow("all at once") << QStringList{QStringLiteral("-reverse"), QStringLiteral("-qwindowgeometry"),
                                                    QStringLiteral("900x600+10+20"), QStringLiteral("-stylesheet"),
                                                    QStringLiteral("STYLESHEET"), QStringLiteral("-style"),
                                                    QStringLiteral("OTHERSTYLE"), QStringLiteral("query.sql")};
    }

    void theCommandLineIsNotRead()
    {
        QFETCH(QStringList, arguments);
        // The run without arguments is the yardstick. Its size, direction and style sheet are
        // checked first, since two runs that were wrong in the same way would otherwise compare as
        // equal.
        const Run plain = runWithProbe(QStringLiteral(KORVALO_PROGRAM), QStringLiteral("close"));
        QCOMPARE(plain.settled.size(), 1);
        const QJsonObject& expected = plain.settled.first();
        QCOMPARE(expected.value(QLatin1String("width")).toInt(), 671);
        QCOMPARE(expected.value(QLatin1String("height")).toInt(), 540);
        QVERIFY(!expected.value(QLatin1String("rightToLeft")).toBool());
        QCOMPARE(expected.value(QLatin1String("styleSheet")).toString(), QString());

        // A style sheet that would show, and a style the plain run does not use.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile sheet(folder.filePath(QStringLiteral("red.qss")));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write("QWidget { color: red; }\n");
        // Closing writes the buffered text to disk before the other process could read it. The
        // folder is removed only when this function returns, so the sheet exists for the whole
        // run.
        sheet.close();
        // Picks a style that differs from the plain run's, or an applied -style option would go
        // unnoticed: fusion gives windows, and anything else gives fusion.
        const QString otherStyle = expected.value(QLatin1String("style")).toString() == QLatin1String("fusion")
                                       ? QStringLiteral("windows")
                                       : QStringLiteral("fusion");
        // Replaces the marker inside whichever argument holds it, and leaves rows without markers
        // as they are.
        arguments.replaceInStrings(QStringLiteral("STYLESHEET"), sheet.fileName());
        arguments.replaceInStrings(QStringLiteral("OTHERSTYLE"), otherStyle);

        const Run run = runWithProbe(QStringLiteral(KORVALO_PROGRAM), QStringLiteral("close"), arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.settled.size(), 1);
        const QJsonObject& settled = run.settled.first();
        // The values are compared as JSON values, so a change of type counts as a difference too.
        // The message names the property with both values, since one loop covers them all.
        for (const char* property : {"x", "y", "width", "height", "style", "styleSheet", "rightToLeft", "arguments"})
            QVERIFY2(settled.value(QLatin1String(property)) == expected.value(QLatin1String(property)),
                     qPrintable(QStringLiteral("%1: %2 instead of %3")
                                    .arg(QLatin1String(property),
                                         settled.value(QLatin1String(property)).toVariant().toString(),
                                         expected.value(QLatin1String(property)).toVariant().toString())));
    }

    // Every caption shows whole at the usual scale factors: it fits its
    // label, and no frame paints over its letters.
    void noTextIsClipped_data()
    {
        // The factors stay strings because they are handed on unchanged as the value of
        // QT_SCALE_FACTOR.
        QTest::addColumn<QString>("scale");
        for (const char* scale : {"1", "1.25", "1.5", "2"})
            QTest::newRow(scale) << QString::fromLatin1(scale);
    }

    void noTextIsClipped()
    {
        QFETCH(QString, scale);
        const Run run = runWithProbe(QStringLiteral(KORVALO_PROGRAM), QStringLiteral("close"), {}, scale);
        QCOMPARE(run.exitCode, 0);
        // Exactly one report is required, so an empty list of clipped labels means that the probe
        // looked and found none, not that it never reported.
        QCOMPARE(run.hiddenLabels.size(), 1);
        QVERIFY2(run.hiddenLabels.first().isEmpty(),
                 QJsonDocument(run.hiddenLabels.first()).toJson(QJsonDocument::Compact).constData());
    }

    // Without a display the program says so and ends with 1, rather than
    // aborting with the advice to reinstall it.
    void withoutADisplayItSaysSoAndExitsWithOne_data()
    {
        QTest::addColumn<QString>("display");
        QTest::newRow("no display named") << QString();
        QTest::newRow("display not reachable") << QStringLiteral(":197");
    }

    void withoutADisplayItSaysSoAndExitsWithOne()
    {
        QFETCH(QString, display);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With these gone, Qt has to choose a platform by itself, and neither the desktop of the
        // test machine nor an offscreen setting can supply one.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        // The null string of the first row leaves DISPLAY unset; the other row names a display on
        // which no server is expected to answer.
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KORVALO_PROGRAM));
        QVERIFY(process.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        // An abort would end the process by a signal and count as a crash, so a normal exit is
        // checked apart from the code.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(errors.contains(QStringLiteral("there is no display to show the window on")), qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("Reinstalling")), qPrintable(errors));
    }

    void closingTheMainWindowExitsWithZero()
    {
        const Run run = runWithProbe(QStringLiteral(KORVALO_PROGRAM), QStringLiteral("close"));

        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.boxes.isEmpty());
        QCOMPARE(run.windows.size(), 1);
        QCOMPARE(run.windows.first().value(QLatin1String("window")).toString(), QStringLiteral("OstrelKorvalo"));
        // The blank at the end belongs to the expected title; the comparison is exact and fails
        // without it.
        QCOMPARE(run.windows.first().value(QLatin1String("title")).toString(), QStringLiteral("Korvalo "));
    }
};

// This process needs only a core application without a GUI, as the windows open in the programs it
// starts. That also lets the tests run where there is no display.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
