/*
 * Holds the update check's logic and its files: version parsing and comparison, the service
 * address from application.ini, request building, and decideReply, which turns a service answer
 * into one ReplyAction. DataFolder keeps small text files (Version.txt, fileUrl.txt, UUID.txt) and
 * the downloaded package in one folder. Missing files read as empty or fall back, and writes that
 * cannot open are skipped silently. Each request is a JSON object, Base64-encoded into a single
 * form field.
 */
#include "update/update_core.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSettings>
#include <QUuid>

#include "app/globals.h"
#include "storage/settings_files.h"

Q_LOGGING_CATEGORY(lcUpdate, "halodraft.update", QtInfoMsg)

namespace hd::update {

namespace {

struct Triple {
    int v0, v1, v2;
};

Triple parseFields(const QString &text)
{
    // Missing or non-numeric fields become 0, so "1.2" parses as 1.2.0 and "x.y.z" as 0.0.0.
    const QStringList f = text.split(QLatin1Char('.'));
    return {f.value(0).toInt(), f.value(1).toInt(), f.value(2).toInt()};
}

// 5 and 50 both become 500: the third field is compared as three digits.
int normaliseThird(int v)
{
    // 5 and 50 give 500, 123 stays; values of 1000 or more also stay and so outrank any
    // three-digit field.
    if (v < 10)
        return v * 100;
    if (v < 100)
        return v * 10;
    return v;
}

QString readWhole(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty text.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void writeLatin1(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;  // a write that cannot happen is skipped
    // Written as Latin-1 but read back by readWhole as UTF-8, so text round-trips unchanged only
    // when it is ASCII.
    f.write(text.toLatin1());
}

void removeIfPresent(const QString &path, const char *trace)
{
    if (QFile::exists(path)) {
        QFile::remove(path);
        qCDebug(lcUpdate) << trace;
    }
}

// "{abc}" -> "%7Babc%7D", the braces URL-encoded as the service expects.
QString wrapBraced(const QString &text)
{
    if (!text.startsWith(QLatin1Char('{')))
        return text;
    // Without a closing brace the rest is taken as the inner part: "{abc" becomes "%7Babc%7D";
    // anything after the closing brace is dropped.
    const int close = text.indexOf(QLatin1Char('}'), 1);
    const QString inner = text.mid(1, close < 0 ? -1 : close - 1);
    return QStringLiteral("%7B") + inner + QStringLiteral("%7D");
}

}  // namespace

bool compareVersion(const QString &candidate, const QString &reference)
{
    // The candidate must carry a V: section takes the text after the first V, so "V1.2.3" gives
    // 1.2.3, while a candidate without V gives 0.0.0. The reference is parsed as it stands.
    const Triple n = parseFields(candidate.section(QLatin1Char('V'), 1));
    const Triple o = parseFields(reference);
    const int v2 = normaliseThird(n.v2);
    const int oldV2 = normaliseThird(o.v2);
    qCDebug(lcUpdate) << "--------------------";
    qCDebug(lcUpdate).nospace() << "V0:" << n.v0 << ", V1:" << n.v1 << ", V2:" << v2;
    qCDebug(lcUpdate).nospace() << "oldV0:" << o.v0 << ", oldV1:" << o.v1 << ", oldV2:" << oldV2;
    qCDebug(lcUpdate) << "--------------------";
    // True only when the candidate is strictly newer, by major, then minor, then the normalised
    // third field; equal versions give false. Example: V1.2.5 against 1.2.40 compares 500 with
    // 400, so it is newer.
    if (n.v0 < o.v0) {
        qCDebug(lcUpdate) << "11111";
        return false;
    }
    if (n.v0 == o.v0) {
        if (n.v1 < o.v1) {
            qCDebug(lcUpdate) << "22222";
            return false;
        }
        if (n.v1 == o.v1) {
            if (v2 <= oldV2) {
                qCDebug(lcUpdate) << "33333";
                return false;
            }
            qCDebug(lcUpdate) << "44444";
            return true;
        }
        qCDebug(lcUpdate) << "55555";
        return true;
    }
    qCDebug(lcUpdate) << "66666";
    return true;
}

bool isWellFormedVersion(const QString &version)
{
    // At most six digits a field keeps every toInt in range.
    static const QRegularExpression re(QStringLiteral("^V?\\d{1,6}\\.\\d{1,6}\\.\\d{1,6}$"));
    return re.match(version).hasMatch();
}

QString languageCode(int languageIndex)
{
    // Unknown indexes fall back to "EN"; index 0 gives lowercase "en".
    switch (languageIndex) {
    case 0: return QStringLiteral("en");
    case 1: return QStringLiteral("tc");
    case 2: return QStringLiteral("CN");
    case 3: return QStringLiteral("DE");
    case 4: return QStringLiteral("FR");
    case 5: return QStringLiteral("JP");
    case 6: return QStringLiteral("TH");
    default: return QStringLiteral("EN");
    }
}

QString updaterParameters(int languageIndex)
{
    // Three fields joined by semicolons: the product folder name, the language code and this
    // build's app_version.
    return product_folder_name + QLatin1Char(';') + languageCode(languageIndex) + QLatin1Char(';') + app_version;
}

QString defaultDataFolder()
{
    // Beside the editor's settings folder; found without reading a file.
    return QFileInfo(user_settings_folder()).absolutePath() + QLatin1Char('/') + product_folder_name;
}

void DataFolder::ensureExists() const
{
    // mkpath also makes missing parents and succeeds quietly when the folder exists.
    QDir().mkpath(path_);
}

QString DataFolder::getVersion(const QString &fallback) const
{
    const QString p = file(QStringLiteral("/Version.txt"));
    // An existing but unreadable file yields an empty string, not the fallback.
    return QFile::exists(p) ? readWhole(p) : fallback;
}

void DataFolder::writeVersion(const QString &version) const
{
    writeLatin1(file(QStringLiteral("/Version.txt")), version);
}

void DataFolder::writeFileUrl(const QString &url) const
{
    writeLatin1(file(QStringLiteral("/fileUrl.txt")), url);
}

void DataFolder::writeUUID(const QString &text) const
{
    writeLatin1(file(QStringLiteral("/UUID.txt")), text);
}

QString DataFolder::readUUID(const QString &legacyDir) const
{
    // Three sources in order: the data folder's UUID.txt, then one in legacyDir, which is copied
    // into the data folder, then a fresh random UUID stored without braces. Only ids read from a
    // file are brace-wrapped, so a generated id is returned plain.
    const QString own = file(QStringLiteral("/UUID.txt"));
    if (QFile::exists(own)) {
        const QString text = readWhole(own);
        qCDebug(lcUpdate) << "returnUUID:" << text;
        return wrapBraced(text);
    }
    qCDebug(lcUpdate) << "APPDATA File not find";
    const QString legacy = legacyDir + QStringLiteral("/UUID.txt");
    if (QFile::exists(legacy)) {
        qCDebug(lcUpdate) << "file1(UUID.txt) find";
        const QString id = wrapBraced(readWhole(legacy));
        writeUUID(id);
        return id;
    }
    qCDebug(lcUpdate) << "file1(UUID.txt) not find";
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    writeUUID(id);
    return id;
}

void DataFolder::deleteUUID() const
{
    removeIfPresent(file(QStringLiteral("/UUID.txt")), "Delete UUID.txt File");
}

void DataFolder::deleteUpdatePackage() const
{
    removeIfPresent(file(QStringLiteral("/VK_update.exe")), "Delete Update File");
}

void DataFolder::deleteVersionRecord() const
{
    removeIfPresent(file(QStringLiteral("/Version.txt")), "Delete Version.txt File");
}

ServiceConfig readServiceConfig(const QString &settingsFolder)
{
    ServiceConfig c;
    // Without a folder, or with an unusable file, the defaults are returned.
    if (settingsFolder.isEmpty())
        return c;
    const QString path = settingsFolder + QStringLiteral("/application.ini");
    if (!settings_file_usable(path))
        return c;
    QSettings s(path, QSettings::IniFormat);
    // A missing key leaves the check switched on.
    c.enabled = s.value(QStringLiteral("Update/check"), true).toBool();
    const QString text = s.value(QStringLiteral("Update/url")).toString().trimmed();
    if (text.isEmpty())
        return c;
    // StrictMode makes a malformed address invalid rather than corrected.
    const QUrl url(text, QUrl::StrictMode);
    // Anything but TLS would let a network neighbour choose what gets installed.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        qCWarning(lcUpdate) << "update check: refusing service address" << text << "(only https:// is used)";
        return c;
    }
    c.url = url;
    return c;
}

QUrl endpoint(const QUrl &service)
{
    QUrl u = service;
    u.setPath(QStringLiteral("/download/getVersionV1"));
    u.setQuery(QString());
    u.setFragment(QString());
    return u;
}

QJsonObject addressRequest()
{
    return QJsonObject{{QStringLiteral("getUrl"), 1}, {QStringLiteral("command_type"), update_product_id}};
}

QJsonObject fullReport(const QString &uuid, const QString &currentVersion, const QString &updateVersion)
{
    return QJsonObject{{QStringLiteral("UUID"), uuid},
                       {QStringLiteral("command_type"), update_product_id},
                       {QStringLiteral("currentVersion"), currentVersion},
                       {QStringLiteral("updateVersion"), updateVersion},
                       {QStringLiteral("status"), QStringLiteral("ok")}};
}

QByteArray requestBody(const QJsonObject &json)
{
    const QByteArray raw = QJsonDocument(json).toJson();
    const QByteArray b64 = raw.toBase64();
    qCDebug(lcUpdate).nospace() << "strJson:" << QString::fromUtf8(raw) << ", activeData:" << raw
                                << ", aa.base64:" << b64;
    // The Base64 text is appended as it is, behind the single form field name.
    return QByteArrayLiteral("ActiveData=") + b64;
}

bool updateInstalledSince(const QString &reportedVersion, const QString &recordedVersion)
{
    // Prepends the V that compareVersion needs in its candidate; true when the reported version is
    // strictly newer than the recorded one.
    return compareVersion(QStringLiteral("V") + reportedVersion, recordedVersion);
}

QString noteForDisplay(const QString &note)
{
    if (note.size() <= max_note_chars)
        return note;
    // A longer note keeps max_note_chars-1 characters plus an ellipsis, exactly max_note_chars in
    // all.
    return note.left(max_note_chars - 1) + QChar(0x2026);
}

ReplyAction decideReply(const QByteArray &body, const QString &reportedVersion, const QUrl &service)
{
    ReplyAction none;
    // Checked before parsing, so an oversized body is never parsed; finishedSlot reads one byte
    // over the cap for this test.
    if (body.size() > max_reply_bytes) {
        qCWarning(lcUpdate) << "update check: reply too large, ignored";
        return none;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCDebug(lcUpdate) << "update check: reply is not a JSON object, ignored";
        return none;
    }
    const QVariantMap obj = doc.object().toVariantMap();
    qCDebug(lcUpdate) << "json_obj:" << obj;
    // Both keys must exist; a Data that is not an object then reads as an empty map.
    if (!obj.contains(QStringLiteral("Data")) || !obj.contains(QStringLiteral("Result_Code")))
        return none;
    const QVariantMap data = obj.value(QStringLiteral("Data")).toMap();
    qCDebug(lcUpdate) << "Data:" << data << "\n--------------------";
    const QString code = obj.value(QStringLiteral("Result_Code")).toString();
    const QString version = data.value(QStringLiteral("version")).toString();
    // Only codes 001 and 002 act. 002 starts the updater for a newer version with no address; 001
    // needs an address when newer, and otherwise shows a note if one was sent.
    if (code != QLatin1String("001") && code != QLatin1String("002"))
        return none;
    qCDebug(lcUpdate) << "version:" << version;
    if (!isWellFormedVersion(version)) {
        qCDebug(lcUpdate) << "update check: version not understood, ignored";
        return none;
    }
    const bool newer = compareVersion(version, reportedVersion);
    if (code == QLatin1String("002")) {
        if (!newer)
            return none;
        qCDebug(lcUpdate) << "compareVersion Start Update";
        return {ReplyAction::StartUpdate, version, QString(), QString()};
    }
    if (newer) {
        const QUrl url(data.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        // Only an address on the service's own host over TLS goes to the updater.
        if (!url.isValid() || url.scheme() != QLatin1String("https")
            || url.host().compare(service.host(), Qt::CaseInsensitive) != 0 || service.host().isEmpty()) {
            qCWarning(lcUpdate) << "update check: download address refused:" << url.toString();
            return none;
        }
        // FullyEncoded keeps the stored address ASCII, which writeLatin1 writes intact.
        return {ReplyAction::StartUpdateWithUrl, version, url.toString(QUrl::FullyEncoded), QString()};
    }
    // A version that is not newer and comes without a note does nothing; a note that is present
    // but empty still opens the window.
    if (!data.contains(QStringLiteral("note")))
        return none;
    const QString note = data.value(QStringLiteral("note")).toString();
    qCDebug(lcUpdate) << "noteStr:" << note;
    return {ReplyAction::ShowNote, version, QString(), note};
}

}  // namespace hd::update
