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
    // An unplugged box of the stored layout is drawn dimmed and says so.
    void set_connected(bool connected);
    bool is_connected() const { return connected_; }
    // The box's number, shown in the tile's corner, as the title bar and
    // the messages name the box.
    void set_box_number(int box);
    int box_number() const { return box_; }

signals:
    // A release on a tile that is not the selected one asks to select it.
    void box_true(int slot);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int slot_;
    int box_ = -1;
    bool selected_ = false;
    bool connected_ = true;
};

}  // namespace hd
