#pragma once

#include "app/SingleColumnListBox.h"

#include <functional>
#include <optional>

// A single-choice list that reports each choice the user makes, once: a click
// on a name (also on the name chosen already), a key that moves the choice,
// and type-ahead. Changes made by code are never reported.
//
// Type-ahead: a character typed less than 500 ms after the previous character
// extends the search prefix, after a longer pause it starts a new one.
// Modifier keys (Shift for a capital) neither restart the clock nor end the
// prefix; any other key that is not a character ends it. Each
// character chooses the first name that begins with the prefix, regardless of
// case, and reports it even when it was chosen already; with no match nothing
// happens. Backspace takes the last character off and searches again; an
// empty prefix chooses the first name (none in an empty list) and reports.
class SelectionListBox : public SingleColumnListBox {
    Q_OBJECT
public:
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;
    static constexpr qint64 typeAheadInterval = 500;

    explicit SelectionListBox(QWidget* parent = nullptr);

    void setClock(Clock clock);
    // The chosen row, -1 when none is.
    int chosenRow() const;

    // Qt's own search cycles on repeated letters and moves the choice
    // unreported; typing goes through keyPressEvent instead.
    void keyboardSearch(const QString&) override {}

signals:
    void choiceMade();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    void search();
    void choose(int row);

    Clock clock_;
    std::optional<qint64> lastCharacter_;
    QString prefix_;
    bool pressed_ = false;
};
