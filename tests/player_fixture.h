// A small project and its controller layout for the player tests, and the
// reading of a virtual-box capture file.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "devices/catalogue.h"
#include "setup/layout.h"
#include "storage/project_db.h"
#include "timeline/model.h"
#include "timeline/project.h"

namespace player_fixture {

// The devices of the project: (box, port) of each row, all Orbix Quad on
// kind-4 boxes. Box 0 drives three ports, box 1 one.
struct Place {
    int box, port;
};
inline const std::vector<Place> &places() {
    static const std::vector<Place> p = {{0, 0}, {0, 1}, {0, 4}, {1, 2}};
    return p;
}

// Blocks per row (x1, width at zoom 1, Motion): plain and fading blocks with
// gaps between them, ending at different times, so that fades, the gates of
// the dark gaps and the wrap all show in the first hundred frames.
struct Block {
    int x1, width, motion;
};
inline std::vector<Block> blocks_of(int row)
{
    switch (row) {
    case 0: return {{5, 20, 0}, {45, 40, 1}, {95, 10, 0}};
    case 1: return {{15, 60, 1}, {101, 20, 0}};
    case 2: return {{61, 30, 0}};
    default: return {{5, 120, 1}};
    }
}

// Writes a completed controller layout with an Orbix Quad (type 17) on
// every place, on kind-4 boxes moved by `box_offset`.
inline void write_orbix_layout(const QString &layout, const std::vector<Place> &where, int box_offset = 0)
{
    using namespace hd;
    const int type = 17;
    BoxRecord boxes[kMaxBoxes];
    for (const Place &p : where) {
        BoxRecord &b = boxes[p.box + box_offset];
        b.box_kind = 4;
        b.port_code[p.port] = type;
        b.port_index[p.port] = 1;
        const std::vector<int> &offered = device_list(4);
        for (std::size_t k = 0; k < offered.size(); ++k)
            if (offered[k] == type)
                b.port_index[p.port] = int(k) + 1;
        b.port_name[p.port] = device_name(type);
    }
    write_layout(layout, boxes, int(where.size()));
}

// Builds the project in a project of its own, saves it to `project` and
// writes a completed layout with the same devices to `layout`. `box_offset` moves every device to another box
// number (for a layout that no box answers); `where` replaces places().
inline bool write_project(const QString &project, const QString &layout, int box_offset = 0,
                          const std::vector<Place> &where = places())
{
    using namespace hd;
    const int type = 17;
    const int leds = led_count(type);
    Project built;
    {
        WriteLock lock(built.guard());
        BlockTables &t = built.tables();
        ProjectModel &m = built.model();
        const int rows = int(where.size());
        t.device_row_count = rows;
        for (int r = 0; r < rows; ++r) {
            RowRecord &rec = m.rows[r];
            rec.box = where[std::size_t(r)].box + box_offset;
            rec.port = where[std::size_t(r)].port;
            rec.kind = 4;
            rec.type = type;
            rec.led_count = leds;
            rec.text = "RGB_" + std::to_string(r);
            int i = 1;
            for (const Block &b : blocks_of(r)) {
                t.block_x1[r][i] = b.x1;
                t.block_x2[r][i] = b.x1 + b.width;
                t.block_motion[r][i] = std::uint8_t(b.motion);
                for (int k = 0; k < leds; ++k)
                    m.set_led(rec.box, rec.port, i, k, (40 * r + 3 * k + 7 * i) & 255, (200 - 5 * k) & 255,
                                    (90 * i + k) & 255);
                ++i;
            }
            t.block_count[r] = i;
        }
    }
    QString error;
    const bool saved = save_project(built, project, &error);
    write_orbix_layout(layout, where, box_offset);
    return saved;
}

// One output report of a capture file.
struct Sent {
    long long ms = 0;
    std::string device;
    QByteArray bytes;
};

// The output reports of a capture file from byte `offset` on; greetings
// (00 FE 33) are left out unless asked for.
inline std::vector<Sent> read_capture(const QString &path, qint64 offset = 0, bool greetings = false)
{
    std::vector<Sent> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    f.seek(offset);
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 4 || parts[2] != "out")
            continue;
        Sent s;
        s.ms = parts[0].toLongLong();
        s.device = parts[1].toStdString();
        s.bytes = QByteArray::fromHex(parts[3]);
        const bool greeting = s.bytes.size() > 2 && quint8(s.bytes[1]) == 0xFE && quint8(s.bytes[2]) == 0x33;
        if (greeting && !greetings)
            continue;
        out.push_back(s);
    }
    return out;
}

inline std::vector<QByteArray> reports_to(const std::vector<Sent> &all, const std::string &device)
{
    std::vector<QByteArray> r;
    for (const Sent &s : all)
        if (s.device == device)
            r.push_back(s.bytes);
    return r;
}

inline qint64 file_size(const QString &path) { return QFile(path).size(); }

// A port nobody listens on now (the kernel's choice), for one player.
inline quint16 free_port()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A player's environment: no display, its own runtime, settings, home and
// temp folders, the capture file and its own hand-over port.
inline QProcessEnvironment player_environment(const QString &run, const QString &config, const QString &home,
                                              const QString &tmp, const QString &capture, quint16 port)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove("DISPLAY");
    e.remove("WAYLAND_DISPLAY");
    e.remove("QT_QPA_PLATFORM");
    e.insert("XDG_RUNTIME_DIR", run);
    e.insert("XDG_CONFIG_HOME", config);
    e.insert("HOME", home);
    e.insert("TMPDIR", tmp);
    e.insert("HALODRAFT_CAPTURE", capture);
    e.insert("HALODRAFT_COMPANION_PORT", QString::number(port));
    return e;
}

// One user's world for a player run: private runtime (its owner's alone),
// settings, temp and home folders, a capture file, the stored layout's
// path and a free hand-over port.
struct PlayerHome {
    QTemporaryDir dir;
    QString run, config, tmp, capture, layout;
    quint16 port = 0;
    PlayerHome()
    {
        run = dir.filePath("run");
        config = dir.filePath("config");
        tmp = dir.filePath("tmp");
        for (const QString &d : {run, config + "/Vk/HaloDraft", tmp})
            QDir().mkpath(d);
        QFile(run).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        capture = dir.filePath("capture.txt");
        layout = config + "/Vk/HaloDraft/BoxInformatin.ini";
        port = free_port();
    }
    // The player's environment in this world: no virtual boxes, faults or
    // journal of the test's own.
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = player_environment(run, config, dir.path(), tmp, capture, port);
        for (const char *name : {"HALODRAFT_VIRTUAL_BOXES", "HALODRAFT_VIRTUAL_FAULTS", "JOURNAL_STREAM"})
            e.remove(QString::fromLatin1(name));
        e.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        return e;
    }
};

// Everything the process said on its standard output so far (with both
// streams merged, all it said), collected without blocking.
inline QByteArray said(QProcess &p)
{
    const QByteArray log = p.property("said").toByteArray() + p.readAllStandardOutput();
    p.setProperty("said", log);
    return log;
}

}  // namespace player_fixture
