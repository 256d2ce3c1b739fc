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
#include <sched.h>

#include "app/globals.h"
#include "companion/notification_sync_event.h"
#include "output/cmd_compute.h"
#include "output/hid_port.h"
#include "output/keyboard_usb.h"
#include "output/sendcmdthread.h"
#include "platform/single_instance.h"
#include "player/release_listener.h"
#include "player/stop_signals.h"
#include "setup/catalogue.h"
#include "setup/controller_logic.h"
#include "setup/layout.h"
#include "setup/row_plan.h"
#include "timeline/editor.h"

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

void say(const QString &line)
{
    std::printf("halodraft: %s\n", qPrintable(line));
    std::fflush(stdout);
}

void complain(const QString &line)
{
    std::fprintf(stderr, "halodraft: %s\n", qPrintable(line));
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

QString player_settings_folder()
{
    // The same file name the editor computes its settings folder from.
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vk/HaloDraft/"),
                QStringLiteral("application"));
    return QFileInfo(s.fileName()).absolutePath();
}

QString stored_player_project(const QString &settings_folder)
{
    QSettings s(settings_folder + QStringLiteral("/application.ini"), QSettings::IniFormat);
    return s.value(QStringLiteral("Player/project")).toString().trimmed();
}

quint16 player_port()
{
    bool ok = false;
    const uint port = qEnvironmentVariable("HALODRAFT_COMPANION_PORT").toUInt(&ok);
    return ok && port <= 65535 ? quint16(port) : Notification_Sync_Event::kPort;
}

Player::Player(QObject *parent) : QObject(parent)
{
    frame_timer_.setTimerType(Qt::PreciseTimer);
    frame_timer_.setInterval(FrameClock::kFrameMs);
    connect(&frame_timer_, &QTimer::timeout, this, &Player::tick);
    editor_watch_.setInterval(kEditorPollMs);
    connect(&editor_watch_, &QTimer::timeout, this, &Player::check_editor);
    editor_backstop_.setInterval(kBackstopMs);
    connect(&editor_backstop_, &QTimer::timeout, this, [this] {
        if (!paused_ && SingleInstance::held(kEditorLockName))
            release();
    });
    for (int i = 0; i < kBoxes; ++i) {
        std::atomic<bool> &done = writer_done_[i];
        connect(&writer_threads_[i], &QThread::finished, &writer_threads_[i],
                [&done] { done.store(true, std::memory_order_release); }, Qt::DirectConnection);
    }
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
        complain(QStringLiteral("the keyboard stopped answering"));
        return;
    }
    complain(QStringLiteral("controller box %1 stopped answering: looking for it every %2 s")
                 .arg(box)
                 .arg(kBoxRetryMs / 1000));
    if (box < 0 || box >= kBoxNumbers)
        return;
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
            say(QStringLiteral("controller box %1 answers again").arg(n));
            continue;
        }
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
    // The writers' threads end before the writers and the boxes go.
    stop_output_threads();
    compute_.reset();
    close_boxes();
}

void Player::start_output_threads()
{
    for (int i = 0; i < kBoxes; ++i) {
        writer_done_[i].store(false);
        writer_threads_[i].start();
    }
    threads_started_ = true;
}

void Player::stop_output_threads()
{
    if (!threads_started_)
        return;
    for (int i = 0; i < kBoxes; ++i) {
        writer_threads_[i].quit();
        writer_threads_[i].wait();
        // QThread::wait synchronises through a futex that race checkers do
        // not see; the flag its last act sets makes the end visible, so that
        // whatever the thread read (the writer, its connections) is freed
        // after it, also in their eyes.
        while (!writer_done_[i].load(std::memory_order_acquire))
            QThread::yieldCurrentThread();
    }
    threads_started_ = false;
}

int Player::prepare(const QString &project, QString *message)
{
    project_ = project;
    settings_folder = player_settings_folder();
    controller_settings_path = settings_folder + QStringLiteral("/BoxInformatin.ini");
    layout_path_ = controller_settings_path;
    if (project_.isEmpty()) {
        *message = QStringLiteral("no project to play: give FILE.db, or set [Player] project= in %1")
                       .arg(settings_folder + QStringLiteral("/application.ini"));
        return kPlayerBadProject;
    }
    QString error;
    if (!read_project(project_, data_, &error)) {
        *message = QStringLiteral("cannot play %1: %2").arg(project_, error);
        return kPlayerBadProject;
    }
    if (read_layout_status(layout_path_) == 0) {
        *message = QStringLiteral("no controller layout is stored in %1: set up the boxes in the editor first")
                       .arg(layout_path_);
        return kPlayerNoLayout;
    }
    return kPlayerOk;
}

int Player::load(QString *message)
{
    // Everything from the files again: the editor may have changed the
    // layout or the project while it had the boxes.
    if (started_once_) {
        QString error;
        if (!read_project(project_, data_, &error)) {
            *message = QStringLiteral("cannot play %1: %2").arg(project_, error);
            return kPlayerBadProject;
        }
    }
    // The old writers are deleted with their threads stopped.
    forget_lost_boxes();
    stop_output_threads();
    compute_.reset();
    editor_.reset();
    {
        WriteLock lock(timeline_guard);
        tables().reset();
        tables().device_row_count = 0;
        model().clear_colors();
        model().reset_rows();
        model().zoom = 1;
    }
    compute_ = std::make_unique<cmd_compute>(nullptr, cmd_compute::WriterThreads::None);
    for (int i = 0; i < kBoxes; ++i) {
        // Nobody shows the sent colors here.
        compute_->writers[i]->preview = nullptr;
        compute_->writers[i]->moveToThread(&writer_threads_[i]);
    }
    start_output_threads();
    editor_ = std::make_unique<TimelineEditor>();
    cmd_compute *compute = compute_.get();
    connect(editor_.get(), &TimelineEditor::send_row_route, this,
            [compute](int row, int box, int port, int kind) { compute->set_row_route(row, box, port, kind); });
    // Told once per loss, as the editor tells it in its title bar; the other
    // boxes play on, and the lost one is looked for until it is back.
    connect(compute, &cmd_compute::send_box_lost, this, &Player::box_lost);

    // The boxes, as the editor's set-up finds them at start.
    SetupModel setup;
    const ScanOutcome outcome =
        scan_boxes(setup, layout_path_, [compute](int n) { return compute->writers[n]->open_box(n); });
    if (!outcome.conflict)
        add_stored_boxes(setup, layout_path_);
    setup.keyboard_found = keyboard_connected(settings_folder);
    if (read_layout_status(layout_path_) == 1)
        setup.keyboard_in_use = read_layout_keyboard(layout_path_);
    if (setup.keyboard_found && setup.keyboard_in_use)
        keyboard_start(settings_folder);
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
        store_planned_row(r, p);
        compute_->set_row_route(r, p.box, p.port, p.kind);
        editor_->set_route_known(r, 1);
        editor_->set_row_device(r, 0, p.type);
        ++r;
    }
    {
        WriteLock lock(timeline_guard);
        tables().device_row_count = r;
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

    // The project into those rows, as the editor opens a file.
    QStringList problems;
    const std::vector<int> loaded = apply_project(data_, &problems);
    for (const QString &p : problems)
        qCDebug(lcStorage) << "player:" << p;
    for (int row : loaded)
        editor_->rebuild_row(row);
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
    return QStringLiteral("playing %1 (%2 row%3) on %4")
        .arg(QDir::toNativeSeparators(project_))
        .arg(rows_)
        .arg(rows_ == 1 ? QString() : QStringLiteral("s"))
        .arg(boxes_text_);
}

void Player::play()
{
    if (SingleInstance::held(kEditorLockName)) {
        // The editor drives the boxes now; start once it has ended.
        paused_ = true;
        say(QStringLiteral("the editor runs: waiting for it to end before playing %1").arg(project_));
        editor_watch_.start();
        return;
    }
    start_output();
}

void Player::start_output()
{
    QString message;
    const int status = load(&message);
    if (status != kPlayerOk) {
        if (started_once_ && status == kPlayerNoBox) {
            // After a hand-over the boxes may come back later; look again
            // now and then, not at the pace of the editor watch, since each
            // look reads the whole project again.
            complain(message + QStringLiteral(": trying again"));
            paused_ = true;
            QTimer::singleShot(kBoxRetryMs, this, [this] {
                if (paused_ && !editor_watch_.isActive())
                    play();
            });
            return;
        }
        complain(message);
        emit finished(status);
        return;
    }
    started_once_ = true;
    paused_ = false;
    say(describe());
    play_clock_.start();
    frame_timer_.start();
    editor_backstop_.start();
}

void Player::tick()
{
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
    for (sendcmdthread *w : compute_->writers)
        w->drop_waiting();
}

void Player::wait_writers()
{
    if (!compute_)
        return;
    // A call queued behind everything posted so far: when it has run, each
    // writer has written (or dropped) every report of the frames sent.
    for (sendcmdthread *w : compute_->writers)
        QMetaObject::invokeMethod(w, [] {}, Qt::BlockingQueuedConnection);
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

void Player::release()
{
    if (paused_)
        return;
    frame_timer_.stop();
    editor_backstop_.stop();
    paused_ = true;
    forget_lost_boxes();
    // The editor wants the boxes now, not after the frames still waiting.
    drop_waiting();
    wait_writers();
    close_boxes();
    say(QStringLiteral("the editor took the boxes: waiting for it to end"));
    editor_watch_.start();
}

void Player::check_editor()
{
    if (SingleInstance::held(kEditorLockName))
        return;
    editor_watch_.stop();
    say(QStringLiteral("the editor has ended: taking the boxes back"));
    start_output();
}

void Player::stop()
{
    frame_timer_.stop();
    editor_watch_.stop();
    editor_backstop_.stop();
    forget_lost_boxes();
    if (!paused_ && compute_ && boxes_open_) {
        // Frames still waiting would only be switched off again; behind a
        // slow box they could keep the player from ending for a long time.
        drop_waiting();
        wait_writers();
        // The same switch-off the frame computation sends when a row goes
        // dark, for every row the player drives.
        for (int r = 0; r < rows_; ++r) {
            const cmd_compute::Route &route = compute_->row_route[r];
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
        wait_writers();
        close_boxes();
        say(QStringLiteral("stopped: every port is dark"));
    } else {
        say(QStringLiteral("stopped"));
    }
    emit finished(kPlayerOk);
}

int run_player(const PlayerOptions &options)
{
    const int cpu = settle_in_background();
    qCDebug(lcApp) << "player: runs on CPU" << cpu;
    hd::init_hid_backend(options.virtual_boxes ? &options.virtual_list : nullptr);

    Player player;
    const QString project =
        options.project.isEmpty() ? stored_player_project(player_settings_folder()) : options.project;
    QString message;
    const int prepared = player.prepare(project, &message);
    if (prepared != kPlayerOk) {
        complain(message);
        return prepared;
    }

    SingleInstance instance(kPlayerLockName);
    if (!instance.acquire()) {
        complain(QStringLiteral("a player already runs for this user"));
        return kPlayerAlreadyRunning;
    }

    ReleaseListener listener(Notification_Sync_Event::payload(Notification_Sync_Event::release_command()));
    const quint16 port = player_port();
    QString error;
    if (!listener.listen(port, &error)) {
        complain(QStringLiteral("cannot listen on 127.0.0.1:%1 for the editor (%2): is another lighting "
                                "service running?")
                     .arg(port)
                     .arg(error));
        return kPlayerPortBusy;
    }
    QObject::connect(&listener, &ReleaseListener::release_received, &player, &Player::release);

    StopSignals stop_signals;
    QObject::connect(&stop_signals, &StopSignals::stop_requested, &player, [&player](int number) {
        qCDebug(lcApp) << "player: signal" << number;
        player.stop();
    });

    int status = kPlayerOk;
    QObject::connect(&player, &Player::finished, qApp, [&status](int s) {
        status = s;
        QCoreApplication::exit(s);
    });
    // From the event loop, so a failure at the first scan ends it cleanly.
    QTimer::singleShot(0, &player, &Player::play);
    QCoreApplication::exec();
    return status;
}

}  // namespace hd
