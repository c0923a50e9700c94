/*
 * Builds a tiny animated actor in memory and writes it to disk as a model, a clip file and a
 * binary KFM. The model is a root node with a bone and a morphing flag; the clips move the bone or
 * weight the flag's shapes. Nothing but names links the three outputs: sequences find their nodes
 * by object name, morph weights find their targets by interpolator ID, and transitions find their
 * moments by text key. A name changed in one place must therefore change in the others.
 */
#include "tools/lib/demo_actor.h"

#include <filesystem>

#include "engine/animation/ni_bspline_data.h"
#include "engine/animation/ni_bspline_interpolators.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/animation/ni_geom_morpher_controller.h"
#include "engine/animation/ni_key_data.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_kfm_file.h"
#include "engine/animation/ni_morph_data.h"
#include "engine/animation/ni_text_keys.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_tri_shape.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/scene_bytes.h"

namespace {

using Seq = NiControllerSequence;

NiNode* Named(const char* name) {
  auto* node = new NiNode;
  node->SetName(name);
  return node;
}

// A square flag of two triangles; the second target lifts its free edge.
constexpr uint16_t kFlagVerts = 4;
const NiPoint3 kFlagRest[kFlagVerts] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
const NiPoint3 kFlagWave[kFlagVerts] = {{0, 0, 0}, {1, 0.5f, 0}, {0, 0, 1}, {1, 0.5f, 1}};

NiTriShape* Flag() {
  // The vertex and index arrays are handed to the shape data and not freed here, so they come from
  // the toolkit's allocator.
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * kFlagVerts));
  for (uint16_t i = 0; i < kFlagVerts; ++i) v[i] = kFlagRest[i];
  auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 6));
  // The triangles run along their shared edge 1-2 in opposite directions, which makes both face
  // the same way.
  const uint16_t triangles[6] = {0, 1, 2, 1, 3, 2};
  for (uint16_t i = 0; i < 6; ++i) list[i] = triangles[i];
  auto* data = new NiTriShapeData;
  data->Replace(kFlagVerts, v, nullptr, nullptr, nullptr, 0, 0);
  data->ReplaceTriangles(2, list);
  auto* shape = new NiTriShape(data);
  shape->SetName(kDemoActorFlag);
  auto* morphs = new NiMorphData;
  morphs->SetTargets(2, kFlagVerts);
  // FlagWave uses these same names as interpolator IDs to reach each target.
  const char* names[2] = {"rest", "wave"};
  const NiPoint3* shapes[2] = {kFlagRest, kFlagWave};
  for (uint32_t t = 0; t < 2; ++t) {
    morphs->GetTarget(t)->m_kName = names[t];
    for (uint16_t i = 0; i < kFlagVerts; ++i) morphs->GetTargetVerts(t)[i] = shapes[t][i];
  }
  auto* morpher = new NiGeomMorpherController(morphs);
  morpher->SetTarget(shape);
  return shape;
}

// Copies the pairs in the order given, so callers list them by ascending time. The new array
// passes to the extra data.
NiTextKeyExtraData* Keys(std::initializer_list<std::pair<float, const char*>> list) {
  auto* keys = new NiTextKey[list.size()];
  uint32_t i = 0;
  for (const auto& [time, text] : list) keys[i++] = {time, text};
  auto* data = new NiTextKeyExtraData;
  data->ReplaceKeys(keys, uint32_t(list.size()));
  return data;
}

Seq* Sequence(const char* name, float end, NiTextKeyExtraData* keys) {
  auto* s = new Seq(NiFixedString(name), 2, 2);
  s->SetKeyTimes(0, end);
  s->SetCycleType(Seq::LOOP);
  s->SetTextKeys(keys);
  return s;
}

// Idle and Walk share this tag, so both drive the same node and can be blended into each other.
Seq::ItemTag BoneTag() {
  Seq::ItemTag tag;
  tag.m_kAVObjectName = kDemoActorBone;
  tag.m_kCtlrType = "NiTransformController";
  return tag;
}

// The idle sways the bone a little to the side and back.
Seq* Idle() {
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::POS, NiKeyType::LINEAR);
  NiKey* keys = row.NewArray(3);
  const float sway[3] = {0.0f, 0.2f, 0.0f};
  // Keys are stepped by the row's KeySize, since NiKey is only the base of the stored type. Their
  // times 0, 1 and 2 fill the 2-second sequence; the step key at 1.0 falls on the widest sway, and
  // the equal end values let the loop close without a jump.
  for (uint32_t i = 0; i < 3; ++i) {
    auto* k = NiKeyAt<NiPosKey>(keys, i, row.KeySize);
    k->m_fTime = float(i);
    k->m_kValue = NiPoint3(0, sway[i], 0);
  }
  auto* data = new NiTransformData;
  data->ReplacePosKeys(keys, 3, NiKeyType::LINEAR);
  Seq* s =
      Sequence("idle", 2.0f, Keys({{0.0f, "start"}, {1.0f, kDemoActorStepKey}, {2.0f, "end"}}));
  s->AddInterpolator(new NiTransformInterpolator(data), BoneTag());
  return s;
}

// The walk: six compact control points stride the bone forward and bob it.
Seq* Walk() {
  constexpr uint32_t kPoints = 6;
  int16_t points[kPoints * 3];
  for (uint32_t i = 0; i < kPoints; ++i) {
    // Multiplying before dividing puts the last point exactly on 32767; the product reaches
    // 327670, hence the 32-bit arithmetic. With offset 1 and half range 1, point 1 is -19661, or 1
    // - 19661/32767 = about 0.4, and z's -29490 gives about 0.1.
    points[i * 3 + 0] = int16_t(-32767 + int32_t(i) * 65534 / int32_t(kPoints - 1));  // x 0..2
    points[i * 3 + 1] = -32767;                                                       // y 0
    points[i * 3 + 2] = int16_t(i % 2 ? -29490 : -32767);  // z bobs 0..0.1
  }
  auto* data = new NiBSplineData;
  const uint32_t handle = data->InsertCompactControlPoints(points, kPoints * 3);
  // Only position has control points; the two invalid handles leave rotation and scale without a
  // curve.
  auto* walk = new NiBSplineCompTransformInterpolator(
      data, handle, NiBSplineInterpolator::INVALID_HANDLE, NiBSplineInterpolator::INVALID_HANDLE,
      new NiBSplineBasisData(kPoints));
  walk->SetTimeRange(0.0f, 1.0f);
  walk->SetPose(NiQuatTransform(NiPoint3(0, 0, 0), NiQuaternion(1, 0, 0, 0), 1.0f));
  // Every coordinate is 1 +- 1.
  walk->SetOffsetAndHalfRange(NiBSplineTransformInterpolator::POSITION, 1.0f, 1.0f);
  Seq* s = Sequence("walk", 1.0f,
                    Keys({{0.0f, "start"},
                          {0.0f, "morph:left"},
                          {0.5f, kDemoActorStepKey},
                          {0.5f, "morph:right"},
                          {1.0f, "end"}}));
  s->AddInterpolator(walk, BoneTag());
  return s;
}

NiFloatInterpolator* Weight(float a, float b) {
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType::LINEAR);
  NiKey* keys = row.NewArray(3);
  const float values[3] = {a, b, a};
  for (uint32_t i = 0; i < 3; ++i) {
    auto* k = NiKeyAt<NiFloatKey>(keys, i, row.KeySize);
    k->m_fTime = float(i) * 0.5f;
    k->m_fValue = values[i];
  }
  auto* data = new NiFloatData;
  data->ReplaceKeys(keys, 3, NiKeyType::LINEAR);
  return new NiFloatInterpolator(data);
}

// The flag waves: the weights of its two targets trade places and back.
Seq* FlagWave() {
  Seq* s =
      Sequence("flag", 1.0f,
               Keys({{0.0f, "start"}, {0.0f, "morph:left"}, {0.5f, "morph:right"}, {1.0f, "end"}}));
  const char* targets[2] = {"rest", "wave"};
  for (uint32_t t = 0; t < 2; ++t) {
    Seq::ItemTag tag;
    tag.m_kAVObjectName = kDemoActorFlag;
    tag.m_kCtlrType = "NiGeomMorpherController";
    tag.m_kInterpolatorID = targets[t];
    s->AddInterpolator(t ? Weight(0, 1) : Weight(1, 0), tag);
  }
  return s;
}

// Empty bytes count as a failed build and are rejected before the disk is touched, so an existing
// file is not replaced by an empty one.
bool Write(const std::string& root, const char* name, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) {
    plat::Log("demo data: the actor's '%s' could not be written to memory", name);
    return false;
  }
  return plat::WriteFileAtomic(root + "/" + name, bytes.data(), bytes.size());
}

}  // namespace

KfmSpec DemoActorSpec() {
  KfmSpec spec;
  spec.modelPath = "demo_actor.nif";
  spec.modelRoot = kDemoActorRoot;
  const float d = 0.25f;
  const char* clip = "demo_actor.kf";
  // The number after the clip name is the sequence's position in the clip file, matching the order
  // in BuildDemoActorClipBytes. Idle reaches the flag wave by a chain through the walk, which
  // relies on the idle-to-walk and walk-to-flag entries. The latter is a morph, and both of those
  // sequences carry "morph:left" and "morph:right" at the same times.
  spec.sequences = {
      {kDemoActorIdle,
       clip,
       0,
       {{kDemoActorWalk, NiKFMFile::BLEND, d, {{kDemoActorStepKey, "start"}}, {}},
        {kDemoActorFlagWave, NiKFMFile::CHAIN, d, {}, {{kDemoActorWalk, 0.5f}}}}},
      {kDemoActorWalk,
       clip,
       1,
       {{kDemoActorFlagWave, NiKFMFile::MORPH, d, {}, {}},
        {kDemoActorIdle, NiKFMFile::CROSSFADE, d, {}, {}}}},
      {kDemoActorFlagWave,
       clip,
       2,
       {{kDemoActorIdle, NiKFMFile::CROSSFADE, d, {}, {}},
        {kDemoActorWalk, NiKFMFile::BLEND, d, {}, {}}}},
  };
  return spec;
}

std::vector<uint8_t> BuildDemoActorModelBytes() {
  NiPointer<NiNode> root = Named(kDemoActorRoot);
  root->AttachChild(Named(kDemoActorBone));
  root->AttachChild(Flag());
  return SceneFileBytes({root});
}

// Reordering this list means renumbering the indices in DemoActorSpec.
std::vector<uint8_t> BuildDemoActorClipBytes() {
  NiPointer<Seq> idle = Idle();
  NiPointer<Seq> walk = Walk();
  NiPointer<Seq> flag = FlagWave();
  return SceneFileBytes({idle, walk, flag});
}

// Starts the toolkit only if it is not running, and shuts down only what it started. The builders
// release their objects on return, leaving plain bytes that outlive the shutdown.
bool BuildDemoActor(const std::string& root) {
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  const std::vector<uint8_t> model = BuildDemoActorModelBytes();
  const std::vector<uint8_t> clip = BuildDemoActorClipBytes();
  if (start) NiShutdown();
  std::error_code ec;
  // The error code is not checked: if the folder is missing, the writes below fail and return
  // false. The first failure stops the rest, but files already written stay.
  std::filesystem::create_directories(root + "/models", ec);
  return Write(root, kDemoActorModelFile, model) && Write(root, kDemoActorClipFile, clip) &&
         Write(root, kDemoActorFile, WriteKfmBinary(DemoActorSpec()));
}
