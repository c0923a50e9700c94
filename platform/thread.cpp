/*
 * Wraps std::thread so that an object is either empty or holds a thread that will be joined:
 * destruction and move assignment both go through Join. The free functions are thin calls to the
 * Linux scheduler and membarrier.
 */
#include "platform/thread.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>

#include "platform/log.h"

namespace plat {

struct Thread::Impl {
  std::thread thread;
};

Thread::Thread(std::function<void()> body) {
  try {
    auto impl = std::make_unique<Impl>();
    impl->thread = std::thread(std::move(body));
    // Set only once the thread has started, so a failed start leaves the object empty.
    m_impl = std::move(impl);
  } catch (const std::system_error& e) {
    Log("thread: cannot start a thread (%s)", e.what());
  }
}

Thread::Thread() = default;

Thread::~Thread() { Join(); }

Thread::Thread(Thread&& other) noexcept : m_impl(std::move(other.m_impl)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    // The old thread must be joined first: destroying a joinable std::thread ends the process.
    Join();
    m_impl = std::move(other.m_impl);
  }
  return *this;
}

bool Thread::Running() const { return m_impl && m_impl->thread.joinable(); }

void Thread::Join() {
  if (Running()) m_impl->thread.join();
  m_impl.reset();
}

void YieldThread() { sched_yield(); }

int CurrentCore() { return sched_getcpu(); }

bool MoveOffCurrentCore() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  const int core = sched_getcpu();
  if (core < 0 || !CPU_ISSET(core, &allowed) || CPU_COUNT(&allowed) < 2) return false;
  cpu_set_t others = allowed;
  CPU_CLR(core, &others);
  // Narrowing the set moves the thread at once; widening it again does not
  // move it back.
  const bool moved = sched_setaffinity(0, sizeof others, &others) == 0;
  sched_setaffinity(0, sizeof allowed, &allowed);
  return moved;
}

// The kernel refuses the private expedited barrier to a process that has not registered, so this
// must succeed before ProcessWideBarrier is used.
bool SetUpProcessWideBarrier() {
  static const bool ready =
      syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  return ready;
}

void ProcessWideBarrier() { syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0); }

}  // namespace plat
