// What every part of the timeline editor shares: the project it works on.
#pragma once

#include "timeline/project.h"

namespace hd {

class ProjectPart {
protected:
    explicit ProjectPart(Project &project) : project_(project) {}

    // Every table access of a part goes to its own project.
    BlockTables &tables() const { return project_.tables(); }
    ProjectModel &model() const { return project_.model(); }

    Project &project_;
};

}  // namespace hd
