// Stands in for the texture-dictionary store: named slots with reference
// counts, the current dictionary, and dictionaries loaded from files (a file
// holds the textures a test names, else none). Records each call.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "render/objects/rw_objects.h"

struct RwTexDictionary {
  std::string file;
  std::vector<std::shared_ptr<RwTexture>> textures;
};
// The named texture of a dictionary (letter case ignored), null when absent.
std::shared_ptr<RwTexture> RwFindTextureInPalette(const RwTexDictionary* dictionary,
                                                  const char* name);

class CTxdStore {
 public:
  static void AddSlotRef(int);
  // A slot without references is refused with a log line.
  static void ReleaseSlotRef(int slot);
  static int GetNumRefs(int slot);  // -1 for no such slot
  static void MakeCurrent(int);
  // Frees the slot: its dictionary, references and name go.
  static void DeleteSlot(int);
  // Drops the slot's dictionary; the slot stays.
  static void UnloadSlot(int slot);
  static int FindSlot(const char* name, int language = 0);  // -1 when absent
  static int FindOrAddSlot(const char* name);
  static bool LoadSlotFile(int slot, const char* file);
  // The dictionary a slot holds; null for a free slot or one without.
  static RwTexDictionary* GetDictionary(int slot);
  static RwTexDictionary* GetCurrent();
  static int GetCurrentSlot();  // -1 when none
};

void CreateEmptyDictionary(int);
void CreateTxdStore();
void ReleaseTxdStore();
void ReleaseTxdNameTable();
void TidyTxdStore();
void ReleaseAllTxdSlots();

// Every slot and loaded file forgotten.
void ResetTxdStoreState();
