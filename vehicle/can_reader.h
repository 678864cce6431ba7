#pragma once
// The CAN reader task: reads the open connection and queues every frame.
#include <atomic>
#include <cstdint>

namespace twk {

// 1 while the reader task runs.
extern std::atomic<int32_t> readerRunning;

// Starts the reader for the open connection; nothing when it already runs.
void startReader();
// Stops the reader task and waits until it has ended.
void stopReader();

}  // namespace twk
