#include "platform/MemoryPolicy.h"

#include <malloc.h>

namespace platform {

void ReturnLargeBlocksToTheSystem() {
    // A fixed threshold also stops the allocator from adjusting it.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
}

} // namespace platform
