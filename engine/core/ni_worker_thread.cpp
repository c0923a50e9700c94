/*
 * Runs one body function at a time on its own thread, with suspension counted rather than forced.
 * One mutex guards the count, state, id and thread handle, and a suspended body sleeps on
 * m_resumed until the count is 0. Once a Start has succeeded, another is refused until Join has
 * run, even if the body has already ended.
 */
#include "engine/core/ni_worker_thread.h"

#include <utility>

NiWorkerThread::~NiWorkerThread() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Dropping the outstanding suspends lets a waiting body run on; otherwise Join would wait for
    // it forever.
    m_suspendCount = 0;
  }
  m_resumed.notify_all();
  Join();
}

bool NiWorkerThread::Start(std::function<void()> body) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_hasThread || !body) return false;
  m_state = kRunning;
  m_suspendCount = 0;
  // The body notes its own id before it runs, under the lock this start
  // holds, so a Suspend from its first line knows it is suspending itself.
  m_thread = plat::Thread([this, body = std::move(body)] {
    {
      std::lock_guard<std::mutex> started(m_mutex);
      m_id = std::this_thread::get_id();
    }
    body();
    std::lock_guard<std::mutex> done(m_mutex);
    m_state = kFinished;
  });
  if (!m_thread.Running()) {
    m_state = kNotStarted;
    return false;
  }
  m_hasThread = true;
  return true;
}

int32_t NiWorkerThread::Suspend() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_hasThread) return -1;
  // Two suspends return 0, then 1; it then takes two Resume calls, returning 2 and 1, to let the
  // body go on.
  const int32_t previous = int32_t(m_suspendCount++);
  m_state = kSuspended;
  if (std::this_thread::get_id() == m_id) WaitLocked(lock);
  return previous;
}

int32_t NiWorkerThread::Resume() {
  int32_t previous;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_hasThread) return -1;
    previous = int32_t(m_suspendCount);
    if (m_suspendCount > 0 && --m_suspendCount == 0 && m_state == kSuspended) m_state = kRunning;
  }
  m_resumed.notify_all();
  return previous;
}

void NiWorkerThread::WaitWhileSuspended() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (std::this_thread::get_id() == m_id) WaitLocked(lock);
}

void NiWorkerThread::WaitLocked(std::unique_lock<std::mutex>& lock) {
  // The wait releases the mutex so that Resume can take it; rechecking the count covers spurious
  // wake-ups and a Resume that only lowers it from 2 to 1.
  m_resumed.wait(lock, [this] { return m_suspendCount == 0; });
}

void NiWorkerThread::Join() {
  plat::Thread thread;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    thread = std::move(m_thread);
  }
  // Joined with the mutex free, because the ending body locks it to set kFinished.
  thread.Join();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_hasThread = false;
  m_id = std::thread::id();
}

bool NiWorkerThread::HasThread() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_hasThread;
}

NiWorkerThread::State NiWorkerThread::GetState() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state;
}

uint32_t NiWorkerThread::GetSuspendCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_suspendCount;
}
