/*
 * Plays one clip: it turns scene time into key time, works out how strongly the clip counts, and
 * passes both to the blend interpolators. Activate registers the items with their blends, Update
 * moves the state along and writes weight, ease factor and time, and Deactivate removes the
 * entries once a fade is over. Start times and offsets are left at UNSET when a state begins and
 * are fixed by the first Update, so a sequence can be started without knowing the current time.
 * Two sequences can be kept in step through text keys starting with "morph:", one of them
 * following the other as its partner.
 */
#include "engine/animation/ni_controller_sequence.h"

#include <cmath>
#include <cstring>

#include "engine/animation/ni_controller_manager.h"

NiImplementRTTI(NiControllerSequence, NiObject);

namespace {

constexpr const char* kMorphPrefix = "morph:";
// Must equal the length of the prefix without its terminator, so that strncmp accepts any text
// that begins with it, such as "morph:left". The comparison is case-sensitive.
constexpr size_t kMorphPrefixLength = 6;
// A chain of sync partners longer than this is taken as a cycle.
constexpr uint32_t kMaxPartnerChain = 1024;

bool IsMorphKey(const NiTextKey& key) {
  return key.m_kText.Exists() &&
         std::strncmp(key.m_kText.c_str(), kMorphPrefix, kMorphPrefixLength) == 0;
}

// Two null texts do not count as equal, so keys without text never match each other.
bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The first key with these characters, or null.
const NiTextKey* FindKeyByText(const NiTextKeyExtraData* keys, const char* text) {
  if (!keys || !text) return nullptr;
  for (uint32_t i = 0; i < keys->GetNumKeys(); ++i)
    if (SameText(keys->GetKeys()[i].m_kText.c_str(), text)) return &keys->GetKeys()[i];
  return nullptr;
}

// Every "morph:" key of one set has a key of the same text in the other.
bool MorphKeysFoundIn(const NiTextKeyExtraData* from, const NiTextKeyExtraData* in) {
  for (uint32_t i = 0; i < from->GetNumKeys(); ++i)
    if (IsMorphKey(from->GetKeys()[i]) && !FindKeyByText(in, from->GetKeys()[i].m_kText.c_str()))
      return false;
  return true;
}

}  // namespace

bool NiTextKeyMatcher::IsKeyMatch(const NiFixedString& text) {
  // Compares addresses, not characters. This works because NiFixedString shares one stored copy
  // per text; code that starts from a plain char pointer must build a NiFixedString first.
  if (text.c_str() != m_kMatchText.c_str()) return false;
  m_kLastMatchedText = text;
  return true;
}

NiControllerSequence::NiControllerSequence(const NiFixedString& name, uint32_t arraySize,
                                           uint32_t arrayGrowBy)
    : m_kName(name), m_uiArrayGrowBy(arrayGrowBy) {
  GrowArrays(arraySize);
}

NiControllerSequence::~NiControllerSequence() = default;

NiObject* NiControllerSequence::CreateObject() { return new NiControllerSequence; }

// Never shrinks. Items and tags are resized together because the same index is used for both.
void NiControllerSequence::GrowArrays(uint32_t size) {
  if (size <= m_kItems.size()) return;
  m_kItems.resize(size);
  m_kTags.resize(size);
}

// Null and repeated callbacks are ignored, so each one is told once per change. The list holds
// plain pointers and does not own them; a callback must be removed before it is destroyed.
void NiControllerSequence::AddStateCallback(StateCallback* callback) {
  if (!callback) return;
  for (StateCallback* c : m_kCallbacks)
    if (c == callback) return;
  m_kCallbacks.push_back(callback);
}

void NiControllerSequence::RemoveStateCallback(StateCallback* callback) {
  for (uint32_t i = 0; i < m_kCallbacks.size(); ++i)
    if (m_kCallbacks[i] == callback) {
      // Shifts the later entries down by one, which keeps the remaining callbacks in the order
      // they were added.
      for (uint32_t j = i + 1; j < m_kCallbacks.size(); ++j) m_kCallbacks[j - 1] = m_kCallbacks[j];
      m_kCallbacks.resize(m_kCallbacks.size() - 1);
      return;
    }
}

// Callers set the new state first, so a callback reads the state just entered. The step to
// ANIMATING at the end of a fade-in happens inside Update without a call to this.
void NiControllerSequence::Announce() {
  for (uint32_t i = 0; i < m_kCallbacks.size(); ++i)
    m_kCallbacks[i]->OnStateChanged(this, m_eState);
}

// --- Time ---

float NiControllerSequence::ComputeSequenceTime(float time, bool remember) {
  // Scaled time grows by steps from the last remembered call, so a change of frequency does not
  // make the clip jump. With a last time of 2 and a scaled time of 2, a new frequency of 3 at time
  // 2.5 gives 3 * 0.5 + 2 = 3.5, where plain multiplication would give 7.5.
  float delta = time;
  float base = 0.0f;
  if (m_fLastTime != UNSET) {
    delta = time - m_fLastTime;
    base = m_fWeightedLastTime;
  }
  const float f = m_fFrequency * delta + base;
  float m = f;
  if (m_uiCycleType == LOOP) {
    // Wraps into the key range. For a range of 1 to 3, a value of 6.5 becomes fmod(5.5, 2) + 1 =
    // 2.5. A value of 0.5 gives a negative remainder and lands at 0.5, so one span is added to
    // reach 2.5. A value exactly at the end is left there to show the last pose, and a span of
    // zero is handled apart because fmod by zero gives no number.
    const float span = m_fEndKeyTime - m_fBeginKeyTime;
    if (span == 0.0f) {
      m = m_fBeginKeyTime;
    } else if (f != m_fEndKeyTime) {
      m = std::fmod(f - m_fBeginKeyTime, span) + m_fBeginKeyTime;
      if (m < m_fBeginKeyTime) m += span;
    }
  }
  if (m > m_fEndKeyTime)
    m = m_fEndKeyTime;
  else if (m < m_fBeginKeyTime)
    m = m_fBeginKeyTime;
  // With remember false the call is a pure query and the clock stays put. The scaled time is
  // stored before wrapping, so the next step continues from the full running total.
  if (remember) {
    m_fWeightedLastTime = f;
    m_fLastTime = time;
    m_fLastScaledTime = m;
  }
  return m;
}

// Finds which two morph keys the other sequence is between, then places this one at the same share
// between its own keys of the same texts. If the other is at 1.0 between keys at 0.5 and 1.5, the
// share is 0.5; with the matching keys here at 1 and 3 the result is 1 + 2 * 0.5 = 2.
float NiControllerSequence::MapMorphTime(NiControllerSequence* other, float otherTime) {
  const float b = other->ComputeSequenceTime(otherTime, false);
  const NiTextKeyExtraData* keys = other->m_spTextKeys;
  const NiTextKey *first = nullptr, *last = nullptr, *prev = nullptr, *next = nullptr;
  for (uint32_t i = 0; keys && i < keys->GetNumKeys(); ++i) {
    const NiTextKey& k = keys->GetKeys()[i];
    if (!IsMorphKey(k)) continue;
    if (!first) first = &k;
    last = &k;
    // Keeps the last key before the position and the first at or after it, which relies on the
    // keys being sorted by time. A key exactly at the position counts as the next one.
    if (k.m_fTime < b)
      prev = &k;
    else if (!next)
      next = &k;
  }
  // Only asked between sequences that can sync, which both carry morph keys.
  if (!first) return b;
  const float otherSpan = other->m_fEndKeyTime - other->m_fBeginKeyTime;
  float g, e;
  bool wrapped = false;
  if (next) {
    if (prev) {
      g = prev->m_fTime;
    } else {
      // The previous cycle's last morph key.
      g = -otherSpan + last->m_fTime;
      prev = last;
    }
    e = next->m_fTime - g;
  } else {
    // Past the last morph key the interval runs on to the first key of the next cycle. With a span
    // of 2 and keys at 0.5 and 1.5, a position of 1.8 gives a length of 2.5 - 1.5 = 1 and a share
    // of 0.3. The previous key cannot be null here: a morph key exists and none is at or after the
    // position.
    g = prev->m_fTime;
    e = (otherSpan + first->m_fTime) - g;
    next = first;
    wrapped = true;
  }
  const float p = b - g;
  const float span = m_fEndKeyTime - m_fBeginKeyTime;
  const NiTextKey* low = FindKeyByText(m_spTextKeys, prev->m_kText.c_str());
  const NiTextKey* high = FindKeyByText(m_spTextKeys, next->m_kText.c_str());
  float m, o;
  // With a single morph key both ends of the interval are the same key, so one end is moved by a
  // whole cycle: forward when the position is past the key, back when it is before it.
  if (low && low == high) {
    m = low->m_fTime;
    o = high->m_fTime;
    if (wrapped)
      o += span;
    else
      m -= span;
  } else {
    o = high ? high->m_fTime : 0.0f;
    m = low ? low->m_fTime : 0.0f;
    // If the upper key lies earlier in this clip than the lower one, the interval crosses the end
    // of the loop, and the upper end is taken from the next cycle.
    if (o < m) o += span;
  }
  // Two morph keys at one time leave no interval to place the phase in.
  const float share = e != 0.0f ? p / e : 0.0f;
  float r = m + (o - m) * share;
  // The interval may reach into a neighbouring cycle, so the result is brought back by one span.
  if (r < m_fBeginKeyTime)
    r += span;
  else if (r > m_fEndKeyTime)
    r -= span;
  return r;
}

// Both sides need morph keys, and each morph text must occur on the other side. Key times and
// other text keys are not compared, so clips of different length can be synced.
bool NiControllerSequence::CanSyncTo(const NiControllerSequence* other) const {
  if (!other || !m_spTextKeys || !other->m_spTextKeys) return false;
  const NiTextKeyExtraData* mine = m_spTextKeys;
  const NiTextKeyExtraData* theirs = other->m_spTextKeys;
  bool theirMorph = false, myMorph = false;
  for (uint32_t i = 0; i < theirs->GetNumKeys(); ++i)
    theirMorph |= IsMorphKey(theirs->GetKeys()[i]);
  for (uint32_t i = 0; i < mine->GetNumKeys(); ++i) myMorph |= IsMorphKey(mine->GetKeys()[i]);
  if (!theirMorph) return false;
  if (!MorphKeysFoundIn(theirs, mine) || !MorphKeysFoundIn(mine, theirs)) return false;
  return myMorph;
}

float NiControllerSequence::FindKeyTime(NiTextKeyMatcher* matcher) const {
  if (!matcher || !m_spTextKeys) return UNSET;
  for (uint32_t i = 0; i < m_spTextKeys->GetNumKeys(); ++i) {
    const NiTextKey& k = m_spTextKeys->GetKeys()[i];
    if (matcher->IsKeyMatch(k.m_kText)) return k.m_fTime;
  }
  return UNSET;
}

float NiControllerSequence::GetKeyTime(const NiFixedString& text) const {
  if (!text.Exists()) return UNSET;
  // Asked on every event-queue build: a matcher on the stack, not the heap.
  NiTextKeyMatcher matcher(text);
  return FindKeyTime(&matcher);
}

float NiControllerSequence::FindTimeOfNextKey(NiTextKeyMatcher* matcher, float time) {
  if (!matcher || !m_spTextKeys) return UNSET;
  // Reads the current position without remembering it, so asking about a key does not disturb
  // playback.
  const float b = ComputeSequenceTime(time + m_fOffset, false);
  float a = m_fBeginKeyTime;
  bool any = false, behind = false;
  for (uint32_t i = 0; i < m_spTextKeys->GetNumKeys(); ++i) {
    const NiTextKey& key = m_spTextKeys->GetKeys()[i];
    if (!matcher->IsKeyMatch(key.m_kText)) continue;
    any = true;
    // The key time is turned back into scene time by dividing by the frequency. At scene time 10
    // and position 1, a key at 3 with frequency 2 is reached at 10 + 2 / 2 = 11.
    if (key.m_fTime >= b) return time + (key.m_fTime - b) / m_fFrequency;
    // Remembers the first match behind the position, since this is the one a loop comes to first.
    // For a range of 0 to 4, a position of 3 and a key at 1, the key is next met at 1 + 4 = 5, two
    // units ahead.
    if (m_uiCycleType == LOOP && !behind) {
      a = key.m_fTime;
      behind = true;
    }
  }
  if (!any) return UNSET;
  if (m_uiCycleType == LOOP) a = m_fEndKeyTime - m_fBeginKeyTime + a;
  return time + (a - b) / m_fFrequency;
}

float NiControllerSequence::GetTimeOfNextKey(const NiFixedString& text, float time) {
  if (!text.Exists()) return UNSET;
  // Asked on every event-queue build: a matcher on the stack, not the heap.
  NiTextKeyMatcher matcher(text);
  return FindTimeOfNextKey(&matcher, time);
}

// --- Blend entries ---

void NiControllerSequence::RegisterWithBlends(int priority) {
  // Clamps before the cast to int8_t, where a priority of 200 would otherwise turn into -56 and
  // drop below the others.
  const auto p = int8_t(priority < -128 ? -128 : priority > 127 ? 127 : priority);
  // Entries join with 0.0f as a placeholder, and the next Update writes the real weight, ease
  // factor and time. Items lacking an interpolator or a blend are passed over.
  for (ControlledItem& item : m_kItems)
    if (item.m_spInterpolator && item.m_pkBlendInterp)
      item.m_ucBlendIdx =
          item.m_pkBlendInterp->AddInterpolator(item.m_spInterpolator, 0.0f, p, 1.0f);
}

void NiControllerSequence::UnregisterFromBlends() {
  for (ControlledItem& item : m_kItems) {
    if (item.m_pkBlendInterp && item.m_ucBlendIdx != NiBlendInterpolator::INVALID_INDEX)
      item.m_pkBlendInterp->RemoveInterpolator(item.m_ucBlendIdx);
    // The index is reset for each item, so a second call finds nothing to remove.
    item.m_ucBlendIdx = NiBlendInterpolator::INVALID_INDEX;
  }
}

void NiControllerSequence::SetBlendValues(float weight, float easeFactor, float time) {
  for (ControlledItem& item : m_kItems) {
    NiBlendInterpolator* blend = item.m_pkBlendInterp;
    if (!blend || item.m_ucBlendIdx == NiBlendInterpolator::INVALID_INDEX) continue;
    // The blend's setters leave a lone entry alone and re-normalise on change.
    blend->SetEntryWeight(item.m_ucBlendIdx, weight);
    blend->SetEntryEaseFactor(item.m_ucBlendIdx, easeFactor);
    blend->SetEntryTime(item.m_ucBlendIdx, time);
  }
}

// --- State ---

bool NiControllerSequence::Activate(int priority, bool startOver, float weight, float easeInTime,
                                    NiControllerSequence* timeSync, bool transition) {
  // Starting from any other state is refused, because the items would be registered with their
  // blends a second time.
  if (m_eState != INACTIVE) return false;
  m_pkPartnerSequence = nullptr;
  if (timeSync) {
    // Update calls the partner's Update, so a ring of partners could recurse without end. The
    // direct case is tested here and the loop below goes on from the second link.
    if (timeSync->m_pkPartnerSequence == this) return false;
    uint32_t steps = 0;
    for (NiControllerSequence* s = timeSync->m_pkPartnerSequence
                                       ? timeSync->m_pkPartnerSequence->m_pkPartnerSequence
                                       : nullptr;
         s; s = s->m_pkPartnerSequence)
      if (s == this || ++steps > kMaxPartnerChain) return false;
    if (!CanSyncTo(timeSync)) return false;
    m_pkPartnerSequence = timeSync;
  }
  // Registration waits until the sync checks have passed, so a refused start leaves no entries in
  // the blends.
  RegisterWithBlends(priority);
  m_fWeight = weight;
  // The end time holds just the duration for now; the first Update adds the current time to it. A
  // transition scales the weight, a plain ease-in the ease factor.
  if (easeInTime > 0.0f) {
    m_fStartTime = UNSET;
    m_fEndTime = easeInTime;
    m_eState = transition ? TRANSITION_DEST : EASING_IN;
  } else {
    m_eState = ANIMATING;
  }
  if (startOver) m_fOffset = UNSET;
  m_fLastTime = UNSET;
  Announce();
  return true;
}

// A positive time just begins the fade; Update calls back with zero when it is over, and then the
// entries are removed. The offset absorbs past frequency changes: with 14 units of scaled time at
// local time 12 and a frequency of 2, it shifts by 14 / 2 - 12 = -5, so a restart there has local
// time 7 and scaled time 14 again.
bool NiControllerSequence::Deactivate(float easeOutTime, bool transition) {
  if (m_eState == INACTIVE) return false;
  if (easeOutTime > 0.0f) {
    m_fStartTime = UNSET;
    m_fEndTime = easeOutTime;
    m_eState = transition ? TRANSITION_SOURCE : EASING_OUT;
  } else {
    // A later start without start-over continues as if the clip had kept
    // playing at its last frequency.
    if (m_fLastTime != UNSET) m_fOffset += m_fWeightedLastTime / m_fFrequency - m_fLastTime;
    m_eState = INACTIVE;
    m_fPinnedTime = UNSET;
    m_pkPartnerSequence = nullptr;
    UnregisterFromBlends();
  }
  Announce();
  return true;
}

void NiControllerSequence::Update(float time, bool updateInterpolators) {
  if (m_eState == INACTIVE) return;
  // An unset offset becomes minus the current time, so the clip begins at local time zero on its
  // first update.
  if (m_fOffset == UNSET) m_fOffset = -time;
  // Turns the stored duration into absolute times. A fade of 0.5 first updated at 10 runs to 10.5
  // and is half done at 10.25.
  if (m_fStartTime == UNSET) {
    m_fStartTime = time;
    m_fEndTime += time;
  }
  float weightFactor = 1.0f, easeFactor = 1.0f;
  const float length = m_fEndTime - m_fStartTime;
  switch (m_eState) {
    case EASING_IN:
      if (time < m_fEndTime)
        easeFactor = (time - m_fStartTime) / length;
      else
        m_eState = ANIMATING;
      break;
    case TRANSITION_DEST:
      if (time < m_fEndTime) {
        weightFactor = (time - m_fStartTime) / length;
      } else {
        // At the end of a blend from a pose the clip is released. The new offset makes the local
        // time equal to the pinned time at this moment, so it moves on from the held pose without
        // a jump.
        if (m_fPinnedTime != UNSET) {
          m_fOffset = m_fPinnedTime - time;
          m_fPinnedTime = UNSET;
        }
        m_eState = ANIMATING;
      }
      break;
    case EASING_OUT:
      if (time < m_fEndTime) {
        easeFactor = (m_fEndTime - time) / length;
      } else {
        Deactivate(0.0f, false);
        // Returns before the blend values are written, since the entries have just been removed.
        return;
      }
      break;
    case MORPH_SOURCE: {
      // Happens once, on the first update of a morph. The partner's offset is chosen so that its
      // position matches this sequence's phase, and the state then falls through to the ordinary
      // fade-out.
      NiControllerSequence* partner = m_pkPartnerSequence;
      if (partner)
        partner->m_fOffset =
            partner->MapMorphTime(this, time + m_fOffset) / partner->m_fFrequency - time;
      m_eState = TRANSITION_SOURCE;
      [[fallthrough]];
    }
    case TRANSITION_SOURCE:
      if (time < m_fEndTime) {
        weightFactor = (m_fEndTime - time) / length;
      } else {
        Deactivate(0.0f, true);
        return;
      }
      break;
    default:
      break;
  }
  // A follower calls with false to settle this sequence's offset and state. The clock and the
  // blend values are left for the sequence's own update.
  if (!updateInterpolators) return;
  float local;
  // A pinned time wins over a partner, and a partner over the sequence's own offset.
  if (m_fPinnedTime != UNSET) {
    local = m_fPinnedTime;
  } else if (NiControllerSequence* partner = m_pkPartnerSequence) {
    // Skips the extra update when the partner has already run for this moment. The mapped time is
    // divided by the frequency because ComputeSequenceTime multiplies by it again.
    if (partner->m_fOffset + time != partner->m_fLastTime) partner->Update(time, false);
    local = MapMorphTime(partner, time + partner->m_fOffset) / m_fFrequency;
  } else {
    local = time + m_fOffset;
  }
  const float keyTime = ComputeSequenceTime(local, true);
  SetBlendValues(m_fWeight * weightFactor, easeFactor, keyTime);
}

bool NiControllerSequence::BlendFromPose(NiControllerSequence* destination, float duration,
                                         float destinationTime, int priority, float sourceWeight,
                                         float destinationWeight, NiControllerSequence* timeSync) {
  if (!destination || destination == this) return false;
  // Clears any running state and its blend entries before registering afresh. It also resets the
  // pinned time, so the pins have to be set after it.
  Deactivate(0.0f, true);
  // A duration of zero would start the destination in ANIMATING, where nothing releases its pinned
  // time, so a tiny positive value is used instead.
  if (duration <= 0.0f) duration = 0.0001f;
  // The pinned time is stored before scaling: key time 3 at frequency 2 is kept as 1.5. Clearing
  // the last time below makes the next computation start from zero and arrive at 3 again.
  m_fPinnedTime = m_fLastScaledTime / m_fFrequency;
  destination->m_fPinnedTime = destinationTime / destination->m_fFrequency;
  m_pkPartnerSequence = nullptr;
  RegisterWithBlends(priority);
  m_fWeight = sourceWeight;
  m_fLastTime = UNSET;
  m_eState = ANIMATING;
  Announce();
  if (!destination->Activate(priority, false, destinationWeight, duration, timeSync, true))
    return false;
  Deactivate(duration, true);
  return true;
}

bool NiControllerSequence::BlendFromPoseAtKey(NiControllerSequence* destination, float duration,
                                              const char* keyName, int priority, float sourceWeight,
                                              float destinationWeight,
                                              NiControllerSequence* timeSync) {
  if (!destination) return false;
  float start = 0.0f;
  // A null name or a key that is not found starts the destination at key time 0.
  if (keyName) {
    const float t = destination->GetKeyTime(NiFixedString(keyName));
    if (t != UNSET) start = t;
  }
  return BlendFromPose(destination, duration, start, priority, sourceWeight, destinationWeight,
                       timeSync);
}

bool NiControllerSequence::BeginMorph(NiControllerSequence* destination, float duration,
                                      int priority, float sourceWeight, float destinationWeight) {
  if (!destination || destination == this) return false;
  // Activate accepts an idle sequence alone, so the source is stopped and restarted. It keeps its
  // offset and therefore its place in the clip.
  Deactivate(0.0f, false);
  if (!Activate(priority, false, sourceWeight, duration, destination, true)) return false;
  if (destination->m_eState != INACTIVE) return false;
  // The destination has no partner and plays on its own offset, while the source follows it. That
  // keeps the sync one-way.
  destination->m_pkPartnerSequence = nullptr;
  destination->RegisterWithBlends(priority);
  destination->m_fWeight = destinationWeight;
  if (duration > 0.0f) {
    destination->m_fStartTime = UNSET;
    destination->m_eState = TRANSITION_DEST;
    destination->m_fEndTime = duration;
  } else {
    destination->m_eState = ANIMATING;
  }
  destination->m_fOffset = UNSET;
  destination->m_fLastTime = UNSET;
  destination->Announce();
  // Replaces the state set by Activate, so that the first Update lines the destination up before
  // the fade begins.
  m_eState = MORPH_SOURCE;
  Announce();
  return true;
}

// Ties each class name to a function that makes an empty object, which the loading steps then
// fill. The manager is registered here too, so one call covers both classes.
void NiRegisterControllerSequenceLoaders() {
  NiStream::RegisterLoader("NiControllerSequence", &NiControllerSequence::CreateObject);
  NiStream::RegisterLoader("NiControllerManager", &NiControllerManager::CreateObject);
}
