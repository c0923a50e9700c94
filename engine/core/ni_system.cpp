/*
 * Supplies small system services: a lock that records its owner, a replaceable message box, a
 * timer, caseless comparison and byte swapping. The message box function and the timer's start are
 * shared by the whole process.
 */
#include "engine/core/ni_system.h"

#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/system.h"

void NiCriticalSection::Lock() {
  m_mutex.lock();
  m_owner.store(std::this_thread::get_id());
  // The count is changed only while the mutex is held, here and in Unlock.
  ++m_count;
}

void NiCriticalSection::Unlock() {
  // The owner is cleared before the mutex is released; doing it afterwards could wipe out the next
  // thread's id.
  if (--m_count == 0) m_owner.store(std::thread::id{});
  m_mutex.unlock();
}

bool NiCriticalSection::IsOwnedByCaller() const {
  return m_owner.load() == std::this_thread::get_id();
}

namespace {
int DefaultMessageBox(const char* text, const char* caption) {
  plat::ShowMessageBox(0, plat::FromUtf8(text ? text : ""), plat::FromUtf8(caption ? caption : ""),
                       NI_MESSAGE_BOX_TOPMOST);
  return 0;
}
NiMessageBoxFunction g_messageBox = &DefaultMessageBox;
}  // namespace

int NiMessageBox(const char* text, const char* caption) { return g_messageBox(text, caption); }

void NiSetMessageBoxFunction(NiMessageBoxFunction function) {
  // Null restores the default, so NiMessageBox always has a function to call.
  g_messageBox = function ? function : &DefaultMessageBox;
}

float NiGetElapsedSeconds() {
  static int64_t frequency = 0;
  static int64_t start = 0;
  static bool started = false;
  int64_t now = 0;
  if (!started) {
    // A frequency of 1 keeps the division below from dividing by zero.
    if (!plat::ReadCounterFrequency(&frequency) || frequency <= 0) frequency = 1;
    plat::ReadCounter(&start);
    started = true;
  }
  // A failed read yields 0 seconds. Otherwise, 25 ticks at 10 per second give 2.5.
  if (!plat::ReadCounter(&now)) now = start;
  return static_cast<float>(static_cast<double>(now - start) / static_cast<double>(frequency));
}

namespace {
int Lower(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // Only ASCII letters are folded; other bytes compare by unsigned value.
  return (u >= 'A' && u <= 'Z') ? u + 32 : u;
}
}  // namespace

int NiStricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = Lower(*a), y = Lower(*b);
    if (x != y || x == 0) return x - y;
  }
}

int NiStrnicmp(const char* a, const char* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    const int x = Lower(*a), y = Lower(*b);
    if (x != y || x == 0) return x - y;
  }
  return 0;
}

void NiSwapBytes(void* buffer, size_t byteCount, const uint32_t* componentSizes,
                 uint32_t componentCount) {
  if (!buffer || !componentSizes || componentCount == 0) return;
  if (componentCount == 1 && componentSizes[0] == 1) return;
  auto* p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  // The size list repeats until the buffer ends: sizes 4 and 2 over 12 bytes reverse bytes 0-3,
  // 4-5, 6-9 and 10-11.
  for (uint32_t i = 0; done < byteCount; i = (i + 1) % componentCount) {
    const uint32_t size = componentSizes[i];
    if (size == 0) {
      // A zero-sized entry would never advance; the list is malformed.
      if (std::all_of(componentSizes, componentSizes + componentCount,
                      [](uint32_t s) { return s == 0; }))
        return;
      continue;
    }
    if (done + size > byteCount) break;  // never past the buffer
    // Components of other sizes are stepped over unchanged.
    if (size == 2 || size == 4 || size == 8) std::reverse(p + done, p + done + size);
    done += size;
  }
}
