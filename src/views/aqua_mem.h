// The liquid-cooled memory module "AquaMem" (type 15): two columns of six
// cells. Unlike the other cell views it keeps its colors when the timeline
// saves a block.
#pragma once

#include "views/vane360.h"

namespace hd {

class AquaMem : public CellView {
    Q_OBJECT
public:
    explicit AquaMem(const Project &project, QWidget *parent = nullptr);

public slots:
    // Keeps every cell's color for the row's pending block. Takes the
    // timeline guard shared: callers must not hold it.
    void save_map() override;
    // Keeps every cell's color for the given block.
    void save_editmap(int block, int) override;
};

}  // namespace hd
