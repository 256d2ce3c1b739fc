// The process's resident memory, for what a step adds to it.
#pragma once

#include <cstdio>
#include <malloc.h>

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

// Gives freed heap back to the system, so that what is allocated next is
// fresh memory (page faults included), as in an editor that just started,
// not pages a previous iteration left warm.
inline void forget_freed_memory() { malloc_trim(0); }

}  // namespace hd::bench
