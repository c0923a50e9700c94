// Drawing and animation of entities: the render object's frame kept in step
// with the placement, PreRender/Render, the camera tests and the two
// animation steps, and the world oscillators.
#include <cmath>

#include "app/core/frame_timer.h"
#include "render/objects/entity_draw.h"
#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"
#include "services/action_tree_service.h"
#include "services/animation_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "world/entities/entity.h"
#include "world/entities/object.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

// Keeps an entity's render frame in step with its placement, tests the entity against the camera,
// draws it and drives its animation. Placement flows to the frame through UpdateRwFrame and back
// through UpdateFromRwFrame, with the full matrix preferred wherever the entity has one. Both
// animation steps first settle the off-screen flag from the camera tests, then hand the animation
// service a step built on it, and socket lookups read that same flag. Render depends on global
// render states, so its branches put back blend and depth settings they change. The two
// oscillators at the end stand apart and advance once per call.
WorldOscillators g_worldOscillators;

namespace {
// Written only while a rhythm-kind object takes its animation step in rhythm mode; otherwise it
// keeps the last music time, or zero if there was none.
float g_rhythmAnimTime = 0.0f;
}  // namespace

// The audio service counts milliseconds, so 2500 becomes 2.5.
float GetAudioTimeSeconds() { return svc::Audio().ElapsedMs() / 1000.0f; }

float GetRhythmAnimTime() { return g_rhythmAnimTime; }

namespace {
// Models drawn without sway whatever their sway data says.
constexpr int32_t kNoSwayModels[] = {738,  743,  778,   780,   993,   1052,  1537,  1540,
                                     8792, 8796, 11976, 11986, 11987, 11988, 11989, 11990};
constexpr uint32_t kModelFlagOverlayStates = 0x80;
constexpr uint32_t kModelFlagAlphaTested = 0x20000;

bool IsNoSwayModel(int32_t index) {
  for (int32_t m : kNoSwayModels)
    if (m == index) return true;
  return false;
}

// Each axis fills one column of the rotation: right goes to column 0, forward to column 1, up to
// column 2. ReadMatrix relies on the same layout, so the two must change together.
void WriteMatrix(RwTransform& out, const CMatrix& m) {
  const CVector* axes[3] = {&m.right, &m.forward, &m.up};
  for (int c = 0; c < 3; ++c) {
    out.rotation[0][c] = axes[c]->x;
    out.rotation[1][c] = axes[c]->y;
    out.rotation[2][c] = axes[c]->z;
  }
  out.translation = m.position;
}

void ReadMatrix(CMatrix& m, const RwTransform& t) {
  CVector* axes[3] = {&m.right, &m.forward, &m.up};
  for (int c = 0; c < 3; ++c)
    *axes[c] = CVector(t.rotation[0][c], t.rotation[1][c], t.rotation[2][c]);
  m.position = t.translation;
}

struct SavedState {
  int state;
  int value;
};

// Callback for SetAlpha's walk over a clump; `data` must point to a single uint8_t that outlives
// the walk.
RwMeshInstance* SetAtomicAlpha(RwMeshInstance* atomic, void* data) {
  atomic->alpha = *static_cast<uint8_t*>(data);
  return atomic;
}
}  // namespace

RwTransformFrame* CEntity::GetRwFrame() const { return RwBaseObject::GetFrame(rwObject); }

// Null when the entity has no frame, so callers must check before reading through it.
const RwTransform* CEntity::GetRwFrameMatrix() const {
  RwTransformFrame* frame = GetRwFrame();
  return frame ? &RwTransformFrame::GetMatrix(frame) : nullptr;
}

// The matrix is copied into the frame here instead of being attached to it:
// our frames keep their own transform, and the frame changes at the same
// moments either way.
RwTransformFrame* CEntity::UpdateRwFrame() {
  RwTransformFrame* frame = GetRwFrame();
  if (!frame) return nullptr;
  // The matrix, when present, carries the full orientation and wins; the simple placement has only
  // a position and a heading to build from.
  if (matrix)
    WriteMatrix(frame->transform, matrix->matrix);
  else
    placement.BuildMatrix(frame->transform);
  return frame;
}

// The reverse of UpdateRwFrame, for when the frame was moved and the entity must follow.
void CEntity::UpdateFromRwFrame() {
  RwTransformFrame* frame = GetRwFrame();
  if (!frame) return;
  if (matrix) {
    ReadMatrix(matrix->matrix, frame->transform);
    // The position is held twice while a matrix exists, so the placement's copy is refreshed too.
    // Its heading is not touched on this path.
    placement.position = matrix->matrix.position;
    return;
  }
  // Without a matrix only position and heading can be stored, so any pitch or roll in the frame is
  // dropped here.
  CMatrix scratch;
  ReadMatrix(scratch, frame->transform);
  placement.position = scratch.position;
  placement.heading = HeadingOfForward(scratch.forward);
}

RwTransformFrame* CEntity::MarkRwFrameDirty() {
  RwTransformFrame* frame = GetRwFrame();
  if (frame) RwTransformFrame::MarkDirty(frame);
  return frame;
}

// The transform is written before the frame is marked, so whatever reacts to the mark finds the
// new values. Both calls do nothing without a frame.
void CEntity::SyncRwFrame() {
  UpdateRwFrame();
  MarkRwFrameDirty();
}

// Render objects other than atomics and clumps are left unchanged.
void CEntity::SetAlpha(uint8_t alpha) {
  if (!rwObject) return;
  if (rwObject->type == RwObjectType::Atomic) {
    static_cast<RwMeshInstance*>(rwObject)->alpha = alpha;
  } else if (rwObject->type == RwObjectType::Clump) {
    auto* clump = static_cast<RwClumpModel*>(rwObject);
    RwClumpModel::ForEachAtomic(clump, &SetAtomicAlpha, &alpha);
    // The clump keeps its own copy besides those of its atomics, because Render reads this one to
    // decide whether a ped is translucent.
    clump->alpha = alpha;
  }
}

// --- Camera tests ------------------------------------------------------------------------------

namespace {
// Smallest radius tested for a ped with its flashlight on: a ped with a radius of 1 is tested at
// about 4.15, one with a radius of 5 stays at 5.
constexpr float kFlashlightRadius = 4.1509318f;

bool SphereVisible(const CVector& c, float r) { return svc::Camera().IsSphereVisible(c, r); }
}  // namespace

// Cutscene objects and peds in a conversation count as visible without a test. Without a collision
// model the bounds are zero, so the sphere shrinks to a point.
bool CEntity::IsVisibleInCamera() const {
  if (GetFlag(kEfCutsceneObject)) return true;
  ColModelBounds b;
  GetColBounds(b);
  float radius = b.sphereRadius;
  if (IsPed()) {
    if (svc::Story().IsConversationParticipant(this)) return true;
    // A lit flashlight's beam is seen before the ped is.
    if (svc::Peds().FlashlightOn(this) && radius < kFlashlightRadius) radius = kFlashlightRadius;
  }
  CVector c;
  TransformBoundCentre(c, b);
  return SphereVisible(c, radius);
}

// Same sphere test with half as much radius again, so a radius of 2 is tested as 3. The
// conversation and flashlight cases of the stricter test do not apply.
bool CEntity::IsVisibleInCameraLoose() const {
  if (GetFlag(kEfCutsceneObject)) return true;
  ColModelBounds b;
  GetColBounds(b);
  CVector c;
  TransformBoundCentre(c, b);
  return SphereVisible(c, 1.5f * b.sphereRadius);
}

bool CEntity::IsOnScreen() const {
  if (!rwObject || !GetFlag(kEfFlag11)) return false;
  return IsVisibleInCamera();
}

// Rejects the box only when all eight corners lie outside the same frustum plane. A box near a
// frustum edge can therefore pass without being in view, but one that crosses the view is kept.
bool CEntity::IsBoxInCameraFrustum() const {
  ColModelBounds b;
  GetColBounds(b);
  CVector centre;
  TransformBoundCentre(centre, b);
  // A visible centre settles the answer at once and spares the corner work.
  if (SphereVisible(centre, 0.0f)) return true;
  EntityCameraView view;
  if (!svc::Camera().EntityView(view)) return false;
  CRect rect;
  GetBoundRect(rect);
  const float z0 = GetPosition().z + b.boxMin.z;
  const float z1 = GetPosition().z + b.boxMax.z;
  int beyondFar = 0, nearer = 0, left = 0, right = 0, below = 0, above = 0;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i pick the corner: i = 5 (binary 101) gives right, bottom and the
    // upper height z1.
    const CVector corner((i & 1) ? rect.right : rect.left, (i & 2) ? rect.top : rect.bottom,
                         (i & 4) ? z1 : z0);
    const CVector c = InverseTransformPoint(view.matrix, corner);  // x right, y depth, z up
    beyondFar += c.y > view.farClip;
    nearer += c.y < view.nearClip;
    // The side limits widen with depth: at depth 10 with a half-angle tangent of 0.5, x below -5
    // is left and above 5 is right. Behind the camera the limits cross, so one corner can count on
    // both sides.
    left += c.x < -c.y * view.tanHalfWidth;
    right += c.x > c.y * view.tanHalfWidth;
    below += c.z < -c.y * view.tanHalfHeight;
    above += c.z > c.y * view.tanHalfHeight;
  }
  // Corners outside different planes prove nothing, so each count is judged on its own.
  for (int n : {beyondFar, nearer, left, right, below, above})
    if (n == 8) return false;
  return true;
}

// Returns the transform of the socket named by `key`. An instanced model is asked first; a
// prop-anim whose instance gives no transform falls back to its model's data.
bool CEntity::GetSocketPosition(HashID key, CMatrix& out, bool skipWhenOffScreen) {
  CBaseModelInfo* info = GetModelInfo();
  if (animModel) {
    // Guards the cast below: only these kinds are treated as clump models. For another kind the
    // index stays -1 and the lookup fails.
    const bool clumpKind =
        info && (info->kind == kModelInfoClump || info->kind == kModelInfoPed ||
                 info->kind == kModelInfoVehicle || info->kind == kModelInfoPAnim ||
                 info->kind == kModelInfoWeapon || info->kind == kModelInfoAccessory);
    const AM_Model* desc = clumpKind ? static_cast<CClumpModelInfo*>(info)->amModel : nullptr;
    const int32_t index = desc ? svc::Animation().ModelSocketIndex(desc, key) : -1;
    if (index < 0) return false;
    if (skipWhenOffScreen && GetFlag(kEfOffScreen)) {
      // The pose may not have been computed for an off-screen entity, so the socket is flagged as
      // wanted and this call fails. A caller that passes skipWhenOffScreen must cope with that and
      // ask again later.
      svc::Animation().MarkSocketNeedsPose(this, index);
      return false;
    }
    if (svc::Animation().SocketTransform(this, index, out)) return true;
    // A prop-anim's instance slot is there from its construction, but the instance is made
    // with its render object, and a proxy's never is: such a prop asks its model.
    if (!IsPropAnim()) return false;
  }
  if (IsPropAnim()) {
    // `out` receives the entity's matrix before the model is asked, so it is overwritten even when
    // the result is false.
    out = GetMatrix();
    return info && info->kind == kModelInfoPAnim &&
           static_cast<const CPAnimModelInfo*>(info)->GetSocketTransform(key, out);
  }
  return false;
}

HashID CEntity::GetObjectClassKey() const {
  if (!IsObject() && !IsPropAnim()) return 0;
  return svc::ActionTrees().ObjectClassKey(this);
}

// --- PreRender and Render
// --------------------------------------------------------------------------

void CEntity::PreRender() {
  if (modelIndex == -1) return;
  CBaseModelInfo* info = GetModelInfo();
  if (info && info->GetFirstEffect()) ProcessEntityEffects(this, modelIndex);
  // The type is checked before the cast to CObject; objectFlags may not be read from another kind
  // of entity.
  if (GetFlag(kEfLit) && IsObject() &&
      (static_cast<const CObject*>(this)->objectFlags & kObjectPickup)) {
    svc::Gameplay().AnimatePickup(this);
    // Carries whatever the pickup animation did to the placement into the frame before it is
    // drawn.
    UpdateRwFrame();
    MarkRwFrameDirty();
  }
}

void CEntity::Render() {
  if (!rwObject || GetFlag(kEfInvisible)) return;
  SetFlag(kEfInRender, true);
  // Counts only entities that get past the checks above, not every call.
  ++s_drawCount;
  CBaseModelInfo* info = GetModelInfo();
  // Null for other model kinds, which switches off the overlay states, the sway and the
  // alpha-tested path below.
  CSimpleModelInfo* simple =
      info && (info->kind == kModelInfoSimple || info->kind == kModelInfoTime)
          ? static_cast<CSimpleModelInfo*>(info)
          : nullptr;

  // Overlay models: seven states saved and restored around the draw.
  SavedState saved[7] = {{kRsZWrite, 0},    {kRsZTest, 0},  {kRsVertexAlpha, 0}, {kRsSrcBlend, 0},
                         {kRsDestBlend, 0}, {kRsState7, 0}, {kRsFog, 0}};
  const bool overlay = simple && (simple->flags & kModelFlagOverlayStates);
  if (overlay) {
    for (SavedState& s : saved) RwGetRenderState(s.state, &s.value);
    RwSetRenderState(kRsZWrite, 0);
    RwSetRenderState(kRsZTest, 1);
    RwSetRenderState(kRsVertexAlpha, 1);
    RwSetRenderState(kRsSrcBlend, 2);
    RwSetRenderState(kRsDestBlend, 2);
    RwSetRenderState(kRsState7, 2);
    RwSetRenderState(kRsFog, 0);
    RwSetTextureStageState(1, 0);
  }

  const bool alphaDrawn = GetFlag(kEfAlphaDrawn);
  if (rwObject->type == RwObjectType::Atomic) {
    RwTransform world;
    if (matrix)
      WriteMatrix(world, matrix->matrix);
    else
      placement.BuildMatrix(world);
    float swayX = 0.0f, swayY = 0.0f;
    if (simple && !IsNoSwayModel(modelIndex)) {
      // A period of -1 follows the wind directly, with sway data of 127 giving the full wind
      // value. A positive period uses a random walk, and zero or another negative value means no
      // sway.
      if (simple->swayPeriod == -1) {
        swayX = simple->swayA * (1.0f / 127.0f) * GetWindStrength();
        swayY = -simple->swayB * (1.0f / 127.0f) * GetWindFactor();
      } else if (simple->swayPeriod > 0) {
        // The counter belongs to the model info, so entities sharing a model advance it together.
        // With a period of 3, the phases move on every third draw.
        if (++simple->swayFrameCounter >= static_cast<uint8_t>(simple->swayPeriod)) {
          simple->swayFrameCounter = 0;
          simple->swayPhaseA = SwayRandomWalk(simple->swayPhaseA, simple->swayA);
          simple->swayPhaseB = SwayRandomWalk(simple->swayPhaseB, simple->swayB);
        }
        swayX = simple->swayPhaseA / 128.0f;
        swayY = simple->swayPhaseB / 128.0f;
      }
    }
    auto* atomic = static_cast<RwMeshInstance*>(rwObject);
    if (simple && (simple->flags & kModelFlagAlphaTested) && !alphaDrawn) {
      int src = 0, dst = 0, func = 0, ref = 0;
      RwGetRenderState(kRsSrcBlend, &src);
      RwGetRenderState(kRsDestBlend, &dst);
      RwGetRenderState(kRsAlphaTestFunction, &func);
      RwGetRenderState(kRsAlphaTestRef, &ref);
      RwSetRenderState(kRsSrcBlend, 3);
      RwSetRenderState(kRsDestBlend, 1);
      RwSetRenderState(kRsAlphaTestFunction, 5);
      RwSetRenderState(kRsAlphaTestRef, 200);
      RenderAtomicEntity(atomic, world, swayX, swayY);
      RwSetRenderState(kRsSrcBlend, src);
      RwSetRenderState(kRsDestBlend, dst);
      RwSetRenderState(kRsAlphaTestFunction, func);
      RwSetRenderState(kRsAlphaTestRef, ref);
    } else {
      RenderAtomicEntity(atomic, world, swayX, swayY);
      // The lowered alpha serves this draw only; full opacity is put back for later ones.
      if (alphaDrawn) SetAlpha(255);
    }
  } else {
    auto* clump = static_cast<RwClumpModel*>(rwObject);
    const bool ped = info && info->kind == kModelInfoPed;
    // Taken once before drawing, because SetAlpha(255) may change the clump's alpha midway and
    // both translucent blocks must agree. An alpha of 200 is translucent but not very faint; 95 is
    // both.
    const bool translucent = ped && clump->alpha < 255.0f;
    const bool veryFaint = ped && clump->alpha < 96.0f;
    // The pose must reach the clump before it is prepared and drawn.
    svc::Render().ApplySkeletonToClump(clump);
    PrepareClumpForRender(clump, clump->hasSkin != 0);
    int zWrite = 0, zTest = 0, src = 0, dst = 0;
    RwGetRenderState(kRsZWrite, &zWrite);
    RwGetRenderState(kRsZTest, &zTest);
    RwGetRenderState(kRsSrcBlend, &src);
    RwGetRenderState(kRsDestBlend, &dst);
    // A faint ped without an outline is drawn without depth writes.
    RwSetRenderState(kRsZWrite, veryFaint ? 0 : 1);
    if (translucent) {
      RwSetRenderState(kRsAlphaTestFunction, 8);
      RwSetRenderState(kRsZTest, 1);
      RwSetRenderState(kRsSrcBlend, 1);
      RwSetRenderState(kRsDestBlend, 2);
      RenderClumpEntity(clump);
      if (alphaDrawn) SetAlpha(255);
      RwSetRenderState(kRsSrcBlend, 5);
      RwSetRenderState(kRsDestBlend, 6);
    }
    RenderClumpEntity(clump);
    if (alphaDrawn) SetAlpha(255);
    RwSetRenderState(kRsZWrite, zWrite);
    if (translucent) {
      RwSetRenderState(kRsAlphaTestFunction, 7);
      RwSetRenderState(kRsAlphaTestRef, 128);
      RwSetRenderState(kRsZTest, zTest);
      RwSetRenderState(kRsSrcBlend, src);
      RwSetRenderState(kRsDestBlend, dst);
    }
  }

  // Comes after the draw's own restores, so the values from before the overlay setup are the last
  // ones written.
  if (overlay)
    for (const SavedState& s : saved) RwSetRenderState(s.state, s.value);
  SetFlag(kEfInRender, false);
}

// --- Animation
// ---------------------------------------------------------------------------------------

namespace {
constexpr uint8_t kObjectKindRhythm = 4;

// Both animation steps do nothing unless the entity has a clump and an animation instance.
bool HasAnimatedClump(const CEntity* e) {
  return e->rwObject && e->rwObject->type == RwObjectType::Clump && e->animModel;
}

// Later rules win: the keep-animating flag clears the off-screen state whatever the camera said. A
// forced view also keeps every entity from being marked off screen.
void DecideOffScreen(CEntity* e) {
  if (e->IsPed() && svc::Peds().InActiveConversation(e)) {
    e->SetFlag(kEfOffScreen, false);
  } else {
    // Decided again each step: an entity that comes back into view is seen.
    e->SetFlag(kEfOffScreen, !e->IsVisibleInCamera() && !svc::Camera().ForcedViewSet());
  }
  if (e->GetFlag(kEfKeepAnimating)) e->SetFlag(kEfOffScreen, false);
}

bool IsRide(int32_t model) {
  return model >= 0 && (model == MI_Squid || model == MI_Ferris || model == MI_Coaster);
}

// What both animation steps decide alike; `pose` is the pose-only step.
EntityAnimStep DecideAnimStep(CEntity* e, bool pose) {
  // Must come first, since the pose decisions below read the off-screen flag it sets.
  DecideOffScreen(e);
  EntityAnimStep step;
  // One unit of time step is 0.02 seconds, so a step of 1.5 becomes 0.03.
  step.stepSeconds = 0.02f * CFrameTimer::m_timeStep;
  // Stays true for objects and bikes, whose poses are computed even off screen.
  step.forced = true;
  if (e->IsObject()) {
    if (svc::Minigames().RhythmModeOn() &&
        static_cast<const CObject*>(e)->objectKind == kObjectKindRhythm) {
      // The beat follows the music's clock, not the frame's.
      g_rhythmAnimTime = GetAudioTimeSeconds();
      step.timedTracks = pose ? 1 : 2;
      step.trackTime = g_rhythmAnimTime;
      // The tracks are set straight from the music time, so no frame time may be added on top.
      step.stepSeconds = 0.0f;
    } else {
      step.stepSeconds = 0.02f * CFrameTimer::m_timeStepUnclamped;
    }
  } else if (e->IsPropAnim()) {
    step.forced = !e->GetFlag(kEfOffScreen) || e->GetFlag(kEfAlwaysPose);
    if (!IsRide(e->modelIndex)) {
      step.hasBoundSphere = true;
      e->GetBoundCentre(step.sphereCentre);
      // Twice the bounding radius: a prop with a radius of 3 hands over 6.
      step.sphereRadius = 2.0f * e->GetBoundRadius();
    }
  } else if (e->IsBike()) {
    step.hasRootOffset = true;
    step.rootOffset = CVector(0.0f, 0.0f, -svc::Vehicles().SeatHeight(e));
  } else if (pose) {
    // The pose-only step also forces the player's ped while the camera is in mode 2, on screen or
    // not.
    step.forced = !e->GetFlag(kEfOffScreen) || e->GetFlag(kEfAlwaysPose) ||
                  (svc::Peds().IsPlayerPed(e) && svc::Camera().ActiveMode() == 2);
  } else {
    // A virtual call, so a derived class can decide for the full step; the pose-only step does not
    // ask it.
    step.forced = e->IsAnimPoseNeeded();
  }
  return step;
}
}  // namespace

void CEntity::UpdateAnim() {
  if (!HasAnimatedClump(this)) return;
  const EntityAnimStep step = DecideAnimStep(this, false);
  svc::Animation().Animate(this, step);
}

void CEntity::UpdateAnimPose() {
  if (!HasAnimatedClump(this)) return;
  const EntityAnimStep step = DecideAnimStep(this, true);
  svc::Animation().UpdatePose(this, step);
}

// --- Oscillators
// --------------------------------------------------------------------------------------

void UpdateWorldOscillators() {
  WorldOscillators& o = g_worldOscillators;
  for (int i = 0; i < 2; ++i) {
    o.value[i] += o.rate[i];
    if (o.rate[i] > 0.0f) {
      // Rising, the rate grows 2% a step below the midpoint and shrinks 2% from there on. The
      // floor of 0.003 keeps it from stalling short of 1.
      o.rate[i] *= o.value[i] >= 0.5f ? 0.98f : 1.02f;
      if (o.rate[i] < 0.003f) o.rate[i] = 0.003f;
    } else {
      // Falling mirrors this. A rate of zero also lands here and becomes -0.003, so an oscillator
      // left at its zero defaults starts itself: the next step goes below 0 and bounces upwards.
      o.rate[i] *= o.value[i] >= 0.5f ? 1.02f : 0.98f;
      if (o.rate[i] > -0.003f) o.rate[i] = -0.003f;
    }
    // At either end the value is clamped and the direction reversed, which keeps it within 0 to 1.
    if (o.value[i] < 0.0f) {
      o.rate[i] = -o.rate[i];
      o.value[i] = 0.0f;
    } else if (o.value[i] > 1.0f) {
      o.rate[i] = -o.rate[i];
      o.value[i] = 1.0f;
    }
    // Saved before the phase moves, as the sum below needs the difference between the two.
    o.previousPhase[i] = o.phase[i];
    o.phase[i] += i == 0 ? 0.02f : 0.04f;
    // Wraps by subtraction to keep the remainder: 0.99 plus 0.02 becomes 0.01. The first phase
    // takes about 50 steps to come round, the second about 25.
    if (o.phase[i] > 1.0f) o.phase[i] -= 1.0f;
    o.accumulated[i] += o.phase[i] - o.previousPhase[i];
  }
}
