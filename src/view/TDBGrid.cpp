#include "view/TDBGrid.h"

#include "data/TDataSet.h"
#include "view/TDataSource.h"

#include <QAbstractTableModel>
#include <QHeaderView>

namespace {

class EmptyGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int, Qt::Orientation, int role) const override
    {
        // A blank title; the row indicator stays empty.
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
};

// Sizes of the design: 64-pixel columns, 17-pixel rows, an 11-pixel indicator.
constexpr int designColumnWidth = 64;
constexpr int designRowHeight = 17;
constexpr int indicatorWidth = 11;

} // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    setModel(new EmptyGridModel(this));
    // Outside its cells the grid shows its own colour, not the window's.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    setPalette(palette);
    horizontalHeader()->setDefaultSectionSize(designColumnWidth);
    horizontalHeader()->setFixedHeight(designRowHeight + 2);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(designRowHeight);
    verticalHeader()->setFixedWidth(indicatorWidth);
}

void TDBGrid::setDataSource(TDataSource* source)
{
    disconnect(sourceConnection_);
    dataSource_ = source;
    if (source)
        sourceConnection_ = connect(source, &TDataSource::dataChanged, this, &TDBGrid::refresh);
    refresh();
}

void TDBGrid::refresh()
{
    viewport()->update();
}
