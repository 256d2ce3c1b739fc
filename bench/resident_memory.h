// The process's resident memory, for what a step adds to it.
#pragma once

#include <cstdio>

namespace hd::bench {

inline double resident_mb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * 4096 / 1e6;
}

}  // namespace hd::bench
