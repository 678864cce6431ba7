#pragma once
// The road of received frames on the desktop: the pending queue filled by the
// reader task, drained by the window timer into the session store and the
// decoders, and the session store itself.
#include <atomic>
#include <cstdint>
#include <vector>

#include "common/can_frame.h"
#include "common/decoded_value.h"
#include "link/frame_ring.h"

namespace twk {

constexpr std::size_t kPendingFrameLimit = 3000;
constexpr std::size_t kStoredFrameLimit = 10000;

// Guarded by framesMu.
extern FrameRing pendingFrames;  // since the last drain, oldest first; the newest 3000 kept
extern FrameRing storedFrames;   // the session store, oldest first; the newest 10000 kept

// Frames the full pending queue had to drop, since the process started.
extern std::atomic<uint64_t> droppedPendingFrames;
// Those of them dropped since the session was last cleared.
uint64_t droppedFramesInSession();

// Any task: offers the frame to the brand readers, then queues it.
void enqueueFrame(const CANFrame& frame);

// Window thread, every tick: moves the pending frames into the store and the decoders.
void drainPendingFrames();

// Window thread: the VIN badge is rewritten by the next drain, whatever it shows.
void forgetShownVIN();

// Window thread: starts an empty session.
void clearFrames();

// A copy of every decoded value, taken under framesMu.
std::vector<DecodedValue> snapshotDecodedValues();

// A copy of the session store, oldest first, taken under framesMu.
std::vector<CANFrame> snapshotStoredFrames();

}  // namespace twk
