// The rubber band drawn while the user drags out a selection.
#pragma once

#include <QRect>
#include <QWidget>

namespace hd {

class RubberBand : public QWidget {
    Q_OBJECT
public:
    explicit RubberBand(QWidget *parent = nullptr);
    void set_rect(const QRect &r);
    QRect rect_value() const { return band_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QRect band_;
};

}  // namespace hd
