/*
 * Reads the recorded-line database, picks lines for submitted requests and queues them until the
 * best one may play. LoadDatabase and then BuildEventTable must run before Submit, which looks
 * events up in the table they make. Submit chooses a line through SelectSample and links the
 * request into the queue; Update later expires, ranks and hands over at most one request per call.
 * The played marks and each package's lastIndex are shared between requests, so one choice affects
 * the next.
 */
#include "audio/speech/speech_lib.h"

#include <algorithm>
#include <cstring>

#include "audio/streams/sound_stream.h"
#include "platform/log.h"

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Models that are one character: the first entry of a group is its
// representative. The demo cast has none yet; the game's data brings them.
struct SpeakerGroup {
  int32_t representative;
  int32_t members[5];
};
constexpr SpeakerGroup kSpeakerGroups[] = {{-1, {-1, -1, -1, -1, -1}}};

constexpr int kMaxDraws = 20;

}  // namespace

// The caller passes an empty why: text in it at the end counts as failure and empties the result,
// so out holds the whole database or nothing.
bool ParseSpeechDatabase(const uint8_t* data, size_t size, std::vector<SpeechPackage>* out,
                         std::string* why) {
  out->clear();
  if (size < 4) {
    *why = "shorter than its package count";
    return false;
  }
  const uint32_t count = ReadU32(data);
  // Dividing avoids an overflowing product and also bounds the reserve below. An image of 20 bytes
  // has room for (20 - 4) / 8 = 2 headers.
  if (count > (size - 4) / kSpeechPackageHeaderSize) {
    *why = "its package count overruns the file";
    return false;
  }
  size_t at = 4;
  out->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < kSpeechPackageHeaderSize) {
      *why = "a package runs past the end of the file";
      break;
    }
    SpeechPackage p;
    p.event = ReadU16(data + at);
    p.count = ReadU16(data + at + 2);
    p.lastSpeaker = data[at + 4];
    p.flags = data[at + 5];
    p.lastIndex = ReadU16(data + at + 6);
    at += kSpeechPackageHeaderSize;
    if ((size - at) / sizeof(SpeechSample) < p.count) {
      *why = "a package's lines run past the end of the file";
      break;
    }
    p.lines.resize(p.count);
    for (SpeechSample& s : p.lines) {
      s.voice = data[at];
      s.lineGroup = data[at + 1];
      s.sample = ReadU16(data + at + 2);
      at += sizeof(SpeechSample);
    }
    out->push_back(std::move(p));
  }
  if (!why->empty()) {
    out->clear();
    return false;
  }
  return true;
}

// Not symmetric: a is the recorded line's voice, b the asking one. A member's line also serves the
// group's representative, but another member finds only its own lines.
bool SpeechLib::SameSpeaker(int32_t a, int32_t b) {
  if (a == b) return true;
  for (const SpeakerGroup& g : kSpeakerGroups)
    for (int32_t m : g.members)
      if (m >= 0 && m == a) return b == g.representative;
  return false;
}

// Only fetches the image; BuildEventTable parses it. Without a load callback a non-null path
// succeeds with an empty image.
bool SpeechLib::LoadDatabase(const char* path) {
  m_file.clear();
  if (!m_callbacks.load) return path != nullptr;
  m_file.assign(kSpeechDatabaseCapacity, 0);
  const int32_t size = m_callbacks.load(path, m_file.data(), kSpeechDatabaseCapacity, 0);
  if (size <= 0) {
    m_file.clear();
    return false;
  }
  m_file.resize(std::min<uint32_t>(static_cast<uint32_t>(size), kSpeechDatabaseCapacity));
  return true;
}

// A damaged image is logged and treated as an empty database, and the answer is still true. When
// two packages name the same event, the first one keeps it.
bool SpeechLib::BuildEventTable() {
  std::string why;
  m_packages.clear();
  if (!m_file.empty() && !ParseSpeechDatabase(m_file.data(), m_file.size(), &m_packages, &why))
    plat::Log("speech: the speech database is left out: %s", why.c_str());
  std::fill(std::begin(m_events), std::end(m_events), -1);
  uint32_t largest = 0;
  for (size_t i = 0; i < m_packages.size(); ++i) {
    const SpeechPackage& p = m_packages[i];
    if (p.event < kSpeechEvents && m_events[p.event] < 0)
      m_events[p.event] = static_cast<int32_t>(i);
    for (const SpeechSample& s : p.lines) largest = std::max<uint32_t>(largest, s.sample);
  }
  // One bit per sample number: a largest sample of 17 needs 17 / 8 + 1 = 3 bytes, and its mark is
  // bit 1 of byte 2.
  m_played.assign(m_packages.empty() ? 0 : largest / 8 + 1, 0);
  return true;
}

const SpeechPackage* SpeechLib::PackageFor(int32_t event) const {
  if (event < 0 || event >= kSpeechEvents || m_events[event] < 0) return nullptr;
  return &m_packages[static_cast<size_t>(m_events[event])];
}

bool SpeechLib::Played(int32_t sample) const {
  const size_t byte = static_cast<size_t>(sample) / 8;
  return sample >= 0 && byte < m_played.size() && (m_played[byte] >> (sample % 8)) & 1;
}

// The candidates are indices into package.lines, not sample numbers. Bit 0x04 of controlA accepts
// any voice, but the line group must still match. firstPlayed lets the caller tell a used-up
// package from one with no match.
void SpeechLib::FilterSamples(const SpeechPackage& package, const SpeechRequest& request,
                              std::vector<int32_t>* candidates, int32_t* firstPlayed) const {
  candidates->clear();
  *firstPlayed = -1;
  const bool anyVoice = request.controlA & 0x04;
  for (size_t i = 0; i < package.lines.size(); ++i) {
    const SpeechSample& s = package.lines[i];
    if (!anyVoice && !SameSpeaker(s.voice, request.Voice())) continue;
    if (s.lineGroup != request.LineGroup()) continue;
    if (Played(s.sample)) {
      if (*firstPlayed < 0) *firstPlayed = static_cast<int32_t>(i);
    } else {
      candidates->push_back(static_cast<int32_t>(i));
    }
  }
}

// Clears the voice's marks in all line groups, not just the requested one. Marks go by sample
// number, so another package naming the same sample sees it as unplayed too.
void SpeechLib::ClearPlayedFor(const SpeechPackage& package, const SpeechRequest& request) {
  const bool anyVoice = request.controlA & 0x04;
  for (const SpeechSample& s : package.lines) {
    if (!anyVoice && !SameSpeaker(s.voice, request.Voice())) continue;
    const size_t byte = s.sample / 8u;
    if (byte < m_played.size()) m_played[byte] &= static_cast<uint8_t>(~(1u << (s.sample % 8)));
  }
}

// When all matches have been used, a package without the start-again flag repeats its first match
// and leaves lastIndex alone; one with the flag clears the marks and filters again.
int32_t SpeechLib::SelectSample(SpeechPackage& package, const SpeechRequest& request,
                                int32_t* sample) {
  *sample = 0;
  if (package.lines.empty()) return kSpeechNoPackage;
  std::vector<int32_t> candidates;
  int32_t firstPlayed = -1;
  FilterSamples(package, request, &candidates, &firstPlayed);
  if (candidates.empty()) {
    if (firstPlayed < 0) return kSpeechNoLine;
    if (!(package.flags & kSpeechStartAgain)) {
      *sample = package.lines[static_cast<size_t>(firstPlayed)].sample;
      return 0;
    }
    ClearPlayedFor(package, request);
    FilterSamples(package, request, &candidates, &firstPlayed);
    if (candidates.empty()) return kSpeechNoLine;
  }
  if (!m_callbacks.random) return kSpeechNoRandom;
  int32_t choice = 0;
  // In-order packages step on from lastIndex through the whole package. With three lines and
  // lastIndex 2 the next index, 3, is past the end, so a start-again package returns to its first
  // candidate.
  if (package.flags & kSpeechInOrder) {
    choice = package.lastIndex + 1;
    if (choice >= static_cast<int32_t>(package.lines.size())) {
      if (!(package.flags & kSpeechStartAgain)) return 0;
      choice = candidates.front();
    }
  } else if (package.lines.size() < 2 || candidates.size() < 2) {
    choice = candidates.front();
  } else {
    // At least two different candidates are left here, so a pick other than the last one exists.
    // The bound of 20 draws keeps an unlucky random source from hanging the loop.
    int draws = 0;
    do {
      if (++draws > kMaxDraws) return kSpeechOnlyRepeats;
      const int32_t n = static_cast<int32_t>(candidates.size());
      const int32_t r = std::clamp(m_callbacks.random(n), 0, n - 1);
      choice = candidates[static_cast<size_t>(r)];
    } while (choice == package.lastIndex);
  }
  const SpeechSample& line = package.lines[static_cast<size_t>(choice)];
  package.lastIndex = static_cast<uint16_t>(choice);
  package.lastSpeaker = static_cast<uint8_t>(request.Voice());
  // The line counts as used from here, even if the queue turns out to be full or the request is
  // dropped later.
  const size_t byte = line.sample / 8u;
  if (byte < m_played.size()) m_played[byte] |= static_cast<uint8_t>(1u << (line.sample % 8));
  if (m_callbacks.lineChosen) m_callbacks.lineChosen(request, line.sample);
  *sample = line.sample;
  return 0;
}

int32_t SpeechLib::Submit(const SpeechRequest& request, SpeechUserRecord* user) {
  if (!m_enabled) return kSpeechDisabled;
  int32_t sample = 0;
  if (request.Event() != kSpeechEventAny) {
    const int32_t event = request.Event();
    if (event >= kSpeechEvents || m_events[event] < 0) return kSpeechNoPackage;
    SpeechPackage& package = m_packages[static_cast<size_t>(m_events[event])];
    if (package.event != event) return kSpeechNoPackage;
    if (const int32_t error = SelectSample(package, request, &sample)) return error;
  }
  return Enqueue(request, sample, user) ? 0 : kSpeechQueueFull;
}

// The links keep arrival order, while the array slot is just the first free one, so the two orders
// may differ.
bool SpeechLib::Enqueue(const SpeechRequest& request, int32_t sample, SpeechUserRecord* user) {
  int32_t free = -1;
  for (int32_t i = 0; i < kSpeechQueueSize && free < 0; ++i)
    if (!m_entries[i].inUse) free = i;
  if (free < 0) return false;
  Entry& e = m_entries[free];
  e.inUse = true;
  e.request = request;
  e.sample = sample;
  e.user = user;
  e.queued = m_callbacks.clock ? m_callbacks.clock() : kSpeechNoClock;
  e.previous = m_newest;
  e.next = -1;
  if (m_newest >= 0)
    m_entries[m_newest].next = free;
  else
    m_oldest = free;
  m_newest = free;
  ++m_count;
  return true;
}

// The completion is taken out of the request before it is called, so it cannot run twice. The
// entry is wiped at the end, so callers walking the list must read next beforehand.
void SpeechLib::Remove(int32_t index) {
  Entry& e = m_entries[index];
  if (!e.inUse) return;
  if (e.user) e.user->inUse = 0;
  if (SpeechCompletion done = e.request.completion) {
    e.request.completion = nullptr;
    done(e.user ? e.user->speaker : nullptr, e.request.completionData);
  }
  if (e.previous >= 0)
    m_entries[e.previous].next = e.next;
  else
    m_oldest = e.next;
  if (e.next >= 0)
    m_entries[e.next].previous = e.previous;
  else
    m_newest = e.previous;
  e = Entry{};
  e.request.SetEvent(255);
  --m_count;
}

void SpeechLib::Drop(int32_t index) {
  if (m_callbacks.dropped) m_callbacks.dropped(m_entries[index].request, m_entries[index].user);
  Remove(index);
}

// Without a play callback the answer is negative, and Update then leaves the request queued.
int32_t SpeechLib::Play(const SpeechRequest& request, int32_t sample, const char* text,
                        SpeechUserRecord* user) {
  if (!m_callbacks.play) return kSpeechNoPlayer;
  return m_callbacks.play(request, sample, text, user);
}

void SpeechLib::Update() {
  // 1. Requests that waited too long go.
  const int32_t now = m_callbacks.clock ? m_callbacks.clock() : 0;
  for (int32_t i = m_oldest; i >= 0;) {
    const int32_t next = m_entries[i].next;
    // A request queued at 5000 with the default timeout of 1000 goes when the clock reaches 6000.
    // Without a clock, queued is -6 and now is 0, so it stays.
    if (m_entries[i].queued + m_entries[i].request.timeout <= now) Drop(i);
    i = next;
  }
  if (m_oldest < 0) return;
  // 2. The best: a later request only by a strictly higher priority.
  int32_t best = m_oldest;
  bool laterWon = false;
  const auto rank = [this](int32_t i) {
    return m_entries[i].request.Priority() - m_entries[i].request.Reduction();
  };
  for (int32_t i = m_entries[m_oldest].next; i >= 0; i = m_entries[i].next)
    if (rank(i) > rank(best)) {
      best = i;
      laterWon = true;
    }
  // 3. May it play now?
  const SpeechRequest& r = m_entries[best].request;
  const int32_t answer = m_callbacks.canPlay ? m_callbacks.canPlay(r, m_entries[best].user) : 0;
  if (answer == 1 || answer == 2 || answer == 3) {
    // Each answer has its own control bit that means drop; without it the request waits. Either
    // way nothing else is tried in this call, so a blocked best request holds back the lower ones.
    const bool drop = (answer == 1 && (r.controlB & 0x01)) ||
                      (answer == 2 && (r.controlA & 0x40)) || (answer == 3 && (r.controlB & 0x02));
    if (drop) Drop(best);
    return;
  }
  if (answer != 0 || cSNDStreamManager::Get().IsSuspended()) return;
  // 4. A later winner pushes out the requests it makes pointless.
  if (laterWon) {
    for (int32_t i = m_oldest; i >= 0;) {
      const int32_t next = m_entries[i].next;
      if (i != best) {
        const SpeechRequest& o = m_entries[i].request;
        const bool sameVoice = o.Voice() == r.Voice();
        if ((o.controlA & 0x40) || ((o.controlB & 0x01) && sameVoice) ||
            ((o.controlB & 0x02) && sameVoice && o.Event() == r.Event()))
          Drop(i);
      }
      i = next;
    }
  }
  // 5. Play it: the player owns its completion from here.
  if (Play(m_entries[best].request, m_entries[best].sample, "", m_entries[best].user) < 0) return;
  // Remove runs a completion that is still set, which would report the line as gone just as it
  // starts.
  m_entries[best].request.completion = nullptr;
  Remove(best);
}

// Mode 1 takes only requests with controlB bit 0x20, mode 2 those with 0x80, other modes all; a
// negative limit admits any priority. Completions run, but the dropped callback does not.
void SpeechLib::RemoveSpeaker(int32_t voice, int32_t mode, int32_t priorityLimit) {
  for (int32_t i = m_oldest; i >= 0;) {
    const int32_t next = m_entries[i].next;
    const SpeechRequest& r = m_entries[i].request;
    const bool modeMatch = mode == 1   ? (r.controlB & 0x20) != 0
                           : mode == 2 ? (r.controlB & 0x80) != 0
                                       : true;
    if (r.Voice() == voice && (priorityLimit < 0 || r.Priority() <= priorityLimit) && modeMatch)
      Remove(i);
    i = next;
  }
}

// Voice() lies between 0 and 255, so a voice of -1 removes nothing.
void SpeechLib::RemoveLine(int32_t voice, int32_t event, int32_t lineGroup) {
  for (int32_t i = m_oldest; i >= 0;) {
    const int32_t next = m_entries[i].next;
    const SpeechRequest& r = m_entries[i].request;
    if (r.Voice() == voice && r.Event() == event && (lineGroup < 0 || r.LineGroup() == lineGroup))
      Remove(i);
    i = next;
  }
}

// ped only says whether voices are compared: with null, any voice counts.
bool SpeechLib::FindQueued(const CEntity* ped, int32_t pedVoice, int32_t event,
                           int32_t lineGroup) const {
  for (const Entry& e : m_entries) {
    if (!e.inUse) continue;
    if (ped && e.request.Voice() != pedVoice) continue;
    if (event >= 0 && e.request.Event() != event) continue;
    if (lineGroup >= 0 && e.request.LineGroup() != lineGroup) continue;
    return true;
  }
  return false;
}

// The requests stay queued and may still play, but no longer report back.
void SpeechLib::ForgetSpeaker(int32_t voice) {
  for (Entry& e : m_entries)
    if (e.inUse && e.request.Voice() == voice) e.request.completion = nullptr;
}

bool SpeechLib::HasLinesFor(int32_t event, int32_t voice) const {
  const SpeechPackage* p = PackageFor(event);
  if (!p) return false;
  for (const SpeechSample& s : p->lines)
    if (SameSpeaker(s.voice, voice)) return true;
  return false;
}

// Loops until the list is empty, so a request that a completion adds on the way goes too.
void SpeechLib::ClearQueue() {
  while (m_oldest >= 0) Remove(m_oldest);
}

// Disabled before clearing, so a completion that submits again is refused.
void SpeechLib::Disable() {
  m_enabled = false;
  ClearQueue();
  for (Entry& e : m_entries) e = Entry{};
  m_oldest = m_newest = -1;
  m_count = 0;
}

// The queue is cleared first, while the callbacks are still in place. Afterwards callbacks,
// database and event table must be set up again.
void SpeechLib::Reset() {
  ClearQueue();
  m_file.clear();
  m_packages.clear();
  m_played.clear();
  std::fill(std::begin(m_events), std::end(m_events), -1);
  m_enabled = true;
  m_callbacks = Callbacks{};
}

uint64_t SpeechLib::Hash(uint64_t h) const {
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(m_packages.size());
  mix(static_cast<uint64_t>(m_count));
  for (uint8_t b : m_played) mix(b);
  for (const SpeechPackage& p : m_packages) mix(p.lastIndex);
  return h;
}
