/*
 * Turns presses and pointer moves anywhere in one top-level window into edge resizes. An
 * application-wide event filter sees each event before the child it targets, and edges_at tests
 * the pointer against a kBorder-wide band inside the window. Pointer moves only change the cursor,
 * while a left press on an edge hands the resize to the window manager.
 */
#include "ui/window_edges.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace hd {

WindowEdges::WindowEdges(QWidget *window) : QObject(window), window_(window)
{
    // The filter goes on qApp, not the window, because a press over a child is delivered to that
    // child.
    qApp->installEventFilter(this);
}

WindowEdges::~WindowEdges()
{
    qApp->removeEventFilter(this);
}

Qt::Edges WindowEdges::edges_at(const QPoint &pos) const
{
    Qt::Edges edges;
    if (!window_ || window_->isMaximized() || window_->isFullScreen())
        return edges;
    const QRect r = window_->rect();
    // With kBorder 4 on an 800-wide window, x 0..3 is the left edge and x 796..799 the right.
    if (pos.x() < kBorder)
        edges |= Qt::LeftEdge;
    if (pos.x() >= r.width() - kBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < kBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= r.height() - kBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

bool WindowEdges::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!window_ || !w || w->window() != window_)
        return false;
    auto *e = static_cast<QMouseEvent *>(event);
    // The global position is mapped into the window, since watched may be any child with its own
    // origin.
    const Qt::Edges edges = edges_at(window_->mapFromGlobal(e->globalPos()));
    if (type == QEvent::MouseMove) {
        // Only the shape: the child under the pointer still gets the move.
        if (e->buttons() != Qt::NoButton)
            return false;
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            shape = Qt::SizeFDiagCursor;
        else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
            shape = Qt::SizeBDiagCursor;
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            shape = Qt::SizeHorCursor;
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            shape = Qt::SizeVerCursor;
        if (shape != Qt::ArrowCursor) {
            window_->setCursor(shape);
            cursor_set_ = true;
        } else if (cursor_set_) {
            window_->unsetCursor();
            cursor_set_ = false;
        }
        return false;
    }
    if (edges == Qt::Edges() || e->button() != Qt::LeftButton)
        return false;
    QWindow *handle = window_->windowHandle();
    // Taken only when the window manager does the resize.
    return handle && handle->startSystemResize(edges);
}

}  // namespace hd
