/*
 * Darkens dialogs, menus and tooltips in two layers, which apply_dark_theme installs in one call:
 * a palette given to Qt per class name, and an application style sheet whose rules are all scoped
 * to dialogs, dialog button boxes, menus or tooltips. Native dialogs are switched off first, so
 * file dialogs are Qt widgets that both layers reach. The palette serves whatever draws from color
 * roles. The sheet sets buttons, fields, lists, headers and scroll bars, and both use rgb(150,0,0)
 * for hover and selection.
 */
#include "ui/dark_theme.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QToolTip>

namespace hd {

namespace {

// Only dialogs, menus and tooltips: the window's own widgets carry their
// own style sheets and painting. The dialogs' children take their colors
// from here, as a widget styled by a sheet does not inherit its parent's
// palette.
const char *kDialogStyle =
    "QDialog{background-color:rgb(45,45,45);color:white;}"
    "QDialog,QDialog QWidget,QMenu,QToolTip{font-family:Arial;}"
    "QDialog QLabel{color:white;background:transparent;}"
    "QMessageBox QPushButton,QFileDialog QPushButton,QInputDialog QPushButton,QDialogButtonBox QPushButton{"
    "background:rgb(70,70,70);color:rgb(230,230,230);border:1px solid rgb(106,106,102);"
    "padding:4px 16px;min-height:18px;}"
    "QMessageBox QPushButton:hover,QFileDialog QPushButton:hover,QInputDialog QPushButton:hover,"
    "QDialogButtonBox QPushButton:hover{background:rgb(150,0,0);color:white;}"
    "QMessageBox QPushButton:pressed,QFileDialog QPushButton:pressed,QInputDialog QPushButton:pressed,"
    "QDialogButtonBox QPushButton:pressed{background:rgb(120,0,0);}"
    "QMessageBox QPushButton:disabled,QFileDialog QPushButton:disabled,QInputDialog QPushButton:disabled,"
    "QDialogButtonBox QPushButton:disabled{background:rgb(50,50,50);color:rgb(115,115,115);"
    "border-color:rgb(65,65,65);}"
    "QDialog QLineEdit,QDialog QSpinBox,QDialog QDoubleSpinBox,QDialog QComboBox{"
    "background:rgb(30,30,30);color:white;border:1px solid rgb(70,70,70);padding:2px 4px;"
    "selection-background-color:rgb(150,0,0);selection-color:white;}"
    "QDialog QComboBox QAbstractItemView{background:rgb(30,30,30);color:white;"
    "selection-background-color:rgb(150,0,0);}"
    "QDialog QTreeView,QDialog QListView{background:rgb(30,30,30);alternate-background-color:rgb(38,38,38);"
    "color:white;border:1px solid rgb(70,70,70);selection-background-color:rgb(150,0,0);"
    "selection-color:white;}"
    "QDialog QHeaderView::section{background:rgb(55,55,55);color:white;border:none;"
    "border-right:1px solid rgb(70,70,70);padding:3px 6px;}"
    "QDialog QToolButton{background:rgb(60,60,60);border:1px solid rgb(80,80,80);color:white;padding:2px;}"
    "QDialog QToolButton:hover{background:rgb(150,0,0);}"
    "QDialog QScrollBar:vertical{width:10px;background:rgb(35,35,35);}"
    "QDialog QScrollBar:horizontal{height:10px;background:rgb(35,35,35);}"
    "QDialog QScrollBar::handle{background:rgb(90,90,90);border-radius:3px;}"
    "QDialog QScrollBar::handle:hover{background:rgb(150,0,0);}"
    "QDialog QScrollBar::add-line,QDialog QScrollBar::sub-line{width:0px;height:0px;}"
    "QMenu{background:rgb(45,45,45);color:rgb(230,230,230);border:1px solid rgb(90,90,90);}"
    "QMenu::item:selected{background:rgb(150,0,0);color:white;}"
    "QMenu::item:disabled{color:rgb(115,115,115);}"
    "QToolTip{background:rgb(50,50,50);color:white;border:1px solid rgb(90,90,90);padding:2px;}";

}  // namespace

void apply_dark_theme()
{
    // Makes standard dialogs such as QFileDialog build Qt widgets, which take this palette and
    // sheet.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);

    QPalette p;
    // The same greys as the sheet: window 45 is a dialog's background, base 30 a field's, and
    // button 70 a push button's.
    const QColor window(45, 45, 45), base(30, 30, 30), button(70, 70, 70), text(Qt::white);
    const QColor red(150, 0, 0), muted(115, 115, 115);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(38, 38, 38));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    // BrightText is the same amber the effect panel's message label gives itself.
    p.setColor(QPalette::BrightText, QColor(255, 200, 90));
    p.setColor(QPalette::Highlight, red);
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::ToolTipBase, QColor(50, 50, 50));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Link, QColor(255, 120, 120));
    // Light through Shadow step down from 70 to 20; styles use these bevel shades for frames and
    // sunken edges.
    p.setColor(QPalette::Light, QColor(70, 70, 70));
    p.setColor(QPalette::Midlight, QColor(60, 60, 60));
    p.setColor(QPalette::Mid, QColor(50, 50, 50));
    p.setColor(QPalette::Dark, QColor(35, 35, 35));
    p.setColor(QPalette::Shadow, QColor(20, 20, 20));
    // Disabled text in all three roles takes the muted grey that the sheet also uses for disabled
    // buttons and menu items.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    // A disabled view's selection shows grey rather than the red.
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
    // The dialogs' and menus' own, not the application's: the window's
    // widgets keep the colors they were given (the palette's light number
    // fields, for one).
    for (const char *kind : {"QDialog", "QMenu", "QToolTip"})
        QApplication::setPalette(p, kind);
    // Qt applies a palette given with a class name to subclasses too, so QMessageBox, QFileDialog
    // and QInputDialog get it through QDialog. Tooltip windows take their colors from QToolTip's
    // own palette, which is set here.
    QToolTip::setPalette(p);

    // Setting the application sheet replaces any sheet set on the application before. The string
    // is plain ASCII, so Latin-1 reads it unchanged.
    qApp->setStyleSheet(QString::fromLatin1(kDialogStyle));
}

}  // namespace hd
