/*
 * Reads and writes the controller layout as an INI file through QSettings. Each port has a device
 * key and a name key under its box number, and a Controllerbox group holds the keyboard and
 * completion flags. Each function first asks settings_file_usable. When it answers false, the
 * readers return zeros or empty values and write_layout writes nothing.
 */
#include "setup/layout.h"
#include "app/logging.h"

#include <QDebug>
#include <QSettings>
#include <optional>

#include "devices/catalogue.h"
#include "storage/settings_files.h"

namespace hd {

namespace {
QString key(int box, const char *what, int port)
{
    // Box 3, "name" and port 2 give "/3/name2".
    return QStringLiteral("/%1/%2%3").arg(box).arg(QLatin1String(what)).arg(port);
}
}  // namespace

void read_box_keys(const QString &path, int box, BoxRecord &record)
{
    std::optional<QSettings> s;  // none: a skipped file reads as a missing one
    if (settings_file_usable(path))
        s.emplace(path, QSettings::IniFormat);
    for (int p = 0; p < 5; ++p) {
        record.port_index[p] = s ? s->value(key(box, "device", p)).toInt() : 0;
        record.port_name[p] = s ? s->value(key(box, "name", p)).toString() : QString();
        // The code comes only from the stored name; the stored index plays no part in it.
        record.port_code[p] = code_for_name(record.port_name[p]);
    }
}

void write_layout(const QString &path, const BoxRecord boxes[kMaxBoxes], int rows, bool keyboard)
{
    if (!settings_file_usable(path))
        return;
    QSettings s(path, QSettings::IniFormat);
    s.setValue(QStringLiteral("/Controllerbox/keyboard"), keyboard ? 1 : 0);
    for (int b = 0; b < kMaxBoxes; ++b) {
        for (int p = 0; p < 5; ++p) {
            // Empty values are set first and overwritten only for ports whose code is in 1..17.
            // Every box and port key is therefore written, and entries left by an earlier layout
            // are replaced.
            s.setValue(key(b, "device", p), 0);
            s.setValue(key(b, "name", p), QStringLiteral("NULL"));
            const int code = boxes[b].port_code[p];
            if (code >= 1 && code <= 17) {
                s.setValue(key(b, "device", p), boxes[b].port_index[p]);
                s.setValue(key(b, "name", p), boxes[b].port_name[p]);
            }
        }
    }
    if (rows != 0) {
        s.setValue(QStringLiteral("/Controllerbox/status"), 1);
        qCDebug(lcSetup) << "complete" << rows;
    }
}

int read_layout_status(const QString &path)
{
    if (!settings_file_usable(path))
        return 0;
    QSettings s(path, QSettings::IniFormat);
    // A missing key reads 0, the same as an unusable file.
    return s.value(QStringLiteral("/Controllerbox/status")).toInt();
}

bool read_layout_keyboard(const QString &path)
{
    if (!settings_file_usable(path))
        return false;
    QSettings s(path, QSettings::IniFormat);
    return s.value(QStringLiteral("/Controllerbox/keyboard")).toInt() == 1;
}

}  // namespace hd
