/*
 * Runs the update check around one network manager. checkOldVersion resolves the service address,
 * then either reports a finished update (when the reported version is newer than the one recorded
 * in the data folder) or asks the service for its version. post gives each request a transfer
 * time-out, an optional CA list, a size cap and a hard time-out. finishedSlot hands each reply
 * body to update::decideReply and, by its answer, records the version and download address and
 * starts the updater, or shows a note window. Every reply ends with replyHandled carrying the
 * network error.
 */
#include "update/auto_update.h"

#include <QCoreApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTextEdit>
#include <QTimer>

#include "app/globals.h"
#include "platform/updater.h"

namespace hd {

AutoUpdate::AutoUpdate(const QString &dataFolder, const QString &settingsFolder, QWidget *parent)
    : QWidget(parent),
      folder_(dataFolder.isEmpty() ? update::defaultDataFolder() : dataFolder),
      settings_folder_(settingsFolder),
      reported_version_(app_version),
      manager_(new QNetworkAccessManager(this))
{
    connect(manager_, &QNetworkAccessManager::finished, this, &AutoUpdate::finishedSlot);
    // A package left from an earlier run is removed on every construction, before the folder is
    // made if missing.
    folder_.deleteUpdatePackage();
    folder_.ensureExists();
    // The default starter launches the updater from the editor's own folder; setUpdaterStarter
    // replaces it.
    starter_ = [](const QString &parameters) {
        return platform::start_updater(QCoreApplication::applicationDirPath(), parameters);
    };
}

void AutoUpdate::setupVersion(const QString &version)
{
    reported_version_ = version;
    qCDebug(lcUpdate) << "setupVersion:" << version;
}

void AutoUpdate::setServiceUrl(const QUrl &url)
{
    // Only an https address is kept; any other leaves service_ empty, so resolveService refuses to
    // send, while service_set_ still keeps application.ini from being read.
    service_ = url.scheme() == QLatin1String("https") ? url : QUrl();
    if (!url.isEmpty() && service_.isEmpty())
        qCWarning(lcUpdate) << "update check: refusing service address" << url.toString();
    service_set_ = true;
}

void AutoUpdate::setCaCertificates(const QList<QSslCertificate> &cas)
{
    // An empty list still counts as custom and then replaces the default CA set in post.
    custom_cas_ = true;
    cas_ = cas;
}

bool AutoUpdate::resolveService()
{
    // application.ini is read only without setServiceUrl; a config with the check switched off
    // returns false before its address is looked at.
    if (!service_set_) {
        const update::ServiceConfig c = update::readServiceConfig(settings_folder_);
        if (!c.enabled) {
            qCDebug(lcUpdate) << "update check switched off";
            return false;
        }
        service_ = c.url;
    }
    if (service_.isEmpty()) {
        qCDebug(lcUpdate) << "update check: no service address set";
        return false;
    }
    return true;
}

QString AutoUpdate::getVersion() const
{
    return folder_.getVersion(reported_version_);
}

bool AutoUpdate::compareVersion(const QString &candidate, const QString &reference)
{
    return update::compareVersion(candidate, reference);
}

void AutoUpdate::checkOldVersion()
{
    // Without an address nothing is sent and the files stay for a later start.
    if (!resolveService())
        return;
    const QString recorded = getVersion();
    qCDebug(lcUpdate) << "getVersion---OldVersion:" << reported_version_;
    qCDebug(lcUpdate) << "checkOldVersion():" << recorded;
    // If the reported version is now strictly newer than the recorded one, the update took place:
    // the report is sent and the package and record are deleted. Example: recorded "1.2.3",
    // reported "1.2.4" compares 400 with 300, so the report goes out.
    if (update::updateInstalledSince(reported_version_, recorded)) {
        qCDebug(lcUpdate) << "Update Success";
        sendUpdateReport();
        folder_.deleteUpdatePackage();
        folder_.deleteVersionRecord();
        return;
    }
    // The reply to this request, like the report's, arrives in finishedSlot.
    post(update::addressRequest());
}

void AutoUpdate::sendUpdateReport()
{
    // readUUID may create and store a new id when none exists yet.
    installation_id_ = readUUID();
    post(update::fullReport(installation_id_, getVersion(), reported_version_));
}

void AutoUpdate::post(const QJsonObject &json)
{
    QNetworkRequest req(update::endpoint(service_));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // Also an idle limit, so a stalled transfer ends without waiting for the whole budget.
    req.setTransferTimeout(timeout_ms_);
    if (custom_cas_) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates(cas_);
        req.setSslConfiguration(conf);
    }
    QNetworkReply *reply = manager_->post(req, update::requestBody(json));
    // Stop reading early rather than buffer an oversized answer.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > update::max_reply_bytes)
            reply->abort();
    });
    // The transfer time-out above restarts with every byte; this one does not.
    QTimer::singleShot(timeout_ms_, reply, [reply] {
        if (reply->isRunning()) {
            qCDebug(lcUpdate) << "update check: exchange took too long, cut off";
            reply->abort();
        }
    });
}

void AutoUpdate::finishedSlot(QNetworkReply *reply)
{
    qCDebug(lcUpdate) << "finishedSlot----------Start";
    // Kept so replyHandled carries the same error on both branches.
    const int error = reply->error();
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcUpdate) << "handle errors here";
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        qCDebug(lcUpdate, "found error ....code: %d %d\n", status, error);
        qCDebug(lcUpdate) << reply->errorString();
        qCDebug(lcUpdate) << "strId:" << installation_id_;
    } else {
        // Reading one byte past the cap lets decideReply notice an answer that is too large.
        const QByteArray body = reply->read(update::max_reply_bytes + 1);
        const update::ReplyAction a = update::decideReply(body, reported_version_, service_);
        switch (a.kind) {
        case update::ReplyAction::StartUpdate:
            // app_version, not the offered version, is recorded, so the next start's
            // checkOldVersion can tell whether a newer build is now running.
            writeVersion();
            startUpdate(a.version);
            break;
        case update::ReplyAction::StartUpdateWithUrl:
            writeVersion();
            writeFileUrl(a.url);
            startUpdate(a.version);
            break;
        case update::ReplyAction::ShowNote:
            showUpdateNote(a.note);
            break;
        case update::ReplyAction::Nothing:
            break;
        }
    }
    reply->deleteLater();
    qCDebug(lcUpdate) << "finishedSlot----------End";
    emit replyHandled(error);
}

void AutoUpdate::writeVersion()
{
    folder_.writeVersion(app_version);
}

void AutoUpdate::writeFileUrl(const QString &url)
{
    folder_.writeFileUrl(url);
}

void AutoUpdate::startUpdate(const QString &availableVersion)
{
    qCDebug(lcUpdate) << "Start update111";
    // language_index_ is never changed here, so the parameters always carry languageCode(0).
    const QString parameters = update::updaterParameters(language_index_);
    qCDebug(lcUpdate) << "parameters:" << parameters;
    if (starter_ && starter_(parameters)) {
        close();
        return;
    }
    // No updater beside the editor: say what is available instead.
    const QString shown = availableVersion.startsWith(QLatin1Char('V')) ? availableVersion.mid(1) : availableVersion;
    showUpdateNote(tr("HaloDraft %1 is available.").arg(shown));
}

void AutoUpdate::showUpdateNote(const QString &note)
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // One note window at a time: the earlier one is closed and deleted by WA_DeleteOnClose, and
    // the QPointer then reads null.
    if (note_window_)
        note_window_->close();
    // No parent, so the note is a top-level window of its own, deleted only when closed.
    auto *w = new QWidget;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setGeometry(100, 100, 300, 300);
    auto *label = new QLabel(QStringLiteral("Update Note:"), w);
    label->setGeometry(10, 5, 280, 15);
    auto *text = new QTextEdit(w);
    text->setObjectName(QStringLiteral("noteText"));
    text->setGeometry(10, 20, 280, 240);
    text->setReadOnly(true);
    // Plain text: the note comes from the network and must not pull in resources.
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setPlainText(update::noteForDisplay(note));
    auto *button = new QPushButton(QStringLiteral("Close"), w);
    button->setGeometry(135, 250, 30, 20);
    connect(button, &QPushButton::released, this, &AutoUpdate::closeNode);
    note_window_ = w;
    w->show();
}

void AutoUpdate::closeNode()
{
    if (note_window_)
        note_window_->close();
}

void AutoUpdate::writeUUID(const QString &text)
{
    folder_.writeUUID(text);
}

QString AutoUpdate::readUUID()
{
    // The editor's own folder is where an older UUID.txt is looked for and carried over.
    return folder_.readUUID(QCoreApplication::applicationDirPath());
}

void AutoUpdate::deleteUUID()
{
    folder_.deleteUUID();
}

}  // namespace hd
