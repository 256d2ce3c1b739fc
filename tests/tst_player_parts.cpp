// The player's parts in one process: the release listener against the
// editor's own channel and against other clients, letting go of a box, and
// where the player finds its project and its port.
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QtTest>

#include "companion/companion_channel.h"
#include "output/hid_port.h"
#include "output/box_writer.h"
#include "platform/virtual_box/virtual_box.h"
#include "player/player.h"
#include "player/release_listener.h"
#include "timeline/project.h"

using namespace hd;

namespace {
QByteArray release_payload()
{
    // The bytes the editor's release command turns into on the wire. Every listener in this file
    // is built with the same bytes, so a client's data counts as a release only when it matches
    // them.
    return CompanionChannel::payload(CompanionChannel::release_command());
}

// Sends the release as the editor does, from this process, and returns what
// came back by the time the listener closed the connection.
QByteArray send_release(quint16 port)
{
    // The listener runs in this thread, so it can only accept, read and answer while this loop
    // spins the event loop. A blocking waitForReadyRead would stall the very listener it waits on.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    // "no connection" never equals the released answer, so a failed connect shows up in the
    // caller's comparison.
    if (!s.waitForConnected(5000))
        return "no connection";
    s.write(release_payload());
    QByteArray answer;
    QElapsedTimer t;
    t.start();
    // Reads until the listener hangs up or 5 seconds pass. On a timeout, whatever has arrived is
    // returned and the caller's comparison fails.
    while (s.state() != QAbstractSocket::UnconnectedState && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        answer += s.readAll();
    }
    // A last read picks up bytes still buffered when the state turned unconnected.
    return answer + s.readAll();
}
}  // namespace

// Shared by every test function, but only the box test uses it, as the project its BoxWriter is
// built on.
class TstPlayerParts : public QObject {
    Q_OBJECT
    Project project;

private slots:
    void the_editors_release_is_heard()
    {
        ReleaseListener listener(release_payload(), CompanionChannel::released_answer());
        // Port 0 lets the system pick a free port, and port() reports the one chosen.
        QVERIFY(listener.listen(0));
        QSignalSpy released(&listener, &ReleaseListener::release_received);
        // Answered once the receivers have returned, and it names this
        // process: the player watches it to know when the editor has ended.
        QCOMPARE(send_release(listener.port()), CompanionChannel::released_answer());
        QCOMPARE(released.count(), 1);
        // The spy's first emission holds the signal's arguments. Its first argument is the pid of
        // the process that sent the release, which here is this test process.
        QCOMPARE(released.first().first().toLongLong(), QCoreApplication::applicationPid());
        // A matching release must not also be counted as foreign.
        QCOMPARE(listener.foreign_count(), 0);
    }

    void a_release_in_pieces_is_heard()
    {
        ReleaseListener listener(release_payload(), CompanionChannel::released_answer());
        QVERIFY(listener.listen(0));
        QSignalSpy released(&listener, &ReleaseListener::release_received);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, listener.port());
        QVERIFY(s.waitForConnected(5000));
        const QByteArray p = release_payload();
        s.write(p.left(10));
        s.flush();
        // The first 10 bytes alone are only a prefix. After the pause no signal may have fired:
        // the listener has to wait for the rest rather than judge the partial data.
        QTest::qWait(50);
        QCOMPARE(released.count(), 0);
        s.write(p.mid(10));
        s.flush();
        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, 5000);
        // The listener closes the connection after a release, too.
        QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::UnconnectedState, 5000);
    }

    void other_messages_are_dropped_data()
    {
        QTest::addColumn<QByteArray>("message");
        const QByteArray p = release_payload();
        QTest::newRow("text") << QByteArray("GET / HTTP/1.0\r\n\r\n");
        // Only an exact match is a release: one trailing byte makes it foreign.
        QTest::newRow("release with a newline") << p + "\n";
        QTest::newRow("release of another command")
            << CompanionChannel::payload(QStringLiteral("{ \"Close\": \"0\", \"VK\": \"uHOLD\" }"));
        // 1 << 20 is 1,048,576 bytes, far longer than the release. Such a stream must still end in
        // one foreign message and a closed connection.
        QTest::newRow("flood") << QByteArray(1 << 20, 'x');
    }

    void other_messages_are_dropped()
    {
        QFETCH(QByteArray, message);
        ReleaseListener listener(release_payload(), CompanionChannel::released_answer());
        QVERIFY(listener.listen(0));
        QSignalSpy released(&listener, &ReleaseListener::release_received);
        QSignalSpy foreign(&listener, &ReleaseListener::foreign_message);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, listener.port());
        QVERIFY(s.waitForConnected(5000));
        s.write(message);
        s.flush();
        // Every row ends the same way: the listener hangs up, emits foreign_message exactly once
        // and emits no release.
        QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(foreign.count(), 1);
        QCOMPARE(released.count(), 0);
        // No answer to any of them, and the listener still hears a release
        // afterwards.
        QVERIFY(!s.readAll().contains(CompanionChannel::released_answer()));
        // A new connection after the dropped one is still answered, so one bad client does not
        // stop the listener.
        QCOMPARE(send_release(listener.port()), CompanionChannel::released_answer());
        QCOMPARE(released.count(), 1);
    }

    void a_silent_client_is_closed()
    {
        ReleaseListener listener(release_payload(), CompanionChannel::released_answer());
        QVERIFY(listener.listen(0));
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, listener.port());
        QVERIFY(s.waitForConnected(5000));
        // Five valid bytes and then silence. The release never completes, so only the idle timer
        // can end the connection.
        s.write(release_payload().left(5));
        // The wait allows kIdleMs plus 5 seconds for timer and scheduling delays.
        QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::UnconnectedState, ReleaseListener::kIdleMs + 5000);
        QCOMPARE(listener.foreign_count(), 1);
    }

    void too_many_clients_are_turned_away()
    {
        ReleaseListener listener(release_payload(), CompanionChannel::released_answer());
        QVERIFY(listener.listen(0));
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        // Three clients past the limit. They still connect at the TCP level; the listener can only
        // close them once it has accepted them.
        for (int i = 0; i < ReleaseListener::kMaxConnections + 3; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, listener.port());
            QVERIFY(clients.back()->waitForConnected(5000));
        }
        // The ones past the limit are closed at once, the others stay.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                int closed = 0;
                for (auto &c : clients)
                    closed += c->state() == QAbstractSocket::UnconnectedState;
                // Exactly 3, not at least 3, so no admitted client may have been dropped.
                return closed == 3;
            }(),
            5000);
        // The first kMaxConnections clients, which connected earliest, are the ones kept.
        for (int i = 0; i < ReleaseListener::kMaxConnections; ++i)
            QCOMPARE(clients[std::size_t(i)]->state(), QAbstractSocket::ConnectedState);
    }

    void listens_on_loopback_only()
    {
        ReleaseListener listener(release_payload(), CompanionChannel::released_answer());
        QVERIFY(listener.listen(0));
        ReleaseListener second(release_payload(), CompanionChannel::released_answer());
        QString error;
        QVERIFY(!second.listen(listener.port(), &error));  // the port is taken
        QVERIFY(!error.isEmpty());
        // The listener's QTcpServer is found among its child objects, so the bound address can be
        // read without an accessor.
        QTcpServer *server = listener.findChild<QTcpServer *>();
        QVERIFY(server);
        // QHostAddress::LocalHost is the IPv4 loopback 127.0.0.1.
        QCOMPARE(server->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    }

    void closing_a_box_lets_go_of_it()
    {
        // Makes virtual box 3 available in this process. vbox::stats and vbox::reports_to then
        // count its opens, closes and reports.
        vbox::configure("3", "", nullptr);
        use_virtual_boxes();
        BoxWriter writer(project);
        QVERIFY(writer.open_box(3));
        // Set by hand so that close_box clearing the flag shows in the comparison below.
        box_present[4][3] = 1;
        QVERIFY(box_handle[4][3].load());
        // The close count is read first, so the check holds whatever earlier tests closed.
        const int closes = vbox::stats(3).closes;
        close_box(3);
        QCOMPARE(int(box_present[4][3]), 0);
        QVERIFY(!box_handle[4][3].load());
        QCOMPARE(vbox::stats(3).closes, closes + 1);
        // A frame for the closed box writes nothing.
        const std::size_t sent = vbox::reports_to("box3").size();
        writer.box_index = 3;
        // A frame aimed at the closed box. The unchanged report count shows nothing reached it.
        writer.send_Command_180(3, 0, 1, 1, 0);
        QCOMPARE(vbox::reports_to("box3").size(), sent);
        // And it can be taken again.
        QVERIFY(writer.open_box(3));
        // Two opens in all: the one at the start of this test and this one.
        QCOMPARE(vbox::stats(3).opens, 2);
        // Closed again so the box is let go before later tests run.
        close_box(3);
    }

    void project_from_the_settings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("project");
        const QString home = QDir::homePath();
        // No [Player] group at all reads as an empty string.
        QTest::newRow("none") << QByteArray("[Update]\ncheck=false\n") << QString();
        QTest::newRow("plain, trimmed") << QByteArray("[Player]\nproject= /x/y.db \n") << "/x/y.db";
        QTest::newRow("UTF-8 letters") << QByteArray("[Player]\nproject=/m\xc3\xbcsic/Gr\xc3\xbcn \xc3\xa9t\xc3\xa9.db\n")
                                       << QString::fromUtf8("/müsic/Grün été.db");
        // QSettings' INI format would read an unquoted value containing a comma as a list. Here
        // the whole value must still come back as one path.
        QTest::newRow("a comma in a plain value") << QByteArray("[Player]\nproject=/a/red, blue.db\n")
                                                  << "/a/red, blue.db";
        QTest::newRow("quoted with escapes") << QByteArray("[Player]\nproject=\"/a/ \\\"b\\\\c\\\" .db\"\n")
                                             << "/a/ \"b\\c\" .db";
        // A leading ~/ becomes the home folder. Elsewhere in a path the ~ stays literal, as the
        // next row shows.
        QTest::newRow("home") << QByteArray("[Player]\nproject=~/Lights/x.db\n") << home + "/Lights/x.db";
        QTest::newRow("not a home") << QByteArray("[Player]\nproject=/a/~/x.db\n") << "/a/~/x.db";
        // CRLF line ends are read, and a project key under [Update] is ignored: only the [Player]
        // group counts.
        QTest::newRow("CRLF, other groups") << QByteArray("[Update]\r\nproject=/no.db\r\n[Player]\r\nproject=/yes.db\r\n")
                                            << "/yes.db";
    }

    void project_from_the_settings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, project);
        QTemporaryDir dir;
        // While the folder has no settings file, the project is empty.
        QCOMPARE(stored_player_project(dir.path()), QString());
        QFile f(dir.filePath("application.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        QCOMPARE(stored_player_project(dir.path()), project);
    }

    // What the editor writes, the player reads back, and the rest of the
    // file (the update check's settings) is kept.
    void storing_the_project_keeps_the_rest()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("application.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Update]\nurl=https://updates.example.com\n\n[Player]\nproject=/old.db\n");
        f.close();
        // Quotes, a comma, a semicolon, a backslash and non-ASCII letters all need quoting or
        // escaping in an INI value. The path must come back exactly as given.
        const QString tricky = QString::fromUtf8("/home/ü/Grün été, \"x\"; \\y.db");
        QVERIFY(store_player_project(dir.path(), tricky));
        QCOMPARE(stored_player_project(dir.path()), tricky);
        QSettings s(dir.filePath("application.ini"), QSettings::IniFormat);
        QCOMPARE(s.value("Update/url").toString(), QStringLiteral("https://updates.example.com"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Exactly one project= line: the old entry is replaced, not joined by a second one.
        QCOMPARE(f.readAll().count("project="), 1);
        f.close();
        // Storing an empty path clears the setting.
        QVERIFY(store_player_project(dir.path(), QString()));
        QCOMPARE(stored_player_project(dir.path()), QString());
        // A folder where the file should be is refused, not followed.
        QTemporaryDir other;
        // A folder carrying the settings file's name stands where the file would go.
        QVERIFY(QDir(other.path()).mkdir("application.ini"));
        QString error;
        QVERIFY(!store_player_project(other.path(), "/x.db", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(stored_player_project(other.path()), QString());
    }

    void port_from_the_environment()
    {
        qunsetenv("HALODRAFT_COMPANION_PORT");
        // Unset, the port is the default 5489.
        QCOMPARE(player_port(), quint16(5489));
        qputenv("HALODRAFT_COMPANION_PORT", "31234");
        QCOMPARE(player_port(), quint16(31234));
        qputenv("HALODRAFT_COMPANION_PORT", "not a port");
        // Text that isn't a number gives the default.
        QCOMPARE(player_port(), quint16(5489));
        qputenv("HALODRAFT_COMPANION_PORT", "70000");
        // 70000 doesn't fit in 16 bits, so it also gives the default rather than a wrapped value.
        QCOMPARE(player_port(), quint16(5489));
        // Unset again so the variable doesn't reach later test functions.
        qunsetenv("HALODRAFT_COMPANION_PORT");
    }
};

QTEST_GUILESS_MAIN(TstPlayerParts)
#include "tst_player_parts.moc"
