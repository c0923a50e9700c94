/*
 * Fills a fixed table of collision models from literal spheres and boxes, hands them out by index,
 * and reshapes one of them to follow a ped's bones. The table owns the models, while g_pedColData
 * and g_pedPoseSpheres point inside models 1 and 6 and are cleared along with them. Until
 * InitialiseBuiltInModels has run the getters return null. BuildPedPoseColModel rewrites one
 * shared model, so its result describes a ped only until the next call.
 */
#include "world/collision/builtin_col_models.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "services/animation_service.h"
#include "services/ped_service.h"

CColData* g_pedColData = nullptr;
CColSphere* g_pedPoseSpheres = nullptr;

// Six bones up the skeleton at the ped radius; the Butes tables replace them.
const PedBodySpheres kDefaultPedBodySpheres = {
    {{0, 0.35f}, {1, 0.35f}, {2, 0.35f}, {3, 0.35f}, {4, 0.35f}, {5, 0.35f}}};

namespace {

CColModel* g_models[kBuiltInColModelCount] = {};

struct SphereDef {
  CVector centre;
  float radius;
  uint8_t surface;
  uint8_t piece;
};
struct BoxDef {
  CVector min, max;
};

// CColModel's own operator new can return null when its pool is full, so the check matters: a
// failed model becomes a null entry in the table instead of a crash.
CColModel* MakeModel(const CVector& centre, float radius, const CVector& mn, const CVector& mx) {
  CColModel* model = new CColModel;
  if (!model) return nullptr;
  model->boundingSphere.Set(radius, centre);
  model->SetBoundingBox(mn, mx);
  return model;
}

template <typename T>
T* AllocArray(int32_t count) {
  // MemAllocate gives raw memory, so each element is constructed in place. CColData::Release frees
  // the arrays with MemFree and runs no destructors, so T must not need one.
  T* p = static_cast<T*>(MemAllocate(sizeof(T) * static_cast<size_t>(count)));
  for (int32_t i = 0; p && i < count; ++i) new (p + i) T();
  return p;
}

// Accepts a null model so that the builder need not test each MakeModel result. Call it once per
// model, because it sets a new array and does not append to an earlier one. The count is stored in
// an int8_t, which limits a list to 127 entries.
void AddSpheres(CColModel* model, std::initializer_list<SphereDef> defs) {
  if (!model) return;
  if (!model->data) model->data = new CColData;
  CColData& d = *model->data;
  d.spheres = AllocArray<CColSphere>(static_cast<int32_t>(defs.size()));
  if (!d.spheres) return;
  int32_t i = 0;
  for (const SphereDef& s : defs) d.spheres[i++].Set(s.radius, s.centre, s.surface, s.piece);
  d.numSpheres = static_cast<int8_t>(i);
  model->hasParts = 1;
}

// Works like AddSpheres, but gives every box the car panel surface and piece 0.
void AddBoxes(CColModel* model, std::initializer_list<BoxDef> defs) {
  if (!model) return;
  if (!model->data) model->data = new CColData;
  CColData& d = *model->data;
  d.boxes = AllocArray<CColBox>(static_cast<int32_t>(defs.size()));
  if (!d.boxes) return;
  int32_t i = 0;
  for (const BoxDef& b : defs) d.boxes[i++].Set(b.min, b.max, kSurfaceCarPanel, 0);
  d.numBoxes = static_cast<int8_t>(i);
  model->hasParts = 1;
}

}  // namespace

void CColModel::InitialiseBuiltInModels() {
  // Frees an earlier set first, so that building again does not leak the old models.
  ShutdownBuiltInColModels();
  constexpr float r = kPedColRadius;
  constexpr uint8_t ped = kSurfacePed;
  const CVector pedMin(-r, -r, 0.0f);
  CColModel** m = g_models;

  // Only bounds are given: no parts are added, so this model never gets a CColData here.
  m[0] = MakeModel({0, 0, 0}, 10.0f, {-10, -10, -10}, {10, 10, 10});

  m[1] = MakeModel({0, 0, 1}, 1.0f, pedMin, {r, r, 1.9f});
  // With r at 0.35 the three stacked spheres span heights 0 to 0.7, 0.6 to 1.3 and 1.2 to 1.9.
  // They overlap by 0.1 and end exactly at the box's top of 1.9, so changing a height constant
  // means changing the box too.
  AddSpheres(m[1], {{{0, 0, r}, r, ped, 0},
                    {{0, 0, kPedColMidHeight}, r, ped, 0},
                    {{0, 0, kPedColTopHeight}, r, ped, 0},
                    {{0, 0, 1.1f}, kPedColLargeRadius, ped, 0}});
  if (m[1] && m[1]->data) {
    // Two feeler lines kept for the ped code; the count of 0 hides them.
    CColData& d = *m[1]->data;
    d.lines = AllocArray<CColLine>(2);
    if (d.lines) {
      d.lines[0].Set({0, 0, kPedColMidHeight}, {-0.707f, 0.707f, kPedColMidHeight});
      d.lines[1].Set({0, 0, kPedColMidHeight}, {0.707f, 0.707f, kPedColMidHeight});
    }
    d.numLines = 0;
    g_pedColData = &d;
  }

  m[2] = MakeModel({0, 0, 1}, 1.0f, pedMin, {r, r, 1.9f});
  AddSpheres(m[2], {{{0, 0, kPedColMidHeight}, r, ped, 0}, {{0, 0, kPedColTopHeight}, r, ped, 0}});

  m[3] = MakeModel({0, 0, 1}, 1.0f, pedMin, {r, r, 1.9f});
  AddSpheres(m[3], {{{0, 0, r}, r, ped, 0},
                    {{0, 0, kPedColMidHeight}, r, ped, 0},
                    {{0, 0, kPedColTopHeight}, r, ped, 0}});

  // The upper sphere ends at 0.9 + 0.35 = 1.25, which is the box height.
  m[4] = MakeModel({0, 0, 1}, 1.0f, pedMin, {r, r, 1.25f});
  AddSpheres(m[4], {{{0, 0, r}, r, ped, 0}, {{0, 0, 0.9f}, r, ped, 0}});

  m[5] = MakeModel({0, 0, 1}, 1.0f, pedMin, {r, r, r});
  AddSpheres(m[5], {{{0, 0, r}, r, ped, 0}});

  m[6] = MakeModel({0, 0, 1}, 1.0f, pedMin, {r, r, 1.25f});
  // The centres and radii are placeholders that BuildPedPoseColModel overwrites; surface and piece
  // stay as set here. There must be six, since that function leaves a model with fewer untouched.
  AddSpheres(m[6], {{{0, 0, 0}, r, ped, 0},
                    {{0, 0, 0}, r, ped, 0},
                    {{0, 0, 0}, r, ped, 0},
                    {{0, 0, 0}, r, ped, 0},
                    {{0, 0, 0}, r, ped, 0},
                    {{0, 0, 0}, r, ped, 0}});
  g_pedPoseSpheres = m[6] && m[6]->data ? m[6]->data->spheres : nullptr;

  m[7] = MakeModel({0, 0, 0}, 2.0f, {-0.4f, -1.0f, -0.25f}, {0.4f, 1.2f, 0.5f});
  AddSpheres(m[7], {{{0, -0.4f, 0.1f}, r, ped, 4},
                    {{0, -0.1f, 0.1f}, r, ped, 1},
                    {{0, 0.25f, 0.1f}, r, ped, 0},
                    {{0, 0.65f, 0.1f}, 0.3f, ped, 6}});

  m[8] = MakeModel({0, 0, 0}, 0.9f, {-0.6f, -0.6f, -0.6f}, {0.6f, 0.6f, 0.6f});
  AddSpheres(m[8], {{{0, 0, 0}, r, kSurfaceCarPanel, 0}});

  m[9] = MakeModel({-1.3f, 0.747161f, 1.25356f}, 1.46f, {-1.37f, 0, 0}, {-1.26f, 1.3f, 2.50715f});
  AddBoxes(m[9], {{{-1.4f, 0, 0}, {-1.2f, 1.35f, 2.50715f}}});
  m[10] = MakeModel({1.3f, 0.7f, 1.25356f}, 1.46f, {1.23f, 0, 0}, {1.37f, 1.3f, 2.50715f});
  AddBoxes(m[10], {{{1.2f, 0, 0}, {1.4f, 1.35f, 2.50715f}}});
  m[11] = MakeModel({0, 0.747161f, 1.25356f}, 1.46f, {-0.109f, 0, 0}, {0.109f, 1.49426f, 2.50715f});
  AddBoxes(m[11], {{{-0.045f, 0, 0}, {0.045f, 1.49426f, 2.50715f}}});
  m[12] = MakeModel({0, 0.7f, 1.3f}, 2.0f, {-1.34f, -0.1f, -0.1f}, {1.34f, 1.34f, 2.57f});
  AddBoxes(m[12],
           {{{-1.3f, 0, 0}, {-1.173f, 1.262f, 2.546f}}, {{1.185f, 0, 0}, {1.29f, 1.29f, 2.546f}}});
  m[13] = MakeModel({0.673f, 0.763f, 0.85f}, 1.6f, {0.546f, 0, -0.2f}, {0.755f, 1.524f, 1.864f});
  AddBoxes(m[13], {{{0.546f, 0, -0.2f}, {0.755f, 1.524f, 1.864f}}});
  m[14] = MakeModel({0, 0.5f, 1.4f}, 1.5f, {-1.1f, -0.1f, 0}, {1.0f, 1.1f, 2.5f});
  AddBoxes(m[14], {{{-1.0f, 0, 0}, {-0.8f, 1.0f, 2.4f}}, {{0.8f, 0, 0}, {1.0f, 1.0f, 2.4f}}});

  // A failed model is logged and left null, and the rest stay usable.
  for (int32_t i = 0; i < kBuiltInColModelCount; ++i)
    if (!g_models[i]) plat::Log("built-in collision model %d could not be made", i);
}

void ShutdownBuiltInColModels() {
  for (CColModel*& model : g_models) {
    delete model;
    model = nullptr;
  }
  // Both pointed into models just deleted, so they would dangle if kept.
  g_pedColData = nullptr;
  g_pedPoseSpheres = nullptr;
}

CColModel* GetBuiltInColModel(int32_t index) {
  return index >= 0 && index < kBuiltInColModelCount ? g_models[index] : nullptr;
}
CColModel* GetEmptyColModel() { return g_models[kColModelEmpty]; }
CColModel* GetDoorColModel(int32_t kind) {
  // Kind 1 gives entry 9 and kind 6 gives entry 14.
  return kind >= 1 && kind <= 6 ? g_models[kColModelDoorFirst + kind - 1] : nullptr;
}

// Places six spheres at the ped's bones in the ped's own unrotated space, then refits the bounds
// around them. If the model or its spheres could not be made, it is returned as it is, possibly
// null.
CColModel* BuildPedPoseColModel(const CPed* ped) {
  CColModel* model = g_models[kColModelPedPose];
  if (!model || !model->data || !model->data->spheres || model->data->numSpheres < 6) return model;
  CVector position;
  float heading = 0.0f;
  svc::Peds().PosePlacement(ped, position, heading);
  PedBodySpheres butes = kDefaultPedBodySpheres;
  // A false result restores the defaults, so nothing the call may have written to butes is used.
  if (!svc::Peds().FightButes(ped, butes)) butes = kDefaultPedBodySpheres;
  const int32_t bones = svc::Animation().PedBoneCount(ped);
  const float c = std::cos(heading), s = std::sin(heading);
  CColSphere* spheres = model->data->spheres;
  int32_t farthest = 0;
  // Starting below zero lets the first sphere win even when it sits exactly at the origin.
  float farthestSqr = -1.0f;
  for (int32_t i = 0; i < 6; ++i) {
    const PedBodySpheres::Pair& pair = butes.pairs[i];
    CVector bone = position;
    if (pair.bone >= 0 && pair.bone < bones) svc::Animation().PedBonePosition(ped, pair.bone, bone);
    const CVector rel = bone - position;
    // Turns the world offset back by the heading. At a heading of 90 degrees c is 0 and s is 1, so
    // an offset of (-1, 0, 0) becomes (0, 1, 0).
    spheres[i].centre = CVector(rel.x * c + rel.y * s, -rel.x * s + rel.y * c, rel.z);
    spheres[i].radius = pair.radius;
    const float d2 = spheres[i].centre.MagnitudeSqr();
    if (d2 > farthestSqr) {
      farthestSqr = d2;
      farthest = i;
    }
  }
  // The bounds reach to the outer side of the farthest sphere: a centre 1.2 away with radius 0.35
  // gives R = 1.55.
  const float R = std::sqrt(farthestSqr) + spheres[farthest].radius;
  model->boundingSphere.Set(R, CVector());
  model->SetBoundingBox(CVector(-R, -R, 0.0f), CVector(R, R, R));
  return model;
}
