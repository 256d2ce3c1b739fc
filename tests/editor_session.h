// The real editor under a private X server, as the end-to-end tests drive
// it: started with a home of its own and a stored controller layout, on
// virtual box 0 with a capture of every transfer, its windows found by
// xdotool, keys and clicks sent to it.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include "x_session.h"

namespace x_session {

class EditorSession {
public:
    ~EditorSession()
    {
        if (editor_.state() != QProcess::NotRunning) {
            editor_.kill();
            editor_.waitForFinished();
        }
    }

    // Starts an X server for the session's editors; false when there is none.
    bool start_display()
    {
        const QByteArray display = start_x_server(x_server_);
        if (display.isEmpty())
            return false;
        qputenv("DISPLAY", ":" + display);  // for xdotool, and inherited by the editor
        QObject::connect(&editor_, &QProcess::readyRead, [this] { log_ += editor_.readAll(); });
        return !run_xdotool({"version"}).isEmpty();
    }

    // Starts the editor with `home` as its home and this stored controller
    // layout; waits for its 1200 x 800 main window. Check with QTest's
    // failure state afterwards.
    void start(const QString &home, const QByteArray &layout, const QStringList &args = {})
    {
        const QString settings = home + "/Vk/HaloDraft";
        QVERIFY(QDir().mkpath(settings));
        QFile f(settings + "/BoxInformatin.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(layout);
        f.close();
        capture_ = home + "/capture.txt";
        QVERIFY(QDir().mkpath(home + "/tmp"));
        QVERIFY(QDir().mkpath(home + "/run"));
        QVERIFY(QFile::setPermissions(home + "/run",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home);
        env.insert("TMPDIR", home + "/tmp");
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_XCB_GL_INTEGRATION", "none");
        env.insert("HALODRAFT_VIRTUAL_BOXES", "0");
        env.insert("HALODRAFT_CAPTURE", capture_);
        editor_.setProcessEnvironment(env);
        editor_.setProcessChannelMode(QProcess::MergedChannels);
        editor_.start(HALODRAFT_BINARY, args);
        QVERIFY(editor_.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(editor_.state() != QProcess::Running ||
                                     !(main_ = window([](const XWindow &w) {
                                           return w.geometry.size() == QSize(1200, 800);
                                       })).id.isEmpty(),
                                 30000);
        QVERIFY2(editor_.state() == QProcess::Running, "the editor ended at start");
    }

    QProcess &process() { return editor_; }
    const XWindow &main_window() const { return main_; }
    const QString &capture() const { return capture_; }
    QString title() { return run_xdotool({"getwindowname", main_.id}); }

    XWindow window(const std::function<bool(const XWindow &)> &match)
    {
        return find_window(editor_.processId(), match);
    }
    XWindow window_named(const QString &name)
    {
        return window([&](const XWindow &w) { return w.name == name; });
    }

    // Keys (xdotool names, "ctrl+z") to a window of the editor, focused first.
    void keys(const XWindow &to, const QStringList &names)
    {
        run_xdotool({"windowfocus", "--sync", to.id});
        for (const QString &k : names)
            run_xdotool({"key", "--clearmodifiers", k});
    }
    // A click at a point of the main window, with modifier keys held
    // ("shift", "ctrl") when given.
    void click(const QPoint &in_window, const QString &held = QString())
    {
        const QPoint p = main_.geometry.topLeft() + in_window;
        run_xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        if (!held.isEmpty())
            run_xdotool({"keydown", held});
        run_xdotool({"click", "1"});
        if (!held.isEmpty())
            run_xdotool({"keyup", held});
    }
    void type(const XWindow &to, const QString &text)
    {
        run_xdotool({"windowfocus", "--sync", to.id});
        run_xdotool({"type", "--delay", "30", text});
    }
    void type_into(const QString &dialog_title, const QString &text)
    {
        x_session::type_into(editor_.processId(), dialog_title, text);
    }

    // What went wrong, for the log: the editor's state, its windows, its output.
    void dump(const char *why)
    {
        log_ += editor_.readAll();
        qInfo("%s; editor %s, exit code %d; its windows:", why,
              editor_.state() == QProcess::Running ? "running" : "not running", editor_.exitCode());
        for (const XWindow &w : visible_windows(editor_.processId()))
            qInfo("  %s \"%s\" %d,%d %dx%d", qPrintable(w.id), qPrintable(w.name), w.geometry.x(), w.geometry.y(),
                  w.geometry.width(), w.geometry.height());
        qInfo("editor output (end):\n%s", log_.right(4000).constData());
    }

private:
    QProcess x_server_;
    QProcess editor_;
    QByteArray log_;
    QString capture_;
    XWindow main_;
};

}  // namespace x_session
