// Driving the real editor under a private X server with xdotool: the
// helpers the end-to-end tests share.
#pragma once

#include <QList>
#include <QProcess>
#include <QtTest>
#include <functional>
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

// The first visible window of process `pid` that matches, or an empty one.
inline XWindow find_window(qint64 pid, const std::function<bool(const XWindow &)> &match)
{
    for (const XWindow &w : visible_windows(pid))
        if (match(w))
            return w;
    return {};
}

// Types `text` and Return into the dialog titled `dialog_title` of process
// `pid` once it is on screen and has the keyboard; waits until it is gone.
inline void type_into(qint64 pid, const QString &dialog_title, const QString &text)
{
    XWindow dialog;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(dialog = find_window(pid, [&](const XWindow &w) { return w.name == dialog_title; })).id.isEmpty(), 20000);
    qInfo("typing into \"%s\"", qPrintable(dialog_title));
    run_xdotool({"windowfocus", "--sync", dialog.id});
    run_xdotool({"type", "--delay", "20", text});
    run_xdotool({"key", "Return"});
    QTRY_VERIFY_WITH_TIMEOUT(find_window(pid, [&](const XWindow &w) { return w.id == dialog.id; }).id.isEmpty(), 20000);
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
