#pragma once

#include <QPointer>
#include <QTableView>

class TDataSource;

// The data grid. For now it shows the empty grid only: one blank column and
// one blank row, no row indicator.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return dataSource_; }
    void setDataSource(TDataSource* source);

private:
    void refresh();

    QPointer<TDataSource> dataSource_;
    QMetaObject::Connection sourceConnection_;
};
