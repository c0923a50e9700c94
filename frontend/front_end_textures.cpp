/*
 * Loads named textures from dictionary files into fixed index slots that the menus draw from, and
 * lets them go again. The title and in-game sets share one array and one loaded flag, so one must
 * be unloaded before the other can load; the colour ramps have their own slot and flag. Both
 * loaders make their dictionary current for the lookups and then restore the one that was current
 * before. The loaded flags live in CurrentFrontEnd(), while the references and slot numbers are
 * kept here.
 */
#include "frontend/front_end_textures.h"

#include "app/core/memory_heap.h"
#include "app/core/preferences.h"
#include "frontend/front_end.h"
#include "frontend/question_box.h"
#include "frontend/text_database.h"
#include "render/objects/txd_store.h"

namespace {
// Position gives the texture index, so "Period" at 8 must agree with kFrontEndPeriodTexture.
const char* const kGameTextureNames[kFrontEndFirstBackground] = {
    "HUD_checkmark",  "fe_controller", "FE_photoframe", "FE_film", "FE_yrbook_frame",
    "FE_yrbook_tile", "FE_yrbook_cap", "FE_bracket",    "Period",
};
// The order is the index order and is not numeric: index 11 is Background04 and index 12 is
// Background03.
const char* const kBackgroundNames[4] = {"Background01", "Background02", "Background04",
                                         "Background03"};
const char* const kRampNames[kColourRampCount] = {"FE_colramps", "FE_genramps", "FE_startramps"};

struct TextureSets {
  NiTexturePtr textures[kFrontEndTextureCount];
  NiTexturePtr ramps[kColourRampCount];
  int slot = -1;  // the loaded set's dictionary slot
  int rampSlot = -1;
};
TextureSets g_sets;

// Loads a dictionary into its slot and hands it over current, so the caller
// takes its textures; the dictionary current before comes back afterwards.
const TexDictionary* LoadDictionary(const char* slotName, const char* file, int* slot) {
  *slot = CTxdStore::FindOrAddSlot(slotName);
  if (*slot < 0) return nullptr;
  CTxdStore::LoadSlotFile(*slot, file);
  return CTxdStore::GetDictionary(*slot);
}

void LoadSet(const char* slotName, const char* file, bool game) {
  if (CurrentFrontEnd().texturesLoaded) return;
  ScopedMemoryTag tag(MemoryTagName::kUserInterface);
  // Remembers whether the text table was there before this set, so that unloading leaves alone a
  // table that something else loaded.
  CurrentFrontEnd().frontEndTableKept = CTextDatabase::GetTable(kTextSlotFrontEnd) != nullptr;
  if (!CurrentFrontEnd().frontEndTableKept) CTextDatabase::LoadFrontEndTableByName("Frontend");
  // A set left behind by a reset must not lend this one its textures.
  for (NiTexturePtr& t : g_sets.textures) t = nullptr;
  TexDictionary* kept = CTxdStore::GetCurrent();
  const TexDictionary* dictionary = LoadDictionary(slotName, file, &g_sets.slot);
  if (g_sets.slot >= 0) CTxdStore::MakeCurrent(g_sets.slot);
  if (game)
    for (int i = 0; i < kFrontEndFirstBackground; ++i)
      g_sets.textures[i] = FindDictionaryTexture(dictionary, kGameTextureNames[i]);
  for (int i = 0; i < 4; ++i)
    g_sets.textures[kFrontEndFirstBackground + i] =
        FindDictionaryTexture(dictionary, kBackgroundNames[i]);
  // Entry 13 is filled by the title set alone; the in-game set leaves it null, as the title set
  // leaves 0 to 8.
  if (!game)
    g_sets.textures[kFrontEndLogoTexture] =
        FindDictionaryTexture(dictionary, FrontEndLogoName(CPreferences::s_record.textLanguage));
  CTxdStore::SetCurrentDictionary(kept);
  CurrentFrontEnd().texturesLoaded = 1;
}
}  // namespace

void LoadColourRamps() {
  if (CurrentFrontEnd().colourRampsLoaded) return;
  ScopedMemoryTag tag(MemoryTagName::kUserInterface);
  TexDictionary* kept = CTxdStore::GetCurrent();
  const TexDictionary* dictionary =
      LoadDictionary("ColorRamp", "TXD/colramp.TXD", &g_sets.rampSlot);
  if (g_sets.rampSlot >= 0) CTxdStore::MakeCurrent(g_sets.rampSlot);
  for (int i = 0; i < kColourRampCount; ++i)
    g_sets.ramps[i] = FindDictionaryTexture(dictionary, kRampNames[i]);
  CTxdStore::SetCurrentDictionary(kept);
  CurrentFrontEnd().colourRampsLoaded = 1;
}

void ReleaseColourRamps() {
  if (!CurrentFrontEnd().colourRampsLoaded) return;
  // The texture references are dropped before the slot that holds their dictionary is deleted.
  for (NiTexturePtr& t : g_sets.ramps) t = nullptr;
  if (g_sets.rampSlot >= 0) CTxdStore::DeleteSlot(g_sets.rampSlot);
  g_sets.rampSlot = -1;
  CurrentFrontEnd().colourRampsLoaded = 0;
}

void LoadFrontEndTextures() { LoadFrontEndTitleTextures(); }

void LoadFrontEndTitleTextures() { LoadSet("FrontEnd1", "TXD/fe1.TXD", false); }

void LoadFrontEndGameTextures() { LoadSet("FrontEnd2", "TXD/fe2.TXD", true); }

void UnloadFrontEndTextures() {
  if (!CurrentFrontEnd().texturesLoaded) return;
  // The table goes when this set loaded it and a resume was requested; otherwise it stays, and the
  // next load then counts it as kept.
  if (!CurrentFrontEnd().frontEndTableKept && CurrentFrontEnd().resumeRequested)
    CTextDatabase::UnloadFrontEndTable();
  // The set's references go before its dictionary, so the slot can free it.
  for (NiTexturePtr& t : g_sets.textures) t = nullptr;
  if (g_sets.slot >= 0) CTxdStore::DeleteSlot(g_sets.slot);
  g_sets.slot = -1;
  CurrentFrontEnd().texturesLoaded = 0;
}

NiTexture* GetFrontEndTexture(int index) {
  if (index < 0 || index >= kFrontEndTextureCount) return nullptr;
  return g_sets.textures[index].Get();
}

NiTexture* GetColourRamp(int index) {
  if (index < 0 || index >= kColourRampCount) return nullptr;
  return g_sets.ramps[index].Get();
}

void ResetFrontEndTextureState() { g_sets = TextureSets{}; }
