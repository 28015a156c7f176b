#include "view/DataPresenter.h"

#include "view/RowWindow.h"
#include "view/ValueWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

// The dialog is touched this often at most: reports come every few rows.
constexpr qint64 refreshMilliseconds = 40;

class ProgressWindow : public RowsProgress {
public:
    ProgressWindow(QWidget* parent, const QString& label) : dialog_(label, QStringLiteral("Cancel"), 0, 0, parent)
    {
        // The label names the file, which may hold what looks like markup.
        auto* text = new QLabel(label, &dialog_);
        text->setTextFormat(Qt::PlainText);
        dialog_.setLabel(text);
        dialog_.setWindowTitle(QApplication::applicationDisplayName());
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(500);
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        label_ = label;
        dialog_.setValue(0);
        shown_.start();
    }

    bool report(qsizetype written, qsizetype known, bool allKnown) override
    {
        if (shown_.isValid() && shown_.elapsed() < refreshMilliseconds && !(allKnown && written == known))
            return !dialog_.wasCanceled();
        shown_.start();
        const QLocale locale;
        // Until the total is known the bar only says that work goes on: a bar
        // filled to the rows known so far would claim an end it has not seen.
        // Past INT_MAX rows both ends are scaled alike.
        const qsizetype scale = allKnown ? known / INT_MAX + 1 : 1;
        dialog_.setMaximum(allKnown ? int(known / scale) : 0);
        dialog_.setLabelText(allKnown ? QStringLiteral("%1\n%2 of %3 rows")
                                            .arg(label_, locale.toString(written), locale.toString(known))
                                      : QStringLiteral("%1\n%2 rows, more being read")
                                            .arg(label_, locale.toString(written)));
        // A busy bar takes any value; a new one lets the dialog handle Cancel.
        dialog_.setValue(allKnown ? int(std::min(written, known) / scale) : int(written % INT_MAX));
        return !dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
    QString label_;
    QElapsedTimer shown_;
};

class WindowPresenter : public DataPresenter {
public:
    QString saveFileName(QWidget* parent, const QString& proposed) override
    {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Rows as CSV"), proposed,
                                            QStringLiteral("CSV files (*.csv);;All files (*)"));
    }

    std::unique_ptr<RowsProgress> progress(QWidget* parent, const QString& label) override
    {
        return std::make_unique<ProgressWindow>(parent, label);
    }

    void showValue(QWidget* parent, const ShownValue& value) override
    {
        auto* window = new ValueWindow(value, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }

    void showRow(QWidget* parent, const QString& title, const std::vector<ShownValue>& values) override
    {
        auto* window = new RowWindow(title, values, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }

    void inform(QWidget* parent, const QString& text) override { note(QMessageBox::Information, parent, text); }
    void warn(QWidget* parent, const QString& text) override { note(QMessageBox::Warning, parent, text); }

private:
    static void note(QMessageBox::Icon icon, QWidget* parent, const QString& text)
    {
        QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
        // A note may quote a file name.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
};

DataPresenter* installed = nullptr;

} // namespace

DataPresenter& DataPresenter::current()
{
    static WindowPresenter windows;
    return installed ? *installed : windows;
}

void DataPresenter::install(DataPresenter* presenter)
{
    installed = presenter;
}
