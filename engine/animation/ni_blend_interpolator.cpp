/*
 * Mixes the outputs of several interpolators into one value by priority, weight and ease factor.
 * Entries sit in a slot array; adding and removing them keeps the entry count, the two highest
 * priorities and a shortcut to a lone entry in step, and marks the weights stale. An update with
 * one entry asks that interpolator directly, while an update with more must call NormalizeWeights
 * first and then mixes the samples by normalised weight. Loading and cloning rebuild the same
 * state, and the shortcut pointer is taken again from the object's own entries.
 */
#include "engine/animation/ni_blend_interpolator.h"

#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

// The parent named here is what IsKindOf walks: LoadEntry tests against NiBlendInterpolator and
// thereby catches the typed blends below as well.
NiImplementRTTI(NiBlendInterpolator, NiInterpolator);
NiImplementRTTI(NiBlendTransformInterpolator, NiBlendInterpolator);
NiImplementRTTI(NiBlendQuaternionInterpolator, NiBlendInterpolator);
NiImplementRTTI(NiBlendPoint3Interpolator, NiBlendInterpolator);
NiImplementRTTI(NiBlendFloatInterpolator, NiBlendInterpolator);
NiImplementRTTI(NiBlendColorInterpolator, NiBlendInterpolator);
NiImplementRTTI(NiBlendBoolInterpolator, NiBlendInterpolator);

// Shared by the blends as the number of slots added per growth; 0 turns growth off, so a full
// blend then refuses new entries.
uint8_t NiBlendInterpolator::ms_ucArrayGrowBy = 2;

namespace {
// Each part of a version takes one byte, the last being 0x6E = 110 here, so versions can be
// ordered by comparing plain integers.
constexpr uint32_t kByteCountsVersion = 0x0A01006E;  // 10.1.0.110
constexpr uint32_t kSingleLinkVersion = 0x0A01006C;  // 10.1.0.108
constexpr uint32_t kFlagsByteVersion = 0x0A010070;   // 10.1.0.112

// Older files keep a priority in 32 bits; its lowest value means "none".
int8_t PriorityFrom32(uint32_t value) {
  // Keeping just the low byte would turn 0x80000000 into 0, an ordinary priority, hence the
  // special case. Other values survive the cut: 0xFFFFFFFF becomes -1.
  return value == 0x80000000u ? int8_t(-128) : static_cast<int8_t>(value & 0xFF);
}

// The older form must consume both bytes or later reads would be out of step. Keeping the low byte
// maps 0xFFFF to 255, the index that names no entry.
uint8_t LoadByteOr16(NiStream& stream) {
  if (stream.GetFileVersion() >= kByteCountsVersion) {
    uint8_t v = 0;
    stream.LoadValue(v);
    return v;
  }
  uint16_t v = 0;
  stream.LoadValue(v);
  return static_cast<uint8_t>(v & 0xFF);
}

// Takes one byte from newer files and four from older ones, so it has to be used wherever a
// priority is read from the old layout.
int8_t LoadPriority(NiStream& stream) {
  if (stream.GetFileVersion() >= kByteCountsVersion) {
    int8_t v = 0;
    stream.LoadValue(v);
    return v;
  }
  uint32_t v = 0;
  stream.LoadValue(v);
  return PriorityFrom32(v);
}

// The mean's arithmetic for the kinds that add and scale.
void AddScaled(float& sum, float v, float n) { sum += v * n; }
void AddScaled(NiPoint3& sum, const NiPoint3& v, float n) { sum += v * n; }
// Alpha is mixed just like the colour channels, and nothing is clamped.
void AddScaled(NiColorRGBA& sum, const NiColorRGBA& v, float n) {
  sum.r += v.r * n;
  sum.g += v.g * n;
  sum.b += v.b * n;
  sum.a += v.a * n;
}
float Divide(float sum, float total) { return sum / total; }
NiPoint3 Divide(const NiPoint3& sum, float total) { return sum * (1.0f / total); }
NiColorRGBA Divide(const NiColorRGBA& sum, float total) {
  return {sum.r / total, sum.g / total, sum.b / total, sum.a / total};
}

}  // namespace

// --- Entries and priorities ---

NiBlendInterpolator::NiBlendInterpolator(bool managerControlled, float weightThreshold,
                                         uint8_t arraySize)
    : m_ucArraySize(arraySize), m_fWeightThreshold(weightThreshold) {
  SetManagerControlled(managerControlled);
  m_pkInterpArray = NewEntries(arraySize);
}

// Deleting the entries lets go of their interpolators; m_pkSingleInterpolator is a plain pointer
// to one of them and needs no release.
NiBlendInterpolator::~NiBlendInterpolator() { delete[] m_pkInterpArray; }

// A size of 0 gives null. Loops over the entries are bounded by m_ucArraySize, so the array and
// its size must be changed together.
NiBlendEntry* NiBlendInterpolator::NewEntries(uint8_t size) {
  return size ? new NiBlendEntry[size] : nullptr;
}

// The flag changes how the last step of normalising shares out the weight, so weights worked out
// under the old setting can't be kept.
void NiBlendInterpolator::SetOnlyUseHighestWeight(bool on) {
  SetFlag(ONLY_USE_HIGHEST_WEIGHT_MASK, on);
  MarkWeightsStale();
}

// The flag makes the next NormalizeWeights run at all; -FLT_MAX in the high sum makes it gather
// the sums again instead of reusing the cached ones.
void NiBlendInterpolator::MarkWeightsStale() {
  SetFlag(COMPUTE_NORMALIZED_WEIGHTS_MASK, true);
  m_fHighSumOfWeights = -FLT_MAX;
  m_fNextHighSumOfWeights = -FLT_MAX;
  m_fHighEaseFactor = -FLT_MAX;
}

// Keeps the two highest distinct priorities. Starting from none, adding 5, 3 and 7 gives high 5,
// then next 3, then high 7 with next 5. A second 7 changes nothing, since equal priorities share
// one level.
void NiBlendInterpolator::ApplyPriority(int8_t priority) {
  if (priority <= m_cNextHighPriority) return;
  if (priority > m_cHighPriority) {
    m_cNextHighPriority = m_cHighPriority;
    m_cHighPriority = priority;
  } else if (priority != m_cHighPriority) {
    m_cNextHighPriority = priority;
  }
}

// Takes the first slot without an interpolator, so slots freed by removal are used again. When the
// array is full and can't grow, INVALID_INDEX is returned and the blend is unchanged.
uint8_t NiBlendInterpolator::AddInterpolator(NiInterpolator* interpolator, float weight,
                                             int8_t priority, float easeFactor) {
  uint8_t index = 0;
  while (index < m_ucArraySize && m_pkInterpArray[index].m_spInterpolator) ++index;
  // After a growth the old size, still held in index, is the first of the new slots.
  if (index == m_ucArraySize && !GrowArrays()) return INVALID_INDEX;
  // This reference has to be taken after GrowArrays, which replaces the array and frees the old
  // one.
  NiBlendEntry& e = m_pkInterpArray[index];
  e.m_spInterpolator = interpolator;
  e.m_fWeight = weight;
  e.m_cPriority = priority;
  e.m_fEaseFactor = easeFactor;
  ApplyPriority(priority);
  // The shortcut is valid for exactly one entry: the first one sets it, and a second one clears it
  // so that updates go through the weighted mix.
  if (++m_ucInterpCount == 1) {
    m_ucSingleIdx = index;
    m_pkSingleInterpolator = interpolator;
  } else {
    m_ucSingleIdx = INVALID_INDEX;
    m_pkSingleInterpolator = nullptr;
    m_fSingleTime = -FLT_MAX;
  }
  MarkWeightsStale();
  return index;
}

// Hands the blend's reference to the caller, so the interpolator outlives the cleared slot for as
// long as the caller holds the result. A bad index or an empty slot gives null and changes
// nothing.
NiPointer<NiInterpolator> NiBlendInterpolator::RemoveInterpolator(uint8_t index) {
  if (index >= m_ucArraySize || !m_pkInterpArray[index].m_spInterpolator) return nullptr;
  NiBlendEntry& e = m_pkInterpArray[index];
  NiPointer<NiInterpolator> removed = std::move(e.m_spInterpolator);
  // Copied before the entry is cleared, because the test below still needs it.
  const int8_t priority = e.m_cPriority;
  e.Clear();
  // A rescan is needed only if the entry stood at one of the two tracked levels. Others may still
  // hold that level: with priorities 7, 5 and 5, removing one 5 gives 7 and 5 again.
  if (priority == m_cHighPriority || priority == m_cNextHighPriority) {
    m_cHighPriority = m_cNextHighPriority = NO_PRIORITY;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
      if (m_pkInterpArray[i].m_spInterpolator) ApplyPriority(m_pkInterpArray[i].m_cPriority);
  }
  if (--m_ucInterpCount == 1) {
    uint8_t remaining = INVALID_INDEX;
    // With two slots and one entry left, the survivor must be in the other slot; larger arrays are
    // searched.
    if (m_ucArraySize == 2) {
      remaining = index == 0 ? 1 : 0;
    } else {
      for (uint8_t i = 0; i < m_ucArraySize; ++i)
        if (m_pkInterpArray[i].m_spInterpolator) remaining = i;
    }
    m_ucSingleIdx = remaining;
    m_pkSingleInterpolator = m_pkInterpArray[remaining].m_spInterpolator;
    // A lone entry is timed by m_fSingleTime, so the survivor's own time is carried over when it
    // becomes the single one.
    m_fSingleTime = m_pkInterpArray[remaining].m_fUpdateTime;
  } else if (m_ucInterpCount == 0) {
    m_ucSingleIdx = INVALID_INDEX;
    m_pkSingleInterpolator = nullptr;
    m_fSingleTime = -FLT_MAX;
  }
  MarkWeightsStale();
  return removed;
}

// With a step of 2, a size of 253 can still grow to 255, whose last index is 254, but 254 is
// refused. A refusal leaves the array as it was.
bool NiBlendInterpolator::GrowArrays() {
  // The size is an 8-bit count and 255 names no entry.
  if (ms_ucArrayGrowBy == 0 || unsigned(m_ucArraySize) + ms_ucArrayGrowBy > INVALID_INDEX)
    return false;
  const auto size = static_cast<uint8_t>(m_ucArraySize + ms_ucArrayGrowBy);
  NiBlendEntry* grown = NewEntries(size);
  // Entries keep their positions, so indexes returned earlier by AddInterpolator stay valid after
  // a growth.
  for (uint8_t i = 0; i < m_ucArraySize; ++i) grown[i] = m_pkInterpArray[i];
  delete[] m_pkInterpArray;
  m_pkInterpArray = grown;
  m_ucArraySize = size;
  return true;
}

void NiBlendInterpolator::SetEntryWeight(uint8_t index, float weight) {
  if (index >= m_ucArraySize) return;
  if (m_ucInterpCount == 1 && index == m_ucSingleIdx) return;
  // An unchanged weight leaves the cached sums and normalised weights valid, which spares the next
  // update a new normalisation.
  if (m_pkInterpArray[index].m_fWeight == weight) return;
  m_pkInterpArray[index].m_fWeight = weight;
  MarkWeightsStale();
}

void NiBlendInterpolator::SetEntryEaseFactor(uint8_t index, float easeFactor) {
  if (index >= m_ucArraySize) return;
  if (m_ucInterpCount == 1 && index == m_ucSingleIdx) return;
  if (m_pkInterpArray[index].m_fEaseFactor == easeFactor) return;
  m_pkInterpArray[index].m_fEaseFactor = easeFactor;
  // The ease factor enters the priority sums and the high level's ease, so the cached sums have to
  // go along with the normalised weights.
  MarkWeightsStale();
}

// The time of a lone entry lives in m_fSingleTime, that of the others in their entries. Times play
// no part in the weights, so nothing is marked stale.
void NiBlendInterpolator::SetEntryTime(uint8_t index, float time) {
  if (m_ucInterpCount == 1 && index == m_ucSingleIdx)
    m_fSingleTime = time;
  else if (index < m_ucArraySize)
    m_pkInterpArray[index].m_fUpdateTime = time;
}

// --- Normalised weights ---

void NiBlendInterpolator::NormalizeWeights() {
  // Cheap to call on each update: the work is done once after a change. The flag is cleared up
  // front because several paths below return early.
  if (!(m_uFlags & COMPUTE_NORMALIZED_WEIGHTS_MASK)) return;
  SetFlag(COMPUTE_NORMALIZED_WEIGHTS_MASK, false);
  if (m_ucInterpCount == 1) {
    // With nothing to share with, the lone entry has full weight whatever its own weight and ease
    // factor are.
    if (m_ucSingleIdx < m_ucArraySize) m_pkInterpArray[m_ucSingleIdx].m_fNormalizedWeight = 1.0f;
    return;
  }
  if (m_ucInterpCount == 2) {
    NormalizeWeightsForTwo();
    return;
  }
  // Gathers weight times ease factor for the two highest priority levels, and the largest ease
  // factor found at the high one. Entries of lower priority add nothing.
  if (m_fHighSumOfWeights == -FLT_MAX) {
    m_fHighSumOfWeights = m_fNextHighSumOfWeights = m_fHighEaseFactor = 0.0f;
    for (uint8_t i = 0; i < m_ucArraySize; ++i) {
      const NiBlendEntry& e = m_pkInterpArray[i];
      if (!e.m_spInterpolator) continue;
      const float w = e.m_fWeight * e.m_fEaseFactor;
      if (e.m_cPriority == m_cHighPriority) {
        m_fHighSumOfWeights += w;
        if (e.m_fEaseFactor > m_fHighEaseFactor) m_fHighEaseFactor = e.m_fEaseFactor;
      } else if (e.m_cPriority == m_cNextHighPriority) {
        m_fNextHighSumOfWeights += w;
      }
    }
  }
  // The high level's ease decides how far it covers the next one. Take one high entry of weight 1
  // and ease 0.5, and one next entry of weight 1 and ease 1: the sums are 0.5 and 1, the total is
  // 0.5 + 0.25 = 0.75, and the entries get 1/3 and 2/3. At an ease of 1 the next level gets 0.
  const float ease = m_fHighEaseFactor;
  const float total = m_fNextHighSumOfWeights * (1.0f - ease) + m_fHighSumOfWeights * ease;
  // A total of 0 gives zero weights instead of a division by zero; the mixes below skip such
  // entries.
  const float inv = total > 0.0f ? 1.0f / total : 0.0f;
  for (uint8_t i = 0; i < m_ucArraySize; ++i) {
    NiBlendEntry& e = m_pkInterpArray[i];
    if (!e.m_spInterpolator) continue;
    if (e.m_cPriority == m_cHighPriority)
      e.m_fNormalizedWeight = e.m_fWeight * ease * e.m_fEaseFactor * inv;
    else if (e.m_cPriority == m_cNextHighPriority)
      e.m_fNormalizedWeight = e.m_fWeight * (1.0f - ease) * e.m_fEaseFactor * inv;
    else
      e.m_fNormalizedWeight = 0.0f;
  }
  // Drops small shares and scales the rest back to a sum of 1. With a threshold of 0.1, shares of
  // 0.05, 0.38 and 0.57 leave a sum of 0.95 and become 0, 0.4 and 0.6.
  if (m_fWeightThreshold > 0.0f) {
    float sum = 0.0f;
    for (uint8_t i = 0; i < m_ucArraySize; ++i) {
      NiBlendEntry& e = m_pkInterpArray[i];
      if (!e.m_spInterpolator || e.m_fNormalizedWeight == 0.0f) continue;
      if (e.m_fNormalizedWeight < m_fWeightThreshold)
        e.m_fNormalizedWeight = 0.0f;
      else
        sum += e.m_fNormalizedWeight;
    }
    if (sum != 1.0f) {
      // A sum of 0 means that no share passed the threshold; the factor then has nothing to scale.
      const float k = sum > 0.0f ? 1.0f / sum : 0.0f;
      for (uint8_t i = 0; i < m_ucArraySize; ++i)
        if (m_pkInterpArray[i].m_fNormalizedWeight != 0.0f)
          m_pkInterpArray[i].m_fNormalizedWeight *= k;
    }
  }
  if (GetOnlyUseHighestWeight()) {
    // Starting below 0 lets an entry with a zero share win if there is nothing better. The strict
    // comparison gives a tie to the lower slot.
    float best = -1.0f;
    uint8_t bestIndex = INVALID_INDEX;
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
      if (m_pkInterpArray[i].m_spInterpolator && m_pkInterpArray[i].m_fNormalizedWeight > best) {
        best = m_pkInterpArray[i].m_fNormalizedWeight;
        bestIndex = i;
      }
    for (uint8_t i = 0; i < m_ucArraySize; ++i)
      m_pkInterpArray[i].m_fNormalizedWeight = i == bestIndex ? 1.0f : 0.0f;
  }
}

// Works out the two-entry case directly from the entries, leaving the cached sums alone. Different
// priorities follow the same ease formula as the general path.
void NiBlendInterpolator::NormalizeWeightsForTwo() {
  NiBlendEntry* p = nullptr;
  NiBlendEntry* q = nullptr;
  for (uint8_t i = 0; i < m_ucArraySize && !q; ++i) {
    if (!m_pkInterpArray[i].m_spInterpolator) continue;
    (p ? q : p) = &m_pkInterpArray[i];
  }
  // The count promises two filled slots; without a second one the normalised weights stay as they
  // are.
  if (!q) return;
  const float b = p->m_fWeight * p->m_fEaseFactor;
  const float d = q->m_fWeight * q->m_fEaseFactor;
  // Both products being 0 would make the divisions below 0/0, so neither entry gets a share.
  if (b == 0.0f && d == 0.0f) {
    p->m_fNormalizedWeight = q->m_fNormalizedWeight = 0.0f;
    return;
  }
  if (p->m_cPriority > q->m_cPriority) {
    const float e = p->m_fEaseFactor;
    // At full ease the higher priority hides the other. Returning here also avoids 0/0: if p has
    // weight 0, then b * e and d * (1 - e) are both 0.
    if (e == 1.0f) {
      p->m_fNormalizedWeight = 1.0f;
      q->m_fNormalizedWeight = 0.0f;
      return;
    }
    // With weights of 1, an ease of 0.5 for p and 1 for q, b is 0.5 and d is 1: the total is 0.25
    // + 0.5 = 0.75, so p gets 1/3 and q 2/3.
    const float total = b * e + d * (1.0f - e);
    p->m_fNormalizedWeight = b * e / total;
    q->m_fNormalizedWeight = d * (1.0f - e) / total;
  } else if (q->m_cPriority > p->m_cPriority) {
    // The mirror case: q has the higher priority, so its ease factor sets the split.
    const float e = q->m_fEaseFactor;
    if (e == 1.0f) {
      p->m_fNormalizedWeight = 0.0f;
      q->m_fNormalizedWeight = 1.0f;
      return;
    }
    const float total = b * (1.0f - e) + d * e;
    p->m_fNormalizedWeight = b * (1.0f - e) / total;
    q->m_fNormalizedWeight = d * e / total;
  } else {
    // Equal priorities share by weight times ease alone: products of 1 and 3 give 0.25 and 0.75.
    p->m_fNormalizedWeight = b / (b + d);
    q->m_fNormalizedWeight = d / (b + d);
  }
  if (GetOnlyUseHighestWeight()) {
    // A tie goes to p, the lower slot, as in the general path. The winner has full weight, so
    // there is nothing left for the threshold to drop.
    const bool first = p->m_fNormalizedWeight >= q->m_fNormalizedWeight;
    p->m_fNormalizedWeight = first ? 1.0f : 0.0f;
    q->m_fNormalizedWeight = first ? 0.0f : 1.0f;
    return;
  }
  // Once one share is dropped the other needs no rescaling and simply takes full weight: 0.95 and
  // 0.05 under a threshold of 0.1 become 1 and 0.
  if (m_fWeightThreshold > 0.0f) {
    const bool pDropped = p->m_fNormalizedWeight < m_fWeightThreshold;
    if (pDropped) p->m_fNormalizedWeight = 0.0f;
    if (q->m_fNormalizedWeight < m_fWeightThreshold) {
      q->m_fNormalizedWeight = 0.0f;
      p->m_fNormalizedWeight = 1.0f;
    } else if (pDropped) {
      q->m_fNormalizedWeight = 1.0f;
    }
  }
}

// --- Forwarding ---

void NiBlendInterpolator::FoldConstantKeys() {
  // One entry is reached through the shortcut; otherwise the slots are walked, and empty ones are
  // passed over.
  if (m_ucInterpCount == 1) {
    if (m_pkSingleInterpolator) m_pkSingleInterpolator->FoldConstantKeys();
    return;
  }
  for (uint8_t i = 0; i < m_ucArraySize; ++i)
    if (m_pkInterpArray[i].m_spInterpolator)
      m_pkInterpArray[i].m_spInterpolator->FoldConstantKeys();
}

void NiBlendInterpolator::EnsureKeysAtRangeEnds(float start, float end) {
  if (m_ucInterpCount == 1) {
    if (m_pkSingleInterpolator) m_pkSingleInterpolator->EnsureKeysAtRangeEnds(start, end);
    return;
  }
  for (uint8_t i = 0; i < m_ucArraySize; ++i)
    if (m_pkInterpArray[i].m_spInterpolator)
      m_pkInterpArray[i].m_spInterpolator->EnsureKeysAtRangeEnds(start, end);
}

// --- Records ---

void NiBlendInterpolator::LoadEntry(NiStream& stream, NiBlendEntry& entry) {
  // Reads must keep the order in which SaveToStream writes an entry: link, weight, normalised
  // weight, priority, ease factor. The entry's update time is not stored.
  NiObject* linked = stream.ReadLinkedObject();
  stream.LoadValue(entry.m_fWeight);
  stream.LoadValue(entry.m_fNormalizedWeight);
  entry.m_cPriority = LoadPriority(stream);
  stream.LoadValue(entry.m_fEaseFactor);
  // A blend under a blend could close a loop; sequences never build one.
  if (linked && (!linked->IsKindOf(&NiInterpolator::ms_RTTI) ||
                 linked->IsKindOf(&NiBlendInterpolator::ms_RTTI))) {
    plat::Log("scene files: a blend entry holds a %s; the entry is left empty",
              linked->GetClassRecord()->GetName());
    linked = nullptr;
  }
  // The kind test above is what makes this cast valid. A rejected link leaves the slot empty, but
  // its other values have been read, so the stream stays in step for the next entry.
  entry.m_spInterpolator = static_cast<NiInterpolator*>(linked);
}

void NiBlendInterpolator::LoadFromStream(NiStream& stream) {
  NiInterpolator::LoadFromStream(stream);
  // The object may already have an array from its constructor; it is freed and the size set to 0
  // before either layout fills them again.
  delete[] m_pkInterpArray;
  m_pkInterpArray = nullptr;
  m_ucArraySize = 0;
  if (stream.GetFileVersion() < kFlagsByteVersion) {
    LoadOldLayout(stream);
    return;
  }
  stream.LoadValue(m_uFlags);
  // The normalised weights and sums from the file are used as they stand until a change marks them
  // stale.
  SetFlag(COMPUTE_NORMALIZED_WEIGHTS_MASK, false);
  stream.LoadValue(m_ucArraySize);
  stream.LoadValue(m_fWeightThreshold);
  m_pkInterpArray = NewEntries(m_ucArraySize);
  // The flags read above decide this, so they must come first. A manager-controlled blend stores
  // just its slot count, and its slots start out empty.
  if (GetManagerControlled()) return;
  stream.LoadValue(m_ucInterpCount);
  stream.LoadValue(m_ucSingleIdx);
  stream.LoadValue(m_cHighPriority);
  stream.LoadValue(m_cNextHighPriority);
  stream.LoadValue(m_fSingleTime);
  stream.LoadValue(m_fHighSumOfWeights);
  stream.LoadValue(m_fNextHighSumOfWeights);
  stream.LoadValue(m_fHighEaseFactor);
  for (uint8_t i = 0; i < m_ucArraySize; ++i) LoadEntry(stream, m_pkInterpArray[i]);
  CheckLoadedEntries(stream.ReadLinkedObject());
}

void NiBlendInterpolator::LoadOldLayout(NiStream& stream) {
  m_ucArraySize = LoadByteOr16(stream);
  // These files hold one more 16-bit value here; it is read merely to move past it.
  if (stream.GetFileVersion() < kByteCountsVersion) {
    uint16_t ignored = 0;
    stream.LoadValue(ignored);
  }
  m_pkInterpArray = NewEntries(m_ucArraySize);
  // In this layout the entries come before the manager flag, so they are read whatever that flag
  // turns out to be.
  for (uint8_t i = 0; i < m_ucArraySize; ++i) LoadEntry(stream, m_pkInterpArray[i]);
  SetManagerControlled(stream.LoadBool());
  stream.LoadValue(m_fWeightThreshold);
  SetFlag(ONLY_USE_HIGHEST_WEIGHT_MASK, stream.LoadBool());
  m_ucInterpCount = LoadByteOr16(stream);
  m_ucSingleIdx = LoadByteOr16(stream);
  NiObject* single = nullptr;
  if (stream.GetFileVersion() >= kSingleLinkVersion) {
    single = stream.ReadLinkedObject();
    stream.LoadValue(m_fSingleTime);
  }
  m_cHighPriority = LoadPriority(stream);
  m_cNextHighPriority = LoadPriority(stream);
  // Older files name no single interpolator: the entry says which.
  if (stream.GetFileVersion() < kSingleLinkVersion && m_ucSingleIdx < m_ucArraySize)
    single = m_pkInterpArray[m_ucSingleIdx].m_spInterpolator;
  CheckLoadedEntries(single);
}

// Takes the filled slots as the truth and corrects the count and the shortcut to match. If a file
// counts 2 entries but LoadEntry emptied one, the count becomes 1 and the remaining entry becomes
// the single one.
void NiBlendInterpolator::CheckLoadedEntries(const NiObject* singleFromFile) {
  uint8_t used = 0, last = INVALID_INDEX;
  for (uint8_t i = 0; i < m_ucArraySize; ++i)
    if (m_pkInterpArray[i].m_spInterpolator) {
      ++used;
      last = i;
    }
  if (used != m_ucInterpCount) {
    plat::Log("scene files: a blend counts %u entries but holds %u; the held ones count",
              unsigned(m_ucInterpCount), unsigned(used));
    m_ucInterpCount = used;
  }
  if (used != 1) {
    m_ucSingleIdx = INVALID_INDEX;
    m_pkSingleInterpolator = nullptr;
    return;
  }
  // The single interpolator is a plain pointer: only the entry's own will do.
  if (m_ucSingleIdx != last || singleFromFile != m_pkInterpArray[last].m_spInterpolator)
    plat::Log("scene files: a blend's single entry is not the one it holds; that one is used");
  m_ucSingleIdx = last;
  m_pkSingleInterpolator = m_pkInterpArray[last].m_spInterpolator;
}

bool NiBlendInterpolator::RegisterForSave(NiStream& stream) {
  if (!NiInterpolator::RegisterForSave(stream)) return false;
  // The entries of a manager-controlled blend are not written by SaveToStream, so their
  // interpolators must not be drawn into the file through this object.
  if (GetManagerControlled()) return true;
  for (uint8_t i = 0; i < m_ucArraySize; ++i)
    if (m_pkInterpArray[i].m_spInterpolator)
      m_pkInterpArray[i].m_spInterpolator->RegisterForSave(stream);
  return true;
}

// Writes the flags-byte layout, in the order LoadFromStream reads it. A change to the fields or
// their order must be made in both, and the early return for manager-controlled blends must match
// too.
void NiBlendInterpolator::SaveToStream(NiStream& stream) {
  NiInterpolator::SaveToStream(stream);
  stream.SaveValue(m_uFlags);
  stream.SaveValue(m_ucArraySize);
  stream.SaveValue(m_fWeightThreshold);
  if (GetManagerControlled()) return;
  stream.SaveValue(m_ucInterpCount);
  stream.SaveValue(m_ucSingleIdx);
  stream.SaveValue(m_cHighPriority);
  stream.SaveValue(m_cNextHighPriority);
  stream.SaveValue(m_fSingleTime);
  stream.SaveValue(m_fHighSumOfWeights);
  stream.SaveValue(m_fNextHighSumOfWeights);
  stream.SaveValue(m_fHighEaseFactor);
  for (uint8_t i = 0; i < m_ucArraySize; ++i) {
    const NiBlendEntry& e = m_pkInterpArray[i];
    stream.SaveLinkID(e.m_spInterpolator);
    stream.SaveValue(e.m_fWeight);
    stream.SaveValue(e.m_fNormalizedWeight);
    stream.SaveValue(e.m_cPriority);
    stream.SaveValue(e.m_fEaseFactor);
  }
  // Written last, after the entries. On loading, this link is merely compared with the entry's
  // interpolator, and the entry's own pointer is kept.
  stream.SaveLinkID(m_pkSingleInterpolator);
}

bool NiBlendInterpolator::IsEqualTo(const NiObject* other) const {
  if (!NiInterpolator::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiBlendInterpolator*>(other);
  if (m_ucArraySize != o->m_ucArraySize) return false;
  for (uint8_t i = 0; i < m_ucArraySize; ++i) {
    const NiBlendEntry& a = m_pkInterpArray[i];
    const NiBlendEntry& b = o->m_pkInterpArray[i];
    // The negations compare emptiness: two empty slots match, while an empty and a filled one do
    // not.
    if (!a.m_spInterpolator != !b.m_spInterpolator) return false;
    if (a.m_spInterpolator && !a.m_spInterpolator->IsEqualTo(b.m_spInterpolator)) return false;
    if (a.m_fWeight != b.m_fWeight || a.m_fNormalizedWeight != b.m_fNormalizedWeight ||
        a.m_cPriority != b.m_cPriority || a.m_fEaseFactor != b.m_fEaseFactor)
      return false;
  }
  // The flags include the stale mark, so a blend waiting to be normalised differs from an
  // otherwise equal one that is up to date.
  if (m_uFlags != o->m_uFlags || m_fWeightThreshold != o->m_fWeightThreshold ||
      m_ucInterpCount != o->m_ucInterpCount || m_ucSingleIdx != o->m_ucSingleIdx)
    return false;
  // The same single interpolator: the one at the same entry.
  if (!m_pkSingleInterpolator != !o->m_pkSingleInterpolator) return false;
  if (m_pkSingleInterpolator && !m_pkSingleInterpolator->IsEqualTo(o->m_pkSingleInterpolator))
    return false;
  // The entries' update times and the cached weight sums are left out of the comparison.
  return m_fSingleTime == o->m_fSingleTime && m_cHighPriority == o->m_cHighPriority &&
         m_cNextHighPriority == o->m_cNextHighPriority;
}

void NiBlendInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBlendInterpolator"));
  strings->Add(NiMakeViewerUInt("m_ucArraySize", m_ucArraySize));
  strings->Add(NiMakeViewerUInt("ms_ucArrayGrowBy", ms_ucArrayGrowBy));
  strings->Add(NiMakeViewerBool("ManagerControlled", GetManagerControlled()));
  strings->Add(NiMakeViewerFloat("m_fWeightThreshold", m_fWeightThreshold));
  strings->Add(NiMakeViewerBool("m_bOnlyUseHighestWeight", GetOnlyUseHighestWeight()));
  strings->Add(NiMakeViewerUInt("m_ucInterpCount", m_ucInterpCount));
  strings->Add(NiMakeViewerUInt("m_ucSingleIdx", m_ucSingleIdx));
}

// --- Cloning ---

void NiBlendInterpolator::CopyBlendMembers(NiBlendInterpolator* clone, NiCloningContext& context) {
  CopyMembers(clone, context);
  clone->m_uFlags = m_uFlags;
  // The clone's constructor may have made an array already, which would leak if it were just
  // overwritten.
  delete[] clone->m_pkInterpArray;
  clone->m_ucArraySize = m_ucArraySize;
  clone->m_pkInterpArray = NewEntries(m_ucArraySize);
  clone->m_fWeightThreshold = m_fWeightThreshold;
  // Set to the empty state first, so that a manager-controlled clone can stop below with the right
  // number of slots and no entries.
  clone->m_ucInterpCount = 0;
  clone->m_ucSingleIdx = INVALID_INDEX;
  clone->m_pkSingleInterpolator = nullptr;
  // A manager's sequences own its entries.
  if (GetManagerControlled()) return;
  for (uint8_t i = 0; i < m_ucArraySize; ++i) {
    const NiBlendEntry& from = m_pkInterpArray[i];
    NiBlendEntry& to = clone->m_pkInterpArray[i];
    if (from.m_spInterpolator)
      to.m_spInterpolator =
          static_cast<NiInterpolator*>(from.m_spInterpolator->CreateClone(context));
    to.m_fWeight = from.m_fWeight;
    to.m_fNormalizedWeight = from.m_fNormalizedWeight;
    to.m_cPriority = from.m_cPriority;
    to.m_fEaseFactor = from.m_fEaseFactor;
    to.m_fUpdateTime = from.m_fUpdateTime;
  }
  // The shortcut pointer stays null for now. Copying it would tie the clone to the original's
  // interpolator; ProcessClone points it at the clone's own entry instead.
  clone->m_ucInterpCount = m_ucInterpCount;
  clone->m_ucSingleIdx = m_ucSingleIdx;
  clone->m_fSingleTime = m_fSingleTime;
  clone->m_cHighPriority = m_cHighPriority;
  clone->m_cNextHighPriority = m_cNextHighPriority;
  clone->m_fHighSumOfWeights = m_fHighSumOfWeights;
  clone->m_fNextHighSumOfWeights = m_fNextHighSumOfWeights;
  clone->m_fHighEaseFactor = m_fHighEaseFactor;
}

// Runs on the original and finds its clone through the context's map. The entries are processed
// first, then the clone's shortcut is completed.
void NiBlendInterpolator::ProcessClone(NiCloningContext& context) {
  NiInterpolator::ProcessClone(context);
  for (uint8_t i = 0; i < m_ucArraySize; ++i)
    if (m_pkInterpArray[i].m_spInterpolator)
      m_pkInterpArray[i].m_spInterpolator->ProcessClone(context);
  NiObject* object = nullptr;
  if (!context.m_cloneMap.GetAt(this, object) || object == this) return;
  auto* clone = static_cast<NiBlendInterpolator*>(object);
  // A manager-controlled clone has a count of 0 and no entries, so it needs no shortcut.
  if (!clone->m_ucInterpCount || !m_pkSingleInterpolator) return;
  // The clone's entry holds the clone made of the single interpolator.
  if (clone->m_ucSingleIdx < clone->m_ucArraySize)
    clone->m_pkSingleInterpolator = clone->m_pkInterpArray[clone->m_ucSingleIdx].m_spInterpolator;
}

// --- Typed blends ---

template <class V, class Update>
bool NiBlendInterpolator::BlendMean(float time, V& out, Update update) {
  // Normalised weights add up to 1, so the total starts there and loses the weight of each entry
  // that gives no value. With weights 0.5, 0.3 and 0.2, values 10 and 20 and a failing third
  // entry, the sum is 11, the total 0.8 and the result 13.75.
  float total = 1.0f;
  V sum{};
  bool any = false;
  for (uint8_t i = 0; i < m_ucArraySize; ++i) {
    NiBlendEntry& e = m_pkInterpArray[i];
    // Written as a negated comparison so that a NaN weight is skipped as well.
    if (!e.m_spInterpolator || !(e.m_fNormalizedWeight > 0.0f)) continue;
    const float t = EntryTime(e, time);
    V value{};
    // A time of -FLT_MAX means that the entry has none yet; it is treated like an interpolator
    // that failed.
    if (t == -FLT_MAX || !update(e.m_spInterpolator.Get(), t, value)) {
      total -= e.m_fNormalizedWeight;
      continue;
    }
    AddScaled(sum, value, e.m_fNormalizedWeight);
    any = true;
  }
  // Without a single sample the output is left untouched, and the division by a total that has
  // shrunk to about 0 is avoided.
  if (any) out = Divide(sum, total);
  return any;
}

// Transform.

NiObject* NiBlendTransformInterpolator::CreateObject() { return new NiBlendTransformInterpolator; }

NiObject* NiBlendTransformInterpolator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBlendTransformInterpolator;
  CopyBlendMembers(clone, context);
  return clone;
}

bool NiBlendTransformInterpolator::UpdateTransform(float time, NiObjectNET* target,
                                                   NiQuatTransform& value) {
  // The time is recorded even if no value comes out. With no entries the caller's value is left
  // alone, whereas a failing lone entry resets it to a default transform.
  m_fLastTime = time;
  if (m_ucInterpCount == 0) return false;
  if (m_ucInterpCount == 1) {
    const float t = SingleTime(time);
    if (t != -FLT_MAX && m_pkSingleInterpolator &&
        m_pkSingleInterpolator->UpdateTransform(t, target, value))
      return true;
    value = NiQuatTransform();
    return false;
  }
  // Has to come before the blend, which relies on the entries' normalised weights being current.
  NormalizeWeights();
  return BlendTransforms(m_pkInterpArray, m_ucArraySize, value, [&](uint8_t i, NiQuatTransform& v) {
    const NiBlendEntry& e = m_pkInterpArray[i];
    const float t = EntryTime(e, time);
    return t != -FLT_MAX && e.m_spInterpolator->UpdateTransform(t, target, v);
  });
}

void NiBlendTransformInterpolator::LoadFromStream(NiStream& stream) {
  NiBlendInterpolator::LoadFromStream(stream);
  // Files of this age store a transform after the blend's own data. It is read and thrown away so
  // that the following data is read from the right place.
  if (stream.GetFileVersion() < kByteCountsVersion) {
    NiQuatTransform discarded;
    discarded.LoadFromStream(stream);
  }
}

void NiBlendTransformInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiBlendInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBlendTransformInterpolator"));
}

// Rotation.

NiObject* NiBlendQuaternionInterpolator::CreateObject() {
  return new NiBlendQuaternionInterpolator;
}

bool NiBlendQuaternionInterpolator::UpdateQuaternion(float time, NiObjectNET* target,
                                                     NiQuaternion& value) {
  m_fLastTime = time;
  if (m_ucInterpCount == 0) return false;
  if (m_ucInterpCount == 1) {
    const float t = SingleTime(time);
    if (t != -FLT_MAX && m_pkSingleInterpolator &&
        m_pkSingleInterpolator->UpdateQuaternion(t, target, m_kValue)) {
      value = m_kValue;
      return true;
    }
    // A failure also overwrites the kept value, so an earlier rotation isn't mistaken for a
    // current one.
    m_kValue = value = INVALID_QUATERNION;
    return false;
  }
  NormalizeWeights();
  // Rotations can't go through BlendMean: this is a running average, brought back to unit length
  // after each entry. It needs no final division, so an entry that fails is simply passed over.
  NiQuaternion sum(0, 0, 0, 0);
  float total = 0.0f;
  bool any = false;
  for (uint8_t i = 0; i < m_ucArraySize; ++i) {
    const NiBlendEntry& e = m_pkInterpArray[i];
    if (!e.m_spInterpolator || !(e.m_fNormalizedWeight > 0.0f)) continue;
    const float t = EntryTime(e, time);
    NiQuaternion r;
    if (t == -FLT_MAX || !e.m_spInterpolator->UpdateQuaternion(t, target, r)) continue;
    // A quaternion and its negative are the same rotation, but mixing opposite signs would take
    // the long way round or cancel out. The first sample has nothing to be compared with.
    if (total > 0.0f && NiQuaternion::Dot(sum, r) < 0.0f) r = -r;
    // The average so far counts with the weight gathered so far. For weights of 0.5, 0.25 and
    // 0.25, the second step mixes 0.5 to 0.25 and the third 0.75 to 0.25.
    sum = sum * total + r * e.m_fNormalizedWeight;
    sum.Normalize();
    total += e.m_fNormalizedWeight;
    any = true;
  }
  m_kValue = value = any ? sum : INVALID_QUATERNION;
  return any;
}

// Point3, float and colour: the weighted mean.

NiObject* NiBlendPoint3Interpolator::CreateObject() { return new NiBlendPoint3Interpolator; }

// The lambda supplies the call for this value kind and captures the target, because the mean
// passes on just an interpolator, a time and a place for the result.
bool NiBlendPoint3Interpolator::UpdatePoint3(float time, NiObjectNET* target, NiPoint3& value) {
  return UpdateByMean(time, value, [target](NiInterpolator* in, float t, NiPoint3& v) {
    return in->UpdatePoint3(t, target, v);
  });
}

NiObject* NiBlendFloatInterpolator::CreateObject() { return new NiBlendFloatInterpolator; }

bool NiBlendFloatInterpolator::UpdateFloat(float time, NiObjectNET* target, float& value) {
  return UpdateByMean(time, value, [target](NiInterpolator* in, float t, float& v) {
    return in->UpdateFloat(t, target, v);
  });
}

NiObject* NiBlendColorInterpolator::CreateObject() { return new NiBlendColorInterpolator; }

bool NiBlendColorInterpolator::UpdateColor(float time, NiObjectNET* target, NiColorRGBA& value) {
  return UpdateByMean(time, value, [target](NiInterpolator* in, float t, NiColorRGBA& v) {
    return in->UpdateColor(t, target, v);
  });
}

// Boolean.

NiObject* NiBlendBoolInterpolator::CreateObject() { return new NiBlendBoolInterpolator; }

bool NiBlendBoolInterpolator::UpdateBool(float time, NiObjectNET* target, bool& value) {
  m_fLastTime = time;
  if (m_ucInterpCount == 0) return false;
  if (m_ucInterpCount == 1) {
    const float t = SingleTime(time);
    // Without a time nothing is touched, neither the caller's value nor the kept one; a lone entry
    // that fails resets both below.
    if (t == -FLT_MAX) return false;
    if (m_pkSingleInterpolator && m_pkSingleInterpolator->UpdateBool(t, target, value)) {
      m_kValue = value ? 1 : 0;
      return true;
    }
    value = false;
    m_kValue = INVALID_BOOL;
    return false;
  }
  NormalizeWeights();
  // Booleans are mixed as 1 and 0, so the mean is the share of the weight that votes true.
  float share = 0.0f;
  auto update = [target](NiInterpolator* in, float t, float& v) {
    bool b = false;
    if (!in->UpdateBool(t, target, b)) return false;
    v = b ? 1.0f : 0.0f;
    return true;
  };
  if (!BlendMean(time, share, update)) {
    value = false;
    m_kValue = INVALID_BOOL;
    return false;
  }
  // With weights of 0.6 for true and 0.4 for false the share is 0.6 and the result true. An even
  // split of 0.5 counts as true as well.
  value = share >= 0.5f;
  m_kValue = value ? 1 : 0;
  return true;
}

char* NiBlendQuaternionTraits::Describe(const Value& v) {
  // The text is passed as an argument, not as the format, so a percent sign in it would be
  // harmless.
  return NiMakeViewerFormatted("%s", v.Describe("m_kQuaternionValue").c_str());
}
char* NiBlendPoint3Traits::Describe(const Value& v) {
  return NiMakeViewerFormatted("%s", v.Describe("m_kPoint3Value").c_str());
}
char* NiBlendFloatTraits::Describe(const Value& v) { return NiMakeViewerFloat("m_fFloatValue", v); }
char* NiBlendColorTraits::Describe(const Value& v) {
  return NiMakeViewerFormatted("%s = (%g,%g,%g,%g)", "m_kColorValue", v.r, v.g, v.b, v.a);
}
// Shown as a number because the kept value has a third state, INVALID_BOOL, besides 0 and 1.
char* NiBlendBoolTraits::Describe(const Value& v) { return NiMakeViewerUInt("m_bBoolValue", v); }

// The stream finds the creating function by class name, so this must run before data holding these
// classes is loaded, and the names must match the stored ones.
void NiRegisterBlendInterpolatorLoaders() {
  NiStream::RegisterLoader("NiBlendTransformInterpolator",
                           &NiBlendTransformInterpolator::CreateObject);
  NiStream::RegisterLoader("NiBlendQuaternionInterpolator",
                           &NiBlendQuaternionInterpolator::CreateObject);
  NiStream::RegisterLoader("NiBlendPoint3Interpolator", &NiBlendPoint3Interpolator::CreateObject);
  NiStream::RegisterLoader("NiBlendFloatInterpolator", &NiBlendFloatInterpolator::CreateObject);
  NiStream::RegisterLoader("NiBlendColorInterpolator", &NiBlendColorInterpolator::CreateObject);
  NiStream::RegisterLoader("NiBlendBoolInterpolator", &NiBlendBoolInterpolator::CreateObject);
}
