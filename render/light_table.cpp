/*
 * Turns the bytes of the prebuilt light table into per-area light lists and links each list's day
 * and night variants by name. ReadLightTable clears the areas, then walks area blocks and the
 * light blocks inside them through Reader, checking that a whole block is there before reading its
 * fields; pairing follows once the lists are complete. Two further helpers derive the flags and
 * vertical limits from a light's name and spot exponent, while the table reader takes those fields
 * as the file stores them.
 */
#include "render/light_table.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/log.h"

namespace {
// Indexed by area code, so the order is fixed and areas without a file need their "None" to keep
// later ones in place. Codes 25 and 37 share one file.
const char* const kAreaFiles[kLightAreaCount] = {
    "tschool.gsa",  "None",         "ischool.gsa",  "None",         "isc_chem.gsa", "isc_offi.gsa",
    "isc_bio.gsa",  "isc_nurs.gsa", "isc_boil.gsa", "isc_lib.gsa",  "None",         "None",
    "None",         "isc_pool.gsa", "isc_dorm.gsa", "isc_clas.gsa", "itrailer.gsa", "isc_art.gsa",
    "isc_auto.gsa", "isc_audt.gsa", "ichem.gsa",    "None",         "None",         "isc_staf.gsa",
    "isc_atic.gsa", "ifunhous.gsa", "igrocery.gsa", "iboxing.gsa",  "ifirewrk.gsa", "ibkshop.gsa",
    "icomshp.gsa",  "None",         "isc_prep.gsa", "icloth_r.gsa", "icloth_p.gsa", "isc_Gdrm.gsa",
    "itenn.gsa",    "ifunhous.gsa", "iasylum.gsa",  "ibarber.gsa",  "iobserv.gsa",  "None",
    "tgokart.gsa",  "tjyard.gsa",   "None",         "ibaltos.gsa",  "isalon.gsa",   "None",
    "None",         "None",         "isouvnir.gsa", "iMGRaceA.gsa", "iMGRaceB.gsa", "iMGRaceC.gsa",
    "iware.gsa",    "ifreaks.gsa",  "ipbarb.gsa",   "iDropS.gsa",   "None",         "iJockS.gsa",
    "iPrepS.gsa",   "iGrsrS.gsa",   "tBMX.gsa",     "isc_lib2.gsa"};

// Little-endian fields off a byte range that knows its end.
class Reader {
 public:
  // The read methods do no checking of their own; the caller asks Has for a whole block first.
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  // Compares with what is left rather than adding to the position, so a large n cannot wrap round.
  // This holds as long as the position has not passed the end.
  bool Has(size_t n) const { return n <= m_size - m_at; }
  uint32_t U32() {
    const uint8_t* p = m_data + m_at;
    m_at += 4;
    // Put together byte by byte, so the host's byte order and alignment do not matter: 78 56 34 12
    // becomes 0x12345678.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  uint16_t U16() {
    const uint8_t* p = m_data + m_at;
    m_at += 2;
    return uint16_t(p[0] | p[1] << 8);
  }
  uint8_t U8() { return m_data[m_at++]; }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // A zero-padded text of n bytes, kept to n - 1 characters.
  std::string Text(size_t n) {
    const char* p = reinterpret_cast<const char*>(m_data + m_at);
    // Moves by the full width however short the text is, so the next field is read from its right
    // place.
    m_at += n;
    size_t length = 0;
    while (length + 1 < n && p[length]) ++length;
    return std::string(p, length);
  }
  void Skip(size_t n) { m_at += n; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

void ReadFloats(Reader& r, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = r.F32();
}

// The order of these reads is the file's layout and takes 132 bytes in total. The name is not
// among them; it comes before the record and is set by the caller.
void ReadRecord(Reader& r, GsaLightRecord& g) {
  g.kind = int32_t(r.U32());
  ReadFloats(r, g.ambient, 3);
  ReadFloats(r, g.diffuse, 3);
  ReadFloats(r, g.specular, 3);
  ReadFloats(r, g.rotation, 9);
  ReadFloats(r, g.translation, 3);
  g.scale = r.F32();
  g.constantAttenuation = r.F32();
  g.linearAttenuation = r.F32();
  g.quadraticAttenuation = r.F32();
  g.dimmer = r.F32();
  g.outerSpotAngle = r.F32();
  g.innerSpotAngle = r.F32();
  g.spotExponent = r.F32();
  g.castShadows = r.U8();
  g.staticShadows = r.U8();
  g.sizeHint = r.U16();
  g.strictlyObserveSizeHint = r.U8();
  g.renderBackfaces = r.U8();
  g.useDefaultDepthBias = r.U8();
  // One byte of padding: 127 bytes are read by now, and the bias starts at 128.
  r.Skip(1);
  g.depthBias = r.F32();
}

// Tries each start position in turn; an empty part is found in any text. The casts to uint8_t
// matter because tolower is undefined for negative char values.
bool ContainsNoCase(const std::string& text, const std::string& part) {
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < part.size() && std::tolower(uint8_t(text[i + k])) == std::tolower(uint8_t(part[k])))
      ++k;
    if (k == part.size()) return true;
  }
  return false;
}

// What follows "_N_" in the name (case-insensitive search); empty without.
std::string AfterNightMark(const std::string& name) {
  // The first mark counts: "Lamp_N_Desk" gives "Desk". A name that ends with the mark gives an
  // empty text as well.
  for (size_t i = 0; i + 3 <= name.size(); ++i)
    if (std::tolower(uint8_t(name[i])) == '_' && std::tolower(uint8_t(name[i + 1])) == 'n' &&
        name[i + 2] == '_')
      return name.substr(i + 3);
  return std::string();
}

// Links a night light to the first day light whose name contains the text after its "_N_", and
// both ways: "a_N_desk01" finds "Lamp_Desk01". An empty text matches the first day light. If two
// night lights find the same day light, both point to it and it points to the later one. Partners
// are indices, so the list must not be reordered afterwards.
void PairVariants(LightArea& area) {
  std::vector<LightEntry>& lights = area.lights;
  for (size_t n = 0; n < lights.size(); ++n) {
    if (lights[n].dayLight || !lights[n].record) continue;
    const std::string rest = AfterNightMark(lights[n].record->name.c_str());
    for (size_t d = 0; d < lights.size(); ++d) {
      if (!lights[d].dayLight || !lights[d].record) continue;
      if (!ContainsNoCase(lights[d].record->name.c_str(), rest)) continue;
      lights[n].partner = int32_t(d);
      lights[d].partner = int32_t(n);
      break;
    }
  }
}

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
float RoundHalfUp(float v) { return std::floor(v + 0.5f); }
}  // namespace

const char* GetAreaLightFileName(int32_t area) {
  return area >= 0 && area < kLightAreaCount ? kAreaFiles[area] : "None";
}

// The marks are found anywhere in the name and in either case. A null name counts as empty, which
// leaves a day light with no other mark.
void MarkLightEntry(LightEntry& entry, const char* name) {
  const std::string text = name ? name : "";
  entry.cutsceneOnly = ContainsNoCase(text, "cs_");
  entry.ownColour = ContainsNoCase(text, "co_");
  entry.dayLight = !ContainsNoCase(text, "_N_");
  entry.flicker = ContainsNoCase(text, "flicker");
}

// One number carries both limits as lower + upper / 100, with the lower in steps of 0.1. For
// 3.025, ten times it rounds to 30, so the lower limit is 3.0; 3025 - 3000 = 25 then gives an
// upper limit of 2.5. Either pointer may be null.
void DecodeVerticalLimits(float exponent, float* lower, float* upper) {
  const float tenths = RoundHalfUp(10.0f * exponent);
  if (lower) *lower = tenths / 10.0f;
  if (upper) *upper = RoundHalfUp(1000.0f * exponent - 100.0f * tenths) / 10.0f;
}

uint32_t ReadLightTable(const uint8_t* data, size_t size, LightArea (&areas)[kLightAreaCount]) {
  // A second reading starts afresh rather than listing every light twice.
  for (LightArea& area : areas) {
    area.loaded = false;
    area.lights.clear();
  }
  if (!data) return 0;
  Reader r(data, size);
  uint32_t read = 0;
  if (!r.Has(4)) return 0;
  const uint32_t areaCount = r.U32();
  for (uint32_t a = 0; a < areaCount; ++a) {
    // Area code, path and light count, 72 bytes, are checked together. A count larger than the
    // file holds therefore ends the loop here.
    if (!r.Has(4 + kLightPathBytes + 4)) {
      plat::Log("LightManager: the light table ends inside area block %u of %u; read stops", a,
                areaCount);
      break;
    }
    const uint32_t code = r.U32();
    if (code >= uint32_t(kLightAreaCount)) {
      plat::Log("LightManager: the light table names area %u, beyond the last (%d); read stops",
                code, kLightAreaCount - 1);
      break;
    }
    LightArea& area = areas[code];
    // An area listed with no lights still counts as loaded. If a code comes twice, its lights are
    // added to the same list and the later path stays.
    area.loaded = true;
    area.path = r.Text(kLightPathBytes);
    const uint32_t count = r.U32();
    bool shortRead = false;
    for (uint32_t i = 0; i < count; ++i) {
      // One test covers the 224 bytes that the reads below take for a light: 28 for the entry, 64
      // for the name and 132 for the record.
      if (!r.Has(kLightBlockBytes)) {
        plat::Log("LightManager: the light table ends inside light %u of area %u; read stops", i,
                  code);
        shortRead = true;
        break;
      }
      LightEntry entry;
      entry.radius = r.F32();
      entry.lowerLimit = r.F32();
      entry.upperLimit = r.F32();
      entry.reserved = r.U32();
      entry.active = r.U8();
      entry.cutsceneOnly = r.U8();
      entry.flicker = r.U8();
      entry.flickerPhase = r.U8();
      entry.nextFlickerTime = r.U32();
      entry.ownColour = r.U8();
      entry.dayLight = r.U8();
      r.Skip(2);
      const std::string name = r.Text(kLightNameBytes);
      entry.record = std::make_unique<GsaLightRecord>();
      ReadRecord(r, *entry.record);
      entry.record->name = NiFixedString(name.c_str());
      area.lights.push_back(std::move(entry));
      ++read;
    }
    // Leaves the area loop too, since the position no longer stands at the start of a block.
    if (shortRead) break;
  }
  // Runs after a short read as well, so the lights that did arrive are paired. It waits for the
  // end because a later block may still add to an area.
  for (LightArea& area : areas)
    if (area.loaded) PairVariants(area);
  return read;
}
