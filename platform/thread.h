#pragma once
// Threads of our own. A thread starts its body at once and is joined, never
// detached: whoever owns it waits for the body to end. Starting, joining and
// yielding are thread-safe; one Thread object belongs to one owner.
#include <functional>
#include <memory>

namespace plat {

class Thread {
 public:
  Thread();
  // The body runs until it returns; a thread that cannot be started leaves
  // the object empty (Running() false) and the body not run.
  explicit Thread(std::function<void()> body);
  // A running thread is joined here.
  ~Thread();
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Started and not yet joined.
  bool Running() const;
  // Waits for the body to end; nothing when not running.
  void Join();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Gives the rest of this thread's time slice to any other ready thread.
void YieldThread();

// The processor this thread is running on at this moment (it may move at
// any time), or -1 when the system cannot tell.
int CurrentCore();

// Moves this thread off the core it is running on, to another it may run on,
// leaving the cores it may run on as they were. False when it cannot (one
// core allowed, or no such call).
bool MoveOffCurrentCore();

// A full memory barrier run on every thread of the process that is running at
// the time, so a thread's plain stores and loads can be ordered against the
// caller's without a fence of its own. Set up once (thread-safe); false when
// the system has no such call, and then ProcessWideBarrier must not be relied on.
bool SetUpProcessWideBarrier();
void ProcessWideBarrier();

}  // namespace plat
