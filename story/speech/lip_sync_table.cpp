/*
 * Turns packed mouth samples into a smoothed mouth opening. Streaming's converter hands a lip file
 * to RegisterLipFile, which copies its records and samples into the event's entry; ShowEvent
 * points a view at an entry, StartLip ties a free playback to a line found in a view, and Update
 * samples and smooths the live playbacks once per call. Views and playbacks hold bare pointers
 * into the entries, so they are usable only while those blocks exist. A handle carries a stamp
 * that tells a live playback from an earlier one in the same place.
 */
#include "story/speech/lip_sync_table.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"

namespace {

constexpr float kThird = 0.33333334f;

struct Table {
  CLipSyncTable::View views[2];
  CLipSyncTable::Entry entries[kLipSyncEvents];
  bool registered[kLipSyncEvents] = {};
  CLipSyncTable::Playback playbacks[2];
  // Zero marks a free playback; another value must equal the upper half of a handle for that
  // handle to be live.
  uint32_t stamps[2] = {0, 0};
  uint32_t nextStamp = 1;
  int32_t lipDelayMs = kLipDelayMs;
  // Events whose streamed item waits to be released: streaming marks an item
  // loaded after its converter returns, so the release cannot happen inside it.
  bool releasePending[kLipSyncEvents] = {};
  // Set with any of them, so a frame with none to release skips the walk.
  bool anyReleasePending = false;
  float peak = 0.0f;
  int32_t filesRegistered = 0;
};
Table g_table;

// Reading byte by byte gives little-endian values from an address of whatever alignment.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The entry is emptied after its blocks go, so a later call does not free the same blocks again.
void FreeEntry(CLipSyncTable::Entry& e) {
  MemFree(e.lines);
  MemFree(e.samples);
  e = CLipSyncTable::Entry{};
}

void EmptyViews() { g_table.views[0] = g_table.views[1] = CLipSyncTable::View{}; }

bool ValidView(int32_t view) { return view == 0 || view == 1; }

// The playback a handle names while it is live, else null.
int32_t LiveIndex(uint32_t handle) {
  if (handle == 0) return -1;
  // Handle 0x00030001 means playback 1 with stamp 3; it is live while stamps[1] is still 3.
  const uint32_t index = handle & 0xFFFF;
  if (index > 1) return -1;
  const uint32_t stamp = handle >> 16;
  return stamp != 0 && g_table.stamps[index] == stamp ? static_cast<int32_t>(index) : -1;
}

// Clearing the stamp is what turns handles still held elsewhere into dead ones.
void Free(int32_t index) {
  g_table.stamps[index] = 0;
  g_table.playbacks[index] = CLipSyncTable::Playback{};
}

int32_t LipSlot(const char* name) { return LipSyncFileNumber(name); }
bool LipConvert(int32_t slot, const uint8_t* data, uint32_t size) {
  // A second copy of a registered event stays with streaming, as loaded.
  if (CLipSyncTable::IsRegistered(slot)) return true;
  return CLipSyncTable::RegisterLipFile(slot, data, size);
}

}  // namespace

bool ParseLipFile(const uint8_t* data, size_t size, uint16_t* lineCount, uint16_t* sampleBytes,
                  LipLineRecord* lines, size_t capacity, const char* what) {
  if (!data || size < kLipFileHeaderBytes) {
    plat::Log("Lip file %s: %zu bytes is too short for its header", what, size);
    return false;
  }
  const uint16_t n = U16(data);
  const uint16_t l = U16(data + 2);
  // Two lines and 10 sample bytes need 4 + 48 + 10 = 62 bytes. A longer buffer is accepted.
  const size_t recordsEnd = kLipFileHeaderBytes + kLipLineRecordBytes * n;
  if (recordsEnd + l > size) {
    plat::Log("Lip file %s: %u lines and %u sample bytes need %zu bytes, it has %zu", what, n, l,
              recordsEnd + l, size);
    return false;
  }
  if (lines && n > capacity) {
    plat::Log("Lip file %s: %u lines, room for %zu", what, n, capacity);
    return false;
  }
  for (uint16_t i = 0; i < n; ++i) {
    const uint8_t* r = data + kLipFileHeaderBytes + kLipLineRecordBytes * i;
    LipLineRecord rec;
    rec.line = U16(r);
    rec.unused0 = U16(r + 2);
    const uint32_t bits = U32(r + 4);
    // Copying the bits gives the stored float without reading it through a pointer of another
    // type.
    std::memcpy(&rec.duration, &bits, sizeof rec.duration);
    rec.sampleCount = U16(r + 8);
    rec.sampleOffset = U16(r + 10);
    rec.audioFirst = U32(r + 12);
    rec.audioSecond = U32(r + 16);
    rec.unused1 = U32(r + 20);
    // The offset counts bytes and the count counts samples, four to a byte, rounded up: 5 samples
    // at offset 8 need 8 + 2 = 10 bytes.
    const size_t needed = size_t{rec.sampleOffset} + (size_t{rec.sampleCount} + 3) / 4;
    if (needed > l) {
      plat::Log("Lip file %s: line %u has samples past the %u-byte sample block", what, rec.line,
                l);
      return false;
    }
    // Records are written as they pass, so a later bad line leaves the earlier ones in the
    // caller's array. The two counts are written only on success.
    if (lines) lines[i] = rec;
  }
  if (lineCount) *lineCount = n;
  if (sampleBytes) *sampleBytes = l;
  return true;
}

// Blends the two samples around the current place in the line. A 2-second line with 4 samples, 850
// ms in, is at (850 + 150) / 2000 = 0.5, so f is 1.5; samples 1 and 3 at places 1 and 2 blend to
// 2, and a third of that is about 0.67.
float LipSampleValue(const LipLineRecord& line, const uint8_t* samples, int32_t elapsedMs) {
  const int32_t count = line.sampleCount;
  if (count <= 0 || !samples) return 0.0f;
  // A line of no length shows its last sample.
  float t = 1.0f;
  if (line.duration > 0.0f)
    t = static_cast<float>(elapsedMs + kLipLeadMs) / (line.duration * 1000.0f);
  // Times before the start hold the first sample and times past the end hold the last.
  if (!(t > 0.0f)) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  const float f = t * static_cast<float>(count - 1);
  const int32_t i = static_cast<int32_t>(f);
  // The last sample is its own neighbour, which keeps the read inside the run.
  const int32_t j = i + 1 < count ? i + 1 : i;
  const float frac = f - static_cast<float>(i);
  return (static_cast<float>(LipSample(samples, j)) * frac +
          static_cast<float>(LipSample(samples, i)) * (1.0f - frac)) *
         kThird;
}

// Besides freeing the entries this restarts the stamps, the peak and the file count, which
// Shutdown leaves as they are.
void CLipSyncTable::Reset() {
  for (Entry& e : g_table.entries) FreeEntry(e);
  g_table = Table{};
}

void CLipSyncTable::Shutdown() {
  // The views point into the entries, so they are emptied before the blocks are freed.
  EmptyViews();
  for (int32_t i = 0; i < kLipSyncEvents; ++i) {
    if (g_table.registered[i]) FreeEntry(g_table.entries[i]);
    g_table.registered[i] = false;
  }
}

bool CLipSyncTable::RegisterLipFile(int32_t event, const uint8_t* data, size_t size) {
  if (event < 0 || event >= kLipSyncEvents || g_table.registered[event]) return false;
  char what[24];
  std::snprintf(what, sizeof what, "lipfile_%03d", event);
  uint16_t n = 0;
  uint16_t l = 0;
  // The first pass only checks the file and gives the counts, so nothing is allocated for a bad
  // one.
  if (!ParseLipFile(data, size, &n, &l, nullptr, 0, what)) return false;
  Entry e;
  {
    // Lip files are speech data: their copies live under the audio tag.
    ScopedMemoryTag tag(MemoryTagName::kAudio);
    if (n) e.lines = static_cast<LipLineRecord*>(MemAllocate(sizeof(LipLineRecord) * n));
    if (l) e.samples = static_cast<uint8_t*>(MemAllocate(l));
  }
  // Either block alone may have failed; FreeEntry gives back the one that did not. A file with no
  // lines or no samples asks for no such block and is still accepted.
  if ((n && !e.lines) || (l && !e.samples)) {
    plat::Log("Lip file %s: no memory for its %u lines", what, n);
    FreeEntry(e);
    return false;
  }
  // The second pass reads the same bytes again, this time into the new records.
  ParseLipFile(data, size, &n, &l, e.lines, n, what);
  if (l) std::memcpy(e.samples, data + kLipFileHeaderBytes + kLipLineRecordBytes * n, l);
  e.lineCount = n;
  e.sampleBytes = l;
  g_table.entries[event] = e;
  g_table.registered[event] = true;
  // The table now has its own copy, so the streamed item can go at the next Update.
  g_table.releasePending[event] = true;
  g_table.anyReleasePending = true;
  ++g_table.filesRegistered;
  return true;
}

bool CLipSyncTable::IsRegistered(int32_t event) {
  return event >= 0 && event < kLipSyncEvents && g_table.registered[event];
}

// An event in range that is not registered still succeeds and leaves the view empty. Callers that
// need the file must ask IsRegistered or look for a line.
bool CLipSyncTable::ShowEvent(int32_t view, int32_t event, bool both) {
  if (event < 0 || event >= kLipSyncEvents || !ValidView(view)) return false;
  const Entry& e = g_table.entries[event];
  const View v{e.lineCount, e.lines, e.samples};
  g_table.views[view] = v;
  if (both) g_table.views[1 - view] = v;
  return true;
}

void CLipSyncTable::SwapViews() {
  const View v = g_table.views[0];
  g_table.views[0] = g_table.views[1];
  g_table.views[1] = v;
}

// The view named is the one written; the other is the source.
void CLipSyncTable::CopyView(int32_t view) {
  if (ValidView(view)) g_table.views[view] = g_table.views[1 - view];
}

void CLipSyncTable::ClearView(int32_t view) {
  if (ValidView(view)) g_table.views[view] = View{};
}

void CLipSyncTable::ReleaseView(int32_t view) {
  if (!ValidView(view)) return;
  const View& v = g_table.views[view];
  const View& other = g_table.views[1 - view];
  // When both views show the same event's blocks, both are emptied. The blocks themselves stay
  // with the entry.
  const bool shared =
      (v.lines && v.lines == other.lines) || (v.samples && v.samples == other.samples);
  g_table.views[view] = View{};
  if (shared) g_table.views[1 - view] = View{};
}

const CLipSyncTable::View* CLipSyncTable::GetView(int32_t view) {
  return ValidView(view) ? &g_table.views[view] : nullptr;
}

const LipLineRecord* CLipSyncTable::FindLine(int32_t view, int32_t line, int32_t first,
                                             int32_t last) {
  if (!ValidView(view)) return nullptr;
  const View& v = g_table.views[view];
  if (!v.lines || v.lineCount == 0) return nullptr;
  // One negative bound is enough to search the whole view.
  if (first < 0 || last < 0) {
    first = 0;
    last = v.lineCount - 1;
  }
  // A first index past the end then leaves nothing to search. Of records with the same line
  // number, the lowest-placed one is found.
  if (last >= v.lineCount) last = v.lineCount - 1;
  for (int32_t i = first; i <= last; ++i)
    if (v.lines[i].line == line) return &v.lines[i];
  return nullptr;
}

// On a miss the outputs keep what they held.
bool CLipSyncTable::GetLineAudio(int32_t view, int32_t line, uint32_t* zero, uint32_t* first,
                                 uint32_t* second) {
  const LipLineRecord* r = FindLine(view, line, -1, -1);
  if (!r) return false;
  if (zero) *zero = 0;
  if (first) *first = r->audioFirst;
  if (second) *second = r->audioSecond;
  return true;
}

// Returns 0, which is no handle, when the view lacks the line or both playbacks are live.
uint32_t CLipSyncTable::StartLip(int32_t view, int32_t line, CEntity* /*entity*/) {
  const LipLineRecord* r = FindLine(view, line, -1, -1);
  if (!r) return 0;
  int32_t index = -1;
  for (int32_t i = 0; i < 2 && index < 0; ++i)
    if (g_table.stamps[i] == 0) index = i;
  if (index < 0) return 0;
  const uint32_t stamp = g_table.nextStamp;
  // Stamps run from 1 to 0xFFFF and then return to 1. Skipping 0 keeps a handle from being zero
  // and a taken place from looking free.
  g_table.nextStamp = stamp >= 0xFFFF ? 1 : stamp + 1;
  g_table.stamps[index] = stamp;
  Playback& p = g_table.playbacks[index];
  p = Playback{};
  p.line = r;
  p.startMs = CFrameTimer::m_gameTimeMs;
  // The pointers are taken from the view now, so repointing the view later does not change a line
  // already playing.
  p.samples = g_table.views[view].samples + r->sampleOffset;
  // Peds have no face to take the handle yet: the speaker's mouth reads it
  // once facial animation lands.
  return stamp << 16 | static_cast<uint32_t>(index);
}

// Gives what the last Update computed: 0 before the first one, and 0 for a dead handle.
float CLipSyncTable::GetLipValue(uint32_t handle) {
  const int32_t i = LiveIndex(handle);
  return i < 0 ? 0.0f : g_table.playbacks[i].value;
}

void CLipSyncTable::StopLip(uint32_t handle, CEntity* /*entity*/) {
  const int32_t i = LiveIndex(handle);
  if (i < 0) return;
  g_table.playbacks[i].value = 0.0f;
  Free(i);
}

void CLipSyncTable::FreeHandle(uint32_t handle) {
  const int32_t i = LiveIndex(handle);
  if (i >= 0) Free(i);
}

void CLipSyncTable::Update() {
  // Cleared before the walk: one marked while it runs is met by the next.
  if (g_table.anyReleasePending) {
    g_table.anyReleasePending = false;
    for (int32_t ev = 0; ev < kLipSyncEvents; ++ev) {
      if (!g_table.releasePending[ev]) continue;
      g_table.releasePending[ev] = false;
      CStreaming::RemoveModel(kLipSyncStreamingFirst + ev);
    }
  }
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  for (int32_t i = 0; i < 2; ++i) {
    if (g_table.stamps[i] == 0) continue;
    Playback& p = g_table.playbacks[i];
    // Subtracting a delay of -20 adds 20 ms: a line started at 1000 and read at 1100 is 120 ms in,
    // before the lead is added. The 64-bit sum can hold the full clock range.
    const int64_t e = int64_t{now} - int64_t{p.startMs} - g_table.lipDelayMs;
    // The limit leaves room for the lead that LipSampleValue adds, so that sum cannot overflow.
    const int32_t elapsed =
        static_cast<int32_t>(e > INT32_MAX - kLipLeadMs ? INT32_MAX - kLipLeadMs : e);
    const float v = p.line ? LipSampleValue(*p.line, p.samples, elapsed) : 0.0f;
    p.value = v;
    // The mouth moves toward the sample by a step per call, not per millisecond. A gap of 0.5 or
    // more moves 0.2; a gap of 0.3 moves 2 * 0.3 * 0.2 = 0.12. The least step of 0.01 makes it
    // arrive instead of creeping forever.
    const float gap = std::fabs(p.smoothed - v);
    float step = 0.2f;
    if (gap < 0.5f) {
      step = 2.0f * gap * 0.2f;
      if (step < 0.01f) step = 0.01f;
    }
    if (p.smoothed != v) {
      // A step that would pass the target lands on it, so the mouth does not swing around a steady
      // sample.
      if (p.smoothed < v)
        p.smoothed = p.smoothed + step >= v ? v : p.smoothed + step;
      else
        p.smoothed = p.smoothed - step <= v ? v : p.smoothed - step;
      p.value = p.smoothed;
    }
    p.smoothed = p.value;
    if (p.value > g_table.peak) g_table.peak = p.value;
  }
}

void CLipSyncTable::RegisterStreamedKind() {
  StreamedKindHandler h;
  // Once set, a lip file's name picks its event number and its bytes go to RegisterLipFile.
  h.slotForName = LipSlot;
  h.convert = LipConvert;
  SetStreamedKindHandler(StreamingKind::LipSync, h);
}

float CLipSyncTable::PeakValue() { return g_table.peak; }
int32_t CLipSyncTable::FilesRegistered() { return g_table.filesRegistered; }
uint32_t CLipSyncTable::NextStamp() { return g_table.nextStamp; }
const CLipSyncTable::Playback* CLipSyncTable::GetPlayback(int32_t index) {
  return index == 0 || index == 1 ? &g_table.playbacks[index] : nullptr;
}

uint64_t CLipSyncTable::Hash(uint64_t h) {
  const auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 0x100000001b3ull;
    }
  };
  for (int32_t ev = 0; ev < kLipSyncEvents; ++ev) {
    if (!g_table.registered[ev]) continue;
    // The event number goes in with the sizes, so equal files under different events hash
    // differently.
    mix(static_cast<uint32_t>(ev));
    mix(g_table.entries[ev].lineCount);
    mix(g_table.entries[ev].sampleBytes);
  }
  for (int32_t i = 0; i < 2; ++i) {
    uint32_t bits;
    // The float goes in by its bits, so even the smallest difference in a mouth opening changes
    // the hash.
    std::memcpy(&bits, &g_table.playbacks[i].value, sizeof bits);
    mix(g_table.stamps[i]);
    mix(bits);
  }
  mix(g_table.nextStamp);
  return h;
}
