/*
 * Defines each area's logging category, every one showing info and above by default, and the
 * switch that turns on debug traces for all of them at once.
 */
#include "app/logging.h"

// Info and above by default: the traces are for developers.
Q_LOGGING_CATEGORY(lcApp, "halodraft.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "halodraft.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTimeline, "halodraft.timeline", QtInfoMsg)
Q_LOGGING_CATEGORY(lcOutput, "halodraft.output", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "halodraft.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSetup, "halodraft.setup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcViews, "halodraft.views", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPalette, "halodraft.palette", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCompanion, "halodraft.companion", QtInfoMsg)

namespace hd {

void enable_verbose_logging()
{
    // The wildcard matches every category named halodraft.something, so all areas' debug traces
    // come on together.
    QLoggingCategory::setFilterRules(QStringLiteral("halodraft.*.debug=true"));
}

}  // namespace hd
