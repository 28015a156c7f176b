#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

// A client area whose controls stand at fixed pixel positions of the design.
// An anchored control keeps the distances of the anchored edges to the same
// edges of the area's visible part when either changes; the others stay
// where they are. Shown in a scroll area narrower than the area, a control
// anchored right thus ends at the visible right edge, wherever it is
// scrolled to, and never half under it.
class ClientArea : public QWidget {
    Q_OBJECT
public:
    ClientArea(QSize designSize, QWidget* parent = nullptr);

    // The control must already stand at its design geometry.
    void anchor(QWidget* control, Qt::Edges edges);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Anchor {
        QWidget* control;
        QRect design;
        Qt::Edges edges;
    };

    // The part of the area its parent shows, in the area's coordinates.
    QRect visiblePart() const;
    void placeAnchored();

    QSize designSize_;
    std::vector<Anchor> anchors_;
    QPointer<QWidget> watchedParent_;
};
