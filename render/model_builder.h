#pragma once
// Turns a streamed model's node tree into a clump: picks the root node by the
// model's kind, builds a skeleton and a frame for every bone node, wraps the
// tree in one atomic and prepares its geometry; and, every frame a model is
// drawn, copies the skeleton's joint transforms into its bone palettes.
#include <cstdint>

#include "render/geometry_params.h"

class NiAVObject;
class NiGeometry;
class NiNode;
class RwClumpModel;
class RwMeshInstance;
namespace rw {
struct AM_Hierarchy;
}

// How a model's root node is chosen, by the folder it comes from.
enum ModelKind : int32_t {
  kModelKindPeds = 0,
  kModelKindVehicles = 1,
  kModelKindWprops = 2,
  kModelKindCuts = 3,
  kModelKindEmpty = 4,
  kModelKindAccessory = 5,
  kModelKindClothing = 6,
  kModelKindObjects = 7,
  kModelKindOther = 8,
};

// Null for a null model root.
RwClumpModel* BuildClumpFromModel(NiNode* modelRoot, int32_t modelIndex, int32_t kind,
                                  const char* name);
RwClumpModel* CreateEmptyClump(int32_t modelIndex);
// A simple model's template: one atomic on a frame of its own whose object is
// the scene's first object, its materials prepared as a clump's are. Null
// for a null object.
RwMeshInstance* BuildAtomicFromModel(NiAVObject* object, int32_t modelIndex, const char* name);
// The root node a model of that kind is built from (the model root when none
// is found). Peds and clothing lose their "Root Footsteps" node here.
NiNode* FindModelRootNode(NiNode* modelRoot, int32_t kind, const char* name);
// Depth first, the object before its children; exact compares case-sensitively.
NiAVObject* FindNodeByName(NiAVObject* root, const char* name, bool exact);
bool HasSkinInstance(const NiAVObject* object);
void PrepareModelMaterials(NiAVObject* root, rw::AM_Hierarchy* hierarchy, bool flagA, bool flagB);
// The "BoneIdx" map of a skinned geometry against the skeleton's node names.
void BuildBoneIndexMap(NiGeometry* geometry, const rw::AM_Hierarchy* hierarchy);
void UpdateSkinPalette(NiGeometry* geometry, const rw::AM_Hierarchy* hierarchy);
void ApplySkeletonToClump(RwClumpModel* clump);
// The skinned geometry below `object` maps its bones onto the clump's
// skeleton (found as ApplySkeletonToClump finds it) by joint name.
void BindSkinsToClump(NiAVObject* object, RwClumpModel* clump);

// The skeletons of built models.
constexpr int32_t kBuiltHierarchyFlags = 0x3000;
