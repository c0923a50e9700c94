#pragma once
// The thread object that background scene-file loading runs on. A thread
// cannot be stopped from outside at an arbitrary point here, so suspending is
// cooperative: the thread that suspends itself waits in Suspend until resumed,
// and a suspend asked for by another thread takes hold when the body next
// calls WaitWhileSuspended. Destroying the object resumes and joins it, so a
// suspended thread never holds up shutdown.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/core/ni_memory.h"
#include "platform/thread.h"

class NiWorkerThread : public NiMemObject {
 public:
  enum State : uint32_t { kNotStarted = 0, kSuspended = 1, kRunning = 2, kFinished = 3 };

  NiWorkerThread() = default;
  ~NiWorkerThread();
  NiWorkerThread(const NiWorkerThread&) = delete;
  NiWorkerThread& operator=(const NiWorkerThread&) = delete;

  // Starts the body once; false when a thread is already held or cannot be made.
  bool Start(std::function<void()> body);
  // The previous suspend count, or -1 without a thread.
  int32_t Suspend();
  // The previous suspend count, or -1 without a thread; the thread runs again
  // when the count comes back to 0.
  int32_t Resume();
  // Called by the body at points where it may pause.
  void WaitWhileSuspended();
  // Waits for the body to end; the thread is then gone.
  void Join();

  bool HasThread() const;
  State GetState() const;
  uint32_t GetSuspendCount() const;

 private:
  void WaitLocked(std::unique_lock<std::mutex>& lock);

  mutable std::mutex m_mutex;
  std::condition_variable m_resumed;
  plat::Thread m_thread;
  std::thread::id m_id;
  bool m_hasThread = false;
  uint32_t m_suspendCount = 0;
  State m_state = kNotStarted;
};
