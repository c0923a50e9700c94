/*
 * Frames two participants according to a CinematicShot, a row of floats addressed by their offsets
 * in the record. SetShot chooses the shot, switches the camera manager to or from the conversation
 * slot and prepares a cut or a timed transition. Process turns the participants and the shot into
 * two base points, those into a camera and a look-at point, applies collision and hands the result
 * to TheCamera. The last camera position and the last working shot carry over between calls, as
 * the start for collision and for the next transition.
 */
#include "camera/conversation_camera.h"

#include <cmath>
#include <cstring>

#include "acttree/core/hash_id.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/matrix.h"
#include "app/core/name_hash.h"
#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "render/rw_camera.h"
#include "world/entities/entity.h"

ConvCamCtrl* theConversationCamera = nullptr;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRad = kPi / 180.0f;
const CVector kUp(0.0f, 0.0f, 1.0f);

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

// A zero vector comes back as zero instead of being normalised.
CVector Unit(const CVector& v) {
  CVector u = v;
  if (u.MagnitudeSqr() > 0.0f) u.Normalise();
  return u;
}

CVector Mix(const CVector& a, const CVector& b, float t) { return a * (1.0f - t) + b * t; }

// x and y mixed by one weight, z by another.
CVector MixSplit(const CVector& a, const CVector& b, float horizontal, float vertical) {
  return CVector(a.x + (b.x - a.x) * horizontal, a.y + (b.y - a.y) * horizontal,
                 a.z + (b.z - a.z) * vertical);
}

// Looks up Cinematic, group, name. The result is null for an empty name or when what is found is
// not a LaidOutButes.
const LaidOutButes* FindUnder(const char* group, const char* name, const char* type) {
  if (!name || !*name) return nullptr;
  const HashID keys[3] = {ComputeNameHash("Cinematic"), ComputeNameHash(group),
                          ComputeNameHash(name)};
  return dynamic_cast<const LaidOutButes*>(FindButes(HashIDPath(3, keys), ComputeNameHash(type)));
}

// A ped's "Head" joint, the pose brought up to date first when it is stale.
bool HeadJoint(CEntity* e, CVector* out) {
  AM_RenObj* r = e->animModel;
  if (!e->IsPed() || !r || !r->model || !r->poseHierarchy) return false;
  int32_t index = -1;
  AM_Socket* socket = FindModelSocket(r->model, ComputeNameHash("Head"), &index);
  if (!socket || socket->jointIndex < 0) return false;
  if (r->flags & kRenObjPoseStale) AM_Manager::UpdatePose(r, 0.0f, nullptr, false, false);
  return AM_Manager::GetSocketPosition(r, index, out, socket) == 0;
}

// The participants stand on the very lines being tested and would otherwise block their own shots.
CameraIgnoreList Ignoring(const ConvShotState& s) {
  CameraIgnoreList ignore;
  ignore.Add(s.participants[0].Get());
  ignore.Add(s.participants[1].Get());
  return ignore;
}

void UpdateOne(ConvShotState& s, int32_t i) {
  CEntity* e = s.participants[i].Get();
  // A participant that has gone keeps its last known values.
  if (!e) return;
  s.position[i] = e->GetPosition();
  // Without a usable head joint the entity's position stands in, so the head is still set.
  if (!HeadJoint(e, &s.head[i])) s.head[i] = s.position[i];
  e->GetForward(s.facing[i]);
}

// A fixed copy of the live values, which ComputeBasePoints weighs against the moving ones.
void RecordOne(ConvShotState& s, int32_t i) {
  s.recordedPosition[i] = s.position[i];
  s.recordedHead[i] = s.head[i];
  s.recordedFacing[i] = s.facing[i];
}

}  // namespace

// Reads kCount floats, 4 bytes apart from kFirst; without a record each takes its layout default.
CinematicShot CinematicShot::From(const LaidOutButes* record) {
  CinematicShot s;
  for (int32_t i = 0; i < kCount; ++i) {
    const uint32_t offset = kFirst + 4u * static_cast<uint32_t>(i);
    s.v[i] = record ? record->F32(offset)
                    : static_cast<float>(LayoutDefault("CinematicShotButes", offset));
  }
  return s;
}

CinematicShot CinematicShot::operator+(const CinematicShot& o) const {
  CinematicShot s;
  for (int32_t i = 0; i < kCount; ++i) s.v[i] = v[i] + o.v[i];
  return s;
}

// Together with the sum, this treats every value alike, weights and field of view included, which
// is how Process blends and drifts whole shots.
CinematicShot CinematicShot::operator*(float k) const {
  CinematicShot s;
  for (int32_t i = 0; i < kCount; ++i) s.v[i] = v[i] * k;
  return s;
}

void ConvShotState::UpdateParticipants() {
  for (int32_t i = 0; i < 2; ++i) UpdateOne(*this, i);
}

// Copies the live values, so UpdateParticipants has to run first.
void ConvShotState::Record() {
  for (int32_t i = 0; i < 2; ++i) RecordOne(*this, i);
}

void ConvShotState::ComputeBasePoints(const CinematicShot& s, CVector* cameraBase,
                                      CVector* lookAtBase) const {
  CVector live[2], rec[2], liveAhead[2], recAhead[2];
  for (int32_t i = 0; i < 2; ++i) {
    // Picks a point between position (0) and head (1), with a weight for each participant.
    const float w = i == 0 ? s[28] : s[32];
    live[i] = Mix(position[i], head[i], w);
    rec[i] = Mix(recordedPosition[i], recordedHead[i], w);
    liveAhead[i] = live[i] + facing[i] * 0.5f;
    recAhead[i] = rec[i] + recordedFacing[i] * 0.5f;
  }
  // A weight of 0 stays at the recorded point and 1 follows the live one: recorded x 10, live x 12
  // and weight 0.25 give 10.5. Height has its own weight, so a camera can ignore a participant's
  // bobbing yet follow its walk.
  const CVector c0 = MixSplit(rec[0], live[0], s[80], s[76]);
  const CVector c1 = MixSplit(rec[1], live[1], s[80], s[76]);
  *cameraBase = Mix(c0, c1, s[40]);
  const CVector k0 = MixSplit(rec[0], live[0], s[72], s[68]);
  const CVector k1 = MixSplit(rec[1], live[1], s[72], s[68]);
  *lookAtBase = Mix(k0, k1, s[36]);
  if (s[24] != 0.0f) {
    // The points ahead of the participants use the look-at weights although they pull on the
    // camera base.
    const CVector a0 = MixSplit(recAhead[0], liveAhead[0], s[72], s[68]);
    const CVector a1 = MixSplit(recAhead[1], liveAhead[1], s[72], s[68]);
    *cameraBase = Mix(*cameraBase, Mix(a0, a1, s[36]), s[24]);
  }
}

bool IsButesOfType(const LaidOutButes* record, const char* type) {
  return record && type && std::strcmp(record->Layout().type, type) == 0;
}

const LaidOutButes* FindShotGroup(const char* name) {
  return FindUnder("ShotGroups", name, "CinematicShotGroupButes");
}

const LaidOutButes* FindCinematicShot(const char* name) {
  return FindUnder("Shots", name, "CinematicShotButes");
}

// A blend towards the conversation counts as active already, so a SetShot during it changes the
// shot instead of switching controllers again.
bool IsConvCamActive() {
  if (TheCamera.GetActiveSlot() == kCameraSlotConversation) return true;
  return TheCamera.blend.active && TheCamera.blend.forward &&
         TheCamera.blend.slots[1].controller == kCameraSlotConversation;
}

ConvCamCtrl::ConvCamCtrl() { theConversationCamera = this; }

// Only the instance still registered clears the pointer, so destroying an older one leaves a newer
// one in place.
ConvCamCtrl::~ConvCamCtrl() {
  if (theConversationCamera == this) theConversationCamera = nullptr;
}

void ConvCamCtrl::InitFromCurrentView() {
  cameraPosition = TheCamera.GetCameraTransform().position;
  lookAtPoint = TheCamera.lookAtTarget;
  collide = true;
}

CEntity* ConvCamCtrl::GetParticipant(int32_t index) const {
  return index == 0 || index == 1 ? currentState.participants[index].Get() : nullptr;
}

// The camera's own record wins over the default one; SettingsF32 falls back further to the
// layout's default.
const LaidOutButes* ConvCamCtrl::Settings() const {
  return settings ? settings : DefaultCameraButes("CinematicButes");
}

float ConvCamCtrl::SettingsF32(uint32_t offset) const {
  if (const LaidOutButes* b = Settings()) return b->F32(offset);
  return static_cast<float>(LayoutDefault("CinematicButes", offset));
}

// The view runs from x to y, turned by the shot's angles. With x at the origin, y at (0, 2, 0),
// s[60] of 1 and the other values 0, the distance is 3, the look-at point is y and the camera is
// at (0, -1, 0).
void ConvCamCtrl::CameraFromShot(const CVector& x, const CVector& y, const CinematicShot& s,
                                 CVector* camera, CVector* lookAt) {
  float d = (y - x).Magnitude() + s[60];
  // Written as a negated test so that a NaN distance is also replaced.
  if (!(d >= 0.001f)) d = 0.001f;
  CVector f = y - x;
  // Base points that coincide look along the world's y axis.
  f = f.MagnitudeSqr() > 0.0f ? Unit(f) : CVector(0.0f, 1.0f, 0.0f);
  const CVector v = RotateDirectionYawPitch(f, -s[56] * kRad, -s[52] * kRad);
  CVector side = CrossProduct(v, kUp);
  // A vertical view keeps the world's x axis as its side.
  side = side.MagnitudeSqr() > 1e-12f ? Unit(side) : CVector(1.0f, 0.0f, 0.0f);
  // The side and up offsets move the look-at point and the camera together, so they shift the
  // framing without turning the view.
  const CVector up = Unit(CrossProduct(side, v));
  *lookAt = y + side * s[44] + up * s[48];
  *camera = *lookAt - v * d;
}

bool ConvCamCtrl::IsShotClear(const CVector& c, const CVector& t) const {
  const float r = SettingsF32(64);
  const CVector v = Unit(t - c);
  const CVector side = CrossProduct(v, kUp);
  const CVector up = CrossProduct(side, v);
  const CameraIgnoreList ignore = Ignoring(currentState);
  // The centre line and four beside it, the settings' radius away, stand for a thick line of
  // sight.
  const CVector offsets[5] = {CVector(), side * r, side * -r, up * r, up * -r};
  for (const CVector& o : offsets) {
    // Each line is tried both ways, so a surface met from one side only still blocks the shot.
    if (CameraLineHit(c + o, t + o, ignore, nullptr)) return false;
    if (CameraLineHit(t + o, c + o, ignore, nullptr)) return false;
  }
  CameraContact contacts[kCameraContactMax];
  return CameraSphereContacts(c, r, ignore, contacts, kCameraContactMax, nullptr) == 0;
}

// Tries the given shot first, then up to ten names from the shot group, ending at the first empty
// or unknown name. When none is clear, the result is null or the given shot, as failWhenBlocked
// says.
const LaidOutButes* ConvCamCtrl::FindClearShot(const ConvShotState& state, const LaidOutButes* a,
                                               bool failWhenBlocked) const {
  const LaidOutButes* candidate = a;
  int32_t next = 0;
  while (candidate) {
    const CinematicShot s = CinematicShot::From(candidate);
    CVector x, y, c, t;
    state.ComputeBasePoints(s, &x, &y);
    CameraFromShot(x, y, s, &c, &t);
    if (IsShotClear(c, t)) return candidate;
    if (!shotGroup || next >= 10) break;
    const char* name = shotGroup->Name(24u + 4u * static_cast<uint32_t>(next++));
    if (!name || !*name) break;
    candidate = FindCinematicShot(name);
  }
  return failWhenBlocked ? nullptr : a;
}

bool ConvCamCtrl::SetShot(const ConvCamShotRequest& request, bool switchControllers,
                          bool switchOption, bool failWhenBlocked) {
  // Changes only the drift that Process adds up. A null shot stops it, but the offset gathered so
  // far stays.
  if (request.driftOnly) {
    driftShot = request.shot;
    return true;
  }
  int32_t time = request.transitionTime;
  if (switchControllers) {
    if (IsConvCamActive()) {
      if (!request.shot) {
        // Still blending with time to spend: go back to the controller the blend came from.
        if (TheCamera.blend.active && time != 0) {
          TheCamera.SetDesiredController(TheCamera.blend.slots[0].controller, time, switchOption,
                                         nullptr, 0);
          transitionTime = 0;
        } else {
          currentState.participants[0].Set(nullptr);
          currentState.participants[1].Set(nullptr);
          TheCamera.blend.active = 0;
          // Read before it is reset to 1, since the switch below needs the old value.
          const int32_t back = returnController;
          returnController = 1;
          TheCamera.SetDesiredController(back, 0, switchOption, nullptr, 0);
        }
        shotGroup = nullptr;
        currentShot = FindCinematicShot("LShoulder");
      }
    } else if (request.shot) {
      // Remembered only when the conversation takes over from another camera, so later shot
      // changes keep the way back.
      returnController = TheCamera.GetActiveSlot();
      if (time != 0) {
        // Empty places make the transition below start from the player in both of them.
        currentState.participants[0].Set(nullptr);
        currentState.participants[1].Set(nullptr);
      }
      TheCamera.SetDesiredController(kCameraSlotConversation, time, switchOption, nullptr, 0);
    }
  }

  ConvShotState from;
  bool haveFrom = false;
  if (request.shot && time != 0) {
    // Copied before the request's participants are written, so the transition starts from the old
    // pair. Empty places get the player, updated and recorded at once because the base points need
    // both sets of values.
    from = currentState;
    for (int32_t i = 0; i < 2; ++i) {
      if (from.participants[i].Get()) continue;
      from.participants[i].Set(CameraPlayer());
      UpdateOne(from, i);
      RecordOne(from, i);
    }
    haveFrom = true;
  }

  // A null participant in the request keeps the one already there.
  for (int32_t i = 0; i < 2; ++i)
    if (request.participants[i]) currentState.participants[i].Set(request.participants[i]);
  if (currentState.HasBoth() && request.shot) {
    currentState.UpdateParticipants();
    currentState.Record();
  }

  if (request.group) shotGroup = request.group;
  // The group stays from request to request; "Conv" serves when none was ever given.
  if (!shotGroup) shotGroup = FindShotGroup("Conv");
  currentShot = request.shot;
  const LaidOutButes* candidate = request.shot;
  if (request.searchClear) candidate = FindClearShot(currentState, request.shot, failWhenBlocked);
  // Reached without a shot, or when the search found none clear. The participants and the group
  // have been changed by now.
  if (!candidate) return false;

  // A transition needs both starting participants; otherwise the shot is a cut.
  if (!haveFrom || !from.HasBoth()) time = 0;
  if (time != 0) {
    previousState = from;
    // The shot last shown, not the last one asked for, so a request in mid-transition carries on
    // from the values on screen.
    previousState.shot = workingShot;
    currentState.shot = CinematicShot::From(candidate);
    eased = request.eased != 0;
  } else {
    currentState.shot = CinematicShot::From(candidate);
    // A cut also places the camera at once, so that collision starts from the new position and not
    // from the old shot's.
    workingShot = currentState.shot;
    CVector x, y;
    currentState.ComputeBasePoints(currentState.shot, &x, &y);
    CameraFromShot(x, y, currentState.shot, &cameraPosition, &lookAtPoint);
  }
  offsetShot = CinematicShot{};
  transitionStart = Now();
  transitionTime = time;
  driftShot = nullptr;
  collide = request.searchClear != 0;
  // The view is brought up to date within this call instead of at the next update.
  if (IsConvCamActive()) Process();
  return true;
}

void ConvCamCtrl::ApplyCollision(CVector* camera, const CVector& wanted) const {
  const CameraIgnoreList ignore = Ignoring(currentState);
  CVector hit;
  // Anything between the target and the camera pulls the camera in front of it. lookAtPoint is
  // still the last update's target, since Process stores the new one afterwards.
  if (CameraLineHit(lookAtPoint, *camera, ignore, &hit))
    *camera = hit + Unit(lookAtPoint - hit) * 0.1f;
  // The camera must not pass through a surface on its way from its last position either.
  if (CameraLineHit(cameraPosition, *camera, ignore, &hit))
    *camera = hit + Unit(cameraPosition - hit) * 0.0001f;
  const float r = SettingsF32(64);
  CameraContact contacts[kCameraContactMax];
  const int32_t n = CameraSphereContacts(*camera, r, ignore, contacts, kCameraContactMax, nullptr);
  CVector c = *camera;
  bool touched = false;
  for (int32_t i = 0; i < n; ++i) {
    // How far the surface reaches into the sphere: radius 0.3 and separation 0.1 give 0.2.
    const float depth = r - contacts[i].separation;
    if (!(depth >= 0.0f)) continue;
    CVector push = c - contacts[i].point;
    // A centre lying exactly on the contact point has no direction of its own, so the surface
    // normal is used.
    push = push.MagnitudeSqr() > 0.0f ? Unit(push) : contacts[i].normal;
    c += push * depth;
    // Unless the push is nearly straight down, the height is drawn towards the wanted one and
    // raised in proportion to the depth.
    if (push.z > -0.75f) c.z += (wanted.z - c.z) * SettingsF32(72) + depth * SettingsF32(68);
    touched = true;
  }
  // Eases from the last position: weight 0 holds the camera there, 1 takes the corrected place in
  // full.
  if (touched) c = Mix(cameraPosition, c, SettingsF32(76));
  *camera = c;
}

void ConvCamCtrl::Process() {
  if (!currentState.HasBoth()) return;
  // The drift builds up over time: a time step of 1.5 adds a twentieth of the drift shot.
  if (driftShot)
    offsetShot = offsetShot + CinematicShot::From(driftShot) * (CFrameTimer::m_timeStep / 30.0f);
  currentState.UpdateParticipants();
  CVector x, y;
  if (transitionTime != 0) {
    float p = static_cast<float>(Now() - transitionStart) / static_cast<float>(transitionTime);
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    if (eased) {
      // A sine curve that starts and ends slowly: 500 ms into 2000 gives 0.25, which becomes about
      // 0.146. The two tests after it snap the ends to exactly 0 and 1, so the transition can
      // finish.
      p = (std::sin((p - 0.5f) * kPi) + 1.0f) * 0.5f;
      if (p < 0.000001f) p = 0.0f;
      if (p >= 0.99999f) p = 1.0f;
    }
    if (p < 1.0f) {
      previousState.UpdateParticipants();
      workingShot = previousState.shot * (1.0f - p) + currentState.shot * p + offsetShot;
      CVector px, py, cx, cy;
      // Each shot gets base points from its own participants and the points are then mixed,
      // because the two states may hold different pairs.
      previousState.ComputeBasePoints(previousState.shot, &px, &py);
      currentState.ComputeBasePoints(currentState.shot, &cx, &cy);
      x = Mix(px, cx, p);
      y = Mix(py, cy, p);
    } else {
      transitionTime = 0;
    }
  }
  // Not an else, as the transition may have ended just above and this update still needs its base
  // points.
  if (transitionTime == 0) {
    workingShot = currentState.shot + offsetShot;
    currentState.ComputeBasePoints(workingShot, &x, &y);
  }
  CVector camera, lookAt;
  CameraFromShot(x, y, workingShot, &camera, &lookAt);
  if (collide) {
    const CVector wanted = camera;
    ApplyCollision(&camera, wanted);
  }
  // Stored only after ApplyCollision, which reads the old position as its starting point.
  cameraPosition = camera;
  lookAtPoint = lookAt;

  TheCamera.SetLookAt(cameraPosition, lookAtPoint);
  // An override keeps its own field of view, and the shot's is not applied.
  if (!TheCamera.fovOverride) {
    TheCamera.zoomMode = 0;
    TheCamera.fieldOfView = workingShot[64];
  }
  TheCamera.SetCameraVelocity(CVector());
  TheCamera.targetVelocity = CVector();
  TheCamera.lookAtTarget = lookAtPoint;
  if (TheCamera.renderCamera) RwCamera::SetNearClipPlane(TheCamera.renderCamera, 0.25f);
}
