#pragma once

#include <QListWidget>

// A one-column list box as the desktop's own: Left and Right move the
// selection like Up and Down; only a left click on a name selects, so a click
// beside the names, or with another button, leaves the selection as it is.
class SingleColumnListBox : public QListWidget {
    Q_OBJECT
public:
    explicit SingleColumnListBox(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // With the focus, the list and its current name are outlined in a colour
    // that stands out from the list's background (at least 3:1), also when
    // the list is empty; the style's own mark is too faint to see.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // Whether the press now in progress was a left press on a name.
    bool pressTaken() const { return pressTaken_; }

private:
    bool onName(const QMouseEvent& event) const;

    bool pressTaken_ = false;
};
