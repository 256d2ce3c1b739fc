// Driving the real editor under a private X server with xdotool: the
// helpers the end-to-end tests share.
#pragma once

#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

namespace x_session {

inline QString run_xdotool(const QStringList &args, int timeout_ms = 10000)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(timeout_ms)) {
        qWarning("xdotool %s: no answer within %d ms", qPrintable(args.join(' ')), timeout_ms);
        p.kill();
        p.waitForFinished();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

struct XWindow {
    QString id;
    QRect geometry;
    QString name;
};

inline QList<XWindow> visible_windows(qint64 pid)
{
    QList<XWindow> out;
    const QStringList ids = run_xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)})
                                .split('\n', Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        XWindow w;
        w.id = id;
        int x = 0, y = 0, width = 0, height = 0;
        for (const QString &line : run_xdotool({"getwindowgeometry", "--shell", id}).split('\n')) {
            const QStringList kv = line.split('=');
            if (kv.size() != 2)
                continue;
            if (kv[0] == "X") x = kv[1].toInt();
            if (kv[0] == "Y") y = kv[1].toInt();
            if (kv[0] == "WIDTH") width = kv[1].toInt();
            if (kv[0] == "HEIGHT") height = kv[1].toInt();
        }
        w.geometry = QRect(x, y, width, height);
        w.name = run_xdotool({"getwindowname", id});
        out << w;
    }
    return out;
}

// Starts a private X server that picks a free display number itself: two
// servers started one after the other can never race for one number.
// -noreset: by default the server resets when its last client leaves, and
// an editor started right after another one ends would then find no display
// for a moment. The display's number, or empty when it did not start.
inline QByteArray start_x_server(QProcess &x_server, const QString &screen = QStringLiteral("1600x1000x24"),
                                 int timeout_ms = 20000)
{
    x_server.start("Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", screen, "-nolisten", "tcp"});
    if (!x_server.waitForStarted(10000))
        return QByteArray();
    while (!x_server.canReadLine() && x_server.state() == QProcess::Running)
        if (!x_server.waitForReadyRead(timeout_ms))
            break;
    return x_server.readLine().trimmed();
}

}  // namespace x_session
