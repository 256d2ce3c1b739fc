// The row-label column left of the timeline: one name label per device row.
#pragma once

#include <QLabel>
#include <QWidget>

#include "timeline/model.h"

namespace hd {

class time_device_name : public QWidget {
    Q_OBJECT
public:
    explicit time_device_name(QWidget *parent = nullptr);

    void set_device_name(int type, int row);
    void remove_row(int row);
    QLabel *label(int row) const;
    int selected_row() const { return selected_; }
    int previous_row() const { return previous_; }

public slots:
    void select_device_row(int row);

signals:
    void chnage_bar(int row);
    void send_fannum(int row);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QLabel *labels_[kMaxRows] = {};
    int selected_ = 0;
    int previous_ = 0;
};

}  // namespace hd
