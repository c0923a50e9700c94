#pragma once
// Small services under the engine: the recursive engine lock, the
// replaceable message box, the elapsed clock, case-blind comparison and byte
// swapping.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

class NiCriticalSection {
 public:
  void Lock();
  void Unlock();
  uint32_t GetLockCount() const { return m_count; }
  bool IsOwnedByCaller() const;

 private:
  std::recursive_mutex m_mutex;
  std::atomic<std::thread::id> m_owner{};
  uint32_t m_count = 0;
};

class NiCriticalSectionLock {
 public:
  explicit NiCriticalSectionLock(NiCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
  ~NiCriticalSectionLock() { m_cs.Unlock(); }
  NiCriticalSectionLock(const NiCriticalSectionLock&) = delete;
  NiCriticalSectionLock& operator=(const NiCriticalSectionLock&) = delete;

 private:
  NiCriticalSection& m_cs;
};

using NiMessageBoxFunction = int (*)(const char* text, const char* caption);
constexpr uint32_t NI_MESSAGE_BOX_TOPMOST = 0x40000;
int NiMessageBox(const char* text, const char* caption);
// Null restores the default, which goes to the platform's error-box sink.
void NiSetMessageBoxFunction(NiMessageBoxFunction function);

// Seconds since the first call.
float NiGetElapsedSeconds();

int NiStricmp(const char* a, const char* b);
int NiStrnicmp(const char* a, const char* b, size_t n);

// Swaps a buffer in place component by component, cycling through the sizes.
void NiSwapBytes(void* buffer, size_t byteCount, const uint32_t* componentSizes,
                 uint32_t componentCount);
