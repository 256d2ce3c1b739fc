/*
 * Implements the editor's two out-of-line methods, moving a selection and resetting to an empty
 * timeline. Moving is delegated to the clipboard part, which leaves only the status text to emit
 * here. Reset clears the tables under the project's write lock while keeping the device row count.
 * It then restores the cursor, paint, insertion and selection defaults, announces every row and
 * returns the playhead to the origin.
 */
#include "timeline/timeline_editor.h"

#include <mutex>

namespace hd {

std::uint8_t block_edit_active = 0;

TimelineEditor::TimelineEditor(Project &project, QObject *parent)
    : QObject(parent),
      project_(project),
      history_(project_, rules_, cursor_, selection_, rows_, insertion_, replay_, paint_, transport_state_, playhead_, relay_),
      rules_(project_, cursor_, selection_, rows_, insertion_, replay_, paint_, playhead_, history_, relay_),
      transport_(project_, rules_, cursor_, paint_, transport_state_, playhead_, relay_),
      hand_(project_, rules_, history_, cursor_, selection_, rows_, insertion_, replay_, paint_, playhead_, relay_),
      clipboard_(project_, hand_, rules_, history_, cursor_, selection_, rows_, replay_, paint_, playhead_, relay_),
      effects_(project_, hand_, clipboard_, transport_, rules_, history_, cursor_, rows_, replay_, paint_, playhead_, relay_),
      effect_apply_(project_, rules_, history_, cursor_, selection_, rows_, paint_, transport_state_, playhead_, relay_)
{
}

TimelineEditor::MoveResult TimelineEditor::move_selection_to(int x)
{
    const MoveResult result = clipboard_.move_selection_to(x);
    // An empty text is sent on every other result, so the status line clears after a successful
    // move.
    emit move_reported(result == MoveResult::NoRoom
                           ? tr("The blocks do not fit there without being cut short; nothing was moved.")
                           : QString());
    return result;
}

void TimelineEditor::reset()
{
    {
        // The lock ends before the signals below, whose receivers re-read the tables.
        WriteLock lock(project_.guard());
        // Saved because the table reset would clear the number of device rows.
        const int rows = project_.tables().device_row_count;
        project_.tables().reset();
        project_.tables().device_row_count = rows;
    }
    cursor_.row = 0;
    cursor_.block = 1;
    paint_.zoom = 1;
    paint_.block_length = 25;
    insertion_.isnew = 0;
    insertion_.index = 0;
    paint_.has_content = 0;
    selection_.mode = 0;
    insertion_.needs_shift = 1;
    paint_.unsaved_block = 0;
    rows_.reset_flags();
    selection_.clear();
    block_edit_active = 0;
    selection_.ctrl_held = false;
    cursor_.last_block = cursor_.last_row = -1;
    // Every row is announced so the widget drops the block widgets of the cleared tables.
    for (int r = 0; r < kMaxRows; ++r)
        emit row_changed(r);
    move_playhead(kOrigin);
}

}  // namespace hd
