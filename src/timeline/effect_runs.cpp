#include "timeline/effect_runs.h"

#include <QRandomGenerator>
#include <QTime>
#include <algorithm>
#include <memory>
#include <mutex>

namespace hd {

EffectRuns::EffectRuns(HandEdit &hand, Clipboard &clipboard, Transport &transport, BlockRules &rules,
                       History &history, Cursor &cursor, RowState &rows, Replay &replay, PaintState &paint,
                       Playhead &playhead, EditorNotices &notices)
    : hand_(hand),
      clipboard_(clipboard),
      transport_(transport),
      rules_(rules),
      history_(history),
      cursor_(cursor),
      rows_(rows),
      replay_(replay),
      paint_(paint),
      playhead_(playhead),
      notices_(notices)
{
}

// The first LED creates the block, each LED is stored in the block's colors.
bool EffectRuns::write_block(const std::vector<Rgb> &leds, int type)
{
    const int row = cursor_.row;
    const RowRecord rec = model().rows[row];
    for (int l = 0; l < int(leds.size()); ++l) {
        const Rgb &c = leds[std::size_t(l)];
        if (!hand_.newblock(c.r, c.g, c.b, l, type))
            return false;
        hand_.save_color(c.r, c.g, c.b, l, cursor_.block, rec.box, rec.port, row, rec.kind);
    }
    return true;
}

void EffectRuns::rotate_current(int dir, bool whole)
{
    history_.begin_gesture();
    const int row = cursor_.row;
    if (tables().block_count[row] < 2 || !rules_.block_exists(row, cursor_.block))
        return;
    const int type = rows_.device[row][0] >= 0 ? rows_.device[row][0] : model().rows[row].type;
    const RowRecord rec = model().rows[row];
    const int n = std::clamp(rec.led_count, 1, 113);
    std::vector<Rgb> leds(static_cast<std::size_t>(n));
    {
        ReadLock lock(timeline_guard);
        for (int k = 0; k < n; ++k)
            leds[std::size_t(k)] = model().led(rec.box, rec.port, cursor_.block, k);
    }
    if (whole)
        cycle_leds(leds, dir);
    else
        rotate_rings(leds, type, dir);
    if (add_object_) {
        playhead_.move(tables().block_x2[row][cursor_.block]);
        transport_.pushsave();
        write_block(leds, type);
    } else {
        for (int k = 0; k < n; ++k) {
            const Rgb &c = leds[std::size_t(k)];
            hand_.save_color(c.r, c.g, c.b, k, cursor_.block, rec.box, rec.port, row, rec.kind);
        }
    }
    hand_.edit_block(cursor_.block, row);
}

bool EffectRuns::run_effect(Effect effect)
{
    if (block_edit_active)
        return false;
    const int row = cursor_.row;
    const int type = rows_.device[row][0] >= 0 ? rows_.device[row][0] : model().rows[row].type;
    if (type < 1 || type > 17)
        return false;
    paint_.has_content = 1;
    const int n = std::max(1, model().rows[row].led_count > 0 ? model().rows[row].led_count : 12);
    if (!random_draw_) {
        auto rng = std::make_shared<QRandomGenerator>(quint32(QTime::currentTime().msecsSinceStartOfDay()));
        random_draw_ = [rng] { return int(rng->bounded(1 << 30)); };
    }
    auto rc = [this] { return random_color(random_draw_()); };

    std::vector<GenStep> steps;
    bool return_playhead = false;
    switch (effect) {
    case Effect::Wave:
        steps = make_wave(generator_state_, n);
        return_playhead = true;
        break;
    case Effect::Pulse:
        steps = make_pulse(generator_state_, paint_.palette_color, n);
        return_playhead = true;
        break;
    case Effect::Tempo1:
        steps = make_tempo1(rc(), n);
        break;
    case Effect::Tempo2: {
        const Rgb c[4] = {rc(), rc(), rc(), rc()};
        steps = make_tempo2(c, n);
        break;
    }
    case Effect::Motion: {
        const Rgb c[4] = {rc(), rc(), rc(), rc()};
        steps = make_motion(c, n);
        break;
    }
    case Effect::HeapUp: {
        const Rgb moving = rc();
        const Rgb heap = rc();
        steps = make_heapup(moving, heap, n);
        break;
    }
    }

    history_.begin_gesture();  // the whole effect is one edit, taken at its first change
    const bool was = replay_.generating;
    replay_.generating = true;
    const int start = playhead_.x();
    rows_.first[row] = 1;
    for (const GenStep &step : steps) {
        if (!write_block(step.leds, type))
            break;
        const int i = cursor_.block;
        if (step.width_factor > 1 && rules_.block_exists(row, i)) {
            WriteLock lock(timeline_guard);
            BlockTables &t = tables();
            int x2 = t.block_x1[row][i] + (t.block_x2[row][i] - t.block_x1[row][i]) * step.width_factor;
            const int next_x1 = i + 1 < kTableSlots ? t.block_x1[row][i + 1] : 0;
            if (next_x1 != 0)
                x2 = std::min(x2, next_x1);
            t.block_x2[row][i] = std::min(x2, timeline_end(paint_.zoom));
        }
        if (rules_.block_exists(row, i))
            playhead_.move(tables().block_x2[row][i]);
        paint_.unsaved_block = 0;
        rules_.commit(row);
        notices_.row_changed(row);
    }
    replay_.generating = was;
    if (return_playhead) {
        cursor_.block = tables().block_count[row] - 1;
        playhead_.move(start);
    }
    clipboard_.fill_auto_clipboard();
    return true;
}

void EffectRuns::rotate_color(int dir)
{
    rotate_current(dir, false);
}

void EffectRuns::cycle_color(int dir)
{
    rotate_current(dir, true);
}

}  // namespace hd
