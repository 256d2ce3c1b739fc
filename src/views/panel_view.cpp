#include "views/panel_view.h"

namespace hd {

PanelView::PanelView(QWidget *parent) : CellView(CellKind::PanelView, parent) {}

}  // namespace hd
