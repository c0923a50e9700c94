// Model definition archives: a .DIR/.IMG pair whose blocks hold sections of
// definition records, one reader per section tag.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/core/file_mgr.h"
#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "app/core/archive_dir.h"
#include "app/core/byte_cursor.h"
#include "world/loading/file_loader.h"
#include "app/core/loading_progress.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

namespace {

// Bytes in a string buffer, ending zero included, so a packed string may take up to 64 words; a
// 65th is refused.
constexpr uint32_t kMaxPackedString = 256;

// The reader of one block: every read is bounded by the block, and the first
// bad value fails the block.
class IdeReader {
 public:
  IdeReader(const uint8_t* data, uint32_t size) : in(data, size) {}

  ByteCursor in;
  // The first reason given, null while nothing has called Fail. LoadIDEBlock tests it after its
  // loop to choose between the log line and success.
  const char* failure = nullptr;

  // Returns false so that a reader can fail and return in one statement. Later reasons are dropped
  // because they tend to follow from the first, and the cursor is failed too so that the record
  // loops, which test in.Ok(), stop.
  bool Fail(const char* why) {
    if (!failure) failure = why;
    in.Fail();
    return false;
  }
  // Four characters per word until a word whose last byte is zero. The words
  // are checked in place and the cursor moved once; a refusal leaves it
  // where a word-by-word read would have stopped.
  bool String(char (&out)[kMaxPackedString]) {
    const uint8_t* const p = in.Here();
    const size_t left = in.Left();
    size_t n = 0;
    for (;;) {
      // n never exceeds left, so the subtraction cannot wrap. With 6 bytes left, one word is
      // taken; if it does not end the string, 6 - 4 = 2 is too little for another and the cursor
      // moves 4 bytes.
      if (left - n < 4) {
        in.Skip(n);
        return Fail("a string runs past the block");
      }
      // Tested before the copy so that out is not overrun: at n = 256 all 64 words are in and none
      // of them ended the string.
      if (n + 4 > kMaxPackedString) {
        in.Skip(n + 4);
        return Fail("a string has no end");
      }
      std::memcpy(out + n, p + n, 4);
      n += 4;
      // "car" fits one word because its fourth byte is the zero. "bike" fills a word and needs a
      // second one, 8 bytes in all. The same zero terminates out.
      if (p[n - 1] == 0) break;
    }
    in.Skip(n);
    return true;
  }
  // Writes out only on success, so an index a record reader goes on to use lies inside the model
  // table.
  bool ModelIndex(int32_t* out) {
    const int32_t index = in.I32();
    if (!in.Ok()) return Fail("a record runs past the block");
    if (index < 0 || index >= kNumModelInfos)
      return Fail("a model index lies outside the model table");
    *out = index;
    return true;
  }
  // The number is returned even when the read failed, so callers must test in.Ok() before using
  // it, as the loop conditions do. It is not checked against the block size: a count that is too
  // large ends at the first record that does not fit.
  uint32_t Count() {
    const uint32_t n = in.U32();
    if (!in.Ok()) Fail("a count runs past the block");
    return n;
  }
};

bool IsNull(const char* s) { return strcasecmp(s, "null") == 0; }

// "null" in any letter case means no group and gives -1 without a lookup.
int32_t AnimGroup(const char* name) {
  return IsNull(name) ? -1 : CStreaming::FindAnimGroupByName(name);
}

// Case matters. A string shorter than the prefix differs at its ending zero, so the loop stops
// there and does not run past it.
bool StartsWith(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix)
    if (*s != *prefix) return false;
  return true;
}

// Definition flags to model flags; bits not named here are left alone.
struct FlagMap {
  // A row applies when at least one bit of def is present, so def may name several bits.
  uint32_t def, model;
};
// Definition bit 0x4 gives model bit 0x40 alone, while 0x8 matches two rows and gives both 0x40
// and 0x80.
constexpr FlagMap kFlagMap[] = {
    {0x1, 0x4},        {0x2, 0x20},         {0x4 | 0x8, 0x40},    {0x8, 0x80},
    {0x40, 0x400},     {0x80, 0x800},       {0x100, 0x1000},      {0x200, 0x2000},
    {0x400, 0x4000},   {0x10, 0x40000},     {0x1000, 0x10000},    {0x2000, 0x20000},
    {0x4000, 0x80000}, {0x10000, 0x200000}, {0x20000, 0x2000000},
};

// Taken from the table, so a new row's model bit is also cleared by MapDefinitionFlags without a
// second list to keep in step.
constexpr uint32_t MappedModelBits() {
  uint32_t bits = 0;
  for (const FlagMap& m : kFlagMap) bits |= m.model;
  return bits;
}
// No two rows share a model bit, so each row's bit is set or cleared on its
// own and the rows' order does not matter.
constexpr bool RowsOwnTheirModelBits() {
  uint32_t seen = 0;
  for (const FlagMap& m : kFlagMap) {
    if (seen & m.model) return false;
    seen |= m.model;
  }
  return true;
}
static_assert(RowsOwnTheirModelBits());

// Mapped bits are rebuilt from def: one that was set in model but has no matching bit in def is
// cleared. Other model bits survive, except the shared-instance bit, which is dropped here
// whatever def says; ReadObjects sets it again by model index.
uint32_t MapDefinitionFlags(uint32_t model, uint32_t def) {
  uint32_t set = 0;
  for (const FlagMap& m : kFlagMap) set |= (def & m.def) != 0 ? m.model : 0;
  return ((model & ~MappedModelBits()) | set) & ~kModelFlagSharedInstance;
}

struct IndexRange {
  int32_t first, last;
};
constexpr IndexRange kSharedInstanceRanges[] = {{641, 1744},   {1776, 1815},   {3565, 9139},
                                                {9201, 9600},  {10296, 10449}, {10621, 10840},
                                                {10901, 11999}};

// Both ends belong to a range: 1744 is inside, 1745 to 1775 are outside, and 1776 is inside again.
bool InSharedInstanceRange(int32_t index) {
  for (const IndexRange& r : kSharedInstanceRanges)
    if (index >= r.first && index <= r.last) return true;
  return false;
}

// "objs" and "tobj".
bool ReadObjects(IdeReader& r, bool timed) {
  // Each record is read to its end before the model table is touched. A record cut off by the
  // block therefore defines nothing, and one that the table refuses still leaves the cursor at the
  // start of the next record.
  const uint32_t count = r.Count();
  // Declared outside the loop for that reason: kinds 0, 2 and 4 refill it, even if the table then
  // refuses their model. A section that opens with an odd kind uses zeros.
  uint32_t sway[3] = {0, 0, 0};  // kinds 1, 3 and 5 keep the previous record's
  for (uint32_t i = 0; i < count && r.in.Ok(); ++i) {
    const uint32_t kind = r.in.U32();
    // The kind means nothing if its read failed; that case falls through to ModelIndex, which
    // reports it as a record past the block.
    if (r.in.Ok() && kind > 5) return r.Fail("an object record has a kind outside 0-5");
    int32_t index;
    char name[kMaxPackedString], txd[kMaxPackedString];
    if (!r.ModelIndex(&index) || !r.String(name) || !r.String(txd)) return false;
    r.in.Skip(4);
    const float firstDistance = r.in.F32();
    // Kinds 0 and 1 have no further distance, 2 and 3 have one, 4 and 5 have two. Kind 5 thus
    // skips 4 * 2 = 8 bytes; a wrong count here would shift every field after it.
    r.in.Skip(4 * (kind / 2));  // further distances are not used
    const uint32_t defFlags = r.in.U32();
    r.in.Skip(12);
    const uint32_t chapterMask = r.in.U32();
    if (kind % 2 == 0)
      for (uint32_t& v : sway) v = r.in.U32();
    uint32_t hourOn = 0, hourOff = 0;
    if (timed) {
      hourOn = r.in.U32();
      hourOff = r.in.U32();
    }
    if (!r.in.Ok()) return r.Fail("an object record runs past the block");

    CSimpleModelInfo* mi =
        timed ? CModelInfo::AddTimeModel(index, name) : CModelInfo::AddSimpleModel(index, name);
    if (!mi) continue;  // refused by the table, logged there
    mi->SetLodDistance(firstDistance);
    mi->SetTexDictionary(txd);
    mi->flags = MapDefinitionFlags(mi->flags, defFlags);
    if (!timed) {
      // The name alone decides this flag, since the other branch clears it. Only the all-lower and
      // all-upper prefixes count: "Nogo_" does not match.
      const bool neverDrawn = StartsWith(name, "nogo_") || StartsWith(name, "NOGO_") ||
                              StartsWith(name, "walkable_") || StartsWith(name, "WALKABLE_");
      if (neverDrawn)
        mi->flags |= kModelFlagNeverDrawn;
      else
        mi->flags &= ~kModelFlagNeverDrawn;
      // Has to come after MapDefinitionFlags, which clears this bit.
      if (InSharedInstanceRange(index)) mi->flags |= kModelFlagSharedInstance;
    } else {
      // The cast holds because a timed section got its model from AddTimeModel.
      auto* tmi = static_cast<CTimeModelInfo*>(mi);
      tmi->timeOn = static_cast<int32_t>(hourOn);
      tmi->timeOff = static_cast<int32_t>(hourOff);
    }
    mi->chapterMask = static_cast<uint8_t>(chapterMask);
    mi->swayA = static_cast<int8_t>(sway[0]);
    mi->swayB = static_cast<int8_t>(sway[1]);
    mi->swayPeriod = static_cast<int8_t>(sway[2]);
    mi->swayPhaseA = mi->swayPhaseB = 0;
    mi->swayFrameCounter = 0;
    CModelInfo::SetModelMark(index, false);
  }
  return r.in.Ok();
}

// "item", "cash" and "scnd": pickups and other small props.
bool ReadPickups(IdeReader& r, bool isItem) {
  // These records carry only an index and two strings, so distance, chapter mask and sway get
  // fixed values below.
  const uint32_t count = r.Count();
  for (uint32_t i = 0; i < count && r.in.Ok(); ++i) {
    int32_t index;
    char name[kMaxPackedString], txd[kMaxPackedString];
    if (!r.ModelIndex(&index) || !r.String(name) || !r.String(txd)) return false;
    CSimpleModelInfo* mi = CModelInfo::AddSimpleModel(index, name);
    if (!mi) continue;
    mi->SetTexDictionary(txd);
    mi->SetLodDistance(30.0f);
    // Sets all eight bits of the mask.
    mi->chapterMask = 255;
    mi->swayA = mi->swayB = mi->swayPeriod = mi->swayPhaseA = mi->swayPhaseB = 0;
    mi->swayFrameCounter = 0;
    CModelInfo::SetModelMark(index, false);
    mi->flags |= kModelFlagPickup;
    // "cash" and "scnd" models get the pickup flag above but do not widen this range.
    if (isItem) CModelInfo::ms_pickupRange.Include(index);
  }
  return r.in.Ok();
}

bool ReadWeapons(IdeReader& r) {
  const uint32_t count = r.Count();
  for (uint32_t i = 0; i < count && r.in.Ok(); ++i) {
    int32_t index;
    char name[kMaxPackedString], txd[kMaxPackedString], anim[kMaxPackedString],
        group[kMaxPackedString];
    if (!r.ModelIndex(&index) || !r.String(name) || !r.String(txd) || !r.String(anim) ||
        !r.String(group))
      return false;
    r.in.Skip(4);
    const float distance = r.in.F32();
    // Declarators are evaluated left to right, so b1 takes the earlier word. Each is cut to its
    // low byte when stored: 0x101 becomes 1.
    const uint32_t b1 = r.in.U32(), b2 = r.in.U32();
    if (!r.in.Ok()) return r.Fail("a weapon record runs past the block");
    CWeaponModelInfo* mi = CModelInfo::AddWeaponModel(index, name);
    if (!mi) continue;
    mi->SetTexDictionary(txd);
    mi->SetAnimFile(anim);
    mi->animGroup = AnimGroup(group);
    mi->drawDistance = distance;
    mi->weaponByte1 = static_cast<uint8_t>(b1);
    mi->weaponByte2 = static_cast<uint8_t>(b2);
    CModelInfo::ms_weaponRange.Include(index);
  }
  return r.in.Ok();
}

// The type string, matched exactly as "car" or "bike", decides how the shared word valueB is used:
// as a wheel model number or, converted to float, as the bike value (3 becomes 3.0). The class
// string is matched separately, against the upper-case names in kClasses.
bool ReadVehicles(IdeReader& r) {
  static const char* const kClasses[] = {"CAR", "BIKE", "POLICECAR"};
  const uint32_t count = r.Count();
  for (uint32_t i = 0; i < count && r.in.Ok(); ++i) {
    int32_t index;
    char name[kMaxPackedString], txd[kMaxPackedString], type[kMaxPackedString],
        handling[kMaxPackedString], gameName[kMaxPackedString], anim[kMaxPackedString],
        group[kMaxPackedString], vclass[kMaxPackedString];
    if (!r.ModelIndex(&index) || !r.String(name) || !r.String(txd) || !r.String(type) ||
        !r.String(handling) || !r.String(gameName) || !r.String(anim) || !r.String(group) ||
        !r.String(vclass))
      return false;
    const uint32_t classValue = r.in.U32();
    r.in.Skip(4);
    // The extras rule, then the wheel model (a car) or the bike value, then
    // the wheel scale.
    const uint32_t valueA = r.in.U32(), valueB = r.in.U32();
    const float valueC = r.in.F32();
    if (!r.in.Ok()) return r.Fail("a vehicle record runs past the block");
    const bool isCar = std::strcmp(type, "car") == 0;
    const bool isBike = std::strcmp(type, "bike") == 0;
    CVehicleModelInfo* mi = CModelInfo::AddVehicleModel(index, name, isCar);
    if (!mi) continue;
    mi->SetTexDictionary(txd);
    mi->SetAnimFile(anim);
    mi->animGroup = AnimGroup(group);
    mi->handlingIndex = static_cast<int16_t>(svc::Vehicles().FindHandlingId(handling));
    // Stays -1 when the class matches no name, and ambientLimit is then not written. "POLICECAR"
    // gives 2 and takes classValue as its limit.
    mi->ambientType = -1;
    for (int32_t c = 0; c < 3; ++c)
      if (std::strcmp(vclass, kClasses[c]) == 0) mi->ambientType = c;
    if (mi->ambientType >= 0) mi->ambientLimit = static_cast<int16_t>(classValue);
    mi->extrasRule = valueA;
    if (isCar) {
      mi->vehicleClass = 0;
      mi->wheelModel = static_cast<int16_t>(valueB);
      mi->wheelScale = valueC;
      CModelInfo::ms_vehicleRange.Include(index);
    } else if (isBike) {
      mi->vehicleClass = 1;
      mi->bikeValue = static_cast<float>(valueB);
      mi->wheelScale = valueC;
      CModelInfo::ms_vehicleRange.Include(index);
      CModelInfo::ms_bikeRange.Include(index);
    } else {
      // Any other type is still defined, but it joins no index range, and its wheel model and
      // scale are not written here.
      mi->vehicleClass = -1;
    }
  }
  return r.in.Ok();
}

// Reads a whole ped record first, then settles whether the ped is special, and only then creates
// or reuses its model. Names that need a lookup (animation groups, faction, stats) are resolved
// while the record is applied, so what they refer to should be loaded before this archive.
bool ReadPeds(IdeReader& r) {
  static const char* const kBodySizes[] = {"Small", "Medium", "Large", "Fat", "Huge"};
  const uint32_t count = r.Count();
  for (uint32_t i = 0; i < count && r.in.Ok(); ++i) {
    int32_t index;
    char name[kMaxPackedString], alt[kMaxPackedString], body[kMaxPackedString],
        faction[kMaxPackedString], stats[kMaxPackedString], anim[kMaxPackedString],
        g1[kMaxPackedString], g2[kMaxPackedString], g3[kMaxPackedString], s[4][kMaxPackedString],
        label[kMaxPackedString];
    if (!r.ModelIndex(&index) || !r.String(name) || !r.String(alt)) return false;
    const uint32_t flag = r.in.U32();
    if (!r.String(body) || !r.String(faction) || !r.String(stats) || !r.String(anim) ||
        !r.String(g1) || !r.String(g2) || !r.String(g3))
      return false;
    const uint32_t pedValue = r.in.U32();
    for (auto& text : s)
      if (!r.String(text)) return false;
    if (!r.String(label)) return false;

    // The range is static, so it lasts across sections and blocks, and each end is set only once.
    // From the record named "spfirst" on, a ped at or above that index is name-only: with spfirst
    // at 100, index 99 is ordinary while 100 and 105 are not. The last index does not limit this
    // test.
    ModelIndexRange& special = CModelInfo::ms_specialPedRange;
    if (special.first < 0 && std::strcmp(name, "spfirst") == 0) special.first = index;
    if (special.last < 0 && std::strcmp(name, "splast") == 0) special.last = index;
    const bool nameOnly = special.first >= 0 && index >= special.first;

    // A ped may be defined again over an earlier ped. A slot holding another kind must be left
    // alone, as its object is not a CPedModelInfo; the record has already been read, so skipping
    // it keeps the cursor in place.
    CBaseModelInfo* existing = CModelInfo::GetModelInfo(index);
    CPedModelInfo* mi = nullptr;
    if (!existing) {
      mi = CModelInfo::AddPedModel(index, name, nameOnly);
    } else if (existing->kind == kModelInfoPed) {
      mi = CModelInfo::ReuseModelInfo(index, name, nameOnly);
    } else {
      plat::Log("IDE: ped \"%s\" at %d, which holds another kind of model; skipped", name, index);
      continue;
    }
    if (!mi) continue;
    // Keeps only the low byte of the index: 300 is stored as 44.
    mi->definitionByte = static_cast<uint8_t>(index);
    // A ped record has no texture dictionary string, so the model's own name serves.
    mi->SetTexDictionary(name);
    mi->altNameKey = ComputeNameHash(alt);
    mi->SetAnimFile(anim);
    mi->animGroup1 = AnimGroup(g1);
    mi->animGroup2 = AnimGroup(g2);
    mi->animGroup3 = AnimGroup(g3);
    // -1 remains when the body string is none of the five names, which are compared with case.
    mi->bodySize = -1;
    for (int8_t b = 0; b < 5; ++b)
      if (std::strcmp(body, kBodySizes[b]) == 0) mi->bodySize = b;
    mi->faction = svc::Peds().FindFaction(faction);
    mi->sexFlag = flag != 0 ? 1 : 0;
    mi->pedStats = svc::Peds().FindPedStats(stats);
    mi->pedStatsKey = IsNull(stats) ? 0 : ComputeNameHash(stats);
    mi->uniqueStatus = mi->uniqueStatusDefault = static_cast<int16_t>(pedValue);
    mi->lastUsedTime = 0;
    std::memcpy(mi->uniqueGroup, label, sizeof mi->uniqueGroup);
    // The copy takes a fixed number of bytes and may cut a long label, so the last byte is forced
    // to zero.
    mi->uniqueGroup[sizeof mi->uniqueGroup - 1] = 0;
    char* trees[4] = {mi->treeName, mi->treeFile, mi->overrideTreeName, mi->overrideTreeFile};
    for (int32_t t = 0; t < 4; ++t) {
      // "null" copies nothing and leaves an empty name. A longer string is cut to kTreeNameSize -
      // 1 characters, which leaves room for the zero written after it.
      const size_t n = IsNull(s[t]) ? 0 : strnlen(s[t], CPedModelInfo::kTreeNameSize - 1);
      std::memcpy(trees[t], s[t], n);
      trees[t][n] = 0;
    }
    // Name-only peds stay out of the ordinary ped range.
    if (!nameOnly) CModelInfo::ms_pedRange.Include(index);
  }
  return r.in.Ok();
}

bool ReadPAnims(IdeReader& r) {
  const uint32_t count = r.Count();
  for (uint32_t i = 0; i < count && r.in.Ok(); ++i) {
    int32_t index;
    char name[kMaxPackedString], txd[kMaxPackedString], anim[kMaxPackedString],
        group[kMaxPackedString];
    if (!r.ModelIndex(&index) || !r.String(name) || !r.String(txd) || !r.String(anim) ||
        !r.String(group))
      return false;
    // Read left to right, so the word for the door collision kind lies between the two flags;
    // reordering these declarators would swap their values.
    const uint32_t flagA = r.in.U32(), shared = r.in.U32(), flagB = r.in.U32();
    if (!r.in.Ok()) return r.Fail("a prop-anim record runs past the block");
    CPAnimModelInfo* mi = CModelInfo::AddPAnimModel(index, name);
    if (!mi) continue;
    // The one anim string serves as both the damage animations and the animation file. The group
    // is handed over as text, not resolved through AnimGroup as for weapons.
    mi->SetDamageAnims(anim);
    mi->SetTexDictionary(txd);
    mi->SetAnimFile(anim);
    mi->SetPropAnimGroup(group);
    mi->flagA = flagA != 0;
    mi->flagB = flagB != 0;
    mi->SetDoorColModelKind(static_cast<int32_t>(shared));
    CModelInfo::ms_panimRange.Include(index);
  }
  return r.in.Ok();
}

// "accs" and "clth".
bool ReadAccessories(IdeReader& r, bool cloth) {
  const uint32_t count = r.Count();
  for (uint32_t i = 0; i < count && r.in.Ok(); ++i) {
    int32_t index;
    char name[kMaxPackedString], txd[kMaxPackedString];
    if (!r.ModelIndex(&index) || !r.String(name) || !r.String(txd)) return false;
    // The cast gives both arms of the conditional the same pointer type.
    CBaseModelInfo* mi = cloth
                             ? static_cast<CBaseModelInfo*>(CModelInfo::AddClothModel(index, name))
                             : CModelInfo::AddAccessoryModel(index, name);
    if (!mi) continue;
    mi->SetTexDictionary(txd);
    // Adding the model filled its model-index variable.
    if (cloth)
      CModelInfo::ms_clothRange.Include(index);
    else
      CModelInfo::ms_accessoryRange.Include(index);
  }
  return r.in.Ok();
}

bool Read2dEffects(IdeReader& r) {
  const uint32_t count = r.Count();
  for (uint32_t i = 0; i < count && r.in.Ok(); ++i) {
    int32_t index;
    char tex1[kMaxPackedString], tex2[kMaxPackedString];
    if (!r.ModelIndex(&index)) return false;
    // The record is gathered in a local first, so New2dEffect is called only once the whole record
    // has been read and its owner is known to exist.
    C2dEffect e;
    e.position.x = r.in.F32();
    e.position.y = r.in.F32();
    e.position.z = r.in.F32();
    // Each colour component takes a full word in the block, of which the low byte is kept.
    for (uint8_t& c : e.colour) c = static_cast<uint8_t>(r.in.U32());
    r.in.Skip(4);
    if (!r.String(tex1) || !r.String(tex2)) return false;
    for (float& v : e.ranges) v = r.in.F32();
    e.byteA = static_cast<uint8_t>(r.in.U32());
    e.byteB = static_cast<uint8_t>(r.in.U32());
    for (float& v : e.values) v = r.in.F32();
    r.in.Skip(4);
    e.byteC = static_cast<uint8_t>(r.in.U32());
    uint8_t flags = static_cast<uint8_t>(r.in.U32());
    e.flagD = r.in.U32() != 0;
    if (!r.in.Ok()) return r.Fail("a 2D-effect record runs past the block");
    // Bit 0x4 overrides bit 0x2: flags 0x7 become 0x5.
    if (flags & 0x4) flags &= ~0x2;
    e.effectFlags = flags;

    // The owner must already be defined, so a "2dfx" section has to come after the section that
    // defines its models.
    CBaseModelInfo* owner = CModelInfo::GetModelInfo(index);
    if (!owner) {
      plat::Log("IDE: 2D effect for model %d, which is not defined; dropped", index);
      continue;
    }
    C2dEffect* rec = CModelInfo::New2dEffect();
    if (!rec) continue;
    // Particle textures come with the texture store; none are looked up yet.
    rec->position = e.position;
    std::memcpy(rec->colour, e.colour, sizeof e.colour);
    std::memcpy(rec->ranges, e.ranges, sizeof e.ranges);
    std::memcpy(rec->values, e.values, sizeof e.values);
    rec->byteA = e.byteA;
    rec->byteB = e.byteB;
    rec->byteC = e.byteC;
    rec->flagD = e.flagD;
    rec->effectFlags = e.effectFlags;
    owner->AddEffect(rec);
  }
  return r.in.Ok();
}

// Picks the reader for a tag and leaves the cursor at the id pair that LoadIDEBlock reads next. A
// tag that has records needs a case here; otherwise its count and first word would be taken for
// that pair.
bool ReadSection(IdeReader& r, uint32_t tag) {
  switch (tag) {
    case FourCC("objs"):
      return ReadObjects(r, false);
    case FourCC("tobj"):
      return ReadObjects(r, true);
    case FourCC("weap"):
      return ReadWeapons(r);
    case FourCC("cars"):
      return ReadVehicles(r);
    case FourCC("peds"):
      return ReadPeds(r);
    case FourCC("panm"):
      return ReadPAnims(r);
    case FourCC("accs"):
      return ReadAccessories(r, false);
    case FourCC("clth"):
      return ReadAccessories(r, true);
    case FourCC("item"):
      return ReadPickups(r, true);
    case FourCC("cash"):
    case FourCC("scnd"):
      return ReadPickups(r, false);
    case FourCC("2dfx"):
      return Read2dEffects(r);
    case FourCC("path"):
      // Fail is reached only when the skip did not succeed.
      return r.in.Skip(4) || r.Fail("a path section runs past the block");
    default:
      return true;  // no body: the id pair follows
  }
}

}  // namespace

// Walks the block as a run of tag, records and id pair until no byte is left. An empty block is
// therefore valid and defines nothing.
bool CFileLoader::LoadIDEBlock(const uint8_t* block, uint32_t length) {
  IdeReader r(block, length);
  while (r.in.Ok() && r.in.Left() > 0) {
    const uint32_t tag = r.in.U32();
    if (!r.in.Ok()) {
      r.Fail("a section tag runs past the block");
      break;
    }
    if (!ReadSection(r, tag)) break;
    const int32_t first = r.in.I32();
    const int32_t last = r.in.I32();
    if (!r.in.Ok()) {
      r.Fail("a section's id pair runs past the block");
      break;
    }
    // -1 means the section has no id range to register; the second number is then ignored.
    if (first == -1) continue;
    if (first < 0 || last < first || last >= kNumModelInfos) {
      r.Fail("a section's id range lies outside the model table");
      break;
    }
    // Both ends count, so 100 to 109 is passed as start 100 and length 10. The check above keeps
    // the length at 1 or more.
    CStreaming::AddIdRange(static_cast<uint16_t>(first), static_cast<uint16_t>(last - first + 1));
  }
  if (r.failure) {
    plat::Log("IDE: block refused at byte %zu: %s", r.in.Position(), r.failure);
    return false;
  }
  return true;
}

// Reads and checks the whole directory, then loads all the data into memory, and only then defines
// models block by block. A size mismatch is thus found before anything is defined, while a bad
// block later on leaves the earlier blocks in place.
bool CFileLoader::LoadIDEimage(const char* archiveName) {
  if (!archiveName) return false;
  ScopedMemoryTag tag(MemoryTagName::kStreaming);
  char name[300];
  std::snprintf(name, sizeof name, "%s.DIR", archiveName);
  FileHandle dir = FileOpen(name, "r");
  if (!dir) return false;
  std::vector<DirFileEntry> entries;
  uint64_t totalSectors = 0;
  bool tooMany = false, partial = false;
  for (;;) {
    uint8_t raw[kDirEntrySize];
    const uint32_t got = FileRead(dir, raw, sizeof raw);
    if (got == 0) break;
    if (got != sizeof raw) {
      partial = true;
      break;
    }
    // Tested after a further entry was read, so exactly 80 entries pass and the 81st refuses the
    // archive.
    if (entries.size() == kIdeDirectoryEntries) {
      tooMany = true;
      break;
    }
    entries.push_back(DecodeDirFileEntry(raw));
    totalSectors += entries.back().sectorCount;
  }
  FileClose(dir);
  if (tooMany || partial) {
    plat::Log("IDE: %s %s; archive refused", name,
              tooMany ? "lists more than 80 entries" : "ends inside an entry");
    return false;
  }

  std::snprintf(name, sizeof name, "%s.IMG", archiveName);
  FileHandle img = FileOpen(name, "r");
  if (!img) return false;
  const int64_t fileSize = FileGetSize(name);
  const uint64_t want = totalSectors * kArchiveSectorSize;
  // The negative test must come first, since the cast would turn -1 into a huge size. The last
  // test protects the 32-bit length passed to FileRead.
  if (fileSize < 0 || want > static_cast<uint64_t>(fileSize) || want > UINT32_MAX) {
    FileClose(img);
    plat::Log("IDE: %s holds %lld bytes, its directory lists %llu; archive refused", name,
              static_cast<long long>(fileSize), static_cast<unsigned long long>(want));
    return false;
  }
  std::vector<uint8_t> data(static_cast<size_t>(want));
  const uint32_t got = want ? FileRead(img, data.data(), static_cast<uint32_t>(want)) : 0;
  FileClose(img);
  if (got != want) {
    plat::Log("IDE: %s could not be read whole; archive refused", name);
    return false;
  }

  uint64_t pos = 0;
  // Blocks are taken back to back in directory order; only the sector count of an entry is used.
  for (const DirFileEntry& e : entries) {
    if (pos >= want) break;
    ShowLoadingProgress("CFileLoader::LoadIDEimage", archiveName);
    const uint64_t extent = uint64_t{e.sectorCount} * kArchiveSectorSize;
    ByteCursor head(data.data() + pos, static_cast<size_t>(want - pos));
    const uint32_t length = head.U32();
    // Widened to 64 bits so that a length near the 32-bit limit cannot wrap and pass. The 4 is the
    // length word itself. Staying within the extent also stays within data, whose size is the sum
    // of all extents.
    if (!head.Ok() || uint64_t{length} + 4 > extent) {
      plat::Log("IDE: %s: block at byte %llu runs past its entry; archive refused", name,
                static_cast<unsigned long long>(pos));
      return false;
    }
    if (!LoadIDEBlock(data.data() + pos + 4, length)) {
      plat::Log("IDE: %s: archive refused after a bad block", name);
      return false;
    }
    // Moves by whole sectors, not by the length used, so padding after a block is passed over.
    pos += extent;
  }
  return true;
}
