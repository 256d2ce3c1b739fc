/*
 * Runs the controller set-up window, where the user assigns a device to each port of each
 * controller box. Construction starts one writer thread per box, builds the device lists and
 * scans; the scan adds a tile per found or stored box, or shows the warning when it fails. Picking
 * a tile selects a box, pressing a port lights it and shows the device list of that box's kind,
 * and press, move and release drag a picture between the list and the ports through drag_ and
 * decide_drop. Done completes the layout, turns the lights off, stores the row count and closes
 * when there are rows. selected_slot_, current_box_, current_kind_ and selected_port_ hold the
 * current choice that all of these steps read.
 */
#include "setup/setup_view.h"
#include "app/logging.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QThread>

#include "app/globals.h"
#include "output/keyboard_usb.h"
#include "output/box_writer.h"
#include "devices/catalogue.h"
#include "setup/controller_box.h"
#include "setup/warning_view.h"
#include "timeline/model.h"

namespace hd {

namespace {

// Red wires from each port's plug on the controller picture (at (350, 220))
// to its button, port 1 first.
const QVector<QPoint> kWires[5] = {
    {{640, 448}, {640, 474}, {715, 474}, {715, 500}},
    {{515, 448}, {515, 474}, {535, 474}, {535, 500}},
    {{390, 448}, {390, 474}, {355, 474}, {355, 500}},
    {{390, 242}, {390, 200}, {345, 200}, {345, 160}},
    {{525, 242}, {525, 160}},
};

const QRect kControllerPicture(350, 220, 329, 250);

// The keyboard part, right of port 5, clear of the device lists.
const QRect kKeyboardPicture(650, 30, 120, 120);
const QRect kKeyboardCheck(615, 75, 30, 30);
const QRect kKeyboardCaption(600, 152, 220, 22);

// Shared by every box check box and the keyboard check box, so they show the same pair of radio
// pictures.
QString check_style()
{
    return QStringLiteral(
               "QCheckBox{background:transparent;}"
               "QCheckBox::indicator{width:16px;height:16px;}"
               "QCheckBox::indicator:checked{image:url(%1);}"
               "QCheckBox::indicator:unchecked{image:url(%2);}")
        .arg(image_path(QStringLiteral("Images/radio_checked.png")),
             image_path(QStringLiteral("Images/radio_uncheck.png")));
}

}  // namespace

SetupView::SetupView(Project &project, const AppPaths &paths, QWidget *parent)
    : QWidget(parent), project_(project), paths_(paths)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setGeometry(50, 50, 1100, 700);
    setMouseTracking(true);

    // The writers must exist before flash_cmd below, whose open callback calls
    // writers_[n]->open_box. Each writer is moved to a thread of its own, and the destructor stops
    // and deletes both.
    for (int i = 0; i < kMaxBoxes; ++i) {
        writers_[i] = new BoxWriter(project_);
        writers_[i]->box_index = i;
        threads_[i] = new QThread;
        writers_[i]->moveToThread(threads_[i]);
        threads_[i]->start();
    }

    // Larger than the window so it covers it completely; show_message shows it and a scan without
    // a message hides it.
    cover_ = new QLabel(this);
    cover_->setGeometry(0, 0, 1200, 800);
    cover_->setStyleSheet(QStringLiteral("background-color:rgba(40,40,40,100%)"));

    done_ = new QPushButton(tr("Done"), this);
    done_->setObjectName(QStringLiteral("donebtn"));
    done_->setGeometry(950, 610, 100, 40);
    done_->setFont(QFont(QStringLiteral("Arial"), font_size(12, 15)));
    done_->setFocusPolicy(Qt::NoFocus);
    done_->setStyleSheet(QStringLiteral(
        "QPushButton{background-color:rgb(70,70,70);color:white;border:1px solid rgb(100,100,100);border-radius:4px;}"
        "QPushButton:hover{background-color:rgb(150,0,0);}"));
    // Qt runs these slots in connection order, so done_pressed_ is set only after the completion
    // in setting_complete has run.
    connect(done_, &QPushButton::clicked, this, &SetupView::setting_complete);
    connect(done_, &QPushButton::clicked, this, &SetupView::button_status);

    warning_ = new WarningView(this);
    warning_->setGeometry(150, 200, 800, 300);
    // The warning starts visible; flash_cmd hides it only when the scan produced no message.
    warning_->show();
    connect(warning_, &WarningView::rescan_signal, this, &SetupView::rescan_function);
    connect(warning_, &WarningView::try_virtual_signal, this, &SetupView::try_virtual_boxes);

    drag_picture_ = new QLabel(this);
    drag_picture_->resize(kListPictureSize, kListPictureSize);
    drag_picture_->setScaledContents(true);
    // The dragged picture sits under the mouse, so it lets moves and releases through to the view.
    drag_picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    drag_picture_->setStyleSheet(QStringLiteral("background:transparent"));
    drag_picture_->hide();

    // The scan sets message_shown_, which decides below whether the port area starts visible.
    flash_cmd();

    // The lists are created before the port area, so the later-created port area lies above them
    // in stacking order.
    build_lists();
    // Presses over the ports and the lists fall through this label to the
    // view's own handlers, which do the hit tests and the dragging.
    port_area_ = new QLabel(this);
    port_area_->setGeometry(kPortAreaRect);
    port_area_->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,0)"));
    // Without tracking of its own, Qt drops the label's plain moves instead of
    // passing them up, and the ports would never show their hover look.
    port_area_->setMouseTracking(true);
    // Hidden while a warning is up.
    port_area_->setVisible(!message_shown_);
    restack();
}

SetupView::~SetupView()
{
    // Each thread is quit and waited for before its writer is deleted, so the writer is not
    // destroyed while its thread still runs.
    for (int i = 0; i < kMaxBoxes; ++i) {
        threads_[i]->quit();
        threads_[i]->wait();
        delete writers_[i];
        delete threads_[i];
    }
}

// Like the accessors after it, returns null for an index outside its range; port buttons are
// numbered 1..5 and stored at port - 1.
ControllerBox *SetupView::tile(int slot) const
{
    return slot >= 0 && slot < kMaxBoxes ? tiles_[slot] : nullptr;
}

QCheckBox *SetupView::check_box(int slot) const
{
    return slot >= 0 && slot < kMaxBoxes ? checks_[slot] : nullptr;
}

QPushButton *SetupView::port_button(int port) const
{
    return port >= 1 && port <= 5 ? ports_[port - 1] : nullptr;
}

QScrollArea *SetupView::list_panel(int kind) const
{
    return kind >= 0 && kind < 5 ? lists_[kind] : nullptr;
}

QPushButton *SetupView::list_button(int kind, int index) const
{
    QScrollArea *list = list_panel(kind);
    if (!list || !list->widget())
        return nullptr;
    // Finds the picture by the object name build_lists gave it, searching only the direct children
    // of the list's content.
    return list->widget()->findChild<QPushButton *>(QStringLiteral("entry%1").arg(index), Qt::FindDirectChildrenOnly);
}

BoxWriter *SetupView::writer(int box) const
{
    return box >= 0 && box < kMaxBoxes ? writers_[box] : nullptr;
}

void SetupView::build_lists()
{
    const QFont caption_font(QStringLiteral("Arial"), font_size(8, 9));
    // No list is built for kind 3.
    for (int kind : {0, 1, 2, 4}) {
        auto *list = new QScrollArea(this);
        // Every list takes the same rectangle; only the current kind's list is shown at a time.
        list->setGeometry(kListPanelRect);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setStyleSheet(QStringLiteral("QScrollArea{background-color:rgb(30,30,30);}"));
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("list_content"));
        content->setStyleSheet(QStringLiteral("QWidget#list_content{background-color:rgb(30,30,30);}"));
        content->resize(kListPanelRect.width(), list_content_height(kind));
        for (const ListPlace &place : list_places(kind)) {
            auto *picture = new QPushButton(content);
            picture->setObjectName(QStringLiteral("entry%1").arg(place.entry));
            picture->setGeometry(QRect(place.pos, QSize(kListPictureSize, kListPictureSize)));
            picture->setFocusPolicy(Qt::NoFocus);
            picture->setStyleSheet(
                QStringLiteral("QPushButton{border-image:url(%1);}").arg(image_path(list_picture(kind, place.entry))));
            // Every picture names its device, captioned or not.
            const QString name = device_name(list_entry_code(kind, place.entry));
            picture->setToolTip(name);
            if (!place.caption)
                continue;
            auto *caption = new QLabel(name, content);
            caption->setGeometry(place.pos.x(), place.pos.y() + kListPictureSize, kListPictureSize,
                                 kListCaptionHeight);
            caption->setAlignment(Qt::AlignCenter);
            // Long names shrink to the picture's width instead of being cut.
            QFont font = caption_font;
            // The font stops shrinking at 6 points, so a name still too wide at that size stays
            // wider than the picture.
            while (font.pointSize() > 6 && QFontMetrics(font).horizontalAdvance(name) > kListPictureSize)
                font.setPointSize(font.pointSize() - 1);
            caption->setFont(font);
            caption->setStyleSheet(QStringLiteral("background:transparent;color:white"));
        }
        list->setWidget(content);
        // Lists start hidden; choose_device_box shows the one for the current kind.
        list->hide();
        lists_[kind] = list;
    }
}

void SetupView::build_port_buttons()
{
    // The loop fills all five buttons together, so a first button present means the set is built
    // and a second call does nothing.
    if (ports_[0])
        return;
    for (int port = 1; port <= 5; ++port) {
        auto *button = new QPushButton(QString::number(port), this);
        button->setObjectName(QString::number(port));
        button->setGeometry(port_button_rect(port));
        button->setFont(QFont(QStringLiteral("Arial"), 15));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::pressed, this, &SetupView::choose_device_box);
        button->show();
        ports_[port - 1] = button;
    }
}

void SetupView::add_tile(int slot)
{
    auto *t = new ControllerBox(slot, this);
    t->set_box_number(setup_.box_slot[slot]);
    t->setGeometry(box_tile_rect(slot));
    auto *check = new QCheckBox(this);
    check->setGeometry(box_check_rect(slot));
    // The check box starts from the enabled flag of the box in this slot; any change goes to
    // set_check, which rereads every box check box.
    check->setChecked(setup_.boxes[setup_.box_slot[slot]].box_enabled);
    check->setFocusPolicy(Qt::NoFocus);
    check->setStyleSheet(check_style());
    connect(check, &QCheckBox::stateChanged, this, &SetupView::set_check);
    // The check box reaches into the tile's left edge; only its indicator,
    // which stays left of the tile, needs to take clicks.
    t->raise();
    t->show();
    check->show();
    tiles_[slot] = t;
    checks_[slot] = check;
}

// Does not deselect the previous tile; edit_box does that before calling here.
void SetupView::select_slot(int slot)
{
    selected_slot_ = slot;
    current_box_ = setup_.box_slot[slot];
    current_kind_ = setup_.boxes[current_box_].box_kind;
    tiles_[slot]->set_selected(true);
}

void SetupView::refresh_ports()
{
    // Does nothing before the port buttons exist or while no slot is selected.
    if (!ports_[0] || selected_slot_ < 0)
        return;
    const BoxRecord &box = setup_.boxes[current_box_];
    for (int port = 1; port <= 5; ++port) {
        QPushButton *button = ports_[port - 1];
        button->setText(port_text(box, current_kind_, port - 1));
        // Only the port equal to selected_port_ gets the selected style; with selected_port_ at -1
        // none does.
        button->setStyleSheet(port_style(box, current_kind_, port - 1, port == selected_port_));
    }
}

// Ports are 0-based here. Kind 4 boxes are lit through light_port with 1 or 0, kinds 0..2 through
// test_fill; any other kind, or a box number out of range, is left alone.
void SetupView::light(int box, int port, bool on)
{
    if (box < 0 || box >= kMaxBoxes)
        return;
    const int kind = setup_.boxes[box].box_kind;
    if (kind == 4)
        writers_[box]->light_port(box, port, on ? 1 : 0);
    else if (kind >= 0 && kind <= 2)
        writers_[box]->test_fill(kind, box, port, on);
}

void SetupView::lights_off(int slot)
{
    const int box = setup_.box_slot[slot];
    for (int port = 0; port < 5; ++port)
        light(box, port, false);
}

void SetupView::hide_lists()
{
    for (QScrollArea *list : lists_)
        if (list)
            list->hide();
    // Clearing the mark keeps show_list_view's toggle in step with what is on screen.
    lists_marked_shown_ = false;
}

void SetupView::show_message(const QString &text)
{
    warning_->set_text(text);
    // The detail and the virtual-box offer are cleared; the caller sets them afterwards when it
    // has them.
    warning_->set_detail(QString());
    warning_->offer_virtual_boxes(false);
    cover_->show();
    warning_->show();
    warning_->raise();
    // restack raises the warning only while this flag is set.
    message_shown_ = true;
}

// Each raise puts a widget on top of all its siblings, so the last one raised ends up highest; the
// dragged picture is always raised last.
void SetupView::restack()
{
    // The port area stays above the ports and lists so that their presses
    // reach the view; the dragged picture floats above everything.
    if (port_area_)
        port_area_->raise();
    // Its check box takes clicks, so it lies above the port area.
    if (keyboard_check_) {
        keyboard_picture_->raise();
        keyboard_check_->raise();
    }
    if (message_shown_)
        warning_->raise();
    drag_picture_->raise();
}

// Returns 0 when no picture is hit or the current kind's list is hidden; only the current kind's
// pictures are tested, each in view coordinates.
int SetupView::list_entry_at(const QPoint &p) const
{
    QScrollArea *list = list_panel(current_kind_);
    if (!list || list->isHidden())
        return 0;
    for (const ListPlace &place : list_places(current_kind_)) {
        const QPushButton *picture = list_button(current_kind_, place.entry);
        if (picture && strictly_inside(QRect(picture->mapTo(this, QPoint(0, 0)), picture->size()), p))
            return place.entry;
    }
    return 0;
}

void SetupView::update_port_hover(const QPoint &p)
{
    // The port area covers the buttons, so they never see the mouse
    // themselves. A push button shows its hover look only while it is under
    // the mouse and a move has hit it; hand it both.
    const int under = (port_area_ && !port_area_->isHidden()) ? port_at(p) : -1;
    // Moving from port 2 to port 3 clears port 2 with a move at (-1, -1) and marks port 3 with the
    // point local to it; ports whose state is unchanged get no event.
    for (int port = 1; port <= 5; ++port) {
        QPushButton *button = ports_[port - 1];
        if (!button)
            continue;
        const bool hovered = port == under;
        if (button->testAttribute(Qt::WA_UnderMouse) == hovered)
            continue;
        button->setAttribute(Qt::WA_UnderMouse, hovered);
        const QPoint local = hovered ? p - button->pos() : QPoint(-1, -1);
        QMouseEvent move(QEvent::MouseMove, local, button->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // The button ignores the move, which then comes back up to this view.
        const QScopedValueRollback<bool> guard(forwarding_hover_, true);
        QCoreApplication::sendEvent(button, &move);
        button->update();
    }
}

void SetupView::edit_box(int slot)
{
    // Ignores an unused slot, a slot without a tile and the slot already selected.
    if (slot < 0 || slot >= setup_.found || !tiles_[slot] || slot == selected_slot_)
        return;
    previous_slot_ = selected_slot_;
    if (previous_slot_ >= 0) {
        tiles_[previous_slot_]->set_selected(false);
        lights_off(previous_slot_);
        // current_kind_ still holds the previous box's kind here, since select_slot runs only
        // afterwards.
        if (QScrollArea *list = list_panel(current_kind_))
            list->hide();
    }
    selected_port_ = -1;
    // Any drag under way is dropped, because its entry belongs to the previous box's kind.
    drag_ = {};
    drag_picture_->hide();
    select_slot(slot);
    refresh_ports();
    update();
}

void SetupView::hand_over_boxes()
{
    // Runs only when a handover callback is set; it is called before every rescan and before Done
    // completes.
    if (box_handover_)
        box_handover_();
}

void SetupView::setting_complete()
{
    hand_over_boxes();
    finish(true);
}

void SetupView::complete_stored_layout()
{
    finish(false);
}

void SetupView::finish(bool write_layout)
{
    // A keyboard chosen just now starts taking frames; a stored one was
    // started by the scan.
    if (write_layout && setup_.keyboard_in_use && setup_.keyboard_found && !keyboard_present())
        keyboard_start(paths_.settings_folder);
    // Must run before the row count is stored below, because it returns that count.
    const int rows = setup_.complete(paths_.controller_settings_path, write_layout);
    for (int s = 0; s < setup_.found; ++s) {
        // Each found box gets its lights turned off and its unnamed devices dropped.
        lights_off(s);
        drop_unnamed_devices(setup_.boxes[setup_.box_slot[s]]);
    }
    // Every light is off now, so no port stays marked as the lit one.
    selected_port_ = -1;
    hide_lists();
    refresh_ports();
    {
        // The row count is written under the project's lock.
        WriteLock lock(project_.guard());
        project_.tables().device_row_count = rows;
    }
    qCDebug(lcSetup) << "setting_complete" << rows;
    // With zero rows the set-up stays open.
    if (rows != 0)
        emit controller_close();
}

void SetupView::flash_cmd()
{
    // The open callback reaches the writer of box n, which is why the writers are built before the
    // first scan.
    const ScanOutcome outcome = scan_boxes(setup_, paths_.controller_settings_path,
                                           [this](int n) { return writers_[n]->open_box(n); });
    for (int slot : outcome.new_slots)
        add_tile(slot);
    // After a repeated box number the stored boxes are not added, and the Repeated message follows
    // below.
    if (outcome.conflict) {
        qCDebug(lcSetup) << "flash_cmd repeated box" << outcome.conflict_box;
    } else {
        // Boxes of the stored layout that are unplugged keep their devices,
        // so the user's set-up and rows survive a start without them.
        for (int slot : add_stored_boxes(setup_, paths_.controller_settings_path))
            add_tile(slot);
    }
    // A tile shows as connected only when its box was found and is not marked absent.
    for (int s = 0; s < setup_.found; ++s)
        if (tiles_[s])
            tiles_[s]->set_connected(setup_.is_connected(setup_.box_slot[s]));

    // The keyboard: offered when one is connected; a stored keyboard row is
    // kept without it, as the rows of an absent box are.
    setup_.keyboard_found = keyboard_connected(paths_.settings_folder);
    // Read once per view, so a rescan keeps the choice the user made with the check box since.
    if (!keyboard_choice_read_) {
        keyboard_choice_read_ = true;
        // The stored choice is used only when the layout's status reads 1; otherwise
        // keyboard_in_use keeps its value.
        if (read_layout_status(paths_.controller_settings_path) == 1)
            setup_.keyboard_in_use = read_layout_keyboard(paths_.controller_settings_path);
    }
    if (setup_.keyboard_found || setup_.keyboard_in_use)
        show_keyboard_part();
    if (setup_.keyboard_found && setup_.keyboard_in_use)
        keyboard_start(paths_.settings_folder);
    qCDebug(lcSetup) << "keyboard" << setup_.keyboard_found << setup_.keyboard_in_use;

    // The two message cases return early, leaving the cover and warning up and message_shown_ set.
    switch (scan_message(outcome, setup_.found, setup_.keyboard_in_use || setup_.keyboard_found)) {
    case ScanMessage::Repeated:
        show_message(tr("Controller number is repeated"));
        return;
    case ScanMessage::NoController: {
        show_message(tr("Could not search controller."));
        const bool real = !using_virtual_boxes();
        // With virtual boxes no access check is run; otherwise an injected access_check_ is used
        // when one is set, and diagnose_box_access when not.
        const AccessReport why = !real ? AccessReport{} : access_check_ ? access_check_() : diagnose_box_access();
        if (why.access == BoxAccess::NoPermission)
            warning_->set_detail(tr("A controller box is connected, but this user may not open %1: "
                                    "install the udev rule: see README.")
                                     .arg(why.device_path));
        else
            warning_->set_detail(tr("No controller box is connected."));
        // The virtual-box offer appears only when real boxes were being looked for.
        warning_->offer_virtual_boxes(real);
        return;
    }
    case ScanMessage::None:
        break;
    }
    message_shown_ = false;
    cover_->hide();
    warning_->hide();
    if (setup_.found == 0)
        return;
    // The first slot is selected only on the first successful scan; later rescans keep the current
    // selection.
    if (selected_slot_ < 0)
        select_slot(0);
    for (int s = 0; s < setup_.found; ++s)
        connect(tiles_[s], &ControllerBox::box_true, this, &SetupView::edit_box, Qt::UniqueConnection);
    build_port_buttons();
    refresh_ports();
    restack();
    update();
}

void SetupView::show_keyboard_part()
{
    // The keyboard widgets are built once and reused on later scans.
    if (!keyboard_picture_) {
        keyboard_picture_ = new QLabel(this);
        keyboard_picture_->setObjectName(QStringLiteral("k20GT_image"));
        keyboard_picture_->setGeometry(kKeyboardPicture);
        keyboard_picture_->setScaledContents(true);
        keyboard_picture_->setPixmap(QPixmap(image_path(QStringLiteral("Images/VKP_kv20_GT.png"))));
        keyboard_picture_->setStyleSheet(QStringLiteral("background:transparent"));
        keyboard_caption_ = new QLabel(this);
        keyboard_caption_->setGeometry(kKeyboardCaption);
        keyboard_caption_->setFont(QFont(QStringLiteral("Arial"), font_size(9, 11)));
        keyboard_caption_->setStyleSheet(QStringLiteral("background:transparent;color:white"));
        keyboard_check_ = new QCheckBox(this);
        keyboard_check_->setGeometry(kKeyboardCheck);
        keyboard_check_->setFocusPolicy(Qt::NoFocus);
        keyboard_check_->setStyleSheet(check_style());
        connect(keyboard_check_, &QCheckBox::stateChanged, this, &SetupView::set_check);
    }
    {
        // Setting the state with signals blocked keeps set_check from running, which would
        // otherwise rewrite the boxes' enabled flags.
        const QSignalBlocker blocker(keyboard_check_);
        keyboard_check_->setChecked(setup_.keyboard_in_use);
    }
    // A keyboard row kept from the stored layout without a keyboard plugged in is marked as not
    // connected.
    keyboard_caption_->setText(setup_.keyboard_found ? tr("Kestra20 GT") : tr("Kestra20 GT (not connected)"));
    keyboard_picture_->show();
    keyboard_caption_->show();
    keyboard_check_->show();
    restack();
}

void SetupView::set_check(int)
{
    // The keyboard choice is taken first, whichever check box changed.
    if (keyboard_check_)
        setup_.keyboard_in_use = keyboard_check_->isChecked();
    // With two or more boxes every check box is copied into its box's enabled flag.
    if (setup_.found >= 2) {
        for (int s = 0; s < setup_.found; ++s)
            setup_.boxes[setup_.box_slot[s]].box_enabled = checks_[s]->isChecked();
        return;
    }
    // A single box cannot be switched off; its check box keeps saying so.
    for (int s = 0; s < setup_.found; ++s) {
        const QSignalBlocker blocker(checks_[s]);
        checks_[s]->setChecked(setup_.boxes[setup_.box_slot[s]].box_enabled);
    }
}

void SetupView::rescan_function()
{
    hand_over_boxes();
    flash_cmd();
    // The port area is shown again only when the rescan left no message up.
    if (!message_shown_)
        port_area_->show();
    restack();
}

void SetupView::button_status() { done_pressed_ = true; }

void SetupView::try_virtual_boxes()
{
    // Virtual boxes are switched on before the rescan, so the rescan finds them.
    use_virtual_boxes();
    emit virtual_boxes_chosen();
    rescan_function();
}

void SetupView::show_list_view()
{
    // A toggle: the first call only marks the lists as shown, and the next call hides them all.
    if (lists_marked_shown_)
        hide_lists();
    else
        lists_marked_shown_ = true;
}

void SetupView::choose_device_num()
{
    // pressed_entry_ and press_point_ come from mousePressEvent, which calls this only for a hit
    // entry.
    const QPushButton *picture = list_button(current_kind_, pressed_entry_);
    if (!picture)
        return;
    drag_ = {};
    drag_.source = PortDrag::List;
    drag_.index = pressed_entry_;
    drag_.press = press_point_;
    // The picture's top-left corner, mapped into view coordinates, is where the drag starts.
    drag_.origin = picture->mapTo(this, QPoint(0, 0));
}

void SetupView::choose_device_box()
{
    // When called from a port button's signal, the sender picks the port; when called directly,
    // sender() is not a port button and selected_port_ keeps the value the caller set.
    for (int port = 1; port <= 5; ++port)
        if (ports_[port - 1] && sender() == ports_[port - 1])
            selected_port_ = port;
    if (selected_slot_ < 0 || selected_port_ < 1 || selected_port_ > 5)
        return;
    // Lights only the selected port of the current box and turns its other four off.
    for (int port = 1; port <= 5; ++port)
        light(current_box_, port - 1, port == selected_port_);
    refresh_ports();
    if (QScrollArea *list = list_panel(current_kind_)) {
        list->show();
        lists_marked_shown_ = true;
    }
}

void SetupView::released_device_num()
{
    drag_picture_->hide();
    // The drag is read and then reset before the drop is applied, so the next press starts a fresh
    // drag.
    const DropDecision decision = decide_drop(drag_, release_point_);
    const int index = drag_.index;
    drag_ = {};
    if (selected_slot_ < 0)
        return;
    BoxRecord &box = setup_.boxes[current_box_];
    switch (decision.action) {
    case DropDecision::Assign:
        // A box without a list cannot take the device; the port is selected all the same.
        assign_port(box, current_kind_, decision.port - 1, index);
        selected_port_ = decision.port;
        // Lights the new port, refreshes the buttons and shows the list again.
        choose_device_box();
        break;
    case DropDecision::Clear:
        clear_port(box, decision.port - 1);
        refresh_ports();
        break;
    case DropDecision::Nothing:
        break;
    }
}

void SetupView::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = e->pos();
    // Kept for every button, though only a left press goes on.
    press_point_ = p;
    if (e->button() != Qt::LeftButton)
        return;
    // A press exactly at kListX neither hides the lists nor tests them, and falls through to the
    // port test.
    if (p.x() < kListX)
        hide_lists();
    if (p.x() > kListX) {
        pressed_entry_ = list_entry_at(p);
        if (pressed_entry_ > 0)
            choose_device_num();
        return;
    }
    if (selected_slot_ < 0 || !ports_[0])
        return;
    const int port = port_at(p);
    if (port < 0)
        return;
    selected_port_ = port;
    choose_device_box();
    const BoxRecord &box = setup_.boxes[current_box_];
    // A port that shows a device also arms a drag from that port, with the device's list entry as
    // the index.
    if (port_shows_device(box, current_kind_, port - 1)) {
        drag_ = {};
        drag_.source = PortDrag::Port;
        drag_.index = box.port_index[port - 1];
        drag_.from_port = port;
        drag_.press = p;
        drag_.origin = port_button_rect(port).topLeft();
    }
}

void SetupView::mouseMoveEvent(QMouseEvent *e)
{
    // Set during update_port_hover's forwarded move, which would otherwise come back in here.
    if (forwarding_hover_)
        return;
    if (!drag_.active()) {
        update_port_hover(e->pos());
        return;
    }
    // The picture of the dragged entry is loaded on the first move of a drag, or when it was
    // hidden.
    if (!drag_.moved || drag_picture_->isHidden()) {
        drag_picture_->setPixmap(QPixmap(image_path(list_picture(current_kind_, drag_.index))));
        drag_picture_->show();
        drag_picture_->raise();
    }
    drag_.moved = true;
    drag_picture_->move(e->pos() - drag_.offset());
}

void SetupView::mouseReleaseEvent(QMouseEvent *e)
{
    release_point_ = e->pos();
    // Every left release goes through the drop decision, whether or not a drag was armed.
    released_device_num();
}

void SetupView::leaveEvent(QEvent *e)
{
    // (-1, -1) lies on no port, so every port marked as hovered is cleared.
    update_port_hover(QPoint(-1, -1));
    QWidget::leaveEvent(e);
}

void SetupView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(40, 40, 40));
    // The wires and the controller picture are drawn only once the port buttons exist, which is
    // after a scan found a box.
    if (!ports_[0])
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 0, 0), 2));
    for (const QVector<QPoint> &wire : kWires)
        p.drawPolyline(wire.data(), wire.size());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(kControllerPicture, QPixmap(image_path(QStringLiteral("Images/controllerbox.png"))));
}

}  // namespace hd
