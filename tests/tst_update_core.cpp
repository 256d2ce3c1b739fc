/*
 * Tests the update logic that needs no network: comparing version strings, the parameter string
 * given to the updater, the id and version files kept in a data folder, the request body, the
 * service settings file and the action chosen for a server reply. Each test that touches files
 * works in its own QTemporaryDir, so no test sees another's files. The pairs compare,
 * serviceConfig and decide are table-driven: the _data slot adds rows and the test slot reads them
 * with QFETCH. The helpers below write a file, read one back and build a JSON reply in the shape
 * the decision code parses.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include "app/globals.h"
#include "platform/updater.h"
#include "update/update_core.h"

using namespace hd::update;

namespace {

// Writes the bytes to a new file. QVERIFY inside a void helper only returns from the helper, so
// the calling test is marked failed but goes on running.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Returns the marker "<missing>" instead of an empty array, so an absent file and an empty file
// compare differently.
QByteArray slurp(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds the reply envelope: Result_Code as a string and the payload under Data, written as
// indented JSON by toJson.
QByteArray reply(const QByteArray &code, const QJsonObject &data)
{
    return QJsonDocument(QJsonObject{{"Result_Code", QString::fromLatin1(code)}, {"Data", data}}).toJson();
}

}  // namespace

class TstUpdateCore : public QObject {
    Q_OBJECT
private slots:
    void compare_data();
    void compare();
    void parameters();
    void updaterNotStartedWhenMissingOrNotExecutable();
    void bracedUuidIsWrapped();
    void freshUuidIsPlainAndKept();
    void legacyUuidIsCopied();
    void versionRecord();
    void updateSuccessPathDeletesItsFiles();
    void requestBodyIsBase64OfJson();
    void serviceConfig_data();
    void serviceConfig();
    void decide_data();
    void decide();
};

// Each row asks whether the candidate, which carries a leading V as the server sends it, is newer
// than the reference. A candidate without the V must never count as newer, even 9.9.9 against
// 0.0.0.
void TstUpdateCore::compare_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("newer");
    QTest::newRow("same") << "V1.0.1" << "1.0.1" << false;
    QTest::newRow("third higher") << "V1.0.2" << "1.0.1" << true;
    QTest::newRow("third lower") << "V1.0.0" << "1.0.1" << false;
    // Third fields of 5 and 50 must compare equal in both directions, while 51 beats 5 and 5 beats
    // 499.
    QTest::newRow("5 against 50 normalise equal") << "V1.0.5" << "1.0.50" << false;
    QTest::newRow("50 against 5 normalise equal") << "V1.0.50" << "1.0.5" << false;
    QTest::newRow("51 against 5") << "V1.0.51" << "1.0.5" << true;
    QTest::newRow("5 against 499") << "V1.0.5" << "1.0.499" << true;
    QTest::newRow("second higher") << "V1.1.0" << "1.0.999" << true;
    QTest::newRow("second lower") << "V1.0.9" << "1.1.0" << false;
    QTest::newRow("first higher") << "V2.0.0" << "1.9.9" << true;
    QTest::newRow("first lower") << "V0.9.9" << "1.0.0" << false;
    QTest::newRow("no V parses as zero") << "9.9.9" << "0.0.0" << false;
    QTest::newRow("empty") << "" << "1.0.1" << false;
    // V1.x.2 against 1.0.1 must count as newer: the x field reads as 0, matching the reference's
    // 0, and the third field decides, 2 > 1.
    QTest::newRow("non-numeric field reads 0") << "V1.x.2" << "1.0.1" << true;
}

void TstUpdateCore::compare()
{
    QFETCH(QString, candidate);
    QFETCH(QString, reference);
    QFETCH(bool, newer);
    QCOMPARE(compareVersion(candidate, reference), newer);
}

// updaterParameters(0) must join program name, language and version with semicolons. languageCode
// must map index 3 to DE and fall back to EN for an index outside its table, such as 42.
void TstUpdateCore::parameters()
{
    QCOMPARE(updaterParameters(0), QStringLiteral("HaloDraft;en;1.0.1"));
    QCOMPARE(languageCode(3), QStringLiteral("DE"));
    QCOMPARE(languageCode(42), QStringLiteral("EN"));
}

// start_updater must refuse twice: first when the updater file does not exist, then when it exists
// but has only owner read and write permission, with no execute bit.
void TstUpdateCore::updaterNotStartedWhenMissingOrNotExecutable()
{
    QTemporaryDir dir;
    QCOMPARE(hd::platform::updater_program(dir.path()), dir.path() + "/halodraft-update");
    QVERIFY(!hd::platform::start_updater(dir.path(), "HaloDraft;en;1.0.1"));
    put(dir.path() + "/halodraft-update", "#!/bin/sh\n");
    QVERIFY(QFile::setPermissions(dir.path() + "/halodraft-update", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(!hd::platform::start_updater(dir.path(), "HaloDraft;en;1.0.1"));
}

// An id stored with braces comes back with each brace percent-encoded, { as %7B and } as %7D. The
// legacy folder passed in does not exist, so only the data folder's file is read.
void TstUpdateCore::bracedUuidIsWrapped()
{
    QTemporaryDir dir;
    DataFolder f(dir.path());
    put(dir.path() + "/UUID.txt", "{1234-abcd}");
    QCOMPARE(f.readUUID(dir.path() + "/nowhere"), QStringLiteral("%7B1234-abcd%7D"));
    // The file itself is left as it was.
    QCOMPARE(slurp(dir.path() + "/UUID.txt"), QByteArray("{1234-abcd}"));
}

// With no UUID.txt anywhere, readUUID must create an id, write it without braces or their
// encodings, and return the same id on the next call. After deleteUUID the file is gone and the
// next call makes a different id.
void TstUpdateCore::freshUuidIsPlainAndKept()
{
    QTemporaryDir dir;
    DataFolder f(dir.path());
    const QString id = f.readUUID(dir.path() + "/nowhere");
    // QUuid::fromString accepts the form without braces; a non-null result means the text is a
    // valid, non-nil UUID.
    QVERIFY(!QUuid::fromString(id).isNull());
    QVERIFY(!id.contains('{') && !id.contains('}') && !id.contains("%7B") && !id.contains("%7D"));
    QCOMPARE(slurp(dir.path() + "/UUID.txt"), id.toLatin1());
    QCOMPARE(f.readUUID(dir.path() + "/nowhere"), id);  // stable across starts
    f.deleteUUID();
    QVERIFY(!QFile::exists(dir.path() + "/UUID.txt"));
    QVERIFY(f.readUUID(dir.path() + "/nowhere") != id);
}

// readUUID's argument is the legacy folder. When the data folder has no UUID.txt but the legacy
// folder does, the encoded id must be returned and also written into the data folder.
void TstUpdateCore::legacyUuidIsCopied()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("data"));
    DataFolder f(dir.path() + "/data");
    put(dir.path() + "/UUID.txt", "{old-id}");
    QCOMPARE(f.readUUID(dir.path()), QStringLiteral("%7Bold-id%7D"));
    QCOMPARE(slurp(dir.path() + "/data/UUID.txt"), QByteArray("%7Bold-id%7D"));
}

// ensureExists must create every missing level of a nested path. With no Version.txt, getVersion
// returns the default passed in, and the same version on both sides must not count as an installed
// update.
void TstUpdateCore::versionRecord()
{
    QTemporaryDir dir;
    DataFolder f(dir.path() + "/a/b");
    f.ensureExists();
    QVERIFY(QDir(dir.path() + "/a/b").exists());
    QCOMPARE(f.getVersion("1.0.1"), QStringLiteral("1.0.1"));
    QVERIFY(!updateInstalledSince("1.0.1", f.getVersion("1.0.1")));
    // writeVersion stores the text as-is, with no newline, and getVersion then prefers it to the
    // default.
    f.writeVersion("1.0.0");
    QCOMPARE(slurp(dir.path() + "/a/b/Version.txt"), QByteArray("1.0.0"));
    QCOMPARE(f.getVersion("1.0.1"), QStringLiteral("1.0.0"));
}

// Simulates the first start after an update: Version.txt holds 1.0.0 and the package file is still
// present. Because the recorded 1.0.0 differs from the running 1.0.1, updateInstalledSince must be
// true.
void TstUpdateCore::updateSuccessPathDeletesItsFiles()
{
    QTemporaryDir dir;
    DataFolder f(dir.path());
    put(dir.path() + "/Version.txt", "1.0.0");
    put(dir.path() + "/VK_update.exe", "MZ");
    put(dir.path() + "/UUID.txt", "keep-me");
    QVERIFY(updateInstalledSince("1.0.1", f.getVersion("1.0.1")));
    // The full report must carry the recorded version, not the running one, and the id as read.
    const QJsonObject report = fullReport(f.readUUID(dir.path()), f.getVersion("1.0.1"), "1.0.1");
    QCOMPARE(report.value("currentVersion").toString(), QStringLiteral("1.0.0"));
    // keep-me has no braces, so it is returned unencoded.
    QCOMPARE(report.value("UUID").toString(), QStringLiteral("keep-me"));
    // Cleanup must remove the package and the version record but leave the id file. getVersion
    // then falls back to the running version, so the next start no longer sees an update.
    f.deleteUpdatePackage();
    f.deleteVersionRecord();
    QVERIFY(!QFile::exists(dir.path() + "/VK_update.exe"));
    QVERIFY(!QFile::exists(dir.path() + "/Version.txt"));
    QVERIFY(QFile::exists(dir.path() + "/UUID.txt"));
    QCOMPARE(f.getVersion("1.0.1"), QStringLiteral("1.0.1"));
    QVERIFY(!updateInstalledSince("1.0.1", f.getVersion("1.0.1")));
}

void TstUpdateCore::requestBodyIsBase64OfJson()
{
    // The body is the 11-character prefix ActiveData= followed by base64 of the request JSON.
    const QByteArray body = requestBody(addressRequest());
    QVERIFY(body.startsWith("ActiveData="));
    const QByteArray b64 = body.mid(11);
    // Strict decoding followed by re-encoding must give the same bytes. The text after the prefix
    // is therefore standard base64 with nothing escaped or appended.
    QCOMPARE(QByteArray::fromBase64(b64, QByteArray::AbortOnBase64DecodingErrors).toBase64(), b64);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromBase64(b64)).object();
    QCOMPARE(o, (QJsonObject{{"getUrl", 1}, {"command_type", "Uu419"}}));
    // getUrl must be a JSON number, not the string "1".
    QVERIFY(o.value("getUrl").isDouble());
    // endpoint must keep scheme, host and port, drop the path and query, and put its own path in
    // their place.
    QCOMPARE(endpoint(QUrl("https://h.example:8443/x?y=1")),
             QUrl("https://h.example:8443/download/getVersionV1"));
}

// Rows: with no settings file the check is on and has no address. An https address is taken. An
// http address is dropped with a warning while the check stays on. check=false turns the check off
// but still keeps the https address.
void TstUpdateCore::serviceConfig_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("url");
    QTest::newRow("no file entries") << QByteArray() << true << QString();
    QTest::newRow("https") << QByteArray("[Update]\nurl=https://up.example.com\n") << true
                           << "https://up.example.com";
    QTest::newRow("http refused") << QByteArray("[Update]\nurl=http://up.example.com\n") << true << QString();
    QTest::newRow("switched off") << QByteArray("[Update]\ncheck=false\nurl=https://up.example.com\n") << false
                                  << "https://up.example.com";
}

void TstUpdateCore::serviceConfig()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, enabled);
    QFETCH(QString, url);
    QTemporaryDir dir;
    // An empty ini column means no file is written, so the defaults are tested.
    if (!ini.isEmpty())
        put(dir.path() + "/application.ini", ini);
    // ignoreMessage hides the expected warning and also fails the test if that warning is never
    // printed, so it is set only for the row that must warn.
    if (QTest::currentDataTag() == QByteArray("http refused"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing service address"));
    const ServiceConfig c = readServiceConfig(dir.path());
    QCOMPARE(c.enabled, enabled);
    QCOMPARE(c.url.toString(), url);
}

// The kind column holds ReplyAction kinds as int; decide casts the result the same way before
// comparing.
void TstUpdateCore::decide_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");  // url or note
    const int nothing = ReplyAction::Nothing;
    // Code 002 with a newer version starts the updater with no address; the same version does
    // nothing.
    QTest::newRow("002 newer") << reply("002", {{"version", "V1.0.2"}}) << int(ReplyAction::StartUpdate) << QString();
    QTest::newRow("002 same") << reply("002", {{"version", "V1.0.1"}}) << nothing << QString();
    // Code 001 with a newer version and an https address on the service's host gives an address to
    // start from. The service runs on port 8443 while the address has no port, and it is still
    // taken, so the ports need not match.
    QTest::newRow("001 newer same host")
        << reply("001", {{"version", "V1.0.2"}, {"url", "https://svc.example/f.zip"}})
        << int(ReplyAction::StartUpdateWithUrl) << "https://svc.example/f.zip";
    QTest::newRow("001 newer http")
        << reply("001", {{"version", "V1.0.2"}, {"url", "http://svc.example/f.zip"}}) << nothing << QString();
    QTest::newRow("001 newer other host")
        << reply("001", {{"version", "V1.0.2"}, {"url", "https://evil.example/f.zip"}}) << nothing << QString();
    // The host must match as a whole, not by its ending.
    QTest::newRow("001 newer host ending like the service's")
        << reply("001", {{"version", "V1.0.2"}, {"url", "https://evilsvc.example/f.zip"}}) << nothing << QString();
    // Code 001 with a newer version but no address does nothing, with a warning.
    QTest::newRow("001 newer no url") << reply("001", {{"version", "V1.0.2"}}) << nothing << QString();
    // Code 001 with the current version shows the note text, and does nothing if there is no note.
    QTest::newRow("001 note") << reply("001", {{"version", "V1.0.1"}, {"note", "Fixes."}})
                              << int(ReplyAction::ShowNote) << "Fixes.";
    QTest::newRow("001 no note") << reply("001", {{"version", "V1.0.1"}}) << nothing << QString();
    // Any other result code is ignored, even with a far newer version.
    QTest::newRow("other code") << reply("003", {{"version", "V9.0.0"}}) << nothing << QString();
    // A version with text after its numbers is not accepted.
    QTest::newRow("bad version") << reply("002", {{"version", "V1.0.2; rm"}}) << nothing << QString();
    // Replies missing Data, cut-off JSON, or JSON whose top level is an array must all do nothing.
    QTest::newRow("no data") << QByteArray(R"({"Result_Code":"002"})") << nothing << QString();
    QTest::newRow("malformed") << QByteArray("{\"Result_Code\":") << nothing << QString();
    QTest::newRow("array") << QByteArray("[1,2]") << nothing << QString();
    // About 70000 characters of padding push the reply past the size limit; a valid, newer reply
    // is then ignored with a warning.
    QByteArray big = reply("002", {{"version", "V1.0.2"}, {"pad", QString(70000, 'x')}});
    QTest::newRow("oversized") << big << nothing << QString();
}

void TstUpdateCore::decide()
{
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    const QByteArray tag = QTest::currentDataTag();
    // Refused addresses and oversized replies are worth a warning; nothing else is.
    if (tag == "001 newer http" || tag == "001 newer other host"
        || tag == "001 newer host ending like the service's" || tag == "001 newer no url"
        || tag == "oversized")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("update check: "));
    const ReplyAction a = decideReply(body, "1.0.1", QUrl("https://svc.example:8443"));
    QCOMPARE(int(a.kind), kind);
    // The address and the note are checked only for the kinds that carry them.
    if (a.kind == ReplyAction::StartUpdateWithUrl)
        QCOMPARE(a.url, expected);
    if (a.kind == ReplyAction::ShowNote)
        QCOMPARE(a.note, expected);
}

QTEST_GUILESS_MAIN(TstUpdateCore)
#include "tst_update_core.moc"
