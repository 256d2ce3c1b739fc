#include "platform/updater.h"

#include <QFileInfo>
#include <QProcess>

namespace hd::platform {

QString updater_program(const QString &appDir)
{
    return appDir + QStringLiteral("/halodraft-update");
}

bool start_updater(const QString &appDir, const QString &parameters)
{
    const QString program = updater_program(appDir);
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    // An argument list, never a shell: the parameters are passed verbatim.
    return QProcess::startDetached(program, QStringList{parameters}, appDir);
}

}  // namespace hd::platform
