// Resizing a frameless window by its edges: a press within a few pixels of
// the window's border, on whatever child lies there, hands the resize to the
// window manager (which then also snaps and tiles as it does for any window).
// The pointer shape tells the user where such a press resizes.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace hd {

class WindowEdges : public QObject {
    Q_OBJECT
public:
    // Watches the application's events for `window`'s border.
    explicit WindowEdges(QWidget *window);
    ~WindowEdges() override;

    // The border's width, in pixels.
    static constexpr int kBorder = 4;
    // Which edges `pos` (in the window) is on; none when it is maximised.
    Qt::Edges edges_at(const QPoint &pos) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    bool cursor_set_ = false;
};

}  // namespace hd
