/*
 * Decodes animation keys of six formats and answers timing and turning questions over them. The
 * joints' keys share one array in which a key names the previous key of its joint, so a joint's
 * keys form a chain. FindKeyIndex follows a chain forward to the segment around a time; the turn
 * search walks the mover joint's chain both ways to find when a heading is reached. Key times are
 * fractions of the animation's duration, which ComputeTurnTime scales back.
 */
#include "anim/am_keys.h"

#include <cmath>
#include <cstring>

#include "anim/am_hierarchy.h"
#include "app/core/general_maths.h"

namespace {

// memcpy gives a defined read at addresses not aligned for the type.
uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
int16_t S16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
float F32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// The packed formats store sign and size apart: magnitude 1023 with k10Bit and the sign bit set
// gives -1.0.
float Signed(uint32_t magnitude, bool negative, float scale) {
  const float v = static_cast<float>(magnitude) * scale;
  return negative ? -v : v;
}

constexpr float k16BitTime = 1.0f / 65535.0f;
constexpr float k9BitTime = 1.0f / 511.0f;
constexpr float k16BitRotation = 1.0f / 32767.0f;
constexpr float k10Bit = 1.0f / 1023.0f;

// The low 20 bits of the first word are the index and time, so the rotation starts at bit 20. Each
// component is a sign bit, then ten magnitude bits; y straddles the words, its sign in bit 31 of
// the first.
AM_Quat PackedRotation(const uint8_t* k) {
  const uint32_t d0 = U32(k), d1 = U32(k + 4);
  AM_Quat q;
  q.x = Signed((d0 >> 21) & 0x3FF, d0 & (1u << 20), k10Bit);
  q.y = Signed(d1 & 0x3FF, d0 & (1u << 31), k10Bit);
  q.z = Signed((d1 >> 11) & 0x3FF, d1 & (1u << 10), k10Bit);
  q.w = Signed((d1 >> 22) & 0x3FF, d1 & (1u << 21), k10Bit);
  return q;
}

AM_Quat Rotation16(const uint8_t* p) {
  AM_Quat q;
  q.x = static_cast<float>(S16(p)) * k16BitRotation;
  q.y = static_cast<float>(S16(p + 2)) * k16BitRotation;
  q.z = static_cast<float>(S16(p + 4)) * k16BitRotation;
  q.w = static_cast<float>(S16(p + 6)) * k16BitRotation;
  return q;
}

AM_Quat RotationFloats(const uint8_t* p) {
  return AM_Quat{F32(p), F32(p + 4), F32(p + 8), F32(p + 12)};
}

CVector Translation16(const uint8_t* p) {
  return CVector(static_cast<float>(S16(p)) * 0.001f, static_cast<float>(S16(p + 2)) * 0.001f,
                 static_cast<float>(S16(p + 4)) * 0.001f);
}

}  // namespace

// A key is a head plus its payload: format 1001 has 4 bytes of index and time and 8 of rotation,
// making 12. Format 1003 fills only 18 of its 20 bytes.
uint32_t KeySize(uint32_t format) {
  switch (format) {
    case 999:
      return 32;
    case 1000:
      return 20;
    case 1001:
      return 12;
    case 1002:
      return 8;
    case 1003:
      return 20;
    case 1004:
      return 12;
    default:
      return 0;
  }
}

uint32_t TranslationRecordSize(uint32_t format) {
  return format == 1000 ? 16u : (format == 1001 || format == 1002) ? 8u : 0u;
}

bool IsPackedFormat(uint32_t format) { return format == 1002 || format == 1004; }

uint32_t KeyPrevious(uint32_t format, const uint8_t* k) {
  return IsPackedFormat(format) ? (U32(k) & 0x7FF) : U16(k);
}

uint32_t KeyTimeRaw(uint32_t format, const uint8_t* k) {
  return IsPackedFormat(format) ? ((U32(k) >> 11) & 0x1FF) : U16(k + 2);
}

AM_DecodedKey DecodeKey(uint32_t format, const uint8_t* keys, uint32_t key) {
  // The plain float keys most animations carry, read without the format's
  // size and packing looked up twice.
  if (format == 999) return DecodeFloatKey(keys, key);
  AM_DecodedKey d;
  const uint8_t* k = keys + static_cast<size_t>(key) * KeySize(format);
  d.previous = KeyPrevious(format, k);
  const uint32_t t = KeyTimeRaw(format, k);
  d.time = static_cast<float>(t) * (IsPackedFormat(format) ? k9BitTime : k16BitTime);
  switch (format) {
    case 1000:
      d.rotation = RotationFloats(k + 4);
      break;
    case 1001:
      d.rotation = Rotation16(k + 4);
      break;
    case 1003:
      d.rotation = Rotation16(k + 4);
      d.translation = Translation16(k + 12);
      break;
    case 1002:
      d.rotation = PackedRotation(k);
      break;
    case 1004: {
      d.rotation = PackedRotation(k);
      // z has one magnitude bit fewer so that all three fit 32 bits: it reaches 5.11 where x and y
      // reach 10.23.
      const uint32_t d2 = U32(k + 8);
      d.translation = CVector(Signed(d2 & 0x3FF, d2 & (1u << 10), 0.01f),
                              Signed((d2 >> 11) & 0x3FF, d2 & (1u << 21), 0.01f),
                              Signed((d2 >> 22) & 0x1FF, d2 & (1u << 31), 0.01f));
      break;
    }
    default:
      break;
  }
  return d;
}

CVector DecodeTranslationRecord(uint32_t format, const uint8_t* r, uint32_t* keyOut) {
  if (format == 1000) {
    if (keyOut) *keyOut = U32(r);
    return CVector(F32(r + 4), F32(r + 8), F32(r + 12));
  }
  if (keyOut) *keyOut = U16(r);
  return Translation16(r + 2);
}

namespace {

float KeyTime(uint32_t format, const uint8_t* keys, uint32_t key) {
  const uint8_t* k = keys + static_cast<size_t>(key) * KeySize(format);
  return static_cast<float>(KeyTimeRaw(format, k)) *
         (IsPackedFormat(format) ? k9BitTime : k16BitTime);
}

uint32_t Previous(uint32_t format, const uint8_t* keys, uint32_t key) {
  return KeyPrevious(format, keys + static_cast<size_t>(key) * KeySize(format));
}

uint32_t JointCountOf(const AM_Animation* a) { return a->hierarchy ? a->hierarchy->jointCount : 0; }

}  // namespace

// Returns the key that ends the segment holding the fraction. With 3 joints, joint 1 starts at key
// 4; if key 8 names key 4 and their times are 0.2 and 0.5, a fraction of 0.3 returns 8. A fraction
// of 1 gives the chain's last key. Missing key data gives 0, an unknown format or negative joint
// -1.
int32_t FindKeyIndex(const AM_Animation* animation, int32_t joint, float fraction) {
  if (!animation || !animation->keyData) return 0;
  const AM_KeyData* kd = animation->keyData;
  if (static_cast<int32_t>(kd->format) < kFirstKeyFormat ||
      static_cast<int32_t>(kd->format) > kLastKeyFormat)
    return -1;
  const uint32_t n = JointCountOf(animation);
  const uint8_t* keys = kd->Keys();
  if (joint < 0) return -1;
  // Over fewer keys than the chain's start the scan finds nothing and the
  // answer is that start; readers check it against the key count.
  uint32_t c = n + static_cast<uint32_t>(joint);
  uint32_t result = c;
  // One forward pass is enough only because a key lies after the key it names; a link placed
  // earlier would be missed.
  for (uint32_t p = 2 * n; p < kd->keyCount; ++p) {
    if (Previous(kd->format, keys, p) != c) continue;
    result = p;
    if (fraction < 1.0f && KeyTime(kd->format, keys, c) <= fraction &&
        fraction < KeyTime(kd->format, keys, p))
      break;
    c = p;
  }
  return static_cast<int32_t>(result);
}

// The returned time fraction is 0 except for a separate mover record. A negative key asks for the
// last one; an index out of range leaves the default translation.
float GetJointTranslationAtKey(const AM_Hierarchy* hierarchy, int32_t animIndex, int32_t joint,
                               CVector* translation, int32_t key) {
  if (!hierarchy || !translation || animIndex < 0 ||
      static_cast<uint32_t>(animIndex) >= hierarchy->animationCount)
    return 0.0f;
  const AM_Animation& a = hierarchy->animations[animIndex];
  const AM_KeyData* kd = a.keyData;
  *translation = CVector();
  if (!kd) return 0.0f;
  const uint32_t format = kd->format;
  const uint32_t keySize = KeySize(format);
  const int32_t root = RootJointIndex(&a);
  const int32_t mover = static_cast<int32_t>(hierarchy->jointCount) - 1;
  float time = 0.0f;
  if (a.flags & kAnimSeparateTranslations) {
    const uint32_t recSize = TranslationRecordSize(format);
    // Records sit directly behind the keys, the root's before the mover's. In format 1001 with 100
    // keys and 5 root records, they start at bytes 1200 and 1240.
    const uint8_t* records = kd->Keys() + static_cast<size_t>(kd->keyCount) * keySize;
    if (recSize && joint == root) {
      const int32_t i = key < 0 ? a.rootTranslationCount - 1 : key;
      if (i >= 0 && i < a.rootTranslationCount)
        *translation =
            DecodeTranslationRecord(format, records + static_cast<size_t>(i) * recSize, nullptr);
    } else if (recSize && (a.flags & kAnimMoverJoint) && joint == mover) {
      const uint8_t* movers = records + static_cast<size_t>(a.rootTranslationCount) * recSize;
      const int32_t i = key < 0 ? a.moverTranslationCount - 1 : key;
      if (i >= 0 && i < a.moverTranslationCount) {
        uint32_t named = 0;
        *translation =
            DecodeTranslationRecord(format, movers + static_cast<size_t>(i) * recSize, &named);
        if (named < kd->keyCount) time = KeyTime(format, kd->Keys(), named);
      }
    } else if (joint >= 0 && static_cast<uint32_t>(joint) < hierarchy->jointCount &&
               hierarchy->restTranslations) {
      *translation = hierarchy->restTranslations[joint];
    }
  } else if (keySize) {
    // Here key is a base to which the joint number is added, not an ordinal: key 36 and joint 3
    // read key 39.
    const int32_t i = key >= 0 ? key + joint : (joint == root ? a.rootLastKey : a.moverLastKey);
    if (i >= 0 && static_cast<uint32_t>(i) < kd->keyCount)
      *translation = DecodeKey(format, kd->Keys(), static_cast<uint32_t>(i)).translation;
  }
  if ((a.flags & kAnimAddRootOffset) && joint == root) *translation += a.rootOffset;
  return time;
}

// Takes the rotation as one about z: w gives the half angle, the sign of z the direction. With w
// 0.7071, z 0.7071 returns 90 and z -0.7071 returns 270.
float KeyHeading(const AM_Quat& q) {
  const float vec = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  if (vec < 0.001f) return 0.0f;
  float w = q.w;
  // Rounding in stored components can push w past 1, where acos gives NaN.
  if (w > 1.0f) w = 1.0f;
  if (w < -1.0f) w = -1.0f;
  const float angle = 2.0f * std::acos(w) * 180.0f / 3.1415927f;
  return q.z < 0.0f ? 360.0f - angle : angle;
}

namespace {

struct TurnKeys {
  uint32_t format;
  const uint8_t* keys;
  float Time(uint32_t k) const { return KeyTime(format, keys, k); }
  uint32_t Prev(uint32_t k) const { return Previous(format, keys, k); }
  float Heading(uint32_t k) const { return KeyHeading(DecodeKey(format, keys, k).rotation); }
};

// A zero facing 190 or more is restated as 360, so 0 and 350 become a 10 degree turn instead of a
// sweep through 350.
void WrapPair(float& hp, float& hq) {
  if (std::fabs(hp) < 0.001f && std::fabs(hq) >= 190.0f) hp = 360.0f;
  if (std::fabs(hq) < 0.001f && std::fabs(hp) >= 190.0f) hq = 360.0f;
}

float HeadingAtFraction(const TurnKeys& k, uint32_t p, uint32_t q, float x) {
  float hp = k.Heading(p), hq = k.Heading(q);
  const float tp = k.Time(p), tq = k.Time(q);
  WrapPair(hp, hq);
  if (x < tp) return hp;
  if ((tp <= x && x < tq) || std::fabs(x - tq) < 0.00001f)
    return InterpolateLinear(x, hp, tp, hq, tq);
  return hp;
}

// The inverse of HeadingAtFraction: headings 30 at 0.2 and 90 at 0.5 put 60 at 0.35. The search
// loops below read -1 as a segment that does not pass h.
float FractionAtHeading(const TurnKeys& k, uint32_t p, uint32_t q, float h) {
  float hp = k.Heading(p), hq = k.Heading(q);
  const float tp = k.Time(p), tq = k.Time(q);
  WrapPair(hp, hq);
  const float lo = hp < hq ? hp : hq, hi = hp < hq ? hq : hp;
  if (h >= lo && h <= hi) return InterpolateLinear(h, tp, hp, tq, hq);
  return -1.0f;
}

// Notes a chain key's heading while the start or limit heading is unknown.
void Settle(const TurnKeys& k, uint32_t key, bool& known, float& heading) {
  if (known) return;
  const float h = k.Heading(key);
  if (std::fabs(h) >= 0.001f) {
    known = true;
    // The heading was near 0 until now; a chain that next shows 190 or more is turning down from
    // 360.
    if (h >= 190.0f) heading = 360.0f;
  }
}

// The mover's first two keys for 36 joints: the last joint is 35, and its second key lies at 36 +
// 35 = 71.
constexpr uint32_t kMoverFirstKey = 35;
constexpr uint32_t kMoverSecondKey = 71;

// Finds the segment holding e, adds angle to the heading there, and looks for a segment passing
// that target, first back towards the chain's start, then forward up to g. The result is a
// fraction, or -1 when none passes it.
float TurnSearch(const TurnKeys& k, uint32_t keyCount, uint32_t g, float angle, float e, float* now,
                 float* start, float* limit) {
  if (std::fabs(angle) < 1.0f) return e;
  if (keyCount <= kMoverSecondKey || g >= keyCount) return -1.0f;
  *start = k.Heading(kMoverFirstKey);
  *limit = k.Heading(g);
  bool sKnown = std::fabs(*start) >= 0.001f;
  bool gKnown = std::fabs(*limit) >= 0.001f;
  uint32_t a = kMoverFirstKey, b = kMoverSecondKey;
  if (k.Time(kMoverFirstKey) <= e && e < k.Time(kMoverSecondKey)) {
  } else if (e == 1.0f) {
    a = k.Prev(g);
    b = g;
  } else {
    // Walks back from g to a key at or before e. The step count ends the walk if the stored links
    // form a loop.
    uint32_t cur = g;
    bool found = false;
    for (uint32_t steps = 0; cur != 0 && steps < keyCount; ++steps) {
      Settle(k, cur, gKnown, *limit);
      const uint32_t prev = k.Prev(cur);
      if (prev == 0 || prev >= keyCount) break;
      if (k.Time(prev) <= e) {
        a = prev;
        b = cur;
        found = true;
        break;
      }
      cur = prev;
    }
    if (!found) {
      a = kMoverFirstKey;
      b = kMoverSecondKey;
    }
  }
  if (a >= keyCount || b >= keyCount) return -1.0f;
  *now = HeadingAtFraction(k, a, b, e);
  float target = *now + angle;
  while (target >= 360.0f) target -= 360.0f;
  while (target < 0.0f) target += 360.0f;
  float result = -1.0f;
  for (uint32_t pa = a, pb = b, steps = 0; pa != 0 && result == -1.0f && steps < keyCount;
       ++steps) {
    result = FractionAtHeading(k, pa, pb, target);
    pb = pa;
    pa = k.Prev(pa);
    if (pa >= keyCount) break;
  }
  // Runs only when the backward search found nothing, so an earlier passing wins over a later one.
  uint32_t c = b;
  for (uint32_t i = b + 1; result == -1.0f && i <= g; ++i) {
    if (k.Prev(i) != c) continue;
    result = FractionAtHeading(k, c, i, target);
    c = i;
    Settle(k, c, sKnown, *start);
  }
  if (!sKnown) {
    c = kMoverSecondKey;
    Settle(k, c, sKnown, *start);
    for (uint32_t i = kMoverSecondKey + 1; !sKnown && i <= g; ++i) {
      if (k.Prev(i) != c) continue;
      c = i;
      Settle(k, c, sKnown, *start);
    }
  }
  return result;
}

}  // namespace

// Times are in the unit of the duration: a find at fraction 0.25 of a 2.0 clip gives 0.5, no find
// gives -2.0, and an animation without keys or duration gives 0. A limitTime of -1 means the whole
// clip.
float ComputeTurnTime(const AM_Animation* animation, float angle, float time, float limitTime,
                      float* headingNow, float* headingStart, float* headingLimit) {
  float now = 0.0f, start = 0.0f, limit = 0.0f;
  float result = 0.0f;
  if (animation && animation->keyData && animation->duration > 0.0f) {
    const AM_KeyData* kd = animation->keyData;
    const float duration = animation->duration;
    float e = time / duration;
    if (e > 1.0f) e = 1.0f;
    float f = limitTime == -1.0f ? 1.0f : limitTime / duration;
    if (f > 1.0f) f = 1.0f;
    const int32_t g = FindKeyIndex(animation, static_cast<int32_t>(JointCountOf(animation)) - 1, f);
    if (g < 0) {
      result = -duration;
    } else {
      const TurnKeys keys{kd->format, kd->Keys()};
      result =
          TurnSearch(keys, kd->keyCount, static_cast<uint32_t>(g), angle, e, &now, &start, &limit) *
          duration;
    }
  }
  if (headingNow) *headingNow = now;
  if (headingStart) *headingStart = start;
  if (headingLimit) *headingLimit = limit;
  return result;
}
