// The update client against a local HTTPS server. The server's certificate
// is self-signed, made with openssl for this run, and trusted only through
// the client's CA list.
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/globals.h"
#include "update/auto_update.h"

namespace {

// A minimal HTTPS server for one request per connection. Each accepted socket gets the test
// certificate and key, buffers input until the head and a body of Content-Length bytes have
// arrived, records them, and then answers at once, byte by byte, or not at all.
class TlsServer : public QTcpServer {
public:
    QSslCertificate cert;
    QSslKey key;
    // Body of the 200 reply; init resets it to {} before each test.
    QByteArray answer;    // body sent back with 200
    bool silent = false;  // read the request, never answer
    // When above 0, the answer is written one byte per this many milliseconds.
    int trickle_ms = 0;   // send the answer one byte per this many ms
    // Set only once the last trickled byte has been written.
    bool trickle_done = false;
    // Counts requests read in full; a connection that never sends a complete head is not counted.
    int requests = 0;
    QByteArray head;
    QByteArray body;

protected:
    void incomingConnection(qintptr fd) override
    {
        // The socket is parented to the server, so it is freed with the server if it is never
        // deleted earlier.
        auto *s = new QSslSocket(this);
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        // Certificate and key must be set before startServerEncryption at the end, which starts
        // the handshake.
        s->setLocalCertificate(cert);
        s->setPrivateKey(key);
        // Shared so the handler keeps one buffer across its readyRead calls.
        auto buf = std::make_shared<QByteArray>();
        connect(s, &QSslSocket::readyRead, this, [this, s, buf] {
            buf->append(s->readAll());
            // The head ends at the first blank line; until that arrives, wait for more data.
            const int end = buf->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray h = buf->left(end);
            int length = 0;
            for (const QByteArray &line : h.split('\n')) {
                // Header names are matched without regard to case; 15 is the length of
                // content-length:. If there is no such header, the body length stays 0.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toInt();
            }
            // end + 4 skips the blank line itself; return and wait until the whole body is
            // buffered.
            if (buf->size() < end + 4 + length)
                return;
            head = h;
            body = buf->mid(end + 4, length);
            ++requests;
            // The request is recorded and counted, but no answer is sent, so only the client's
            // time limit can end the exchange.
            if (silent)
                return;
            if (trickle_ms > 0) {
                // The head at once, then the body byte by byte.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                         + QByteArray::number(answer.size()) + "\r\n\r\n");
                // A private copy of the answer, shrunk by one byte on each tick.
                auto rest = std::make_shared<QByteArray>(answer);
                // Parented to the socket, so the timer is destroyed with it.
                auto *t = new QTimer(s);
                connect(t, &QTimer::timeout, s, [this, s, t, rest] {
                    // The client has closed the connection, for example after giving up, so
                    // sending stops and trickle_done stays false.
                    if (s->state() != QAbstractSocket::ConnectedState) {
                        t->stop();
                        return;
                    }
                    s->write(rest->left(1));
                    rest->remove(0, 1);
                    if (rest->isEmpty()) {
                        trickle_done = true;
                        t->stop();
                        s->disconnectFromHost();
                    }
                });
                t->start(trickle_ms);
                return;
            }
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                     + QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
            // Connection: close is announced, and disconnectFromHost lets the written bytes go out
            // before closing.
            s->disconnectFromHost();
        });
        s->startServerEncryption();
    }
};

QByteArray slurp(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray reply(const QByteArray &code, const QJsonObject &data)
{
    return QJsonDocument(QJsonObject{{"Result_Code", QString::fromLatin1(code)}, {"Data", data}}).toJson();
}

// Strips the 11-character prefix and decodes base64, then JSON. Without the prefix it returns an
// empty object, which no expected object equals.
QJsonObject decodedBody(const QByteArray &body)
{
    if (!body.startsWith("ActiveData="))
        return {};
    return QJsonDocument::fromJson(QByteArray::fromBase64(body.mid(11))).object();
}

}  // namespace

class TstUpdateHttps : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addressRequestBody();
    void fullReportAfterUpdate();
    void note001OpensWindow();
    void update002StartsUpdater();
    void update001WritesSameHostUrl();
    void refused_data();
    void refused();
    void missingUpdaterShowsVersion();
    void timeoutAgainstSilentServer();
    void timeoutCoversTheWholeExchange();
    void longNoteIsCut();
    void untrustedCertificateIsNotIgnored();
    void httpServiceIsRefused();
    void settingsFileDrivesTheCheck_data();
    void settingsFileDrivesTheCheck();
    void eachCheckKeepsItsOwnVersion();

private:
    // Builds a client for one test; with trusted false the server's certificate is not given to it
    // as a CA.
    std::unique_ptr<hd::AutoUpdate> makeClient(bool trusted = true);
    // Uses the port the server was given by listen, which differs from run to run.
    QUrl serviceUrl() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort())); }
    bool runCheck(hd::AutoUpdate &u, int *error = nullptr);

    // Holds the generated key and certificate for the whole test case.
    QTemporaryDir certDir_;
    TlsServer server_;
    // Replaced in each init, so every test starts with an empty data folder.
    std::unique_ptr<QTemporaryDir> data_;
    // Parameter strings handed to the updater starter, one per call.
    QStringList started_;
    // What the replaced starter reports back; true means the updater started.
    bool starterResult_ = true;
};

// Makes a self-signed RSA certificate valid for one day for 127.0.0.1. The subjectAltName IP entry
// lets host-name checks pass when the client connects by address and has the certificate in its CA
// list. Without openssl the whole case is skipped.
void TstUpdateHttps::initTestCase()
{
    if (QStandardPaths::findExecutable("openssl").isEmpty())
        QSKIP("openssl command not found: cannot make a test certificate");
    QVERIFY(QSslSocket::supportsSsl());
    const QString d = certDir_.path();
    QProcess p;
    p.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", d + "/key.pem", "-out", d + "/cert.pem"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(d + "/cert.pem");
    QCOMPARE(certs.size(), 1);
    server_.cert = certs.first();
    // The key file is PEM; a null key means it could not be parsed.
    server_.key = QSslKey(slurp(d + "/key.pem"), QSsl::Rsa);
    QVERIFY(!server_.key.isNull());
    // Listens on the loopback address only, on a port chosen by the system.
    QVERIFY(server_.listen(QHostAddress::LocalHost));
}

// One server serves the whole case, so every field a test may change is reset here.
void TstUpdateHttps::init()
{
    data_ = std::make_unique<QTemporaryDir>();
    server_.answer = "{}";
    server_.silent = false;
    server_.trickle_ms = 0;
    server_.trickle_done = false;
    server_.requests = 0;
    server_.head.clear();
    server_.body.clear();
    started_.clear();
    starterResult_ = true;
}

// Closes any note window left open, so no test sees another's window.
void TstUpdateHttps::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
}

std::unique_ptr<hd::AutoUpdate> TstUpdateHttps::makeClient(bool trusted)
{
    // The data folder lies inside this test's temporary directory.
    auto u = std::make_unique<hd::AutoUpdate>(data_->path() + "/HaloDraft");
    u->setServiceUrl(serviceUrl());
    if (trusted)
        u->setCaCertificates({server_.cert});
    // Replaces the real updater start: it records the parameters and returns starterResult_, so no
    // process is ever launched.
    u->setUpdaterStarter([this](const QString &params) {
        started_ << params;
        return starterResult_;
    });
    u->setupVersion(hd::app_version);
    return u;
}

bool TstUpdateHttps::runCheck(hd::AutoUpdate &u, int *error)
{
    // The spy is attached before the check starts, so an early replyHandled emission is not
    // missed. The first argument of that signal is the network error code.
    QSignalSpy spy(&u, &hd::AutoUpdate::replyHandled);
    u.checkOldVersion();
    // Waits up to 20 s; returns false if replyHandled never comes.
    if (!spy.wait(20000))
        return false;
    if (error)
        *error = spy.first().first().toInt();
    return true;
}

void TstUpdateHttps::addressRequestBody()
{
    auto u = makeClient();
    // The data folder must exist before any check is made.
    QVERIFY(QDir(u->dataFolder()).exists());
    int error = -1;
    QVERIFY(runCheck(*u, &error));
    QCOMPARE(error, int(QNetworkReply::NoError));
    QCOMPARE(server_.requests, 1);
    // On failure the received head is printed.
    QVERIFY2(server_.head.startsWith("POST /download/getVersionV1 HTTP/1.1\r\n"), server_.head.constData());
    QVERIFY(server_.head.toLower().contains("\r\ncontent-type: application/x-www-form-urlencoded"));
    const QJsonObject expected{{"getUrl", 1}, {"command_type", "Uu419"}};
    // The body must match byte for byte: the prefix and then base64 of the indented JSON that
    // QJsonDocument::toJson writes by default.
    QCOMPARE(server_.body, "ActiveData=" + QJsonDocument(expected).toJson().toBase64());
    QCOMPARE(decodedBody(server_.body), expected);
    QVERIFY(started_.isEmpty());
    QVERIFY(!u->noteWindow());
}

// With Version.txt at 1.0.0 and the client at 1.0.1, the check must send the full report instead
// of the address request. The braced id is sent percent-encoded. After the exchange the package
// and the version record are removed, while the id file stays.
void TstUpdateHttps::fullReportAfterUpdate()
{
    auto u = makeClient();
    put(u->dataFolder() + "/Version.txt", "1.0.0");
    put(u->dataFolder() + "/VK_update.exe", "MZ");
    put(u->dataFolder() + "/UUID.txt", "{abc-123}");
    QVERIFY(runCheck(*u));
    const QJsonObject o = decodedBody(server_.body);
    QCOMPARE(o, (QJsonObject{{"UUID", "%7Babc-123%7D"},
                             {"command_type", "Uu419"},
                             {"currentVersion", "1.0.0"},
                             {"updateVersion", "1.0.1"},
                             {"status", "ok"}}));
    QVERIFY(!QFile::exists(u->dataFolder() + "/Version.txt"));
    QVERIFY(!QFile::exists(u->dataFolder() + "/VK_update.exe"));
    QVERIFY(QFile::exists(u->dataFolder() + "/UUID.txt"));
}

// A 001 reply with the current version and a note must open a visible window. Its text widget must
// show the note, and its Close button must hide it. No updater is started and no version is
// recorded.
void TstUpdateHttps::note001OpensWindow()
{
    server_.answer = reply("001", {{"version", "V1.0.1"}, {"note", "Faster playback."}});
    auto u = makeClient();
    QVERIFY(runCheck(*u));
    QWidget *w = u->noteWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    auto *text = w->findChild<QTextEdit *>("noteText");
    QVERIFY(text);
    QCOMPARE(text->toPlainText(), QStringLiteral("Faster playback."));
    QVERIFY(started_.isEmpty());
    QVERIFY(!QFile::exists(u->dataFolder() + "/Version.txt"));
    auto *close = w->findChild<QPushButton *>();
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!w->isVisible());
}

void TstUpdateHttps::update002StartsUpdater()
{
    // A 002 reply with a newer version must start the updater once with name, language and
    // version. Version.txt records the version running before the update, and no fileUrl.txt is
    // written.
    server_.answer = reply("002", {{"version", "V1.0.2"}});
    auto u = makeClient();
    QVERIFY(runCheck(*u));
    QCOMPARE(started_, QStringList{"HaloDraft;en;1.0.1"});
    QCOMPARE(slurp(u->dataFolder() + "/Version.txt"), QByteArray("1.0.1"));
    QVERIFY(!QFile::exists(u->dataFolder() + "/fileUrl.txt"));
    QVERIFY(!u->noteWindow());
}

void TstUpdateHttps::update001WritesSameHostUrl()
{
    // The download address uses the service's own scheme, host and port, so it is accepted and
    // written to fileUrl.txt as-is.
    const QString url = serviceUrl().toString() + "/files/HaloDraft-1.0.2.tar";
    server_.answer = reply("001", {{"version", "V1.0.2"}, {"url", url}});
    auto u = makeClient();
    QVERIFY(runCheck(*u));
    QCOMPARE(slurp(u->dataFolder() + "/fileUrl.txt"), url.toLatin1());
    QCOMPARE(slurp(u->dataFolder() + "/Version.txt"), QByteArray("1.0.1"));
    QCOMPARE(started_, QStringList{"HaloDraft;en;1.0.1"});
}

void TstUpdateHttps::refused_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("http download address")
        << reply("001", {{"version", "V1.0.2"}, {"url", "http://127.0.0.1/files/x.tar"}});
    QTest::newRow("other host") << reply("001", {{"version", "V1.0.2"}, {"url", "https://example.org/x.tar"}});
    // 100 KiB of padding is over the reply size limit.
    QTest::newRow("oversized") << reply("002", {{"version", "V1.0.2"}, {"pad", QString(100 * 1024, 'x')}});
    QTest::newRow("malformed") << QByteArray("{\"Result_Code\":\"002\",");
    // A version with a suffix such as -beta is not accepted.
    QTest::newRow("version not parsed") << reply("002", {{"version", "V1.0.2-beta"}});
}

void TstUpdateHttps::refused()
{
    QFETCH(QByteArray, answer);
    server_.answer = answer;
    auto u = makeClient();
    const QByteArray tag = QTest::currentDataTag();
    // Only the two address rows must print the download address warning.
    if (tag == "http download address" || tag == "other host")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("download address refused"));
    QVERIFY(runCheck(*u));
    QCOMPARE(server_.requests, 1);
    QVERIFY(started_.isEmpty());
    QVERIFY(!QFile::exists(u->dataFolder() + "/fileUrl.txt"));
    QVERIFY(!QFile::exists(u->dataFolder() + "/Version.txt"));
    QVERIFY(!u->noteWindow());
}

// When the starter reports failure, the client must show a note window whose text names the
// offered version, 1.0.2.
void TstUpdateHttps::missingUpdaterShowsVersion()
{
    starterResult_ = false;
    server_.answer = reply("002", {{"version", "V1.0.2"}});
    auto u = makeClient();
    QVERIFY(runCheck(*u));
    QCOMPARE(started_.size(), 1);
    QVERIFY(u->noteWindow());
    QVERIFY(u->noteWindow()->findChild<QTextEdit *>("noteText")->toPlainText().contains("1.0.2"));
}

// The silent server reads the request and never answers; with a 500 ms limit the check must end
// with an error, having done nothing else.
void TstUpdateHttps::timeoutAgainstSilentServer()
{
    server_.silent = true;
    server_.answer = reply("002", {{"version", "V1.0.2"}});
    auto u = makeClient();
    u->setTimeoutMs(500);
    int error = -1;
    QVERIFY(runCheck(*u, &error));
    QCOMPARE(server_.requests, 1);  // the request arrived; the answer never did
    QVERIFY(error != int(QNetworkReply::NoError));
    QVERIFY(started_.isEmpty());
    QVERIFY(!QFile::exists(u->dataFolder() + "/Version.txt"));
}

void TstUpdateHttps::timeoutCoversTheWholeExchange()
{
    // A byte every 100 ms never trips an idle limit of 600 ms; the answer
    // would take seconds, so only a limit on the whole exchange ends it.
    server_.trickle_ms = 100;
    server_.answer = reply("002", {{"version", "V1.0.2"}});
    auto u = makeClient();
    u->setTimeoutMs(600);
    int error = -1;
    QVERIFY(runCheck(*u, &error));
    // The client ends the reply itself, so the error must be the one a cancelled reply reports.
    QCOMPARE(error, int(QNetworkReply::OperationCanceledError));
    // At 100 ms a byte, 600 ms covers about six bytes, far short of the whole answer, so the
    // server never finishes.
    QVERIFY(!server_.trickle_done);
    QVERIFY(started_.isEmpty());
}

void TstUpdateHttps::longNoteIsCut()
{
    // One unbroken 60 000-character word, still within the reply limit.
    server_.answer = reply("001", {{"version", "V1.0.1"}, {"note", QString(60000, 'w')}});
    auto u = makeClient();
    QVERIFY(runCheck(*u));
    QVERIFY(u->noteWindow());
    auto *text = u->noteWindow()->findChild<QTextEdit *>("noteText");
    QVERIFY(text);
    const QString shown = text->toPlainText();
    // The shown text is cut to exactly max_note_chars characters, and its last character is the
    // ellipsis U+2026.
    QCOMPARE(shown.size(), hd::update::max_note_chars);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("www")));
    // With this wrap mode, one unbroken word can still break anywhere instead of running past the
    // window's edge.
    QVERIFY(text->wordWrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TstUpdateHttps::untrustedCertificateIsNotIgnored()
{
    server_.answer = reply("002", {{"version", "V1.0.2"}});
    // The server's certificate is not in the CA list, so the handshake must fail with that error
    // and not be bypassed. The server never receives a complete head, so requests stays 0.
    auto u = makeClient(false);
    int error = -1;
    QVERIFY(runCheck(*u, &error));
    QCOMPARE(error, int(QNetworkReply::SslHandshakeFailedError));
    QCOMPARE(server_.requests, 0);
    QVERIFY(started_.isEmpty());
}

void TstUpdateHttps::httpServiceIsRefused()
{
    auto u = makeClient();
    // setServiceUrl must warn when given an http address, and the check that follows must make no
    // request.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing service address"));
    u->setServiceUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())));
    u->checkOldVersion();
    // No request was made: the manager owns every reply it creates.
    QVERIFY(u->findChildren<QNetworkReply *>().isEmpty());
}

// The %1 in each ini is replaced by the live server address before the file is written.
void TstUpdateHttps::settingsFileDrivesTheCheck_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("sent");
    QTest::newRow("address set") << QByteArray("[Update]\nurl=%1\n") << true;
    QTest::newRow("switched off") << QByteArray("[Update]\ncheck=false\nurl=%1\n") << false;
    QTest::newRow("no address") << QByteArray("[Update]\n") << false;
}

void TstUpdateHttps::settingsFileDrivesTheCheck()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, sent);
    QTemporaryDir settings;
    put(settings.path() + "/application.ini", QByteArray(ini).replace("%1", serviceUrl().toString().toLatin1()));
    // This constructor takes the settings folder, so the service address comes only from
    // application.ini.
    hd::AutoUpdate u(data_->path() + "/HaloDraft", settings.path());
    u.setCaCertificates({server_.cert});
    u.setupVersion(hd::app_version);
    // When nothing should be sent, the check must create no reply at all.
    if (sent) {
        QVERIFY(runCheck(u));
        QCOMPARE(server_.requests, 1);
    } else {
        u.checkOldVersion();
        QVERIFY(u.findChildren<QNetworkReply *>().isEmpty());
    }
}

// The version a check reports is its own: a second check made later (with
// the program's version) leaves the first one's alone.
void TstUpdateHttps::eachCheckKeepsItsOwnVersion()
{
    // The first client has its own version set, and the second does not, so the second falls back
    // to the program's version.
    hd::AutoUpdate first(data_->path() + "/first");
    first.setupVersion(QStringLiteral("0.9.0"));
    hd::AutoUpdate second(data_->path() + "/second");
    // No Version.txt in either folder: each answers with the version it reports.
    QCOMPARE(first.getVersion(), QStringLiteral("0.9.0"));
    QCOMPARE(second.getVersion(), hd::app_version);
}

QTEST_MAIN(TstUpdateHttps)
#include "tst_update_https.moc"
