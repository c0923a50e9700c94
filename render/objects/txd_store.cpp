/*
 * Keeps texture dictionaries in a fixed pool of slots, each slot known by the hash of its name and
 * a variant taken from the name's last letter. Callers find or add a slot, fill it from a file, a
 * buffer or an open stream, and then look textures up by name in it or in the current dictionary.
 * Unloading is held back while a texture is still referenced elsewhere: the dictionary is marked,
 * and UnloadPending tries it again later. The pool, the name index, the current and saved
 * dictionaries and the size total are shared by all calls without a lock. Init builds the pool and
 * index, FreeIndex ends the index early, and Shutdown releases what is left.
 */
#include "render/objects/txd_store.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>

#include "app/core/name_hash.h"
#include "app/core/pool.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"
#include "services/gameplay_service.h"
#include "services/render_service.h"
#include "services/world_service.h"

namespace {
// The slot owns its dictionary; null means the slot has a name but nothing loaded. The pair of key
// and variant identifies it, with variant 0 for a name without a variant letter and 1 to 4 for one
// with it.
struct TxdSlot {
  TexDictionary* dictionary;
  HashID key;
  int16_t refs;
  uint8_t variant;
  uint8_t used;
  uint8_t streamed;
};

struct State {
  CPool pool;
  bool poolMade = false;
  // (key, variant) -> slot, from start-up until the scripts start.
  std::map<std::pair<HashID, uint8_t>, int32_t> index;
  bool hasIndex = false;
  // The slots a dictionary marked for a later unload may lie in (empty when
  // first > last), so the per-frame sweep walks only those.
  int32_t pendingFirst = 1;
  int32_t pendingLast = 0;
  // Neither this nor the saved pointer owns its dictionary, so both must be cleared before that
  // dictionary is destroyed.
  TexDictionary* current = nullptr;
  TexDictionary* saved = nullptr;
  // Sum of the size estimates of the dictionaries filled through LoadSlotFromStream; level
  // textures are not counted.
  uint32_t total = 0;
};
State g;
// Made on first request and kept by one reference of the store's own, which Shutdown gives back;
// the fallback texture works the same way.
ZelkoTexturePalette* g_palette = nullptr;
NiSourceTexture* g_fallback = nullptr;
uint32_t g_streamedLoads = 0;  // dictionaries made from streaming buffers

// A failed Create leaves poolMade false, so the next call tries again.
void EnsurePool() {
  if (g.poolMade) return;
  g.poolMade = g.pool.Create(CTxdStore::kSlotCount, sizeof(TxdSlot), "TxdStore");
}

// Null stands for both a missing pool and a slot not in use. This is the quiet lookup for scans
// and queries where an empty slot is normal; UsedSlot is the one that logs.
TxdSlot* SlotAt(int slot) {
  if (!g.poolMade) return nullptr;
  return static_cast<TxdSlot*>(g.pool.GetAt(slot));
}

// Every slot operation expects a slot in use; one log line refuses others.
TxdSlot* UsedSlot(int slot, const char* what) {
  TxdSlot* s = SlotAt(slot);
  if (!s) plat::Log("CTxdStore::%s: slot %d is not in use; refused", what, slot);
  return s;
}

// Shifted by one because variant 0 is kept for names without a letter: season 0 prefers variant 1.
int32_t PreferredVariant() { return 1 + svc::Gameplay().Season(); }

// The slot of exactly (key, variant), -1 when none.
int32_t FindExact(HashID key, int32_t variant) {
  // With the index this is one map lookup; after FreeIndex the same question is answered by
  // walking the whole pool.
  if (g.hasIndex) {
    const auto it = g.index.find({key, static_cast<uint8_t>(variant)});
    return it == g.index.end() ? -1 : it->second;
  }
  for (int32_t i = 0; i < CTxdStore::kSlotCount; ++i)
    if (const TxdSlot* s = SlotAt(i); s && s->key == key && s->variant == variant) return i;
  return -1;
}

// The name without folder (after the last backslash) and extension.
bool TextureNameMatches(const char* stored, const char* name) {
  // Case is ignored. A stored "maps\Wall.dds" is cut to "Wall" and matches "wall", while a stored
  // "maps\Wall" has no extension and matches only with its folder. Only the last dot cuts, so
  // "wall.a.dds" answers to "wall.a".
  if (!stored || !name) return false;
  const char* start = std::strrchr(stored, '\\');
  start = start ? start + 1 : stored;
  const char* dot = std::strrchr(start, '.');
  if (!dot) {
    // No extension: the whole stored name must match.
    return strcasecmp(stored, name) == 0;
  }
  const size_t n = static_cast<size_t>(dot - start);
  return std::strlen(name) == n && strncasecmp(start, name, n) == 0;
}

// The dictionary holds one reference; any more is someone else's.
bool HeldFromOutside(const NiTexture* texture) { return texture && texture->GetRefCount() > 1; }

// Called before a slot's dictionary is destroyed, so that neither shared pointer is left dangling.
void Forget(TexDictionary* dictionary) {
  if (g.current == dictionary) g.current = nullptr;
  if (g.saved == dictionary) g.saved = nullptr;
}
}  // namespace

// --- Dictionaries ------------------------------------------------------------------------

uint64_t TexDictionary::NextSerial() {
  // One counter serves all dictionaries, so a serial seen once does not come back on another
  // dictionary or after a change of contents. The first value is 1, which leaves 0 unused.
  static uint64_t last = 0;
  return ++last;
}

TexDictionary::TexDictionary() : m_serial(NextSerial()) {}

TexDictionary* TexDictionary::Create() { return new TexDictionary; }

void TexDictionary::Destroy(TexDictionary* dictionary) { delete dictionary; }

// A null texture is ignored and duplicates are kept. The size estimate does not change here;
// FillFromStream adds it up itself.
void TexDictionary::Add(NiTexture* texture) {
  if (!texture) return;
  m_textures.emplace_back(texture);
  m_serial = NextSerial();
}

void TexDictionary::Clear() {
  m_textures.clear();
  m_size = 0;
  m_serial = NextSerial();
}

uint32_t TextureSizeEstimate(uint32_t width, uint32_t height, uint32_t levels,
                             uint32_t formatCode) {
  // Texels of all levels are summed first, each level a quarter of the one before, then scaled by
  // format. For 64 x 64 with 3 levels that is 4096 + 1024 + 256 = 5376; code 4 gives 2688 bytes,
  // and a code without its own case gives 21504. The sum is 64-bit so that a large texture is
  // capped at the end and does not wrap.
  uint64_t n = uint64_t(width) * height;
  if (levels > 1) {
    uint64_t step = n;
    for (uint32_t i = 1; i < levels; ++i) {
      step /= 4;
      n += step;
    }
  }
  if (formatCode == 4)
    n /= 2;
  else if (formatCode == 6)
    n = n / 16 * 15;
  else
    n *= 4;
  return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

// False means that at least one object was skipped or one texture was not ready, not that nothing
// was loaded: the usable textures are still added. The size is restarted at zero and covers only
// what this stream brings.
bool TexDictionary::FillFromStream(NiStream& stream, TexDictionary* dictionary) {
  if (!dictionary) return false;
  dictionary->m_size = 0;
  bool ok = true;
  for (uint32_t i = 0; i < stream.GetObjectCount(); ++i) {
    NiTexture* texture = NiDynamicCast<NiTexture>(stream.GetObjectAt(i));
    if (!texture) {
      plat::Log("texture dictionary: top object %u is not a texture; skipped", i);
      ok = false;
      continue;
    }
    // Renderer data is preferred for the level count and format; the source pixels are the second
    // choice, and one RGBA level is assumed when there are neither.
    const NiTexture::RendererData* data = texture->GetRendererData();
    // Without a renderer (tools, tests) a texture with its pixels counts as made.
    if (!data && (NiRenderer::GetRenderer() || texture->GetWidth() == 0)) ok = false;
    if (auto* source = NiDynamicCast<NiSourceTexture>(texture))
      texture->SetName(source->GetFilename());
    dictionary->Add(texture);
    uint32_t levels = 1, code = NiPixelFormat::FORMAT_RGBA;
    if (data) {
      levels = data->GetNumMipmapLevels();
      code = data->GetPixelFormat().GetFormat();
    } else if (auto* source = NiDynamicCast<NiSourceTexture>(texture);
               source && source->GetSourcePixelData()) {
      levels = source->GetSourcePixelData()->GetNumMipmapLevels();
      code = source->GetSourcePixelData()->GetPixelFormat().GetFormat();
    }
    dictionary->m_size +=
        TextureSizeEstimate(texture->GetWidth(), texture->GetHeight(), levels, code);
  }
  return ok;
}

// The first match in order of adding wins, and the pointer is returned without an added reference
// for the caller.
NiTexture* TexDictionary::FindTexture(const char* name) const {
  for (const NiTexturePtr& t : m_textures)
    if (TextureNameMatches(t->GetName(), name)) return t;
  return nullptr;
}

void TexDictionary::ForEachTexture(bool (*callback)(NiTexture*, void*), void* data) const {
  if (!callback) return;
  for (size_t i = 0; i < m_textures.size(); ++i) {
    // The extra reference keeps the texture alive through the callback even if the callback
    // empties the dictionary. The size is read again on each pass for the same reason.
    NiTexturePtr hold = m_textures[i];
    if (!callback(hold, data)) return;
  }
}

// --- Palette and fallback ----------------------------------------------------------------

NiObject* ZelkoTexturePalette::GetTexture(const char* name, NiObject*) const {
  // The requested path is reduced to a bare name, since stored names are compared without folder
  // and extension: "maps/wall.tga" becomes "wall". Both kinds of slash count here, and a null name
  // stays empty.
  char bare[512] = {};
  if (name) {
    const char* start = name;
    for (const char* p = name; *p; ++p)
      if (*p == '\\' || *p == '/') start = p + 1;
    std::snprintf(bare, sizeof bare, "%s", start);
    if (char* dot = std::strrchr(bare, '.')) *dot = '\0';
  }
  // Only the current dictionary is searched, so it has to be set before a model that asks this
  // palette is loaded. A miss gives the fallback texture instead of null.
  if (g.current)
    if (NiTexture* found = g.current->FindTexture(bare)) return found;
  return CTxdStore::GetFallbackTexture();
}

ZelkoTexturePalette* CTxdStore::GetTexturePalette() {
  if (!g_palette) {
    g_palette = new ZelkoTexturePalette;
    g_palette->IncRefCount();
  }
  return g_palette;
}

// Built on first use as a 4 x 4 texture with every byte set to 0xA5. If creation fails the pointer
// stays null, so the next call tries again and callers must accept null.
NiTexture* CTxdStore::GetFallbackTexture() {
  if (!g_fallback) {
    NiPixelDataPtr pixels = new NiPixelData(4, 4, NiPixelFormat::RGBA32, 1, 1);
    std::memset(pixels->GetPixels(0), 0xA5, pixels->GetSizeInBytes(0));
    g_fallback = NiSourceTexture::Create(pixels);
    if (!g_fallback) {
      plat::Log("texture dictionaries: the fallback texture could not be made");
      return nullptr;
    }
    g_fallback->SetName("fallback");
    g_fallback->IncRefCount();
  }
  return g_fallback;
}

// --- Hooks ------------------------------------------------------------------------------

// --- Slots ------------------------------------------------------------------------------

void CTxdStore::Init() {
  // Flushing drops the slots but does not destroy their dictionaries, so a store already in use
  // goes through Shutdown first, as ResetTxdStoreState does.
  g.pool.Flush();
  g.poolMade = false;
  EnsurePool();
  g.index.clear();
  g.hasIndex = true;
}

namespace {
TexDictionary* g_levelTextures = nullptr;
}  // namespace

// Textures of successive files gather in one dictionary that lies outside the pool. It becomes the
// current one even when the file is missing or unreadable.
void CTxdStore::AddLevelDictionary(const char* file) {
  if (!g_levelTextures) g_levelTextures = TexDictionary::Create();
  TexDictionary* loaded = TexDictionary::Create();
  NiStream stream;
  if (file && *file && stream.Load(file)) TexDictionary::FillFromStream(stream, loaded);
  // The level dictionary takes its own reference to each texture, so destroying the temporary one
  // afterwards does not free them.
  for (uint32_t i = 0; i < loaded->GetCount(); ++i) g_levelTextures->Add(loaded->GetAt(i));
  TexDictionary::Destroy(loaded);
  SetCurrentDictionary(g_levelTextures);
}

TexDictionary* CTxdStore::GetLevelDictionary() { return g_levelTextures; }

void CTxdStore::Shutdown() {
  FreeIndex();
  TexDictionary::Destroy(g_levelTextures);
  g_levelTextures = nullptr;
  // Slots are emptied whatever their reference counts, without the check for outside holders that
  // UnloadSlot makes. A texture held elsewhere lives on through that other reference.
  for (int32_t i = 0; g.poolMade && i < kSlotCount; ++i)
    if (TxdSlot* s = SlotAt(i)) TexDictionary::Destroy(s->dictionary);
  g.pool.Flush();
  g.poolMade = false;
  // Cleared because both may point at a dictionary destroyed just above, the level dictionary
  // included.
  g.current = g.saved = nullptr;
  g.total = 0;
  if (g_fallback) g_fallback->DecRefCount();
  if (g_palette) g_palette->DecRefCount();
  g_fallback = nullptr;
  g_palette = nullptr;
}

// Lookups keep working afterwards by scanning the pool, and slots added from then on are not
// indexed. Only Init turns the index on again.
void CTxdStore::FreeIndex() {
  g.index.clear();
  g.hasIndex = false;
}
bool CTxdStore::HasIndex() { return g.hasIndex; }

HashID CTxdStore::ParseName(const char* name, uint8_t* outVariant, HashID* outKey) {
  // A name counts up to its 127th character; it is hashed in place, without
  // a copy, since the load paths parse one per model.
  const char* text = name ? name : "";
  // The variant is the position of the last letter in "XFWS" plus one, and that letter is left out
  // of the hash. "houseW" gives variant 3 and the key of "house", so all variants of a name share
  // one key. Only capitals count: "housew" is hashed whole with variant 0.
  size_t n = strnlen(text, 127);
  uint8_t variant = 0;
  if (n > 0) {
    static const char kLetters[] = "XFWS";
    if (const char* at = std::strchr(kLetters, text[n - 1]); at && *at) {
      variant = static_cast<uint8_t>(1 + (at - kLetters));
      --n;
    }
  }
  const HashID key = ComputeNameHash(text, n);
  if (outVariant) *outVariant = variant;
  if (outKey) *outKey = key;
  return key;
}

// With preferSeason the order is the current season's variant, then the plain one, then the
// variant written in the name. For "houseW" in season 0 that means 1, 0, 3. Without it only the
// written variant is tried.
int CTxdStore::FindSlot(const char* name, bool preferSeason) {
  if (!name) return -1;
  uint8_t variant = 0;
  const HashID key = ParseName(name, &variant, nullptr);
  if (preferSeason) {
    int32_t slot = FindExact(key, PreferredVariant());
    if (slot < 0) slot = FindExact(key, 0);
    if (slot >= 0) return slot;
  }
  return FindExact(key, variant);
}

int CTxdStore::FindSlotByHash(HashID key, int32_t variant) {
  // Here -1 means any variant. The index is sorted by key and then variant, so lower_bound from
  // variant 0 lands on the lowest variant present; the scan gives the lowest slot number instead.
  if (variant == -1) {
    if (g.hasIndex) {
      const auto it = g.index.lower_bound({key, 0});
      return it != g.index.end() && it->first.first == key ? it->second : -1;
    }
    for (int32_t i = 0; i < kSlotCount; ++i)
      if (const TxdSlot* s = SlotAt(i); s && s->key == key) return i;
    return -1;
  }
  // The season's variant and the plain one both come before the variant the caller asked for,
  // which is only the last resort.
  int32_t slot = FindExact(key, PreferredVariant());
  if (slot < 0) slot = FindExact(key, 0);
  if (slot < 0) slot = FindExact(key, variant);
  return slot;
}

int CTxdStore::FindOrAddSlot(const char* name) {
  // Looked up without season preference, because a new name must get its own slot even when
  // another variant of it exists.
  const int found = FindSlot(name, false);
  if (found >= 0) return found;
  EnsurePool();
  auto* s = static_cast<TxdSlot*>(g.pool.New());
  if (!s) {
    plat::Log("CTxdStore::FindOrAddSlot: the pool is full; '%s' gets no slot", name ? name : "");
    return -1;
  }
  *s = TxdSlot{};
  ParseName(name, &s->variant, &s->key);
  const int32_t slot = g.pool.GetIndex(s);
  // The index must learn of the slot here, since while it exists FindExact does not look at the
  // pool.
  if (g.hasIndex) g.index.emplace(std::make_pair(s->key, s->variant), slot);
  return slot;
}

// Slots take a continuous run of streaming ids from kFirstStreamingId, so slot 5 is that id plus
// 5.
void CTxdStore::RequestSlot(int slot, int32_t flags) {
  svc::World().RequestStreamingItem(kFirstStreamingId + slot, flags);
}

void CTxdStore::AddSlotRef(int slot) {
  if (TxdSlot* s = UsedSlot(slot, "AddSlotRef")) ++s->refs;
}

void CTxdStore::ReleaseSlotRef(int slot) {
  TxdSlot* s = UsedSlot(slot, "ReleaseSlotRef");
  if (!s || s->refs <= 0) return;
  // Only the step from 1 to 0 asks streaming to remove the item; a count already at zero is left
  // alone above, so the request is not repeated.
  if (s->refs-- == 1) svc::World().RemoveStreamingItem(kFirstStreamingId + slot);
}

// Lowers the count without asking streaming to remove anything, unlike ReleaseSlotRef.
void CTxdStore::DropSlotRef(int slot) {
  if (TxdSlot* s = UsedSlot(slot, "DropSlotRef")) --s->refs;
}

int CTxdStore::GetSlotRefCount(int slot) {
  const TxdSlot* s = UsedSlot(slot, "GetSlotRefCount");
  return s ? s->refs : 0;
}
// The quiet counterpart of GetSlotRefCount: an unused slot gives -1 without a log line, so it can
// be told from a used slot with no references.
int CTxdStore::GetNumRefs(int slot) {
  const TxdSlot* s = SlotAt(slot);
  return s ? s->refs : -1;
}
HashID CTxdStore::GetNameKey(int slot) {
  const TxdSlot* s = UsedSlot(slot, "GetNameKey");
  return s ? s->key : 0;
}
int32_t CTxdStore::GetVariant(int slot) {
  const TxdSlot* s = UsedSlot(slot, "GetVariant");
  return s ? s->variant : 0;
}
std::pair<HashID, int32_t> CTxdStore::GetNameKeyAndVariant(int slot) {
  const TxdSlot* s = UsedSlot(slot, "GetNameKeyAndVariant");
  return s ? std::make_pair(s->key, int32_t(s->variant)) : std::make_pair(HashID(0), 0);
}
// Also true for a dictionary created empty and for one that is waiting for its unload.
bool CTxdStore::IsLoaded(int slot) {
  const TxdSlot* s = SlotAt(slot);
  return s && s->dictionary;
}
// Gives -1 when nothing is loaded, which keeps that apart from a loaded dictionary of size 0.
int32_t CTxdStore::GetSlotSize(int slot) {
  const TxdSlot* s = SlotAt(slot);
  return s && s->dictionary ? static_cast<int32_t>(s->dictionary->GetSizeEstimate()) : -1;
}
void CTxdStore::MarkUsed(int slot) {
  if (TxdSlot* s = UsedSlot(slot, "MarkUsed")) s->used = 1;
}
bool CTxdStore::IsMarkedUsed(int slot) {
  const TxdSlot* s = SlotAt(slot);
  return s && s->used;
}
void CTxdStore::ClearUsedMarks() {
  for (int32_t i = 0; g.poolMade && i < kSlotCount; ++i)
    if (TxdSlot* s = SlotAt(i)) s->used = 0;
}
void CTxdStore::SetStreamedMark(int slot, bool on) {
  if (TxdSlot* s = UsedSlot(slot, "SetStreamedMark")) s->streamed = on ? 1 : 0;
}
bool CTxdStore::GetStreamedMark(int slot) {
  const TxdSlot* s = SlotAt(slot);
  return s && s->streamed;
}

// Negative when the loaded dictionaries plus the reserve exceed the budget. The sum is done in 64
// bits and clamped, so an extreme budget cannot flip the sign.
int32_t CTxdStore::GetMemoryHeadroom() {
  const int64_t budget = svc::Render().VideoMemoryBudget();
  const int64_t room = budget - int64_t(g.total) - kMemoryReserve;
  return static_cast<int32_t>(room < INT32_MIN ? INT32_MIN : room > INT32_MAX ? INT32_MAX : room);
}
uint32_t CTxdStore::GetTotalSize() { return g.total; }

// --- Current dictionary -----------------------------------------------------------------

void CTxdStore::MakeCurrent(int slot) {
  // An unused or unloaded slot clears the current dictionary instead of keeping the previous one.
  const TxdSlot* s = SlotAt(slot);
  g.current = s ? s->dictionary : nullptr;
}
void CTxdStore::SetCurrentDictionary(TexDictionary* dictionary) { g.current = dictionary; }
TexDictionary* CTxdStore::GetCurrent() { return g.current; }
int CTxdStore::GetCurrentSlot() {
  // The level dictionary lies in no slot, so it gives -1 while current, the same as no current
  // dictionary.
  for (int32_t i = 0; g.current && i < kSlotCount; ++i)
    if (const TxdSlot* s = SlotAt(i); s && s->dictionary == g.current) return i;
  return -1;
}
// There is room for one saved dictionary: a second save overwrites the first, and a second restore
// without a save leaves no current one.
void CTxdStore::SaveCurrent() { g.saved = g.current; }
void CTxdStore::RestoreCurrent() {
  g.current = g.saved;
  g.saved = nullptr;
}

// --- Loading -----------------------------------------------------------------------------

bool CTxdStore::LoadSlotFile(int slot, const char* path) {
  if (!UsedSlot(slot, "LoadSlotFile") || !path) return false;
  // Engine files open by data name, under the data root.
  NiStream stream;
  if (!stream.Load(path)) {
    plat::Log("texture dictionary '%s' could not be read", path);
    return false;
  }
  return LoadSlotFromStream(slot, stream);
}

bool CTxdStore::LoadSlotFromBuffer(int slot, const uint8_t* data, uint32_t size) {
  TxdSlot* s = UsedSlot(slot, "LoadSlotFromBuffer");
  if (!s) return false;
  // An already loaded slot ignores the new bytes and only cancels a waiting unload, which counts
  // as success.
  if (s->dictionary) {
    s->dictionary->SetPendingUnload(false);
    return true;
  }
  NiStream stream;
  s->streamed = 1;
  if (!data || !stream.LoadFromBuffer(data, size)) {
    // Nothing came of them, and no unload will follow to clear the mark.
    s->streamed = 0;
    plat::Log("texture dictionary in slot %d: its bytes could not be read", slot);
    return false;
  }
  // A false result here can still leave a filled dictionary in the slot, with the streamed mark
  // set until UnloadSlot clears it. Only loads where every object was fine are counted.
  if (!LoadSlotFromStream(slot, stream)) return false;
  ++g_streamedLoads;
  return true;
}

bool CTxdStore::LoadSlotFromStream(int slot, NiStream& stream) {
  TxdSlot* s = UsedSlot(slot, "LoadSlotFromStream");
  if (!s) return false;
  if (s->dictionary) {
    s->dictionary->SetPendingUnload(false);
    return true;
  }
  s->dictionary = TexDictionary::Create();
  const bool ok = TexDictionary::FillFromStream(stream, s->dictionary);
  // The stream's references have to go, or UnloadSlot would take them for outside users while the
  // caller's stream lives.
  stream.RemoveAllObjects();
  // Added even when some textures failed, because the dictionary stays in the slot and UnloadSlot
  // will subtract the same estimate.
  g.total += s->dictionary->GetSizeEstimate();
  return ok;
}

void CTxdStore::CreateEmptyDictionary(int slot) {
  if (TxdSlot* s = UsedSlot(slot, "CreateEmptyDictionary"); s && !s->dictionary)
    s->dictionary = TexDictionary::Create();
}

TexDictionary* CTxdStore::GetDictionary(int slot) {
  const TxdSlot* s = SlotAt(slot);
  return s ? s->dictionary : nullptr;
}

// --- Unloading ---------------------------------------------------------------------------

void CTxdStore::UnloadSlot(int slot) {
  // Unloads all or nothing: one texture held elsewhere keeps the whole dictionary, which stays
  // usable and is marked for UnloadPending. A later load of the slot takes the mark off again.
  TxdSlot* s = SlotAt(slot);
  if (!s || !s->dictionary) return;
  TexDictionary* d = s->dictionary;
  for (uint32_t i = 0; i < d->GetCount(); ++i)
    if (HeldFromOutside(d->GetAt(i))) {
      d->SetPendingUnload(true);
      // The range only has to cover the marked slots. From the empty range 1 to 0, marking slot 5
      // gives 1 to 5, and marking slot 0 gives 0 to 0.
      g.pendingFirst = std::min(g.pendingFirst, slot);
      g.pendingLast = std::max(g.pendingLast, slot);
      return;
    }
  Forget(d);
  // The subtraction is capped at the total, so the unsigned value cannot wrap below zero.
  g.total -= std::min(g.total, d->GetSizeEstimate());
  TexDictionary::Destroy(d);
  s->dictionary = nullptr;
  s->used = 0;
  s->streamed = 0;
}

void CTxdStore::UnloadPending() {
  const int32_t first = std::max(g.pendingFirst, 0);
  const int32_t last = std::min(g.pendingLast, kSlotCount - 1);
  // The range is copied and emptied before the walk, because UnloadSlot widens it again for each
  // dictionary that is still held; resetting it afterwards would lose those slots.
  g.pendingFirst = 1;
  g.pendingLast = 0;
  for (int32_t i = first; g.poolMade && i <= last; ++i)
    if (const TxdSlot* s = SlotAt(i); s && s->dictionary && s->dictionary->IsPendingUnload())
      UnloadSlot(i);  // a dictionary still held marks its slot again
}

void CTxdStore::DeleteSlot(int slot) {
  TxdSlot* s = SlotAt(slot);
  if (!s) return;
  if (g.hasIndex) g.index.erase({s->key, s->variant});
  // The slot returns to the pool only once its dictionary is gone. If a texture is still held, the
  // slot stays in use and its dictionary waits for UnloadPending.
  if (s->dictionary) {
    UnloadSlot(slot);
    if (s->dictionary) return;
  }
  g.pool.Delete(s);
}

void CTxdStore::DeleteUnreferenced() {
  for (int32_t i = 0; g.poolMade && i < kSlotCount; ++i)
    if (const TxdSlot* s = SlotAt(i); s && s->refs == 0) DeleteSlot(i);
}

int32_t CTxdStore::CountUsedSlots() { return g.poolMade ? g.pool.GetNoOfUsedSpaces() : 0; }
int32_t CTxdStore::CountLoadedSlots() {
  int32_t n = 0;
  for (int32_t i = 0; g.poolMade && i < kSlotCount; ++i)
    if (const TxdSlot* s = SlotAt(i); s && s->dictionary) ++n;
  return n;
}
uint32_t CTxdStore::CountTextures() {
  uint32_t n = 0;
  for (int32_t i = 0; g.poolMade && i < kSlotCount; ++i)
    if (const TxdSlot* s = SlotAt(i); s && s->dictionary) n += s->dictionary->GetCount();
  return n;
}

// --- Textures by name --------------------------------------------------------------------

NiTexture* RwFindTextureInDictionary(const TexDictionary* dictionary, const char* name) {
  // The caller gets a reference of its own and gives it back with RwReleaseTexture. Until then the
  // texture counts as held from outside and keeps its dictionary from unloading.
  NiTexture* t = dictionary ? dictionary->FindTexture(name) : nullptr;
  if (t) t->IncRefCount();
  return t;
}

// The current dictionary goes first, then the loaded slots in rising order, so with equal names
// the lowest slot wins. Level textures are reached only while their dictionary is current.
NiTexture* RwFindTexture(const char* name) {
  if (NiTexture* t = RwFindTextureInDictionary(g.current, name)) return t;
  for (int32_t i = 0; g.poolMade && i < CTxdStore::kSlotCount; ++i)
    if (const TxdSlot* s = SlotAt(i); s && s->dictionary)
      if (NiTexture* t = RwFindTextureInDictionary(s->dictionary, name)) return t;
  return nullptr;
}

// Adds no reference, unlike RwFindTextureInDictionary, so the result must not be passed to
// RwReleaseTexture.
NiTexture* FindDictionaryTexture(const TexDictionary* dictionary, const char* name) {
  return dictionary ? dictionary->FindTexture(name) : nullptr;
}

// Gives an empty string for a missing texture or name, so the result can be used without a null
// check.
const char* TextureName(const NiTexture* texture) {
  return texture && texture->GetName().Exists() ? texture->GetName().c_str() : "";
}

// Returns 1 in every case, a null texture included, so the result does not tell whether a
// reference was dropped.
int32_t RwReleaseTexture(NiTexture* texture) {
  if (texture && texture->GetRefCount() > 0) texture->DecRefCount();
  return 1;
}

// --- The shell's steps ------------------------------------------------------------------

void CreateEmptyDictionary(int slot) { CTxdStore::CreateEmptyDictionary(slot); }
void CreateTxdStore() { CTxdStore::Init(); }
void ReleaseTxdStore() { CTxdStore::Shutdown(); }
void ReleaseTxdNameTable() { CTxdStore::FreeIndex(); }
void TidyTxdStore() { CTxdStore::UnloadPending(); }
void ReleaseAllTxdSlots() { CTxdStore::DeleteUnreferenced(); }

uint32_t CTxdStore::CountStreamedLoads() { return g_streamedLoads; }

// The streamed-load count is reset here because Shutdown and Init leave it alone. Shutdown must
// come first, while the pool still leads to the dictionaries it has to destroy.
void ResetTxdStoreState() {
  g_streamedLoads = 0;
  CTxdStore::Shutdown();
  CTxdStore::Init();
}

namespace {
char g_imagePath[512] = "";
}  // namespace

void CTxdStore::SetImagePath(const char* path) {
  // The path is copied, so the caller's string need not outlive the call. Null clears it, and
  // anything beyond 511 characters is cut off.
  std::snprintf(g_imagePath, sizeof g_imagePath, "%s", path ? path : "");
}

const char* CTxdStore::GetImagePath() { return g_imagePath; }
