/*
 * Writes a generated effect's blocks into chosen timeline rows at the playhead, and turns a
 * refused attempt into a user message. apply() filters the asked rows, commits any pending block,
 * then checks every row's room and renders the runs before touching anything, so a refusal leaves
 * the timeline unchanged. Under the project's write lock it shifts later blocks right and writes
 * the new ones. After the lock it updates row records, markers, routes and selection and emits the
 * notices. begin_gesture plus will_change make the whole apply one undo step.
 */
#include "timeline/effect_apply.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <tuple>

#include "devices/catalogue.h"
#include "effects/effect_blocks.h"
#include "timeline/effect_runs.h"

namespace hd {

namespace {
// Translates in the "EffectApply" context, shared by every message of this file.
QString tr(const char *text)
{
    return QCoreApplication::translate("EffectApply", text);
}
}  // namespace

// Returns an empty string for Done, so callers can test for emptiness. Rows are shown 1-based and
// frame counts as seconds text.
QString EffectApply::describe(const QString &name, const Outcome &o)
{
    using Status = Outcome::Status;
    switch (o.status) {
    case Status::Done: return {};
    case Status::Busy:
        return tr("%1 was not applied: a block is being painted. Click an empty spot of the timeline to finish it "
                  "first.").arg(name);
    case Status::NoRows: return tr("%1 was not applied: no row with a device was chosen.").arg(name);
    case Status::NoRoom:
        return tr("%1 was not applied: it needs %2 s from the playhead, row %3 has only %4 s free before the end of "
                  "the timeline. A shorter length or an earlier playhead makes it fit.")
            .arg(name, EffectRuns::seconds_text(o.needed_frames))
            .arg(o.row + 1)
            .arg(EffectRuns::seconds_text(o.free_frames));
    case Status::RowFull:
        return tr("%1 was not applied: row %2 already holds the most blocks a row can have.").arg(name).arg(o.row + 1);
    case Status::Live:
        return tr("%1 follows the sound as it plays, so it is not written into the timeline. Turn on Live beside Play "
                  "to run it.").arg(name);
    }
    // Reached only for a status outside the listed cases; it reads like Done.
    return {};
}

EffectApply::EffectApply(Project &project, BlockRules &rules, History &history, Cursor &cursor, Selection &selection,
                         RowState &rows, PaintState &paint, TransportState &transport, Playhead &playhead,
                         EditorNotices &notices)
    : ProjectPart(project), rules_(rules), history_(history), cursor_(cursor), selection_(selection), rows_(rows),
      paint_(paint), transport_(transport), playhead_(playhead), notices_(notices)
{
}

// An out-of-range row yields a default Room. Free frames use integer division, so with 102 free
// pixels at 4 pixels per frame the row has 25 frames. Clamping block_count to kBlockSlots keeps
// free_blocks from going negative.
EffectApply::Room EffectApply::room(int row) const
{
    Room out;
    if (row < 0 || row >= kMaxRows)
        return out;
    const RunRoom room = run_room(tables(), row, playhead_.x(), paint_.zoom);
    out.start_x = room.start_x;
    out.free_frames = room.free_px / frame_px(paint_.zoom);
    out.free_blocks = std::max(0, kBlockSlots - std::min(tables().block_count[row], kBlockSlots));
    return out;
}

EffectApply::Outcome EffectApply::apply(const fx::EffectDecl &effect, const fx::ParamValues &values, int length,
                                        const std::vector<int> &asked, const fx::RigCanvas *canvas)
{
    using Status = Outcome::Status;
    Outcome out;
    // Live and Busy are refused before any row is looked at or changed.
    if (effect.live) {
        out.status = Status::Live;
        return out;
    }
    if (block_edit_active) {
        out.status = Status::Busy;
        return out;
    }
    std::vector<int> rows;
    // Only rows within the device rows that have LEDs and a row type are kept. Sorting and unique
    // then give each row asked twice a single plan.
    for (int r : asked)
        if (r >= 0 && r < std::min(tables().device_row_count, kMaxRows) && model().rows[r].led_count > 0 &&
            is_row_type(model().rows[r].type))
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty()) {
        out.status = Status::NoRows;
        return out;
    }
    // A zero or negative length is treated as one frame.
    length = std::max(1, length);
    // A block still being made counts as made before the effect goes in.
    rules_.commit_pending_rows();

    // Everything is checked and rendered before the first change.
    struct Plan {
        int row;
        Room room;
        const fx::EffectRun *run;
    };
    std::vector<Plan> plans;
    // (type, LEDs, room in blocks, row): rows alike share one run, except
    // over the canvas, where each row has its own place.
    std::map<std::tuple<int, int, int, int>, fx::EffectRun> runs;
    for (int r : rows) {
        const Room rm = room(r);
        // The first failing row, in ascending order, stops the whole apply and is reported in
        // out.row.
        if (rm.free_blocks < 1) {
            out.status = Status::RowFull;
            out.row = r;
            return out;
        }
        if (length > rm.free_frames) {
            out.status = Status::NoRoom;
            out.row = r;
            out.needed_frames = length;
            out.free_frames = rm.free_frames;
            return out;
        }
        const RowRecord &rec = model().rows[r];
        // The canvas layout is used only for spatial effects, and only when its LED count matches
        // the row's. Otherwise the type's layout or a line layout is used.
        const fx::LedLayout *placed = effect.spatial && canvas ? &canvas->row_layout(r) : nullptr;
        if (placed && placed->count() != rec.led_count)
            placed = nullptr;
        const auto key = std::make_tuple(rec.type, rec.led_count, rm.free_blocks, placed ? r : -1);
        auto it = runs.find(key);
        if (it == runs.end()) {
            const fx::LedLayout &shared = fx::led_layout(rec.type);
            // A line layout is built only when the type's shared layout has a different LED count
            // than the row.
            const fx::LedLayout own = shared.count() == rec.led_count ? fx::LedLayout{} : fx::line_layout(rec.led_count);
            const fx::LedLayout &layout = placed ? *placed : shared.count() == rec.led_count ? shared : own;
            fx::RunOptions o;
            o.length = length;
            o.max_blocks = rm.free_blocks;
            o.fades = rec.type != kKeyboardType;  // the keyboard shows each block at once
            fx::EffectRun run;
            fx::make_effect_run(effect, values, layout, o, run);
            it = runs.emplace(key, std::move(run)).first;
        }
        plans.push_back({r, rm, &it->second});
    }

    history_.begin_gesture();
    history_.will_change();  // the whole apply is one undo step
    const int px = frame_px(paint_.zoom);
    BlockTables &t = tables();
    std::vector<std::pair<int, RowRecord>> new_routes;
    {
        WriteLock lock(project_.guard());
        for (const Plan &p : plans) {
            const int r = p.row;
            const RowRecord &rec = model().rows[r];
            const int n = t.block_count[r];
            const int k = int(p.run->blocks.size());
            const int start = p.room.start_x;
            int i0 = n;
            // Slot 0 is skipped. i0 stays n when no block starts at or after the start x, and then
            // nothing is moved.
            for (int i = 1; i < n; ++i)
                if (t.block_x1[r][i] >= start) {
                    i0 = i;
                    break;
                }
            // Later blocks move only as far as needed to clear the run. Example: start 100, length
            // 25 and 4 px per frame end the run at 200. A first later block at 180 gives push 20,
            // every later block moves by 20, and their gaps stay as they were.
            const int push = i0 < n ? std::max(0, start + length * px - t.block_x1[r][i0]) : 0;
            // The later blocks, last first, k slots up and `push` right.
            for (int i = n - 1; i >= i0; --i) {
                t.block_x1[r][i + k] = t.block_x1[r][i] + push;
                t.block_x2[r][i + k] = t.block_x2[r][i] + push;
                t.block_motion[r][i + k] = t.block_motion[r][i];
                // Colors move with their block to the new slot, keyed by the row's box and port.
                model().put_colors(rec.box, rec.port, i + k, model().take_colors(rec.box, rec.port, i));
            }
            int x = start;
            // New blocks are laid end to end from the start x, each frames × px wide.
            for (int j = 0; j < k; ++j) {
                const fx::EffectRun::Block &b = p.run->blocks[std::size_t(j)];
                const int i = i0 + j;
                t.block_x1[r][i] = x;
                x += b.frames * px;
                t.block_x2[r][i] = x;
                t.block_motion[r][i] = b.motion ? 1 : 0;
                model().put_colors(rec.box, rec.port, i, b.colors);
            }
            t.block_count[r] = n + k;
            out.blocks += k;
            out.hold = std::max(out.hold, p.run->hold);
            // port_row is written under the lock, but route_known and send_row_route wait until
            // the lock is released.
            if (!rows_.route_known[r]) {
                model().port_row[rec.box][rec.port] = r;
                new_routes.emplace_back(r, rec);
            }
        }
    }
    for (const Plan &p : plans) {
        const int r = p.row;
        const RowRecord &rec = model().rows[r];
        rows_.device[r][1] = rec.box;
        rows_.device[r][2] = rec.port;
        for (int i = 0; i < kBlockSlots; ++i)
            selection_.selected[r][i] = 0;
        // Slots shifted, so marker widths are recomputed for the whole row: 2 for blocks 5 px wide
        // or less, else 5.
        for (int i = 1; i < t.block_count[r] && i < kBlockSlots; ++i)
            rows_.marker_width[r][i] = (t.block_x2[r][i] - t.block_x1[r][i]) <= 5 ? 2 : 5;
    }
    for (const auto &[r, rec] : new_routes) {
        rows_.route_known[r] = 1;
        notices_.send_row_route(r, rec.box, rec.port, rec.kind);
    }
    selection_.mode = 0;
    paint_.has_content = 1;
    transport_.end_dirty = 1;
    for (const Plan &p : plans)
        notices_.row_changed(p.row);
    // The cursor's block may no longer exist after the change. It falls back to the row's last
    // slot, never below 1.
    if (!rules_.block_exists(cursor_.row, cursor_.block))
        cursor_.block = std::max(1, t.block_count[cursor_.row] - 1);
    history_.begin_gesture();  // what follows is an edit of its own
    notices_.selection_changed();
    return out;
}

}  // namespace hd
