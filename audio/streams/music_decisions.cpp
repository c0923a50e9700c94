// Interactive music's decisions: whether music may play, which state wins,
// which level and track it plays and how the music player is handed the
// track; and the scripts' own streams through the reserved state type 27.
#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "app/core/frame_timer.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/streams/interactive_music.h"
#include "audio/streams/sound_stream.h"
#include "audio/streams/stream_player.h"
#include "audio/xact/qmxact.h"
#include "platform/crand.h"
#include "services/minigame_service.h"
#include "services/story_service.h"
#include "services/world_service.h"

namespace {

// Decisions and switch times run on game time, while slot fades take real time from RealNow; the
// two must not be mixed.
int32_t Now() { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs); }
int32_t RealNow() { return static_cast<int32_t>(CFrameTimer::GetRealTimeMs()); }

constexpr int32_t kStoppedDelayMs = 1100;
constexpr int32_t kReevaluateDelayMs = 500;
constexpr uint8_t kScriptedHighPriority = 11;

cSNDStream* MusicSlot(const cSNDStreamPlayer* player) {
  return player ? cSNDStreamManager::Get().GetSlot(player->GetSlot()) : nullptr;
}

uint32_t LocatorOf(uint32_t key) { return cSNDStreamManager::Get().Playlists().GetLocator(key); }

// A random count between a minimum and a maximum; 0 when the maximum is 0.
int32_t RandomCount(uint8_t minimum, uint8_t maximum) {
  // The added 1 makes the maximum reachable. For 2 to 4 the span is 2: draws up to 16,383 give 2,
  // up to 32,766 give 3, and 32,767 alone gives 4.
  return maximum == 0 ? 0 : MusicRandomInRange(minimum, maximum + 1);
}

}  // namespace

int32_t MusicRandomInRange(int32_t a, int32_t b) {
  const int32_t span = b - a - 1;
  // Also covers a reversed range, and returns without drawing, so such calls don't advance the
  // generator. The upper bound itself is never returned: 100 to 200 gives at most 199.
  if (span <= 0) return a;
  return a + static_cast<int32_t>(int64_t{plat::CRand() & 0x7FFF} * span / 32767);
}

int32_t MusicRandomPick(int32_t n) {
  // An empty list also gives 0, so callers check for emptiness before they use the index.
  if (n <= 1) return 0;
  return static_cast<int32_t>(int64_t{plat::CRand() & 0x7FFF} * (n - 1) / 32767);
}

// The pointer goes into the state vector and holds only until that vector or `currentState`
// changes; Update fetches it again after steps that may drop the state.
MusicState* InteractiveMusic::CurrentState() {
  if (currentState < 0 || currentState >= static_cast<int32_t>(m_config.states.size()))
    return nullptr;
  return &m_config.states[currentState];
}

// A count of 0 matches nothing here. Callers where 0 means "any" test for it before calling.
bool InteractiveMusic::ListHas(uint16_t first, uint8_t count, uint32_t key) const {
  if (count == 255) return true;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = size_t{first} + i;
    if (at < m_config.tracks.size() && m_config.tracks[at] == key) return true;
  }
  return false;
}

// Clears run-time values alone; priority, volumes and fades set by scripts stay. With debounce at
// 0, a state that is true again waits out its true delay afresh.
void InteractiveMusic::ResetStates() {
  for (MusicState& s : m_config.states) {
    s.currentLevel = s.targetLevel = 0;
    s.debounce = 0;
    s.intensity = 0.0f;
    s.lastRaw = 0;
  }
}

void InteractiveMusic::DelayDecision(int32_t ms) {
  // Taking the later time means a short request can't cut a longer wait.
  m_nextDecision = std::max(m_nextDecision, Now() + ms);
}

bool InteractiveMusic::HoldsMusicPlayer() {
  // More than a query: each call makes the next decision ignore debounce delays and restart or
  // resume the music.
  reevaluate = true;
  return currentState >= 0 && m_player && m_player->GetPriority() == kStreamPriorityMusic;
}

void InteractiveMusic::EnableMusic(bool on) {
  m_disabled = !on;
  // Counted down by decisions, not frames. While it is above 0 the conditions also skip their
  // delays, so the states have settled when the first candidate is let through.
  if (on) skip = 2;
}

// The mission names of the janitor's radio, the boxing ring and the
// carnival rides are the game's data, not the demo's: those rules read as
// no such mission running.
bool InteractiveMusic::IsAllowed() {
  const int32_t priority = m_player ? m_player->GetPriority() : 0;
  // Refreshed at priority 7 alone; at other priorities the last value stays and still counts
  // below.
  if (priority == 7) m_completion = svc::Minigames().ShowingCompletionMessage();
  if (svc::Story().CutsceneRunning() && !svc::Story().CutsceneSecondFlag()) return false;
  if (m_disabled || priority > kStreamPriorityMusic || m_completion) return false;
  static const char* const kSilentAreas[] = {
      "Trailer",    "GroceryStore",  "Fire_Works", "Bike_Shop_Rich", "Comic_Shop_Rich",
      "Rich_Cloth", "Poor_Cloth",    "Barber",     "Hair_Salon",     "Souvenir",
      "Freak_Show", "Poor_Hair",     "iDropS",     "iJockS",         "iPrepS",
      "iGrsrS",     "Janitors_Room", "BoxingRing"};
  static MusicAreaList silent(kSilentAreas);
  return !silent.HoldsCurrentArea();
}

bool MusicAreaList::HoldsCurrentArea() {
  WorldService& world = svc::World();
  // The address alone isn't enough: a new service may be built where an old one was, so its
  // dynamic type is compared too.
  const void* type = &typeid(world);
  if (&world != world_ || type != worldType_) {
    world_ = &world;
    worldType_ = type;
    known_ = 0;
    // Names without a code are dropped and the rest packed to the front, so 18 names of which 15
    // are known leave `known_` at 15.
    for (size_t i = 0; i < count_; ++i)
      if (const int32_t code = world.AreaCodeFromName(names_[i]); code >= 0)
        codes_[known_++] = code;
  }
  // Without known names the world isn't asked for its area.
  if (known_ == 0) return false;
  const int32_t current = world.CurrentArea();
  for (size_t i = 0; i < known_; ++i)
    if (codes_[i] == current) return true;
  return false;
}

uint32_t InteractiveMusic::ChooseTransitionTrack(int32_t kind, uint32_t current, uint8_t fromType,
                                                 uint8_t toType, int32_t level,
                                                 int32_t* transition) const {
  *transition = -1;
  // The target must be a real state; the "any" type gives -1 and so no track, and callers fall
  // back to the state's own lists.
  const int32_t target = StateOfType(toType);
  if (target < 0 || level < 0 || level > 2) return 0;
  const MusicLevel& l = m_config.states[target].levels[level];
  struct Candidate {
    uint32_t track;
    int32_t rule;
  };
  std::vector<Candidate> found;
  const auto& tracks = m_config.tracks;
  for (size_t i = 0; i < m_config.transitions.size(); ++i) {
    const MusicTransition& t = m_config.transitions[i];
    // `kind` says what changes: 1 the state, 2 the level, 3 just the track. Each has its own flag
    // in the rule.
    const bool usable =
        (kind == 1 && t.onState) || (kind == 2 && t.onLevel) || (kind == 3 && t.onTrack);
    // A rule without destination tracks has nothing to offer here.
    if (!usable || t.toCount == 0) continue;
    if (t.fromType != kMusicTypeNone && t.fromType != fromType) continue;
    if (t.toType != kMusicTypeNone && t.toType != toType) continue;
    if (t.fromCount != 0 && !ListHas(t.fromIndex, t.fromCount, current)) continue;
    const size_t before = found.size();
    for (uint32_t k = 0; k < t.toCount; ++k) {
      const size_t at = size_t{t.toIndex} + k;
      if (at >= tracks.size()) break;
      const uint32_t to = tracks[at];
      // Key 0 means no track, and a plain track change must not pick the one already playing.
      if (to == 0 || (kind == 3 && to == current)) continue;
      // A level without tracks sets no limit. Otherwise a destination counts only if the level
      // lists it too.
      if (l.tracks == 0) {
        found.push_back({to, static_cast<int32_t>(i)});
        continue;
      }
      // Doesn't stop at the first match: a track listed twice in the level is added twice and is
      // more likely to be drawn.
      for (uint32_t j = 0; j < l.tracks; ++j) {
        const size_t lt = size_t{l.firstTrack} + j;
        if (lt < tracks.size() && tracks[lt] == to) found.push_back({to, static_cast<int32_t>(i)});
      }
    }
    // An exclusive rule ends the search only if it added something; candidates of earlier rules
    // stay in the draw.
    if (found.size() > before && t.exclusive) break;
  }
  if (found.empty()) return 0;
  const Candidate& c = found[MusicRandomPick(static_cast<int32_t>(found.size()))];
  *transition = c.rule;
  return c.track;
}

int32_t InteractiveMusic::FindFadeRule(uint32_t oldTrack, uint32_t newTrack, uint8_t fromType,
                                       uint8_t toType) const {
  std::vector<int32_t> found;
  for (size_t i = 0; i < m_config.transitions.size(); ++i) {
    const MusicTransition& t = m_config.transitions[i];
    if (!t.fadeRule) continue;
    // Here a count of 0 means silence, not "any": it matches only when there is no old track, and
    // a nonzero count only when there is one. The next test does the same for the new track, so a
    // stop to silence needs a rule with `toCount` 0.
    if (t.fromCount == 0 ? oldTrack != 0 : oldTrack == 0) continue;
    if (t.toCount == 0 ? newTrack != 0 : newTrack == 0) continue;
    if (t.fromCount != 0 && !ListHas(t.fromIndex, t.fromCount, oldTrack)) continue;
    if (t.toCount != 0 && !ListHas(t.toIndex, t.toCount, newTrack)) continue;
    if (t.fromType != kMusicTypeNone && t.fromType != fromType) continue;
    if (t.toType != kMusicTypeNone && t.toType != toType) continue;
    found.push_back(static_cast<int32_t>(i));
    if (t.exclusive) break;
  }
  return found.empty() ? -1 : found[MusicRandomPick(static_cast<int32_t>(found.size()))];
}

// Picks from the target level, or from the lowest level with tracks when the target has none. The
// fallback also rewrites `targetLevel`, so callers must read it again afterwards.
uint32_t InteractiveMusic::PickTrack(MusicState& s) const {
  const auto pick = [&](int32_t level) -> uint32_t {
    const MusicLevel& l = s.levels[level];
    if (l.tracks == 0) return 0;
    const size_t at = size_t{l.firstTrack} + MusicRandomPick(l.tracks);
    return at < m_config.tracks.size() ? m_config.tracks[at] : 0;
  };
  if (s.levels[std::min<int32_t>(s.targetLevel, 2)].tracks)
    return pick(std::min<int32_t>(s.targetLevel, 2));
  for (int32_t level = 0; level < 3; ++level) {
    if (s.levels[level].tracks == 0) continue;
    s.targetLevel = static_cast<uint8_t>(level);
    return pick(level);
  }
  return 0;
}

uint32_t InteractiveMusic::PickOtherTrack(const MusicState& s, uint32_t playing) const {
  const MusicLevel& l = s.levels[std::min<int32_t>(s.currentLevel, 2)];
  if (l.tracks == 0) return 0;
  int32_t i = MusicRandomPick(l.tracks);
  const auto at = [&](int32_t k) -> uint32_t {
    const size_t w = size_t{l.firstTrack} + k;
    return w < m_config.tracks.size() ? m_config.tracks[w] : 0;
  };
  // Steps to the neighbour, wrapping at the end: with three tracks, index 2 goes to 0. With one
  // track it returns that track even if it is playing.
  if (at(i) == playing) i = (i + 1) % l.tracks;
  return at(i);
}

// `m_currentTrack` is kept, so the next start can still match rules against the track that was
// playing.
void InteractiveMusic::StopForNow(int32_t fadeMs, int32_t delayMs) {
  if (m_player) m_player->FadeOutStream(kStreamPriorityMusic, fadeMs);
  currentState = -1;
  ResetStates();
  m_sequencer.CancelCurrent();
  m_nextDecision = Now() + delayMs;
}

// One pass: let a running sequence act, check that music may play, evaluate the states, choose a
// state, level or track change in that order, then start it or end the current state. A state
// change suppresses the other two.
void InteractiveMusic::Update() {
  if (!m_player) return;
  // Goes first, so a delayed track that is now due is requested before the player's priority is
  // looked at below.
  m_sequencer.Update(*this);
  const int32_t now = Now();
  // A player let go for the sequencer's own delayed track was not taken by
  // another user.
  const MusicSequencerEntry* waiting = m_sequencer.Active();
  if (m_player->GetPriority() != kStreamPriorityMusic && !(waiting && !waiting->bridged))
    currentState = -1;
  if (!IsAllowed()) {
    if (currentState >= 0 && m_player->GetPriority() == kStreamPriorityMusic)
      m_player->FadeOutStream(kStreamPriorityMusic, -1);
    currentState = -1;
    ResetStates();
    m_sequencer.CancelCurrent();
    // Pushed forward on every disallowed frame, so music returns at the earliest 1100 ms after the
    // last of them.
    m_nextDecision = now + kStoppedDelayMs;
    goKartRace = -1;
    return;
  }
  if (now < m_nextDecision) return;
  // The conditions read this survey, so it must be fresh before the first evaluation.
  SurveySituation();

  MusicState* cur = CurrentState();
  // The current state is evaluated apart from the rest, since its end opens the choice to states
  // of any priority.
  bool ended = cur && !EvaluateState(*cur);
  int32_t best = -1;
  for (size_t i = 0; i < m_config.states.size(); ++i) {
    MusicState& s = m_config.states[i];
    if (cur && s.type == cur->type) continue;
    // Evaluated even when the state can't win, because the call also moves its debounce and target
    // level.
    if (!EvaluateState(s)) continue;
    // Strict comparisons: a state of equal priority doesn't interrupt the current one, and among
    // equals the earlier in the list wins. Against a current priority of 5, a 4 takes over and
    // another 5 waits.
    if ((!cur || ended || s.priority < cur->priority) &&
        (best < 0 || s.priority < m_config.states[best].priority))
      best = static_cast<int32_t>(i);
  }

  int32_t candidate = -1;
  uint32_t track = 0;
  int32_t transition = -1;
  if (best >= 0) {
    MusicState& b = m_config.states[best];
    const MusicSequencerEntry* entry = m_sequencer.Active();
    // While a sequence runs, the music counts as already being in the state it leads to.
    const uint8_t fromType = entry ? entry->toType : cur ? cur->type : kMusicTypeNone;
    // The current type was skipped above, so only a running sequence can make these equal. It is
    // cancelled and the track goes on.
    if (b.type == fromType) {
      track = m_currentTrack;
      m_sequencer.CancelCurrent();
    } else {
      track =
          ChooseTransitionTrack(1, m_currentTrack, fromType, b.type, b.targetLevel, &transition);
      if (!track) track = PickTrack(b);
    }
    // A winner without a playable track is dropped, and the current state may still change level
    // or track below.
    if (track) {
      m_reason = 1;
      b.currentLevel = b.targetLevel;
      candidate = best;
    }
  }
  if (candidate < 0 && cur && !ended) {
    track = 0;
    transition = -1;
    if (cur->targetLevel != cur->currentLevel) {
      track = ChooseTransitionTrack(2, m_currentTrack, cur->type, cur->type, cur->targetLevel,
                                    &transition);
      if (!track) track = PickTrack(*cur);
      // Compared again because PickTrack may have lowered the target. Current level 0, target 2
      // without tracks: the fallback to level 0 leaves nothing to change.
      if (track && cur->targetLevel != cur->currentLevel) {
        m_reason = 2;
        cur->currentLevel = cur->targetLevel;
        candidate = currentState;
      } else {
        // Back to 0 so that the track change further down is still considered.
        track = 0;
      }
    }
    uint32_t progress = 0;
    const cSNDStream* slot = MusicSlot(m_player);
    // Progress stays 0 unless the slot is in one of these load steps and has a cue.
    if (slot && slot->LoadStep() >= 5 && slot->LoadStep() <= 7 && slot->Cue() != -1) {
      uint32_t count = 0;
      if (QMXact_GetCueProgressCount(slot->Cue(), &count)) progress = count & 0xFF;
    }
    // Either limit is enough, and 0 switches a limit off. With a threshold of 3, the change is due
    // once progress reaches 3.
    const bool due = (m_threshold && static_cast<int32_t>(progress) >= m_threshold) ||
                     (m_switchTime && now >= m_switchTime);
    // Another track is needed to change to, and a running sequence must not be cut by a mere track
    // change.
    if (!track && cur->levels[std::min<int32_t>(cur->currentLevel, 2)].tracks > 1 && due &&
        !m_sequencer.Active()) {
      track = ChooseTrackChangeTrack(m_currentTrack, cur->type, cur->currentLevel, &transition);
      if (!track) track = PickOtherTrack(*cur, m_currentTrack);
      if (track) {
        m_reason = 3;
        candidate = currentState;
      }
    }
  }

  if (reevaluate) {
    // Cleared only now, because every evaluation above had to see it.
    reevaluate = false;
    cSNDStream* slot = MusicSlot(m_player);
    // The music would change, so what plays is stopped and the choice thrown away; a fresh
    // decision follows 500 ms later.
    if ((cur && ended) || candidate >= 0) {
      if (slot && slot->IsPaused()) slot->StopNow();
      if (cur) {
        if (m_player->GetPriority() == kStreamPriorityMusic)
          m_player->FadeOutStream(kStreamPriorityMusic, 0);
        currentState = -1;
        ResetStates();
        m_sequencer.CancelCurrent();
      }
      m_nextDecision = now + kReevaluateDelayMs;
      goKartRace = -1;
      candidate = -1;
      cur = nullptr;
    } else if (slot && slot->IsPaused()) {
      // The same music goes on: it rises from silence over one second, with the fade set before
      // the slot resumes.
      slot->FadeBetween(0.0f, m_player->Current().volume, RealNow(), 1000);
      slot->Resume();
    }
  }
  if (skip > 0) {
    // The candidate is dropped but the pass goes on, so a state that ended is still stopped below.
    --skip;
    candidate = -1;
  }
  if (candidate >= 0) {
    StartCandidate(candidate, track, transition);
    return;
  }
  // Fetched again, as the block above may have dropped the state.
  cur = CurrentState();
  if (cur && ended) {
    // New track 0 asks for a rule that fades to silence.
    const int32_t rule = FindFadeRule(m_currentTrack, 0, cur->type, kMusicTypeNone);
    StopForNow(rule >= 0 ? m_config.transitions[rule].fadeMs : -1, kStoppedDelayMs);
  } else if (cur && cur->continuous) {
    // An idle player gives 0. Otherwise a volume of 0.8 with a scale of 128 is applied as 0.8 x
    // 128 / 255, about 0.40.
    const float playing =
        m_player->Current().state != kPlayerIdle ? m_player->Current().volume : 0.0f;
    if (cSNDStream* slot = MusicSlot(m_player))
      slot->ApplyVolume(playing * cur->volumeScale / 255.0f, slot->Category());
  }
}

// Makes the candidate current and starts its track, through the sequencer if a rule asks for that.
// Update must have set `currentLevel` already, since volume and switch limits come from that
// level.
void InteractiveMusic::StartCandidate(int32_t candidate, uint32_t track, int32_t transition) {
  const int32_t now = Now();
  // Read before `currentState` is overwritten; the rules need the type being left.
  const MusicState* old = CurrentState();
  const uint8_t fromType = old ? old->type : kMusicTypeNone;
  currentState = candidate;
  MusicState& c = m_config.states[candidate];
  m_lastStartedType = c.type;
  const MusicLevel& level = c.levels[std::min<int32_t>(c.currentLevel, 2)];
  const float volume = level.volume / 255.0f;
  int32_t switchTime = 0;
  int32_t count = 0;
  // A single track has nothing to switch to, so both limits stay 0 and off.
  if (level.tracks > 1) {
    const MusicTransition* t = transition >= 0 && m_config.transitions[transition].ownSwitch
                                   ? &m_config.transitions[transition]
                                   : nullptr;
    const uint16_t ms = t ? t->switchMs : level.switchMs;
    switchTime = ms ? now + ms : 0;
    count = t ? RandomCount(t->countMin, t->countMax) : RandomCount(level.countMin, level.countMax);
  }
  // True means the sequencer has taken over and will set the track and limits itself, or that the
  // same track goes on and needs no request.
  if (m_sequencer.Start(*this, volume, switchTime, static_cast<uint8_t>(count), m_currentTrack,
                        track, fromType, c.type))
    return;
  m_switchTime = switchTime;
  m_threshold = count;
  const int32_t fade = FindFadeRule(m_currentTrack, track, fromType, c.type);
  // Changes the fade-out of what is playing now, so it must come before the new request.
  if (fade >= 0 && m_config.transitions[fade].fadeMs != 0)
    m_player->SetCurrentFadeOut(m_config.transitions[fade].fadeMs);
  m_player->RequestPlay(track, LocatorOf(track), volume, 1, kStreamPriorityMusic, c.fadeInMs,
                        c.fadeOutMs);
  // Holds the new state for its minimum time: no decision, not even for a better priority, is made
  // before then.
  m_nextDecision = now + c.holdMs;
  m_sequencer.CancelCurrent();
  m_currentTrack = track;
}

// ---- the scripts' own streams ----

void InteractiveMusic::PlayScriptedStream(uint32_t key, float volume, uint16_t fadeIn,
                                          uint16_t fadeOut, bool locked) {
  // Done before the lookup, so the player is stopped even when the configuration has no state of
  // type 27.
  if (m_player) m_player->DropPendingAndStop();
  const int32_t index = StateOfType(kMusicScriptedType);
  if (forcedType == kMusicScriptedType) forcedType = kMusicTypeNone;
  if (index < 0) return;
  MusicState& s = m_config.states[index];
  m_disabled = false;
  // The priority is saved on the first call alone. Later calls put it back, because
  // SetScriptedIntensityStream may have raised it in between.
  if (!scriptedStream)
    m_savedPriority = s.priority;
  else
    s.priority = m_savedPriority;
  // Overwrites a word of the shared track list, so any level or rule that refers to that word sees
  // the script's key.
  const auto setWord = [&](int32_t level, uint32_t word) {
    const size_t at = s.levels[level].firstTrack;
    if (s.levels[level].tracks && at < m_config.tracks.size()) m_config.tracks[at] = word;
  };
  setWord(0, key);
  // NaN is tested first because clamp would let it through. A volume of 0.25 becomes floor(63.75)
  // = 63.
  const float v = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  s.levels[0].volume = static_cast<uint8_t>(std::floor(v * 255.0f));
  s.fadeInMs = fadeIn;
  s.fadeOutMs = fadeOut;
  // Locking makes every debounced condition but type 27 answer false.
  if (locked) forcedType = kMusicScriptedType;
  setWord(1, 0);
  setWord(2, 0);
  // Nothing is played here; this flag makes the Scripted condition true and the next decision
  // starts the stream.
  scriptedStream = true;
}

void InteractiveMusic::SetScriptedIntensityStream(int32_t level, uint32_t key, float volume) {
  const int32_t index = StateOfType(kMusicScriptedType);
  // Level 0 is the base stream and belongs to PlayScriptedStream.
  if (index < 0 || level < 1 || level > 2) return;
  m_disabled = false;
  // Must come before the key is written, since starting the base stream zeroes the words of levels
  // 1 and 2.
  if (!scriptedStream)
    PlayScriptedStream(HashSoundName("MS_RunningLow.rsm"), 0.25f, 1000, 1000, false);
  MusicState& s = m_config.states[index];
  MusicLevel& l = s.levels[level];
  if (l.tracks && l.firstTrack < m_config.tracks.size()) m_config.tracks[l.firstTrack] = key;
  const float v = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  l.volume = static_cast<uint8_t>(std::floor(v * 255.0f));
  const MusicLevel& high = s.levels[2];
  const bool highSet = high.tracks && high.firstTrack < m_config.tracks.size() &&
                       m_config.tracks[high.firstTrack] != 0;
  // Follows the level 2 word: a nonzero key there gives priority 11, and setting it to 0 brings
  // the saved priority back.
  s.priority = highSet ? kScriptedHighPriority : m_savedPriority;
}

void InteractiveMusic::StopScriptedStream(int32_t fadeMs) {
  if (m_player) m_player->FadeOutStream(0, fadeMs);
  scriptedStream = false;
  if (forcedType == kMusicScriptedType) forcedType = kMusicTypeNone;
  // Dropped along with the run-time values, so the next decision starts from no state.
  currentState = -1;
  ResetStates();
  m_sequencer.CancelCurrent();
}

// ---- the sequencer ----

int32_t MusicSequencer::FindRule(const InteractiveMusic& music, uint32_t oldTrack,
                                 uint32_t newTrack, uint8_t fromType, uint8_t toType) const {
  // Unlike in FindFadeRule, a count of 0 at either end matches any track here, silence included.
  std::vector<int32_t> found;
  const auto& transitions = music.Config().transitions;
  for (size_t i = 0; i < transitions.size(); ++i) {
    const MusicTransition& t = transitions[i];
    if (!t.sequencer) continue;
    if (t.fromType != kMusicTypeNone && t.fromType != fromType) continue;
    if (t.toType != kMusicTypeNone && t.toType != toType) continue;
    if (t.fromCount != 0 && !music.ListHas(t.fromIndex, t.fromCount, oldTrack)) continue;
    if (t.toCount != 0 && !music.ListHas(t.toIndex, t.toCount, newTrack)) continue;
    found.push_back(static_cast<int32_t>(i));
    if (t.exclusive) break;
  }
  return found.empty() ? -1 : found[MusicRandomPick(static_cast<int32_t>(found.size()))];
}

bool MusicSequencer::Start(InteractiveMusic& music, float volume, int32_t switchTime, uint8_t count,
                           uint32_t oldTrack, uint32_t newTrack, uint8_t fromType, uint8_t toType) {
  cSNDStreamPlayer* player = music.Player();
  if (!player || player->GetPriority() != kStreamPriorityMusic) return false;
  // A running entry isn't reused: the next of three places is taken, going round. The old entry
  // stays current until a rule is found.
  const int32_t next = m_entries[m_current].active ? (m_current + 1) % 3 : m_current;
  const int32_t rule = FindRule(music, oldTrack, newTrack, fromType, toType);
  // Without a rule, the same track simply plays on and the caller is told it is handled; a
  // different track is left to the caller.
  if (rule < 0) return oldTrack == newTrack;
  const MusicTransition& t = music.Config().transitions[rule];
  m_current = next;
  MusicSequencerEntry& e = m_entries[next];
  e = MusicSequencerEntry{};
  e.transition = rule;
  e.oldTrack = oldTrack;
  e.newTrack = newTrack;
  e.active = true;
  e.bridged = t.bridged != 0;
  e.oldLocator = LocatorOf(oldTrack);
  e.newLocator = LocatorOf(newTrack);
  e.fromType = fromType;
  e.toType = toType;
  e.volume = volume;
  e.switchTime = switchTime;
  e.count = count;
  // Without a bridge the old track fades now, and Update requests the new one when the delay is
  // over.
  if (!e.bridged) {
    const int32_t fade = music.FindFadeRule(oldTrack, newTrack, fromType, toType);
    player->FadeOutStream(kStreamPriorityMusic,
                          fade >= 0 ? music.Config().transitions[fade].fadeMs : -1);
    m_startTime = Now() + t.bridgeOrDelay;
    return true;
  }
  if (t.bridgeCount) {
    // For a bridged rule this word is a list index, not a delay.
    const size_t at = size_t{t.bridgeOrDelay} + MusicRandomPick(t.bridgeCount);
    const auto& tracks = music.Config().tracks;
    e.bridgeTrack = at < tracks.size() ? tracks[at] : 0;
    e.bridgeLocator = LocatorOf(e.bridgeTrack);
  }
  // Nothing else would put the new track on the slot: the request goes now
  // and the crossfade waits for it.
  if (const MusicState* s = music.CurrentState())
    player->RequestPlay(newTrack, e.newLocator, volume, 1, kStreamPriorityMusic, s->fadeInMs,
                        s->fadeOutMs);
  return true;
}

void MusicSequencer::ApplySwitchRule(InteractiveMusic& music, const MusicSequencerEntry& e) {
  const MusicTransition& t = music.Config().transitions[e.transition];
  if (!t.ownSwitch) {
    // The entry's switch time was counted from the decision, whereas a rule's own time below
    // counts from now.
    music.m_switchTime = e.switchTime;
    music.m_threshold = e.count;
    return;
  }
  const MusicState* s = music.CurrentState();
  // With fewer than two tracks to change between, the limits are left as they are.
  if (!s || s->levels[std::min<int32_t>(s->currentLevel, 2)].tracks < 2) return;
  music.m_switchTime = t.switchMs ? Now() + t.switchMs : 0;
  music.m_threshold = RandomCount(t.countMin, t.countMax);
}

// Carries on the current entry alone. A bridged one waits for the new track to reach the slot, an
// unbridged one for its start time.
void MusicSequencer::Update(InteractiveMusic& music) {
  MusicSequencerEntry& e = m_entries[m_current];
  cSNDStreamPlayer* player = music.Player();
  if (!e.active || !player) return;
  // The rule is kept as an index and the configuration can be replaced, so it is checked before
  // use.
  if (e.transition < 0 || e.transition >= static_cast<int32_t>(music.Config().transitions.size())) {
    e.active = false;
    return;
  }
  const MusicTransition& t = music.Config().transitions[e.transition];
  MusicState* s = music.CurrentState();
  if (e.bridged) {
    cSNDStream* slot = MusicSlot(player);
    // Tried again every frame until the slot holds the new track.
    if (!slot || slot->Locator() != e.newLocator) return;
    if (s) {
      const MusicLevel& level = s->levels[std::min<int32_t>(s->currentLevel, 2)];
      if (t.ownVolume) e.volume = t.volume / 255.0f;
      const int32_t fade = t.ownVolume ? t.fadeMs : level.crossfadeMs;
      const float from = player->Current().volume;
      // The crossfade is set to begin 2.5 seconds ahead in real time; equal volumes or a time of 0
      // need none.
      if (from != e.volume && fade != 0) slot->FadeBetween(from, e.volume, RealNow() + 2500, fade);
      ApplySwitchRule(music, e);
      music.m_currentTrack = e.newTrack;
      player->AdoptCurrent(e.newTrack, e.volume, s->fadeInMs, s->fadeOutMs);
      // The hold counts from the moment the track is in the slot, not from the decision.
      music.m_nextDecision = Now() + s->holdMs;
    }
    // Clears all three, so an older entry that was overtaken can't come back.
    for (MusicSequencerEntry& other : m_entries) other.active = false;
    return;
  }
  if (Now() < m_startTime) return;
  ApplySwitchRule(music, e);
  // If the state was dropped during the delay, the sequence ends without starting its track.
  if (s) {
    player->RequestPlay(e.newTrack, e.newLocator, e.volume, 1, kStreamPriorityMusic, s->fadeInMs,
                        s->fadeOutMs);
    music.m_currentTrack = e.newTrack;
  }
  CancelCurrent();
}
