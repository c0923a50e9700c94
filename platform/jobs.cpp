#include "platform/jobs.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/jobs_control.h"
#include "platform/thread.h"

namespace plat {
namespace {

// At most this many workers, however many cores: the game's jobs are short.
constexpr uint32_t kMaxWorkers = 7;
// How long a job runs on its caller alone before the workers are woken:
// about what waking them costs.
constexpr std::chrono::microseconds kAloneTime{50};

class JobPool {
 public:
  ~JobPool() { Stop(); }

  void Run(uint32_t count, void (*item)(void*, uint32_t), void* context) {
    if (count == 0) return;
    if (t_inJob || count == 1) {
      for (uint32_t i = 0; i < count; ++i) item(context, i);
      return;
    }
    std::lock_guard<std::mutex> oneAtATime(m_runLock);
    EnsureStarted();
    if (m_workers.empty()) {
      t_inJob = true;
      for (uint32_t i = 0; i < count; ++i) item(context, i);
      t_inJob = false;
      return;
    }
    // The caller starts alone and wakes the workers only once the job has
    // outlasted their waking: a short job (a small scene's update) costs no
    // wake-ups, and which thread runs an item was never the caller's to know.
    t_inJob = true;
    uint32_t first = 0;
    const auto start = std::chrono::steady_clock::now();
    while (first < count) {
      item(context, first++);
      if (first < count && std::chrono::steady_clock::now() - start > kAloneTime) break;
    }
    if (first == count) {
      t_inJob = false;
      return;
    }
    uint64_t generation;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      generation = ++m_generation;
      m_item = item;
      m_context = context;
      m_count = count;
      m_done.store(0, std::memory_order_relaxed);
      m_next.store(generation << 32 | first, std::memory_order_release);
    }
    m_wake.notify_all();
    const uint32_t mine = first + Work(generation, count, item, context);
    t_inJob = false;
    // Only items other threads took are left; they are running now.
    const uint32_t others = count - mine;
    for (uint32_t spins = 0; m_done.load(std::memory_order_acquire) != others; ++spins)
      if (spins > 64) YieldThread();
  }

  static bool WorkingItems() { return t_workerItems; }

  uint32_t ThreadCount() {
    std::lock_guard<std::mutex> oneAtATime(m_runLock);
    EnsureStarted();
    return uint32_t(m_workers.size()) + 1;
  }

  void SetThreadCount(uint32_t threads) {
    std::lock_guard<std::mutex> oneAtATime(m_runLock);
    Stop();
    m_wanted = threads;
    m_started = false;
    EnsureStarted();
  }

 private:
  // Takes items of this generation only: the index word carries the
  // generation, so a worker that wakes after its job has ended takes nothing
  // from the next one. Returns the items taken.
  uint32_t Work(uint64_t generation, uint32_t count, void (*item)(void*, uint32_t), void* context) {
    uint32_t taken = 0;
    uint64_t word = m_next.load(std::memory_order_acquire);
    for (;;) {
      if (word >> 32 != generation || uint32_t(word) >= count) return taken;
      if (!m_next.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel)) continue;
      item(context, uint32_t(word));
      ++taken;
      word = m_next.load(std::memory_order_acquire);
    }
  }

  void WorkerLoop() {
    t_inJob = true;  // a job an item starts runs on its own thread
    uint64_t seen = 0;
    for (;;) {
      uint64_t generation;
      uint32_t count;
      void (*item)(void*, uint32_t);
      void* context;
      {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
        if (m_stop) return;
        seen = generation = m_generation;
        count = m_count;
        item = m_item;
        context = m_context;
      }
      t_workerItems = true;
      const uint32_t taken = Work(generation, count, item, context);
      t_workerItems = false;
      if (taken) m_done.fetch_add(taken, std::memory_order_release);
    }
  }

  void EnsureStarted() {
    if (m_started) return;
    m_started = true;
    uint32_t threads = m_wanted;
    if (threads == 0) threads = std::thread::hardware_concurrency();
    const uint32_t workers = threads > 1 ? threads - 1 : 0;
    m_stop = false;
    for (uint32_t i = 0; i < workers && i < kMaxWorkers; ++i) {
      Thread t([this] { WorkerLoop(); });
      if (!t.Running()) break;
      m_workers.push_back(std::move(t));
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    for (Thread& t : m_workers) t.Join();
    m_workers.clear();
  }

  static thread_local bool t_inJob;
  static thread_local bool t_workerItems;  // a worker taking a job's items
  std::mutex m_runLock;                    // one job at a time; guards the worker list
  std::mutex m_lock;                       // the job's description and the wake-up
  std::condition_variable m_wake;
  std::vector<Thread> m_workers;
  bool m_started = false;
  bool m_stop = false;
  uint32_t m_wanted = 0;
  uint64_t m_generation = 0;
  uint32_t m_count = 0;
  void (*m_item)(void*, uint32_t) = nullptr;
  void* m_context = nullptr;
  std::atomic<uint64_t> m_next{0};
  std::atomic<uint32_t> m_done{0};
};

thread_local bool JobPool::t_inJob = false;
thread_local bool JobPool::t_workerItems = false;

JobPool& Pool() {
  static JobPool pool;
  return pool;
}

}  // namespace

void RunJob(uint32_t count, void (*item)(void* context, uint32_t index), void* context) {
  Pool().Run(count, item, context);
}

bool WorkingJobItemsOnWorker() { return JobPool::WorkingItems(); }

uint32_t JobThreadCount() { return Pool().ThreadCount(); }

void jobs::SetThreadCount(uint32_t threads) { Pool().SetThreadCount(threads); }

}  // namespace plat
