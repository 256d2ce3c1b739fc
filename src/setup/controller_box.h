// The tile of one found controller box in the set-up view.
#pragma once

#include <QWidget>

namespace hd {

class ControllerBox : public QWidget {
    Q_OBJECT
public:
    explicit ControllerBox(int slot, QWidget *parent = nullptr);

    int slot() const { return slot_; }
    bool is_selected() const { return selected_; }
    void set_selected(bool selected);

signals:
    // A release on a tile that is not the selected one asks to select it.
    void box_true(int slot);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int slot_;
    bool selected_ = false;
};

}  // namespace hd
