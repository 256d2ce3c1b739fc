// The look every dialog shares with the window: dark greys, white text, the
// window's dark red for hover and selection, Arial. Set once for the whole
// application, so message boxes, file dialogs and input dialogs made at any
// later time are dark too; Qt's own file dialog is used, as a desktop's
// native one would not take the colors.
#pragma once

namespace hd {

// Needs the QApplication; dialogs made before it keep their look.
void apply_dark_theme();

}  // namespace hd
