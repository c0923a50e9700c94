/*
 * Builds small scenes in memory from engine objects and returns them as file bytes through
 * SceneFileBytes. The helpers make key data, clips, nodes and triangles; each builder wires them
 * together and passes its top objects to the writer. Top objects are held by NiPointer until the
 * bytes are made, while the rest hang from them as children, properties, controllers or
 * interpolators. Order matters in places, as a curve needs its keys before its length table and a
 * sequence must be added before it can be removed.
 */
#include "tools/lib/sequence_scene.h"

#include "engine/animation/ni_bone_lod_controller.h"
#include "engine/animation/ni_controller_manager.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_look_at_interpolator.h"
#include "engine/animation/ni_path_controllers.h"
#include "engine/animation/ni_path_interpolator.h"
#include "engine/animation/ni_property_controllers.h"
#include "engine/animation/ni_transform_controller.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_tri_shape.h"
#include "tools/lib/animated_scene.h"
#include "tools/lib/scene_bytes.h"

namespace {

NiTransformInterpolator* Slide(float distance) {
  return new NiTransformInterpolator(BuildWalkKeys(distance));
}

// The three keys span 0 to 1, the same range Clip sets as its key times, with the caller's text
// halfway. The array passes to ReplaceKeys and is not deleted here.
NiTextKeyExtraData* Keys(const char* middle) {
  auto* keys = new NiTextKey[3];
  keys[0] = {0.0f, "start"};
  keys[1] = {0.5f, middle};
  keys[2] = {1.0f, "end"};
  auto* data = new NiTextKeyExtraData;
  data->ReplaceKeys(keys, 3);
  return data;
}

// Gives every named bone its own interpolator over the same distance. Bones are tagged by name and
// not by pointer, so a clip can be built without a skeleton and can name a node that does not
// exist.
NiControllerSequence* Clip(const char* name, std::initializer_list<const char*> bones,
                           float distance, const char* middleKey) {
  auto* s = new NiControllerSequence(NiFixedString(name), uint32_t(bones.size()), 2);
  for (const char* bone : bones) {
    NiControllerSequence::ItemTag tag;
    tag.m_kAVObjectName = bone;
    tag.m_kCtlrType = "NiTransformController";
    s->AddInterpolator(Slide(distance), tag);
  }
  s->SetKeyTimes(0, 1);
  s->SetTextKeys(Keys(middleKey));
  return s;
}

NiNode* Bone(const char* name) {
  auto* node = new NiNode;
  node->SetName(name);
  return node;
}

// A right triangle in the z = 0 plane with its corner at x; x = 1 gives (1,0,0), (2,0,0) and
// (1,1,0). Both arrays come from NiMemAlloc and pass to the shape data, so they are not freed
// here. There are no normals, colours or texture coordinates.
NiTriShape* Triangle(const char* name, float x) {
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3));
  v[0] = NiPoint3(x, 0, 0);
  v[1] = NiPoint3(x + 1, 0, 0);
  v[2] = NiPoint3(x, 1, 0);
  auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 3));
  for (uint16_t i = 0; i < 3; ++i) list[i] = i;
  auto* data = new NiTriShapeData;
  data->Replace(3, v, nullptr, nullptr, nullptr, 0, 0);
  data->ReplaceTriangles(1, list);
  auto* shape = new NiTriShape(data);
  shape->SetName(name);
  return shape;
}

template <class Data, class Key, class Value>
Data* LinearKeys(NiKeyContent content, std::initializer_list<std::pair<float, Value>> keys) {
  // The operation row for this content and LINEAR supplies both the allocator and the key size, so
  // the array matches the type given to ReplaceKeys. Key must be the linear key class of the same
  // content.
  const NiKeyOperations& row = NiKeyOperationTable::Row(content, NiKeyType::LINEAR);
  NiKey* array = row.NewArray(uint32_t(keys.size()));
  uint32_t i = 0;
  for (const auto& [time, value] : keys) {
    // The array is typed as the base NiKey, whose size is not that of the real key, so elements
    // are reached by the row's KeySize and not by plain indexing.
    auto* k = NiKeyAt<Key>(array, i++, row.KeySize);
    k->m_fTime = time;
    k->m_kValue = value;
  }
  auto* data = new Data;
  data->ReplaceKeys(array, uint32_t(keys.size()), NiKeyType::LINEAR);
  return data;
}

NiPosData* Path(std::initializer_list<std::pair<float, NiPoint3>> keys) {
  return LinearKeys<NiPosData, NiPosKey>(NiKeyContent::POS, keys);
}

// Two linear keys for the progress along a path. Only key 1 is written, to value 1 at time 1; key
// 0 keeps what NewArray gave it.
NiFloatData* Pace() {
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType::LINEAR);
  NiKey* array = row.NewArray(2);
  NiKeyAt<NiFloatKey>(array, 1, row.KeySize)->m_fTime = 1;
  NiKeyAt<NiFloatKey>(array, 1, row.KeySize)->m_fValue = 1;
  auto* data = new NiFloatData;
  data->ReplaceKeys(array, 2, NiKeyType::LINEAR);
  return data;
}

}  // namespace

std::vector<uint8_t> BuildSequenceSceneBytes() {
  NiPointer<NiNode> root = Bone("root");
  NiNode* hips = Bone("Bip01");
  NiNode* arm = Bone("Bip01 Arm");
  root->AttachChild(hips);
  hips->AttachChild(arm);
  auto* manager = new NiControllerManager(root, true);
  NiPointer<NiControllerSequence> walk = Clip("walk", {"Bip01", "Bip01 Arm"}, 2, "morph:step");
  NiPointer<NiControllerSequence> gone = Clip("gone", {"Bip01"}, 1, "hit");
  // No node in this scene is called "missing", so the clip carries one tag without a target beside
  // one that has it.
  NiPointer<NiControllerSequence> wave = Clip("wave", {"Bip01 Arm", "missing"}, 1, "hit");
  manager->AddSequence(walk);
  manager->AddSequence(gone);
  manager->AddSequence(wave);
  // Removing it only after "wave" has been added is what leaves the gap between the two remaining
  // sequences. The NiPointer keeps the removed clip alive until the function ends.
  manager->RemoveSequence(gone);
  return SceneFileBytes({root});
}

std::vector<uint8_t> BuildSequenceClipBytes() {
  NiPointer<NiControllerSequence> walk = Clip("walk", {"Bip01", "Bip01 Arm"}, 2, "morph:step");
  NiPointer<NiControllerSequence> run = Clip("run", {"Bip01"}, 4, "morph:step");
  // With frequency 2 the key range of 0 to 1 passes in half a second; together with CLAMP this
  // sets the second clip apart from the first.
  run->SetFrequency(2);
  run->SetCycleType(NiControllerSequence::CLAMP);
  return SceneFileBytes({walk, run});
}

std::vector<uint8_t> BuildPropertyControllerSceneBytes() {
  NiPointer<NiNode> node = Bone("lamp");
  auto* material = new NiMaterialProperty;
  auto* textures = new NiTexturingProperty;
  // The base map has no texture, but it must exist before the scroll controller below, which is
  // given the result of GetBaseMap.
  textures->SetBaseMap(new NiTexturingProperty::Map(nullptr, 0));
  node->AddProperty(material);
  node->AddProperty(textures);
  auto* vis = new NiVisController;
  vis->SetInterpolator(new NiBoolInterpolator(false));
  vis->SetTarget(node);
  auto* colour = new NiMaterialColorController;
  colour->SetField(NiMaterialColorController::SELF_ILLUM);
  colour->SetInterpolator(new NiPoint3Interpolator(NiPoint3(1, 0.5f, 0)));
  colour->SetTarget(material);
  auto* alpha = new NiAlphaController;
  alpha->SetInterpolator(new NiFloatInterpolator(0.5f));
  alpha->SetTarget(material);
  // The property and its map go in through the constructor, which is why this controller has no
  // SetTarget call like the others.
  auto* scroll = new NiTextureTransformController(textures, textures->GetBaseMap(),
                                                  NiTextureTransformController::TT_TRANSLATE_V);
  scroll->SetInterpolator(new NiFloatInterpolator(0.25f));
  auto* flip = new NiFlipController;
  flip->SetTextureAt(0, new NiSourceTexture);
  // Index 1 is skipped, so the texture list has a hole. The constant 2 given to the interpolator
  // matches this last filled index.
  flip->SetTextureAt(2, new NiSourceTexture);
  flip->SetInterpolator(new NiFloatInterpolator(2));
  flip->SetTarget(textures);
  return SceneFileBytes({node});
}

std::vector<uint8_t> BuildRigControllerSceneBytes() {
  NiPointer<NiNode> rig = Bone("rig");
  auto* lamp = new NiPointLight;
  lamp->SetName("lamp");
  rig->AttachChild(lamp);
  auto* colour = new NiLightColorController;
  colour->SetAmbient(true);
  colour->SetInterpolator(new NiPoint3Interpolator(NiPoint3(1, 0.5f, 0)));
  colour->SetTarget(lamp);
  auto* dimmer = new NiLightDimmerController;
  dimmer->SetInterpolator(new NiFloatInterpolator(0.5f));
  dimmer->SetTarget(lamp);

  // Two levels: the second stops the hip's group and shows the low shape.
  auto* lod = new NiBoneLODController;
  const char* bones[2] = {"hip", "knee"};
  // Pass 0 puts "hip" and "high" in group 0, pass 1 puts "knee" and "low" in group 1. Using g as
  // the x offset sets the second triangle one unit beside the first. Bones and shapes are also
  // attached to the rig, so the controller refers to nodes within its own scene.
  for (uint32_t g = 0; g < 2; ++g) {
    NiNode* bone = Bone(bones[g]);
    rig->AttachChild(bone);
    lod->AddBone(g, bone);
    NiTriShape* shape = Triangle(g ? "low" : "high", float(g));
    rig->AttachChild(shape);
    lod->AddSkinShape(g, shape, new NiSkinInstance);
    lod->AddShape(shape);
  }
  lod->SetNumberOfLODs(2);
  lod->SetTarget(rig);
  // The level is chosen last, when the groups, the level count and the target are already in
  // place.
  lod->SetLOD(1);

  NiNode* walker = Bone("walker");
  NiNode* watcher = Bone("watcher");
  rig->AttachChild(walker);
  rig->AttachChild(watcher);
  auto* path = new NiPathController;
  path->SetPathFlags(NiPathCurve::PATH_FOLLOW | NiPathCurve::PATH_CONSTANT_SPEED |
                     NiPathCurve::PATH_BANK);
  // Both legs are 5 units long: (3,4,0) is 5 from the origin and (3,4,5) is 5 further on. The
  // whole path is 10, with the corner exactly halfway.
  path->SetPathData(Path({{0, {0, 0, 0}}, {1, {3, 4, 0}}, {2, {3, 4, 5}}}));
  path->SetPctData(Pace());
  // The table is measured from the position keys, so this must come after SetPathData.
  path->GetCurve().ComputeArcLengthTable();
  path->GetCurve().m_fMaxBankAngle = 0.25f;
  path->SetTarget(walker);
  auto* look = new NiLookAtController;
  // The axis is shifted up by one bit because the lowest bit of the flags holds FLIP.
  look->SetLookAtFlags(NiLookAtInterpolator::FLIP | (NiLookAtInterpolator::Z << 1));
  look->SetLookAt(walker);
  look->SetTarget(watcher);

  auto* follow = new NiTransformController;
  auto* along = new NiPathInterpolator(Path({{0, {0, 0, 0}}, {1, {1, 1, 1}}}), Pace());
  // Here the length table is not computed as it was for the path controller; the stale flag goes
  // into the file with the curve instead.
  along->SetPathFlags(NiPathCurve::PATH_TABLE_STALE | NiPathCurve::PATH_NO_WRAP |
                      NiPathCurve::PATH_FOLLOW | NiPathCurve::PATH_CURVE_FRAME);
  along->GetCurve().m_fSmoothing = 0.1f;
  along->GetCurve().m_sFollowAxis = 1;
  follow->SetInterpolator(along);
  // The lamp already has the colour and dimmer controllers, so this one joins a chain on the same
  // object. The rig likewise gets its look-at transform besides the level-of-detail controller.
  follow->SetTarget(lamp);
  auto* turn = new NiTransformController;
  auto* towards = new NiLookAtInterpolator(walker, NiLookAtInterpolator::Y, false);
  // Roll and scale get constant interpolators of their own, 0.5 and 1.5, while no translation
  // source is set.
  towards->SetRollSource(new NiFloatInterpolator(0.5f));
  towards->SetScaleSource(new NiFloatInterpolator(1.5f));
  turn->SetInterpolator(towards);
  turn->SetTarget(rig);
  return SceneFileBytes({rig});
}
