/*
 * Writes one actor description either as versioned binary or as text. The binary form compares the
 * packed version with fixed thresholds to decide which fields exist, and sends them through an
 * output helper that holds the byte order. The text form walks the same sequences, transitions and
 * layer groups but carries less: chain step durations, default transitions, and the members'
 * weights, eases and synchronization are left out.
 */
#include "tools/lib/kfm_writer.h"

#include <cstdio>
#include <cstring>

namespace {
uint32_t Pack(const std::string& version) {
  uint32_t a = 0, b = 0, c = 0, d = 0;
  std::sscanf(version.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
  return (a << 24) | (b << 16) | (c << 8) | d;
}

struct Out {
  std::vector<uint8_t> bytes;
  bool big = false;
  void U8(uint8_t v) { bytes.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (big ? 24 - 8 * i : 8 * i)));
  }
  void F32(float f) {
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  // The length goes first as four bytes in the current byte order, and no terminating zero
  // follows; an empty string is just a zero length.
  void Text(const std::string& s) {
    U32(uint32_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
};

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}
// Keeps a word in fields that would otherwise be empty between two # separators.
std::string OrNull(const std::string& s) { return s.empty() ? "NULL" : s; }
}  // namespace

std::vector<uint8_t> WriteKfmBinary(const KfmSpec& spec, const std::string& version,
                                    bool bigEndian) {
  const uint32_t v = Pack(version);
  Out out;
  const std::string header = ";Zuridoze KFM File Version " + version + "b\n";
  out.bytes.assign(header.begin(), header.end());
  // A single byte, so it can be read before the byte order is known: 1 for little-endian, 0 for
  // big-endian.
  if (v >= Pack("1.2.6.0")) out.U8(bigEndian ? 0 : 1);
  // Versions without the order byte cannot announce big-endian fields, so the request is ignored
  // for them.
  out.big = bigEndian && v >= Pack("1.2.6.0");
  if (v < Pack("1.2.3.0")) out.U8(0);  // no default path prefixes
  out.Text(spec.modelPath);
  out.Text(spec.modelRoot);
  if (v >= Pack("1.2.2.0")) {
    out.U32(spec.defaultSyncType);
    out.U32(spec.defaultNonSyncType);
    out.F32(spec.defaultSyncDuration);
    out.F32(spec.defaultNonSyncDuration);
  }
  out.U32(uint32_t(spec.sequences.size()));
  for (const KfmSequenceSpec& s : spec.sequences) {
    out.U32(s.id);
    // Older versions have one more string ahead of the file name; an empty one keeps the later
    // fields in place.
    if (v < Pack("1.2.5.0")) out.Text("");
    out.Text(s.file);
    out.U32(s.animIndex);
    out.U32(uint32_t(s.transitions.size()));
    for (const KfmTransitionSpec& t : s.transitions) {
      out.U32(t.destination);
      out.U32(t.type);
      // Types 4 and 5 stand for the defaults, so their record ends here with no duration, key
      // pairs or chain.
      if (t.type == 4 || t.type == 5) continue;
      out.F32(t.duration);
      out.U32(uint32_t(t.textKeyPairs.size()));
      for (const auto& [src, des] : t.textKeyPairs) {
        out.Text(src);
        out.Text(des);
      }
      const bool dropped = v < Pack("1.2.4.0") && !t.chain.empty();
      out.U32(uint32_t(t.chain.size() + (dropped ? 1 : 0)));
      if (dropped) {
        out.U32(s.id);  // older files lead with the source, which readers drop
        out.F32(0.0f);
      }
      for (const KfmChainStepSpec& c : t.chain) {
        out.U32(c.id);
        out.F32(c.duration);
      }
    }
  }
  out.U32(uint32_t(spec.layerGroups.size()));
  for (const KfmLayerGroupSpec& g : spec.layerGroups) {
    out.U32(g.id);
    out.Text(g.name);
    out.U32(uint32_t(g.members.size()));
    for (const KfmLayerMemberSpec& m : g.members) {
      out.U32(m.sequence);
      out.U32(uint32_t(m.priority));
      out.F32(m.weight);
      out.F32(m.easeIn);
      out.F32(m.easeOut);
      // Decided per member, so the member record is one word shorter before 1.2.1.0.
      if (v >= Pack("1.2.1.0")) out.U32(m.synchronizeTo);
    }
  }
  return out.bytes;
}

std::string WriteKfmText(const KfmSpec& spec, const std::string& version) {
  std::string text = ";Zuridoze KFM File Version " + version + "\n";
  text += "; written by the project's tools\n";
  text += "MODEL#" + OrNull(spec.modelPath) + "#" + OrNull(spec.modelRoot) + "#\n";
  for (const KfmSequenceSpec& s : spec.sequences) {
    text += "ANIMATION#EVENTCODE " + std::to_string(s.id) + "#clip" + std::to_string(s.id) + "#" +
            OrNull(s.file) + "#INDEX " + std::to_string(s.animIndex) + "#\n";
    for (const KfmTransitionSpec& t : s.transitions) {
      // The text knows two types here: 1 becomes MORPH and every other value BLEND, chains
      // included, whose step ids follow the count.
      text += "\tTRANSITION#EVENTCODE " + std::to_string(t.destination) + "#TYPE " +
              (t.type == 1 ? "MORPH" : "BLEND") + "#DURATION " + Format("%g", t.duration) +
              "#INTERMEDIATEANIMS " + std::to_string(t.chain.size()) + "#";
      for (const KfmChainStepSpec& c : t.chain) text += std::to_string(c.id) + "#";
      text += "TEXTKEYPAIRS " + std::to_string(t.textKeyPairs.size()) + "#";
      for (const auto& [src, des] : t.textKeyPairs) text += OrNull(src) + "#" + OrNull(des) + "#";
      text += "\n";
    }
  }
  for (const KfmLayerGroupSpec& g : spec.layerGroups) {
    text += "LAYERGROUP#GROUPID " + std::to_string(g.id) + "#" + OrNull(g.name) + "#LAYERS " +
            std::to_string(g.members.size()) + "#";
    for (const KfmLayerMemberSpec& m : g.members)
      text += std::to_string(m.sequence) + "#" + std::to_string(m.priority) + "#";
    text += "\n";
  }
  text += "END_KFM_FILE\n";
  return text;
}
