#pragma once
// The reader's clock for pacing readings, and a wait that a stop request cuts short.

// Milliseconds on a clock that never jumps.
long long SteadyMs();
// Sleeps until SteadyMs() reaches `dueMs`, waking early for StopRequested().
void WaitUntil(long long dueMs);
