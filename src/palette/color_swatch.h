// One custom color swatch; it can be dragged onto the delete target.
#pragma once

#include <QPoint>
#include <QWidget>

namespace hd {

class ColorSwatch : public QWidget {
    Q_OBJECT
public:
    ColorSwatch(int slot, int r, int g, int b, QWidget *parent = nullptr);

    int slot() const { return slot_; }
    QColor color() const;
    bool dragging() const { return dragging_; }

signals:
    void send_keynum(int slot);
    void send_delete(bool hovering, bool dropped);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int slot_;
    int r_, g_, b_;
    bool dragging_ = false;
    QPoint press_point_;  // in the parent's coordinates
    QPoint start_pos_;
    QPoint current_pos_;
};

}  // namespace hd
