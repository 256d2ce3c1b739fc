/*
 * Turns the effect generators into blocks in the cursor's row, and rotates the current block's
 * LEDs. run_effect first refuses a run on busy state, device type and fit (run_size feeding
 * check_fit), before any generator state or colour draw changes. It then writes each generated
 * step through write_block, which paints one block LED by LED with HandEdit's newblock and
 * save_color. While the steps are written, replay_.generating is set so newblock opens no undo
 * step of its own, and paint_.block_length is widened per step and then put back. describe and
 * seconds_text turn an Outcome into status-line text.
 */
#include "timeline/effect_runs.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTime>
#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace hd {

namespace {

using Effect = EffectRuns::Effect;
using Status = EffectRuns::Outcome::Status;

// Steps of a run on n LEDs and its width in block lengths, before it is made.
std::pair<int, int> run_size(Effect effect, int n)
{
    // Each pair is the step count and the width in block lengths. Most steps are one length wide,
    // so both numbers match: a 54-LED wave makes 17 steps, 17 lengths wide.
    switch (effect) {
    case Effect::Wave: return {wave_steps(n), wave_steps(n)};
    case Effect::Pulse: return {kPulseSteps, kPulseSteps};
    case Effect::Tempo1: return {kTempoSteps, kTempoSteps};
    // Tempo 2's width is the sum of its step widths: 14 steps of 1 plus 2+3+4+5 for steps 11 to
    // 14, so its 18 steps are 28 block lengths wide.
    case Effect::Tempo2: {
        int lengths = 0;
        for (int j = 0; j < kTempoSteps; ++j)
            lengths += tempo2_width_factor(j);
        return {kTempoSteps, lengths};
    }
    case Effect::Motion: return {kMotionSteps, kMotionSteps};
    case Effect::HeapUp: return {kHeapUpSteps, kHeapUpSteps};
    }
    return {0, 0};
}

QString tr(const char *text)
{
    return QCoreApplication::translate("EffectRuns", text);
}

}  // namespace

// Worked: 7 frames show as "0.28"; 10 frames show as "0.4", since 10 % 5 is 0.
QString EffectRuns::seconds_text(int frames)
{
    // Frames are 0.04 s: two decimals are exact, one is when it is enough.
    return QString::number(frames / 25.0, 'f', frames % 5 == 0 ? 1 : 2);
}

QString EffectRuns::effect_name(Effect effect)
{
    switch (effect) {
    case Effect::Wave: return tr("Wave");
    case Effect::Pulse: return tr("Pulse");
    case Effect::Tempo1: return tr("Tempo 1");
    case Effect::Tempo2: return tr("Tempo 2");
    case Effect::Motion: return tr("Motion");
    case Effect::HeapUp: return tr("Heap Up");
    }
    return {};
}

// Each status reads only its own fields: NoRoom the needed and free frames, RowFull wanted and
// free_blocks, Cut made and wanted.
QString EffectRuns::describe(const Outcome &o)
{
    const QString name = effect_name(o.effect);
    switch (o.status) {
    case Status::Done: return {};
    case Status::Busy:
        return tr("%1 was not written: a block is being edited. Click an empty spot of the timeline to "
                  "finish it first.").arg(name);
    case Status::NotForRow:
        return tr("%1 was not written: effects are made for fans and strips; this row is painted by hand.")
            .arg(name);
    case Status::NoRoom:
        return tr("%1 was not written: it needs %2 s from the playhead, only %3 s are free before the end of the "
                  "timeline. A shorter block length or an earlier playhead makes it fit.")
            .arg(name, seconds_text(o.needed_frames), seconds_text(o.free_frames));
    case Status::RowFull:
        return tr("%1 was not written: it makes %2 blocks, this row has room for %3 more.")
            .arg(name).arg(o.wanted).arg(o.free_blocks);
    case Status::Cut:
        return tr("%1 stopped after %2 of its %3 steps.").arg(name).arg(o.made).arg(o.wanted);
    }
    return {};
}

EffectRuns::EffectRuns(Project &project, HandEdit &hand, Clipboard &clipboard, Transport &transport, BlockRules &rules,
                       History &history, Cursor &cursor, RowState &rows, Replay &replay, PaintState &paint,
                       Playhead &playhead, EditorNotices &notices)
    : ProjectPart(project), hand_(hand),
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
    // The row record is copied once, so every LED of the block goes to the same box, port and
    // kind.
    const int row = cursor_.row;
    const RowRecord rec = model().rows[row];
    for (int l = 0; l < int(leds.size()); ++l) {
        const Rgb &c = leds[std::size_t(l)];
        // newblock runs before save_color because it sets cursor_.block to the block this LED
        // belongs to. A refusal at any LED returns false with the earlier LEDs already written.
        if (!hand_.newblock(c.r, c.g, c.b, l, type))
            return false;
        hand_.save_color(c.r, c.g, c.b, l, cursor_.block, rec.box, rec.port, row, rec.kind);
    }
    return true;
}

void EffectRuns::rotate_current(int dir, bool whole)
{
    // The gesture opens first, so the recolor or the new block below is one undo step.
    history_.begin_gesture();
    const int row = cursor_.row;
    // Nothing changes when block_count is below 2 or the cursor's block does not exist.
    if (tables().block_count[row] < 2 || !rules_.block_exists(row, cursor_.block))
        return;
    // The row's device entry wins; a negative entry falls back to the model's row type.
    const int type = rows_.device[row][0] >= 0 ? rows_.device[row][0] : model().rows[row].type;
    const RowRecord rec = model().rows[row];
    // Between 1 and 113 LEDs of the cursor's block are read, under the read lock.
    const int n = std::clamp(rec.led_count, 1, 113);
    std::vector<Rgb> leds(static_cast<std::size_t>(n));
    {
        ReadLock lock(project_.guard());
        for (int k = 0; k < n; ++k)
            leds[std::size_t(k)] = model().led(rec.box, rec.port, cursor_.block, k);
    }
    // whole passes dir to cycle_leds (3 forward, anything else backward). Otherwise rotate_rings
    // turns each ring of the device type (1 clockwise).
    if (whole)
        cycle_leds(leds, dir);
    else
        rotate_rings(leds, type, dir);
    // With add_object_ set, the playhead goes to the current block's right edge and the rotated
    // colours are written there as a new block. Otherwise the current block is recoloured in
    // place.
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
    // After write_block, cursor_.block is the new block, so the result is the block taken up for
    // editing in both cases.
    hand_.edit_block(cursor_.block, row);
}

EffectRuns::Outcome EffectRuns::check_fit(Effect effect, int steps, int lengths) const
{
    Outcome out;
    out.effect = effect;
    out.wanted = steps;
    const int row = cursor_.row;
    const BlockTables &t = tables();
    const int n = t.block_count[row];
    // Every step takes a block slot of the row.
    if (n + steps > kBlockSlots) {
        out.status = Status::RowFull;
        // Clamped at 0, so an overfull row reports no free blocks rather than a negative count.
        out.free_blocks = std::max(0, kBlockSlots - n);
        return out;
    }
    // Worked: zoom 1 gives 2 px per frame. Tempo 2 (28 lengths) at block_length 5 needs 140
    // frames, which is 280 px. free_frames rounds the free pixels down.
    const int pixels_per_frame = 2 * paint_.zoom;
    const int free_px = run_room(t, row, playhead_.x(), paint_.zoom).free_px;
    const int needed_frames = lengths * paint_.block_length;
    if (needed_frames * pixels_per_frame > free_px) {
        out.status = Status::NoRoom;
        out.needed_frames = needed_frames;
        out.free_frames = free_px / pixels_per_frame;
    }
    return out;
}

EffectRuns::Outcome EffectRuns::run_effect(Effect effect)
{
    const int row = cursor_.row;
    const int type = rows_.device[row][0] >= 0 ? rows_.device[row][0] : model().rows[row].type;
    // A row with no LED count is treated as 12 LEDs.
    const int n = std::max(1, model().rows[row].led_count > 0 ? model().rows[row].led_count : 12);
    const auto [step_count, lengths] = run_size(effect, n);
    Outcome out;
    out.effect = effect;
    out.wanted = step_count;
    // The checks run in order (busy, device type, fit) and only the first failure is reported;
    // wanted is already filled for describe.
    if (block_edit_active) {
        out.status = Status::Busy;
        return out;
    }
    if (!takes_effects(type)) {
        out.status = Status::NotForRow;
        return out;
    }
    // Nothing is made (no palette turned, no color drawn) for a run that
    // would not fit.
    out = check_fit(effect, step_count, lengths);
    if (out.status != Status::Done)
        return out;
    paint_.has_content = 1;
    // The draw is made on first need and seeded from the milliseconds since midnight; the
    // shared_ptr lets every copy of the lambda use one generator. A draw given by set_random_draw
    // is kept.
    if (!random_draw_) {
        auto rng = std::make_shared<QRandomGenerator>(quint32(QTime::currentTime().msecsSinceStartOfDay()));
        random_draw_ = [rng] { return int(rng->bounded(1 << 30)); };
    }
    auto rc = [this] { return random_color(random_draw_()); };

    std::vector<GenStep> steps;
    bool return_playhead = false;
    switch (effect) {
    // Wave and Pulse change generator_state_ and bring the playhead back to the run's start; the
    // other effects leave it after the last step.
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
        // Braced initialisers evaluate left to right, so c[0] is drawn first; Heap Up draws the
        // moving colour before the heap colour.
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
    // generating is saved and restored rather than cleared. While it is set, newblock opens no
    // gesture, so every step stays in the one begun above.
    const bool was = replay_.generating;
    replay_.generating = true;
    const int start = playhead_.x();
    rows_.first[row] = 1;
    // The plain length is kept so it can be restored after each step, including a step whose write
    // failed.
    const int block_length = paint_.block_length;
    for (const GenStep &step : steps) {
        // A wider step is made wide from the start, so the blocks after it
        // move along as they do for any block put in before them.
        paint_.block_length = block_length * step.width_factor;
        const bool written = write_block(step.leds, type);
        paint_.block_length = block_length;
        if (!written)
            break;
        ++out.made;
        // The playhead moves to the right edge of the step just written, so the next step starts
        // after it. Each step is committed and its row announced before the next one.
        const int i = cursor_.block;
        if (rules_.block_exists(row, i))
            playhead_.move(tables().block_x2[row][i]);
        paint_.unsaved_block = 0;
        rules_.commit(row);
        notices_.row_changed(row);
    }
    replay_.generating = was;
    if (return_playhead) {
        // When the playhead returns, the cursor points at the row's last block.
        cursor_.block = tables().block_count[row] - 1;
        playhead_.move(start);
    }
    clipboard_.fill_auto_clipboard();
    // Cut can only come from a write failing after every check passed.
    out.status = out.made == out.wanted ? Status::Done : Status::Cut;
    return out;
}

void EffectRuns::rotate_color(int dir)
{
    // dir goes to rotate_rings: 1 is clockwise, any other value counter-clockwise.
    rotate_current(dir, false);
}

void EffectRuns::cycle_color(int dir)
{
    // dir goes to cycle_leds: 3 turns forward, any other value backward.
    rotate_current(dir, true);
}

}  // namespace hd
