#pragma once

#include <QRect>
#include <QWidget>

#include <vector>

// A client area whose controls stand at fixed pixel positions of the design.
// An anchored control keeps the distances of the anchored edges to the same
// edges of the area when the area is resized; the others stay where they are.
class ClientArea : public QWidget {
    Q_OBJECT
public:
    ClientArea(QSize designSize, QWidget* parent = nullptr);

    // The control must already stand at its design geometry.
    void anchor(QWidget* control, Qt::Edges edges);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Anchor {
        QWidget* control;
        QRect design;
        Qt::Edges edges;
    };

    QSize designSize_;
    std::vector<Anchor> anchors_;
};
