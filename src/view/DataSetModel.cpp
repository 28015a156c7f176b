#include "view/DataSetModel.h"

#include "data/sets/TDataSet.h"
#include "view/TDataSource.h"
#include "view/ValueText.h"

#include <algorithm>

namespace {

// A cell paints from this much of the start of its value at most: wider than
// any column in any font, and Qt lays out and elides all of the text it is
// given, which for a value of megabytes takes seconds and shows nothing.
constexpr size_t paintedBytes = 4096;

// The text a cell paints: a longer value's start with an ellipsis, as the
// cell would elide it.
QString paintedText(const TField& field, CellView cell)
{
    if (cell.null || cell.text.size() <= paintedBytes || showsTypeNameOnly(field.dataType()))
        return field.displayText(cell);
    cell.text = valuetext::utf8Start(cell.text, paintedBytes);
    return field.displayText(cell) + QChar(0x2026);
}

} // namespace

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSource(TDataSource* source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_)
        connect(source_, &TDataSource::dataChanged, this, &DataSetModel::rebind);
    rebind();
}

TDataSet* DataSetModel::openDataSet() const
{
    return dataSet_ && dataSet_->Active() ? dataSet_.data() : nullptr;
}

const TField* DataSetModel::field(int column) const
{
    TDataSet* dataSet = openDataSet();
    if (!dataSet || column < 0 || column >= dataSet->fieldCount())
        return nullptr;
    return &dataSet->fields(column);
}

// The data source says little: a new binding, or the bound data set opened,
// closed or changed state. Only a new binding or opening and closing rebuild
// the columns; a change of state repaints the indicator.
void DataSetModel::rebind()
{
    TDataSet* bound = source_ ? source_->DataSet() : nullptr;
    if (bound != dataSet_) {
        for (const auto& connection : connections_)
            disconnect(connection);
        connections_.clear();
        dataSet_ = bound;
        if (bound) {
            connections_ << connect(bound, &TDataSet::rowsInserted, this, &DataSetModel::followRows)
                         << connect(bound, &TDataSet::rowsRemoved, this, &DataSetModel::followRows)
                         << connect(bound, &TDataSet::rowChanged, this, [this](qsizetype record) {
                                const int row = rowOf(record);
                                if (row >= 0)
                                    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
                            })
                         << connect(bound, &TDataSet::currentChanged, this, &DataSetModel::followCurrent);
        }
        rebuild();
        return;
    }
    if ((openDataSet() != nullptr) != shownActive_) {
        rebuild();
        return;
    }
    emit headerDataChanged(Qt::Vertical, 0, shownRows_ - 1);
    followCurrent();
}

void DataSetModel::rebuild()
{
    beginResetModel();
    shownActive_ = openDataSet() != nullptr;
    first_ = 0;
    first_ = placedFirst();
    shownRows_ = rowCount();
    endResetModel();
    emit currentChanged();
}

// Rows come and go in the data set before it tells; the view needs the new
// count and a repaint of the rows from the first one that moved, which also
// covers the one blank row of an empty data set taking its first record.
// Rows that go can take the window's end, and the current record with it,
// past the last record: the window then moves back.
void DataSetModel::followRows(qsizetype first)
{
    const qsizetype placed = placedFirst();
    const qsizetype by = placed - first_;
    first_ = placed;
    const int rows = rowCount();
    if (rows > shownRows_) {
        beginInsertRows({}, shownRows_, rows - 1);
        shownRows_ = rows;
        endInsertRows();
    } else if (rows < shownRows_) {
        beginRemoveRows({}, rows, shownRows_ - 1);
        shownRows_ = rows;
        endRemoveRows();
    }
    if (by != 0) {
        emit windowMoved(by);
        first = first_;
    }
    const int from = int(std::clamp<qsizetype>(first - first_, 0, rows - 1));
    emit dataChanged(index(from, 0), index(rows - 1, columnCount() - 1));
}

void DataSetModel::followCurrent()
{
    const qsizetype placed = placedFirst();
    if (placed != first_)
        moveWindow(placed);
    emit currentChanged();
}

qsizetype DataSetModel::placedFirst() const
{
    TDataSet* dataSet = openDataSet();
    const qsizetype records = dataSet ? dataSet->recordCount() : 0;
    if (records <= windowLimit)
        return 0;
    const qsizetype current = std::max<qsizetype>(dataSet->recNo(), 0);
    qsizetype first = first_;
    if (current < first || current >= first + windowLimit)
        first = current - windowLimit / 2;
    return std::clamp<qsizetype>(first, 0, records - windowLimit);
}

// The window keeps its size while it moves: the rows the view knows show
// other records.
void DataSetModel::moveWindow(qsizetype first)
{
    const qsizetype by = first - first_;
    first_ = first;
    emit windowMoved(by);
    emit dataChanged(index(0, 0), index(shownRows_ - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, shownRows_ - 1);
}

int DataSetModel::rowOf(qsizetype record) const
{
    const qsizetype row = record - first_;
    return row >= 0 && row < shownRows_ ? int(row) : -1;
}

int DataSetModel::currentRow() const
{
    TDataSet* dataSet = openDataSet();
    return rowOf(dataSet ? std::max<qsizetype>(dataSet->recNo(), 0) : 0);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    TDataSet* dataSet = openDataSet();
    const qsizetype records = dataSet ? dataSet->recordCount() : 0;
    return int(std::clamp<qsizetype>(records - first_, 1, windowLimit));
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    TDataSet* dataSet = openDataSet();
    return dataSet ? std::max(1, dataSet->fieldCount()) : 1;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    const TField* field = this->field(index.column());
    if (!field)
        return {};
    TDataSet* dataSet = openDataSet();
    switch (role) {
    case Qt::DisplayRole:
        return paintedText(*field, dataSet->cell(recordOf(index.row()), *field));
    case Qt::EditRole:
        return field->editText(dataSet->cell(recordOf(index.row()), *field));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(field->alignment());
    case Qt::AccessibleDescriptionRole:
        // A screen reader tells a cell that takes no typing; a sighted
        // user learns it by typing.
        return flags(index).testFlag(Qt::ItemIsEditable) ? QString() : QStringLiteral("read-only");
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // What the indicator's glyph on the current row says, for a screen
    // reader.
    if (role == Qt::AccessibleTextRole && orientation == Qt::Vertical) {
        const TDataSet* dataSet = openDataSet();
        if (!dataSet || section != currentRow())
            return QString();
        switch (dataSet->state()) {
        case TDataSet::State::Browse: return QStringLiteral("browsing");
        case TDataSet::State::Edit: return QStringLiteral("editing");
        case TDataSet::State::Insert: return QStringLiteral("inserting");
        case TDataSet::State::Inactive: break;
        }
        return QString();
    }
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return QString();
    const TField* field = this->field(section);
    return field ? field->FieldName() : QString();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TField* field = this->field(index.column());
    TDataSet* dataSet = openDataSet();
    if (field && dataSet->canModify() && field->canEdit())
        flags |= Qt::ItemIsEditable;
    return flags;
}
