/*
 * Keeps a moving entity's speeds, contact records, rest test and links into the world's lists.
 * ProcessControl clears the marks of the last step, damps moveSpeed and turnSpeed, and turns an
 * object or ped that stays quiet static. ProcessCollision calls ApplyTurnSpeed and ApplyMoveSpeed,
 * which turn those speeds into a new matrix and position, and ends with UpdateSectorLists. Pool
 * nodes tie the entity to the world: a chain of records from sectorNodes, one for each sector
 * linked, and one movingListNode. Both name it by its pool reference, so both must go before its
 * slot is reused.
 */
#include "world/entities/physical.h"

#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/quaternion.h"
#include "platform/log.h"
#include "world/entities/pools.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/entities/safe_ref.h"

// The id is drawn on the first call and kept for the rest of the run, so its value depends on the
// order of first use and must not be saved.
int32_t CPhysical::TypeId() {
  static const int32_t id = NextEntityTypeId();
  return id;
}

bool CPhysical::IsA(int32_t typeId) const { return typeId == TypeId() || CEntity::IsA(typeId); }

CPhysical::CPhysical() {
  SetFlag(kEfPhysical, true);
  SetFlag(kEfCollidable, true);
  AllocateMatrix();
}

CPhysical::~CPhysical() {
  if (collisionListener) collisionListener->OnPhysicalDestroyed(this);
  // Leaving the world is the owner's job; a physical destroyed while still
  // linked must not leave nodes behind that name a freed slot.
  if (sectorNodes) {
    plat::Log("CPhysical: destroyed while in the world; its sector nodes are released");
    // Named by class because the derived parts are already gone in a destructor, so no override of
    // theirs can run.
    CPhysical::Remove();
  }
  if (movingListNode) RemoveFromMovingList();
  SetEntitySafeReference(&lastImpactEntity, nullptr);
}

float PhysicalMoveSpeedSum(const CEntity* entity) {
  if (!entity->GetFlag(kEfPhysical)) return 0.0f;
  const CVector& m = static_cast<const CPhysical*>(entity)->moveSpeed;
  return std::fabs(m.x) + std::fabs(m.y) + std::fabs(m.z);
}

void ApplyImpulseVector(CPhysical* p, float x, float y, float z) {
  p->ApplyImpulse(CVector(x, y, z));
}
void ApplyTurnImpulseVector(CPhysical* p, float x, float y, float z, float px, float py, float pz) {
  p->ApplyTurnImpulse(CVector(x, y, z), CVector(px, py, pz));
}

// --- Sectors -----------------------------------------------------------------------------------

void CPhysical::GetBoundRect(CRect& out) const {
  CVector c;
  ComputeBoundCentre(c);
  const float r = GetBoundRadius();
  out = CRect(c.x - r, c.y + r, c.x + r, c.y - r);
}

void CPhysical::GetSweptBoundRect(CRect& out) const {
  CVector c;
  ComputeBoundCentre(c);
  float r = GetBoundRadius();
  // A projectile in flight grows by the distance it covers in this step, so it is linked to the
  // sectors it may reach: radius 0.1, speed 2 and step 1 give 2.1.
  if (GetFlag(kEfProjectile) && !GetFlag(kEfStatic))
    r += moveSpeed.Magnitude() * CFrameTimer::m_timeStep;
  out = CRect(c.x - r, c.y + r, c.x + r, c.y - r);
}

namespace {
// Links the entity into one sector list and appends a record of where. The list node and the
// record are allocated separately; if the second fails, the first is given back, nothing is linked
// and tail stays as it was.
bool LinkNewRecord(CPhysical* p, uint32_t ref, CSector* sector, PtrNode*& head,
                   EntryInfoNode*& tail) {
  PtrNode* node = NewPtrNode();
  if (!node) return false;
  EntryInfoNode* info = CPools::NewEntryInfoNode();
  if (!info) {
    DeletePtrNode(node);
    return false;
  }
  node->word = ref | (PtrNode::kEndIndex << PtrNode::kNextShift);
  PushPtrNode(node, head);
  // The address of the list head is kept, not its value: later pushes change the head, and removal
  // has to update it in place.
  info->listHead = &head;
  info->node = node;
  info->sector = sector;
  info->next = nullptr;
  info->prev = tail;
  if (tail)
    tail->next = info;
  else
    p->sectorNodes = info;
  tail = info;
  return true;
}

bool PhysicalTypeLinks(uint8_t type) { return type >= 2 && type <= 7 && type != kEntityTypeDummy; }
}  // namespace

void CPhysical::Add() {
  if (!PhysicalTypeLinks(GetType())) return;
  CRect rect;
  GetSweptBoundRect(rect);
  SectorRange range;
  if (!GetSectorRange(rect, range)) return;
  uint32_t ref;
  if (!GetEntityRef(this, ref)) return;
  EntryInfoNode* tail = sectorNodes;
  while (tail && tail->next) tail = tail->next;
  for (int32_t y = range.y0; y <= range.y1; ++y)
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      CSector* s = GetSector(x, y);
      LinkNewRecord(this, ref, s, *s->ListForType(GetType()), tail);
    }
}

void CPhysical::Remove() { UnlinkSectorNodes(sectorNodes); }

// Hands the records it already has to the sectors now covered, row by row, and takes new ones when
// there are more sectors than records. Growing from 2 sectors to 4 reuses two records and makes
// two.
void CPhysical::UpdateSectorLists() {
  if (!PhysicalTypeLinks(GetType())) return;
  CRect rect;
  GetSweptBoundRect(rect);
  SectorRange range;
  const bool any = GetSectorRange(rect, range);
  uint32_t ref = 0;
  if (any && !GetEntityRef(this, ref)) return;
  EntryInfoNode* record = sectorNodes;
  EntryInfoNode* tail = nullptr;
  if (any) {
    for (int32_t y = range.y0; y <= range.y1; ++y)
      for (int32_t x = range.x0; x <= range.x1; ++x) {
        CSector* s = GetSector(x, y);
        PtrNode*& head = *s->ListForType(GetType());
        if (record) {
          // Re-pushed even into the same list: the front of a list wins
          // collision ties, so the last mover is tested first.
          RemovePtrNode(record->node, *record->listHead);
          PushPtrNode(record->node, head);
          record->listHead = &head;
          record->sector = s;
          tail = record;
          record = record->next;
        } else {
          LinkNewRecord(this, ref, s, head, tail);
        }
      }
  }
  // Records left over are released.
  while (record) {
    EntryInfoNode* next = record->next;
    RemovePtrNode(record->node, *record->listHead);
    DeletePtrNode(record->node);
    if (record->prev)
      record->prev->next = nullptr;
    else
      sectorNodes = nullptr;
    CPools::DeleteEntryInfoNode(record);
    record = next;
  }
}

int32_t CPhysical::CountSectorNodes() const {
  int32_t n = 0;
  for (const EntryInfoNode* e = sectorNodes; e; e = e->next) ++n;
  return n;
}

// --- Moving list ---------------------------------------------------------------------------------

void CPhysical::AddToMovingList() {
  if (movingListNode || GetFlag(kEfFixed)) return;
  uint32_t ref;
  if (!GetEntityRef(this, ref)) return;
  PtrNode* node = NewPtrNode();
  if (!node) return;  // full pool: logged; the physical is not processed
  node->word = ref | (PtrNode::kEndIndex << PtrNode::kNextShift);
  PushPtrNode(node, CWorld::ms_movingList);
  movingListNode = node;
}

void CPhysical::RemoveFromMovingList() {
  if (!movingListNode) return;
  // A walk of the moving list may stand on this node, so the cursor moves on while the node's link
  // can still be read.
  if (CWorld::ms_processCursor == movingListNode)
    CWorld::ms_processCursor = GetNextPtrNode(movingListNode);
  RemovePtrNode(movingListNode, CWorld::ms_movingList);
  DeletePtrNode(movingListNode);
  movingListNode = nullptr;
}

// --- Motion
// -----------------------------------------------------------------------------------------

void CPhysical::ApplyTurnImpulse(const CVector& impulse, const CVector& point) {
  // centreOfMass is in the entity's own axes, while point is measured from its origin in world
  // axes, so the first is turned before the arm is taken.
  const CVector com = TransformDirection(GetMatrix(), centreOfMass);
  const CVector arm = point - com;
  // A body never given a turn mass cannot be turned: dividing by it would
  // leave its turn speed, and so its matrix, not a number.
  if (!(turnMass > 0.0f)) return;
  turnSpeed += (1.0f / turnMass) * CrossProduct(arm, impulse);
}

namespace {
// The rotation of the matrix's axes (orthonormal) as a unit quaternion.
CQuaternion RotationOf(const CMatrix& m) {
  const float m00 = m.right.x, m11 = m.forward.y, m22 = m.up.z;
  const float trace = m00 + m11 + m22;
  CQuaternion q;
  if (trace > 0.0f) {
    const float s = 0.5f / std::sqrt(trace + 1.0f);
    q = CQuaternion((m.forward.z - m.up.y) * s, (m.up.x - m.right.z) * s,
                    (m.right.y - m.forward.x) * s, 0.25f / s);
  } else if (m00 > m11 && m00 > m22) {
    const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
    q = CQuaternion(0.25f * s, (m.forward.x + m.right.y) / s, (m.up.x + m.right.z) / s,
                    (m.forward.z - m.up.y) / s);
  } else if (m11 > m22) {
    const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
    q = CQuaternion((m.forward.x + m.right.y) / s, 0.25f * s, (m.up.y + m.forward.z) / s,
                    (m.up.x - m.right.z) / s);
  } else {
    const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
    q = CQuaternion((m.up.x + m.right.z) / s, (m.up.y + m.forward.z) / s, 0.25f * s,
                    (m.right.y - m.forward.x) / s);
  }
  return q;
}
}  // namespace

void CPhysical::ApplyRootMotion(const CQuaternion& rotation, const CVector& offset) {
  // A copy, because the matrix is overwritten below and both the offset and the new rotation start
  // from the old axes.
  const CMatrix current = GetMatrix();
  const CVector to = GetPosition() +
                     TransformDirection(current, CVector(offset.x, offset.y, 0.0f)) +
                     CVector(0.0f, 0.0f, offset.z);
  UpdateRwFrame();
  CQuaternion turned;
  turned.Multiply(RotationOf(current), rotation);
  if (matrix) {
    matrix->matrix.SetRotationFromQuaternion(turned);
    matrix->matrix.Orthonormalise();
  } else {
    CMatrix m;
    m.SetRotationFromQuaternion(turned);
    placement.heading = HeadingOfForward(m.forward);
  }
  SetPositionXYZ(to.x, to.y, to.z);
  UpdateRwFrame();
}

void CPhysical::GetSpeedAtPoint(CVector& out, const CVector& point) const {
  out = moveSpeed + CrossProduct(turnSpeed, point);
}

void CPhysical::ClearLastImpact() {
  lastImpactImpulse = 0.0f;
  SetEntitySafeReference(&lastImpactEntity, nullptr);
  lastImpactPiece = 0;
}

bool CPhysical::IsTouching(const CEntity* entity) const {
  if (!GetFlag(kEfRecordTouching)) return false;
  for (int32_t i = 0; i < touchingCount && i < 6; ++i)
    if (touching[i] == entity) return true;
  return false;
}

// Closes the gaps in place, keeps the order of the others and clears the unused tail so that no
// old pointer stays there. Returns how many remain.
int32_t CPhysical::RemoveTouching(const CEntity* entity) {
  int32_t w = 0;
  const int32_t n = touchingCount < 6 ? touchingCount : 6;
  for (int32_t r = 0; r < n; ++r)
    if (touching[r] != entity) touching[w++] = touching[r];
  for (int32_t i = w; i < 6; ++i) touching[i] = nullptr;
  touchingCount = static_cast<uint8_t>(w);
  return w;
}

void CPhysical::PruneCollisionRecords() {
  CVector centre;
  GetBoundCentre(centre);
  const float radius = GetBoundRadius();
  int32_t w = 0;
  const int32_t n = touchingCount < 6 ? touchingCount : 6;
  for (int32_t r = 0; r < n; ++r) {
    CEntity* e = touching[r];
    if (!e || e->GetFlag(kEfToBeRemoved)) continue;
    CVector other;
    e->GetBoundCentre(other);
    const float reach = radius + e->GetBoundRadius();
    if ((other - centre).MagnitudeSqr() > reach * reach) continue;
    touching[w++] = e;
  }
  for (int32_t i = w; i < 6; ++i) touching[i] = nullptr;
  touchingCount = static_cast<uint8_t>(w);
}

float CPhysical::GetHorizontalSpeed() const {
  const float planar = std::sqrt(moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y);
  const float unclamped = CFrameTimer::m_timeStepUnclamped;
  // Paused or at time scale 0 the ratio is 0/0: answer the unscaled speed.
  if (!(unclamped > 0.0f) || !(CFrameTimer::m_timeStep > 0.0f)) return planar * 50.0f;
  // The factor 50 turns speed per step into speed per second: 0.2 with equal steps gives 10. When
  // the step is half the unclamped one, the answer is 5.
  return planar * CFrameTimer::m_timeStep * 50.0f / unclamped;
}

void CPhysical::GetMatrixCopy(CMatrix& out) const {
  const CMatrix& m = GetMatrix();
  out.right = m.right;
  out.forward = m.forward;
  out.up = m.up;
  out.position = m.position;
}

void CPhysical::ApplyAirResistance() {
  const float step = CFrameTimer::m_timeStep;
  // Above 0.1 the value is itself the factor kept per unit of step: 0.99 over a step of 2 leaves
  // 0.9801. Otherwise it is a drag coefficient acting on the square of the speed: 0.02 at speed 1
  // and step 1 leaves 1 / 1.01, about 0.990, and 0 takes nothing from moveSpeed.
  if (airResistance > 0.1f) {
    const float f = std::pow(airResistance, step);
    moveSpeed *= f;
    turnSpeed *= f;
  } else {
    const float f =
        std::pow(1.0f / std::fabs(1.0f + 0.5f * airResistance * moveSpeed.MagnitudeSqr()), step);
    moveSpeed *= f;
    turnSpeed *= 0.99f;
  }
}

void CPhysical::ProcessControl() {
  if (!IsPed()) physFlagsA &= static_cast<uint8_t>(~kPhysANoGroundProbe);
  ClearLastImpact();
  SetFlag(kEfContact4, false);
  SetFlag(kEfCollisionDone, false);
  SetFlag(kEfContactThisStep, false);
  SetFlag(kEfHitFixed, false);
  if (GetStatus() == 2) return;
  touchingCount = 0;
  SetFlag(kEfCollided, false);
  if (!GetFlag(kEfNoRest) && (IsObject() || (IsPed() && !GetFlag(kEfPedNoRest)))) {
    // Each call halves the weight of older speeds, so a body that was moving fast needs several
    // slow calls before it counts as quiet.
    averageMoveSpeed = 0.5f * (averageMoveSpeed + moveSpeed);
    averageTurnSpeed = 0.5f * (averageTurnSpeed + turnSpeed);
    const float threshold = CFrameTimer::m_timeStep * 0.003f;
    const float t2 = threshold * threshold;
    if (averageMoveSpeed.MagnitudeSqr() >= t2 || averageTurnSpeed.MagnitudeSqr() >= t2) {
      restCounter = 0;
    } else if (!GetFlag(kEfSkipCollisionOnce)) {
      // Eleven quiet calls with no louder one between them make the body static. Left at 10, the
      // counter lets a woken body that is still quiet go static again on its next such call.
      if (++restCounter > 10) {
        restCounter = 10;
        SetIsStatic(true);
        moveSpeed = CVector();
        turnSpeed = CVector();
        return;
      }
    }
  }
  ApplyAirResistance();
}

void CPhysical::ApplyGravity() {
  if (!(physFlagsA & kPhysAGravity)) return;
  bool hit = true;
  if (!(physFlagsA & kPhysANoGroundProbe) && !CWorld::SkipsGroundProbe(this)) {
    const CVector& p = GetPosition();
    // A hit on one of three lines, 0.1 apart, is enough, so a gap that lets one line through does
    // not count as missing ground.
    hit = CWorld::TestVerticalLine(CVector(p.x, p.y, p.z + 100.0f), -10.0f) ||
          CWorld::TestVerticalLine(CVector(p.x + 0.1f, p.y, p.z + 100.0f), -10.0f) ||
          CWorld::TestVerticalLine(CVector(p.x, p.y + 0.1f, p.z + 100.0f), -10.0f);
  }
  if (hit) {
    moveSpeed.z -= GetGravity() * CFrameTimer::m_timeStep * stepScale;
  } else {
    // Over unloaded or missing ground: stay put.
    moveSpeed = CVector();
    turnSpeed = CVector();
  }
}

void CPhysical::ApplyMoveSpeed() {
  if (physFlagsB & kPhysBFixed) {
    moveSpeed = CVector();
    return;
  }
  // Gravity goes first, so the position below already uses the new moveSpeed, which is 0 over
  // missing ground.
  ApplyGravity();
  const float d = stepScale * CFrameTimer::m_timeStep;
  CVector p = GetPosition();
  p.x += moveSpeed.x * d;
  p.y += moveSpeed.y * d;
  if ((physFlagsA & kPhysAGravity) && !IsDriven())
    p.z += moveSpeed.z * d - 0.5f * GetGravity() * d * d;
  else
    p.z += moveSpeed.z * d;
  SetPositionXYZ(p.x, p.y, p.z);
}

void CPhysical::ApplyTurnSpeed() {
  if (physFlagsB & kPhysBFixed) {
    turnSpeed = CVector();
    return;
  }
  if (!matrix) return;
  // A small-angle turn: each axis moves by its cross product with w, which stretches it slightly.
  // ProcessCollision orthonormalises the matrix right afterwards.
  const CVector w = CFrameTimer::m_timeStep * turnSpeed;
  CMatrix& m = matrix->matrix;
  m.right += CrossProduct(w, m.right);
  m.forward += CrossProduct(w, m.forward);
  m.up += CrossProduct(w, m.up);
}
