// Values the main window's source files share; not part of its public face.
#pragma once

namespace hd {

constexpr int kDevicePanelWidth = 800;  // the device area's content, without sideways scrolling

// The window: its size at start (the layout of the fixed window it once
// was), the smallest size it takes (a 1366 x 768 screen with a panel and a
// title bar), and the title strip's height.
constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 800;
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 640;
constexpr int kStripHeight = 30;

}  // namespace hd
