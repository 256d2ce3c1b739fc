// The editor's one top-level window: builds every panel, wires the
// subsystems together and reacts to the user's commands.
//
// Its source is split by job:
//   mainwindow.cpp          construction, box-loss notices, the companion
//                           release, messages, painting, dragging the window
//   mainwindow_build.cpp    panels, buttons, captions, the connection table,
//                           the background play control and its dialog
//   mainwindow_rows.cpp     device rows: building, wiring, selecting, sizing,
//                           the enlarged LED editor
//   mainwindow_keys.cpp     the key map: which key runs which command
//   mainwindow_commands.cpp what buttons and timeline requests do: play,
//                           block length, functions, zoom, scroll, delete
//   mainwindow_project.cpp  New, Open, Save, the close question, the title
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

#include "storage/app_paths.h"
#include "setup/setup_model.h"
#include "effects/rig_canvas.h"
#include "live/live_runner.h"
#include "timeline/model.h"
#include "timeline/project.h"

class QComboBox;
class QLabel;
class QMessageBox;
class QTimer;
class QPushButton;
class QScrollArea;

namespace hd {

struct ProjectData;
class BackgroundPlayDialog;
class BackgroundPlayer;
class SetupView;
class DataProcessing;
class CompanionChannel;
class EditFan;
class TimeBar;
class TimeRuler;
class EditorBackdrop;
class EffectPanel;
class LiveRunner;
class HelpView;
class BusyOverlay;
class PaletteWidget;
class TitleStrip;
class CloseDialog;
class RowLabels;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Settings files under `paths`; without them, the per-user folder.
    // Works on a project of its own.
    explicit MainWindow(const AppPaths &paths, QWidget *parent = nullptr);
    // Works on `project`, which must outlive the window.
    MainWindow(Project &project, const AppPaths &paths, QWidget *parent = nullptr);
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Row table entry: box, port, controller kind, device type code, LED count.
    enum RowField { Box = 0, Port, Kind, Type, Leds };

    TimeBar *timebar() const { return timebar_; }
    TimeRuler *ruler() const { return ruler_; }
    QScrollArea *ruler_area() const { return ruler_area_; }
    QPushButton *play_button() const { return play_; }
    QLabel *click_shield(int i) const { return shields_[i]; }
    BusyOverlay *busy_overlay() const { return loading_; }
    PaletteWidget *palette() const { return palette_; }
    DataProcessing *storage() const { return storage_; }
    // Where the Open and Save dialogs start: ~/Documents/HaloDraft, made on demand.
    static QString project_folder();
    // The file dialogs; tests replace them. An empty answer means cancelled.
    std::function<QString(const QString &folder)> ask_save_path;
    std::function<QString(const QString &folder)> ask_open_path;
    QThread *storage_thread() const { return storage_thread_; }
    int zoom() const { return zoom_; }
    bool auto_add() const { return auto_add_; }
    QString play_picture() const { return play_picture_; }
    RowLabels *row_labels() const { return row_labels_; }
    CloseDialog *close_dialog() const { return close_dialog_; }
    HelpView *help() const { return help_; }
    QLabel *dimming_overlay() const { return overlay_; }
    QWidget *device_panel() const { return device_panel_; }
    EditorBackdrop *device_host() const { return device_host_; }
    QScrollArea *device_area() const { return device_area_; }
    QScrollArea *timeline_area() const { return timeline_area_; }
    QScrollArea *label_area() const { return label_area_; }
    QPoint drag_origin() const { return drag_origin_; }
    QComboBox *block_length_box() const { return block_time_; }
    EditFan *row_widget(int row) const;
    int row_field(int row, RowField f) const;
    int row_count() const { return row_count_; }
    int selected_row() const { return selected_row_; }
    // True while a device view is enlarged for LED editing.
    bool led_editor_open() const { return led_editor_open_; }
    int timeline_height() const { return timeline_height_; }
    SetupView *controller_view() const { return controller_view_; }
    TitleStrip *title_strip() const { return menu_; }
    // The player as a systemd user service, and its dialog while it is open.
    BackgroundPlayer *background_player() const { return background_player_; }
    BackgroundPlayDialog *background_dialog() const;
    const AppPaths &paths() const { return paths_; }
    // The project this window edits.
    Project &project() { return project_; }
    QString custom_color_path() const { return custom_color_path_; }
    QString fan_position_path() const { return fan_position_path_; }

    // The project file last saved or opened (empty for a new project).
    QString current_file() const { return current_file_; }
    // Whether the project differs from what was last saved or opened.
    bool is_modified() const;
    // What the title bar says: file name, "*" when modified.
    QString title_text() const;
    // A save or an open is running; the window takes no input meanwhile.
    bool busy() const { return saving_ || opening_; }
    // The message shown last (an error or a load report), while it is open.
    QMessageBox *message_box() const;

signals:
    void send_open_blockcolor(int count);
    void send_save(QString path);
    void send_open(QString path);
    void sendNotificationSyncEvent(QString text);
    // The title bar changed (file name or modified mark).
    void title_changed(QString text);

public slots:
    // Rows.
    void view_off();
    void set_device();
    void set_timewindow(int width);
    void set_devicewindow(int h);
    void receive_edit_fan(int row);
    void receive_block(int index, int row);
    void change_fan_size(int row, int mode);
    void receive_close_view(int row);
    void select_cmd(int row, int box, int port);
    void ini_fan_pos();
    void receive_mpoint(QPoint p);
    void receive_wave_color(int row, int v);
    void receive_bar(int row);
    void receive_allclicked();

    // Commands.
    void change_startimg();
    void send_block_value(int index);
    void select_btn();
    void slotMenu_New();
    void change_scrollbar_value(int x);
    void receive_wheel(int d);
    void change_timebar_size(int direction, int z);
    void receive_start_view();
    void receive_stop_view();
    void delete_function();
    void receive_frameselectionmove(int x);
    void start_view();
    void stop_view();
    // Project files.
    void slotMenu_Save();
    void slotMenu_Open();
    void deletedata();
    // A project file was read: its rows go into the timeline here.
    void receive_project();
    // Row r was loaded from a project file.
    void openproject(int row);
    // The storage worker's answers.
    void receive_saved(bool ok, QString path, QString reason);
    void receive_open_failed(QString path, QString reason);
    // Writes to a box that was there started failing during playback.
    void receive_box_lost(int box);

    // Scrolling.
    void scrollbar_valueX(int v);
    void scrollbar_valueY(int v);

    // Close path and panels.
    void message_dialog();
    void closeandexport(int code);
    void close_window();
    void slotMenu_help();
    void editfocus(bool focused);
    // A second start of the editor asked this one to come forward.
    void raise_from_second_start();
    // Background play: its state in the title strip, and its dialog.
    void show_background_state();
    void open_background_dialog();

    // Menus and shortcuts.
    // window_menus.cpp: the menus and the keys they share with the key map
    // (one table), Open Recent, About; mainwindow_keys.cpp: the edit
    // commands and the playhead keys; mainwindow_tooltips.cpp: the buttons'
    // tooltips.
    void build_menus();
    void apply_tooltips();
    // Save to a file chosen now, whether or not the project has one.
    void slotMenu_SaveAs();
    // Opens `path` as Open does (asking first about unsaved changes).
    void open_file(const QString &path);
    // Opens `path` once the rows are built: now, or when the set-up is done.
    void open_when_ready(const QString &path);
    void edit_undo();
    void edit_redo();
    void edit_copy();
    void edit_paste();
    void edit_delete();
    // Selects every block of the current row, as a band across it would.
    void select_row_blocks();
    void zoom_in();
    void zoom_out();
    void zoom_whole();
    // The playhead to the start of the timeline, or to the end of the content.
    void playhead_home();
    void playhead_end();
    void show_about();
    // The effect library's panel (Ctrl+E), made on first use.
    void show_effect_panel();
    EffectPanel *effect_panel() const { return effect_panel_; }
    // Every LED where its picture sits in the device area, for effects
    // over the whole rig; rebuilt when the panel opens and when a picture
    // is moved or turned.
    const fx::RigCanvas &rig() const { return rig_; }
    void refresh_rig();
    // Turns a row's small picture a quarter clockwise, and keeps it so.
    void turn_picture(int row);
    // Live mode (the Live toggle beside Play): a live effect follows the
    // sound on the chosen rows instead of the timeline. go_live starts (or
    // changes) it; false, with the reason in the status line, when the
    // sound cannot start. Play stops it, and so does stop_live, after which
    // the devices show the timeline again.
    bool go_live(const fx::EffectDecl &effect, const fx::ParamValues &values, const std::vector<int> &rows);
    void stop_live();
    bool live() const;
    QPushButton *live_button() const { return live_button_; }
    // The sound live effects follow: a file (--audio-file), or, when empty,
    // what the desktop plays.
    void set_audio_file(const QString &path) { audio_file_ = path; }
    // The About box while it is open.
    QMessageBox *about_box() const;
    // The projects opened or saved last, newest first.
    QStringList recent_files() const;
    void clear_recent_files();

protected:
    // The window manager's close request goes through the close dialog.
    void closeEvent(QCloseEvent *event) override;
    // The key map: keys of the main window reach it here unless a dialog,
    // a text field or a running save or open has them.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    // The panels follow the window's size; size and place are kept for
    // the next start.
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;

private:
    MainWindow(std::unique_ptr<Project> owned, Project *given, const AppPaths &paths, QWidget *parent);

    // What runs once the close dialog was answered, or once a save ended.
    enum class Then { Nothing, Close, New, Open };

    bool key_press(QKeyEvent *e);
    bool key_release(QKeyEvent *e);
    // Also tells the palette, which then leaves the selected blocks alone.
    void set_led_editor_open(bool open);
    void ask_then(Then then);
    void run(Then then);
    bool save_then(Then then);
    void open_with_dialog();
    void show_message(const QString &text);
    void mark_saved_state();
    void refresh_title();
    void build_panels();
    void build_buttons();
    // Places every panel for the window's size: at 1200 x 800 the layout of
    // the fixed window; more width goes to the device area and the
    // timeline, more height to both, less height is taken from the device
    // area, whose neighbours then scroll.
    void relayout();
    // Whether the timeline and its labels need to scroll for the rows.
    void fit_timeline_scrolling();
    // The width the device pictures flow into: the area's, at least the
    // fixed window's 800.
    int device_panel_width() const;
    void store_geometry();
    void enlarge_row(int row);
    void scroll_to_row(int row);
    void scroll_now(int row);
    void wire_row(EditFan *fan);
    int kind_of_box(int box) const;
    void set_row_count_locked(int rows);
    void set_play_picture(const QString &picture);
    void follow_playhead(bool right);
    void start_new_project();
    void send_synccommand();
    // The effect buttons work only while the current row's device takes
    // effects; on the keyboard row they are disabled and say why.
    void refresh_effect_buttons();

    // Row table, -1 at construction.
    int rows_[kMaxRows][5];
    EditFan *fans_[kMaxRows] = {};
    int box_kind_[16];
    int row_count_ = 0;
    int zoom_ = 1;
    int timeline_height_ = 175;
    int selected_row_ = -1;
    int last_selected_row_ = -1;
    int selected_count_ = 0;
    bool first_build_done_ = false;
    std::uint8_t new_project_ = 0;
    std::uint8_t help_shown_ = 0;
    Then asked_ = Then::Nothing;       // what the close dialog's answer continues with
    Then after_save_ = Then::Nothing;  // what a successful save continues with
    bool closing_ = false;
    bool opening_ = false;
    QString current_file_;
    QString opening_path_;
    QElapsedTimer opening_clock_;  // for the trace of how long an open took
    std::uint64_t saved_fingerprint_ = 0;
    std::uint64_t saving_fingerprint_ = 0;
    bool modified_shown_ = false;
    QTimer *title_timer_ = nullptr;
    QPointer<QMessageBox> message_;  // deleted on close; the pointer follows
    QString box_notice_;             // the last box that stopped, while it is shown
    QTimer *notice_timer_ = nullptr;
    // A press on a picture scrolls the panel only once no second press of a
    // double-click can follow: scrolling at once moved another device under
    // the pointer, which then got the double-click.
    QTimer *scroll_timer_ = nullptr;
    int scroll_row_ = -1;
    bool after_picture_press_ = false;
    bool led_editor_open_ = false;
    QPoint view_memory_{-1, -1};
    int scroll_memory_v_ = 0;
    int scroll_memory_h_ = 0;
    QPoint desktop_center_;

    SetupView *controller_view_ = nullptr;
    QThread *storage_thread_ = nullptr;
    CompanionChannel *companion_ = nullptr;
    DataProcessing *storage_ = nullptr;

    TitleStrip *menu_ = nullptr;
    BackgroundPlayer *background_player_ = nullptr;
    QPointer<BackgroundPlayDialog> background_dialog_;  // deleted on close
    QScrollArea *left_area_ = nullptr;  // the buttons' panel, scrolled when the window is low
    QWidget *left_panel_ = nullptr;
    QScrollArea *palette_area_ = nullptr;
    QScrollArea *setup_area_ = nullptr;  // holds the set-up, scrolled in a small window
    QString window_settings_path_;     // window.ini: the window's size and place
    QTimer *geometry_timer_ = nullptr;
    QScrollArea *device_area_ = nullptr;
    QWidget *device_panel_ = nullptr;
    EditorBackdrop *device_host_ = nullptr;
    QScrollArea *ruler_area_ = nullptr;
    QWidget *ruler_panel_ = nullptr;
    QScrollArea *timeline_area_ = nullptr;
    QWidget *timeline_panel_ = nullptr;
    TimeBar *timebar_ = nullptr;
    QScrollArea *label_area_ = nullptr;
    QWidget *label_panel_ = nullptr;
    RowLabels *row_labels_ = nullptr;
    HelpView *help_ = nullptr;
    EffectPanel *effect_panel_ = nullptr;
    fx::RigCanvas rig_;
    int picture_turn_[kMaxRows] = {};  // degrees clockwise, with the positions
    QPushButton *play_ = nullptr;
    QPushButton *live_button_ = nullptr;
    std::unique_ptr<LiveRunner> live_;
    const fx::EffectDecl *live_effect_ = nullptr;  // the last one run
    fx::ParamValues live_values_;
    QString audio_file_;
    // The Live toggle: on with the effect panel's live effect (or the last
    // one run, or Spectrum bars) on the chosen rows (or all), off again.
    void toggle_live();
    // The effect panel's settings changed: a running live effect follows.
    void follow_panel_live();
    std::vector<LiveRunner::Row> live_rows(const fx::EffectDecl &effect, const std::vector<int> &rows);
    QComboBox *block_time_ = nullptr;
    QLabel *overlay_ = nullptr;
    QLabel *shields_[2] = {};
    CloseDialog *close_dialog_ = nullptr;
    // Set when the window made its project itself; before project_, which
    // may refer to it.
    std::unique_ptr<Project> owned_project_;
    Project &project_;
    AppPaths paths_;
    QString custom_color_path_;
    QString fan_position_path_;
    QPixmap background_;
    TimeRuler *ruler_ = nullptr;
    BusyOverlay *loading_ = nullptr;
    PaletteWidget *palette_ = nullptr;
    bool auto_add_ = true;
    QString play_picture_;
    bool saving_ = false;
    std::uint8_t moved_by_key_ = 0;
    int key_scroll_ = 0;
    bool window_drag_ = false;
    bool system_move_tried_ = false;
    QPoint drag_origin_;
    QPoint window_at_press_;

    // Menus and shortcuts.
    // Runs the command whose key this is; false when no command has it.
    bool run_shortcut(QKeyEvent *e);
    // `ask`: choose the file even when the project has one (Save As).
    bool save_then(Then then, bool ask);
    void remember_file(const QString &path);
    void fill_recent_menu();
    void zoom_step(bool in);
    void playhead_to(int x);
    QPointer<QMessageBox> about_;  // deleted on close
    QString open_target_;          // the file the next Open takes instead of asking
    QMenu *recent_menu_ = nullptr;
    // Whether the timeline was in multi-selection before Ctrl went down: a
    // Ctrl that turns out to be part of Ctrl+S does not start one.
    std::uint8_t selection_before_ctrl_ = 0;
};

}  // namespace hd
