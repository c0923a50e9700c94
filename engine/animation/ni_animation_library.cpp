#include "engine/animation/ni_animation_library.h"

#include "engine/animation/ni_animation_key.h"
#include "engine/animation/ni_blend_accum_transform_interpolator.h"
#include "engine/animation/ni_blend_interpolator.h"
#include "engine/animation/ni_bone_lod_controller.h"
#include "engine/animation/ni_bspline_data.h"
#include "engine/animation/ni_bspline_interpolators.h"
#include "engine/animation/ni_controller_manager.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/animation/ni_extra_data_controllers.h"
#include "engine/animation/ni_geom_morpher_controller.h"
#include "engine/animation/ni_key_data.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_look_at_interpolator.h"
#include "engine/animation/ni_morph_data.h"
#include "engine/animation/ni_path_controllers.h"
#include "engine/animation/ni_path_interpolator.h"
#include "engine/animation/ni_property_controllers.h"
#include "engine/animation/ni_text_keys.h"
#include "engine/animation/ni_transform_controller.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"

namespace {

struct Loader {
  const char* name;
  NiStream::CreateFunction create;
};
// In the library's order.
const Loader kLoaders[] = {
    {"NiAlphaController", &NiAlphaController::CreateObject},
    {"NiBlendAccumTransformInterpolator", &NiBlendAccumTransformInterpolator::CreateObject},
    {"NiBlendBoolInterpolator", &NiBlendBoolInterpolator::CreateObject},
    {"NiBlendColorInterpolator", &NiBlendColorInterpolator::CreateObject},
    {"NiBlendFloatInterpolator", &NiBlendFloatInterpolator::CreateObject},
    {"NiBlendPoint3Interpolator", &NiBlendPoint3Interpolator::CreateObject},
    {"NiBlendQuaternionInterpolator", &NiBlendQuaternionInterpolator::CreateObject},
    {"NiBlendTransformInterpolator", &NiBlendTransformInterpolator::CreateObject},
    {"NiBoneLODController", &NiBoneLODController::CreateObject},
    {"NiBoolData", &NiBoolData::CreateObject},
    {"NiBoolInterpolator", &NiBoolInterpolator::CreateObject},
    {"NiBoolTimelineInterpolator", &NiBoolTimelineInterpolator::CreateObject},
    {"NiBSplineBasisData", &NiBSplineBasisData::CreateObject},
    {"NiBSplineData", &NiBSplineData::CreateObject},
    {"NiBSplineColorInterpolator", &NiBSplineColorInterpolator::CreateObject},
    {"NiBSplineCompColorInterpolator", &NiBSplineCompColorInterpolator::CreateObject},
    {"NiBSplineCompFloatInterpolator", &NiBSplineCompFloatInterpolator::CreateObject},
    {"NiBSplineCompPoint3Interpolator", &NiBSplineCompPoint3Interpolator::CreateObject},
    {"NiBSplineCompTransformInterpolator", &NiBSplineCompTransformInterpolator::CreateObject},
    {"NiBSplineFloatInterpolator", &NiBSplineFloatInterpolator::CreateObject},
    {"NiBSplinePoint3Interpolator", &NiBSplinePoint3Interpolator::CreateObject},
    {"NiBSplineTransformInterpolator", &NiBSplineTransformInterpolator::CreateObject},
    {"NiColorData", &NiColorData::CreateObject},
    {"NiColorExtraDataController", &NiColorExtraDataController::CreateObject},
    {"NiColorInterpolator", &NiColorInterpolator::CreateObject},
    {"NiControllerManager", &NiControllerManager::CreateObject},
    {"NiControllerSequence", &NiControllerSequence::CreateObject},
    {"NiFlipController", &NiFlipController::CreateObject},
    {"NiFloatData", &NiFloatData::CreateObject},
    {"NiFloatExtraDataController", &NiFloatExtraDataController::CreateObject},
    {"NiFloatInterpolator", &NiFloatInterpolator::CreateObject},
    {"NiFloatsExtraDataController", &NiFloatsExtraDataController::CreateObject},
    {"NiFloatsExtraDataPoint3Controller", &NiFloatsExtraDataPoint3Controller::CreateObject},
    {"NiGeomMorpherController", &NiGeomMorpherController::CreateObject},
    {"NiKeyframeController", &NiTransformController::CreateObject},
    {"NiKeyframeData", &NiTransformData::CreateObject},
    {"NiLightColorController", &NiLightColorController::CreateObject},
    {"NiLightDimmerController", &NiLightDimmerController::CreateObject},
    {"NiLookAtController", &NiLookAtController::CreateObject},
    {"NiLookAtInterpolator", &NiLookAtInterpolator::CreateObject},
    {"NiMaterialColorController", &NiMaterialColorController::CreateObject},
    {"NiMorphData", &NiMorphData::CreateObject},
    {"NiMultiTargetTransformController", &NiMultiTargetTransformController::CreateObject},
    {"NiPathController", &NiPathController::CreateObject},
    {"NiPathInterpolator", &NiPathInterpolator::CreateObject},
    {"NiPoint3Interpolator", &NiPoint3Interpolator::CreateObject},
    {"NiPosData", &NiPosData::CreateObject},
    {"NiQuaternionInterpolator", &NiQuaternionInterpolator::CreateObject},
    {"NiRollController", &NiRollController::CreateObject},
    {"NiRotData", &NiRotData::CreateObject},
    {"NiStringPalette", &NiStringPalette::CreateObject},
    {"NiTextKeyExtraData", &NiTextKeyExtraData::CreateObject},
    {"NiTextureTransformController", &NiTextureTransformController::CreateObject},
    {"NiTransformController", &NiTransformController::CreateObject},
    {"NiTransformData", &NiTransformData::CreateObject},
    {"NiTransformInterpolator", &NiTransformInterpolator::CreateObject},
    {"NiVisController", &NiVisController::CreateObject},
    {"NiVisData", &NiBoolData::CreateObject},
};

bool g_initialised = false;
uint32_t g_users = 0;
NiFixedString g_endKey;
NiFixedString g_startKey;

void ConvertControllers(NiObjectNET* object) {
  for (NiTimeController* c = object->GetControllers(); c;) {
    NiTimeController* next = c->GetNext();
    // A roll joins the look-at interpolator of a transform controller; with
    // no look-at interpolator to take it the roll is dropped all the same.
    if (c->IsKindOf(&NiRollController::ms_RTTI)) object->RemoveController(c);
    c = next;
  }
}

void ConvertTree(NiObjectNET* object) {
  if (!object || !object->IsKindOf(&NiAVObject::ms_RTTI)) return;
  ConvertControllers(object);
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i) ConvertTree(node->GetAt(i));
}

}  // namespace

bool NiRegisterKeyOperations() {
  static bool done = false;
  if (done) return false;
  done = true;
  // The rows are filled on the table's first use; asking for one fills all.
  (void)NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType::NONE);
  return true;
}

void NiRegisterAnimationLibrary() {
  if (g_users++ == 0) NiRegisterLibrary(&NiAnimationLibraryInit, &NiAnimationLibraryShutdown);
}

void NiAnimationLibraryInit() {
  if (g_initialised) return;
  g_initialised = true;
  NiRegisterKeyOperations();
  for (const Loader& l : kLoaders) NiStream::RegisterLoader(l.name, l.create);
  NiStream::AddPostProcessFunction(&NiConvertOldAnimation);
  g_endKey = "end";
  g_startKey = "start";
  NiGeomMorpherTaskPool::Create();
}

void NiAnimationLibraryShutdown() {
  if (!g_initialised) return;
  g_initialised = false;
  for (const Loader& l : kLoaders) NiStream::UnregisterLoader(l.name);
  NiStream::RemovePostProcessFunction(&NiConvertOldAnimation);
  g_endKey = nullptr;
  g_startKey = nullptr;
  NiGeomMorpherTaskPool::Destroy();
}

bool NiAnimationLibraryIsInitialised() { return g_initialised; }

void NiConvertOldAnimation(NiStream& stream, NiObject* object) {
  if (stream.GetFileVersion() < NI_ANIMATION_CONVERT_BEFORE) NiConvertOldAnimationObject(object);
}

void NiConvertOldAnimationObject(NiObject* object) {
  ConvertTree(NiDynamicCast<NiObjectNET>(object));
}

const NiFixedString& NiAnimationEndKeyName() { return g_endKey; }
const NiFixedString& NiAnimationStartKeyName() { return g_startKey; }
