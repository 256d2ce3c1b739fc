// The release command sent to the lighting service on this machine.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "companion/notification_sync_event.h"

using namespace hd;

class TstCompanion : public QObject {
    Q_OBJECT

private slots:
    void payload_is_base64_of_the_simplified_json_and_an_ampersand()
    {
        const QString cmd = Notification_Sync_Event::release_command();
        QVERIFY(cmd.indexOf("Close") < cmd.indexOf("VK"));
        const QByteArray p = Notification_Sync_Event::payload(cmd);
        QVERIFY(p.endsWith('&'));
        QVERIFY(!p.contains('\n'));
        QCOMPARE(QByteArray::fromBase64(p.chopped(1)), QByteArray("{ \"Close\": \"1\", \"VK\": \"uHOLD\" }"));
    }

    void a_listener_receives_only_the_latest_command()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        Notification_Sync_Event channel(nullptr, server.serverPort());
        channel.switchSyncCommand("first");
        channel.switchSyncCommand(Notification_Sync_Event::release_command());  // aborts the first

        QByteArray received;
        QList<QTcpSocket *> peers;
        auto pump = [&] {
            while (QTcpSocket *s = server.nextPendingConnection())
                peers << s;
            for (QTcpSocket *s : peers)
                received += s->readAll();
            return received.endsWith('&');
        };
        QTRY_VERIFY_WITH_TIMEOUT(pump(), 5000);
        QCOMPARE(received, Notification_Sync_Event::payload(Notification_Sync_Event::release_command()));
    }

};

QTEST_GUILESS_MAIN(TstCompanion)
#include "tst_companion.moc"
