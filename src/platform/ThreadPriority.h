#pragma once
// Background work that must not take the processor from what the user sees.

namespace platform {

// Lowers the calling thread's scheduling priority (a nice value of 10, for this thread only):
// when the processor is busy, the threads that draw the view run first; when it is idle, the
// thread runs at full speed. Failing changes nothing. Idempotent.
void LowerThisThreadPriority();

} // namespace platform
