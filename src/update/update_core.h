// Widget-free part of the update check: version compare, the data folder's
// files, the request body and the decision taken on a reply.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcUpdate)  // halodraft.update

namespace hd::update {

// Replies larger than this are dropped: the service only sends a few keys.
constexpr qint64 max_reply_bytes = 64 * 1024;
// The whole exchange, connection to last byte, gets this long: a server
// that trickles its answer is cut off like a silent one.
constexpr int default_timeout_ms = 15000;
// A note longer than this is cut before it is shown; laying out a huge
// unbroken word would hold up the editor.
constexpr int max_note_chars = 2000;

// True when candidate (text after its first "V") is strictly newer than reference.
bool compareVersion(const QString &candidate, const QString &reference);

// "1.2.3" or "V1.2.3", nothing else: a reply's version must look like this.
bool isWellFormedVersion(const QString &version);

QString languageCode(int languageIndex);
// product folder name ; language code ; application version
QString updaterParameters(int languageIndex);

// <user config>/Vk/HaloDraft: beside the organisation folder of the roaming settings.
QString defaultDataFolder();

// The files the check keeps in its data folder.
class DataFolder {
public:
    explicit DataFolder(QString path) : path_(std::move(path)) {}
    const QString &path() const { return path_; }
    QString file(const QString &name) const { return path_ + name; }

    void ensureExists() const;
    // Recorded version, or `fallback` when nothing is recorded.
    QString getVersion(const QString &fallback) const;
    void writeVersion(const QString &version) const;
    void writeFileUrl(const QString &url) const;
    void writeUUID(const QString &text) const;
    // The installation id; `legacyDir` is where earlier versions kept UUID.txt.
    QString readUUID(const QString &legacyDir) const;
    void deleteUUID() const;
    void deleteUpdatePackage() const;  // "/VK_update.exe"
    void deleteVersionRecord() const;  // "/Version.txt"

private:
    QString path_;
};

struct ServiceConfig {
    bool enabled = true;
    QUrl url;  // empty: no address, nothing is sent
};
// [Update] check= and url= of application.ini in `settingsFolder`.
// Only https:// addresses are accepted.
ServiceConfig readServiceConfig(const QString &settingsFolder);

QUrl endpoint(const QUrl &service);
QJsonObject addressRequest();
QJsonObject fullReport(const QString &uuid, const QString &currentVersion, const QString &updateVersion);
// "ActiveData=" + Base64 of the serialised JSON.
QByteArray requestBody(const QJsonObject &json);

// True when the recorded version is older than the running one: an update
// was installed since the last start.
bool updateInstalledSince(const QString &reportedVersion, const QString &recordedVersion);

struct ReplyAction {
    enum Kind { Nothing, StartUpdate, StartUpdateWithUrl, ShowNote };
    Kind kind = Nothing;
    QString version;
    QString url;
    QString note;
};
// What a reply body asks for; anything malformed, oversized or pointing
// elsewhere than the service's own host gives Nothing.
// The note as shown: cut to max_note_chars with an ellipsis.
QString noteForDisplay(const QString &note);

ReplyAction decideReply(const QByteArray &body, const QString &reportedVersion, const QUrl &service);

}  // namespace hd::update
