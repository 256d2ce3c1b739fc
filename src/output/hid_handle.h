// What every backend's handle starts with. Only the backends and the code
// that closes replaced handles look inside; everyone else passes HidHandle *
// along untouched.
#pragma once

#include "output/hid_port.h"

namespace hd {

struct HidHandle {
    // The backend that opened it. A backend refuses handles of another one,
    // so a handle that outlives a backend switch fails (-1) instead of being
    // misread, and closing always reaches the backend that can free it.
    HidBackend *owner = nullptr;
};

// Closes `h` through the backend that opened it; null is ignored.
inline void close_hid_handle(HidHandle *h)
{
    if (h && h->owner)
        h->owner->close(h);
}

}  // namespace hd
