#pragma once
// Task primitives: a stop signal that is closed once, a wait group that counts
// running tasks, and detached tasks (the process ends without joining them).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace twk {

// Closed once to ask a task to stop; copies share the same signal.
class StopSignal {
 public:
  StopSignal() : state_(std::make_shared<State>()) {}
  void close() const;
  bool closed() const;
  // Waits until closed or the time passed; true when closed.
  bool waitFor(std::chrono::milliseconds d) const;

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    bool closed = false;
  };
  std::shared_ptr<State> state_;
};

class WaitGroup {
 public:
  void add(int n = 1);
  void done();
  // True when the count reached zero within the time.
  bool waitFor(std::chrono::milliseconds d);
  bool idle();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int count_ = 0;
};

// Runs fn on its own thread, detached: nothing waits for it unless it reports
// through a WaitGroup or a signal of its own.
void startTask(std::function<void()> fn);

}  // namespace twk
