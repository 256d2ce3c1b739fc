/*
 * Defines the process-wide values declared in globals.h and keeps the start notices, a list
 * without duplicates behind one mutex that add_start_notice appends to from any thread and
 * start_notices copies out whole.
 */
#include "app/globals.h"

#include <mutex>

namespace hd {

double dpi_factor = 0;
const QString app_version = QStringLiteral("1.0.1");
const QString product_folder_name = QStringLiteral("HaloDraft");
const QString update_product_id = QStringLiteral("Uu419");
const QString companion_address = QStringLiteral("127.0.0.1");
QString resource_base;

namespace {
std::mutex notices_mutex;
QStringList notices;
}  // namespace

void add_start_notice(const QString &text, const QString &detail)
{
    {
        std::lock_guard<std::mutex> lock(notices_mutex);
        // A repeated text returns here, before printing, so each notice warns once; the warning
        // itself is printed after the lock is released.
        if (notices.contains(text))
            return;
        notices << text;
    }
    qWarning("halodraft: %s", qPrintable(detail.isEmpty() ? text : detail));
}

QStringList start_notices()
{
    std::lock_guard<std::mutex> lock(notices_mutex);
    return notices;
}

}  // namespace hd
