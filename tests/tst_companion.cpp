// The release command sent to whoever drives the boxes beside the editor,
// when the editor sends it, and how it waits for, and bounds, what comes back.
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <QPushButton>

#include "companion/companion_channel.h"
#include "timeline/time_bar.h"
#include "ui/main_window.h"
#include "window_world.h"

using namespace hd;

namespace {

// A listener on its own thread (the channel waits on the GUI thread, so an
// in-process Qt server could not answer): it accepts connections, reads
// what comes, and does what `mode` says.
class ThreadListener {
public:
    enum Mode { Answer, Silent, Stream };
    explicit ThreadListener(Mode mode) : mode_(mode)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ThreadListener()
    {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    quint16 port() const { return port_; }
    QByteArray received() const
    {
        std::lock_guard<std::mutex> l(m_);
        return received_;
    }
    long long streamed() const { return streamed_.load(); }

private:
    void serve()
    {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            char buf[256];
            QByteArray got;
            while (!got.endsWith('&')) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0)
                    break;
                got.append(buf, int(n));
            }
            {
                std::lock_guard<std::mutex> l(m_);
                received_ += got;
            }
            if (mode_ == Answer) {
                const QByteArray a = CompanionChannel::released_answer();
                [[maybe_unused]] ssize_t w = ::write(c, a.constData(), size_t(a.size()));
            } else if (mode_ == Stream) {
                // As fast as the peer takes it, until it hangs up.
                static const QByteArray chunk(64 * 1024, 'x');
                while (!stop_) {
                    const ssize_t w = ::send(c, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
                    if (w <= 0)
                        break;
                    streamed_ += w;
                }
            } else {
                // Silent: keeps the connection until the peer closes it.
                while (!stop_ && ::read(c, buf, sizeof buf) > 0) {
                }
            }
            ::close(c);
        }
    }

    Mode mode_;
    int fd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long long> streamed_{0};
    mutable std::mutex m_;
    QByteArray received_;
    std::thread thread_;
};

long long resident_kib()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QByteArray release_payload()
{
    return CompanionChannel::payload(CompanionChannel::release_command());
}

}  // namespace

class TstCompanion : public QObject {
    Q_OBJECT

    window_world::WindowWorld world;

private slots:
    void initTestCase() { QVERIFY(world.set_up()); }

    // The editor opens the boxes to play, so Play hands them over first;
    // Stop opens nothing and sends nothing.
    void play_sends_the_release_first()
    {
        world.reset();
        world.store_quads({{0, 0, "Orbix Plus"}});
        ThreadListener listener(ThreadListener::Answer);
        qputenv("HALODRAFT_COMPANION_PORT", QByteArray::number(listener.port()));
        MainWindow w;
        qunsetenv("HALODRAFT_COMPANION_PORT");
        TimelineEditor &ed = w.timebar()->editor();
        const auto releases = [&listener] { return listener.received().count(release_payload()); };
        const int at_start = releases();
        QVERIFY(ed.newblock(255, 0, 0, 0, 1));
        w.play_button()->click();
        QCOMPARE(ed.playing(), 1);
        QCOMPARE(releases(), at_start + 1);
        w.play_button()->click();
        QCOMPARE(ed.playing(), 0);
        QCOMPARE(releases(), at_start + 1);
        QCOMPARE(listener.received(), QByteArray(release_payload()).repeated(at_start + 1));
    }

    void payload_is_base64_of_the_simplified_json_and_an_ampersand()
    {
        const QString cmd = CompanionChannel::release_command();
        QVERIFY(cmd.indexOf("Close") < cmd.indexOf("VK"));
        const QByteArray p = CompanionChannel::payload(cmd);
        QVERIFY(p.endsWith('&'));
        QVERIFY(!p.contains('\n'));
        QCOMPARE(QByteArray::fromBase64(p.chopped(1)), QByteArray("{ \"Close\": \"1\", \"VK\": \"uHOLD\" }"));
    }

    // The editor opens the boxes right after a release, so each command is
    // whole on the wire before the next one starts.
    void each_command_arrives_whole_on_its_own_connection()
    {
        ThreadListener listener(ThreadListener::Silent);
        CompanionChannel channel(nullptr, listener.port());
        channel.switchSyncCommand("first");
        channel.switchSyncCommand(CompanionChannel::release_command());
        QTRY_COMPARE_WITH_TIMEOUT(listener.received(), CompanionChannel::payload("first") + release_payload(),
                                  5000);
    }

    void the_wait_for_the_answer_is_bounded_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("least_ms");
        QTest::addColumn<int>("most_ms");
        // The usual case without a player: refused at once.
        QTest::newRow("nobody listens") << "nobody" << false << 0 << 300;
        QTest::newRow("the player answers") << "player" << true << 0 << 500;
        // A listener that never answers costs the wait, and no more.
        QTest::newRow("a silent listener") << "silent" << false << CompanionChannel::kAnswerWaitMs - 50
                                           << CompanionChannel::kAnswerWaitMs + 500;
        QTest::newRow("a listener that streams") << "stream" << false << 0 << CompanionChannel::kAnswerWaitMs + 500;
    }

    void the_wait_for_the_answer_is_bounded()
    {
        QFETCH(QString, who);
        QFETCH(bool, answered);
        QFETCH(int, least_ms);
        QFETCH(int, most_ms);
        std::unique_ptr<ThreadListener> listener;
        quint16 port = 0;
        if (who == "nobody") {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();  // closed again below: nobody there
        } else {
            listener = std::make_unique<ThreadListener>(who == "player"   ? ThreadListener::Answer
                                                        : who == "silent" ? ThreadListener::Silent
                                                                          : ThreadListener::Stream);
            port = listener->port();
        }
        CompanionChannel channel(nullptr, port);
        QElapsedTimer t;
        t.start();
        channel.switchSyncCommand(CompanionChannel::release_command());
        const qint64 took = t.elapsed();
        QVERIFY2(took >= least_ms && took <= most_ms, qPrintable(QString::number(took)));
        QCOMPARE(channel.last_answered(), answered);
        if (listener)
            QTRY_COMPARE_WITH_TIMEOUT(listener->received(), release_payload(), 5000);
    }

    // A local listener that sends data back without end (any local user may
    // bind the port while no player runs) must not make the editor grow.
    void a_listener_that_streams_back_leaves_memory_flat()
    {
        ThreadListener listener(ThreadListener::Stream);
        CompanionChannel channel(nullptr, listener.port());
        channel.switchSyncCommand(CompanionChannel::release_command());  // warm-up
        const long long before = resident_kib();
        QVERIFY(before > 0);
        for (int i = 0; i < 5; ++i)
            channel.switchSyncCommand(CompanionChannel::release_command());
        // The channel closed each connection; let the event loop run too, as
        // the editor's would, to show nothing is read behind its back.
        QTest::qWait(300);
        const long long after = resident_kib();
        qInfo("listener streamed %lld bytes; resident %lld -> %lld KiB", listener.streamed(), before, after);
        QVERIFY2(listener.streamed() > 0, "the listener did stream");
        QVERIFY2(after - before < 8 * 1024, qPrintable(QString("%1 -> %2 KiB").arg(before).arg(after)));
    }
};

QTEST_MAIN(TstCompanion)
#include "tst_companion.moc"
