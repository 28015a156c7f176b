#include "app/ClientArea.h"

#include <QEvent>

#include <algorithm>

namespace {

// One axis: start and length of a control that keeps the distances of its
// anchored ends to the ends of the visible span [0, extent).
std::pair<int, int> span(int start, int length, int designExtent, int extent, bool nearEnd, bool farEnd)
{
    const int farDistance = designExtent - (start + length);
    if (nearEnd && farEnd)
        return {start, extent - farDistance - start};
    if (farEnd)
        return {extent - farDistance - length, length};
    return {start, length};
}

} // namespace

ClientArea::ClientArea(QSize designSize, QWidget* parent) : QWidget(parent), designSize_(designSize)
{
    resize(designSize);
}

void ClientArea::anchor(QWidget* control, Qt::Edges edges)
{
    anchors_.push_back({control, control->geometry(), edges});
}

QRect ClientArea::visiblePart() const
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return rect();
    // A scroll area moves the area by minus the scrolled distance.
    return rect().intersected(QRect(-pos(), parent->size()));
}

void ClientArea::placeAnchored()
{
    // The near edges stay in the area's own coordinates (the grid's left
    // edge at 0); the far edges follow the visible part's far edges.
    const QRect visible = visiblePart();
    const int width = std::max(visible.right() + 1, 0);
    const int height = std::max(visible.bottom() + 1, 0);
    for (const Anchor& anchor : anchors_) {
        const QRect& r = anchor.design;
        const auto [x, w] = span(r.x(), r.width(), designSize_.width(), width, anchor.edges & Qt::LeftEdge,
                                 anchor.edges & Qt::RightEdge);
        const auto [y, h] = span(r.y(), r.height(), designSize_.height(), height, anchor.edges & Qt::TopEdge,
                                 anchor.edges & Qt::BottomEdge);
        anchor.control->setGeometry(x, y, w, h);
    }
}

bool ClientArea::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // The parent's size bounds the visible part even where the area
        // keeps its own size (held at its minimum), so it is watched too.
        if (watchedParent_)
            watchedParent_->removeEventFilter(this);
        watchedParent_ = parentWidget();
        if (watchedParent_)
            watchedParent_->installEventFilter(this);
        placeAnchored();
        break;
    case QEvent::Resize:
    case QEvent::Move:
        placeAnchored();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool ClientArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedParent_ && event->type() == QEvent::Resize)
        placeAnchored();
    return QWidget::eventFilter(watched, event);
}
