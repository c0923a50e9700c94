/*
 * Drives entities along path cursors and turns them, using a fixed array of records. Starting a
 * path or a turn claims a record and saves the entity's orientation; each update then advances the
 * cursor and the turn, rebuilds the matrix from that saved orientation and places the entity
 * again. A record whose entity reference reads null is free for reuse, and the count in use falls
 * back to zero only on a full reset. Setters called for an entity without a record do nothing,
 * except that a turn request creates one.
 */
#include "ai/paths/path_follow_manager.h"

#include <cmath>

#include "ai/paths/path_manager.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "services/audio_service.h"
#include "services/script_service.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"

namespace {
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
// The prop flag a path mover clears on every step.
constexpr int32_t kPropFlagMovedByPath = 10;
// Size class of the loop a moving prop plays.
constexpr uint8_t kLoopSizeClass = 0;

// A path of fewer than two points is treated as none, and the entity then stays at its own
// position.
bool HasPath(const PathFollowRecord& r) {
  return r.cursor && r.cursor->GetPath() && r.cursor->GetPath()->GetNumPoints() >= 2;
}
}  // namespace

PathFollowManager& PathFollowManager::Get() {
  static PathFollowManager manager;
  return manager;
}

PathFollowRecord* PathFollowManager::Find(const CEntity* entity) {
  if (!entity) return nullptr;
  for (int32_t i = 0; i < count_; ++i)
    if (records_[i].entity.Get() == entity) return &records_[i];
  return nullptr;
}

const PathFollowRecord* PathFollowManager::FindRecord(const CEntity* entity) const {
  return const_cast<PathFollowManager*>(this)->Find(entity);
}

// Looks for the entity's own record first so that it never holds two. A reused record may still
// carry the last entity's cursor, callback and sound, which Start clears.
PathFollowRecord* PathFollowManager::FindOrTake(CEntity* entity) {
  if (PathFollowRecord* r = Find(entity)) return r;
  for (int32_t i = 0; i < count_; ++i)
    if (!records_[i].entity.Get()) return &records_[i];
  return count_ < kMaxRecords ? &records_[count_++] : nullptr;
}

// Builds the pose afresh from the stored angles each time, so the turn is a total and rounding
// doesn't pile up over frames. The position is written last and replaces whatever the rotation
// calls left there.
CMatrix PathFollowManager::FollowTransform(const PathFollowRecord& r, CEntity* entity) {
  CMatrix m;
  m.SetEulerRotation(r.storedElevation, 0.0f, r.storedHeading);
  if (r.rotation != 0.0f) m.RotateZ(r.rotation);
  CVector at = entity->GetPosition();
  if (HasPath(r)) {
    if (r.orientToPath) {
      CVector angles;
      r.cursor->GetAngles(angles);
      m.RotateEuler(angles);
    }
    r.cursor->GetPosition(at);
  }
  m.position = at;
  return m;
}

// The entity is out of the world while its matrix changes, so the world never holds it in
// mid-move.
void PathFollowManager::Place(CEntity* entity, const CMatrix& m) {
  CWorld::Remove(entity);
  entity->SetMatrix(m, true);
  entity->UpdateRwFrame();
  CWorld::Add(entity);
}

void PathFollowManager::StopSound(PathFollowRecord& r) {
  if (r.sound) svc::Audio().StopObjectSound(r.sound);
  r.sound = 0;
}

void PathFollowManager::Start(PathFollowRecord& r, CEntity* entity, PathReference* cursor,
                              bool orient) {
  // Deletes the cursor the record held, so the caller must pass a different one, or null for a
  // turn without a path.
  r.cursor.reset();
  // Another entity's function is not this one's to call.
  if (r.entity.Get() != entity) r.callback = 0;
  // The record already belongs to this entity, whose present pose may include path angles or a
  // turn. The first saved orientation is kept, otherwise each new path would build on the last
  // one's pose.
  if (CEntity* held = r.entity.Get()) {
    held->SetOrientation(r.storedElevation, 0.0f, r.storedHeading);
  } else {
    CVector f;
    entity->GetForward(f);
    r.storedElevation = GetElevationAngle(f);
    // Gives 0 when facing +y and a quarter turn when facing -x: atan2(1, 0) is pi/2.
    r.storedHeading = entity->HasMatrix() ? std::atan2(-f.x, f.y) : entity->GetHeading();
  }
  r.rotationTime = r.rotation = r.rotationTarget = r.rotationSpeed = 0.0f;
  r.entity.Set(entity);
  r.orientToPath = orient ? 1 : 0;
  r.cursor.reset(cursor);
  r.clearWhenDone = 0;
  StopSound(r);
  Place(entity, FollowTransform(r, entity));
}

// Frees the record by nulling its entity; the count stays as it is because records after this one
// may be in use. With restore false the entity keeps the pose it has reached.
void PathFollowManager::Stop(PathFollowRecord& r, bool restore) {
  r.cursor.reset();
  if (CEntity* e = r.entity.Get(); e && restore)
    e->SetOrientation(r.storedElevation, 0.0f, r.storedHeading);
  r.entity.Set(nullptr);
  r.callback = 0;
  r.storedHeading = r.storedElevation = 0.0f;
  r.rotationTime = r.rotation = r.rotationTarget = r.rotationSpeed = 0.0f;
  r.clearWhenDone = 0;
  StopSound(r);
}

void PathFollowManager::FollowPath(CEntity* entity, PathReference* cursor, bool orientToPath) {
  PathFollowRecord* r = entity ? FindOrTake(entity) : nullptr;
  if (!r) {
    delete cursor;
    return;
  }
  Start(*r, entity, cursor, orientToPath);
}

void PathFollowManager::StopFollowPath(CEntity* entity) {
  if (PathFollowRecord* r = Find(entity)) Stop(*r, true);
}

void PathFollowManager::ResetFollowPath(CEntity* entity) {
  if (PathFollowRecord* r = Find(entity); r && r->cursor) r->cursor->Reset();
}

void PathFollowManager::SetFollowSpeed(CEntity* entity, float speed) {
  if (PathFollowRecord* r = Find(entity); r && r->cursor) r->cursor->SetSpeed(speed);
}

float PathFollowManager::GetFollowSpeed(CEntity* entity) const {
  const PathFollowRecord* r = FindRecord(entity);
  return r && r->cursor ? r->cursor->GetSpeed() : 0.0f;
}

// True for any entity with a record, including one that Rotate made without a cursor.
bool PathFollowManager::IsFollowingPath(const CEntity* entity) const {
  return FindRecord(entity) != nullptr;
}

bool PathFollowManager::IsPathDone(const CEntity* entity) const {
  const PathFollowRecord* r = FindRecord(entity);
  return r && r->cursor && r->cursor->IsAtEnd();
}

// The turn is measured from the stored orientation and begins again at zero on each call. An angle
// of 90 at speed 45 takes two seconds. Speed needs the same sign as the angle for the turn to stop
// at its target.
void PathFollowManager::Rotate(CEntity* entity, float angle, float speed) {
  PathFollowRecord* r = Find(entity);
  if (!r && entity) {
    r = FindOrTake(entity);
    if (!r) return;
    Start(*r, entity, nullptr, false);
  }
  if (!r) return;
  r->rotationTime = 0.0f;
  r->rotation = 0.0f;
  r->rotationTarget = angle * kDegreesToRadians;
  r->rotationSpeed = speed * kDegreesToRadians;
}

void PathFollowManager::SetClearWhenDoneRotation(CEntity* entity, bool flag) {
  if (PathFollowRecord* r = Find(entity)) r->clearWhenDone = flag ? 1 : 0;
}

// Needs an existing record, and starting another path stops the loop, so call this after
// FollowPath. A null or empty name just silences it.
void PathFollowManager::SetSoundLoop(CEntity* entity, const char* name) {
  PathFollowRecord* r = Find(entity);
  if (!r) return;
  StopSound(*r);
  if (!name || !name[0]) return;
  const int32_t id = svc::Audio().SoundIdByName(name);
  if (id > 0)
    r->sound = svc::Audio().PlayObjectLoop(static_cast<uint32_t>(id), entity->GetPosition(),
                                           kLoopSizeClass, 0);
}

// The pointer leads into the record itself, so its value goes back to 0 when the record is stopped
// or passes to another entity.
int32_t* PathFollowManager::GetCallbackSlot(CEntity* entity) {
  PathFollowRecord* r = Find(entity);
  return r ? &r->callback : nullptr;
}

bool PathFollowManager::GetFollowPosition(CEntity* entity, CVector& out) const {
  if (!entity) return false;
  const PathFollowRecord* r = FindRecord(entity);
  if (r && HasPath(*r) && r->cursor->GetPosition(out)) return true;
  out = entity->GetPosition();
  return true;
}

void PathFollowManager::Update() {
  passed_ = 0;
  bool any = false;
  // A time step of 1 is a fiftieth of a second, so dt is in seconds.
  const float dt = CFrameTimer::m_timeStep * 0.02f;
  for (int32_t i = 0; i < count_; ++i) {
    PathFollowRecord& r = records_[i];
    CEntity* e = r.entity.Get();
    if (!e) continue;
    any = true;
    bool reached = false;
    if (r.cursor) r.cursor->Advance(dt, reached);
    if (r.rotationSpeed != 0.0f) {
      const float old = r.rotation;
      r.rotationTime += dt;
      r.rotation += dt * r.rotationSpeed;
      // Held at the target once met; a turn away from its target never meets it.
      const bool toward =
          (r.rotationTarget - old) * r.rotationSpeed > 0.0f || old == r.rotationTarget;
      // A product of zero or less means this step met or passed the target. With target 1.57, old
      // 1.50 and new 1.60 it is 0.07 times -0.03, so the turn snaps to 1.57. On later frames old
      // equals the target, the product is 0 and the turn stays held.
      if (toward && (r.rotationTarget - old) * (r.rotationTarget - r.rotation) <= 0.0f)
        r.rotation = r.rotationTarget;
    }
    if (e->IsPropAnim()) static_cast<CPropAnim*>(e)->SetPropFlag(kPropFlagMovedByPath, 0);
    Place(e, FollowTransform(r, e));
    if (reached && r.callback) {
      ++passed_;
      const int32_t handle =
          e->IsPropAnim() ? CPools::GetPropAnimHandle(static_cast<CPropAnim*>(e)) : -1;
      // The script may stop, start or delete anything; only the record is read after.
      svc::Script().CallPathCallback(r.callback, handle, r.cursor ? r.cursor->GetPathIndex() : -1,
                                     r.cursor ? r.cursor->GetLastPointIndex() : -1);
      // The function may have stopped this record.
      if (!r.entity.Get()) continue;
    }
    // The exact comparison works because the turn is set to the target value itself. A record with
    // no turn requested has both at 0 and is cleared at once. The turned pose is kept.
    if (r.clearWhenDone && r.rotation == r.rotationTarget) Stop(r, false);
  }
  // Reached when no record had a live entity this frame; it frees the cursors and sounds that
  // vanished entities left behind.
  if (!any) Reset();
}

void PathFollowManager::Reset() {
  // Covers the whole array, not just the count in use, and gives entities still held their saved
  // orientation back.
  for (int32_t i = 0; i < kMaxRecords; ++i) {
    Stop(records_[i], true);
  }
  count_ = 0;
  passed_ = 0;
}
