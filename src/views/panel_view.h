// The 36-LED panel "Tessel" (type 6): four snaking columns of nine cells.
#pragma once

#include "views/vane360.h"

namespace hd {

class PanelView : public CellView {
    Q_OBJECT
public:
    explicit PanelView(const Project &project, QWidget *parent = nullptr);
};

}  // namespace hd
