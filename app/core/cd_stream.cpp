#include "app/core/cd_stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/memory_heap.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/thread.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kStreamArchiveName = "Stream\\world.img";

struct Channel {
  uint32_t firstSector = 0;
  // Non-zero from the request until the request is finished.
  uint32_t sectorCount = 0;
  void* buffer = nullptr;
  int file = 0;
  int status = kCdStatusIdle;
  bool busy = false;  // its sectors are being read right now
  int waiters = 0;
  std::condition_variable done;
  std::atomic<uint32_t> finished{0};  // requests finished; read without the lock
  // When the request was put in the ring, and whether a caller was syncing
  // then (see kCallerKeeps).
  Clock::time_point queuedAt{};
  bool leftToCaller = false;
};

struct Image {
  std::string name;
  // Shared so a read in progress keeps its file open; positioned reads need
  // no position of their own, so the reader and a synchronous caller may
  // read one image at once.
  std::shared_ptr<plat::DiskFile> file;
};

// Everything below is guarded by `lock`. One lock for the channels, the ring
// and the hold flag means a waiter can never miss the reader's wake-up: the
// reader clears a channel's count and notifies under the same lock the
// waiter tests it under.
struct ReaderState {
  std::mutex lock;
  std::condition_variable work;     // reader: a request, a waiter, a release or stop
  std::condition_variable between;  // the reader left a request; a waiter went away
  bool initialised = false;
  bool threaded = false;
  bool stopping = false;
  bool held = false;
  bool readerBusy = false;
  int waiters = 0;  // callers blocked in CdStreamSync, over all channels
  // Requests put in the ring, and stop asked; read without the lock by an
  // idle reader watching for its next request.
  std::atomic<uint32_t> asked{0};
  std::atomic<bool> stopSeen{false};
  // Where the reader and a watching caller last found themselves running.
  std::atomic<int> readerCore{-1};
  std::atomic<int> callerCore{-1};
  int channelCount = 0;
  std::unique_ptr<Channel[]> channels;
  std::vector<int> ring;  // channelCount + 1 entries: empty when head == tail
  size_t head = 0;
  size_t tail = 0;
  uint32_t readEnd = 0;
  // A caller that synced, or was woken from a sync by the reader, keeps the
  // queue to itself until then.
  Clock::time_point callerKeepsUntil{};
  // When the sleeping reader wakes by itself; the minimum while it is awake.
  Clock::time_point readerSleepsTill{};
  std::vector<Image> images;
  std::shared_ptr<const CdStreamReadHook> hook;
  // Reads with a hook take a ticket when taken and call the hook in ticket
  // order, so the hook sees requests in the order they were asked even when
  // the reader and a waiting caller read at once.
  uint64_t hookTickets = 0;
  uint64_t hookTurn = 0;
  std::condition_variable hookTurnCv;
  plat::Thread reader;

  ~ReaderState() {
    // Last resort at process exit when nobody shut the reader down.
    if (reader.Running()) {
      {
        std::lock_guard<std::mutex> lk(lock);
        stopping = true;
        stopSeen.store(true, std::memory_order_release);
      }
      work.notify_all();
      reader.Join();
    }
  }
};

ReaderState g_reader;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Going to sleep on a condition variable costs a wake-up on the other side,
// and on a busy machine the scheduler tends to put the woken thread on the
// waker's core, after which the reader and its caller take turns on one core
// instead of working side by side. So both sides watch awake for a while
// first, spinning on their own core and yielding it only while they find
// the other side on it (a yielding thread on a crowded machine waits long
// for its core back). A caller's watch covers a large run read from the page
// cache; the idle reader's the caller's turn-round.
constexpr auto kCallerWatch = std::chrono::microseconds(2000);
constexpr auto kReaderWatch = std::chrono::microseconds(200);
// A caller that has just synced is likely to sync its next request soon and
// read it itself, sooner on its own awake thread than a reader that must
// wake or wait for a core; and a caller waiting on a reader that lost its
// core waits long. So for this long after a sync the reader leaves the queue
// to the caller; no request waits longer than this for the reader.
constexpr auto kCallerKeeps = std::chrono::microseconds(1000);
// The reader moves off its caller's core at most this often.
constexpr auto kMoveInterval = std::chrono::milliseconds(1);

template <typename Done>
void WatchAwake(Done done, std::chrono::microseconds limit, std::atomic<int>& mine,
                const std::atomic<int>& other) {
  const auto end = Clock::now() + limit;
  for (unsigned i = 1;; ++i) {
    if (done()) return;
    if (i % 16 != 0) {
      CpuRelax();
      continue;
    }
    const int core = plat::CurrentCore();
    mine.store(core, std::memory_order_relaxed);
    // Where the core cannot be told, yield always, as sharing it may be.
    if (core < 0 || core == other.load(std::memory_order_relaxed)) plat::YieldThread();
    if (i % 64 == 0 && Clock::now() >= end) return;
  }
}

bool ChannelOk(const ReaderState& s, int channel, const char* what) {
  if (!s.initialised) {
    plat::Log("%s: the streaming reader is not running", what);
    return false;
  }
  if (channel < 0 || channel >= s.channelCount) {
    plat::Log("%s: channel %d out of range (0..%d)", what, channel, s.channelCount - 1);
    return false;
  }
  return true;
}

bool AnyChannelBusy(const ReaderState& s) {
  for (int i = 0; i < s.channelCount; ++i)
    if (s.channels[i].busy) return true;
  return false;
}

std::shared_ptr<plat::DiskFile> ImageFile(const ReaderState& s, int file) {
  if (file < 0 || static_cast<size_t>(file) >= s.images.size()) return nullptr;
  return s.images[static_cast<size_t>(file)].file;
}

// Reads a whole run or reports 254: a run that ends past the end of the
// archive is an error, never a success over whatever the buffer held before.
int ReadSectors(plat::DiskFile* image, int file, int channel, void* buffer, uint32_t first,
                uint32_t count, const CdStreamReadHook* hook) {
  if (hook && *hook) (*hook)(channel, first, count);
  if (!image || !image->IsOpen()) {
    plat::Log("CdStream: channel %d: image %d is not open", channel, file);
    return kCdStatusError;
  }
  const uint64_t offset = static_cast<uint64_t>(first) * kCdSectorSize;
  const uint64_t full = static_cast<uint64_t>(count) * kCdSectorSize;
  auto* dst = static_cast<uint8_t*>(buffer);
  uint64_t got = 0;
  while (got < full) {
    const size_t ask = static_cast<size_t>(std::min<uint64_t>(full - got, 1u << 30));
    const int64_t r = image->ReadAt(dst + got, ask, offset + got);
    if (r < 0) {
      const std::string why = std::error_code(errno, std::generic_category()).message();
      plat::Log("CdStream: channel %d: read of %u sectors at sector %u failed: %s", channel, count,
                first, why.c_str());
      return kCdStatusError;
    }
    got += static_cast<uint64_t>(r);
    // Short only at the end of the file (or under a short-read fault).
    if (static_cast<uint64_t>(r) < ask) break;
  }
  if (got < full) {
    plat::Log("CdStream: channel %d: short read of %u sectors at sector %u (%llu of %llu bytes)",
              channel, count, first, static_cast<unsigned long long>(got),
              static_cast<unsigned long long>(full));
    return kCdStatusError;
  }
  return kCdStatusIdle;
}

void FinishRequest(ReaderState& s, Channel& c, int status) {
  c.status = status;
  c.sectorCount = 0;
  c.busy = false;
  c.finished.fetch_add(1, std::memory_order_release);
  c.done.notify_all();
  s.between.notify_all();
}

// One request taken off the ring's head, with all the reading needs.
struct Taken {
  Channel* c = nullptr;
  int channel = -1;
  std::shared_ptr<plat::DiskFile> image;
  int file = 0;
  uint32_t first = 0;
  uint32_t count = 0;
  void* buffer = nullptr;
  std::shared_ptr<const CdStreamReadHook> hook;
  uint64_t ticket = 0;
};

// The one step that gives a request to whoever reads it, the reader or a
// waiting caller: under the lock, off the head, marked busy. Nobody else can
// take it after this.
Taken TakeHead(ReaderState& s) {
  Taken t;
  t.channel = s.ring[s.head];
  s.head = (s.head + 1) % s.ring.size();
  t.c = &s.channels[t.channel];
  t.c->busy = true;
  t.image = ImageFile(s, t.c->file);
  t.file = t.c->file;
  t.first = t.c->firstSector;
  t.count = t.c->sectorCount;
  t.buffer = t.c->buffer;
  t.hook = s.hook;
  if (t.hook) t.ticket = s.hookTickets++;
  return t;
}

// Reads a taken request without the lock.
int ReadTaken(ReaderState& s, const Taken& t) {
  if (t.hook) {
    {
      std::unique_lock<std::mutex> lk(s.lock);
      s.hookTurnCv.wait(lk, [&] { return s.hookTurn == t.ticket; });
    }
    (*t.hook)(t.channel, t.first, t.count);
    {
      std::lock_guard<std::mutex> lk(s.lock);
      ++s.hookTurn;
    }
    s.hookTurnCv.notify_all();
  }
  return ReadSectors(t.image.get(), t.file, t.channel, t.buffer, t.first, t.count, nullptr);
}

// One sleep of the reader, until `until` or a notification; the caller of
// this loops on what it finds. Requests left to a caller notify it only when
// it would otherwise sleep past their time.
void SleepReader(ReaderState& s, std::unique_lock<std::mutex>& lk, Clock::time_point until) {
  s.readerSleepsTill = until;
  if (until == Clock::time_point::max())
    s.work.wait(lk);
  else
    s.work.wait_until(lk, until);
  s.readerSleepsTill = {};
}

// When the reader may take the ring's head.
Clock::time_point ReaderMayTakeAt(const ReaderState& s) {
  const Channel& c = s.channels[s.ring[s.head]];
  const Clock::time_point latest = c.queuedAt + kCallerKeeps;
  return c.leftToCaller ? latest : std::min(latest, s.callerKeepsUntil);
}

// A held reader leaves the queue alone; a caller syncing on it reads it.
bool ReaderHasWork(const ReaderState& s) { return s.head != s.tail && !s.held; }

void ReaderLoop() {
  ReaderState& s = g_reader;
  std::unique_lock<std::mutex> lk(s.lock);
  Channel* finished = nullptr;  // the last channel read, not yet announced
  bool waited = false;
  Clock::time_point nextMove{};
  for (;;) {
    while (!finished && !s.stopping) {
      const auto now = Clock::now();
      if (ReaderHasWork(s)) {
        const Clock::time_point from = ReaderMayTakeAt(s);
        if (from <= now) break;
        SleepReader(s, lk, from);
        continue;
      }
      if (now < s.callerKeepsUntil) {
        // A caller syncing run after run reads its own requests: look again
        // once it has stopped, without a wake-up per request meanwhile.
        SleepReader(s, lk, s.callerKeepsUntil);
        continue;
      }
      if (!s.held) {
        const uint32_t seen = s.asked.load(std::memory_order_acquire);
        lk.unlock();
        WatchAwake(
            [&] {
              return s.asked.load(std::memory_order_acquire) != seen ||
                     s.stopSeen.load(std::memory_order_acquire);
            },
            kReaderWatch, s.readerCore, s.callerCore);
        lk.lock();
        if (s.stopping || ReaderHasWork(s)) continue;
      }
      SleepReader(s, lk, Clock::time_point::max());
    }
    // The next request is taken before the last one is announced, so a caller
    // woken by it never finds the reader between requests with work waiting.
    Taken t;
    if (!s.stopping && ReaderHasWork(s) && ReaderMayTakeAt(s) <= Clock::now()) {
      t = TakeHead(s);
      s.readerBusy = true;
    }
    Channel* const c = t.c;
    const bool callerWaiting = s.waiters > 0;
    lk.unlock();
    if (finished) {
      // Woken after the lock is let go, so the waiter does not wake only to
      // wait for it; the channels outlive this thread, which is joined first.
      finished->finished.fetch_add(1, std::memory_order_release);
      if (waited) finished->done.notify_all();
      s.between.notify_all();
      finished = nullptr;
    }
    if (!c) {
      lk.lock();
      if (s.stopping) return;
      continue;
    }
    int core = plat::CurrentCore();
    if (callerWaiting && core >= 0 && core == s.callerCore.load(std::memory_order_relaxed)) {
      // Sharing a core with the caller waiting on it, the two would only take
      // turns; nothing else would part them, as neither goes to sleep.
      const auto now = Clock::now();
      if (now >= nextMove) {
        nextMove = now + kMoveInterval;
        if (plat::MoveOffCurrentCore()) core = plat::CurrentCore();
      }
    }
    s.readerCore.store(core, std::memory_order_relaxed);
    const int status = ReadTaken(s, t);
    t = Taken();  // the image is let go without the lock
    lk.lock();
    s.readerBusy = false;
    c->status = status;
    c->sectorCount = 0;
    c->busy = false;
    waited = c->waiters > 0;
    if (waited) s.callerKeepsUntil = Clock::now() + kCallerKeeps;
    finished = c;
  }
}

// Opens the streaming archive and reads its first sector on this thread.
bool CheckStreamArchive() {
  void* buffer = MemAllocateAligned(kCdSectorSize, 512);
  if (!buffer) {
    plat::Log("CdStreamInit: no memory for the test read");
    return false;
  }
  bool ok = false;
  if (!CdStreamAddImage(kStreamArchiveName)) {
    plat::Log("CdStreamInit: cannot open the streaming archive %s", kStreamArchiveName);
  } else if (!CdStreamRead(0, 0, buffer, 0, 1) || CdStreamGetStatus(0) != kCdStatusIdle) {
    plat::Log("CdStreamInit: the test read of %s failed", kStreamArchiveName);
  } else {
    ok = true;
  }
  CdStreamRemoveImages();
  MemFreeAligned(buffer);
  return ok;
}

}  // namespace

bool CdStreamInit(int channelCount, CdStreamMode mode) {
  if (CdStreamIsInitialised()) {
    plat::Log("CdStreamInit: the reader is already running; restarting it");
    CdStreamShutdown();
  }
  if (channelCount < 1 || channelCount > kCdMaxChannels) {
    plat::Log("CdStreamInit: bad channel count %d (1..%d)", channelCount, kCdMaxChannels);
    return false;
  }
  CdStreamRemoveImages();
  ReaderState& s = g_reader;
  {
    std::lock_guard<std::mutex> lk(s.lock);
    s.channels = std::make_unique<Channel[]>(static_cast<size_t>(channelCount));
    s.channelCount = channelCount;
    s.ring.assign(static_cast<size_t>(channelCount) + 1, 0);
    s.head = s.tail = 0;
    s.readEnd = 0;
    s.held = false;
    s.readerBusy = false;
    s.stopping = false;
    s.stopSeen.store(false, std::memory_order_release);
    s.threaded = false;
    s.waiters = 0;
    s.initialised = true;
  }
  const bool ok = CheckStreamArchive();
  {
    // The test run (sector 0, one sector) stays the last one asked for, even
    // when the archive was missing and nothing was read.
    std::lock_guard<std::mutex> lk(s.lock);
    s.readEnd = 1;
  }
  if (mode == CdStreamMode::Threaded) {
    plat::Thread reader(ReaderLoop);
    if (reader.Running()) {
      std::lock_guard<std::mutex> lk(s.lock);
      s.reader = std::move(reader);
      s.threaded = true;
    } else {
      // Every request still finishes, on the caller's thread.
      plat::Log("CdStreamInit: cannot start the reader thread; reading synchronously");
    }
  }
  return ok;
}

void CdStreamShutdown() {
  ReaderState& s = g_reader;
  std::unique_lock<std::mutex> lk(s.lock);
  if (!s.initialised) return;
  s.stopping = true;
  s.stopSeen.store(true, std::memory_order_release);
  s.work.notify_all();
  plat::Thread reader = std::move(s.reader);
  lk.unlock();
  reader.Join();
  lk.lock();
  // What the reader never took is not read now; its callers see an error.
  int cancelled = 0;
  for (int i = 0; i < s.channelCount; ++i) {
    Channel& c = s.channels[i];
    if (c.sectorCount != 0 && !c.busy) {
      FinishRequest(s, c, kCdStatusError);
      ++cancelled;
    }
  }
  if (cancelled) plat::Log("CdStreamShutdown: %d queued reads cancelled", cancelled);
  // Synchronous reads on other threads and waiters must be gone before the
  // channels are.
  s.between.wait(lk, [&] { return s.waiters == 0 && !AnyChannelBusy(s); });
  s.images.clear();
  s.channels.reset();
  s.channelCount = 0;
  s.ring.clear();
  s.head = s.tail = 0;
  s.readEnd = 0;
  s.held = false;
  s.readerBusy = false;
  s.callerKeepsUntil = {};
  s.threaded = false;
  s.stopping = false;
  s.stopSeen.store(false, std::memory_order_release);
  s.initialised = false;
}

bool CdStreamIsInitialised() {
  std::lock_guard<std::mutex> lk(g_reader.lock);
  return g_reader.initialised;
}

bool CdStreamIsThreaded() {
  std::lock_guard<std::mutex> lk(g_reader.lock);
  return g_reader.threaded;
}

bool CdStreamAddImage(const char* name) {
  if (!name || !*name) {
    plat::Log("CdStreamAddImage: no image name");
    return false;
  }
  const std::optional<std::string> path = plat::ResolveDataPath(name);
  if (!path) {
    plat::Log("CdStreamAddImage: %s not found in the data folder", name);
    return false;
  }
  auto file =
      std::make_shared<plat::DiskFile>(plat::DiskFile::Open(*path, plat::FileAccess::kRead));
  if (!file->IsOpen()) {
    plat::Log("CdStreamAddImage: cannot open %s", plat::PrintableName(*path).c_str());
    return false;
  }
  std::lock_guard<std::mutex> lk(g_reader.lock);
  if (g_reader.images.size() >= static_cast<size_t>(kCdMaxImages)) {
    plat::Log("CdStreamAddImage: image table full (%d); %s not added", kCdMaxImages, name);
    return false;
  }
  // Reserved up front so names handed out stay put while images are added.
  g_reader.images.reserve(kCdMaxImages);
  g_reader.images.push_back(Image{name, std::move(file)});
  return true;
}

const char* CdStreamGetImageName(int index) {
  std::lock_guard<std::mutex> lk(g_reader.lock);
  if (index < 0 || static_cast<size_t>(index) >= g_reader.images.size()) return nullptr;
  return g_reader.images[static_cast<size_t>(index)].name.c_str();
}

int CdStreamGetNumImages() {
  std::lock_guard<std::mutex> lk(g_reader.lock);
  return static_cast<int>(g_reader.images.size());
}

void CdStreamRemoveImages() {
  ReaderState& s = g_reader;
  int channels = 0;
  {
    std::lock_guard<std::mutex> lk(s.lock);
    if (s.initialised) channels = s.channelCount;
  }
  for (int i = 0; i < channels; ++i) CdStreamSync(i);
  std::unique_lock<std::mutex> lk(s.lock);
  // A file is never closed under a read in progress.
  s.between.wait(lk, [&] { return !AnyChannelBusy(s); });
  s.images.clear();
}

bool CdStreamRead(int file, int channel, void* buffer, uint32_t firstSector, uint32_t sectorCount) {
  ReaderState& s = g_reader;
  std::unique_lock<std::mutex> lk(s.lock);
  if (!ChannelOk(s, channel, "CdStreamRead")) return false;
  if (!buffer || sectorCount == 0) {
    plat::Log("CdStreamRead: channel %d: refused a read of %u sectors into %p", channel,
              sectorCount, buffer);
    return false;
  }
  if (s.stopping) return false;
  Channel& c = s.channels[channel];
  // The read end follows every run asked for, even one refused because the
  // channel is still busy: the caller asks again until it is taken.
  s.readEnd = firstSector + sectorCount;
  if (c.sectorCount != 0 || c.busy) return false;
  c.status = kCdStatusIdle;
  c.firstSector = firstSector;
  c.sectorCount = sectorCount;
  c.buffer = buffer;
  c.file = file;
  if (s.threaded) {
    c.queuedAt = Clock::now();
    c.leftToCaller = c.queuedAt < s.callerKeepsUntil;
  }
  if (!s.threaded) {
    c.busy = true;
    const std::shared_ptr<plat::DiskFile> image = ImageFile(s, file);
    const std::shared_ptr<const CdStreamReadHook> hook = s.hook;
    lk.unlock();
    const int status =
        ReadSectors(image.get(), file, channel, buffer, firstSector, sectorCount, hook.get());
    lk.lock();
    FinishRequest(s, c, status);
    return true;
  }
  // Each channel is in the ring at most once, so n + 1 entries never fill.
  s.ring[s.tail] = channel;
  s.tail = (s.tail + 1) % s.ring.size();
  if (!c.leftToCaller) {
    s.asked.fetch_add(1, std::memory_order_release);
    s.work.notify_one();
  } else if (s.readerSleepsTill > c.queuedAt + kCallerKeeps) {
    s.work.notify_one();
  }
  return true;
}

bool CdStreamReadFromFirstImage(int channel, void* buffer, uint32_t firstSector,
                                uint32_t sectorCount) {
  return CdStreamRead(0, channel, buffer, firstSector, sectorCount);
}

int CdStreamGetStatus(int channel) {
  ReaderState& s = g_reader;
  std::lock_guard<std::mutex> lk(s.lock);
  if (!ChannelOk(s, channel, "CdStreamGetStatus")) return kCdStatusError;
  Channel& c = s.channels[channel];
  if (c.busy) return kCdStatusReading;
  if (c.sectorCount != 0) return kCdStatusQueued;
  const int status = c.status;
  c.status = kCdStatusIdle;
  return status;
}

int CdStreamSync(int channel) {
  ReaderState& s = g_reader;
  std::unique_lock<std::mutex> lk(s.lock);
  if (!ChannelOk(s, channel, "CdStreamSync")) return kCdStatusError;
  Channel& c = s.channels[channel];
  if (c.sectorCount != 0) {
    ++c.waiters;
    ++s.waiters;
    // While the request is still queued, this thread is awake and would only
    // wait: it reads the queue itself, in order, up to and with its own
    // request, unless the reader takes that first. The reader may be reading
    // an earlier request at the same time.
    while (s.threaded && !s.stopping && c.sectorCount != 0 && !c.busy && s.head != s.tail) {
      Taken t = TakeHead(s);
      Channel& taken = *t.c;
      lk.unlock();
      const int status = ReadTaken(s, t);
      t = Taken();
      lk.lock();
      FinishRequest(s, taken, status);
    }
    if (s.threaded && c.sectorCount != 0) {
      // The reader has it. Watched awake a while first, so the caller can
      // give the channel its next run at once; the waiter counts keep the
      // channel alive meanwhile.
      const uint32_t seen = c.finished.load(std::memory_order_acquire);
      lk.unlock();
      WatchAwake([&] { return c.finished.load(std::memory_order_acquire) != seen; }, kCallerWatch,
                 s.callerCore, s.readerCore);
      lk.lock();
    }
    c.done.wait(lk, [&] { return c.sectorCount == 0; });
    --c.waiters;
    --s.waiters;
    s.callerKeepsUntil = Clock::now() + kCallerKeeps;
    s.between.notify_all();
  }
  return c.status;
}

uint32_t CdStreamGetReadEnd() {
  std::lock_guard<std::mutex> lk(g_reader.lock);
  return g_reader.readEnd;
}

void CdStreamHoldReader() {
  ReaderState& s = g_reader;
  std::unique_lock<std::mutex> lk(s.lock);
  s.held = true;
  s.between.wait(lk, [&] { return !s.readerBusy || !s.held || s.stopping; });
}

void CdStreamReleaseReader() {
  ReaderState& s = g_reader;
  {
    std::lock_guard<std::mutex> lk(s.lock);
    s.held = false;
  }
  s.work.notify_all();
  s.between.notify_all();
}

bool CdStreamIsReaderHeld() {
  std::lock_guard<std::mutex> lk(g_reader.lock);
  return g_reader.held;
}

void CdStreamSetReadHook(CdStreamReadHook hook) {
  std::shared_ptr<const CdStreamReadHook> next;
  if (hook) next = std::make_shared<const CdStreamReadHook>(std::move(hook));
  std::lock_guard<std::mutex> lk(g_reader.lock);
  g_reader.hook = std::move(next);
}
