// Values the main window's source files share; not part of its public face.
#pragma once

#include <QLatin1String>
#include <QString>

namespace hd {

// The window's scroll areas: no frame, thin dark-red handles.
inline QString scroll_style(const char *background)
{
    return QStringLiteral(
               "QScrollArea{%1 border:none;}"
               "QScrollBar:vertical{width:5px;background:transparent;}"
               "QScrollBar:horizontal{height:5px;background:transparent;}"
               "QScrollBar::handle{background:rgba(150,0,0,255);border-radius:1.9px;}"
               "QScrollBar::add-line,QScrollBar::sub-line{width:0px;height:0px;}"
               "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}")
        .arg(QLatin1String(background));
}

constexpr int kDevicePanelWidth = 800;

// The transport line under the left panel: Play, Live, the "Timeline"
// caption and the block length, within the row names' 180 px.
constexpr int kLiveX = 39, kLiveWidth = 32;
constexpr int kCaptionX = kLiveX + kLiveWidth + 2, kCaptionWidth = 52;
constexpr int kBlockTimeX = kCaptionX + kCaptionWidth, kBlockTimeWidth = 178 - kBlockTimeX;  // the device area's content, without sideways scrolling

// The window: its size at start (the layout of the fixed window it once
// was), the smallest size it takes (a 1366 x 768 screen with a panel and a
// title bar), and the title strip's height.
constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 800;
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 640;
constexpr int kStripHeight = 30;
// The status line at the window's foot, always there so nothing jumps when
// it speaks.
constexpr int kStatusLineHeight = 22;

}  // namespace hd
