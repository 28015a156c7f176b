#include "app/SelectionListBox.h"

#include "app/ErrorDisplay.h"
#include "core/PrintableText.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

namespace {

// Shift and keypad keys still type; with Ctrl, Alt or Meta a key is a command.
bool isPlain(const QKeyEvent& event)
{
    return !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isTyped(const QKeyEvent& event)
{
    return isPlain(event) && isPrintableText(event.text());
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

SelectionListBox::SelectionListBox(QWidget* parent) : SingleColumnListBox(parent)
{
    QElapsedTimer timer;
    timer.start();
    clock_ = [timer] { return timer.elapsed(); };
}

void SelectionListBox::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

int SelectionListBox::chosenRow() const
{
    const QList<QListWidgetItem*> chosen = selectedItems();
    return chosen.isEmpty() ? -1 : row(chosen.front());
}

void SelectionListBox::keyPressEvent(QKeyEvent* event)
{
    if (isModifierKey(event->key())) {
        SingleColumnListBox::keyPressEvent(event);
        return;
    }
    dispatchEvent([&] {
        const qint64 now = clock_();
        if (event->key() == Qt::Key_Backspace && isPlain(*event)) {
            lastCharacter_ = now;
            prefix_.chop(1);
            search();
            event->accept();
        } else if (isTyped(*event)) {
            if (!lastCharacter_ || now - *lastCharacter_ >= typeAheadInterval)
                prefix_.clear();
            lastCharacter_ = now;
            prefix_ += event->text();
            search();
            event->accept();
        } else {
            lastCharacter_.reset();
            const int before = chosenRow();
            SingleColumnListBox::keyPressEvent(event);
            if (chosenRow() != before)
                emit choiceMade();
        }
    });
}

// A click reports on release, once, whether it chose a new name or the same
// one; a press that drags the choice to another name counts as a click too.
// A click beside the names or with another button is no click on the list.
void SelectionListBox::mousePressEvent(QMouseEvent* event)
{
    SingleColumnListBox::mousePressEvent(event);
    pressed_ = pressTaken();
}

void SelectionListBox::mouseReleaseEvent(QMouseEvent* event)
{
    SingleColumnListBox::mouseReleaseEvent(event);
    // The second release of a double-click has no press of its own.
    if (std::exchange(pressed_, false))
        dispatchEvent([this] { emit choiceMade(); });
}

// The choice can move but not be taken back: Ctrl with a click or Space would
// deselect the chosen name.
QItemSelectionModel::SelectionFlags SelectionListBox::selectionCommand(const QModelIndex& index,
                                                                       const QEvent* event) const
{
    const QItemSelectionModel::SelectionFlags command = SingleColumnListBox::selectionCommand(index, event);
    return command.testFlag(QItemSelectionModel::Deselect) ? QItemSelectionModel::NoUpdate : command;
}

void SelectionListBox::search()
{
    if (prefix_.isEmpty()) {
        choose(count() > 0 ? 0 : -1);
        return;
    }
    for (int row = 0; row < count(); ++row) {
        if (item(row)->text().startsWith(prefix_, Qt::CaseInsensitive)) {
            choose(row);
            return;
        }
    }
}

void SelectionListBox::choose(int row)
{
    if (row >= 0)
        setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    emit choiceMade();
}
