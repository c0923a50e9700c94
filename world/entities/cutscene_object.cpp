/*
 * Keeps a cutscene object where its animation puts it. While an engine frame is attached, the
 * control step and the step before drawing both rebuild the matrix from that frame; otherwise the
 * control step asks the animation service for a joint's position and moves the object there.
 * Objects live in slots of a dedicated pool.
 */
#include "world/entities/cutscene_object.h"

#include "render/objects/rw_objects.h"
#include "services/animation_service.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"

static_assert(sizeof(CCutsceneObject) <= PoolSlotStride(PoolId::CutScene));

namespace {
constexpr uint8_t kCreatorCutscene = 4;

// The frame's transform composed up its parent chain.
CMatrix WorldMatrixOf(const RwTransformFrame* frame, bool local) {
  CMatrix result;
  result.SetIdentity();
  // Each parent multiplies from the left, so a child C under P under Q gives Q * P * C. With local
  // set the walk ends after the first frame.
  for (const RwTransformFrame* f = frame; f; f = local ? nullptr : f->parent) {
    CMatrix m;
    const RwTransform& t = f->transform;
    m.right = CVector(t.rotation[0][0], t.rotation[1][0], t.rotation[2][0]);
    m.forward = CVector(t.rotation[0][1], t.rotation[1][1], t.rotation[2][1]);
    m.up = CVector(t.rotation[0][2], t.rotation[1][2], t.rotation[2][2]);
    m.position = t.translation;
    result = m * result;
  }
  return result;
}
}  // namespace

CCutsceneObject::CCutsceneObject() {
  animModel = &model;
  mass = turnMass = 1.0f;
  SetStatus(2);
  SetFlag(kEfCollidable, false);
  SetFlag(kEfBackground22, true);
  SetFlag(kEfCutsceneObject, true);
  creatorKind = kCreatorCutscene;
}

// The render object goes back to the animation system while the embedded
// model still lives: the base destructor runs after the member is gone.
CCutsceneObject::~CCutsceneObject() {
  DeleteRwObject();
  animModel = nullptr;
}

void* CCutsceneObject::operator new(size_t size) noexcept {
  CPool* pool = CPools::GetCutSceneObjectPool();
  // Null from a noexcept operator new makes the whole new expression null and skips the
  // constructor, so the caller has to test the result.
  if (!pool || size > static_cast<size_t>(pool->GetObjectSize())) return nullptr;
  return pool->New();
}

void CCutsceneObject::operator delete(void* p) {
  if (!p) return;
  if (CPool* pool = CPools::GetCutSceneObjectPool()) pool->Delete(p);
}

void CCutsceneObject::SetModelIndex(int32_t index, bool create) {
  CEntity::SetModelIndex(index, create);
  if (rwObject && rwObject->type == RwObjectType::Clump) {
    svc::Animation().EnableRootMotion(this);
  }
}

void CCutsceneObject::FollowFrame() {
  SetMatrix(WorldMatrixOf(attachedFrame, localTransform != 0), false);
}

void CCutsceneObject::ProcessControl() {
  if (attachedFrame) {
    FollowFrame();
    return;
  }
  // Starting from the current position keeps the object in place if the lookup writes nothing.
  CVector at = GetPosition();
  svc::Animation().AnimatedJointPosition(this, jointIndex, at);
  CWorld::Remove(this);
  SetPositionXYZ(at.x, at.y, at.z);
  CWorld::Add(this);
}

void CCutsceneObject::PreRender() {
  if (attachedFrame) FollowFrame();
}

void CCutsceneObject::Render() {
  if (GetFlag(kEfNotDrawnAsObject)) return;
  // The render layer doubles its detail distance for the draw.
  CEntity::Render();
}
