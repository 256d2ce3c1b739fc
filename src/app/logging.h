// The editor's traces, one logging category per area. Debug traces are off
// unless --verbose or QT_LOGGING_RULES (e.g. "halodraft.output.debug=true")
// turns them on; warnings a user should see always print.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)        // halodraft.app
Q_DECLARE_LOGGING_CATEGORY(lcUi)         // halodraft.ui
Q_DECLARE_LOGGING_CATEGORY(lcTimeline)   // halodraft.timeline
Q_DECLARE_LOGGING_CATEGORY(lcOutput)     // halodraft.output
Q_DECLARE_LOGGING_CATEGORY(lcStorage)    // halodraft.storage
Q_DECLARE_LOGGING_CATEGORY(lcSetup)      // halodraft.setup
Q_DECLARE_LOGGING_CATEGORY(lcViews)      // halodraft.views
Q_DECLARE_LOGGING_CATEGORY(lcPalette)    // halodraft.palette
Q_DECLARE_LOGGING_CATEGORY(lcCompanion)  // halodraft.companion

namespace hd {
// --verbose: every category's debug traces on.
void enable_verbose_logging();
}  // namespace hd
