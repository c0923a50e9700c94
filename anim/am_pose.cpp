/*
 * Turns stored animation keys into joint rotations and translations at a given time, and reads and
 * writes the key blocks they come from. Sampling runs Prepare, which clamps the time and sets the
 * file-level context, then a seek that picks two neighbouring keys per joint, then InterpolateIn,
 * which finds the translations the format calls for and blends the pair. The interpolate and
 * stream callbacks take no animation argument and read g_animation instead, so it must be set
 * before they run; ReadKeyData and WriteKeyData set it around their calls and restore it. This
 * context is one per program, while the slerp caches are one per thread, so two samplings must not
 * overlap.
 */
#include "anim/am_pose.h"

#include <array>
#include <cmath>
#include <cstring>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "app/core/file_buffer.h"
#include "app/core/file_mgr.h"
#include "engine/core/ni_transform.h"
#include "platform/log.h"

namespace {

AM_KeyFormat g_formats[kMaxKeyFormats];
int32_t g_formatCount = 0;

// The sampling context: set per animation and per joint, read by the
// interpolate callbacks.
const AM_Animation* g_animation = nullptr;
int32_t g_joint = 0;
// Indexed by joint. Null also carries a meaning: InterpolateIn then looks in the block's second
// record table, which is how the separate last joint is reached.
const CVector* g_translationTable = nullptr;
// Key count of the block being sampled; FindRecordPair needs it to step over the keys to the
// translation records behind them.
uint32_t g_keyCount = 0;

// Working pose of SampleJoint, overwritten by each call. Just the asked joint's entry is filled,
// so the others hold leftovers.
AM_PoseBuffer g_jointScratch;

uint32_t Format() { return g_animation && g_animation->keyData ? g_animation->keyData->format : 0; }

// The mover records count only when the flag says the animation has a mover joint; a count left in
// the field without the flag adds nothing to the block's size.
uint32_t TableCount(const AM_Animation& a) {
  return a.rootTranslationCount + ((a.flags & kAnimMoverJoint) ? a.moverTranslationCount : 0u);
}

// The four numbers of a rotation side by side: each lane takes the one
// product and sum its number would, so the bits are the scalar ones.
typedef float QuatLanes __attribute__((vector_size(16)));

// A slerp's two weights follow from the dot and the fraction alone. Most of
// a frame's slerps repeat a dot seen before (a joint still between the same
// two keys) and many the fraction too (peds in step), so the last few angles
// and weights are kept by the bits of their inputs.
struct KeptAngle {
  uint32_t d;
  float theta;
  float s;
};
struct KeptWeights {
  uint32_t d;
  uint32_t u;
  float wa;
  float wb;
};
// A NaN's bits: no dot below 0.999 has them.
constexpr uint32_t kNoDot = 0xFFFFFFFFu;
template <class T, size_t N>
constexpr std::array<T, N> NoneKept() {
  std::array<T, N> kept{};
  for (T& k : kept) k.d = kNoDot;
  return kept;
}
constinit thread_local std::array<KeptAngle, 64> g_keptAngles = NoneKept<KeptAngle, 64>();
constinit thread_local std::array<KeptWeights, 128> g_keptWeights = NoneKept<KeptWeights, 128>();

// Both caches are direct-mapped: the top 7 bits of the hash pick one of 128 weight slots, the top
// 6 one of 64 angle slots, and a collision simply overwrites. The shifts must change with the
// array sizes. Inputs are compared as bits, so a hit returns exactly what the computation would
// give. The caller keeps d in 0 to 0.999, where the sine used as divisor is not zero.
void SlerpWeights(float d, float u, float& wa, float& wb) {
  uint32_t db, ub;
  std::memcpy(&db, &d, sizeof db);
  std::memcpy(&ub, &u, sizeof ub);
  const uint32_t dh = db * 2654435761u;
  KeptWeights& w = g_keptWeights[(dh ^ (ub * 2246822519u)) >> 25];
  if (w.d == db && w.u == ub) {
    wa = w.wa;
    wb = w.wb;
    return;
  }
  KeptAngle& a = g_keptAngles[dh >> 26];
  // The angle depends on the dot alone, so a new fraction between the same two keys still saves
  // the acos and one sine.
  if (a.d != db) {
    a.theta = std::acos(d);
    a.s = std::sin(a.theta);
    a.d = db;
  }
  const float theta = a.theta;
  const float s = a.s;
  wa = std::sin((1.0f - u) * theta) / s;
  wb = std::sin(u * theta) / s;
  w = KeptWeights{db, ub, wa, wb};
}

void Slerp(float out[4], const float a[4], const float bIn[4], float u) {
  QuatLanes va, vb;
  std::memcpy(&va, a, sizeof va);
  std::memcpy(&vb, bIn, sizeof vb);
  float d = a[0] * bIn[0] + a[1] * bIn[1] + a[2] * bIn[2] + a[3] * bIn[3];
  // A quaternion and its negative are the same rotation; flipping one takes the shorter way round.
  // A dot of -0.5 becomes 0.5, an angle of 60 degrees, and at u = 0.5 both weights are sin 30 /
  // sin 60, about 0.577.
  if (d < 0.0f) {
    vb = -vb;
    d = -d;
  }
  // Nearly equal rotations keep these linear weights, since the sine divisor approaches zero
  // there. The result is not normalised again.
  float wa = 1.0f - u, wb = u;
  if (d < 0.999f) SlerpWeights(d, u, wa, wb);
  const QuatLanes r = wa * va + wb * vb;
  std::memcpy(out, &r, sizeof r);
}

void SetVector(float out[3], const CVector& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// The separate translation record of a table whose key index is `key`,
// and the one after it; false when the table has none.
bool FindRecordPair(uint32_t format, const uint8_t* keys, bool secondTable, uint32_t key,
                    CVector* first, CVector* second) {
  const AM_Animation& a = *g_animation;
  const uint32_t recSize = TranslationRecordSize(format);
  // The block lays out its keys first, then the root's translation records, then the mover's. The
  // second table is therefore found by skipping the root's records.
  const uint8_t* table = keys + static_cast<size_t>(g_keyCount) * KeySize(format);
  uint32_t count = a.rootTranslationCount;
  if (secondTable) {
    table += static_cast<size_t>(a.rootTranslationCount) * recSize;
    count = a.moverTranslationCount;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t k = 0;
    const CVector t = DecodeTranslationRecord(format, table + static_cast<size_t>(i) * recSize, &k);
    // Records carry the index of the key they belong to, so the match is by that index and not by
    // position. The last record has no successor and is returned as both ends, which holds the
    // translation still.
    if (k != key) continue;
    *first = t;
    *second = i + 1 < count ? DecodeTranslationRecord(
                                  format, table + static_cast<size_t>(i + 1) * recSize, nullptr)
                            : t;
    return true;
  }
  return false;
}

CVector TableEntry() {
  return g_translationTable && g_joint >= 0 ? g_translationTable[g_joint] : CVector();
}

// What every joint of one sampling shares, read once for all of them.
struct SampleScope {
  const AM_Animation* animation;
  uint32_t format;
  int32_t rootJoint;
};

// Must be taken after Prepare has set g_animation, since the format and root joint both come from
// it.
SampleScope CurrentScope() { return {g_animation, Format(), RootJointIndex(g_animation)}; }

// The fraction of the way from one key's time to the next's at time t.
[[gnu::always_inline]] inline float KeyFraction(float time1, float time2, float t) {
  const float t1 = time1 > t ? t : time1;
  const float t2 = time2 < t ? t : time2;
  return t2 > t1 ? (t - t1) / (t2 - t1) : 0.0f;
}

// The rotations are w, x, y, z.
[[gnu::always_inline]] inline void BlendKeys(AM_InterpKey& out, uint32_t first, uint32_t second,
                                             float u, const CVector& p1, const CVector& p2,
                                             const float q1[4], const float q2[4]) {
  out.firstKey = first;
  out.secondKey = second;
  out.translation[0] = p1.x + u * (p2.x - p1.x);
  out.translation[1] = p1.y + u * (p2.y - p1.y);
  out.translation[2] = p1.z + u * (p2.z - p1.z);
  Slerp(out.rotation, q1, q2, u);
}

// Decodes both keys, then settles the translations by format before the common blend: 1003 and
// 1004 use those in the keys, while 1000 to 1002 use separate records or the per-joint table.
// Reads g_joint and g_translationTable, so both must be set for the joint in hand.
void InterpolateIn(const SampleScope& scope, AM_InterpKey& out, const uint8_t* keys, uint32_t first,
                   uint32_t second, float t) {
  const uint32_t format = scope.format;
  // Plain float keys, most animations' own, take no table or root offset.
  if (format == 999) {
    uint16_t r1[2], r2[2];
    float f1[7], f2[7];
    ReadFloatKey(keys, first, r1, f1);
    ReadFloatKey(keys, second, r2, f2);
    BlendKeys(out, first, second, KeyFraction(FloatKeyTime(r1[1]), FloatKeyTime(r2[1]), t),
              CVector(f1[4], f1[5], f1[6]), CVector(f2[4], f2[5], f2[6]), f1, f2);
    return;
  }
  const AM_DecodedKey k1 = DecodeKey(format, keys, first);
  const AM_DecodedKey k2 = DecodeKey(format, keys, second);
  const float u = KeyFraction(k1.time, k2.time, t);
  const AM_Animation& a = *scope.animation;
  const bool rootJoint = g_joint == scope.rootJoint;
  CVector p1 = k1.translation, p2 = k2.translation;
  switch (format) {
    case 1003:
    case 1004:
      if (rootJoint && (a.flags & kAnimAddRootOffset)) {
        p1 += a.rootOffset;
        p2 += a.rootOffset;
      }
      break;
    case 1000:
      // The root, and a joint sampled without a table, may move and so look for records keyed by
      // the first key of the pair; the root uses the first table, the other joint the second.
      // Without a matching record, the fixed table entry serves for both ends.
      if (rootJoint || !g_translationTable) {
        if (!FindRecordPair(format, keys, !rootJoint, first, &p1, &p2)) p1 = p2 = TableEntry();
      } else {
        p1 = p2 = TableEntry();
      }
      break;
    case 1001:
    case 1002:
      if (rootJoint || !g_translationTable) {
        if (!FindRecordPair(format, keys, !rootJoint, first, &p1, &p2)) p1 = p2 = TableEntry();
        if ((a.flags & kAnimAddRootOffset) && !(a.flags & kAnimRootIsJoint2)) {
          p1 += a.rootOffset;
          p2 += a.rootOffset;
        }
      } else if ((a.flags & kAnimRootIsJoint2) && g_joint == 1) {
        p1 = p2 = a.rootOffset;
      } else {
        p1 = p2 = TableEntry();
      }
      break;
    default:
      break;
  }
  const float q1[4] = {k1.rotation.w, k1.rotation.x, k1.rotation.y, k1.rotation.z};
  const float q2[4] = {k2.rotation.w, k2.rotation.x, k2.rotation.y, k2.rotation.z};
  BlendKeys(out, first, second, u, p1, p2, q1, q2);
}

void Interpolate(AM_InterpKey& out, const uint8_t* keys, uint32_t first, uint32_t second, float t) {
  InterpolateIn(CurrentScope(), out, keys, first, second, t);
}

// The record counts are in the animation and not in the block, so the size is 0 while no animation
// is current.
uint32_t StreamSize(const AM_KeyData* block) {
  if (!block || !g_animation) return 0;
  return KeyDataBodySize(block->format, block->keyCount, *g_animation);
}

// The block's format, key count and keys offset must already be filled in: the first two give the
// length to read and the offset gives the place to put it.
AM_KeyData* StreamRead(CDataStream* stream, AM_KeyData* block) {
  const uint32_t n = StreamSize(block);
  return ReadExact(stream, block->Keys(), n) ? block : nullptr;
}

bool StreamWrite(const AM_KeyData* block, CDataStream* stream) {
  const uint32_t n = StreamSize(block);
  if (!stream) return false;
  if (stream->IsFile()) return FileWrite(stream->file, block->Keys(), n) == n;
  // The position is checked against the size first because the unsigned subtraction would wrap if
  // it were past the end. On refusal the position stays where it was.
  if (stream->position > stream->size || stream->size - stream->position < n) return false;
  std::memcpy(stream->data + stream->position, block->Keys(), n);
  stream->position += n;
  return true;
}

// The joints that share one seek: all of them, or all but a separate last
// joint, which is interpolated without the translation table.
bool LastJointSeparate(const AM_Animation& a) {
  return (a.flags & kAnimSeparateTranslations) && (a.flags & kAnimMoverJoint);
}

// Sets up the pose and the file-level context for one sampling. The time is a reference so the
// caller continues with the clamped value; a negative time passes unchanged. Without key data it
// returns early with the previous context still in place, so callers must check pose.block before
// going on.
void Prepare(AM_PoseBuffer& pose, const AM_Animation* animation, float& time,
             const AM_Model* model) {
  const AM_Hierarchy* h = animation->hierarchy;
  if (time > animation->duration) time = animation->duration;
  pose.jointCount = h ? (h->jointCount < kMaxPoseJoints ? h->jointCount : kMaxPoseJoints) : 0;
  pose.block = animation->keyData;
  pose.time = 0.0f;
  if (!pose.block) return;
  if (const AM_KeyFormat* f = FindKeyFormat(static_cast<int32_t>(pose.block->format))) {
    pose.interpKeySize = f->interpKeySize;
    pose.apply = f->apply;
    pose.blend = f->blend;
    pose.interpolate = f->interpolate;
    pose.add = f->add;
  }
  // A model's own joint translations count only if there is one for each joint of the pose;
  // otherwise the hierarchy's rest translations are used, so indexing by joint stays within the
  // model's table.
  g_translationTable =
      model && model->jointTranslations && model->jointTranslationCount == pose.jointCount
          ? model->jointTranslations
          : (h ? h->restTranslations : nullptr);
  g_animation = animation;
  g_keyCount = pose.block->keyCount;
}

void Seek(AM_PoseBuffer& pose, const AM_Animation& a, float t) {
  const uint32_t format = pose.block->format;
  // Times are clamped to the duration from above only; a negative or
  // runaway fraction must still convert to a key time.
  float f = std::fabs(t);
  // Written as a negated comparison so that a NaN also becomes 1; converting a NaN to an integer
  // would be undefined. Packed keys hold 9-bit times and the others 16-bit ones: a fraction of 0.5
  // becomes 255 or 32767.
  if (!(f <= 1.0f)) f = 1.0f;
  if (a.flags & kAnimPackedKeys)
    AM_Manager::SeekKeysPacked(pose, KeySize(format), static_cast<uint32_t>(f * 511.0f) & 0x1FF);
  else
    AM_Manager::SeekKeys(pose, KeySize(format), static_cast<uint32_t>(f * 65535.0f) & 0xFFFF);
}

void InterpolateJoint(const SampleScope& scope, AM_PoseBuffer& pose, int32_t joint, float t) {
  g_joint = joint;
  AM_InterpKey& k = pose.keys[joint];
  InterpolateIn(scope, k, pose.block->Keys(), k.firstKey, k.secondKey, t);
}

// A block's keys may not reach the first and second keys of every joint;
// such a block is never sampled.
bool BlockHoldsJointChains(const AM_PoseBuffer& pose) {
  return pose.block->keyCount >= 2u * pose.jointCount && KeySize(pose.block->format) != 0;
}

// A block's keys as the seeks read them: a key's time, the key before it in
// its joint's chain, and the joint a chain ends in (n or more when it ends
// nowhere within the block).
struct KeyChains {
  const uint8_t* keys;
  uint32_t keySize;
  uint32_t format;
  uint32_t keyCount;
  uint32_t n;
  bool packed;

  // A packed key starts with a 32-bit word holding the previous key in its low 11 bits and the
  // time in the next 9: 522245 is time 255 with previous key 5. Other keys start with two 16-bit
  // numbers, previous key then time.
  uint32_t TimeOf(uint32_t k) const {
    const uint8_t* p = keys + static_cast<size_t>(k) * keySize;
    uint32_t raw;
    if (packed) {
      std::memcpy(&raw, p, 4);
      return (raw >> 11) & 0x1FFu;
    }
    uint16_t v;
    std::memcpy(&v, p + 2, 2);
    return static_cast<uint32_t>(v);
  }
  uint32_t PrevOf(uint32_t k) const {
    const uint8_t* p = keys + static_cast<size_t>(k) * keySize;
    // KeyPrevious inline: the scan asks it at every candidate key.
    if (format == 1002 || format == 1004) {
      uint32_t raw;
      std::memcpy(&raw, p, 4);
      return raw & 0x7FF;
    }
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  // Follows the chain back until it reaches one of the first n keys, whose index is the joint.
  // With n = 20, key 45 might lead to 25 and then to 5, so joint 5. The step limit ends a chain
  // that loops; the result is then n or more and the callers reject it.
  uint32_t JointOf(uint32_t p) const {
    uint32_t j = p;
    for (uint32_t steps = 0; j >= n && j < keyCount && steps < keyCount; ++steps) j = PrevOf(j);
    return j;
  }
};

// Finds for each joint the two keys around the target time. Keys 0 to n-1 are the joints' first
// keys and n to 2n-1 their second ones; later keys name their predecessor. With n = 2, second keys
// at times 100 and 300, and key 4 at time 250 following key 2, target 200 leaves joint 1 with keys
// 1 and 3 and gives joint 0 keys 2 and 4.
void SeekWith(AM_PoseBuffer& pose, uint32_t keySize, uint32_t target, bool packed) {
  const uint32_t n = pose.jointCount;
  const AM_KeyData* block = pose.block;
  if (!block || keySize == 0 || block->keyCount < 2 * n) return;
  const KeyChains chains{block->Keys(), keySize, block->format, block->keyCount, n, packed};
  // One bit per joint already settled, which limits n to 64. The count of joints left lets the
  // scan stop as soon as none remains.
  uint64_t paired = 0;
  uint32_t left = n;
  for (uint32_t i = 0; i < n; ++i) {
    pose.keys[i].firstKey = i;
    pose.keys[i].secondKey = n + i;
    if (chains.TimeOf(n + i) >= target) {
      paired |= 1ull << i;
      --left;
    }
  }
  // Bounded by the key count: a joint whose keys end early keeps its first
  // pair instead of sending the scan past the block.
  for (uint32_t k = 2 * n; left && k < block->keyCount; ++k) {
    if (chains.TimeOf(k) < target) continue;
    const uint32_t p = chains.PrevOf(k);
    // A key and its predecessor enclose the target only if the predecessor is still before it; a
    // key further along the chain fails here. The range check comes first because the
    // predecessor's index is then used to read the block.
    if (p >= block->keyCount || chains.TimeOf(p) >= target) continue;
    const uint32_t j = chains.JointOf(p);
    if (j >= n || (paired & (1ull << j))) continue;
    paired |= 1ull << j;
    --left;
    pose.keys[j].firstKey = p;
    pose.keys[j].secondKey = k;
  }
}

// The pair SeekWith gives one joint, without seeking the others: the scan
// pairs a joint at the first key whose chain ends in it, so stopping there
// gives the same keys.
void SeekOneWith(AM_PoseBuffer& pose, uint32_t keySize, uint32_t target, bool packed,
                 uint32_t joint) {
  const uint32_t n = pose.jointCount;
  const AM_KeyData* block = pose.block;
  if (!block || keySize == 0 || block->keyCount < 2 * n || joint >= n) return;
  const KeyChains chains{block->Keys(), keySize, block->format, block->keyCount, n, packed};
  AM_InterpKey& out = pose.keys[joint];
  out.firstKey = joint;
  out.secondKey = n + joint;
  if (chains.TimeOf(n + joint) >= target) return;
  for (uint32_t k = 2 * n; k < block->keyCount; ++k) {
    if (chains.TimeOf(k) < target) continue;
    const uint32_t p = chains.PrevOf(k);
    if (p >= block->keyCount || chains.TimeOf(p) >= target) continue;
    const uint32_t j = chains.JointOf(p);
    if (j != joint) continue;
    out.firstKey = p;
    out.secondKey = k;
    return;
  }
}

// Converts the time exactly as Seek does; the two must stay alike, or one joint sampled alone
// would get other keys than in a full pose.
void SeekOne(AM_PoseBuffer& pose, const AM_Animation& a, float t, uint32_t joint) {
  const uint32_t format = pose.block->format;
  float f = std::fabs(t);
  if (!(f <= 1.0f)) f = 1.0f;
  if (a.flags & kAnimPackedKeys)
    SeekOneWith(pose, KeySize(format), static_cast<uint32_t>(f * 511.0f) & 0x1FF, true, joint);
  else
    SeekOneWith(pose, KeySize(format), static_cast<uint32_t>(f * 65535.0f) & 0xFFFF, false, joint);
}

}  // namespace

bool RegisterKeyFormat(const AM_KeyFormat& format) {
  if (g_formatCount >= kMaxKeyFormats || FindKeyFormat(format.code)) return false;
  g_formats[g_formatCount++] = format;
  return true;
}

// The pointer leads into the registry itself. After ClearKeyFormats the slot can be filled by
// another format, so it should not be kept across a clear.
const AM_KeyFormat* FindKeyFormat(int32_t code) {
  for (int32_t i = 0; i < g_formatCount; ++i)
    if (g_formats[i].code == code) return &g_formats[i];
  return nullptr;
}

// Resetting the count is enough to empty the registry, as lookups stop at it. The context pointers
// are dropped too, so that they do not outlast the animations they refer to.
void ClearKeyFormats() {
  g_formatCount = 0;
  g_animation = nullptr;
  g_translationTable = nullptr;
}

// One set of callbacks serves the whole range, since they ask for the format themselves. A code
// already registered is refused and keeps its entry, so a repeated call changes nothing.
void RegisterAnimKeyFormats() {
  for (int32_t code = kFirstKeyFormat; code <= kLastKeyFormat; ++code) {
    AM_KeyFormat f;
    f.code = code;
    f.apply = ApplyInterpKey;
    f.blend = BlendInterpKeys;
    f.add = AddInterpKeys;
    f.interpolate = Interpolate;
    f.read = StreamRead;
    f.write = StreamWrite;
    f.size = StreamSize;
    RegisterKeyFormat(f);
  }
}

// Keeps the pointer without copying, so the animation must outlive its use here. Each sampling
// that finds key data replaces it.
void SetCurrentAnimation(const AM_Animation* animation) { g_animation = animation; }

uint32_t KeyDataBodySize(uint32_t format, uint32_t keyCount, const AM_Animation& animation) {
  return keyCount * KeySize(format) + TableCount(animation) * TranslationRecordSize(format);
}

// Checks the head, the room and the alignment before touching the memory, then fills the in-memory
// head and lets the format's reader fetch the rest. The returned block lies in the caller's memory
// and lives as long as that does. Whether there are enough keys for the joints is left to
// sampling.
AM_KeyData* ReadKeyData(CDataStream* stream, const AM_Animation& animation, uint8_t* memory,
                        uint32_t capacity) {
  uint32_t head[5];
  if (!ReadExact(stream, head, sizeof head)) {
    plat::Log("ReadKeyData: the key data of an animation is cut short; refused");
    return nullptr;
  }
  if (head[0] != kKeyDataVersion || !FindKeyFormat(static_cast<int32_t>(head[1])) ||
      KeySize(head[1]) == 0) {
    plat::Log("ReadKeyData: key data of version %u, format %u is not readable; refused", head[0],
              head[1]);
    return nullptr;
  }
  // Computed in 64 bits so that a huge key count cannot wrap round and appear to fit. Once the
  // body is known to fit the capacity, the reader's 32-bit size is correct too.
  const uint64_t body =
      static_cast<uint64_t>(head[2]) * KeySize(head[1]) +
      static_cast<uint64_t>(TableCount(animation)) * TranslationRecordSize(head[1]);
  if (capacity < kKeyDataHeadInMemory || body > capacity - kKeyDataHeadInMemory) {
    plat::Log("ReadKeyData: %u keys do not fit the animation's %u bytes; refused", head[2],
              capacity);
    return nullptr;
  }
  if (reinterpret_cast<uintptr_t>(memory) % alignof(AM_KeyData) != 0) {
    plat::Log("ReadKeyData: key data placed off a 4-byte boundary; refused");
    return nullptr;
  }
  AM_KeyData* block = reinterpret_cast<AM_KeyData*>(memory);
  // These fields must be set before the read callback runs, because it works out its length and
  // destination from them.
  block->format = head[1];
  block->keyCount = head[2];
  block->word1 = head[3];
  block->word2 = head[4];
  block->keysOffset = kKeyDataHeadInMemory;
  block->customData = 0;
  const AM_Animation* saved = g_animation;
  g_animation = &animation;
  AM_KeyData* result = FindKeyFormat(static_cast<int32_t>(head[1]))->read(stream, block);
  g_animation = saved;
  if (!result) plat::Log("ReadKeyData: the keys of an animation are cut short; refused");
  return result;
}

// Writes the 20-byte head and then the body through the format's writer. The keys offset and
// custom data belong to the memory form and are left out. If the body fails the head has already
// gone out, so after false the stream's contents end in a partial block.
bool WriteKeyData(const AM_KeyData* block, const AM_Animation& animation, CDataStream* stream) {
  const AM_KeyFormat* f = block ? FindKeyFormat(static_cast<int32_t>(block->format)) : nullptr;
  if (!f || !stream) return false;
  const uint32_t head[5] = {kKeyDataVersion, block->format, block->keyCount, block->word1,
                            block->word2};
  bool ok;
  if (stream->IsFile()) {
    ok = FileWrite(stream->file, head, sizeof head) == sizeof head;
  } else {
    ok = stream->position <= stream->size && stream->size - stream->position >= sizeof head;
    if (ok) {
      std::memcpy(stream->data + stream->position, head, sizeof head);
      stream->position += sizeof head;
    }
  }
  const AM_Animation* saved = g_animation;
  g_animation = &animation;
  ok = ok && f->write(block, stream);
  g_animation = saved;
  return ok;
}

// Expects a unit quaternion, as the matrix is not normalised. A quarter turn about z has w = z =
// 0.707, which gives m[0][0] = 0, m[0][1] = -1 and m[1][0] = 1. Keys carry no scale, so it is set
// to 1.
void ApplyInterpKey(const AM_InterpKey& key, NiTransform& out) {
  const float w = key.rotation[0], x = key.rotation[1], y = key.rotation[2], z = key.rotation[3];
  float(&m)[3][3] = out.m_Rotate.m;
  m[0][0] = 1 - 2 * (y * y + z * z);
  m[0][1] = 2 * (x * y - w * z);
  m[0][2] = 2 * (x * z + w * y);
  m[1][0] = 2 * (x * y + w * z);
  m[1][1] = 1 - 2 * (x * x + z * z);
  m[1][2] = 2 * (y * z - w * x);
  m[2][0] = 2 * (x * z - w * y);
  m[2][1] = 2 * (y * z + w * x);
  m[2][2] = 1 - 2 * (x * x + y * y);
  out.m_Translate = NiPoint3(key.translation[0], key.translation[1], key.translation[2]);
  out.m_fScale = 1.0f;
}

// The output may be one of the inputs: each translation component is read before it is written,
// and the rotation goes through a local. The key indices of the output are left as they were.
void BlendInterpKeys(AM_InterpKey& out, const AM_InterpKey& a, const AM_InterpKey& b, float w) {
  for (int i = 0; i < 3; ++i)
    out.translation[i] = a.translation[i] + w * (b.translation[i] - a.translation[i]);
  float r[4];
  Slerp(r, a.rotation, b.rotation, w);
  std::memcpy(out.rotation, r, sizeof r);
}

// The rotation is the quaternion product a times b, so the order of the two matters. The
// translations are plainly summed, without turning b's by a's rotation. The product is finished
// before anything is written, which lets the output be one of the inputs.
void AddInterpKeys(AM_InterpKey& out, const AM_InterpKey& a, const AM_InterpKey& b) {
  const float* p = a.rotation;
  const float* q = b.rotation;
  const float r[4] = {p[0] * q[0] - p[1] * q[1] - p[2] * q[2] - p[3] * q[3],
                      p[0] * q[1] + p[1] * q[0] + p[2] * q[3] - p[3] * q[2],
                      p[0] * q[2] - p[1] * q[3] + p[2] * q[0] + p[3] * q[1],
                      p[0] * q[3] + p[1] * q[2] - p[2] * q[1] + p[3] * q[0]};
  for (int i = 0; i < 3; ++i) out.translation[i] = a.translation[i] + b.translation[i];
  std::memcpy(out.rotation, r, sizeof r);
}

void AM_Manager::SeekKeys(AM_PoseBuffer& pose, uint32_t keySize, uint32_t target) {
  SeekWith(pose, keySize, target & 0xFFFF, false);
}

void AM_Manager::SeekKeysPacked(AM_PoseBuffer& pose, uint32_t keySize, uint32_t target) {
  SeekWith(pose, keySize, target & 0x1FF, true);
}

// False does not mean the pose is empty: it is returned for missing or unusable data, but also at
// time 0, for a zero duration and for a negative time, where the pose is filled. True means a
// positive time was interpolated.
bool AM_Manager::SampleAnimation(AM_PoseBuffer& pose, const AM_Animation* animation, float time,
                                 const AM_Model* model) {
  if (!animation) return false;
  Prepare(pose, animation, time, model);
  if (!pose.block || !BlockHoldsJointChains(pose) ||
      !FindKeyFormat(static_cast<int32_t>(pose.block->format)))
    return false;
  const AM_Animation& a = *animation;
  const uint32_t n = pose.jointCount;
  const uint32_t format = pose.block->format;
  const uint8_t* keys = pose.block->Keys();
  const bool separate = LastJointSeparate(a);
  if (std::fabs(time) >= 0.001f && a.duration > 0.0f) {
    const float t = time / a.duration;
    pose.time = t;
    Seek(pose, a, t);
    const SampleScope scope = CurrentScope();
    const uint32_t shared = separate && n > 0 ? n - 1 : n;
    for (uint32_t j = 0; j < shared; ++j) InterpolateJoint(scope, pose, static_cast<int32_t>(j), t);
    if (separate && n > 0) {
      // Clearing the table sends the last joint to the mover's records in InterpolateIn. It has to
      // come after the shared joints, which still need the table; the next Prepare sets it again.
      g_translationTable = nullptr;
      InterpolateJoint(scope, pose, static_cast<int32_t>(n - 1), t);
    }
    return time > 0.0f;
  }
  // Time 0: every joint's first key as it stands.
  const int32_t root = RootJointIndex(&a);
  const uint32_t recSize = TranslationRecordSize(format);
  const uint8_t* records = keys + static_cast<size_t>(pose.block->keyCount) * KeySize(format);
  for (uint32_t j = 0; j < n; ++j) {
    g_joint = static_cast<int32_t>(j);
    AM_InterpKey& out = pose.keys[j];
    const AM_DecodedKey k = DecodeKey(format, keys, j);
    // Both indices name the one key used, as nothing is interpolated here.
    out.firstKey = out.secondKey = j;
    out.rotation[0] = k.rotation.w;
    out.rotation[1] = k.rotation.x;
    out.rotation[2] = k.rotation.y;
    out.rotation[3] = k.rotation.z;
    CVector t;
    // These formats store the translation in the key. The others take the per-joint table entry,
    // replaced for the root and for a mover in the last place by the first record of their own
    // table.
    if (format == 999 || format == 1003 || format == 1004) {
      t = k.translation;
      if (format != 999 && static_cast<int32_t>(j) == root && (a.flags & kAnimAddRootOffset))
        t += a.rootOffset;
    } else {
      t = TableEntry();
      if (static_cast<int32_t>(j) == root && a.rootTranslationCount > 0) {
        t = DecodeTranslationRecord(format, records, nullptr);
        // Format 1000 takes no root offset, the same rule InterpolateIn follows.
        if (format != 1000 && (a.flags & kAnimAddRootOffset)) t += a.rootOffset;
      } else if ((a.flags & kAnimMoverJoint) && j == n - 1 && a.moverTranslationCount > 0) {
        t = DecodeTranslationRecord(
            format, records + static_cast<size_t>(a.rootTranslationCount) * recSize, nullptr);
      }
    }
    SetVector(out.translation, t);
  }
  return false;
}

// Samples one joint without seeking or blending the rest. Either output may be null, and on an
// early return neither is written, so the caller should give them starting values. A negative time
// is sampled as its absolute value.
void AM_Manager::SampleJoint(const AM_Animation* animation, float time, int32_t joint,
                             const AM_Model* model, CVector* translation, float rotation[4]) {
  if (!animation) return;
  AM_PoseBuffer& pose = g_jointScratch;
  Prepare(pose, animation, time, model);
  if (!pose.block || !BlockHoldsJointChains(pose) || animation->duration <= 0.0f) return;
  const uint32_t n = pose.jointCount;
  if (joint < 0 || static_cast<uint32_t>(joint) >= n) return;
  const float t = std::fabs(time) / animation->duration;
  SeekOne(pose, *animation, t, static_cast<uint32_t>(joint));
  if (LastJointSeparate(*animation) && static_cast<uint32_t>(joint) == n - 1)
    g_translationTable = nullptr;
  InterpolateJoint(CurrentScope(), pose, joint, t);
  const AM_InterpKey& k = pose.keys[joint];
  if (translation) *translation = CVector(k.translation[0], k.translation[1], k.translation[2]);
  if (rotation) std::memcpy(rotation, k.rotation, sizeof k.rotation);
}

// Copies the first joints up to the smaller count, so 30 into 25 copies 25, and returns that
// number. The destination keeps its own joint count, block and callbacks. The two must be
// different buffers, as memcpy does not allow overlap.
uint32_t AM_Manager::CopyPose(AM_PoseBuffer& destination, const AM_PoseBuffer& source) {
  const uint32_t n =
      destination.jointCount < source.jointCount ? destination.jointCount : source.jointCount;
  std::memcpy(destination.keys, source.keys, n * sizeof(AM_InterpKey));
  return n;
}

// Goes from a at weight 0 to b at weight 1 over the joints the three poses share; later joints of
// the destination stay untouched. The destination may be a or b. Weights of 1 and near 0 copy the
// key whole, indices included, which spares the slerp and keeps the values exact.
void AM_Manager::BlendPoses(AM_PoseBuffer& destination, const AM_PoseBuffer& a,
                            const AM_PoseBuffer& b, float weight,
                            const AM_JointWeightSet* weights) {
  AM_BlendFn blend = destination.blend ? destination.blend : BlendInterpKeys;
  uint32_t n = destination.jointCount;
  if (a.jointCount < n) n = a.jointCount;
  if (b.jointCount < n) n = b.jointCount;
  if (!weights) {
    if (weight == 1.0f) {
      if (&destination != &b) std::memmove(destination.keys, b.keys, n * sizeof(AM_InterpKey));
    } else if (std::fabs(weight) < 0.001f) {
      if (&destination != &a) std::memmove(destination.keys, a.keys, n * sizeof(AM_InterpKey));
    } else {
      for (uint32_t j = 0; j < n; ++j) blend(destination.keys[j], a.keys[j], b.keys[j], weight);
    }
    return;
  }
  for (uint32_t j = 0; j < n; ++j) {
    float w = j < weights->weightCount ? weights->weights[j] : -1.0f;
    // The joint's own weight scales the overall one: 0.5 in the set with an overall 0.5 blends
    // that joint a quarter of the way to b.
    if (weight != 1.0f) w *= weight;
    if (w == 1.0f)
      destination.keys[j] = b.keys[j];
    else if (std::fabs(w) < 0.001f)
      destination.keys[j] = a.keys[j];
    else
      blend(destination.keys[j], a.keys[j], b.keys[j], w);
  }
}
