// Values the main window's source files share; not part of its public face.
#pragma once

namespace hd {

constexpr int kDevicePanelWidth = 800;  // the device area's content, without sideways scrolling

}  // namespace hd
