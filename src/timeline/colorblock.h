// One block of the timeline on screen. It draws the block's LED colors as a
// vertical gradient, reading them from the project model.
#pragma once

#include <QWidget>

namespace hd {

class ColorBlock : public QWidget {
    Q_OBJECT
public:
    ColorBlock(QWidget *parent, int row, int index, int type, int zoom);

    int row() const { return row_; }
    int index() const { return index_; }
    int type() const { return type_; }
    int zoom() const { return zoom_; }
    bool selected() const { return selected_; }

    void set_index(int index) { index_ = index; }
    void set_type(int type);
    void set_zoom(int zoom) { zoom_ = zoom; }
    void set_selected(bool on);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int row_;
    int index_;
    int type_;  // 100 until the row's type is known: draws nothing
    int zoom_;
    bool selected_ = true;
};

}  // namespace hd
