/*
 * Square_36 is a cell view whose cells and layout all follow from CellKind::Square_36.
 */
#include "views/square36.h"

namespace hd {

Square_36::Square_36(QWidget *parent) : CellView(CellKind::Square_36, parent) {}

}  // namespace hd
