/*
 * Loads a named cutscene from the CUTS archive, stands its objects in the world, runs it and takes
 * it all down again. Initialise must come first, since archive reads go through the directory it
 * opens. LoadCutsceneData fills the shared state g from one .CUT entry or from separate files and
 * creates the entities; StartCutscene places them and starts the sound. After that Update steps
 * the action controller by the audio clock, and RenderOverlay posts the subtitle due on that same
 * clock. DeleteCutsceneData undoes the load and the start, and may be called when nothing is
 * loaded.
 */
#include "story/cutscenes/cutscene_mgr.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "app/core/archive_dir.h"
#include "app/core/file_buffer.h"
#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "app/core/widescreen.h"
#include "audio/audio_manager.h"
#include "audio/streams/sound_stream.h"
#include "camera/camera_manager.h"
#include "camera/cutscene_camera.h"
#include "gameplay/weapon_inventory.h"
#include "peds/clothing_manager.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "world/entities/cutscene_object.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

// These live outside State, so ResetCutsceneMgrState clears them separately.
uint8_t CCutsceneMgr::s_dataLoaded = 0;
uint8_t CCutsceneMgr::s_allowsFrontEnd = 0;
uint8_t CCutsceneMgr::s_forbidsCarGenerators = 0;
uint8_t CCutsceneMgr::s_running = 0;
uint8_t CCutsceneMgr::s_lighting = 0;

namespace {

constexpr const char* kCutsDir = "CUTS\\CUTS.DIR";
constexpr const char* kCutsImg = "CUTS\\CUTS.IMG";

constexpr const char* kCutsceneBank = "/Global/CutScenes";
constexpr const char* kCutsceneBankFile = "/Act/Globals/CutScene.act";
// The one cutscene with its own lighting.
constexpr const char* kLitCutscene = "5-03";

// The member defaults are the reset state: assigning a fresh State is the whole reset. The entity,
// model and hierarchy pointers are plain, so that assignment drops them without freeing anything.
struct State {
  std::unique_ptr<CDirectory> directory;
  // The manager's own controller plays cutscene action nodes; its context has no ped.
  std::unique_ptr<ActionController> controller;
  ActionContext context;
  ActionNode* bank = nullptr;
  char name[kCutsceneNameMax + 1] = {};
  std::vector<CutsceneObjectInfo> objects;
  std::vector<CutsceneSubtitle> subtitles;
  // -1 means no subtitles were read; otherwise the index of the current record, which reaches
  // subtitles.size() once the last one has passed.
  int32_t currentSubtitle = -1;
  std::vector<std::string> hierarchies;
  std::vector<std::string> models;
  // The hierarchies and animated models read for the cutscene; a hierarchy
  // that was in use before is borrowed, not given back.
  struct LoadedHierarchy {
    AM_Hierarchy* hierarchy = nullptr;
    HashID key = 0;  // of the name it was read under
    // False for a borrowed hierarchy, which ReleaseLoadedAnimation must leave registered.
    bool owned = false;
  };
  std::vector<LoadedHierarchy> loadedHierarchies;
  std::vector<AM_Model*> loadedModels;
  // The cutscene's entities, one for each object whose model the world knows,
  // with the object each stands for.
  CCutsceneObject* entities[kCutsceneMaxObjects] = {};
  // Entity and object indices differ once an object is left out: if object 1 of three has no known
  // model, entities 0 and 1 stand for objects 0 and 2.
  int32_t entityObject[kCutsceneMaxObjects] = {};
  int32_t entityCount = 0;
  bool entitiesInWorld = false;
  // Set only when this code hid the player, so a player who was invisible beforehand stays so
  // afterwards.
  bool playerHidden = false;
  CEntity* extra[kCutsceneMaxExtraEntities] = {};
  int32_t extraCount = 0;
  int32_t packages = 0;  // animation packages read for the cutscene
  // Seconds, advanced by the frame timer's step; the sound fields below follow the audio clock
  // instead.
  float time = 0.0f;
  uint32_t soundStartMs = 0;
  uint32_t lastSoundMs = 0;
  // Stays true after the load has finished, until DeleteCutsceneData; FindPlayerObject depends on
  // that.
  bool loading = false;
  bool modelsLoaded = false;
  bool soundRequested = false;
  bool soundStarted = false;
  bool cameraPath = false;
  bool everythingRemoved = false;
  bool timingStarted = false;
  bool paused = false;
  float savedTimeScale = 1.0f;
  bool bankKnown = false;
  std::string soundName;
  int32_t framesRun = 0;
  int32_t subtitlesShown = 0;
  int32_t lastShown = -1;
};
State g;

// Reads a whole archive entry; empty when it is not listed or cannot be read.
bool ReadEntry(const char* entry, std::vector<uint8_t>* out, size_t limit) {
  out->clear();
  uint32_t offset = 0;
  uint32_t sectors = 0;
  if (!g.directory || !g.directory->FindItem(entry, &offset, &sectors)) return false;
  // Widened to 64 bits before multiplying, so a large sector count cannot wrap and slip under the
  // limit, which is tested before any memory is taken.
  const uint64_t bytes = uint64_t{sectors} * kArchiveSectorSize;
  if (bytes > limit) {
    plat::Log("Cutscene %s: entry %s of %llu bytes, at most %zu", g.name,
              plat::PrintableName(entry).c_str(), static_cast<unsigned long long>(bytes), limit);
    return false;
  }
  FileHandle f = FileOpen(kCutsImg, "rb");
  if (!f) {
    plat::Log("Cutscene %s: %s cannot be opened", g.name, kCutsImg);
    return false;
  }
  out->resize(static_cast<size_t>(bytes));
  // A short read counts as a failure. On success the buffer includes the last sector's padding,
  // which text readers cut off with TextBytes.
  const bool ok = FileSeek(f, int64_t{offset} * kArchiveSectorSize, SEEK_SET) &&
                  FileRead(f, out->data(), static_cast<uint32_t>(bytes)) == bytes;
  FileCloseIgnoringResult(f);
  if (!ok) {
    plat::Log("Cutscene %s: entry %s cannot be read from %s", g.name,
              plat::PrintableName(entry).c_str(), kCutsImg);
    out->clear();
  }
  return ok;
}

bool HasEntry(const char* entry) {
  return g.directory && g.directory->FindItem(entry, nullptr, nullptr);
}

// Entries are padded to whole sectors: text ends at its first zero byte.
size_t TextBytes(const std::vector<uint8_t>& bytes) {
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  return zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes.data())
              : bytes.size();
}

// The hierarchy a model binds to: the cutscene's name, "_", the model's base
// name (after its last folder, without its extension) and ".hxd".
void HierarchyNameFor(const char* model, char* out, size_t size) {
  // With the cutscene "1-01", "props\\chair_W.mxd" gives "1-01_chair_W.hxd". The "_W" stays, so a
  // wide model looks for a hierarchy of its own. The dot is sought after the last folder, so dots
  // in folder names do no harm.
  const char* base = model;
  for (const char* q = model; *q; ++q)
    if (*q == '\\' || *q == '/') base = q + 1;
  const char* dot = std::strrchr(base, '.');
  const size_t length = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
  std::snprintf(out, size, "%s_%.*s.hxd", g.name, static_cast<int>(length), base);
}

// Whether a group belongs to this cutscene: named after it alone or followed by "_".
bool IsCutsceneGroup(const char* group) {
  // For "1-01" this accepts "1-01" and "1-01_b" but not "1-011". A shorter group stops at its own
  // zero byte, which differs from the name's character there, so nothing past its end is read.
  const size_t n = std::strlen(g.name);
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(group[i])) !=
        std::tolower(static_cast<unsigned char>(g.name[i])))
      return false;
  return group[n] == 0 || group[n] == '_';
}

// The animation system's key of a hierarchy name; 0 for a name it refuses.
HashID HierarchyKey(const char* name) {
  char normal[64];
  return AM_Manager::MakeFileName(name, normal, 2) == 0 ? ComputeNameHash(normal) : 0;
}

// A hierarchy read from a chunk or an entry under its name; false, with a line, when refused.
bool LoadHierarchy(const char* name, const uint8_t* data, size_t size) {
  // The one-file parser has already applied this limit, but the separate-file form has no earlier
  // check.
  if (static_cast<int32_t>(g.loadedHierarchies.size()) >= kCutsceneMaxHierarchies) {
    plat::Log("Cutscene %s: hierarchy %s is past the %d the cutscene holds", g.name,
              plat::PrintableName(name).c_str(), kCutsceneMaxHierarchies);
    return false;
  }
  AM_Hierarchy* h = nullptr;
  // Looked up first, so a hierarchy the animation system already holds is shared instead of being
  // read a second time.
  const bool borrowed = AM_Manager::FindHierarchyByKey(0, name, &h);
  if (!borrowed) {
    CDataBlock block{const_cast<uint8_t*>(data), static_cast<uint32_t>(size)};
    CDataStream* stream =
        CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
    // Without a stream the code is set to a non-zero value, so the check below refuses it like any
    // failed read.
    const int result = stream ? AM_Manager::LoadHierarchyFile(0, name, &h, stream) : 29;
    if (stream) CDataStream::Close(stream);
    if (result != 0 || !h) {
      plat::Log("Cutscene %s: hierarchy %s cannot be read (code %d)", g.name,
                plat::PrintableName(name).c_str(), result);
      return false;
    }
  }
  g.loadedHierarchies.push_back({h, HierarchyKey(name), !borrowed});
  return true;
}

// An animated model read from a chunk or an entry, bound to the cutscene's
// hierarchy named after the cutscene and the model's base name.
bool LoadModel(const char* name, const uint8_t* data, size_t size) {
  char path[kCutsceneNameBytes + 16];
  std::snprintf(path, sizeof path, "CUTS\\MODELS\\%s", name);
  CDataBlock block{const_cast<uint8_t*>(data), static_cast<uint32_t>(size)};
  CDataStream* stream = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
  AM_Model* m = nullptr;
  char hierarchyName[64] = {};
  const int result = stream ? AM_Manager::LoadCutsceneModel(path, &m, stream, hierarchyName) : 29;
  // The model reader closes the stream itself when it refuses the version.
  if (stream && result != 10) CDataStream::Close(stream);
  if (result != 0 || !m) {
    plat::Log("Cutscene %s: model %s cannot be read (code %d)", g.name,
              plat::PrintableName(name).c_str(), result);
    return false;
  }
  // Recorded before binding, so ReleaseLoadedAnimation unloads the model whether or not a
  // hierarchy is found for it.
  g.loadedModels.push_back(m);
  char wanted[kCutsceneNameMax + kCutsceneNameBytes + 8];
  HierarchyNameFor(name, wanted, sizeof wanted);
  const HashID key = HierarchyKey(wanted);
  // The cutscene's own hierarchies are tried first, then those the animation system knows. A key
  // of 0 stands for a refused name and must not match another refused name. A model with no
  // hierarchy still counts as loaded.
  for (const State::LoadedHierarchy& h : g.loadedHierarchies)
    if (key != 0 && h.key == key) {
      AM_Manager::SetModelHierarchy(m, h.hierarchy);
      return true;
    }
  AM_Hierarchy* found = nullptr;
  if (AM_Manager::FindHierarchyByKey(0, wanted, &found)) AM_Manager::SetModelHierarchy(m, found);
  return true;
}

// The models go first: each lets its hierarchy go as it goes.
void ReleaseLoadedAnimation() {
  for (AM_Model* m : g.loadedModels) {
    m->stateFlags &= ~kModelRegistered;
    AM_Manager::UnloadModel(m);
  }
  g.loadedModels.clear();
  for (const State::LoadedHierarchy& h : g.loadedHierarchies) {
    if (!h.owned) {
      // A borrowed hierarchy keeps only its own packages.
      for (uint32_t i = 0; i < h.hierarchy->groupCount; ++i) {
        // One byte longer than the field, so a group name that fills it completely is still
        // terminated.
        char name[sizeof h.hierarchy->groups[i].name + 1] = {};
        std::memcpy(name, h.hierarchy->groups[i].name, sizeof name - 1);
        if ((h.hierarchy->groups[i].flags & kGroupResident) && IsCutsceneGroup(name))
          AM_Manager::UnloadAnimGroup(h.hierarchy, i);
      }
      continue;
    }
    h.hierarchy->stateFlags &= ~kHierarchyFlagRegistered;
    AM_Manager::ReleaseHierarchy(h.hierarchy);
  }
  g.loadedHierarchies.clear();
}

// The animation packages of this cutscene in every loaded hierarchy, each read
// from the archive's "<group>.AGR"; a package the animation system refuses is
// left out with its own line.
void LoadAnimationPackages() {
  std::vector<uint8_t> bytes;
  for (const State::LoadedHierarchy& lh : g.loadedHierarchies) {
    AM_Hierarchy* h = lh.hierarchy;
    for (uint32_t i = 0; h && i < h->groupCount; ++i) {
      const AM_AnimGroup& group = h->groups[i];
      char name[sizeof group.name + 1] = {};
      std::memcpy(name, group.name, sizeof group.name);
      // Resident groups are skipped, which lets LoadOneFile call this at the DAT chunk and again
      // at the end: the later pass takes up only what is still missing.
      if ((group.flags & kGroupResident) || !IsCutsceneGroup(name)) continue;
      char entry[sizeof name + 8];
      std::snprintf(entry, sizeof entry, "%s.AGR", name);
      if (!ReadEntry(entry, &bytes, kCutsceneMaxPackageBytes)) continue;
      // The stream reads straight from bytes, so the buffer must stay unchanged until the stream
      // is closed; the next group then reuses it.
      CDataBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
      CDataStream* stream =
          CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
      if (!stream) continue;
      const int result = AM_Manager::LoadAnimGroup(h, i, stream);
      CDataStream::Close(stream);
      if (result == 0) ++g.packages;
    }
  }
}

void LoadCameraPath(const uint8_t* data, size_t size) {
  // Cleared first, so a failed read cannot leave an earlier cutscene's path in force.
  // StartCutscene takes the camera only when this is true.
  g.cameraPath = false;
  if (!theCutsceneCamera || !data || size == 0) return;
  g.cameraPath = theCutsceneCamera->LoadFromBuffer(reinterpret_cast<const char*>(data), size);
}

// The chunks point into bytes, which must live until the loop ends. False only when the file's
// structure or its name list is refused; a subtitle, hierarchy or model that fails is left out and
// the rest carries on.
bool LoadOneFile(const std::vector<uint8_t>& bytes) {
  CutsceneOneFile file;
  if (!ParseCutsceneFile(bytes.data(), bytes.size(), &file, g.name)) return false;
  if (!BuildCutsceneObjects(file.names, &g.objects, g.name)) return false;
  // The parser has enforced the chunk order, so every hierarchy is in place before the first model
  // looks for one.
  for (const CutsceneChunk& c : file.chunks) {
    switch (c.kind) {
      case CutsceneChunkKind::Sub:
        if (ParseCutsceneSubtitles(c.data, c.size, &g.subtitles, g.name)) g.currentSubtitle = 0;
        break;
      case CutsceneChunkKind::Hxd:
        if (LoadHierarchy(c.name.c_str(), c.data, c.size)) g.hierarchies.push_back(c.name);
        break;
      case CutsceneChunkKind::Mxd:
        if (LoadModel(c.name.c_str(), c.data, c.size)) g.models.push_back(c.name);
        break;
      case CutsceneChunkKind::Dat:
        LoadAnimationPackages();
        LoadCameraPath(c.data, c.size);
        break;
    }
  }
  // Without a camera path the packages come after the last model.
  LoadAnimationPackages();
  return true;
}

void LoadSeparateFiles() {
  char entry[kCutsceneNameMax + 8];
  std::vector<uint8_t> bytes;
  std::snprintf(entry, sizeof entry, "%s.INF", g.name);
  std::vector<std::string> names;
  if (ReadEntry(entry, &bytes, kCutsceneLoadBufferBytes) &&
      ParseCutsceneNames(bytes.data(), TextBytes(bytes), &names, g.name))
    BuildCutsceneObjects(names, &g.objects, g.name);
  for (CutsceneObjectInfo& o : g.objects) {
    char model[kCutsceneNameBytes + 8];
    std::snprintf(model, sizeof model, "%s_W.mxd", o.name.c_str());
    // The wide model is used only on a wide screen and when the archive lists it: "chair" tries
    // "chair_W.mxd", then "chair.mxd".
    const bool wide = IsWidescreen() && HasEntry(model);
    if (!wide) std::snprintf(model, sizeof model, "%s.mxd", o.name.c_str());
    if (!HasEntry(model) || !ReadEntry(model, &bytes, kCutsceneLoadBufferBytes)) continue;
    // The hierarchy first, so the model finds it as it is bound.
    char hierarchy[kCutsceneNameMax + kCutsceneNameBytes + 8];
    HierarchyNameFor(model, hierarchy, sizeof hierarchy);
    std::vector<uint8_t> hierarchyBytes;
    bool known = false;
    // Objects that share a model name also share a hierarchy, so one read earlier is not read
    // again.
    for (const std::string& h : g.hierarchies) known = known || h == hierarchy;
    if (!known && ReadEntry(hierarchy, &hierarchyBytes, kCutsceneLoadBufferBytes) &&
        LoadHierarchy(hierarchy, hierarchyBytes.data(), hierarchyBytes.size()))
      g.hierarchies.push_back(hierarchy);
    if (LoadModel(model, bytes.data(), bytes.size())) {
      o.wide = wide;
      g.models.push_back(model);
    }
  }
  LoadAnimationPackages();
  std::snprintf(entry, sizeof entry, "%s.DAT", g.name);
  if (ReadEntry(entry, &bytes, kCutsceneLoadBufferBytes))
    LoadCameraPath(bytes.data(), TextBytes(bytes));
  std::snprintf(entry, sizeof entry, "%s.SUB", g.name);
  if (ReadEntry(entry, &bytes, kCutsceneLoadBufferBytes) &&
      ParseCutsceneSubtitles(bytes.data(), TextBytes(bytes), &g.subtitles, g.name))
    g.currentSubtitle = 0;
}

// The player's double: an object whose name begins "cs_play".
bool IsPlayerObject(const std::string& name) {
  static constexpr char kPrefix[] = "cs_play";
  // The size without the terminator is 7, so shorter names are refused before the loop indexes
  // them. Only the name is lowered, so the prefix itself must be written in lower case.
  if (name.size() < sizeof kPrefix - 1) return false;
  for (size_t i = 0; i + 1 < sizeof kPrefix; ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != kPrefix[i]) return false;
  return true;
}

// The model an object stands for: the player's for the double, else the model
// of the object's name (a wide variant's "_W" dropped); -1 when none is known.
int32_t ObjectModelIndex(const CutsceneObjectInfo& o) {
  if (IsPlayerObject(o.name)) {
    // With no player in the world the double gets -1, and CreateObjects leaves it out.
    const CEntity* player = CWorld::FindPlayerPed();
    return player ? player->modelIndex : -1;
  }
  std::string name = o.name;
  // "chair_W" is looked up as "chair". A name that is just "_W" is kept, so the lookup never gets
  // an empty string from this cut.
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "_W") == 0) name.resize(name.size() - 2);
  int32_t index = -1;
  return CModelInfo::GetModelInfoByName(name.c_str(), &index) ? index : -1;
}

// A cutscene entity for every object whose model is known; an object without
// one is left out, as one whose model does not load.
void CreateObjects() {
  for (size_t i = 0; i < g.objects.size() && g.entityCount < kCutsceneMaxObjects; ++i) {
    CutsceneObjectInfo& o = g.objects[i];
    o.modelIndex = ObjectModelIndex(o);
    if (o.modelIndex < 0) continue;
    CCutsceneObject* e = new CCutsceneObject();
    // A null here means the pool is full. Creation stops, and the entities made so far stay in
    // use.
    if (!e) {
      plat::Log("Cutscene %s: the cutscene object pool is full", g.name);
      return;
    }
    e->SetModelIndex(o.modelIndex, true);
    // The player's double wears the player's clothes, in their cutscene models.
    if (IsPlayerObject(o.name))
      if (CClothingManager* clothing = GetClothingManager()) clothing->BuildPedModel(e);
    // The object index and the entity go into the same slot before the count moves on, so each
    // counted entity has its object.
    g.entityObject[g.entityCount] = static_cast<int32_t>(i);
    g.entities[g.entityCount++] = e;
  }
}

// Where an object stands when the cutscene starts: on the first other ped of
// its model, the double on the player; else where the player stands.
void PlaceObject(CCutsceneObject* e, const CutsceneObjectInfo& o) {
  // The ped pool is searched in slot order and the first match wins. The player is passed over
  // there, so an object that merely shares the player's model is not matched to the player by the
  // search. With no match and no player the entity stays where it was created.
  CEntity* player = CWorld::FindPlayerPed();
  CEntity* at = IsPlayerObject(o.name) ? player : nullptr;
  if (!at) {
    if (CPool* pool = CPools::GetPedPool())
      for (int32_t i = 0; i < pool->GetSize() && !at; ++i) {
        CEntity* ped = static_cast<CEntity*>(pool->GetAt(i));
        if (ped && ped != player && ped->modelIndex == o.modelIndex) at = ped;
      }
  }
  if (!at) at = player;
  if (!at) return;
  const CVector p = at->GetPosition();
  e->SetPositionXYZ(p.x, p.y, p.z);
  e->SetHeading(at->GetHeading());
}

// Whether an entity of the table still holds its slot: a world shut down
// under a loaded cutscene has deleted its entities already.
bool StillLive(const CCutsceneObject* e) {
  CPool* pool = CPools::GetCutSceneObjectPool();
  const int32_t slot = pool && e ? pool->GetIndex(e) : -1;
  // The order of these tests matters: GetFlag reads the entity itself, so the slot must first be
  // shown to hold this pointer.
  return slot >= 0 && pool->GetAt(slot) == e && e->GetFlag(kEfCutsceneObject);
}

void DestroyObjects() {
  for (int32_t i = 0; i < g.entityCount; ++i) {
    if (StillLive(g.entities[i])) {
      // Only entities that StartCutscene added are taken out of the world; a cutscene that was
      // loaded but never started has them outside it. Removal comes before the delete, so the
      // world keeps no pointer to a freed entity.
      if (g.entitiesInWorld) CWorld::Remove(g.entities[i]);
      delete g.entities[i];
    }
    g.entities[i] = nullptr;
  }
  g.entityCount = 0;
  g.entitiesInWorld = false;
}

void HidePlayer(bool hide) {
  CEntity* player = CWorld::FindPlayerPed();
  // Hiding twice changes nothing, since the second call finds the player already invisible and
  // leaves playerHidden as it is.
  if (hide && player && !player->GetFlag(kEfInvisible)) {
    player->SetFlag(kEfInvisible, true);
    g.playerHidden = true;
  } else if (!hide && g.playerHidden) {
    if (player) player->SetFlag(kEfInvisible, false);
    g.playerHidden = false;
  }
}

const char* BaseName(const char* name) {
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  return base;
}

// Cut to 32 bits. Times are taken as unsigned differences of two readings, which stay right when
// the counter wraps.
uint32_t SoundNow() { return static_cast<uint32_t>(cSNDAudioManager::GetElapsedTime()); }

bool FrontEndUp() { return svc::Hud().IsFrontEndActive(); }

cSNDStream* CutsceneSlot() { return cSNDStreamManager::Get().GetSlot(kCutsceneStreamSlot); }

}  // namespace

void CCutsceneMgr::Initialise() {
  // The reset comes first because it replaces all of g, including any directory and controller
  // made before it.
  ResetCutsceneMgrState();
  ScopedMemoryTag tag(MemoryTagName::kAnimation);
  g.directory = std::make_unique<CDirectory>(kCutsceneDirectoryEntries);
  g.directory->ReadDirFile(kCutsDir);
  g.controller = std::make_unique<ActionController>();
  g.controller->BindContext(&g.context);
}

void CCutsceneMgr::Shutdown() {
  // Done while the controller still exists, because the delete stops it.
  DeleteCutsceneData();
  g.directory.reset();
  g.controller.reset();
  s_dataLoaded = 0;
  // PlayStream can set this with no cutscene loaded, and in that case the delete above returns
  // before clearing it.
  s_running = 0;
}

// The bank is a plain pointer to a node. Clearing both fields makes the next StartCutscene look it
// up again.
void CCutsceneMgr::ForgetCutsceneBank() {
  g.bankKnown = false;
  g.bank = nullptr;
}

namespace {
// The cutscene bank, read from its tree file the first time it is missing.
void KnowCutsceneBank() {
  if (g.bankKnown) return;
  g.bank = FindActionNode(kCutsceneBank, nullptr);
  if (!g.bank) {
    LoadActionTreeFile(kCutsceneBankFile, nullptr);
    g.bank = FindActionNode(kCutsceneBank, nullptr);
  }
  // Set even when the bank was not found, so a failed lookup is not repeated at every start until
  // ForgetCutsceneBank.
  g.bankKnown = true;
}
}  // namespace

bool CCutsceneMgr::PlayNode(const char* path, const char* treeFile) {
  if (!path || !*path || !g.controller) return false;
  ActionNode* node = FindActionNode(path, nullptr);
  // The tree file is read only when the path is not known yet; the lookup then runs once more.
  if (!node && treeFile && *treeFile) {
    LoadActionTreeFile(treeFile, nullptr);
    node = FindActionNode(path, nullptr);
  }
  if (!node) return false;
  g.controller->BindContext(&g.context);
  // The node found is not always the one played: SelectPlayable chooses under the context, and
  // null means nothing can play now.
  ActionNode* playable = node->SelectPlayable(&g.context);
  if (!playable) return false;
  g.controller->PlayNode(playable);
  return true;
}

bool CCutsceneMgr::IsPlayingNode() { return g.controller && g.controller->CurrentNode; }

// False only for a missing, empty or overlong name. When files are absent or refused the load
// still completes, with fewer objects, subtitles or models.
bool CCutsceneMgr::LoadCutsceneData(const char* name, bool withSound) {
  if (!name || !*name) return false;
  if (std::strlen(name) > kCutsceneNameMax) {
    plat::Log("Cutscene \"%s\": the name is longer than %zu characters",
              plat::PrintableName(name).c_str(), kCutsceneNameMax);
    return false;
  }
  if (g.loading || s_dataLoaded) DeleteCutsceneData();
  // The cutscene's own files and objects are kept with the animation data.
  ScopedMemoryTag tag(MemoryTagName::kAnimation);
  g.loading = true;
  g.timingStarted = false;
  g.objects.clear();
  g.subtitles.clear();
  ReleaseLoadedAnimation();
  g.hierarchies.clear();
  g.models.clear();
  g.packages = 0;
  g.currentSubtitle = -1;
  // Overwritten only after the earlier cutscene is released, because releasing borrowed
  // hierarchies finds their packages by the old name. It must be set before the reads below, which
  // build entry names, hierarchy names and log lines from it.
  std::snprintf(g.name, sizeof g.name, "%s", name);
  char table[kCutsceneNameMax + 8];
  std::snprintf(table, sizeof table, "%s_SUB", g.name);
  svc::Hud().LoadConversationTable(table);

  char entry[kCutsceneNameMax + 8];
  std::vector<uint8_t> bytes;
  bool oneFile = false;
  // On a wide screen "1-01" tries "1-01_W.CUT", then "1-01.CUT". The separate files are used only
  // when neither is listed, not when a listed one is refused.
  if (IsWidescreen()) {
    std::snprintf(entry, sizeof entry, "%s_W.CUT", g.name);
    oneFile = HasEntry(entry);
  }
  if (!oneFile) {
    std::snprintf(entry, sizeof entry, "%s.CUT", g.name);
    oneFile = HasEntry(entry);
  }
  if (oneFile) {
    // The entry is read whole into the load buffer: one larger is refused.
    if (ReadEntry(entry, &bytes, kCutsceneLoadBufferBytes) && !LoadOneFile(bytes)) {
      // A refused file fails before any chunk is used, so only the names and subtitles need
      // clearing here.
      g.objects.clear();
      g.subtitles.clear();
      g.currentSubtitle = -1;
    }
  } else {
    LoadSeparateFiles();
  }
  g.modelsLoaded = g.models.size() >= g.objects.size();
  s_dataLoaded = 1;
  CreateObjects();
  g.time = 0.0f;
  if (withSound) RequestSound(g.name);
  // The hidden player and the withheld control last until DeleteCutsceneData restores both.
  HidePlayer(true);
  UserInputManager::SetCutsceneControl(false);
  return true;
}

namespace {
// The ambient peds go from round the world's reference point.
constexpr float kAmbientClearRadius = 4000.0f;
constexpr uint8_t kWeaponRequestFlags = 1;

template <class F>
void ForEachCarriedWeapon(F f) {
  // Calls f with the model of each slot that holds one; slots that are null or have a negative
  // model are skipped. Nothing is called without an inventory or its pool.
  const CWeaponInventory* inventory = CWeaponInventory::PlayerInventory();
  const CPool* pool = CPools::GetWeaponInventoryPool();
  if (!inventory || !pool) return;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i)
    if (const CWeaponSlot* slot = inventory->GetSlotAt(i); slot && slot->model >= 0) f(slot->model);
}
}  // namespace

void CCutsceneMgr::DeleteCutsceneData() {
  // These two steps run even when nothing is loaded, since PlayNode can have started the
  // controller by itself.
  s_lighting = 0;
  if (g.controller) g.controller->Stop();
  if (!s_dataLoaded && !g.loading) return;
  // Also clears s_running, so the cutscene no longer counts as running while its parts are taken
  // away.
  StopSound();
  g.loading = false;
  svc::AI().RemoveAmbientPeds(kAmbientClearRadius);
  g.extraCount = 0;
  DestroyObjects();
  g.objects.clear();
  // Needs g.name, which is still this cutscene's, to tell its packages from those of a borrowed
  // hierarchy's other users.
  ReleaseLoadedAnimation();
  g.hierarchies.clear();
  g.models.clear();
  if (g.cameraPath && theCutsceneCamera) theCutsceneCamera->Clear();
  g.cameraPath = false;
  s_dataLoaded = 0;
  HidePlayer(false);
  UserInputManager::SetCutsceneControl(true);
  g.subtitles.clear();
  g.currentSubtitle = -1;
  svc::Hud().UnloadConversationTable();
  // The counterpart of RemoveEverythingBecauseCutsceneDoesntFitInMemory, which lets these models
  // be dropped. They are requested whether or not that ran.
  ForEachCarriedWeapon([](int32_t model) { CStreaming::RequestModel(model, kWeaponRequestFlags); });
  // A cutscene deleted while the front end holds it paused would otherwise leave the time scale at
  // 0.
  if (g.paused) {
    CFrameTimer::Unpause();
    CFrameTimer::m_timeScale = g.savedTimeScale;
    g.paused = false;
  }
  g.everythingRemoved = false;
}

void CCutsceneMgr::RequestSound(const char* name) {
  if (!name) return;
  // Folders are dropped: "speech/1-01" becomes "1-01.rsm".
  g.soundName = std::string(BaseName(name)) + ".rsm";
  g.soundRequested = true;
  // The world falls quiet and the streams are held while the cutscene's stream is prepared.
  cSNDAudioManager::StartCutsceneAudio(g.soundName.c_str(), 1.0f);
}

void CCutsceneMgr::StartCutscene() {
  if (!s_dataLoaded) return;
  // An exact, case-sensitive match, unlike the group names, which ignore case.
  if (std::strcmp(g.name, kLitCutscene) == 0) s_lighting = 1;
  KnowCutsceneBank();
  g.timingStarted = false;
  if (g.cameraPath) {
    TheCamera.SetDesiredController(kCameraSlotCutscene, 0, true, nullptr, 0);
    TheCamera.SetWidescreen(true, false);
  }
  // A second start of the same load neither moves the entities nor adds them to the world again.
  if (!g.entitiesInWorld) {
    for (int32_t i = 0; i < g.entityCount; ++i) {
      PlaceObject(g.entities[i], g.objects[static_cast<size_t>(g.entityObject[i])]);
      CWorld::Add(g.entities[i]);
    }
    g.entitiesInWorld = true;
  }
  g.time = 0.0f;
  s_running = 1;
  if (CPed* player = svc::Peds().PlayerPed()) svc::Peds().SetPedPunishmentPoints(player, 0);
  // Last, so the clock reference is taken once everything stands in place. If PlayStream has
  // already started the sound, its earlier reference is kept.
  StartSound();
}

void CCutsceneMgr::Update() {
  const bool screens = FrontEndUp();
  if (s_running && !screens) {
    // Milliseconds since the sound began. The first step covers all of that time, later ones the
    // difference: calls at 40 and 73 ms step the controller by 0.040 and then 0.033 seconds.
    const uint32_t now = SoundNow() - g.soundStartMs;
    const uint32_t dt = g.timingStarted ? now - g.lastSoundMs : now;
    g.lastSoundMs = now;
    g.timingStarted = true;
    if (g.controller) {
      g.controller->BindContext(&g.context);
      g.controller->Update(static_cast<float>(dt) / 1000.0f);
    }
    // This clock follows the game's frame step, not the audio, so it can differ from lastSoundMs.
    g.time += kTimeStepUnitSeconds * CFrameTimer::m_timeStep;
    ++g.framesRun;
  }
  if ((s_running || g.paused) && screens && !g.paused) {
    CFrameTimer::Pause();
    // Saved before the scale is set to 0. The test on g.paused above keeps a later frame from
    // saving that 0 over the real value.
    g.savedTimeScale = CFrameTimer::m_timeScale;
    CFrameTimer::m_timeScale = 0.0f;
    g.paused = true;
  } else if (g.paused && !screens) {
    // Resuming does not ask for s_running, so a cutscene whose sound was stopped during the pause
    // still gives the time scale back.
    CFrameTimer::Unpause();
    CFrameTimer::Update(false);
    CFrameTimer::m_timeScale = g.savedTimeScale;
    g.paused = false;
  }
}

int32_t CCutsceneMgr::GetTimeMs() { return static_cast<int32_t>(g.time * 1000.0f); }

void CCutsceneMgr::GetCurrentSubtitle() {
  if (!s_running || g.subtitles.empty() || g.currentSubtitle < 0) return;
  if (!CPreferences::s_record.subtitles && cSNDAudioManager::SpeechDisabled()) return;
  ShowSubtitleAt(SoundNow() - g.soundStartMs);
}

const char* CCutsceneMgr::ShowSubtitleAt(uint32_t soundMs) {
  if (g.subtitles.empty() || g.currentSubtitle < 0) return nullptr;
  // 2500 ms is 2.5 seconds, frame 75 at 30 frames a second.
  const int32_t frame = static_cast<int32_t>(static_cast<float>(soundMs) / 1000.0f *
                                             kCutsceneSubtitleFramesPerSecond);
  const int32_t count = static_cast<int32_t>(g.subtitles.size());
  // Moves on by at most one record a call and never back, so records must be in time order. After
  // a jump in time it catches up over several calls. A zero record is passed from frame 1 on.
  if (g.currentSubtitle < count && frame > g.subtitles[g.currentSubtitle].endFrame)
    ++g.currentSubtitle;
  if (g.currentSubtitle >= count) return nullptr;
  const CutsceneSubtitle& s = g.subtitles[g.currentSubtitle];
  // Both ends are included: a record from 30 to 90 shows on frames 30 and 90. An empty key shows
  // nothing.
  if (frame < s.startFrame || frame > s.endFrame || !s.key[0]) return nullptr;
  svc::Hud().PostTextLine(0, s.key);
  // A line is posted on every call while it lasts, but counted once.
  if (g.lastShown != g.currentSubtitle) {
    g.lastShown = g.currentSubtitle;
    ++g.subtitlesShown;
  }
  return s.key;
}

void CCutsceneMgr::StartSound() {
  // A second call must not move soundStartMs, or the subtitles and the controller would jump back
  // in time.
  if (g.soundStarted) return;
  // The stream requested earlier has been held until now. Without a slot or a request the clock
  // still starts, so a silent cutscene runs too.
  if (cSNDStream* slot = CutsceneSlot(); slot && g.soundRequested) slot->AllowStart();
  // The cutscene plays against the audio clock from here.
  g.soundStartMs = SoundNow();
  g.soundStarted = true;
  s_running = 1;
}

void CCutsceneMgr::StopSound() {
  if (cSNDStream* slot = CutsceneSlot(); slot && g.soundStarted && !slot->IsIdle())
    cSNDStreamManager::Get().StopSlot(kCutsceneStreamSlot);
  // Tested apart from the slot, so sound that was requested but never started also has its audio
  // state ended.
  if (cSNDAudioManager::CutsceneAudio()) cSNDAudioManager::EndCutsceneAudio();
  s_running = 0;
  g.soundRequested = g.soundStarted = false;
}

bool CCutsceneMgr::PlayStream(const char* name, float volume, int32_t /*option*/) {
  cSNDStream* slot = CutsceneSlot();
  const uint32_t start = plat::TickMs();
  // Blocks the caller until the slot is idle or the wait runs out. The audio manager is updated
  // inside the loop so that the stream can finish while the game's own loop stands still. A
  // timeout returns before any state has changed.
  while (slot && !slot->IsIdle()) {
    if (plat::TickMs() - start >= kCutsceneStreamWaitMs) {
      plat::Log("Cutscene %s: the stream slot stayed busy for %u ms; \"%s\" not started", g.name,
                kCutsceneStreamWaitMs, name ? plat::PrintableName(name).c_str() : "");
      return false;
    }
    cSNDAudioManager::Update();
    plat::SleepMs(kCutsceneStreamPollMs);
  }
  if (name && *name)
    cSNDStreamManager::Get().PreloadOnSlot(name, volume, kCutsceneStreamSlot, false);
  // Unlike StartSound, each call takes a new reference, even when the name is empty and no stream
  // is loaded.
  g.soundStartMs = SoundNow();
  g.soundStarted = true;
  s_running = 1;
  return true;
}

void CCutsceneMgr::AddExtraEntity(CEntity* entity) {
  // Entities past the limit are ignored. The list does not own its entities: DeleteCutsceneData
  // only sets the count back to 0.
  if (g.extraCount < kCutsceneMaxExtraEntities) g.extra[g.extraCount++] = entity;
}
int32_t CCutsceneMgr::GetExtraEntityCount() { return g.extraCount; }
CEntity* CCutsceneMgr::GetExtraEntity(int32_t index) {
  return index >= 0 && index < g.extraCount ? g.extra[index] : nullptr;
}

CEntity* CCutsceneMgr::FindPlayerObject() {
  if (!g.loading) return nullptr;
  // Searched from the end, so with several doubles the one created last is returned.
  for (int32_t i = g.entityCount - 1; i >= 0; --i)
    if (IsPlayerObject(g.objects[static_cast<size_t>(g.entityObject[i])].name))
      return g.entities[i];
  return nullptr;
}

void* CCutsceneMgr::FindObjectModel(HashID key, HashID wideKey) {
  for (int32_t i = 0; i < g.entityCount; ++i) {
    const HashID k =
        ComputeNameHash(g.objects[static_cast<size_t>(g.entityObject[i])].name.c_str());
    // Either spelling of the name matches, but a key of 0 finds nothing even when wideKey is
    // given.
    if (key != 0 && (k == key || k == wideKey)) return g.entities[i]->animModel;
  }
  return nullptr;
}

int32_t CCutsceneMgr::GetEntityCount() { return g.entityCount; }
CEntity* CCutsceneMgr::GetEntity(int32_t index) {
  return index >= 0 && index < g.entityCount ? g.entities[index] : nullptr;
}

void CCutsceneMgr::StepExtraEntity(CEntity* entity, float seconds) {
  // The cast below is valid only for this entity type, so others are turned away first.
  if (!entity || entity->GetType() != kEntityTypePropAnim) return;
  auto* prop = static_cast<CPropAnim*>(entity);
  prop->BindActionContext();
  if (prop->controller) prop->controller->Update(seconds);
}

void CCutsceneMgr::RemoveEverythingBecauseCutsceneDoesntFitInMemory() {
  // Runs once for each cutscene, until DeleteCutsceneData clears the flag.
  if (g.everythingRemoved) return;
  svc::AI().RemoveAmbientPeds(kAmbientClearRadius);
  g.everythingRemoved = true;
  ForEachCarriedWeapon([](int32_t model) { CStreaming::SetModelDeletable(model); });
}

void CCutsceneMgr::RenderOverlay() { GetCurrentSubtitle(); }

bool CCutsceneMgr::IsLoading() { return g.loading; }

const char* CCutsceneMgr::GetName() { return g.name; }
const std::vector<CutsceneObjectInfo>& CCutsceneMgr::GetObjects() { return g.objects; }
const std::vector<CutsceneSubtitle>& CCutsceneMgr::GetSubtitles() { return g.subtitles; }
int32_t CCutsceneMgr::GetCurrentSubtitleIndex() { return g.currentSubtitle; }
int32_t CCutsceneMgr::GetHierarchyCount() { return static_cast<int32_t>(g.hierarchies.size()); }
int32_t CCutsceneMgr::GetPackageCount() { return g.packages; }
int32_t CCutsceneMgr::GetModelCount() { return static_cast<int32_t>(g.models.size()); }
AM_Model* CCutsceneMgr::GetLoadedModel(int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(g.loadedModels.size())
             ? g.loadedModels[static_cast<size_t>(index)]
             : nullptr;
}
bool CCutsceneMgr::HasCameraPath() { return g.cameraPath; }
bool CCutsceneMgr::IsPaused() { return g.paused; }
float CCutsceneMgr::GetCutsceneTime() { return g.time; }
// The value at the last Update that ran the cutscene, not a fresh reading of the audio clock.
uint32_t CCutsceneMgr::GetSoundTimeMs() { return g.lastSoundMs; }
int32_t CCutsceneMgr::FramesRun() { return g.framesRun; }
int32_t CCutsceneMgr::SubtitlesShown() { return g.subtitlesShown; }

uint64_t CCutsceneMgr::Hash(uint64_t h) {
  const auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      // An FNV-1a step for each byte, low byte first, so the result does not depend on the
      // machine's byte order.
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 0x100000001b3ull;
    }
  };
  mix(s_dataLoaded);
  mix(s_running);
  mix(s_lighting);
  mix(static_cast<uint32_t>(g.objects.size()));
  mix(static_cast<uint32_t>(g.subtitles.size()));
  mix(static_cast<uint32_t>(g.currentSubtitle));
  mix(static_cast<uint32_t>(g.framesRun));
  mix(static_cast<uint32_t>(g.entityCount));
  mix(static_cast<uint32_t>(g.packages));
  for (int32_t i = 0; i < g.entityCount; ++i) {
    // Reads each entity directly, so the entities must still exist. The position's bits are mixed
    // unrounded: the smallest change, even 0 to -0, gives another hash.
    const CVector p = g.entities[i]->GetPosition();
    uint32_t b[3];
    std::memcpy(b, &p, sizeof b);
    for (uint32_t v : b) mix(v);
  }
  uint32_t bits;
  std::memcpy(&bits, &g.time, sizeof bits);
  mix(bits);
  return h;
}

// The entities are not deleted: a reset comes with the pools' own.
void ResetCutsceneMgrState() {
  // Loaded models and hierarchies are dropped in the same way, without being unloaded;
  // DeleteCutsceneData is the call that gives them back.
  g = State{};
  CCutsceneMgr::s_dataLoaded = CCutsceneMgr::s_allowsFrontEnd = 0;
  CCutsceneMgr::s_forbidsCarGenerators = 0;
  CCutsceneMgr::s_running = CCutsceneMgr::s_lighting = 0;
}
