/*
 * Turns a whitespace-separated text table into two fixed arrays, records and aliases, and writes
 * into each named model's info the index of the record it uses. Text goes line by line through a
 * splitter, and the field count alone decides whether a line becomes an alias or a record. Aliases
 * first hold their target's model index, since the target's record may come later in the text;
 * after the last line that is swapped for a record index. Only then do the models get their
 * indices, so the model infos must exist before a read starts.
 */
#include "world/entities/object_data.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/core/file_buffer.h"
#include "app/core/name_hash.h"
#include "platform/log.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "world/models/base_model_info.h"
#include "services/action_tree_service.h"
#include "world/models/model_info.h"

namespace {

// The only storage. Lookups hand out pointers into these arrays, so what they point at changes
// with the next read or reset.
struct Table {
  CObjectDataRecord records[kObjectDataRecords];
  CObjectDataAlias aliases[kObjectDataAliases];
  int32_t recordCount = 0;
  int32_t aliasCount = 0;
};
Table g_table;

constexpr int kMaxTokens = 24;
constexpr int kAliasFields = 6;
constexpr int kRecordFields = 18;

// One line's fields, each terminated in the line's own copy.
struct Tokens {
  // The extra byte leaves room for the terminator after a line of exactly kObjectDataLineMax
  // characters.
  char text[kObjectDataLineMax + 1];
  const char* field[kMaxTokens];
  int count = 0;
};

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The length must not exceed kObjectDataLineMax, which ReadLine checks first. A run of separators
// counts as one, so a field is never empty, and fields past kMaxTokens are dropped.
void Split(Tokens& t, const char* line, uint32_t length) {
  std::memcpy(t.text, line, length);
  t.text[length] = '\0';
  t.count = 0;
  char* p = t.text;
  char* const end = t.text + length;
  while (p < end && t.count < kMaxTokens) {
    while (p < end && IsSeparator(*p)) ++p;
    if (p >= end) break;
    t.field[t.count++] = p;
    while (p < end && !IsSeparator(*p)) ++p;
    if (p < end) *p++ = '\0';
  }
}

// Exact case only, so "none" is looked up like any other name.
bool IsNone(const char* s) { return std::strcmp(s, "None") == 0; }

// An entry whose own model is unknown keeps its slot with -1 and is passed over when indices go to
// the models.
int32_t ModelIndexOf(const char* name) {
  int32_t index = -1;
  return CModelInfo::GetModelInfoByName(name, &index) ? index : -1;
}

uint16_t Effect(const char* name) {
  if (IsNone(name)) return kObjectDataNone;
  return svc::Effects().EffectId(name);
}

// The "PickupListButes" set at "Props" / "PickupLists" / name.
void* PickupList(const char* name) {
  const HashID path[] = {ComputeNameHash("Props"), ComputeNameHash("PickupLists"),
                         ComputeNameHash(name)};
  return svc::ActionTrees().FindButes(path, 3, ComputeNameHash("PickupListButes"));
}

uint32_t Sound(const char* name) {
  if (IsNone(name)) return 0;
  return static_cast<uint32_t>(svc::Audio().SoundId(name));
}

// Float x 256 towards zero, kept inside the 16-bit field.
int16_t Fixed256(const char* s) {
  // "0.2" gives 51.2 and is stored as 51, the same as the default drop height.
  const double v = std::strtod(s, nullptr) * 256.0;
  // Only NaN differs from itself. It would slip past both range tests below and reach a cast with
  // no defined result.
  if (!(v == v)) return 0;
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return static_cast<int16_t>(v);
}

long Integer(const char* s) { return std::strtol(s, nullptr, 10); }

// Tells the kinds apart by form, with the dot test ahead of the emitter keyword. It relies on a
// freshly constructed record, because the emitter and bad-extension paths leave loopSound at its
// default of 0.
void ReadLoopSound(CObjectDataRecord& r, const char* name) {
  if (IsNone(name)) {
    r.loopSound = 0;
    return;
  }
  if (const char* dot = std::strrchr(name, '.')) {
    if (strcasecmp(dot + 1, "rsm") == 0) {
      // If the service gives no hash, the hash of the name as written stands in.
      if (!svc::Audio().StreamHash(name, r.loopSound)) r.loopSound = ComputeNameHash(name);
      r.stream |= 1;
    } else {
      plat::Log("Warning! %s is invalid stream name in object.dat.\n", name);
    }
    return;
  }
  if (strcasecmp(name, "AttachToEmitter") == 0) {
    r.emitter |= 1;
    return;
  }
  r.loopSound = Sound(name);
}

// Needs at least kRecordFields fields. The record is built locally and copied in last, so the
// count only ever covers finished entries.
void ReadRecord(const Tokens& t, int32_t modelIndex) {
  if (g_table.recordCount >= kObjectDataRecords) {
    plat::Log("object data: the table holds %d records; \"%s\" refused", kObjectDataRecords,
              t.field[0]);
    return;
  }
  CObjectDataRecord r;
  r.modelIndex = modelIndex;
  r.linkedModel = IsNone(t.field[1]) ? -1 : ModelIndexOf(t.field[1]);
  // A threshold of 30000 with the flag set packs to 30000 + 32768 = 62768.
  r.threshold =
      static_cast<uint16_t>((Integer(t.field[2]) & 0x7fff) | ((Integer(t.field[3]) & 1) << 15));
  r.flags = static_cast<uint16_t>(Integer(t.field[4]) & 1);
  r.breakEffect1 = Effect(t.field[5]);
  r.breakEffect2 = Effect(t.field[6]);
  r.breakEffect1Height = Fixed256(t.field[7]);
  r.breakEffect2Height = Fixed256(t.field[8]);
  r.hitEffect = Effect(t.field[9]);
  r.soundBank = IsNone(t.field[10]) ? kObjectDataNone : svc::Audio().ObjectSoundBank(t.field[10]);
  // Squared in 64 bits: a large radius saturates instead of wrapping.
  const int64_t radius = Integer(t.field[11]);
  constexpr int64_t kLargestSquarable = 46340;  // 46,340^2 is the last square below 2^31
  r.soundRadiusSquared = radius > kLargestSquarable || radius < -kLargestSquarable
                             ? INT32_MAX
                             : static_cast<int32_t>(radius * radius);
  ReadLoopSound(r, t.field[12]);
  double volume = std::strtod(t.field[13], nullptr);
  // Written as a negated test so that NaN also becomes silence.
  if (!(volume >= 0.0)) volume = 0.0;
  if (volume > 1.0) volume = 1.0;
  // Must follow ReadLoopSound, whose stream bit is kept here. Volume 0.75 on a stream gives (75 <<
  // 1) | 1 = 151; the largest result, 201, still fits the byte.
  r.stream = static_cast<uint8_t>((r.stream & 1) | (static_cast<int>(volume * 100.0) << 1));
  r.breakSound = Sound(t.field[14]);
  r.hitSound = Sound(t.field[15]);
  // "medium" then "large" gives 2 | (3 << 4) = 0x32.
  r.sizeClasses = static_cast<uint8_t>((CObjectData::GetSizeClass(t.field[16]) & 0xf) |
                                       (CObjectData::GetSizeClass(t.field[17]) & 0xf) << 4);
  r.attributeKey = ComputeNameHash("DAMAGEABLE");
  r.pickupList = nullptr;
  r.dropHeight = kObjectDataDefaultDropHeight;
  // The trailing fields are positional: a drop height can only be given after an attribute name
  // and a pickup list.
  if (t.count > 18) {
    r.attributeKey = ComputeNameHash(t.field[18]);
    if (t.count > 19) r.pickupList = PickupList(t.field[19]);
    if (t.count > 20) r.dropHeight = Fixed256(t.field[20]);
  }
  g_table.records[g_table.recordCount++] = r;
}

void ReadAlias(const Tokens& t) {
  if (g_table.aliasCount >= kObjectDataAliases) {
    plat::Log("object data: the table holds %d aliases; \"%s\" refused", kObjectDataAliases,
              t.field[0]);
    return;
  }
  CObjectDataAlias& a = g_table.aliases[g_table.aliasCount++];
  a.modelIndex = static_cast<int16_t>(ModelIndexOf(t.field[0]));
  a.recordIndex =
      static_cast<int16_t>(ModelIndexOf(t.field[5]));  // the target model until resolved
}

void ReadLine(const char* line, uint32_t length, uint32_t number) {
  if (length > kObjectDataLineMax) {
    plat::Log("object data: line %u is longer than %u characters; ignored", number,
              kObjectDataLineMax);
    return;
  }
  // A comment needs its semicolon in the first column. Skipped lines still count towards the
  // logged line numbers.
  if (length == 0 || line[0] == ';') return;
  Tokens t;
  Split(t, line, length);
  if (t.count == 0) return;
  if (t.count == kAliasFields) {
    ReadAlias(t);
  } else if (t.count >= kRecordFields) {
    ReadRecord(t, ModelIndexOf(t.field[0]));
  } else {
    plat::Log("object data: line %u has %d fields; ignored", number, t.count);
  }
}

}  // namespace

// Leaves the models' objectDataIndex untouched; while the table is empty, the range check in
// GetRecordAt turns those into null.
void CObjectData::ResetState() { g_table = Table{}; }

// Replaces the whole table. Null data or a zero size leaves it empty.
void CObjectData::Read(const uint8_t* data, uint32_t size) {
  ResetState();
  const char* text = reinterpret_cast<const char*>(data);
  uint32_t pos = 0, number = 0;
  while (data && pos < size) {
    uint32_t end = pos;
    while (end < size && text[end] != '\n' && text[end] != '\r') ++end;
    ReadLine(text + pos, end - pos, ++number);
    pos = end;
    // Takes "\r\n" as one line end, while a lone '\r' or '\n' also ends a line.
    if (pos < size && text[pos] == '\r') ++pos;
    if (pos < size && text[pos] == '\n') ++pos;
  }
  for (int32_t i = 0; i < g_table.aliasCount; ++i) {
    CObjectDataAlias& a = g_table.aliases[i];
    const int32_t target = a.recordIndex;
    a.recordIndex = -1;
    // A target that named no model has no record, even where a record's own
    // model is missing too.
    if (target < 0) continue;
    // The first record for the target wins. Only records are searched, so an alias whose target
    // has nothing but an alias itself stays at -1.
    for (int32_t r = 0; r < g_table.recordCount; ++r)
      if (g_table.records[r].modelIndex == target) {
        a.recordIndex = static_cast<int16_t>(r);
        break;
      }
  }
  ResolveModelIndices();
}

void CObjectData::Initialise(const char* fileName) {
  CFileBuffer file;
  if (!fileName || !file.LoadFile(fileName)) {
    plat::Log("object data: cannot read '%s'; no object has data", fileName ? fileName : "(none)");
    ResetState();
    return;
  }
  Read(file.data, file.size);
}

// Aliases go second, so a model with both a record and an alias ends up with the alias's index,
// even when that is -1. Among several records for one model the last one wins here.
void CObjectData::ResolveModelIndices() {
  for (int32_t i = 0; i < g_table.recordCount; ++i) {
    const int32_t m = g_table.records[i].modelIndex;
    if (m == -1) continue;
    if (CBaseModelInfo* mi = CModelInfo::GetModelInfo(m))
      mi->objectDataIndex = static_cast<int16_t>(i);
  }
  for (int32_t i = 0; i < g_table.aliasCount; ++i) {
    const CObjectDataAlias& a = g_table.aliases[i];
    if (a.modelIndex == -1) continue;
    if (CBaseModelInfo* mi = CModelInfo::GetModelInfo(a.modelIndex))
      mi->objectDataIndex = a.recordIndex;
  }
}

const CObjectDataRecord* CObjectData::GetRecord(int32_t modelIndex) {
  const CBaseModelInfo* mi = CModelInfo::GetModelInfo(modelIndex);
  if (!mi) return nullptr;
  return GetRecordAt(mi->objectDataIndex);
}

bool CObjectData::HasRecord(int32_t modelIndex) { return GetRecord(modelIndex) != nullptr; }

uint8_t CObjectData::GetSizeClass(const char* word) {
  static const struct {
    const char* name;
    uint8_t value;
  } kClasses[] = {{"generic", 0}, {"small", 1},      {"medium", 2}, {"large", 3},
                  {"speech", 4},  {"extralarge", 5}, {"jumbo", 8},  {"supersize", 9}};
  if (!word) return 1;
  for (const auto& c : kClasses)
    if (strcasecmp(word, c.name) == 0) return c.value;
  return 1;
}

int32_t CObjectData::GetRecordCount() { return g_table.recordCount; }
int32_t CObjectData::GetAliasCount() { return g_table.aliasCount; }
// The range check is what turns a model's index of -1 into "no record".
const CObjectDataRecord* CObjectData::GetRecordAt(int32_t index) {
  return index >= 0 && index < g_table.recordCount ? &g_table.records[index] : nullptr;
}
const CObjectDataAlias* CObjectData::GetAliasAt(int32_t index) {
  return index >= 0 && index < g_table.aliasCount ? &g_table.aliases[index] : nullptr;
}
