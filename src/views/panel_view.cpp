/*
 * Adds nothing to CellView beyond choosing the panel cell kind.
 */
#include "views/panel_view.h"

namespace hd {

PanelView::PanelView(const Project &project, QWidget *parent) : CellView(project, CellKind::PanelView, parent) {}

}  // namespace hd
