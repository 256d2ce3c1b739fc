#include "timeline/timeline_editor.h"

#include <mutex>

namespace hd {

std::uint8_t block_edit_active = 0;

TimelineEditor::TimelineEditor(QObject *parent)
    : QObject(parent),
      history_(rules_, cursor_, selection_, rows_, insertion_, replay_, paint_, transport_state_, playhead_, relay_),
      rules_(cursor_, selection_, rows_, insertion_, replay_, paint_, playhead_, history_, relay_),
      transport_(rules_, cursor_, paint_, transport_state_, playhead_, relay_),
      hand_(rules_, history_, cursor_, selection_, rows_, insertion_, replay_, paint_, playhead_, relay_),
      clipboard_(hand_, rules_, history_, cursor_, selection_, rows_, replay_, paint_, playhead_, relay_),
      effects_(hand_, clipboard_, transport_, rules_, history_, cursor_, rows_, replay_, paint_, playhead_, relay_)
{
}

TimelineEditor::MoveResult TimelineEditor::move_selection_to(int x)
{
    const MoveResult result = clipboard_.move_selection_to(x);
    emit move_reported(result == MoveResult::NoRoom
                           ? tr("The blocks do not fit there without being cut short; nothing was moved.")
                           : QString());
    return result;
}

void TimelineEditor::reset()
{
    {
        WriteLock lock(timeline_guard);
        const int rows = tables().device_row_count;
        tables().reset();
        tables().device_row_count = rows;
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
    for (int r = 0; r < kMaxRows; ++r)
        emit row_changed(r);
    move_playhead(kOrigin);
}

}  // namespace hd
