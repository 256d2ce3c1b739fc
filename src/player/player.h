// The headless player: plays a saved project in a loop to the boxes of the
// stored controller layout, without a window, with the editor's own pieces:
// the project reader, the timeline transport (TimelineEditor) and the frame
// computation with its writers (cmd_compute). It hands the boxes to the
// editor when the editor asks the lighting service to let go of them, and
// takes them back when the editor has ended.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

#include "output/reports.h"
#include "storage/project_db.h"
#include "timeline/frame_clock.h"
#include "timeline/model.h"

namespace hd {

class cmd_compute;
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
};

struct PlayerOptions {
    QString project;  // empty: [Player] project= of application.ini
    bool virtual_boxes = false;
    QString virtual_list;
};

// The settings folder the editor uses (…/Vk/HaloDraft).
QString player_settings_folder();
// [Player] project= of application.ini in `settings_folder`; empty when unset.
QString stored_player_project(const QString &settings_folder);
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
    explicit Player(QObject *parent = nullptr);
    ~Player() override;

    // Checks the layout and reads the file. On failure returns the status and
    // says why in `message`.
    int prepare(const QString &project, QString *message);
    // Opens the boxes, builds the rows and starts playing; while the editor
    // runs it only waits. A failure ends the player through finished().
    void play();
    // The editor wants the boxes: stop writing, close them, wait for it to end.
    void release();
    // Switch every driven port dark, close the boxes, finish with 0. While
    // the boxes are handed over they are left to the editor.
    void stop();

    bool paused() const { return paused_; }

signals:
    void finished(int status);

private:
    // Scan, rows, project; false with `message` when nothing can be played.
    int load(QString *message);
    void start_output();
    void tick();
    void frame();
    // A box that stopped answering is opened again every few seconds, by
    // its own writer between frames, until frames reach it again.
    void box_lost(int box);
    void retry_lost_boxes();
    void forget_lost_boxes();
    void drop_waiting();
    void wait_writers();
    void start_output_threads();
    void stop_output_threads();
    void close_boxes();
    void check_editor();
    QString describe() const;

    QString project_;
    QString layout_path_;
    ProjectData data_;
    std::unique_ptr<cmd_compute> compute_;
    std::unique_ptr<TimelineEditor> editor_;
    // A thread per writer, as in the editor: a box's USB writes wait in the
    // kernel, so boxes on threads of their own are written side by side, and
    // a box whose writes hang holds up no other. The threads are the
    // player's own, so that the writers are set up before they start.
    QThread writer_threads_[kBoxes];
    std::atomic<bool> writer_done_[kBoxes] = {};  // set by each thread as it ends
    bool threads_started_ = false;
    QTimer frame_timer_;
    QTimer editor_watch_;
    // While playing: an editor whose release never arrived still gets the
    // boxes once its lock is seen.
    QTimer editor_backstop_;
    QTimer box_retry_;
    bool lost_[kBoxNumbers] = {};
    FrameClock play_clock_;
    bool boxes_open_ = false;
    bool paused_ = false;
    bool started_once_ = false;
    int rows_ = 0;
    QString boxes_text_;
};

}  // namespace hd
