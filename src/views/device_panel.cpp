#include "views/device_panel.h"

#include <QPaintEvent>
#include <QPainter>

#include "views/edit_fan.h"

namespace hd {

DevicePanel::DevicePanel(QWidget *parent) : QWidget(parent) {}

void DevicePanel::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const QRegion &dirty = e->region();
    for (QObject *child : children()) {
        auto *host = qobject_cast<EditFan *>(child);
        if (!host || !host->picture_on_panel() || host->isHidden() || !dirty.intersects(host->geometry()))
            continue;
        // The host's rectangle bounds what it shows, as its own painting was.
        p.save();
        p.setClipRect(host->geometry());
        p.translate(host->pos());
        host->paint_picture(p);
        p.restore();
    }
}

}  // namespace hd
