#include "tools/lib/sequence_scene.h"

#include "engine/animation/ni_controller_manager.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_property_controllers.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "tools/lib/animated_scene.h"

namespace {

NiTransformInterpolator* Slide(float distance) {
  return new NiTransformInterpolator(BuildWalkKeys(distance));
}

NiTextKeyExtraData* Keys(const char* middle) {
  auto* keys = new NiTextKey[3];
  keys[0] = {0.0f, "start"};
  keys[1] = {0.5f, middle};
  keys[2] = {1.0f, "end"};
  auto* data = new NiTextKeyExtraData;
  data->ReplaceKeys(keys, 3);
  return data;
}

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

std::vector<uint8_t> Save(std::initializer_list<NiObject*> tops) {
  NiStream out;
  for (NiObject* top : tops) out.InsertObject(top);
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  std::vector<uint8_t> bytes;
  if (out.SaveToBuffer(buffer, size)) bytes.assign(buffer, buffer + size);
  NiMemFree(buffer);
  return bytes;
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
  NiPointer<NiControllerSequence> wave = Clip("wave", {"Bip01 Arm", "missing"}, 1, "hit");
  manager->AddSequence(walk);
  manager->AddSequence(gone);
  manager->AddSequence(wave);
  manager->RemoveSequence(gone);
  return Save({root});
}

std::vector<uint8_t> BuildSequenceClipBytes() {
  NiPointer<NiControllerSequence> walk = Clip("walk", {"Bip01", "Bip01 Arm"}, 2, "morph:step");
  NiPointer<NiControllerSequence> run = Clip("run", {"Bip01"}, 4, "morph:step");
  run->SetFrequency(2);
  run->SetCycleType(NiControllerSequence::CLAMP);
  return Save({walk, run});
}

std::vector<uint8_t> BuildPropertyControllerSceneBytes() {
  NiPointer<NiNode> node = Bone("lamp");
  auto* material = new NiMaterialProperty;
  auto* textures = new NiTexturingProperty;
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
  auto* scroll = new NiTextureTransformController(textures, textures->GetBaseMap(),
                                                  NiTextureTransformController::TT_TRANSLATE_V);
  scroll->SetInterpolator(new NiFloatInterpolator(0.25f));
  auto* flip = new NiFlipController;
  flip->SetTextureAt(0, new NiSourceTexture);
  flip->SetTextureAt(2, new NiSourceTexture);
  flip->SetInterpolator(new NiFloatInterpolator(2));
  flip->SetTarget(textures);
  return Save({node});
}
