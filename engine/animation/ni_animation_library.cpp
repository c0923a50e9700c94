/*
 * Registers the animation classes with the scene-file reader and, for older files, rewrites
 * look-at, path and roll controllers as transform controllers that hold an interpolator.
 * NiRegisterAnimationLibrary only hands the init and shutdown to the engine; the init then
 * installs the loaders, the conversion hook, the key names and the morpher task pool, and the
 * shutdown takes them out again. The hook walks the tree below a loaded object and converts the
 * controllers of one object at a time. The converters move key arrays and curve settings over to
 * the new interpolator before they remove the old controller.
 */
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

// Init and shutdown walk the same table of these, so a row added to it is both registered and
// unregistered.
struct Loader {
  // The class name as the file spells it. It need not match the class created:
  // NiKeyframeController, NiKeyframeData and NiVisData build NiTransformController,
  // NiTransformData and NiBoolData, so those old records need no conversion pass.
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

// Makes a second init, or a shutdown without an init, return at once.
bool g_initialised = false;
uint32_t g_users = 0;
// Both names are set by the init and nulled by the shutdown. The accessors return references to
// these variables, so a reference kept by a caller sees the change.
NiFixedString g_endKey;
NiFixedString g_startKey;

// The cast is unchecked and relies on the lookup by RTTI. A null result passes through it, and
// both callers test for that.
NiTransformController* FirstTransformController(NiObjectNET* object) {
  return static_cast<NiTransformController*>(
      object->GetController(&NiTransformController::ms_RTTI));
}

// A roll joins the look-at interpolator of a transform controller as its
// roll source; with no look-at interpolator to take it the roll is dropped
// all the same.
void ConvertRoll(NiObjectNET* object, NiRollController* roll) {
  // Keeps the roll alive until this function returns, even if the object's list held the last
  // other reference.
  NiPointer<NiRollController> hold(roll);
  for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext()) {
    auto* transform = NiDynamicCast<NiTransformController>(c);
    auto* lookAt =
        transform ? NiDynamicCast<NiLookAtInterpolator>(transform->GetInterpolator(0)) : nullptr;
    // Transform controllers that hold another kind of interpolator in slot 0, or none, are passed
    // over.
    if (!lookAt) continue;
    lookAt->SetRollSource(new NiFloatInterpolator(roll->GetFloatData()));
    NiCopyControllerTiming(roll, transform);
    float begin = 0.0f;
    float end = 0.0f;
    // The range is asked for only after the roll source is in place. Keys are then ensured at both
    // its ends before the controller recomputes its own range, and constant keys are folded last.
    lookAt->GetKeyTimeRange(begin, end);
    lookAt->EnsureKeysAtRangeEnds(begin, end);
    transform->RecomputeKeyTimeRange();
    lookAt->FoldConstantKeys();
    // Only the first look-at interpolator found takes the roll.
    break;
  }
  object->RemoveController(roll);
}

// Reuses the object's first transform controller when its slot 0 holds a keyed transform
// interpolator, whose translation and scale keys then move to the look-at interpolator. Its
// rotation keys are not carried over. In all other cases a new transform controller is made.
void ConvertLookAt(NiObjectNET* object, NiLookAtController* old) {
  NiPointer<NiLookAtController> hold(old);
  NiPointer<NiTransformController> transform = FirstTransformController(object);
  auto* keyed =
      transform ? NiDynamicCast<NiTransformInterpolator>(transform->GetInterpolator(0)) : nullptr;
  if (!keyed) {
    transform = new NiTransformController;
    // Only a new controller takes the old one's timing; a reused one keeps its own, which belongs
    // to the keys it already plays.
    NiCopyControllerTiming(old, transform);
  }
  const uint16_t flags = old->GetLookAtFlags();
  NiPointer<NiLookAtInterpolator> lookAt = new NiLookAtInterpolator(
      nullptr,
      NiLookAtInterpolator::Axis((flags & NiLookAtInterpolator::AXIS_MASK) >>
                                 NiLookAtInterpolator::AXIS_SHIFT),
      (flags & NiLookAtInterpolator::FLIP) != 0);
  lookAt->SetTarget(old->GetLookAt());
  if (NiTransformData* data = keyed ? keyed->GetData() : nullptr) {
    uint32_t count = 0;
    NiKeyType type = NiKeyType::NONE;
    uint8_t size = 0;
    // The array changes hands without a copy: the new interpolator takes it, then the data lets go
    // of it without freeing it. Leaving out the second step would give the array two owners.
    if (NiKey* keys = keyed->GetTranslationKeyArray(count, type, size); keys && count) {
      auto* translation = new NiPoint3Interpolator;
      translation->ReplaceKeys(keys, count, type);
      data->SetPosKeysWithoutRelease(nullptr, 0, NiKeyType::NONE);
      lookAt->SetTranslationSource(translation);
    }
    // Scale keys move in the same way, with the three output variables overwritten by this call.
    if (NiKey* keys = keyed->GetScaleKeyArray(count, type, size); keys && count) {
      auto* scale = new NiFloatInterpolator;
      scale->ReplaceKeys(keys, count, type);
      data->SetScaleKeysWithoutRelease(nullptr, 0, NiKeyType::NONE);
      lookAt->SetScaleSource(scale);
    }
  }
  // This replaces the keyed interpolator in slot 0 and may release it together with its data, so
  // the keys have to be moved out before this line.
  transform->SetInterpolator(lookAt, 0);
  lookAt->FoldConstantKeys();
  transform->SetTarget(object);
  object->RemoveController(old);
}

// Builds a path interpolator on the old controller's path and percentage data and copies the curve
// settings. An existing transform controller is used only if its slot 0 is empty; otherwise a new
// one is made, so an interpolator already there is not displaced.
void ConvertPath(NiObjectNET* object, NiPathController* old) {
  NiPointer<NiPathController> hold(old);
  NiPointer<NiTransformController> transform = FirstTransformController(object);
  NiPointer<NiPathInterpolator> path =
      new NiPathInterpolator(old->GetPathData(), old->GetPctData());
  const NiPathCurve& from = old->GetCurve();
  NiPathCurve& to = path->GetCurve();
  // Bits 1 to 6 come from the old curve and the rest stay as the new interpolator set them. With
  // 0x01 in the new flags and 0x83 in the old ones, the result is 0x01 | 0x02 = 0x03.
  constexpr uint16_t kCopied = 0x7E;
  to.m_usFlags = uint16_t((to.m_usFlags & ~kCopied) | (from.m_usFlags & kCopied));
  // Tests the merged flags, so it has to follow the line above.
  if (to.m_usFlags & NiPathCurve::PATH_CONSTANT_SPEED) path->RefreshArcLengthTable();
  to.m_fMaxBankAngle = from.m_fMaxBankAngle;
  to.m_fSmoothing = from.m_fSmoothing;
  to.m_sFollowAxis = from.m_sFollowAxis;
  to.m_iBankDir = from.m_iBankDir;
  if (!transform || transform->GetInterpolator(0)) {
    transform = new NiTransformController;
    transform->SetInterpolator(path, 0);
    // Holds the current head of the list across SetTarget, so that the list can be put back as it
    // was and the new controller linked in by hand.
    NiPointer<NiTimeController> head = object->GetControllers();
    transform->SetTarget(object);
    NiCopyControllerTiming(old, transform);
    // The new controller takes the old one's place in the list.
    object->SetControllers(head);
    // The new controller must take over the old one's successor before the old one points to it;
    // the other way round it would become its own successor. A list A, old, B becomes A, old, new,
    // B, and the removal below leaves A, new, B.
    transform->SetNext(old->GetNext());
    old->SetNext(transform);
  } else {
    transform->SetInterpolator(path, 0);
    NiCopyControllerTiming(old, transform);
  }
  path->FoldConstantKeys();
  object->RemoveController(old);
}

void ConvertControllers(NiObjectNET* object) {
  for (NiTimeController* c = object->GetControllers(); c;) {
    // Read before the conversion, which unlinks the current controller and may destroy it.
    NiTimeController* next = c->GetNext();
    if (auto* roll = NiDynamicCast<NiRollController>(c))
      ConvertRoll(object, roll);
    else if (auto* lookAt = NiDynamicCast<NiLookAtController>(c))
      ConvertLookAt(object, lookAt);
    else if (auto* path = NiDynamicCast<NiPathController>(c))
      ConvertPath(object, path);
    c = next;
  }
}

// Converts an object before its children. Null child slots and objects that are not scene objects
// end the recursion here.
void ConvertTree(NiObjectNET* object) {
  if (!object || !object->IsKindOf(&NiAVObject::ms_RTTI)) return;
  ConvertControllers(object);
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i) ConvertTree(node->GetAt(i));
}

}  // namespace

void NiCopyControllerTiming(const NiTimeController* from, NiTimeController* to) {
  constexpr uint16_t kTiming = NiTimeController::ANIMTYPE_MASK | NiTimeController::CYCLETYPE_MASK |
                               NiTimeController::ACTIVE_MASK | NiTimeController::DIRECTION_MASK;
  // Flag bits outside the mask keep the target's own values.
  to->SetFlags(uint16_t((to->GetFlags() & ~kTiming) | (from->GetFlags() & kTiming)));
  to->SetFrequency(from->GetFrequency());
  to->SetBeginKeyTime(from->GetBeginKeyTime());
  to->SetEndKeyTime(from->GetEndKeyTime());
}

// The flag is never cleared, not even by the library's shutdown, so a later init finds the table
// filled and gets false here.
bool NiRegisterKeyOperations() {
  static bool done = false;
  if (done) return false;
  done = true;
  // The rows are filled on the table's first use; asking for one fills all.
  (void)NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType::NONE);
  return true;
}

// Does not run the init itself: loaders, conversion hook and key names are in place only once
// NiAnimationLibraryInit has been called.
void NiRegisterAnimationLibrary() {
  ++g_users;
  // Once in the table, however often asked; again after a test emptied it.
  if (!NiIsLibraryRegistered(&NiAnimationLibraryInit))
    NiRegisterLibrary(&NiAnimationLibraryInit, &NiAnimationLibraryShutdown);
}

void NiAnimationLibraryInit() {
  if (g_initialised) return;
  g_initialised = true;
  NiRegisterKeyOperations();
  for (const Loader& l : kLoaders) NiStream::RegisterLoader(l.name, l.create);
  // The shutdown removes the hook by this same function address.
  NiStream::AddPostProcessFunction(&NiConvertOldAnimation);
  g_endKey = "end";
  g_startKey = "start";
  NiGeomMorpherTaskPool::Create();
}

// Mirrors the init step by step, except for the key operation table, which stays filled. Clearing
// the flag lets a later init install everything again.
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
  // An object that is not a NiObjectNET becomes null in the cast, and ConvertTree returns at once.
  ConvertTree(NiDynamicCast<NiObjectNET>(object));
}

// Holds its text only between init and shutdown.
const NiFixedString& NiAnimationEndKeyName() { return g_endKey; }
const NiFixedString& NiAnimationStartKeyName() { return g_startKey; }
