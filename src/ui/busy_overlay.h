// The busy overlay: a dark layer with a spinning ring while a project is
// saved or opened.
#pragma once

#include <QTimer>
#include <QWidget>

namespace hd {

class BusyOverlay : public QWidget {
    Q_OBJECT
public:
    explicit BusyOverlay(QWidget *parent = nullptr);

    void isStartLoading(bool start);
    bool busy() const { return busy_; }
    int angle() const { return angle_; }
    int progress() const { return progress_; }
    QTimer *spin_timer() const { return timer_; }
    // Where the ring turns: all a turn repaints, so the pictures under the
    // rest of the shade are not drawn again 25 times a second.
    QRect ring_rect() const;

public slots:
    void rotate();
    void set_value(float v);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    int angle_ = 20;
    bool busy_ = false;
    int progress_ = 0;
    QTimer *timer_ = nullptr;
};

}  // namespace hd
