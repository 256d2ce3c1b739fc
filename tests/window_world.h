// What the main window's tests share: a private home and settings folder,
// virtual boxes 0..5, a stored controller layout made to order, and a
// project model emptied between test functions.
#pragma once

#include <QDir>
#include <QList>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <tuple>

#include "app/globals.h"
#include "output/hid_port.h"
#include "platform/virtual_box/virtual_box.h"
#include "devices/catalogue.h"
#include "timeline/edit_state.h"
#include "timeline/model.h"

namespace window_world {

class WindowWorld {
public:
    // Once per test program: the settings folder and the project folder
    // live under the private home; Qt reads the settings location once.
    bool set_up()
    {
        if (!home_.isValid())
            return false;
        qputenv("XDG_CONFIG_HOME", home_.path().toLocal8Bit());
        qputenv("HOME", home_.path().toLocal8Bit());
        folder_ = home_.path() + "/Vk/HaloDraft";
        hd::dpi_factor = 1.0;
        hd::vbox::configure("0,1,2,3,4,5", "", nullptr);
        hd::use_virtual_boxes();
        return true;
    }

    // Before each test function: no settings and none of the editing flags a
    // window leaves behind (each window has a project of its own).
    void reset()
    {
        hd::block_edit_active = 0;
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
    }

    // A completed layout with these (box, port, device type) entries, named
    // as the set-up names them.
    void store_layout(const QList<std::tuple<int, int, int, QString>> &ports) const
    {
        QSettings s(folder_ + "/BoxInformatin.ini", QSettings::IniFormat);
        for (auto &[box, port, type, name] : ports) {
            s.setValue(QString("/%1/device%2").arg(box).arg(port), type);
            s.setValue(QString("/%1/name%2").arg(box).arg(port), name);
        }
        s.setValue("/Controllerbox/status", 1);
    }

    // Orbix Quads (type 17) on these (box, port), under the names given.
    void store_quads(const QList<std::tuple<int, int, QString>> &ports) const
    {
        QList<std::tuple<int, int, int, QString>> all;
        for (auto &[box, port, name] : ports)
            all.append({box, port, 17, name});
        store_layout(all);
    }

    // These device types on these (box, port), under their catalogue names.
    void store_types(const QList<std::tuple<int, int, int>> &ports) const
    {
        QList<std::tuple<int, int, int, QString>> all;
        for (auto &[box, port, type] : ports)
            all.append({box, port, type, hd::device_name(type)});
        store_layout(all);
    }

    const QTemporaryDir &dir() const { return home_; }
    QString folder() const { return folder_; }

private:
    QTemporaryDir home_;
    QString folder_;
};

}  // namespace window_world
