// The headless player: plays a saved project in a loop to the boxes of the
// stored controller layout, without a window, with the editor's own pieces:
// the project reader, the timeline transport (TimelineEditor) and the frame
// computation with its writers (FrameComputer). It hands the boxes to the
// editor when the editor asks the lighting service to let go of them, and
// takes them back when the editor has ended.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <vector>

#include "effects/effect.h"
#include "output/frame_computer.h"
#include "output/reports.h"
#include "player/player_settings.h"
#include "storage/project_db.h"
#include "timeline/frame_clock.h"
#include "timeline/model.h"

namespace hd {

class LiveRunner;
class TimelineEditor;

// Exit status of `halodraft --play`; usage errors are 2 like the editor's.
enum PlayerStatus : int {
    kPlayerOk = 0,
    kPlayerBadProject = 3,      // missing, unreadable or not a project file
    kPlayerNoLayout = 4,        // no completed controller layout is stored
    kPlayerNoBox = 5,           // no box of the layout answered
    kPlayerNothingToPlay = 6,   // no row of the file is on the stored layout
    kPlayerAlreadyRunning = 7,  // another player of this user runs
    kPlayerPortBusy = 8,        // the hand-over port is taken
    kPlayerBadLive = 9,         // --live names no effect that follows the sound
};

struct PlayerOptions {
    QString project;  // empty: [Player] project= of application.ini
    bool virtual_boxes = false;
    QString virtual_list;
    // A live effect to run from the sound instead of a project; empty:
    // [Player] live= of application.ini when no project was given.
    QString live;
    QString audio_file;  // the sound to follow; empty: the desktop's
};

// Where the editor's release arrives: 5489, or HALODRAFT_COMPANION_PORT when
// it holds a port number (tests run several players at once; 0 lets the
// system choose one, for measurements).
quint16 player_port();

// Runs the player to its end and returns the exit status. Needs a
// QCoreApplication and nothing of the GUI.
int run_player(const PlayerOptions &options);

class Player : public QObject {
    Q_OBJECT
public:
    // Plays into `project`, which must outlive the player; it is emptied
    // and refilled at every (re)load.
    explicit Player(Project &project, QObject *parent = nullptr);
    ~Player() override;

    // Checks the layout and reads the file. On failure returns the status and
    // says why in `message`.
    int prepare(const QString &project, QString *message);
    // Instead of a project: the live effect `effect` (id or name) on every
    // row of the layout, following `audio_file` or, when empty, the
    // desktop's sound. Checks the layout and the effect like prepare().
    int prepare_live(const QString &effect, const QString &audio_file, QString *message);
    bool live() const { return live_effect_ != nullptr; }
    // The project is read through a copy kept in the cache folder: when the
    // file is later gone or damaged, the copy of the last good read plays.
    // Empty: no copy is kept (tests of the plain path).
    void set_past_folder(const QString &folder) { past_folder_ = folder; }
    // Opens the boxes, builds the rows and starts playing; while the editor
    // runs it only waits. A failure ends the player through finished().
    void play();
    // The editor (process `editor_pid`, 0 when unknown) wants the boxes:
    // stop writing, close them, wait for it to end. When this returns the
    // boxes are closed.
    void release(qint64 editor_pid = 0);
    // Switch every driven port dark, close the boxes, finish with 0. While
    // the boxes are handed over they are left to the editor. A box that
    // cannot take its dark report within kStopBudgetMs is given up, and
    // said so.
    void stop();
    // SIGHUP: the layout and the project are read again, and playing goes
    // on without switching the ports off in between.
    void reload();

    bool paused() const { return paused_; }
    // Some writer could not finish within the stop budget: its thread must
    // not be waited for.
    bool writers_abandoned() const { return abandoned_; }

    // A stop ends within this, dark reports included, well inside the
    // service's 10 s stop timeout.
    static constexpr int kStopBudgetMs = 6000;

    // Lines the player writes: info to stdout, the rest to stderr; each
    // with its journal priority when that stream goes to the journal.
    enum class Priority { Error = 3, Warning = 4, Info = 6 };
    static void tell(Priority priority, const QString &line);
    // Says `line` and records it, with `state` (see player_state.h), in the
    // state file the editor shows.
    void report(const char *state, Priority priority, const QString &line);

signals:
    void finished(int status);

private:
    // Scan, rows, project; false with `message` when nothing can be played.
    // `keep_boxes`: the boxes stay open and the writers keep running, so no
    // port goes dark in between (a reload while playing).
    int load(QString *message, bool keep_boxes = false);
    // The project into data_, through the copy of the last good read.
    bool read_current(QString *message);
    void start_output(bool keep_boxes = false);
    // Whether an editor has the boxes: one that asked for them and still
    // runs, or the one holding the editor's lock.
    bool editor_running();

    void tick();
    void frame();
    // Live mode: starts the effect on the rows built; false with `message`
    // when the sound cannot start.
    bool start_live(QString *message);
    // The boxes go back and, `line` said, everything is tried again a
    // little later (boxes that may come back, a sound server that may
    // start).
    void wait_and_retry(const QString &line);
    void stop_live();
    // A box that stopped answering is opened again every few seconds, by
    // its own writer between frames, until frames reach it again.
    void box_lost(int box);
    void retry_lost_boxes();
    void forget_lost_boxes();
    void drop_waiting();
    void wait_writers();
    // wait_writers with a limit: the boxes whose writers have not finished
    // by `deadline_ms` (of stop_clock_).
    std::vector<int> wait_writers_until(qint64 deadline_ms);
    void post_off(const FrameComputer::Route &route);
    void start_output_threads();
    void stop_output_threads();
    void close_boxes();
    void check_editor();
    QString describe() const;

    Project &project_data_;
    QString project_;
    QString past_folder_;
    bool past_in_use_ = false;  // told once, until the file reads again
    std::vector<qint64> editors_;  // processes that asked for the boxes
    bool abandoned_ = false;
    QString settings_folder_;
    QString layout_path_;
    ProjectData data_;
    std::unique_ptr<FrameComputer> compute_;
    std::unique_ptr<TimelineEditor> editor_;
    const fx::EffectDecl *live_effect_ = nullptr;
    QString audio_file_;
    std::unique_ptr<LiveRunner> live_;
    // A thread per writer, as in the editor: a box's USB writes wait in the
    // kernel, so boxes on threads of their own are written side by side, and
    // a box whose writes hang holds up no other. The threads are the
    // player's own, so that the writers are set up before they start.
    bool threads_started_ = false;
    QTimer frame_timer_;
    QTimer editor_watch_;
    // While playing: an editor whose release never arrived still gets the
    // boxes once its lock is seen.
    QTimer editor_backstop_;
    QTimer box_retry_;
    QElapsedTimer stop_clock_;
    int mark_number_ = 0;  // of the last kMark posted to the writers
    bool lost_[kBoxNumbers] = {};
    FrameClock play_clock_;
    bool boxes_open_ = false;
    bool paused_ = false;
    bool started_once_ = false;
    int rows_ = 0;
    int played_rows_ = 0;  // rows of the layout the project has blocks on
    QString boxes_text_;
};

}  // namespace hd
