#pragma once

#include "data/rows/CellValue.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;

// A cell's whole value as the value window shows it.
struct ShownValue {
    QString fieldName;
    CellValue value;
    // Raw bytes rather than UTF-8 text.
    bool binary = false;
};

// The progress of a walk over all rows; reports are cheap to make often.
class RowsProgress {
public:
    virtual ~RowsProgress() = default;
    // False once the user cancelled.
    virtual bool report(qsizetype written, qsizetype known, bool allKnown) = 0;
};

// Opens the windows of the grid's data actions. Tests install a presenter
// that records instead of blocking on a modal dialog.
class DataPresenter {
public:
    virtual ~DataPresenter() = default;
    // The file to save the rows in, proposing the given name; empty when the
    // user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& proposed) = 0;
    // A progress window with Cancel, shown once the work takes more than a
    // moment; it goes when the returned object does.
    virtual std::unique_ptr<RowsProgress> progress(QWidget* parent, const QString& label) = 0;
    // A read-only window with the value; it does not block.
    virtual void showValue(QWidget* parent, const ShownValue& value) = 0;
    // A read-only window with every field of a row; it does not block.
    virtual void showRow(QWidget* parent, const QString& title, const std::vector<ShownValue>& values) = 0;
    // A short note in a modal box (what happened to a cancelled save).
    virtual void inform(QWidget* parent, const QString& text) = 0;
    // A refusal in a modal box (Copy All Rows over its size).
    virtual void warn(QWidget* parent, const QString& text) = 0;

    // The installed presenter, or the one that shows real windows.
    static DataPresenter& current();
    // Not owned; nullptr goes back to the real windows.
    static void install(DataPresenter* presenter);
};
