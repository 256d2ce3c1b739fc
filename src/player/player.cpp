#include "player/player.h"
#include "app/logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QStandardPaths>

#include "app/globals.h"
#include "companion/companion_channel.h"
#include "effects/rig_canvas.h"
#include "live/live_runner.h"
#include "live/sound_source.h"
#include "output/frame_computer.h"
#include "output/hid_port.h"
#include "output/keyboard_usb.h"
#include "output/box_writer.h"
#include "platform/loopback_peer.h"
#include "platform/single_instance.h"
#include "player/player_state.h"
#include "player/release_listener.h"
#include "player/stop_signals.h"
#include "devices/catalogue.h"
#include "setup/controller_logic.h"
#include "setup/layout.h"
#include "setup/row_plan.h"
#include "timeline/timeline_editor.h"

namespace hd {

namespace {
// How often the player looks whether the editor still runs.
constexpr int kEditorPollMs = 500;
// Reading the editor's lock costs a file read; once in two seconds while
// playing is enough for a release message that got lost.
constexpr int kBackstopMs = 2000;
// How often the boxes are looked for when none answered after a hand-over.
constexpr int kBoxRetryMs = 5000;
const QString kEditorLockName = QStringLiteral("halodraft");
const QString kPlayerLockName = QStringLiteral("halodraft-player");

// Whether `fd` is the stream systemd connected to the journal: it then
// reads a "<N>" at the start of a line as the line's priority.
bool goes_to_journal(int fd)
{
    const QList<QByteArray> ids = qgetenv("JOURNAL_STREAM").split(':');
    struct stat st {};
    if (ids.size() != 2 || ::fstat(fd, &st) != 0)
        return false;
    bool ok_dev = false, ok_ino = false;
    const qulonglong dev = ids[0].toULongLong(&ok_dev), ino = ids[1].toULongLong(&ok_ino);
    return ok_dev && ok_ino && dev == qulonglong(st.st_dev) && ino == qulonglong(st.st_ino);
}

void say(const QString &line)
{
    Player::tell(Player::Priority::Info, line);
}

void complain(const QString &line)
{
    Player::tell(Player::Priority::Error, line);
}

// Keeps the calling thread, and every thread it starts from now on, on the
// CPU it runs on, scheduled as a batch task. Returns that CPU, or -1 when it
// could not be kept there.
int settle_in_background()
{
    // The player's threads mostly wait: for the frame timer, for USB. Woken
    // on whatever CPU is idle, each frame's hand-over from the timer's
    // thread to the writers' becomes a wake-up across CPUs, which costs more
    // than the frame's own work (on a virtual machine several times more).
    // On one CPU the same hand-overs are plain switches; the USB transfers
    // still run side by side, as a waiting thread needs no CPU.
    //
    // As a batch task, a writer that is woken does not preempt the timer's
    // thread while it still wakes the others: one switch per writer and
    // frame instead of two. A frame's work is a millisecond of 40, so the
    // later start costs no frame.
    //
    // Threads started later inherit both.
    int kept = sched_getcpu();
    if (kept >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(kept, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) {
            qCDebug(lcApp) << "player: stays on every CPU:" << std::strerror(errno);
            kept = -1;
        }
    }
    sched_param batch{};
    if (sched_setscheduler(0, SCHED_BATCH, &batch) != 0)
        qCDebug(lcApp) << "player: no batch scheduling:" << std::strerror(errno);
    return kept;
}

}  // namespace

quint16 player_port()
{
    bool ok = false;
    const uint port = qEnvironmentVariable("HALODRAFT_COMPANION_PORT").toUInt(&ok);
    return ok && port <= 65535 ? quint16(port) : CompanionChannel::kPort;
}

void Player::tell(Priority priority, const QString &line)
{
    static const bool journal_out = goes_to_journal(STDOUT_FILENO);
    static const bool journal_err = goes_to_journal(STDERR_FILENO);
    const bool info = priority == Priority::Info;
    FILE *stream = info ? stdout : stderr;
    const bool journal = info ? journal_out : journal_err;
    const QByteArray prefix = journal ? "<" + QByteArray::number(int(priority)) + ">" : QByteArray();
    // UTF-8 whatever the locale: the journal and terminals expect it.
    std::fprintf(stream, "%shalodraft: %s\n", prefix.constData(), line.toUtf8().constData());
    std::fflush(stream);
}

void Player::report(const char *state, Priority priority, const QString &line)
{
    tell(priority, line);
    PlayerState s;
    s.state = QString::fromLatin1(state);
    s.project = project_;
    s.message = line;
    s.pid = QCoreApplication::applicationPid();
    write_player_state(s);
}

bool Player::editor_running()
{
    editors_.erase(std::remove_if(editors_.begin(), editors_.end(), [](qint64 pid) { return !process_alive(pid); }),
                   editors_.end());
    return !editors_.empty() || SingleInstance::held(kEditorLockName);
}

Player::Player(Project &project, QObject *parent) : QObject(parent), project_data_(project)
{
    frame_timer_.setTimerType(Qt::PreciseTimer);
    frame_timer_.setInterval(FrameClock::kFrameMs);
    connect(&frame_timer_, &QTimer::timeout, this, &Player::tick);
    editor_watch_.setInterval(kEditorPollMs);
    connect(&editor_watch_, &QTimer::timeout, this, &Player::check_editor);
    editor_backstop_.setInterval(kBackstopMs);
    connect(&editor_backstop_, &QTimer::timeout, this, [this] {
        if (!paused_ && SingleInstance::held(kEditorLockName))
            release(0);
    });
    box_retry_.setInterval(kBoxRetryMs);
    connect(&box_retry_, &QTimer::timeout, this, &Player::retry_lost_boxes);
}

void Player::forget_lost_boxes()
{
    // A retry still waiting at a writer is dropped with its other commands
    // (drop_waiting); one that already ran finds nothing lost any more.
    box_retry_.stop();
    std::fill(std::begin(lost_), std::end(lost_), false);
}

void Player::box_lost(int box)
{
    if (box == kKeyboardBox) {
        report("playing", Priority::Warning, QStringLiteral("the keyboard stopped answering"));
        return;
    }
    if (box < 0 || box >= kBoxNumbers)
        return;
    // A box that opens but whose writes keep failing is lost again after
    // every look; it was told at the first loss and is still looked for.
    if (!lost_[box])
        report("playing", Priority::Warning, QStringLiteral("controller box %1 stopped answering: looking for it every %2 s")
                                                 .arg(box)
                                                 .arg(kBoxRetryMs / 1000));
    lost_[box] = true;
    if (!box_retry_.isActive())
        box_retry_.start();
}

void Player::retry_lost_boxes()
{
    if (paused_ || !compute_)
        return;
    for (int n = 0; n < kBoxNumbers; ++n) {
        if (!lost_[n])
            continue;
        if (box_answering(n)) {
            // The last look opened it, and frames reach it again.
            lost_[n] = false;
            report("playing", Priority::Info, QStringLiteral("controller box %1 answers again").arg(n));
            continue;
        }
        qCDebug(lcApp) << "player: looking for controller box" << n;
        WriterCommand reopen;
        reopen.kind = kReopenBox;
        reopen.a[0] = n;
        compute_->writers[n]->post(reopen);
    }
    if (std::none_of(std::begin(lost_), std::end(lost_), [](bool l) { return l; }))
        box_retry_.stop();
}

Player::~Player()
{
    frame_timer_.stop();
    stop_live();
    // The writers' threads end before the writers and the boxes go.
    stop_output_threads();
    compute_.reset();
    close_boxes();
}

void Player::start_output_threads()
{
    for (BoxWriter *w : compute_->writers)
        w->start_loop();
    threads_started_ = true;
}

void Player::stop_output_threads()
{
    if (!threads_started_ || !compute_)
        return;
    for (BoxWriter *w : compute_->writers)
        w->stop_loop();
    threads_started_ = false;
}

int Player::prepare(const QString &project, QString *message)
{
    project_ = project;
    settings_folder_ = player_settings_folder();
    layout_path_ = settings_folder_ + QStringLiteral("/BoxInformatin.ini");
    if (project_.isEmpty()) {
        *message = QStringLiteral("no project to play: give FILE.db, or set [Player] project= in %1")
                       .arg(settings_folder_ + QStringLiteral("/application.ini"));
        return kPlayerBadProject;
    }
    if (!read_current(message))
        return kPlayerBadProject;
    if (read_layout_status(layout_path_) == 0) {
        *message = QStringLiteral("no controller layout is stored in %1: set up the boxes in the editor first")
                       .arg(layout_path_);
        return kPlayerNoLayout;
    }
    return kPlayerOk;
}

int Player::prepare_live(const QString &effect, const QString &audio_file, QString *message)
{
    settings_folder_ = player_settings_folder();
    layout_path_ = settings_folder_ + QStringLiteral("/BoxInformatin.ini");
    const fx::EffectDecl *e = fx::find_effect(effect.toStdString());
    if (!e || !e->live) {
        QStringList names;
        for (const fx::EffectDecl &d : fx::effect_library())
            if (d.live)
                names << QString::fromStdString(d.id);
        *message = QStringLiteral("no live effect called \"%1\": the live effects are %2")
                       .arg(effect, names.join(QStringLiteral(", ")));
        return kPlayerBadLive;
    }
    if (read_layout_status(layout_path_) == 0) {
        *message = QStringLiteral("no controller layout is stored in %1: set up the boxes in the editor first")
                       .arg(layout_path_);
        return kPlayerNoLayout;
    }
    live_effect_ = e;
    audio_file_ = audio_file;
    return kPlayerOk;
}

bool Player::read_current(QString *message)
{
    QString error;
    if (past_folder_.isEmpty() || !QDir().mkpath(past_folder_)) {
        if (read_project(project_, data_, &error))
            return true;
        *message = QStringLiteral("cannot play %1: %2").arg(project_, error);
        return false;
    }
    // The file is read through a copy, so that the copy kept is exactly
    // what played, even when the file is replaced while it is read.
    const QString reading = past_folder_ + QStringLiteral("/player-reading.db");
    const QString past = past_folder_ + QStringLiteral("/player-project.db");
    const QString source = past_folder_ + QStringLiteral("/player-project.source");
    QFile::remove(reading);
    bool ok = false;
    // Only a regular file is copied: a pipe of that name would block.
    if (QFileInfo(project_).isFile() && QFile::copy(project_, reading)) {
        ok = read_project(reading, data_, &error);
        error.replace(reading, project_);
        if (ok) {
            QFile::remove(past);
            QFile::rename(reading, past);
            QFile record(source);
            if (record.open(QIODevice::WriteOnly | QIODevice::Truncate))
                record.write(project_.toUtf8());
        } else {
            QFile::remove(reading);
        }
    } else {
        // Missing or unreadable: the reader says which.
        ok = read_project(project_, data_, &error);
    }
    if (ok) {
        if (past_in_use_)
            report("playing", Priority::Info, QStringLiteral("%1 reads again: playing it").arg(project_));
        past_in_use_ = false;
        return true;
    }
    QFile record(source);
    const bool same = record.open(QIODevice::ReadOnly) && QString::fromUtf8(record.readAll()) == project_;
    QString past_error;
    if (same && read_project(past, data_, &past_error)) {
        if (!past_in_use_)
            report("playing", Priority::Warning,
                   QStringLiteral("cannot read %1 (%2): playing it as it was read on %3")
                       .arg(project_, error, QFileInfo(past).lastModified().toString(Qt::ISODate)));
        past_in_use_ = true;
        return true;
    }
    *message = QStringLiteral("cannot play %1: %2").arg(project_, error);
    return false;
}

int Player::load(QString *message, bool keep_boxes)
{
    // Everything from the files again: the editor may have changed the
    // layout or the project while it had the boxes. A file that cannot be
    // read leaves everything as it is.
    if (started_once_ && !live() && !read_current(message))
        return kPlayerBadProject;
    const int old_rows = rows_;
    FrameComputer::Route old_routes[kMaxRows];
    if (keep_boxes && compute_) {
        // Frames still waiting belong to the project being replaced.
        drop_waiting();
        wait_writers();
        for (int r = 0; r < old_rows; ++r)
            old_routes[r] = compute_->row_route[r];
    } else {
        keep_boxes = false;
        // The old writers are deleted with their threads stopped.
        forget_lost_boxes();
        stop_output_threads();
        compute_.reset();
    }
    editor_.reset();
    {
        WriteLock lock(project_data_.guard());
        project_data_.tables().reset();
        project_data_.tables().device_row_count = 0;
        project_data_.model().clear_colors();
        project_data_.model().reset_rows();
        project_data_.model().zoom = 1;
    }
    if (!keep_boxes) {
        compute_ = std::make_unique<FrameComputer>(project_data_, nullptr, FrameComputer::WriterThreads::None);
        // Nobody shows the sent colors here.
        for (BoxWriter *w : compute_->writers)
            w->preview = nullptr;
        start_output_threads();
    }
    editor_ = std::make_unique<TimelineEditor>(project_data_);
    FrameComputer *compute = compute_.get();
    connect(editor_.get(), &TimelineEditor::send_row_route, this,
            [compute](int row, int box, int port, int kind) { compute->set_row_route(row, box, port, kind); });
    if (!keep_boxes) {
        // Told once per loss, as the editor tells it in its title bar; the
        // other boxes play on, and the lost one is looked for until it is
        // back.
        connect(compute, &FrameComputer::send_box_lost, this, &Player::box_lost);
    }

    // The boxes, as the editor's set-up finds them at start. On a reload the
    // boxes that answer are not opened again: opening greets a box, which
    // switches its ports off.
    SetupModel setup;
    const ScanOutcome outcome = scan_boxes(setup, layout_path_, [compute, keep_boxes](int n) {
        if (keep_boxes && box_answering(n))
            return true;
        return compute->writers[n]->open_box(n);
    });
    if (!outcome.conflict)
        add_stored_boxes(setup, layout_path_);
    setup.keyboard_found = keyboard_connected(settings_folder_);
    if (read_layout_status(layout_path_) == 1)
        setup.keyboard_in_use = read_layout_keyboard(layout_path_);
    if (setup.keyboard_found && setup.keyboard_in_use && !keyboard_present())
        keyboard_start(settings_folder_);
    boxes_open_ = true;

    // The rows, as the editor builds them from the completed set-up.
    setup.complete(layout_path_, false);
    BoxRecord enabled[kMaxBoxes];
    for (int b = 0; b < kMaxBoxes; ++b) {
        if (!setup.is_found(b))
            continue;
        drop_unnamed_devices(setup.boxes[b]);
        enabled[b] = setup.boxes[b];
    }
    const RowPlan plan = plan_rows(enabled, setup.keyboard_in_use);
    int r = 0;
    for (const PlannedRow &p : plan.rows) {
        if (r >= kMaxRows)
            break;
        store_planned_row(project_data_, r, p);
        compute_->set_row_route(r, p.box, p.port, p.kind);
        editor_->set_route_known(r, 1);
        editor_->set_row_device(r, 0, p.type);
        ++r;
    }
    for (int gone = r; gone < old_rows; ++gone)
        compute_->set_row_route(gone, -1, -1, -1);
    {
        WriteLock lock(project_data_.guard());
        project_data_.tables().device_row_count = r;
    }
    rows_ = r;

    // Only a box that answered and carries a row of the layout counts.
    QStringList present;
    bool keyboard = false;
    for (int n = 0; n < kBoxNumbers; ++n) {
        bool carries = false;
        for (const PlannedRow &p : plan.rows)
            carries = carries || (p.type != kKeyboardType && p.box == n);
        if (carries && box_present[4][n])
            present << QString::number(n);
    }
    for (const PlannedRow &p : plan.rows)
        keyboard = keyboard || (p.type == kKeyboardType && keyboard_present());
    if (present.isEmpty() && !keyboard) {
        close_boxes();
        *message = QStringLiteral("no controller box of the layout in %1 answered").arg(layout_path_);
        return kPlayerNoBox;
    }
    boxes_text_ = present.isEmpty() ? QStringLiteral("the keyboard")
                                    : QStringLiteral("box%1 %2%3")
                                          .arg(present.size() > 1 ? QStringLiteral("es") : QString(),
                                               present.join(QStringLiteral(", ")),
                                               keyboard ? QStringLiteral(" and the keyboard") : QString());

    if (live()) {
        // No project: the live effect drives every row built.
        played_rows_ = r;
        return kPlayerOk;
    }

    // The project into those rows, as the editor opens a file.
    QStringList problems;
    const std::vector<int> loaded = apply_project(project_data_, data_, &problems);
    for (const QString &p : problems)
        qCDebug(lcStorage) << "player:" << p;
    for (int row : loaded)
        editor_->rebuild_row(row);
    played_rows_ = 0;
    bool played[kMaxRows] = {};
    {
        ReadLock lock(project_data_.guard());
        for (int row = 0; row < r; ++row) {
            played[row] = project_data_.tables().block_count[row] > 1;
            played_rows_ += played[row] ? 1 : 0;
        }
    }
    if (keep_boxes) {
        // Ports that nothing plays on any more are switched off (the frames
        // pass over a row without blocks); the others keep their light
        // until the next frame.
        for (int o = 0; o < old_rows; ++o) {
            bool kept = false;
            for (int n = 0; n < r && !kept; ++n)
                kept = played[n] && compute_->row_route[n].box == old_routes[o].box &&
                       compute_->row_route[n].port == old_routes[o].port &&
                       compute_->row_route[n].kind == old_routes[o].kind;
            if (!kept)
                post_off(old_routes[o]);
        }
    }
    // The file's copy is in the model now; a large project would otherwise
    // sit in memory twice for as long as the player runs.
    data_ = ProjectData{};
    malloc_trim(0);
    if (!editor_->pushstart()) {
        close_boxes();
        *message = QStringLiteral("nothing of %1 plays on the stored layout (%2 rows there)").arg(project_).arg(rows_);
        return kPlayerNothingToPlay;
    }
    return kPlayerOk;
}

QString Player::describe() const
{
    if (live())
        return QStringLiteral("live: %1 on %2 row%3 of %4, following %5")
            .arg(QString::fromStdString(live_effect_->name))
            .arg(played_rows_)
            .arg(played_rows_ == 1 ? QString() : QStringLiteral("s"))
            .arg(boxes_text_, QString::fromStdString(sound_source_name(audio_file_.toStdString())));
    return QStringLiteral("playing %1 (%2 row%3) on %4")
        .arg(QDir::toNativeSeparators(project_))
        .arg(played_rows_)
        .arg(played_rows_ == 1 ? QString() : QStringLiteral("s"))
        .arg(boxes_text_);
}

void Player::play()
{
    if (editor_running()) {
        // The editor drives the boxes now; start once it has ended.
        paused_ = true;
        report("paused", Priority::Info,
               QStringLiteral("the editor runs: waiting for it to end before playing %1").arg(project_));
        editor_watch_.start();
        return;
    }
    start_output();
}

void Player::start_output(bool keep_boxes)
{
    QString message;
    // The live loop sends through the writers load() may replace.
    stop_live();
    const int status = load(&message, keep_boxes);
    if (keep_boxes && status == kPlayerBadProject) {
        // Nothing was touched: what plays goes on.
        report("playing", Priority::Warning, message + QStringLiteral(": playing on what was read before"));
        frame_timer_.start();
        return;
    }
    if (status != kPlayerOk) {
        if (started_once_ && (status == kPlayerNoBox || status == kPlayerBadProject)) {
            // After a hand-over the boxes may come back later, and a file
            // being replaced may read again; look again now and then, not at
            // the pace of the editor watch, since each look reads the whole
            // project again.
            wait_and_retry(message + QStringLiteral(": trying again every %1 s").arg(kBoxRetryMs / 1000));
            return;
        }
        report("failed", Priority::Error, message);
        emit finished(status);
        return;
    }
    if (live() && !start_live(&message)) {
        // No sound yet (a desktop whose sound server starts after the
        // player, say): the boxes go back, and the sound is looked for now
        // and then, as lost boxes are.
        wait_and_retry(message + QStringLiteral(" Trying again every %1 s.").arg(kBoxRetryMs / 1000));
        return;
    }
    started_once_ = true;
    paused_ = false;
    report("playing", Priority::Info, describe());
    if (!live()) {
        play_clock_.start();
        frame_timer_.start();
    }
    editor_backstop_.start();
}

void Player::wait_and_retry(const QString &line)
{
    frame_timer_.stop();
    editor_backstop_.stop();
    close_boxes();
    report("waiting", Priority::Warning, line);
    paused_ = true;
    QTimer::singleShot(kBoxRetryMs, this, [this] {
        if (paused_ && !editor_watch_.isActive())
            play();
    });
}

bool Player::start_live(QString *message)
{
    std::vector<LiveRunner::Row> rows;
    for (int r = 0; r < rows_; ++r) {
        int type = 0;
        {
            ReadLock lock(project_data_.guard());
            type = project_data_.model().rows[r].type;
        }
        rows.push_back({r, live_effect_->spatial ? fx::LedLayout{} : fx::led_layout(type)});
    }
    if (live_effect_->spatial) {
        // Without the editor's device area, the devices stand side by side
        // in the order of their rows, left to right.
        std::vector<fx::PlacedDevice> placed;
        for (int r = 0; r < rows_; ++r) {
            ReadLock lock(project_data_.guard());
            placed.push_back({r, project_data_.model().rows[r].type, float(r) * 120.f, 0.f, 100.f, 100.f, 0});
        }
        fx::RigCanvas canvas;
        canvas.place(placed);
        for (LiveRunner::Row &row : rows)
            row.layout = canvas.row_layout(row.row);
    }
    live_ = std::make_unique<LiveRunner>(*compute_);
    std::string why;
    if (!live_->start(make_sound_source(audio_file_.toStdString()), *live_effect_, fx::default_values(*live_effect_), rows,
                      &why)) {
        live_.reset();
        *message = QString::fromStdString(why);
        return false;
    }
    return true;
}

void Player::stop_live()
{
    if (live_)
        live_->stop();
    live_.reset();
}

void Player::reload()
{
    if (paused_) {
        // Read anyway when the boxes come back.
        say(QStringLiteral("the layout and the project are read again once the boxes are back"));
        return;
    }
    if (!compute_)
        return;
    say(live() ? QStringLiteral("reading the layout again") : QStringLiteral("reading the layout and %1 again").arg(project_));
    frame_timer_.stop();
    start_output(true);
}

void Player::tick()
{
    if (live())
        return;  // the live loop sends
    // The editor's own catch-up, so the effect keeps the editor's speed.
    play_clock_.run_due([this] { frame(); });
}

void Player::frame()
{
    const int x = editor_->frame_timer();
    compute_->receive_frame(x);
}

void Player::drop_waiting()
{
    if (!compute_)
        return;
    for (BoxWriter *w : compute_->writers)
        w->drop_waiting();
}

void Player::wait_writers()
{
    wait_writers_until(-1);
}

std::vector<int> Player::wait_writers_until(qint64 deadline_ms)
{
    std::vector<int> late;
    if (!compute_)
        return late;
    // A mark queued behind everything posted so far: when it has run, each
    // writer has written (or dropped) every report of the frames sent. With
    // a deadline, a writer stuck on a box cannot keep the player from
    // ending.
    WriterCommand mark;
    mark.kind = kMark;
    mark.a[0] = ++mark_number_;
    for (BoxWriter *w : compute_->writers)
        w->post(mark);
    for (int i = 0; i < kBoxes; ++i) {
        const int left = deadline_ms < 0 ? -1 : int(std::max<qint64>(0, deadline_ms - stop_clock_.elapsed()));
        if (!compute_->writers[i]->wait_mark(mark.a[0], left))
            late.push_back(i);
    }
    return late;
}

void Player::post_off(const FrameComputer::Route &route)
{
    // The same switch-off the frame computation sends when a row goes dark.
    WriterCommand off;
    if (route.kind == kKeyboardKind) {
        off.kind = kKeyboardKind;
        off.a[0] = 0;
        off.a[1] = 1;
        off.a[2] = kKeyboardBox;
        compute_->writers[kKeyboardBox]->post(off);
    } else if (route.box >= 0 && route.box < kBoxNumbers && route.port >= 0) {
        off.kind = route.kind;
        off.a[0] = route.box;
        off.a[1] = route.port;
        off.a[2] = 1;
        compute_->writers[route.box]->post(off);
    }
}

void Player::close_boxes()
{
    if (!boxes_open_)
        return;
    for (int n = 0; n < kBoxNumbers; ++n)
        close_box(n);
    if (keyboard_present())
        keyboard_close();
    boxes_open_ = false;
}

void Player::release(qint64 editor_pid)
{
    if (editor_pid > 0 && std::find(editors_.begin(), editors_.end(), editor_pid) == editors_.end())
        editors_.push_back(editor_pid);
    if (paused_) {
        // Already let go (or waiting for boxes): the editor is watched now.
        if (!editor_watch_.isActive())
            editor_watch_.start();
        return;
    }
    frame_timer_.stop();
    stop_live();
    editor_backstop_.stop();
    paused_ = true;
    forget_lost_boxes();
    // The editor wants the boxes now, not after the frames still waiting.
    drop_waiting();
    wait_writers();
    close_boxes();
    report("paused", Priority::Info, QStringLiteral("the editor took the boxes: waiting for it to end"));
    editor_watch_.start();
}

void Player::check_editor()
{
    if (editor_running())
        return;
    editor_watch_.stop();
    say(QStringLiteral("the editor has ended: taking the boxes back"));
    start_output();
}

void Player::stop()
{
    stop_clock_.start();
    frame_timer_.stop();
    stop_live();
    editor_watch_.stop();
    editor_backstop_.stop();
    forget_lost_boxes();
    if (!paused_ && compute_ && boxes_open_) {
        // Frames still waiting would only be switched off again; behind a
        // slow box they could keep the player from ending for a long time.
        drop_waiting();
        std::vector<int> late = wait_writers_until(kStopBudgetMs / 2);
        // Every row the player drives, on the boxes whose writers are free.
        for (int r = 0; r < rows_; ++r) {
            const FrameComputer::Route &route = compute_->row_route[r];
            const int writer = route.kind == kKeyboardKind ? kKeyboardBox : route.box;
            if (std::find(late.begin(), late.end(), writer) == late.end())
                post_off(route);
        }
        late = wait_writers_until(kStopBudgetMs);
        if (late.empty()) {
            close_boxes();
            report("stopped", Priority::Info, QStringLiteral("stopped: every port is dark"));
        } else {
            // Waiting longer would let the service manager kill the player
            // with the other boxes' ports still lit, so those are dark now
            // and the late box is left as it is.
            abandoned_ = true;
            QStringList names;
            for (int w : late)
                names << (w == kKeyboardBox ? QStringLiteral("the keyboard") : QStringLiteral("controller box %1").arg(w));
            report("stopped", Priority::Warning,
                   QStringLiteral("stopped: %1 did not take the dark report within %2 s and may stay lit; every "
                                  "other port is dark")
                       .arg(names.join(QStringLiteral(", ")))
                       .arg(kStopBudgetMs / 1000));
        }
    } else {
        report("stopped", Priority::Info, QStringLiteral("stopped"));
    }
    emit finished(kPlayerOk);
}

int run_player(const PlayerOptions &options)
{
    const int cpu = settle_in_background();
    qCDebug(lcApp) << "player: runs on CPU" << cpu;
    hd::init_hid_backend(options.virtual_boxes ? &options.virtual_list : nullptr);

    // First, so that a second player neither reads anything nor overwrites
    // the state the running one reports.
    SingleInstance instance(kPlayerLockName);
    if (!instance.acquire()) {
        complain(QStringLiteral("a player already runs for this user"));
        return kPlayerAlreadyRunning;
    }

    // The player's project; the tables are on the heap, so the stack is fine.
    Project played;
    Player player(played);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        player.set_past_folder(cache + QStringLiteral("/halodraft"));
    const QString project =
        options.project.isEmpty() ? stored_player_project(player_settings_folder()) : options.project;
    const auto fail = [&player](int status, const QString &message) {
        player.report("failed", Player::Priority::Error, message);
        return status;
    };
    QString message;
    // A live effect given, or named in the settings when no project was
    // given, runs instead of a project.
    const QString live =
        !options.live.isEmpty() || !options.project.isEmpty() ? options.live : stored_player_live(player_settings_folder());
    const int prepared = live.isEmpty() ? player.prepare(project, &message)
                                        : player.prepare_live(live, options.audio_file, &message);
    if (prepared != kPlayerOk)
        return fail(prepared, message);

    ReleaseListener listener(CompanionChannel::payload(CompanionChannel::release_command()),
                             CompanionChannel::released_answer());
    const quint16 port = player_port();
    QString error;
    if (!listener.listen(port, &error))
        return fail(kPlayerPortBusy, QStringLiteral("cannot listen on 127.0.0.1:%1 for the editor (%2): is another "
                                                    "lighting service running?")
                                         .arg(port)
                                         .arg(error));
    // Direct: the editor is answered once the boxes are closed.
    QObject::connect(&listener, &ReleaseListener::release_received, &player, &Player::release, Qt::DirectConnection);

    StopSignals stop_signals;
    QObject::connect(&stop_signals, &StopSignals::stop_requested, &player, [&player](int number) {
        qCDebug(lcApp) << "player: signal" << number;
        player.stop();
    });
    QObject::connect(&stop_signals, &StopSignals::reload_requested, &player, &Player::reload);

    int status = kPlayerOk;
    QObject::connect(&player, &Player::finished, qApp, [&status](int s) {
        status = s;
        QCoreApplication::exit(s);
    });
    // From the event loop, so a failure at the first scan ends it cleanly.
    QTimer::singleShot(0, &player, &Player::play);
    QCoreApplication::exec();
    if (player.writers_abandoned()) {
        // A writer still blocked on its box would be waited for by the
        // teardown; the kernel closes the boxes as the process ends.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }
    return status;
}

}  // namespace hd
