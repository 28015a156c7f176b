#include "app/ClientArea.h"

namespace {

// One axis: start and length of a control that keeps the distances of its
// anchored ends to the area's ends.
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

void ClientArea::resizeEvent(QResizeEvent* event)
{
    for (const Anchor& anchor : anchors_) {
        const QRect& r = anchor.design;
        const auto [x, width] = span(r.x(), r.width(), designSize_.width(), this->width(),
                                     anchor.edges & Qt::LeftEdge, anchor.edges & Qt::RightEdge);
        const auto [y, height] = span(r.y(), r.height(), designSize_.height(), this->height(),
                                      anchor.edges & Qt::TopEdge, anchor.edges & Qt::BottomEdge);
        anchor.control->setGeometry(x, y, width, height);
    }
    QWidget::resizeEvent(event);
}
