#include "setup/layout.h"
#include "app/logging.h"

#include <QDebug>
#include <QSettings>

#include "setup/catalogue.h"

namespace hd {

namespace {
QString key(int box, const char *what, int port)
{
    return QStringLiteral("/%1/%2%3").arg(box).arg(QLatin1String(what)).arg(port);
}
}  // namespace

void read_box_keys(const QString &path, int box, BoxRecord &record)
{
    QSettings s(path, QSettings::IniFormat);
    for (int p = 0; p < 5; ++p) {
        record.port_index[p] = s.value(key(box, "device", p)).toInt();
        record.port_name[p] = s.value(key(box, "name", p)).toString();
        record.port_code[p] = code_for_name(record.port_name[p]);
    }
}

void write_layout(const QString &path, const BoxRecord boxes[kMaxBoxes], int rows, bool keyboard)
{
    QSettings s(path, QSettings::IniFormat);
    s.setValue(QStringLiteral("/Controllerbox/keyboard"), keyboard ? 1 : 0);
    for (int b = 0; b < kMaxBoxes; ++b) {
        for (int p = 0; p < 5; ++p) {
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
    QSettings s(path, QSettings::IniFormat);
    return s.value(QStringLiteral("/Controllerbox/status")).toInt();
}

bool read_layout_keyboard(const QString &path)
{
    QSettings s(path, QSettings::IniFormat);
    return s.value(QStringLiteral("/Controllerbox/keyboard")).toInt() == 1;
}

}  // namespace hd
