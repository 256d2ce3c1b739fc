/*
 * Keeps the memory module's cell colors when the timeline saves. save_map reads the row's pending
 * block count under the shared guard, releases the guard, then calls keep_colors.
 */
#include "views/aqua_mem.h"

namespace hd {

AquaMem::AquaMem(const Project &project, QWidget *parent) : CellView(project, CellKind::AquaMem, parent)
{
    setObjectName(QStringLiteral("Aqua_Mem"));
}

void AquaMem::save_map()
{
    int pending = 0;
    {
        ReadLock lock(project().guard());
        if (row() >= 0 && row() < kMaxRows)
            pending = project().tables().block_count[row()];
    }
    keep_colors(pending);
}

void AquaMem::save_editmap(int block, int) { keep_colors(block); }

}  // namespace hd
