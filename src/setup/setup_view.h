// The controller set-up view: scans for controller boxes, shows a tile per
// box found, and lets the user drag devices from the box's device list onto
// its five ports. "Done" stores the layout and hands over to the main window,
// which builds the device rows when controller_close() arrives.
#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

#include "storage/app_paths.h"
#include "output/hid_port.h"
#include "setup/controller_logic.h"
#include "setup/setup_model.h"
#include "timeline/project.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QThread;

namespace hd {

class ControllerBox;
class BoxWriter;
class WarningView;

class SetupView : public QWidget {
    Q_OBJECT
public:
    // Builds the view at (50, 50) in 1100 x 700 and runs the first scan.
    // The layout is stored in `paths.controller_settings_path`; the rows go
    // into `project`, which must outlive the view.
    SetupView(Project &project, const AppPaths &paths, QWidget *parent = nullptr);
    ~SetupView() override;

    // What the set-up knows: boxes, kinds, enabled flags, ports, counts.
    SetupModel &setup() { return setup_; }
    const SetupModel &setup() const { return setup_; }

    ControllerBox *tile(int slot) const;
    QCheckBox *check_box(int slot) const;
    QPushButton *port_button(int port) const;  // 1..5; null before a box is found
    QScrollArea *list_panel(int kind) const;   // kinds 0, 1, 2, 4; null otherwise
    QPushButton *list_button(int kind, int index) const;  // null when not shown
    WarningView *warning_panel() const { return warning_; }
    QLabel *cover() const { return cover_; }
    QLabel *port_area() const { return port_area_; }
    QPushButton *done_button() const { return done_; }
    QLabel *drag_picture() const { return drag_picture_; }
    BoxWriter *writer(int box) const;
    // The keyboard part: shown when the scan found a keyboard or the stored
    // layout has its row; null before that.
    QLabel *keyboard_picture() const { return keyboard_picture_; }
    QCheckBox *keyboard_check() const { return keyboard_check_; }
    QLabel *keyboard_caption() const { return keyboard_caption_; }

    int selected_slot() const { return selected_slot_; }
    int previous_slot() const { return previous_slot_; }
    int selected_port() const { return selected_port_; }  // 1..5, -1 = none
    int current_kind() const { return current_kind_; }
    int current_box() const { return current_box_; }
    const PortDrag &drag() const { return drag_; }
    bool done_pressed() const { return done_pressed_; }
    bool message_shown() const { return message_shown_; }

public slots:
    void edit_box(int slot);
    void setting_complete();
    // The completion at start-up from the stored layout: builds the rows
    // like Done but never rewrites the stored layout.
    void complete_stored_layout();
    void flash_cmd();
    void set_check(int state);
    void rescan_function();
    void button_status();
    void show_list_view();
    void choose_device_num();
    void choose_device_box();
    void released_device_num();
    // "Try virtual boxes": the rest of the run uses the virtual boxes.
    void try_virtual_boxes();

public:
    // How the scan learns why nothing was found; tests stand in for the bus.
    void set_access_check(std::function<AccessReport()> check) { access_check_ = std::move(check); }
    // Called before a rescan or Done opens or writes to a box: whoever
    // drives the boxes beside the editor must have let go by then. The scan
    // at construction comes after the caller's own hand-over.
    void set_box_handover(std::function<void()> handover) { box_handover_ = std::move(handover); }

signals:
    void controller_close();
    void virtual_boxes_chosen();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    void finish(bool write_layout);
    void hand_over_boxes();
    void build_lists();
    void build_port_buttons();
    void add_tile(int slot);
    void select_slot(int slot);
    void refresh_ports();
    void light(int box, int port, bool on);
    void lights_off(int slot);
    void hide_lists();
    void show_message(const QString &text);
    int list_entry_at(const QPoint &p) const;
    void update_port_hover(const QPoint &p);
    void restack();
    void show_keyboard_part();

    Project &project_;
    AppPaths paths_;
    SetupModel setup_;
    std::function<AccessReport()> access_check_;
    std::function<void()> box_handover_;

    BoxWriter *writers_[kMaxBoxes] = {};
    QThread *threads_[kMaxBoxes] = {};

    QLabel *cover_ = nullptr;
    QPushButton *done_ = nullptr;
    WarningView *warning_ = nullptr;
    QLabel *port_area_ = nullptr;
    QLabel *drag_picture_ = nullptr;
    ControllerBox *tiles_[kMaxBoxes] = {};
    QCheckBox *checks_[kMaxBoxes] = {};
    QPushButton *ports_[5] = {};
    QScrollArea *lists_[5] = {};  // by kind; kind 3 has none
    QLabel *keyboard_picture_ = nullptr;
    QLabel *keyboard_caption_ = nullptr;
    QCheckBox *keyboard_check_ = nullptr;
    bool keyboard_choice_read_ = false;  // the stored choice is taken once

    int selected_slot_ = -1;
    int previous_slot_ = -1;
    int current_kind_ = -1;
    int current_box_ = 0;
    int selected_port_ = -1;
    int pressed_entry_ = 0;  // list picture under the last press
    QPoint press_point_;
    QPoint release_point_;
    PortDrag drag_;
    bool message_shown_ = false;
    bool lists_marked_shown_ = false;
    bool done_pressed_ = false;
    bool forwarding_hover_ = false;
};

}  // namespace hd
