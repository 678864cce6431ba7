#pragma once
// The road of received frames: the reader task, the pending queue drained by the
// timer, and the session store.

namespace twk {

// Window thread, every tick: moves the pending frames into the store and the decoders.
void drainPendingFrames();

// Stops the reader task and waits until it has ended.
void stopReader();

}  // namespace twk
