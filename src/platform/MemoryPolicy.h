#pragma once
// How the process's memory allocator treats the large blocks of decoded pictures.

namespace platform {

// Blocks of 4 MB and more (decoded pictures, texture maps of 1024 and up) get memory of their
// own that goes back to the system when they are freed. Without this, the allocator raises that
// threshold after the first large block is freed and keeps later ones in its heaps, where a
// load of big photos leaves hundreds of megabytes resident that nothing uses. Call once, early.
void ReturnLargeBlocksToTheSystem();

} // namespace platform
