// The texture dictionary store: every known dictionary in one of 10,000
// slots with a name key, seasonal variant and reference count. Dictionaries
// are scene streams whose top-level objects are textures; the store loads
// them from files or streaming buffers, keeps a current dictionary for
// look-ups by name and gives scene files a texture palette over it.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "app/core/name_hash.h"
#include "engine/core/ni_texture.h"
#include "engine/core/ni_texture_palette.h"
#include "render/objects/rw_objects.h"

class NiStream;

class TexDictionary {
 public:
  static TexDictionary* Create();
  // Releases every texture and frees the dictionary; null is ignored.
  static void Destroy(TexDictionary* dictionary);
  // Size estimate back to 0, then the stream's top-level textures appended.
  // False when a texture has no image (the others are still taken).
  static bool FillFromStream(NiStream& stream, TexDictionary* dictionary);

  void Add(NiTexture* texture);
  // Lets go of every texture (the size estimate back to 0).
  void Clear();
  // The first texture whose name, without folder and extension, equals
  // `name` in any letter case; a name without a dot must equal it entirely.
  // No reference is added.
  NiTexture* FindTexture(const char* name) const;
  // Calls back for every texture in order, holding a reference meanwhile,
  // until a call returns false.
  void ForEachTexture(bool (*callback)(NiTexture* texture, void* data), void* data) const;

  uint32_t GetCount() const { return static_cast<uint32_t>(m_textures.size()); }
  NiTexture* GetAt(uint32_t i) const { return i < m_textures.size() ? m_textures[i] : nullptr; }
  uint32_t GetSizeEstimate() const { return m_size; }
  // Moves whenever a dictionary is made or its list of textures changes, and
  // is never the same for two lists: a look-up kept with it holds while it
  // is unchanged, even if the dictionary's place is later taken by another.
  uint64_t GetSerial() const { return m_serial; }
  bool IsPendingUnload() const { return m_pendingUnload; }
  void SetPendingUnload(bool on) { m_pendingUnload = on; }

 private:
  TexDictionary();
  static uint64_t NextSerial();
  std::vector<NiTexturePtr> m_textures;
  uint64_t m_serial = 0;
  uint32_t m_size = 0;
  bool m_pendingUnload = false;
};

// The bytes a texture counts for in the store's total: its levels, then the
// bytes per pixel its renderer format gives.
uint32_t TextureSizeEstimate(uint32_t width, uint32_t height, uint32_t levels, uint32_t formatCode);

// Finds textures by file name in the current dictionary; the fallback
// texture answers a name it does not hold.
class ZelkoTexturePalette : public NiTexturePalette {
 public:
  NiObject* GetTexture(const char* name, NiObject* requester) const override;
  void SetTexture(const char*, NiObject*) override {}
};

// What the store asks of streaming, the chapter's season and the renderer's
// budget goes through the world's, gameplay's and render services.
class CTxdStore {
 public:
  static constexpr int32_t kSlotCount = 10000;
  static constexpr int32_t kFirstStreamingId = 12200;
  static constexpr int64_t kMemoryReserve = 52428800;

  static void Init();
  static void Shutdown();
  // Frees the name index; later look-ups walk the slots.
  static void FreeIndex();
  static bool HasIndex();

  // The name without its variant letter hashed; the variant 0 (none) or
  // 1..4 for a last letter "X", "F", "W", "S".
  static HashID ParseName(const char* name, uint8_t* outVariant, HashID* outKey);
  static int FindSlot(const char* name, bool preferSeason = false);  // -1 when absent
  // Variant -1: any slot with the key.
  static int FindSlotByHash(HashID key, int32_t variant);
  static int FindOrAddSlot(const char* name);  // -1 when the pool is full
  static void RequestSlot(int slot, int32_t flags);

  static void AddSlotRef(int slot);
  // At a count of 1 streaming is asked to drop the item; at 0 nothing.
  static void ReleaseSlotRef(int slot);
  static void DropSlotRef(int slot);
  static int GetSlotRefCount(int slot);
  // The references of a slot in use, -1 for a free or out-of-range slot.
  static int GetNumRefs(int slot);
  static HashID GetNameKey(int slot);
  static int32_t GetVariant(int slot);
  static std::pair<HashID, int32_t> GetNameKeyAndVariant(int slot);
  static bool IsLoaded(int slot);
  static int32_t GetSlotSize(int slot);  // -1 when not loaded
  static void MarkUsed(int slot);
  static bool IsMarkedUsed(int slot);
  static void ClearUsedMarks();
  static void SetStreamedMark(int slot, bool on);
  static bool GetStreamedMark(int slot);
  static int32_t GetMemoryHeadroom();
  static uint32_t GetTotalSize();

  static void MakeCurrent(int slot);
  static void SetCurrentDictionary(TexDictionary* dictionary);
  static TexDictionary* GetCurrent();
  static int GetCurrentSlot();  // the slot holding the current dictionary, -1 when none
  static void SaveCurrent();
  static void RestoreCurrent();

  // The path is taken under the data root.
  static bool LoadSlotFile(int slot, const char* path);
  static bool LoadSlotFromBuffer(int slot, const uint8_t* data, uint32_t size);
  static bool LoadSlotFromStream(int slot, NiStream& stream);
  static void CreateEmptyDictionary(int slot);
  static TexDictionary* GetDictionary(int slot);

  // Only when none of its textures is held from outside; else the
  // dictionary is marked for a later try.
  static void UnloadSlot(int slot);
  static void UnloadPending();
  static void DeleteSlot(int slot);
  static void DeleteUnreferenced();

  // The level files' dictionaries: one list, made on first use and kept for the run, that takes
  // the textures of each file (a missing file adds none) and is made current.
  static void AddLevelDictionary(const char* file);
  static TexDictionary* GetLevelDictionary();

  // The level files' image path, kept to 511 characters; null empties it.
  static void SetImagePath(const char* path);
  static const char* GetImagePath();

  static ZelkoTexturePalette* GetTexturePalette();
  // The 4 x 4 stand-in for names no dictionary holds; kept for the process.
  static NiTexture* GetFallbackTexture();

  // Slots in use and loaded dictionaries (the state hash).
  static int32_t CountUsedSlots();
  static int32_t CountLoadedSlots();
  static uint32_t CountTextures();
  // Dictionaries loaded from streaming buffers since the last reset.
  static uint32_t CountStreamedLoads();
};

// The texture in the current dictionary, else in every loaded one in slot
// order, with a reference added; null when no dictionary holds it.
NiTexture* RwFindTexture(const char* name);
NiTexture* RwFindTextureInDictionary(const TexDictionary* dictionary, const char* name);
// The named texture of a dictionary without a reference added (null for
// no dictionary), and a texture's name ("" for none), for holders that keep
// their own smart pointer.
NiTexture* FindDictionaryTexture(const TexDictionary* dictionary, const char* name);
const char* TextureName(const NiTexture* texture);
// Drops one reference while there is one; returns 1.
int32_t RwReleaseTexture(NiTexture* texture);

// The shell's steps over the store: start-up, the index freed when the
// scripts start, pending unloads each update, unreferenced slots at the end.
void CreateEmptyDictionary(int slot);
void CreateTxdStore();
void ReleaseTxdStore();
void ReleaseTxdNameTable();
void TidyTxdStore();
void ReleaseAllTxdSlots();

// Every slot, the index, the current dictionaries and the total forgotten.
void ResetTxdStoreState();
