#pragma once

#include "app/SelectionListBox.h"

#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class TADOConnection;
class TADOQuery;
class TADOTable;
class TDataSource;
class TDBGrid;

// The main window: the connection-string row, the two name lists, the SQL
// editor and the grid, with their data components. It holds no state of its
// own; the handlers work on the components.
class TOstrelKorvalo : public QWidget {
    Q_OBJECT
public:
    explicit TOstrelKorvalo(QWidget* parent = nullptr);
    ~TOstrelKorvalo() override;

    TDBGrid* DBGrid1;
    QPlainTextEdit* Memo1;
    TDataSource* DataSource1;
    QLineEdit* Edit1;
    QLabel* Label1;
    TADOQuery* ADOQuery1;
    SelectionListBox* ListBox1;
    QPushButton* Button2;
    TADOConnection* ADOConnection1;
    QListWidget* ListBox2;
    TADOTable* ADOTable1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* Button1;
    QFrame* Bevel2;
    QFrame* Bevel3;
    QFrame* Bevel1;
    QStatusBar* StatusBar1;
    QObject* XPManifest1;

public slots:
    void Button2Click(QObject* Sender);
    void ListBox1Click(QObject* Sender);
    void ListBox2DblClick(QObject* Sender);
    void Memo1Change(QObject* Sender);
    void Button1Click(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The first show keeps the window on the screen's available area.
    void fitToScreen();
    bool fitted_ = false;
    void createControls();
    void createDataComponents();
    void wireEvents();

    // The data components, owned here so that the data sets go before the
    // connection they use (members are destroyed in reverse order).
    std::unique_ptr<TADOConnection> connection_;
    std::unique_ptr<TADOQuery> query_;
    std::unique_ptr<TADOTable> table_;
    std::unique_ptr<TDataSource> dataSource_;
};
