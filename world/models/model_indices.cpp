/*
 * Links model names to the global variables that hold their table indices. One macro list produces
 * both the variables and the name table, so the two cannot drift apart. A hash index over the
 * table, built on first use, turns a name into its variable, through which the setters store. The
 * model-group tests at the end compare an index with the current values of the variables, so their
 * answers follow the loaded definitions.
 */
#include "world/models/model_indices.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#define MODEL_INDEX_DEFINE(var, name) int32_t var = -1;
MODEL_INDEX_LIST(MODEL_INDEX_DEFINE)
#undef MODEL_INDEX_DEFINE

namespace {
struct NamedVariable {
  const char* name;
  int32_t* variable;
};

#define MODEL_INDEX_ENTRY(var, name) {name, &var},
// The closing entry has no variable; it is left out of the hash index and skipped when the
// variables are cleared.
const NamedVariable kNameTable[] = {MODEL_INDEX_LIST(MODEL_INDEX_ENTRY){"NULL", nullptr}};
#undef MODEL_INDEX_ENTRY
static_assert(sizeof kNameTable / sizeof kNameTable[0] == kModelIndexVariableCount + 1);

// Open addressing over the name table, built once and keyed by the names'
// keys: names CompareNoCase calls equal differ only in ASCII letter case,
// which the key ignores, so they share a key; names that merely share a key
// the comparison still tells apart. Each slot holds a table position plus
// one, zero when empty. Only the first of equal names is kept so a look-up
// finds what a scan from the top would.
constexpr uint32_t kIndexBits = 10;
// With 429 names, 858 slots are asked for and 1024 given. More than half stay empty, which is what
// ends a search for an unknown name.
constexpr uint32_t kIndexSlots = 1u << kIndexBits;
static_assert(kIndexSlots >= 2 * kModelIndexVariableCount);

// Keys of similar names differ mostly in their low bits: spread them.
uint32_t FirstSlot(HashID key) { return (key * 0x9E3779B1u) >> (32 - kIndexBits); }

struct NameIndex {
  std::array<uint16_t, kIndexSlots> slot{};
  std::array<HashID, kIndexSlots> key{};

  NameIndex() {
    for (uint32_t i = 0; i < static_cast<uint32_t>(kModelIndexVariableCount); ++i) {
      const HashID k = ComputeNameHash(kNameTable[i].name);
      uint32_t at = FirstSlot(k);
      bool seen = false;
      // Probing moves one slot on and wraps from 1023 to 0. It stops at a free slot or at an equal
      // name entered before.
      for (; slot[at] != 0; at = (at + 1) & (kIndexSlots - 1))
        if (key[at] == k && !CompareNoCase(kNameTable[i].name, kNameTable[slot[at] - 1].name)) {
          seen = true;
          break;
        }
      if (seen) continue;
      // Adding one keeps table position 0 apart from an empty slot.
      slot[at] = static_cast<uint16_t>(i + 1);
      key[at] = k;
    }
  }
};

const NameIndex& Index() {
  // Built on the first call, not at program start, so no other file's static initialisation has to
  // come first.
  static const NameIndex index;
  return index;
}

bool IsOneOf(int32_t index, std::initializer_list<int32_t> variables) {
  // Undefined models all hold -1, so an index of -1 would otherwise match any of them.
  if (index == -1) return false;
  for (int32_t v : variables)
    if (v == index) return true;
  return false;
}
}  // namespace

void InitModelIndices() {
  for (const NamedVariable& e : kNameTable)
    if (e.variable) *e.variable = -1;
}

bool CompareNoCase(const char* a, const char* b) {
  // Two null pointers count as equal, a null and a string as different.
  if (!a || !b) return a != b;
  size_t i = 0;
  for (; a[i]; ++i) {
    const int ca = static_cast<unsigned char>(a[i]);
    const int cb = static_cast<unsigned char>(b[i]);
    // 'A' (65) becomes 97 and equals 'a', which stays 97. '[' (91) becomes 123 but '{' (123)
    // becomes 155, so non-letters stay distinct.
    const int fa = ca >= 'a' && ca <= 'z' ? ca : ca + 32;
    const int fb = cb >= 'a' && cb <= 'z' ? cb : cb + 32;
    // If `b` ends first, its terminator becomes 32, a value no character of `a` can take here, so
    // the loop stops before reading past the end.
    if (fa != fb) return true;
  }
  return b[i] != 0;
}

namespace {
// `nameKey` must be the hash of `name`: it picks the starting slot, and with another key the
// search would miss an existing entry.
int32_t* FindByKey(const char* name, HashID nameKey) {
  const NameIndex& index = Index();
  for (uint32_t at = FirstSlot(nameKey); index.slot[at] != 0; at = (at + 1) & (kIndexSlots - 1)) {
    const NamedVariable& e = kNameTable[index.slot[at] - 1];
    if (index.key[at] == nameKey && !CompareNoCase(name, e.name)) return e.variable;
  }
  return nullptr;
}
}  // namespace

int32_t* FindModelIndexVariable(const char* name) {
  if (!name) return nullptr;
  return FindByKey(name, ComputeNameHash(name));
}

void SetModelIndexFromName(const char* name, int32_t index) {
  if (int32_t* variable = FindModelIndexVariable(name)) *variable = index;
}

void SetModelIndexFromName(const char* name, HashID nameKey, int32_t index) {
  if (!name) return;
  if (int32_t* variable = FindByKey(name, nameKey)) *variable = index;
}

// The variables are read anew on each call, so a lamp model defined later is recognised from then
// on. The three tests below work alike.
bool IsLampModel(int32_t index) {
  return IsOneOf(index,
                 {MI_street_lamp, MI_hydro, MI_PR_AlleyLamp, MI_Int_SewLights, MI_Int_SewBLight,
                  MI_boilerhanglamp, MI_hnglampbroke, MI_P_lightAA, MI_PrinChandlr, MI_amproomAA,
                  MI_decolampAA, MI_adm_lamp, MI_pathlt, MI_pfield_lights});
}

bool IsPlantModel(int32_t index) {
  return IsOneOf(
      index,
      {MI_DormGxref83,  MI_DormGxref84,   MI_DormGxref97,     MI_DPE_FlowersA,    MI_DPE_FlowersB,
       MI_DPE_HatSVase, MI_DPE_HatVase,   MI_DPI_MiniFlyTrpL, MI_DPI_MiniFlyTrpS, MI_DPI_PlanterB,
       MI_DPI_Planters, MI_DPI_PlantersC, MI_DPI_PlantPot,    MI_DPI_pPlant,      MI_DPI_pVase,
       MI_DPI_SCfern,   MI_DPI_VFlytrap,  MI_fern02AA,        MI_planthouAA,      MI_TallPotPlant,
       MI_Tulips,       MI_DPE_Leaves,    MI_ExoticPlant1,    MI_LibFern,         MI_VFlytrap});
}

bool IsGlassModel(int32_t index) {
  return IsOneOf(
      index, {MI_DPE_G_150x225,    MI_DPE_G_300x225,    MI_DPE_G_150x75,     MI_DPI_prepFlwrGls,
              MI_DPI_TerriumsL,    MI_DPI_prepWinBrk,   MI_DPI_TerriumsS,    MI_DPI_TrophyGlsA,
              MI_DPI_TrophyGlsB,   MI_DPI_TrophyGlsC,   MI_DPE_GlassCart,    MI_DPI_VtrapGls,
              MI_boxglas3,         MI_DormGHallwGLASS,  MI_BusWindow,        MI_DPE_SedanGlsA,
              MI_DPE_SedanGlsB,    MI_DPE_SedanGlsC,    MI_DPE_SedanGlsD,    MI_DPE_SedanGlsE,
              MI_DPE_SedanGlsF,    MI_DPE_DomesticGlsA, MI_DPE_DomesticGlsB, MI_DPE_DomesticGlsC,
              MI_DPE_DomesticGlsD, MI_DPE_DomesticGlsE, MI_DPE_DomesticGlsF, MI_DPE_DomesticGlsG,
              MI_DPE_DomesticGlsH, MI_DPE_DomesticGlsI});
}

bool IsSlingshotModel(int32_t index) {
  return IsOneOf(index, {MI_slingshot, MI_supersling, MI_RBandBall});
}
