/*
 * Turns filled-in spec structs into the byte layouts of animated models, hierarchies, key blocks
 * and model lists. Apart from the model list, each writer appends fields to one Out buffer in file
 * order, so the order of the Put calls is the format. WriteKeyBlock, KeySizeOfFormat and
 * TranslationRecordSize describe the same encodings, so a change to one must be made in all three.
 */
#include "tools/lib/anim_writers.h"

#include <cmath>
#include <cstring>

namespace {

// Growing byte buffer. Values go in with the machine's own byte order, so the output is
// little-endian only on a little-endian machine.
struct Out {
  std::vector<uint8_t> b;
  template <typename T>
  void Put(T v) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
  }
  // Fixed-width, zero-filled text field. At most size - 1 characters are copied, so a terminating
  // zero remains: a 40-character name in a 32-byte field keeps 31.
  void Name(const std::string& s, size_t size) {
    std::vector<uint8_t> field(size, 0);
    std::memcpy(field.data(), s.data(), s.size() < size - 1 ? s.size() : size - 1);
    b.insert(b.end(), field.begin(), field.end());
  }
  void Zeros(size_t n) { b.insert(b.end(), n, 0); }
};

uint32_t Round(float v) { return static_cast<uint32_t>(std::lround(v)); }
// There is no clamping: v * scale has to stay within -32768..32767, which at scale 1000 limits a
// translation to about 32.767.
int16_t S16(float v, float scale) { return static_cast<int16_t>(std::lround(v * scale)); }

// A magnitude of `bits` bits at `shift` and its sign bit at `signBit`.
uint32_t Packed(float v, float scale, int bits, int shift, int signBit) {
  // At scale 1023, -0.5 gives 511.5, rounded away from zero to 512, with the sign bit set. Larger
  // magnitudes saturate at max instead of spilling into neighbouring fields.
  uint32_t mag = Round(std::fabs(v) * scale);
  const uint32_t max = (1u << bits) - 1;
  if (mag > max) mag = max;
  return (mag << shift) | (std::signbit(v) ? 1u << signBit : 0u);
}

// Two words, from bit 0 up. d0: 11 bits of previous, 9 bits of time, sign and magnitude of x, sign
// of y. d1: magnitude of y, sign and magnitude of z, sign and magnitude of w. y is split across
// the words, so it does not go through Packed; its magnitude is masked, not clamped, so |y| must
// not exceed 1. Indices in previous must stay below 2048.
void PackedRotation(Out& o, const AnimKeySpec& k) {
  const auto& r = k.rotation;  // w, x, y, z
  uint32_t d0 = (k.previous & 0x7FFu) | ((Round(k.time * 511.0f) & 0x1FFu) << 11);
  d0 |= Packed(r[1], 1023.0f, 10, 21, 20);
  d0 |= std::signbit(r[2]) ? 1u << 31 : 0u;
  uint32_t d1 = Round(std::fabs(r[2]) * 1023.0f) & 0x3FFu;
  d1 |= Packed(r[3], 1023.0f, 10, 11, 10);
  d1 |= Packed(r[0], 1023.0f, 10, 22, 21);
  o.Put(d0);
  o.Put(d1);
}

void Head16(Out& o, const AnimKeySpec& k) {
  o.Put(k.previous);
  o.Put(static_cast<uint16_t>(Round(k.time * 65535.0f)));
}

// Stored as x, y, z, w although the spec holds w first.
void Rotation16(Out& o, const AnimKeySpec& k) {
  o.Put(S16(k.rotation[1], 32767.0f));
  o.Put(S16(k.rotation[2], 32767.0f));
  o.Put(S16(k.rotation[3], 32767.0f));
  o.Put(S16(k.rotation[0], 32767.0f));
}

}  // namespace

std::vector<uint8_t> WriteMxd(const MxdSpec& spec) {
  Out o;
  o.Put(spec.version);
  o.Put(spec.nameKey);
  o.Put(spec.headerValue);
  o.Name(spec.hierarchyFile, 64);
  o.Put(spec.hierarchyKey);
  o.Put(static_cast<uint32_t>(spec.sockets.size()));
  for (const MxdSocketSpec& s : spec.sockets) {
    for (float v : s.position) o.Put(v);
    for (float v : s.rotation) o.Put(v);
    o.Zeros(32);
    o.Put(s.joint);
    o.Name(s.name, 32);
  }
  o.Put(static_cast<uint32_t>(spec.jointTranslations.size()));
  for (const auto& t : spec.jointTranslations)
    for (float v : t) o.Put(v);
  if (!spec.jointTranslations.empty()) o.Put(spec.trailing);
  return o.b;
}

std::vector<uint8_t> WriteHxd(const HxdSpec& spec) {
  Out o;
  o.Put(spec.version);
  o.Put(spec.nameKey);
  o.Put(static_cast<uint32_t>(spec.weightSets.size()));
  for (const HxdWeightSetSpec& w : spec.weightSets) {
    o.Name(w.name, 32);
    o.Put(static_cast<uint32_t>(w.weights.size()));
    o.Put(w.defaultFade);
    for (float v : w.weights) o.Put(v);
  }
  o.Put(static_cast<uint32_t>(spec.joints.size()));
  for (const std::string& j : spec.joints) o.Name(j, 32);
  o.Put(static_cast<uint32_t>(spec.animations.size()));
  for (const HxdAnimationSpec& a : spec.animations) {
    o.Put(a.duration);
    o.Put(a.defaultFade);
    o.Name(a.name, 64);
    o.Put(a.nameKey);
    o.Put(a.flags);
    o.Put(a.dataSize);
    o.Put(a.groupIndex);
    o.Put(static_cast<uint16_t>(a.events.size()));
    // An event takes 12 bytes, or 52 with the payload and zeros of kind 1, so events have no fixed
    // stride.
    for (const HxdEventSpec& e : a.events) {
      o.Put(e.time);
      o.Put(e.value);
      o.Put(e.kind);
      if (e.kind == 1) {
        o.b.insert(o.b.end(), e.payload.begin(), e.payload.end());
        o.Zeros(32);
      }
    }
    o.Put(a.rootTranslationCount);
    o.Put(a.rootLastKey);
    o.Put(a.moverTranslationCount);
    o.Put(a.moverLastKey);
    o.Zeros(4);
    // Version 1.12 gets both words, 1.11 only the first and 1.09 neither, while the group extras
    // below already start at 1.11.
    if (spec.version > 1.09f) o.Zeros(4);
    if (spec.version > 1.11f) o.Zeros(4);
    for (float v : a.rootOffset) o.Put(v);
  }
  o.Put(static_cast<uint32_t>(spec.groups.size()));
  for (const HxdGroupSpec& g : spec.groups) {
    o.Name(g.name, 32);
    o.Put(g.dataSize);
    if (spec.version >= 1.11f) {
      o.Zeros(32);
      o.Put(g.referenceLength);
    }
  }
  // No count precedes these: the joint count above governs them, so missing rest entries become
  // zeros and surplus ones are dropped.
  for (size_t j = 0; j < spec.joints.size(); ++j) {
    const std::array<float, 3> t = j < spec.rest.size() ? spec.rest[j] : std::array<float, 3>{};
    for (float v : t) o.Put(v);
  }
  o.Put(static_cast<uint32_t>(spec.chains.size()));
  for (const HxdChainSpec& c : spec.chains) {
    o.Name(c.name, 32);
    o.Put(c.upper);
    o.Put(c.middle);
    o.Put(c.minReach);
    o.Put(c.maxReach);
  }
  o.Put(spec.totalGroupSize);
  return o.b;
}

// Must equal what WriteKeyBlock emits per key. Format 1003, for example, is 4 head bytes, 8 of
// rotation, 6 of translation and 2 of padding: 20.
uint32_t KeySizeOfFormat(uint32_t format) {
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

static uint32_t TranslationRecordSize(uint32_t format) {
  return format == 1000 ? 16u : (format == 1001 || format == 1002) ? 8u : 0u;
}

// Ten keys and three records in format 1002 give 24 + 80 + 24 = 128, which is 4 more than
// WriteKeyBlock returns, as its head is 20 bytes.
uint32_t KeyBlockMemorySize(const KeyBlockSpec& spec) {
  return 24u + static_cast<uint32_t>(spec.keys.size()) * KeySizeOfFormat(spec.format) +
         static_cast<uint32_t>(spec.translations.size()) * TranslationRecordSize(spec.format);
}

std::vector<uint8_t> WriteKeyBlock(const KeyBlockSpec& spec) {
  Out o;
  o.Put(uint32_t{256});
  o.Put(spec.format);
  o.Put(static_cast<uint32_t>(spec.keys.size()));
  o.Put(spec.word1);
  o.Put(spec.word2);
  for (const AnimKeySpec& k : spec.keys) {
    switch (spec.format) {
      case 999:
      case 1000:
        Head16(o, k);
        for (float v : k.rotation) o.Put(v);
        if (spec.format == 999)
          for (float v : k.translation) o.Put(v);
        break;
      case 1001:
      case 1003:
        Head16(o, k);
        Rotation16(o, k);
        if (spec.format == 1003) {
          for (float v : k.translation) o.Put(S16(v, 1000.0f));
          o.Zeros(2);
        }
        break;
      case 1002:
      case 1004:
        PackedRotation(o, k);
        if (spec.format == 1004) {
          const auto& t = k.translation;
          // x and y get 10 bits and saturate at 10.23; z gets 9 and saturates at 5.11, so that
          // three signs and magnitudes fill exactly 32 bits.
          uint32_t d2 = Packed(t[0], 100.0f, 10, 0, 10) | Packed(t[1], 100.0f, 10, 11, 21) |
                        Packed(t[2], 100.0f, 9, 22, 31);
          o.Put(d2);
        }
        break;
      default:
        break;
    }
  }
  for (const AnimTranslationSpec& t : spec.translations) {
    if (spec.format == 1000) {
      o.Put(t.key);
      for (float v : t.translation) o.Put(v);
    } else if (spec.format == 1001 || spec.format == 1002) {
      o.Put(static_cast<uint16_t>(t.key));
      for (float v : t.translation) o.Put(S16(v, 1000.0f));
    }
  }
  return o.b;
}

// No model length is stored, so the start of the next entry has to be found from the model bytes
// themselves.
std::vector<uint8_t> WriteModelList(const std::vector<ModelListEntry>& entries) {
  std::vector<uint8_t> out;
  const uint32_t count = static_cast<uint32_t>(entries.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(count >> (8 * i)));
  for (const ModelListEntry& e : entries) {
    std::vector<uint8_t> name(64, 0);
    for (size_t i = 0; i < e.name.size() && i < 63; ++i) name[i] = static_cast<uint8_t>(e.name[i]);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), e.model.begin(), e.model.end());
  }
  return out;
}
