#include "view/TDBGrid.h"

#include "core/PrintableText.h"
#include "data/sets/TDataSet.h"
#include "view/BusyCursor.h"
#include "view/CellEditor.h"
#include "view/DataSetModel.h"
#include "view/FocusChain.h"
#include "view/IndicatorHeader.h"
#include "view/RowBarScale.h"
#include "view/TDataSource.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <optional>

namespace {

// Sizes of the design: 64-pixel columns, 17-pixel rows, an 11-pixel indicator.
constexpr int designColumnWidth = 64;
constexpr int designRowHeight = 17;
constexpr int indicatorWidth = 11;
// What a cell takes beside its text: the style's text margins and the lines.
constexpr int cellMargins = 10;

} // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new DataSetModel(this))
{
    setModel(model_);
    indicator_ = new IndicatorHeader(*model_, this);
    setVerticalHeader(indicator_);
    auto* delegate = new CellDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &CellDelegate::editorCreated, this, [this](CellEditor* editor) {
        editor_ = editor;
        connect(editor, &CellEditor::gridKeyPressed, this, [this](QKeyEvent* event) {
            if (!leftByControlTab(*event))
                guarded([&] { handleKey(event); });
        });
        connect(editor, &CellEditor::focusLeft, this, [this](QWidget* focus) { leaveGrid(focus); });
        connect(editor, &QLineEdit::textEdited, this, [this] { guarded([this] { startRowEditing(); }); });
    });

    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    setWordWrap(false);
    // Outside its cells the grid shows its own colour, not the window's.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    setPalette(palette);

    QHeaderView* titles = horizontalHeader();
    titles->setDefaultSectionSize(designColumnWidth);
    titles->setFixedHeight(designRowHeight + 2);
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->viewport()->installEventFilter(this);
    indicator_->setSectionResizeMode(QHeaderView::Fixed);
    indicator_->setDefaultSectionSize(designRowHeight);
    indicator_->setFixedWidth(indicatorWidth);
    indicator_->setSectionsClickable(false);
    indicator_->viewport()->installEventFilter(this);

    connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::applyDefaultColumns);
    connect(model_, &DataSetModel::currentChanged, this, &TDBGrid::syncCurrent);
    connect(model_, &DataSetModel::windowMoved, this, &TDBGrid::keepRowsInPlace);
    // The view's own bar follows the visible rows; the one shown in its
    // place follows the current record. The view's bar stays at work, hidden,
    // for the view's scrolling and the wheel.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->hide();
    rowBar_ = new QScrollBar(Qt::Vertical, this);
    rowBar_->setFocusPolicy(Qt::NoFocus);
    addScrollBarWidget(rowBar_, Qt::AlignTop);
    connect(rowBar_, &QScrollBar::actionTriggered, this, [this] {
        // The bar has not moved yet; follow it once it has.
        QMetaObject::invokeMethod(this, [this] { guarded([this] { followRowBar(); }); }, Qt::QueuedConnection);
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TDBGrid::showCurrentOnRowBar);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TDBGrid::showCurrentOnRowBar);
    // By pixels: scrolling by whole columns would show only the end of a
    // last column wider than the view.
    setHorizontalScrollMode(ScrollPerPixel);
    // Titles start at their column's left edge, so a column wider than the
    // view still shows its title.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    applyDefaultColumns();
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::setDataSource(TDataSource* source)
{
    dataSource_ = source;
    model_->setDataSource(source);
}

void TDBGrid::setErrorHandler(std::function<void(std::exception_ptr)> handler)
{
    errorHandler_ = std::move(handler);
}

void TDBGrid::setDeleteConfirmation(std::function<bool()> confirmation)
{
    confirmDelete_ = std::move(confirmation);
}

TDataSet* TDBGrid::dataSet() const
{
    return model_->openDataSet();
}

const TField* TDBGrid::currentField() const
{
    return model_->field(column_);
}

void TDBGrid::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        if (errorHandler_)
            errorHandler_(std::current_exception());
        syncCurrent();
        if (editor_)
            editor_->setFocus();
    }
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (!leftByControlTab(*event))
        guarded([&] { handleKey(event); });
}

// The grid takes Tab for its cells; Ctrl+Tab and Ctrl+Shift+Tab leave it
// for the next and previous control, as with other controls that take Tab.
// Leaving writes the cell as any loss of focus does.
bool TDBGrid::leftByControlTab(const QKeyEvent& event)
{
    const bool control = event.modifiers() & Qt::ControlModifier;
    if (!control || (event.key() != Qt::Key_Tab && event.key() != Qt::Key_Backtab))
        return false;
    const bool forward = event.key() == Qt::Key_Tab && !(event.modifiers() & Qt::ShiftModifier);
    if (QWidget* next = tabNeighbour(*this, forward))
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TDBGrid::handleKey(QKeyEvent* event)
{
    TDataSet* dataSet = this->dataSet();
    if (!dataSet)
        return;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const qsizetype page = std::max(1, viewport()->height() / designRowHeight);
    switch (event->key()) {
    case Qt::Key_Up: moveRows(-1); return;
    case Qt::Key_Down: down(); return;
    case Qt::Key_PageUp: moveRows(-page); return;
    case Qt::Key_PageDown: moveRows(page); return;
    case Qt::Key_Home:
        if (control) {
            writeCell();
            closeCellEditor();
            dataSet->first();
        } else {
            moveColumn(0);
        }
        return;
    case Qt::Key_End:
        if (control) {
            writeCell();
            closeCellEditor();
            // Reading the rest of a long row set takes a while.
            std::optional<BusyCursor> busy;
            if (!dataSet->allRowsRead())
                busy.emplace();
            dataSet->last();
        } else {
            moveColumn(model_->columnCount() - 1);
        }
        return;
    case Qt::Key_Left: moveColumn(horizontalHeader()->visualIndex(column_) - 1); return;
    case Qt::Key_Right: moveColumn(horizontalHeader()->visualIndex(column_) + 1); return;
    case Qt::Key_Tab: tab(!(event->modifiers() & Qt::ShiftModifier)); return;
    case Qt::Key_Backtab: tab(false); return;
    case Qt::Key_Escape: escape(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (editor_) {
            writeCell();
            closeCellEditor();
        } else {
            openEditor(EditorStart::SelectAll);
        }
        return;
    case Qt::Key_F2:
        if (!editor_)
            openEditor(EditorStart::CaretAtEnd);
        return;
    case Qt::Key_Insert:
        if (!control)
            insertRow();
        return;
    case Qt::Key_Delete:
        // Without Ctrl, Delete is the open editor's; on a closed one it
        // has nothing to delete.
        if (control)
            deleteRow();
        return;
    default:
        typeInto(event);
    }
}

void TDBGrid::moveRows(qsizetype distance)
{
    writeCell();
    closeCellEditor();
    dataSet()->moveBy(distance);
}

// Down on the last row appends a new one, unless the last row is a new row in
// which nothing was typed.
void TDBGrid::down()
{
    TDataSet* dataSet = this->dataSet();
    writeCell();
    closeCellEditor();
    if (dataSet->state() == TDataSet::State::Insert && !dataSet->modified()
        && dataSet->recNo() == dataSet->recordCount() - 1)
        return;
    const qsizetype before = dataSet->recNo();
    dataSet->moveBy(1);
    if (dataSet->recNo() == before && dataSet->allRowsRead() && dataSet->canModify())
        dataSet->append();
}

std::vector<int> TDBGrid::tabStops() const
{
    // Asked first: a field's read-only flag is known once the data set has
    // decided whether it can be changed.
    if (dataSet())
        dataSet()->canModify();
    std::vector<int> stops;
    std::vector<int> all;
    for (int visual = 0; visual < model_->columnCount(); ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        all.push_back(logical);
        const TField* field = model_->field(logical);
        if (field && !field->ReadOnly())
            stops.push_back(logical);
    }
    return stops.empty() ? all : stops;
}

void TDBGrid::tab(bool forward)
{
    TDataSet* dataSet = this->dataSet();
    const std::vector<int> stops = tabStops();
    const int here = horizontalHeader()->visualIndex(column_);
    auto visualOf = [this](int logical) { return horizontalHeader()->visualIndex(logical); };
    if (forward) {
        for (int stop : stops) {
            if (visualOf(stop) > here) {
                moveColumn(visualOf(stop));
                return;
            }
        }
    } else {
        for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop) {
            if (visualOf(*stop) < here) {
                moveColumn(visualOf(*stop));
                return;
            }
        }
    }
    // Past the last (first) stop: on to the next (previous) row.
    const qsizetype before = dataSet->recNo();
    if (forward)
        down();
    else
        moveRows(-1);
    if (dataSet->recNo() != before || dataSet->state() == TDataSet::State::Insert) {
        column_ = forward ? stops.front() : stops.back();
        syncCurrent();
    }
}

void TDBGrid::moveColumn(int visualColumn)
{
    visualColumn = std::clamp(visualColumn, 0, model_->columnCount() - 1);
    writeCell();
    closeCellEditor();
    column_ = horizontalHeader()->logicalIndex(visualColumn);
    syncCurrent();
}

void TDBGrid::escape()
{
    if (editor_ && editor_->isModified()) {
        editor_->setModified(false);
        closeCellEditor();
        return;
    }
    closeCellEditor();
    dataSet()->cancel();
}

void TDBGrid::insertRow()
{
    TDataSet* dataSet = this->dataSet();
    if (!dataSet->canModify())
        return;
    writeCell();
    closeCellEditor();
    dataSet->insert();
}

void TDBGrid::deleteRow()
{
    TDataSet* dataSet = this->dataSet();
    if (dataSet->isEmpty() || !dataSet->canModify())
        return;
    if (!confirmDelete_ || !confirmDelete_())
        return;
    // The row goes, and with it whatever was typed into it.
    if (editor_)
        editor_->setModified(false);
    closeCellEditor();
    dataSet->remove();
}

bool TDBGrid::editable(const TField* field) const
{
    TDataSet* dataSet = this->dataSet();
    return field && dataSet && dataSet->canModify() && field->canEdit();
}

void TDBGrid::typeInto(QKeyEvent* event)
{
    const bool control = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool changesText = !control && (isPrintableText(event->text()) || event->key() == Qt::Key_Backspace);
    if (!changesText || !editable(currentField()))
        return;
    if (!editor_)
        openEditor(EditorStart::SelectAll);
    if (!editor_)
        return;
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
    QCoreApplication::sendEvent(editor_, &copy);
}

// The first change typed into a cell starts editing the row (or a new row
// in a data set without rows).
void TDBGrid::startRowEditing()
{
    TDataSet* dataSet = this->dataSet();
    if (dataSet && dataSet->state() == TDataSet::State::Browse)
        dataSet->edit();
}

void TDBGrid::writeCell()
{
    TDataSet* dataSet = this->dataSet();
    if (!editor_ || !editor_->isModified() || !dataSet)
        return;
    const TField* field = currentField();
    if (!field)
        return;
    const CellValue value = field->valueFromText(editor_->text());
    startRowEditing();
    dataSet->setFieldValue(*field, value);
    editor_->setModified(false);
}

void TDBGrid::openEditor(EditorStart start)
{
    if (!editable(currentField()))
        return;
    const QModelIndex index = model_->index(model_->currentRow(), column_);
    if (!index.isValid() || !edit(index, AllEditTriggers, nullptr) || !editor_)
        return;
    if (start == EditorStart::SelectAll)
        editor_->selectAll();
    else
        editor_->end(false);
}

void TDBGrid::closeCellEditor()
{
    if (!editor_)
        return;
    CellEditor* editor = editor_;
    editor_ = nullptr;
    const bool hadFocus = editor->hasFocus();
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hadFocus)
        setFocus();
}

void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A right click first makes the cell current, so that its menu acts on
    // the cell clicked; it opens no editor.
    if (index.isValid() && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton))
        guarded([&] { clickCell(index, event->button() == Qt::LeftButton); });
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void TDBGrid::clickCell(const QModelIndex& index, bool edit)
{
    TDataSet* dataSet = this->dataSet();
    if (!dataSet)
        return;
    const qsizetype currentRow = std::max<qsizetype>(dataSet->recNo(), 0);
    const qsizetype clicked = model_->recordOf(index.row());
    if (clicked == currentRow && index.column() == column_) {
        if (!editor_ && edit)
            openEditor(EditorStart::SelectAll);
        return;
    }
    writeCell();
    closeCellEditor();
    if (clicked != dataSet->recNo())
        dataSet->setRecNo(clicked);
    column_ = index.column();
    syncCurrent();
}

void TDBGrid::clickIndicator(int row)
{
    TDataSet* dataSet = this->dataSet();
    if (!dataSet || row < 0)
        return;
    const qsizetype clicked = model_->recordOf(row);
    if (clicked == dataSet->recNo())
        return;
    writeCell();
    closeCellEditor();
    dataSet->setRecNo(clicked);
}

// A move of the bar is a move to that record, leaving the old row as any
// move does; when leaving fails, the bar goes back to the current row.
void TDBGrid::followRowBar()
{
    TDataSet* dataSet = this->dataSet();
    if (!dataSet) {
        showCurrentOnRowBar();
        return;
    }
    const qsizetype target = RowBarScale(dataSet->recordCount()).record(rowBar_->value());
    if (target == dataSet->recNo())
        return;
    writeCell();
    closeCellEditor();
    dataSet->setRecNo(target);
    showCurrentOnRowBar();
}

void TDBGrid::showCurrentOnRowBar()
{
    TDataSet* dataSet = this->dataSet();
    const qsizetype records = dataSet ? dataSet->recordCount() : 0;
    const RowBarScale scale(records);
    const QSignalBlocker quiet(rowBar_);
    rowBar_->setRange(0, scale.maximum());
    rowBar_->setPageStep(std::max(1, scale.distance(viewport()->height() / designRowHeight)));
    rowBar_->setValue(dataSet ? scale.position(std::max<qsizetype>(dataSet->recNo(), 0)) : 0);
    rowBar_->setEnabled(records > 1);
}

// The records on screen stay where they were when the model's window moves
// under the view; moving to the current record then scrolls as always.
void TDBGrid::keepRowsInPlace(qsizetype by)
{
    QScrollBar* bar = verticalScrollBar();
    const qsizetype step = verticalScrollMode() == ScrollPerPixel ? designRowHeight : 1;
    const qsizetype value = bar->value() - by * step;
    bar->setValue(int(std::clamp<qsizetype>(value, bar->minimum(), bar->maximum())));
}

bool TDBGrid::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (object == indicator_->viewport()) {
            const int row = indicator_->logicalIndexAt(mouse->position().toPoint());
            setFocus(Qt::MouseFocusReason);
            guarded([&] { clickIndicator(row); });
            return true;
        }
        if (object == horizontalHeader()->viewport()) {
            // Resizing or moving a column writes the cell first.
            bool written = false;
            guarded([&] {
                writeCell();
                written = true;
            });
            return !written;
        }
    }
    return QTableView::eventFilter(object, event);
}

void TDBGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    showHighlight();
}

void TDBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    showHighlight();
    if (event->reason() != Qt::PopupFocusReason)
        leaveGrid(QApplication::focusWidget());
}

// The focus moved on to another control of the window: a new row in which
// nothing was typed is dropped; otherwise the cell is written, and the row
// stays as it is. Focus going to another window (a message box) is no
// leaving.
void TDBGrid::leaveGrid(QWidget* newFocus)
{
    showHighlight();
    if (!newFocus || newFocus == this || isAncestorOf(newFocus) || newFocus->window() != window())
        return;
    TDataSet* dataSet = this->dataSet();
    if (!dataSet)
        return;
    guarded([&] {
        if (dataSet->state() == TDataSet::State::Insert && !dataSet->modified()
            && !(editor_ && editor_->isModified())) {
            closeCellEditor();
            dataSet->cancel();
            return;
        }
        try {
            writeCell();
        } catch (...) {
            // The grid takes the focus back, so the text can be corrected.
            QWidget* back = editor_ ? static_cast<QWidget*>(editor_) : this;
            QMetaObject::invokeMethod(back, [back] { back->setFocus(); }, Qt::QueuedConnection);
            throw;
        }
    });
}

bool TDBGrid::focusNextPrevChild(bool)
{
    // Tab moves between cells and never leaves the grid.
    return false;
}

void TDBGrid::syncCurrent()
{
    if (syncing_)
        return;
    syncing_ = true;
    TDataSet* dataSet = this->dataSet();
    column_ = std::clamp(column_, 0, model_->columnCount() - 1);
    const QModelIndex index = model_->index(model_->currentRow(), column_);
    if (index != currentIndex() || !dataSet)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    showHighlight();
    if (dataSet)
        scrollTo(index);
    indicator_->viewport()->update();
    showCurrentOnRowBar();
    syncing_ = false;
}

// The view would align a column wider than itself at its right end, away
// from the text and the editor; such a column shows its start instead.
void TDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    if (!index.isValid() || columnWidth(index.column()) <= viewport()->width())
        return;
    horizontalScrollBar()->setValue(horizontalHeader()->sectionPosition(index.column()));
}

bool TDBGrid::hasGridFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

// The selection is the highlight: the current cell alone, and only with the
// focus. The empty grid has no current cell to highlight.
void TDBGrid::showHighlight()
{
    const bool shown = dataSet() && hasGridFocus();
    const QModelIndex index = currentIndex();
    if (shown == selectionModel()->isSelected(index) && selectionModel()->selectedIndexes().size() == int(shown))
        return;
    if (shown)
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
}

// Every opening starts again from the default widths and order.
void TDBGrid::applyDefaultColumns()
{
    editor_ = nullptr;
    column_ = 0;
    const QFontMetrics metrics(font());
    const QFontMetrics titleMetrics(horizontalHeader()->font());
    for (int column = 0; column < model_->columnCount(); ++column) {
        const TField* field = model_->field(column);
        int width = designColumnWidth;
        if (field)
            width = std::max(field->DisplayWidth() * metrics.horizontalAdvance(QLatin1Char('0')) + cellMargins,
                             titleMetrics.horizontalAdvance(field->FieldName()) + cellMargins);
        horizontalHeader()->resizeSection(column, width);
    }
    syncCurrent();
}
