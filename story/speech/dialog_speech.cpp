/*
 * Queues dialogue lines and plays them one at a time against the lip-sync table. RequestLine
 * checks a line against its lip file and parks it in a free waiting place; Update moves the first
 * waiting request into the playing record once its gate agrees, and ends it when its time is up or
 * its ped is gone. One file-wide state holds the queue and the playing line. Looking a line up
 * repoints lip view 0, so Update repeats the lookup just before it starts a lip playback.
 */
#include "story/speech/dialog_speech.h"

#include <cmath>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_facial.h"
#include "story/speech/lip_sync_table.h"
#include "world/entities/safe_ref.h"
#include "world/streaming/streaming_kinds.h"

namespace {

constexpr int32_t kWaiting = 2;
constexpr int32_t kView = 0;

struct Request {
  SafeEntityRef ped;
  int32_t event = -1;
  int32_t line = -1;
  CDialogSpeech::Gate gate = nullptr;
  void* user = nullptr;
  // The ped must still exist, so an empty place cannot match a null ped.
  bool Matches(const CPed* p, int32_t e, int32_t l) const {
    return ped.Get() && ped.Get() == p && event == e && line == l;
  }
};

struct Playing {
  Request request;
  uint32_t handle = 0;
  uint32_t endMs = 0;
  bool active = false;
};

struct State {
  Request waiting[kWaiting];
  Playing playing;
  int32_t spoken = 0;
} g;

CPed* PedOf(const Request& r) { return static_cast<CPed*>(r.ped.Get()); }

// A speaker gets a face to move.
void SetMouth(CPed* ped, uint32_t handle) {
  if (!ped) return;
  // Handle 0 takes the mouth off its playback but leaves facial animation enabled.
  if (handle) ped->EnableFacialAnimation(true);
  if (CFacialAnimation* face = ped->GetFacialAnimation()) face->mouth.SetLipHandle(handle);
}

// The ped may already be gone here: StopLip does not use its entity argument and SetMouth returns
// on null, so the playback is freed either way.
void EndPlaying() {
  if (!g.playing.active) return;
  CPed* ped = PedOf(g.playing.request);
  CLipSyncTable::StopLip(g.playing.handle, ped);
  SetMouth(ped, 0);
  g.playing = Playing{};
}

// Repoints view 0 as a side effect. A playing line is not disturbed, because its playback holds
// its own record and sample pointers.
const LipLineRecord* LineOf(int32_t event, int32_t line) {
  if (!CLipSyncTable::ShowEvent(kView, event, false)) return nullptr;
  return CLipSyncTable::FindLine(kView, line, -1, -1);
}

}  // namespace

int32_t CDialogSpeech::EventNumber(const char* name) {
  const int32_t event = LipSyncFileNumber(name);
  return event >= 0 && CLipSyncTable::IsRegistered(event) ? event : -1;
}

bool CDialogSpeech::RequestLine(CPed* ped, int32_t event, int32_t line, Gate gate, void* user) {
  if (!ped || !CLipSyncTable::IsRegistered(event) || !LineOf(event, line)) return false;
  for (Request& r : g.waiting) {
    if (r.ped.Get()) continue;
    r.ped.Set(ped);
    r.event = event;
    r.line = line;
    r.gate = gate;
    r.user = user;
    return true;
  }
  return false;
}

bool CDialogSpeech::IsSaying(CPed* ped, int32_t event, int32_t line) {
  if (g.playing.active && g.playing.request.Matches(ped, event, line)) return true;
  for (const Request& r : g.waiting)
    if (r.Matches(ped, event, line)) return true;
  return false;
}

bool CDialogSpeech::IsSpeaking(const CPed* ped) {
  return g.playing.active && (!ped || PedOf(g.playing.request) == ped);
}

void CDialogSpeech::StopPed(CPed* ped) {
  for (Request& r : g.waiting)
    if (r.ped.Get() && r.ped.Get() == ped) r = Request{};
  if (g.playing.active && PedOf(g.playing.request) == ped) EndPlaying();
}

void CDialogSpeech::StopLine(CPed* ped, int32_t event, int32_t line) {
  for (Request& r : g.waiting)
    if (r.Matches(ped, event, line)) r = Request{};
  if (g.playing.active && g.playing.request.Matches(ped, event, line)) EndPlaying();
}

void CDialogSpeech::Update() {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // The signed difference survives the clock's wrap: with endMs 0xFFFFFFF0 and now 5 it is 21, so
  // the line has ended.
  if (g.playing.active &&
      (!g.playing.request.ped.Get() || static_cast<int32_t>(now - g.playing.endMs) >= 0))
    EndPlaying();
  if (g.playing.active) return;
  // The first waiting line in request order.
  Request* next = nullptr;
  for (Request& r : g.waiting) {
    if (!r.ped.Get()) {
      r = Request{};
      continue;
    }
    if (!next) next = &r;
  }
  // A closed gate also holds back the line waiting behind this one.
  if (!next || (next->gate && !next->gate(next->user))) return;
  const LipLineRecord* record = LineOf(next->event, next->line);
  if (!record) {
    *next = Request{};
    return;
  }
  const float ms = record->duration * 1000.0f;
  // 2.5 seconds gives 2500 ms. A length that is not finite, not positive, or 600000 ms and up
  // becomes 0, which ends the line at the next Update.
  const uint32_t length =
      std::isfinite(ms) && ms > 0.0f && ms < 600000.0f ? static_cast<uint32_t>(ms) : 0u;
  g.playing.request = *next;
  *next = Request{};
  g.playing.active = true;
  g.playing.endMs = now + length;
  // The handle is 0 when both playbacks are taken; the line still runs for its time, with a still
  // mouth.
  g.playing.handle =
      CLipSyncTable::StartLip(kView, g.playing.request.line, PedOf(g.playing.request));
  SetMouth(PedOf(g.playing.request), g.playing.handle);
  ++g.spoken;
}

int32_t CDialogSpeech::LinesSpoken() { return g.spoken; }

void CDialogSpeech::Reset() {
  // The playback must be given back before the state, and with it the handle, is wiped.
  if (g.playing.active) CLipSyncTable::FreeHandle(g.playing.handle);
  g = State{};
}

uint64_t CDialogSpeech::Hash(uint64_t h) {
  const auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 0x100000001b3ull;
    }
  };
  mix(static_cast<uint32_t>(g.spoken));
  mix(g.playing.active ? 1u : 0u);
  mix(static_cast<uint32_t>(g.playing.request.event));
  mix(static_cast<uint32_t>(g.playing.request.line));
  for (const Request& r : g.waiting) mix(static_cast<uint32_t>(r.ped.Get() ? r.line : -1));
  return h;
}
