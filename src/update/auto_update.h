// The update check: one POST to the update service per start, handled on
// the GUI thread; the editor never waits for it.
#pragma once

#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "update/update_core.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace hd {

class AutoUpdate : public QWidget {
    Q_OBJECT
public:
    // Starts the updater with the parameter string; false when it could not.
    using UpdaterStarter = std::function<bool(const QString &parameters)>;

    // An empty `dataFolder` means the per-user default. `settingsFolder`
    // holds application.ini, read for the service address at checkOldVersion.
    explicit AutoUpdate(const QString &dataFolder = QString(), const QString &settingsFolder = QString(),
                        QWidget *parent = nullptr);

    // The version this program reports to the service and compares answers with.
    void setupVersion(const QString &version);
    void checkOldVersion();
    QString getVersion() const;
    static bool compareVersion(const QString &candidate, const QString &reference);
    void sendUpdateReport();
    void writeVersion();
    void writeFileUrl(const QString &url);
    void startUpdate(const QString &availableVersion = QString());
    void showUpdateNote(const QString &note);

    // Seams. Without setServiceUrl the address comes from application.ini
    // in the settings folder at checkOldVersion.
    void setServiceUrl(const QUrl &url);
    void setTimeoutMs(int ms) { timeout_ms_ = ms; }
    void setCaCertificates(const QList<QSslCertificate> &cas);
    void setUpdaterStarter(UpdaterStarter starter) { starter_ = std::move(starter); }

    const QString &dataFolder() const { return folder_.path(); }
    QWidget *noteWindow() const { return note_window_; }

signals:
    // After every reply, with its QNetworkReply::NetworkError (0: none).
    void replyHandled(int networkError);

public slots:
    void finishedSlot(QNetworkReply *reply);
    void writeUUID(const QString &text);
    QString readUUID();
    void deleteUUID();
    void closeNode();

private:
    bool resolveService();
    void post(const QJsonObject &json);

    update::DataFolder folder_;
    QString settings_folder_;
    QString reported_version_;
    QString installation_id_;  // as last read, for the report and the log
    int language_index_ = 0;   // the updater's language: always the first
    QNetworkAccessManager *manager_;
    QUrl service_;
    bool service_set_ = false;
    int timeout_ms_ = update::default_timeout_ms;
    bool custom_cas_ = false;
    QList<QSslCertificate> cas_;
    UpdaterStarter starter_;
    QPointer<QWidget> note_window_;
};

}  // namespace hd
