/*
 * Turns scene data, from a streamed buffer or a named file, into the objects that models are drawn
 * with. ConvertStreamedModel loads a buffer, derives a category and short name from the model's
 * description path and offers the root to the render service; when the service does not handle the
 * model, GiveModelEmptyTemplate supplies a bare one. LoadSceneFileClump works apart from the model
 * table and returns a clump built around the file's first object. Both hand the texture palette to
 * the stream before they load.
 */
#include "world/models/model_scene_loader.h"

#include <cstring>
#include <strings.h>

#include "app/core/memory_heap.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"
#include "services/animation_service.h"
#include "services/render_service.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

namespace {

// Finds part anywhere in text, ignoring case. The comparison stops at the end of text, so a part
// longer than what remains simply does not match.
bool Contains(const char* text, const char* part) {
  const size_t n = std::strlen(part);
  for (const char* p = text; *p; ++p)
    if (strncasecmp(p, part, n) == 0) return true;
  return false;
}

// Walks from the object's own class up through its parents, so a subclass of className matches as
// well; a null object does not.
bool IsKindOfClass(const NiObject* object, const char* className) {
  if (!object) return false;
  for (const NiClassRecord* r = object->GetClassRecord(); r; r = r->GetParent())
    if (std::strcmp(r->GetName(), className) == 0) return true;
  return false;
}

void UsePalette(NiStream& stream) {
  if (NiTexturePalette* palette = svc::Render().TexturePalette()) stream.SetTexturePalette(palette);
}

}  // namespace

// The first match wins, so the order of the tests matters: a path holding both "Cuts" and "Peds"
// is a cuts model. Matches are substrings in any case, not whole folder names.
int32_t ModelCategoryFromPath(const char* path) {
  if (!path) return kModelCategoryOther;
  static const char* const kCarnivalPeople[] = {
      "WPROPS\\CARNI01",   "WPROPS\\CARNI02",   "WPROPS\\CARNI03",   "WPROPS\\CARNIKID1",
      "WPROPS\\CARNIKID2", "WPROPS\\CARNIKID3", "WPROPS\\CARNIPINKY"};
  if (Contains(path, "Cuts")) return kModelCategoryCuts;
  if (Contains(path, "Peds")) return kModelCategoryPeds;
  if (Contains(path, "Vehicles")) return kModelCategoryVehicles;
  if (Contains(path, "Wprops")) {
    // These props are people and go with the peds, so they must be tested before the general
    // Wprops answer.
    for (const char* person : kCarnivalPeople)
      if (Contains(path, person)) return kModelCategoryPeds;
    return kModelCategoryWprops;
  }
  if (Contains(path, "Accssory")) return kModelCategoryAccessories;
  if (Contains(path, "Clothing")) return kModelCategoryClothing;
  if (Contains(path, "Objects")) return kModelCategoryObjects;
  return kModelCategoryOther;
}

// The result points into path and lives no longer than it does. "Peds\\a" gives "a"; a path with
// no backslash comes back whole.
const char* ModelShortName(const char* path) {
  if (!path) return "";
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

namespace {
// A running total over the buffers ConvertStreamedModel has loaded; files read by
// LoadSceneFileClump do not add to it.
uint32_t g_sceneObjectsLoaded = 0;
constexpr const char* kSceneObjectClasses[] = {"NiSwitchNode",
                                               "NiLODNode",
                                               "NiRangeLODData",
                                               "NiScreenLODData",
                                               "NiSortAdjustNode",
                                               "NiBSPNode",
                                               "NiBillboardNode",
                                               "NiTriStrips",
                                               "NiTriStripsData",
                                               "NiTriShapeDynamicData",
                                               "NiVectorExtraData",
                                               "NiStringsExtraData",
                                               "NiSwitchStringExtraData",
                                               "NiVertWeightsExtraData",
                                               "NiDitherProperty",
                                               "NiShadeProperty",
                                               "NiSpecularProperty",
                                               "NiWireframeProperty",
                                               "NiDirectionalLight",
                                               "NiParticles",
                                               "NiParticlesData",
                                               "NiAlphaAccumulator",
                                               "NiAdditionalGeometryData",
                                               "NiSkinData",
                                               "NiPersistentSrcTextureRendererData"};
// Names must match exactly here, unlike in IsKindOfClass: a class merely derived from a listed one
// is not counted.
uint32_t CountSceneObjects(const NiStream& stream) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < stream.GetLoadedClassCount(); ++i)
    for (const char* name : kSceneObjectClasses)
      if (std::strcmp(stream.GetLoadedClass(i)->GetName(), name) == 0) ++n;
  return n;
}
}  // namespace

uint32_t StreamedSceneObjectsLoaded() { return g_sceneObjectsLoaded; }

// Returns false without touching the model's template when the record is missing or the bytes do
// not load. Otherwise the result is the service's verdict, or that of the empty template.
bool ConvertStreamedModel(const uint8_t* data, uint32_t size, int32_t modelIndex) {
  CBaseModelInfo* model = CModelInfo::GetModelInfo(modelIndex);
  if (!model) {
    plat::Log("ConvertStreamedModel: model %d has no record", modelIndex);
    return false;
  }
  NiStream stream;
  UsePalette(stream);
  bool loaded;
  {
    // The inner block ends the memory tag right after loading, so later allocations are not booked
    // under it; `loaded` is declared outside to outlast it.
    ScopedMemoryTag tag(MemoryTagName::kModelScenes);
    loaded = data && stream.LoadFromBuffer(data, size);
  }
  if (!loaded) {
    // An empty template in place of a damaged file would hide the fault.
    plat::Log("ConvertStreamedModel: model %d: %s", modelIndex,
              stream.GetErrorMessage() ? stream.GetErrorMessage() : "no bytes");
    return false;
  }
  g_sceneObjectsLoaded += CountSceneObjects(stream);
  const char* path = svc::Animation().ModelDescriptionPath(modelIndex);
  if (!path) path = model->kind == kModelInfoCloth ? "Clothing" : "NULL";
  const int32_t category = ModelCategoryFromPath(path);
  NiObject* first = stream.GetObjectAt(0);
  // A first object that is not a node becomes a null root, and the service is still asked with it.
  NiObject* root = IsKindOfClass(first, "NiNode") ? first : nullptr;
  bool taken = false;
  // Two answers come back: the return value says whether the service dealt with the model, and
  // `taken` whether it accepted the template. Only the first being false leads to the empty one.
  if (svc::Render().GiveModelTemplate(modelIndex, root, category, ModelShortName(path), taken))
    return taken;
  return GiveModelEmptyTemplate(modelIndex);
}

RwClumpModel* LoadSceneFileClump(const char* fileName) {
  if (!fileName) return nullptr;
  NiStream stream;
  UsePalette(stream);
  {
    ScopedMemoryTag tag(MemoryTagName::kModelScenes);
    // The engine's file layer resolves data names itself.
    if (!stream.Load(fileName)) {
      plat::Log("LoadSceneFileClump: '%s' does not load", fileName);
      return nullptr;
    }
  }
  RwClumpModel* clump = RwClumpModel::Create();
  if (!clump) return nullptr;
  RwClumpModel::SetFrame(clump, RwTransformFrame::Create());
  RwTransformFrame* root = RwBaseObject::GetFrame(clump);
  // The atomic hangs on a child frame, not on the clump's root: an existing first child is used,
  // otherwise one is added below. Without a root, frame stays null.
  RwTransformFrame* frame = root && !root->children.empty() ? root->children.front() : nullptr;
  if (!frame && root) {
    frame = RwTransformFrame::Create();
    RwTransformFrame::AddChild(root, frame);
  }
  RwMeshInstance* atomic;
  {
    ScopedMemoryTag tag(MemoryTagName::kSceneAtomics);
    atomic = RwClumpModel::CreateAtomic(clump, frame);
  }
  NiObject* first = stream.GetObjectCount() ? stream.GetObjectAt(0) : nullptr;
  // The class check is what makes the cast valid, as NiGeometry derives from NiAVObject. Any other
  // first object leaves the atomic without one, and the clump is still returned.
  if (atomic && IsKindOfClass(first, "NiGeometry"))
    RwMeshInstance::SetObject(atomic, static_cast<NiAVObject*>(first));
  // Done last, once the object is attached, so that the frame's next update takes it in.
  if (frame) RwTransformFrame::MarkDirty(frame);
  return clump;
}

// Gives the model a template with a frame but no geometry. The kind decides the cast: simple and
// time records take a single atomic, all other kinds a clump, so a new kind must fit one of these
// two classes.
bool GiveModelEmptyTemplate(int32_t modelIndex) {
  if (modelIndex < 0 || modelIndex >= kNumModelInfos) return false;
  CBaseModelInfo* m = CModelInfo::GetModelInfo(modelIndex);
  if (!m) return false;
  if (m->kind == kModelInfoSimple || m->kind == kModelInfoTime) {
    RwMeshInstance* atomic = RwMeshInstance::Create();
    RwBaseObject::AttachToFrame(atomic, RwTransformFrame::Create());
    // The frame was created just for this atomic, so the atomic is marked as its owner.
    atomic->ownsFrame = 1;
    static_cast<CSimpleModelInfo*>(m)->SetAtomic(atomic);
    return true;
  }
  RwClumpModel* empty = RwClumpModel::Create();
  RwClumpModel::SetFrame(empty, RwTransformFrame::Create());
  static_cast<CClumpModelInfo*>(m)->SetClump(empty, false);
  return true;
}
