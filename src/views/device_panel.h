// The device panel: the area the device pictures sit in.
//
// During playback and live effects every small picture changes 25 times a
// second. Painted by its own widgets, each picture cost Qt a walk through
// its host (with its round mask), its view and the press-taking label above
// it; with 80 pictures that walk, not the drawing, was most of the GUI
// thread's work. So the panel paints the small ring pictures itself, in the
// hosts' stacking order, and their hosts take no updates (Qt then skips them
// and their children). A host keeps its place, mask, label and mouse
// handling; an enlarged host, and cell or keyboard pictures, paint
// themselves as before.
#pragma once

#include <QWidget>

namespace hd {

class DevicePanel : public QWidget {
    Q_OBJECT
public:
    explicit DevicePanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *e) override;
};

}  // namespace hd
