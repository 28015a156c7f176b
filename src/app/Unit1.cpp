#include "app/Unit1.h"

#include "view/BusyCursor.h"
#include "view/EscapeStopsReading.h"
#include "app/ClientArea.h"
#include "app/DoubleClickWatcher.h"
#include "app/ErrorDisplay.h"
#include "app/ListBoxNames.h"
#include "app/MemoEdit.h"
#include "app/MessagePresenter.h"
#include "app/WindowPlacement.h"
#include "core/Exception.h"
#include "catalogue/ConnectCommand.h"
#include "catalogue/TableSelection.h"
#include "sql/NameInsertion.h"
#include "sql/QueryCommand.h"
#include "sql/StatementText.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "catalogue/TADOTable.h"
#include "view/GridDataActions.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <limits>
#include <optional>

namespace {

// The client area of the design; the frame of the design added 8 × 34 to it
// (outer 679 × 574). Qt sizes a top-level widget by its client area and
// places it by its frame, so the minimum outer size 660 × 550 becomes a
// minimum client size of 652 × 516.
const QSize designClient(671, 540);
const QSize minimumClient(652, 516);
const QPoint designPlace(272, 167);
// The controls that do not stretch reach 657 to the right (Bevel1, Bevel3)
// and need 175 + 19 (Bevel2 and the status line) down: a narrower client
// scrolls horizontally (the grid and the status line then span the scrolled
// width); no allowed height needs vertical scrolling.
const QSize scrollExtent(657, 194);

const QColor cream(255, 251, 240);
const QString notice = QStringLiteral("Korvalo " KORVALO_VERSION " \u2014 \u00a9 Ostrel. Free to use.");
const QString sqlTemplate = QStringLiteral("SELECT *\nFROM \nWHERE\nORDER BY\nGROUP BY");

// The 8-point sans of the design, 11 pixels to the em and 13 to the line;
// the condensed cut keeps the captions within the designed widths.
QFont designFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

template <typename Control>
Control* place(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    return control;
}

// Labels size themselves to their text.
QLabel* label(QWidget* parent, const char* name, int left, int top, const QString& text)
{
    auto* control = new QLabel(text, parent);
    control->setObjectName(QLatin1String(name));
    control->move(left, top);
    control->adjustSize();
    return control;
}

// Frames are decoration: no input, no focus.
QFrame* bevel(QWidget* parent, const char* name, QRect geometry, QFrame::Shadow shadow)
{
    auto* frame = place<QFrame>(parent, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
    frame->setFrameStyle(QFrame::Box | shadow);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setFocusPolicy(Qt::NoFocus);
    return frame;
}

// Neither button is default: Enter and Esc press nothing.
QPushButton* button(QWidget* parent, const char* name, int left, int top, const QString& caption)
{
    auto* control = place<QPushButton>(parent, name, left, top, 75, 25);
    control->setText(caption);
    control->setAutoDefault(false);
    control->setDefault(false);
    return control;
}

template <typename List>
List* listBox(QWidget* parent, const char* name, int left, int top)
{
    auto* list = place<List>(parent, name, left, top, 121, 97);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);
    list->setUniformItemSizes(true);
    return list;
}

// The status line keeps the system's font and button-face colour.
void useSystemLook(QStatusBar* bar)
{
    QFont font = QApplication::font(bar);
    font.setResolveMask(QFont::AllPropertiesResolved);
    bar->setFont(font);
    QPalette palette = bar->palette();
    const QPalette system = QApplication::palette(bar);
    palette.setColor(QPalette::Window, system.color(QPalette::Button));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, system.color(group, QPalette::ButtonText));
    bar->setPalette(palette);
    bar->setAutoFillBackground(true);
}

// The label is the control's buddy and its text the control's accessible
// name (item views do not read a buddy's text themselves).
void nameByLabel(QLabel& label, QWidget& control)
{
    label.setBuddy(&control);
    control.setAccessibleName(label.text());
}

} // namespace

TOstrelKorvalo::TOstrelKorvalo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OstrelKorvalo"));
    setWindowTitle(QStringLiteral("Korvalo "));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, cream);
    // Text on the cream surfaces stays dark whatever the desktop's palette:
    // a dark palette's light text would vanish on cream.
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::darkGray);
    setPalette(palette);
    setFont(designFont());
    move(designPlace);
    resize(designClient);
    setMinimumSize(minimumClient);

    createControls();
    createDataComponents();
    wireEvents();
    // The first control in tab order takes the focus when the window first shows.
    DBGrid1->setFocus();
}

TOstrelKorvalo::~TOstrelKorvalo() = default;

void TOstrelKorvalo::showEvent(QShowEvent* event)
{
    if (!fitted_) {
        fitted_ = true;
        fitToScreen();
    }
    QWidget::showEvent(event);
}

void TOstrelKorvalo::fitToScreen()
{
    const QScreen* shownOn = QGuiApplication::screenAt(frameGeometry().center());
    if (!shownOn)
        shownOn = screen();
    if (!shownOn)
        return;
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    const QRect placed = placedWithin(frame, minimumSize().grownBy(margins), shownOn->availableGeometry());
    if (placed == frame)
        return;
    move(placed.topLeft());
    resize(placed.size().shrunkBy(margins));
}

void TOstrelKorvalo::createControls()
{
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);

    auto* client = new ClientArea(designClient);
    client->setMinimumSize(scrollExtent);
    // In the window before the controls, so that they take the window font.
    scroller->setWidget(client);

    Label1 = label(client, "Label1", 8, 19, QStringLiteral("Connectionstring:"));
    Label2 = label(client, "Label2", 8, 54, QStringLiteral("Table Names"));
    Label3 = label(client, "Label3", 136, 54, QStringLiteral("Field Names"));
    Bevel2 = bevel(client, "Bevel2", {0, 54, 265, 121}, QFrame::Sunken);
    Bevel3 = bevel(client, "Bevel3", {288, 54, 369, 113}, QFrame::Sunken);
    Bevel1 = bevel(client, "Bevel1", {0, 6, 657, 42}, QFrame::Raised);
    // The captions stand on the frames' edges: they paint last and on their
    // own cream, so that no frame line crosses or merges with their letters
    // at any scale or in any palette.
    for (QLabel* caption : {Label1, Label2, Label3}) {
        caption->setAutoFillBackground(true);
        caption->raise();
    }

    DBGrid1 = place<TDBGrid>(client, "DBGrid1", 0, 179, 671, 342);
    client->anchor(DBGrid1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    Memo1 = place<MemoEdit>(client, "Memo1", 292, 54, 273, 112);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);
    Memo1->setToolTip(QStringLiteral("Type in SQL Query"));
    Memo1->setPlainText(sqlTemplate);
    // The caret and selection stay while a list has the focus, but the
    // selection is drawn only while the editor has it.
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Inactive, QPalette::Highlight, memoPalette.color(QPalette::Inactive, QPalette::Base));
    memoPalette.setColor(QPalette::Inactive, QPalette::HighlightedText, memoPalette.color(QPalette::Inactive, QPalette::Text));
    Memo1->setPalette(memoPalette);

    Edit1 = place<QLineEdit>(client, "Edit1", 96, 16, 469, 21);
    // No length limit of its own (the line edit's default stops at 32,767).
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    Edit1->setText(QStringLiteral("DSN="));
    ListBox1 = listBox<SelectionListBox>(client, "ListBox1", 9, 69);
    Button2 = button(client, "Button2", 571, 14, QStringLiteral("Connect"));
    ListBox2 = listBox<SingleColumnListBox>(client, "ListBox2", 136, 69);
    Button1 = button(client, "Button1", 571, 110, QStringLiteral("Query"));

    // Screen readers name each control: by its label where it has one, so
    // that the name follows the label's text.
    nameByLabel(*Label1, *Edit1);
    nameByLabel(*Label2, *ListBox1);
    nameByLabel(*Label3, *ListBox2);
    Memo1->setAccessibleName(QStringLiteral("SQL Query"));
    DBGrid1->setAccessibleName(QStringLiteral("Rows"));

    StatusBar1 = place<QStatusBar>(client, "StatusBar1", 0, 521, 671, 19);
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->addWidget(new QLabel(notice), 1);
    useSystemLook(StatusBar1);
    client->anchor(StatusBar1, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);


    QWidget::setTabOrder(DBGrid1, Memo1);
    QWidget::setTabOrder(Memo1, Edit1);
    QWidget::setTabOrder(Edit1, ListBox1);
    QWidget::setTabOrder(ListBox1, Button2);
    QWidget::setTabOrder(Button2, ListBox2);
    QWidget::setTabOrder(ListBox2, Button1);
}

void TOstrelKorvalo::createDataComponents()
{
    dataSource_ = std::make_unique<TDataSource>();
    connection_ = std::make_unique<TADOConnection>();
    query_ = std::make_unique<TADOQuery>(*connection_);
    table_ = std::make_unique<TADOTable>(*connection_);
    DataSource1 = dataSource_.get();
    ADOQuery1 = query_.get();
    ADOConnection1 = connection_.get();
    ADOTable1 = table_.get();
    XPManifest1 = new QObject(this);
    XPManifest1->setObjectName(QStringLiteral("XPManifest1"));

    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setErrorHandler(displayError);
    DBGrid1->setDeleteConfirmation([] {
        return MessagePresenter::current().confirm(QStringLiteral("Confirm"), QStringLiteral("Delete record?"));
    });
    new GridDataActions(*DBGrid1, displayError);
    DataSource1->setDataSet(ADOQuery1);
    const auto showMessage = [](const QString& message) {
        displayError(std::make_exception_ptr(Exception(message.toStdString())));
    };
    auto* escapeStopsReading = new EscapeStopsReading(this);
    for (TCustomADODataSet* dataSet : {static_cast<TCustomADODataSet*>(ADOQuery1), static_cast<TCustomADODataSet*>(ADOTable1)}) {
        dataSet->setReadWatch(escapeStopsReading);
        connect(dataSet, &TCustomADODataSet::readFailed, this, showMessage);
        // Queued: the decision may be asked for while the grid paints.
        connect(dataSet, &TCustomADODataSet::editingUnavailable, this, showMessage, Qt::QueuedConnection);
    }
}

void TOstrelKorvalo::wireEvents()
{
    connectHandler(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    connectHandler(ListBox1, &SelectionListBox::choiceMade, this, [this] { ListBox1Click(ListBox1); });
    connectHandler(new DoubleClickWatcher(*ListBox1), &DoubleClickWatcher::doubleClicked, this,
                   [this] { ListBox2DblClick(ListBox1); });
    connectHandler(new DoubleClickWatcher(*ListBox2), &DoubleClickWatcher::doubleClicked, this,
                   [this] { ListBox2DblClick(ListBox2); });
    // Connected after the initial texts are in place: those are no change.
    connectHandler(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(Memo1); });
    connectHandler(Edit1, &QLineEdit::textChanged, this, [this] { Memo1Change(Edit1); });
    connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    // Keys that press Query: F5 anywhere in the window, Ctrl+Return in the
    // SQL editor.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    auto* controlReturn = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), Memo1);
    auto* controlEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), Memo1);
    for (QShortcut* key : {f5, controlReturn, controlEnter}) {
        if (key != f5)
            key->setContext(Qt::WidgetShortcut);
        connectHandler(key, &QShortcut::activated, this, [this] { Button1Click(Button1); });
    }
}

void TOstrelKorvalo::Button2Click(QObject*)
{
    BusyCursor busy;
    ListBoxNames tableNames(*ListBox1);
    ListBoxNames fieldNames(*ListBox2);
    connectCommand(*ADOConnection1, tableNames, fieldNames, Edit1->text());
}

void TOstrelKorvalo::ListBox1Click(QObject*)
{
    BusyCursor busy;
    std::optional<ListedTable> chosen;
    if (const int row = ListBox1->chosenRow(); row >= 0)
        chosen = listedTable(*ListBox1->item(row));
    ListBoxNames fieldNames(*ListBox2);
    selectTable(chosen, fieldNames, *ADOTable1, *DataSource1);
}

void TOstrelKorvalo::ListBox2DblClick(QObject* Sender)
{
    if (auto* list = qobject_cast<QListWidget*>(Sender))
        insertSelectedName(*list, *Memo1);
}

void TOstrelKorvalo::Memo1Change(QObject*)
{
    ADOQuery1->close();
}

void TOstrelKorvalo::Button1Click(QObject*)
{
    BusyCursor busy;
    // The raw text: the plain text would turn no-break spaces into blanks.
    queryCommand(editorLines(Memo1->document()->toRawText()), *ADOQuery1, *DataSource1);
}
