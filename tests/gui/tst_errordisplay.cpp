/*
 * Checks how a failure inside a Qt handler reaches the user as one message box. Each test makes a
 * handler throw, from a button click or from an event delivered to an object, and then looks at
 * what was shown. A RecordingPresenter that is alive during the failure collects the boxes. Tests
 * without one get a real modal QMessageBox, which a timer must find and close because the call
 * that opened it blocks until then.
 */
#include "GuiTest.h"

#include "app/ErrorDisplay.h"
#include "app/MessagePresenter.h"
#include "app/StartupFailure.h"
#include "core/Exception.h"
#include "view/DataPresenter.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

enum class Failure { Korvalo, Standard, Abort, DerivedAbort, Unknown };

// Must stay as silent as its base: the "derived abort" row expects no box, so recognising the
// exact type EAbort alone would fail it.
class DerivedAbort : public EAbort {};

[[noreturn]] void raise(Failure failure)
{
    switch (failure) {
    case Failure::Korvalo: throw Exception("Record not found");
    case Failure::Standard: throw std::runtime_error("Disk full!");
    case Failure::Abort: throw EAbort();
    case Failure::DerivedAbort: throw DerivedAbort();
    // An int has no message to read, so the "unknown exception" row expects a fixed text instead.
    case Failure::Unknown: throw 42;
    }
    // Keeps the noreturn promise for a value outside the enumerators, where the switch falls
    // through; returning from such a function is undefined behaviour.
    throw 0;
}

// A button whose click handler fails, wired as the window wires its handlers.
class FailingButton : public QPushButton {
public:
    explicit FailingButton(std::function<void()> fail)
    {
        connectHandler(this, &QPushButton::clicked, this, std::move(fail));
    }
};

// An object whose event handler fails: the application object's last resort.
class FailingReceiver : public QObject {
public:
    explicit FailingReceiver(std::function<void()> fail) : fail_(std::move(fail)) {}

    // Reacts to QEvent::User alone, so other events Qt sends to the object do not set off the
    // failure. When fail_ throws, the base class is skipped and the exception leaves through Qt's
    // event delivery.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            fail_();
        return QObject::event(event);
    }

private:
    std::function<void()> fail_;
};

} // namespace

// Lets the enum serve as a test data column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Failure)

class TestErrorDisplay : public QObject {
    Q_OBJECT
private slots:
    // The rows fit one rule: a full stop is added when the last character's code is above that of
    // '.' (0x2E). So '/' (0x2F), ':' and '?' gain one, while ')' (0x29), '-' (0x2D), a blank and a
    // line break do not.
    void fullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");

        QTest::newRow("letter") << "Table not found" << "Table not found.";
        QTest::newRow("digit") << "Error 42" << "Error 42.";
        QTest::newRow("colon") << "Details:" << "Details:.";
        QTest::newRow("question mark") << "Why?" << "Why?.";
        QTest::newRow("slash") << "a/b/" << "a/b/.";
        QTest::newRow("non-ASCII letter") << QStringLiteral("Fehler in Größe") << QStringLiteral("Fehler in Größe.");
        // Two UTF-16 units, D83D DE00: the last one is above '.', and the stop must follow the
        // whole pair.
        QTest::newRow("emoji") << QStringLiteral("Bad \U0001F600") << QStringLiteral("Bad \U0001F600.");
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("closing bracket") << "Failed (42)" << "Failed (42)";
        QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
        QTest::newRow("double quote") << "Name \"x\"" << "Name \"x\"";
        QTest::newRow("single quote") << "Name 'x'" << "Name 'x'";
        QTest::newRow("blank") << "Trailing " << "Trailing ";
        QTest::newRow("line break") << "Two\nlines\n" << "Two\nlines\n";
        QTest::newRow("hyphen") << "a-" << "a-";
        QTest::newRow("empty") << "" << "";
    }

    void fullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(withFullStop(message), shown);
    }

    // The column "posted" chooses the route, a posted event or a mouse click. "shown" lists the
    // texts expected from one failure, and is empty where the user must see nothing.
    void failureInAHandlerIsShownOnce_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QStringList>("shown");

        const QStringList notFound = {QStringLiteral("Record not found.")};
        QTest::newRow("click handler") << Failure::Korvalo << false << notFound;
        QTest::newRow("event handler") << Failure::Korvalo << true << notFound;
        QTest::newRow("standard exception") << Failure::Standard << false << QStringList{"Disk full!"};
        QTest::newRow("unknown exception") << Failure::Unknown << true << QStringList{"Unknown exception."};
        QTest::newRow("abort") << Failure::Abort << false << QStringList();
        QTest::newRow("derived abort") << Failure::DerivedAbort << true << QStringList();
    }

    // The program keeps running: the same handler fails again, and is shown again.
    void failureInAHandlerIsShownOnce()
    {
        QFETCH(Failure, failure);
        QFETCH(bool, posted);
        QFETCH(QStringList, shown);
        RecordingPresenter presenter;
        FailingButton button([failure] { raise(failure); });
        FailingReceiver receiver([failure] { raise(failure); });
        button.show();
        QVERIFY(QTest::qWaitForWindowActive(&button));

        for (int round = 1; round <= 2; ++round) {
            if (posted) {
                // The event queue takes ownership of the event, so it must come from new. It is
                // delivered by processEvents, before the count is checked.
                QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
                QCoreApplication::processEvents();
            } else {
                QTest::mouseClick(&button, Qt::LeftButton);
            }
            // The count adds up over the rounds: one expected text gives 1 and then 2, an empty
            // list gives 0 both times. A box shown twice fails in the first round.
            QCOMPARE(presenter.shown.size(), size_t(shown.size() * round));
        }
        for (const RecordingPresenter::Shown& box : presenter.shown) {
            QCOMPARE(box.caption, QStringLiteral("Korvalo"));
            // first() needs a non-empty list; for the abort rows no box was recorded, so this loop
            // has no passes.
            QCOMPARE(box.text, shown.first());
        }
    }

    void mouseCaptureEndsBeforeTheBox()
    {
        RecordingPresenter presenter;
        QWidget capturing;
        // The handler fails while another widget holds the mouse. A grab still in force would send
        // the clicks meant for the box to that widget.
        FailingButton button([&capturing] {
            capturing.grabMouse();
            raise(Failure::Korvalo);
        });
        capturing.show();
        button.show();
        QVERIFY(QTest::qWaitForWindowActive(&button));
        QTest::mouseClick(&button, Qt::LeftButton);

        QCOMPARE(presenter.shown.size(), size_t(1));
        // The grabber as recorded when the box was shown; the next line checks the state after the
        // handler has ended.
        QCOMPARE(presenter.shown.front().mouseGrabber, nullptr);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
    }

    // Without a test presenter the display shows a real box: application
    // modal, owned by the active window, error icon, one OK button.
    void realBox()
    {
        FailingButton button([] { raise(Failure::Korvalo); });
        button.show();
        QVERIFY(QTest::qWaitForWindowActive(&button));
        QMessageBox* seen = nullptr;
        QTimer answer;
        // The box runs its own event loop inside mouseClick, so only something fired from that
        // loop, such as this timer, can inspect and answer it.
        connect(&answer, &QTimer::timeout, this, [&] {
            seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box is not up yet; the next tick, 20 ms later, looks again.
            if (!seen)
                return;
            answer.stop();
            QCOMPARE(seen->windowTitle(), QStringLiteral("Korvalo"));
            QCOMPARE(seen->text(), QStringLiteral("Record not found."));
            QCOMPARE(seen->icon(), QMessageBox::Critical);
            QCOMPARE(seen->buttons().size(), 1);
            QCOMPARE(seen->standardButtons(), QMessageBox::Ok);
            QCOMPARE(seen->windowModality(), Qt::ApplicationModal);
            QCOMPARE(seen->parentWidget(), &button);
            // Ends the box's event loop, which lets the mouseClick below return.
            seen->button(QMessageBox::Ok)->click();
        });
        answer.start(20);
        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(!answer.isActive());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // Every box the program shows takes its text as plain text: a table
    // name or a driver's message that looks like markup is shown as typed.
    void everyBoxShowsItsTextAsPlainText_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("error") << QStringLiteral("error");
        QTest::newRow("question") << QStringLiteral("question");
        QTest::newRow("note") << QStringLiteral("note");
        QTest::newRow("start-up failure") << QStringLiteral("start-up failure");
    }
    void everyBoxShowsItsTextAsPlainText()
    {
        QFETCH(QString, box);
        const QString markup = QStringLiteral("Table <b>x</b> &amp; <a href=\"y\">z</a><br>end");
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        QMessageBox* seen = nullptr;
        QString text;
        // Starts with a value other than the expected one, so the final comparison cannot pass
        // unless the timer read a box.
        Qt::TextFormat format = Qt::AutoText;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!seen)
                return;
            answer.stop();
            // Copied while the box is open, since it may be gone once Escape has closed it.
            text = seen->text();
            format = seen->textFormat();
            QTest::keyClick(seen, Qt::Key_Escape);
        });
        answer.start(20);
        // Each of these calls blocks until the timer closes its box.
        if (box == QStringLiteral("error"))
            displayError(std::make_exception_ptr(Exception(markup.toStdString())));
        else if (box == QStringLiteral("question"))
            MessagePresenter::current().confirm(QStringLiteral("Confirm"), markup);
        else if (box == QStringLiteral("note"))
            DataPresenter::current().inform(&owner, markup);
        else
            showStartupFailure(Exception(markup.toStdString()));
        QVERIFY(seen);
        QCOMPARE(format, Qt::PlainText);
        // Looks for the markup within the text because a route may add to it: an error ending in
        // "end" gains a full stop.
        QVERIFY2(text.contains(markup), qPrintable(text));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // The progress window of a save names the file the same way.
    void progressLabelShowsItsTextAsPlainText()
    {
        QWidget owner;
        const QString label = QStringLiteral("Saving rows to /tmp/<b>x</b>.csv");
        // Declared after the owner, so it is destroyed first, while the owner still exists.
        const std::unique_ptr<RowsProgress> progress = DataPresenter::current().progress(&owner, label);
        progress->report(0, 10, false);
        const QList<QLabel*> labels = owner.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->textFormat(), Qt::PlainText);
        // Only the beginning is compared, which leaves room for progress details after the label.
        QVERIFY2(labels[0]->text().startsWith(label), qPrintable(labels[0]->text()));
    }
};

KORVALO_GUI_TEST_MAIN(TestErrorDisplay)
#include "tst_errordisplay.moc"
