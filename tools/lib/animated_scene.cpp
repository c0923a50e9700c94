/*
 * Builds a small scene graph in memory and returns it as scene-file bytes. Ramp and BuildWalkKeys
 * supply two-key linear data, which goes into interpolators, then into blends or controllers, and
 * SetTarget hooks the controllers onto nodes. Key times and the controllers given a range both run
 * from 0 to 1, so one loop plays a curve once. Blends are normalised after their last interpolator
 * is added and before the bytes are written.
 */
#include "tools/lib/animated_scene.h"

#include "engine/animation/ni_blend_accum_transform_interpolator.h"
#include "engine/animation/ni_blend_interpolator.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_transform_controller.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "tools/lib/scene_bytes.h"

namespace {

// Keys are reached through NiKeyAt with the row's KeySize because the array is held as a base
// NiKey pointer: plain indexing would step by the size of NiKey, not of a float key.
NiFloatData* Ramp(float from, float to) {
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType::LINEAR);
  NiKey* keys = row.NewArray(2);
  NiKeyAt<NiFloatKey>(keys, 0, row.KeySize)->m_fTime = 0;
  NiKeyAt<NiFloatKey>(keys, 0, row.KeySize)->m_fValue = from;
  NiKeyAt<NiFloatKey>(keys, 1, row.KeySize)->m_fTime = 1;
  NiKeyAt<NiFloatKey>(keys, 1, row.KeySize)->m_fValue = to;
  auto* data = new NiFloatData;
  data->ReplaceKeys(keys, 2, NiKeyType::LINEAR);
  return data;
}

NiNode* Bone(const char* name) {
  auto* node = new NiNode;
  node->SetName(name);
  return node;
}

// Loops over 0..1, the span on which Ramp and BuildWalkKeys place their keys.
void Range(NiTimeController* c) {
  c->SetBeginKeyTime(0);
  c->SetEndKeyTime(1);
  c->SetCycleType(NiTimeController::LOOP);
}

}  // namespace

NiTransformData* BuildWalkKeys(float distance) {
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::POS, NiKeyType::LINEAR);
  NiKey* keys = row.NewArray(2);
  NiKeyAt<NiPosKey>(keys, 0, row.KeySize)->m_fTime = 0;
  NiKeyAt<NiPosKey>(keys, 0, row.KeySize)->m_kValue = NiPoint3(0, 0, 0);
  NiKeyAt<NiPosKey>(keys, 1, row.KeySize)->m_fTime = 1;
  NiKeyAt<NiPosKey>(keys, 1, row.KeySize)->m_kValue = NiPoint3(distance, 0, 0);
  auto* data = new NiTransformData;
  data->ReplacePosKeys(keys, 2, NiKeyType::LINEAR);
  return data;
}

void RegisterAnimatedSceneLoaders() {
  NiRegisterKeyDataLoaders();
  NiRegisterKeyInterpolatorLoaders();
  NiRegisterTransformInterpolatorLoader();
  NiRegisterBlendInterpolatorLoaders();
  NiRegisterBlendAccumTransformInterpolatorLoader();
  NiRegisterTransformControllerLoaders();
}

std::vector<uint8_t> BuildAnimatedSceneBytes() {
  // Of the nodes, only root is held by a smart pointer here; the others are kept alive by the
  // parent they are attached to.
  NiPointer<NiNode> root = Bone("root");
  NiNode* hips = Bone("Bip01");
  NiNode* spine = Bone("Bip01 Spine");
  NiNode* prop = Bone("prop");
  root->AttachChild(hips);
  hips->AttachChild(spine);
  root->AttachChild(prop);

  // A manager's controller: two bones, each slot its own blend.
  auto* multi = new NiMultiTargetTransformController;
  // The count matches the two AddTarget calls that follow and has to change with them.
  multi->SetTargetCount(2);
  multi->AddTarget(hips);
  multi->AddTarget(spine);
  multi->SetManagerControlled(true);
  multi->SetTarget(root);

  // A cross-fade between a walk and a pose at two priorities.
  auto* blend = new NiBlendTransformInterpolator(false, 0.1f, 2);
  // The walk has the higher priority, 1, but only half ease, which leaves room for the pose at
  // priority 0.
  blend->AddInterpolator(new NiTransformInterpolator(BuildWalkKeys(1)), 1, 1, 0.5f);
  blend->AddInterpolator(
      new NiTransformInterpolator(NiQuatTransform(NiPoint3(0, 1, 0), NiQuaternion(1, 0, 0, 0), 1)),
      1, 0, 1);
  auto* fade = new NiTransformController;
  fade->SetInterpolator(blend);
  Range(fade);
  fade->SetTarget(spine);

  // The accumulation root walks on over loops.
  auto* accum = new NiBlendAccumTransformInterpolator(false, 0, 2);
  accum->AddInterpolator(new NiTransformInterpolator(BuildWalkKeys(2)), 1, 0, 1);
  auto* walk = new NiTransformController;
  walk->SetInterpolator(accum);
  Range(walk);
  walk->SetTarget(hips);

  auto* roll = new NiRollController;
  roll->SetFloatData(Ramp(0, 0.5f));
  Range(roll);
  roll->SetTarget(prop);

  // Nothing in the tree refers to this blend or the four below, so smart pointers hold them until
  // the bytes are written.
  NiPointer<NiBlendFloatInterpolator> floats = new NiBlendFloatInterpolator(false, 0, 2);
  floats->AddInterpolator(new NiFloatInterpolator(Ramp(1, 2)), 1, 0, 1);
  // Same priority as the ramp but weight 3 against 1, so normalising has an uneven mix to work on.
  floats->AddInterpolator(new NiFloatInterpolator(3.0f), 3, 0, 1);
  NiPointer<NiBlendPoint3Interpolator> points = new NiBlendPoint3Interpolator(false, 0, 2);
  points->AddInterpolator(new NiPoint3Interpolator(NiPoint3(1, 2, 3)), 1, 2, 0.25f);
  points->AddInterpolator(new NiPoint3Interpolator(NiPoint3(3, 2, 1)), 1, 1, 1);
  // Built as manager controlled, unlike the other blends here.
  NiPointer<NiBlendQuaternionInterpolator> turns = new NiBlendQuaternionInterpolator(true, 0, 2);
  turns->AddInterpolator(new NiQuaternionInterpolator(NiQuaternion(1, 0, 0, 0)), 1, 0, 1);
  NiPointer<NiBlendColorInterpolator> colours = new NiBlendColorInterpolator(false, 0, 3);
  colours->AddInterpolator(new NiColorInterpolator(NiColorRGBA{1, 0, 0, 1}), 1, 0, 1);
  NiPointer<NiBlendBoolInterpolator> flags = new NiBlendBoolInterpolator(false, 0, 2);
  flags->AddInterpolator(new NiBoolInterpolator(true), 1, 0, 1);
  // Equal weight and priority with the opposite value: a tie for the highest-weight rule set next.
  flags->AddInterpolator(new NiBoolInterpolator(false), 1, 0, 1);
  flags->SetOnlyUseHighestWeight(true);

  // Weights normalised as a played file would carry them.
  for (NiBlendInterpolator* b : std::initializer_list<NiBlendInterpolator*>{
           blend, accum, floats, points, turns, colours, flags})
    b->NormalizeWeights();

  // blend and accum are not listed because they are reached from root, through the controllers on
  // its bones.
  return SceneFileBytes({root, floats, points, turns, colours, flags});
}
