// The car's sweep through the peds in its way: it runs them over or shoves them, carries those
// standing on it, and an AI car waits behind a ped or a vehicle that blocks it.
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "audio/speech/speech_manager.h"
#include "peds/ped.h"
#include "peds/ped_damage.h"
#include "services/gameplay_service.h"
#include "vehicles/automobile.h"
#include "world/collision/col_model.h"
#include "world/collision/col_model_queries.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

namespace {
constexpr int32_t kTypeMower = 6;
constexpr int32_t kTypeGoKart = 7;
constexpr int32_t kSpeechStruckByVehicle = 30;
constexpr int32_t kStatRunOver = 17;
constexpr uint32_t kWaitMs = 3000;
// A ped as the sweep sees it: an upright column of this radius and height from its position.
constexpr float kPedRadius = 0.35f;
constexpr float kPedBelow = 1.0f;
constexpr float kPedAbove = 1.0f;
// How far above the roof a ped's position stands when it is on it.
constexpr float kOnRoofAbove = 0.5f;

// Whether a point in the car's own space lies in its collision box grown by the ped's size.
bool InsideGrownBox(const CColModel& col, const CVector& p) {
  return p.x >= col.boundingMin.x - kPedRadius && p.x <= col.boundingMax.x + kPedRadius &&
         p.y >= col.boundingMin.y - kPedRadius && p.y <= col.boundingMax.y + kPedRadius &&
         p.z >= col.boundingMin.z - kPedAbove && p.z <= col.boundingMax.z + kPedBelow;
}

// Rats scurry under cars untouched.
bool IsRat(const CPed* ped) {
  static const HashID kRat = ComputeNameHash("Rat_Ped");
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(ped->modelIndex);
  return info && info->nameKey == kRat;
}

CVector IntoCarSpace(const CMatrix& m, const CVector& p) {
  const CVector d = p - m.position;
  return CVector(DotProduct(d, m.right), DotProduct(d, m.forward), DotProduct(d, m.up));
}
}  // namespace

bool CAutomobile::IsPedInSweep(const CPed* ped, const CVector& sweep) const {
  const CColModel* col = GetColModel();
  if (!col || !HasMatrix()) return false;
  // The car's box from where the sweep began to where it is, in four steps.
  CMatrix at = GetMatrix();
  const CVector end = at.position;
  for (int32_t step = 0; step <= 4; ++step) {
    at.position = end - sweep * (1.0f - static_cast<float>(step) / 4.0f);
    if (InsideGrownBox(*col, IntoCarSpace(at, ped->GetPosition()))) return true;
  }
  return false;
}

void CAutomobile::StartWaiting() {
  autopilot.manoeuvre = 1;
  autopilot.manoeuvreEnd = CFrameTimer::m_gameTimeMs + kWaitMs;
}

bool CAutomobile::ProcessPedCollisions(const CMatrix* before) {
  const int32_t type = GetVehicleType();
  const bool small = type == kTypeGoKart || type == kTypeMower;
  if (small && moveSpeed.Magnitude2D() < 0.003f) return false;
  if (!HasMatrix()) return false;
  AdvanceQueryStamp();
  CVector sweep = before ? GetPosition() - before->position : CVector();
  CVector centre;
  ComputeBoundCentre(centre);
  const float reach = GetBoundRadius() + CFrameTimer::m_timeStep * moveSpeed.Magnitude();
  const float length = sweep.Magnitude();
  if (length > 0.0f) {
    const CColModel* col = GetColModel();
    const float radius = col ? col->boundingSphere.radius : 0.0f;
    sweep = sweep * ((length + radius) / length);
  }
  const CMatrix& m = GetMatrix();
  bool hit = false;
  for (EntryInfoNode* n = sectorNodes; n; n = n->next) {
    if (!n->sector) continue;
    for (PtrNode* p = n->sector->lists[kSectorListPeds]; p; p = GetNextPtrNode(p)) {
      CEntity* e = GetPtrNodeEntity(p);
      if (!e || !e->IsPed() || !StampEntity(e)) continue;
      auto* ped = static_cast<CPed*>(e);
      if (IsRat(ped) || ped->isDead || ped->IsInVehicle() || ped->vehicle == this ||
          !ped->GetFlag(kEfUsesCollision) || !ped->IsPointNearBounds(centre, reach) ||
          PlacePedOnRoof(ped))
        continue;
      if (IsPedInSweep(ped, sweep)) {
        KnockDownPed(ped);
        cSNDSpeechManager::Get().RequestSpeechEvent(ped, nullptr, kSpeechStruckByVehicle);
        hit = true;
      } else if (ped->IsPlayer() && DotProduct(ped->moveSpeed, m.forward) < 0.0f &&
                 DotProduct(ped->GetPosition() - m.position, m.forward) > 0.0f) {
        // The player walks at the car's front: it waits.
        StartWaiting();
      }
    }
  }
  if (hit) StartWaiting();
  return hit;
}

void CAutomobile::KnockDownPed(CPed* ped) {
  if (!ped) return;
  const float h = moveSpeed.Magnitude2D();
  const bool kart = GetVehicleType() == kTypeGoKart;
  if (kart && h > 0.01f)
    ped->ApplyImpulse(CVector(0.0f, 0.0f, 10.0f * (moveSpeed.MagnitudeSqr() + 0.3f)));
  CPed* driver = GetDriver();
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (driver && ped->GetLastAttacker() == driver) {
    const uint32_t since =
        now >= ped->lastHitTime ? now - ped->lastHitTime : ped->lastHitTime - now;
    if (since < 1000) return;
  }
  if (h <= 0.01f) return;
  for (int32_t controller = 0; controller < 2; ++controller)
    if (ped->IsNodePlaying(controller, "HitTree") || ped->IsNodePlaying(controller, "Hits")) return;
  PedHitArgs hit;
  const CVector at = GetPosition();
  CVector push;
  if (h > 0.025f) {
    CVector forward;
    ped->GetForward(forward);
    const bool ahead = DotProduct(at - ped->GetPosition(), forward) > 0.0f;
    hit.damage = handling ? handling->value33 : 0.0f;
    hit.attacker = driver;
    hit.weapon = -5;
    hit.point = &at;
    hit.nodeName = ahead != kart ? "carrunover" : "bikerunover";
  } else {
    // A slow push: the ped stumbles aside unhurt.
    push = ped->GetPosition() - at;
    if (push.z < 0.0f) push.z = 0.0f;
    hit.weapon = -1;
    hit.push = &push;
    hit.nodeName = "BUMPSHOVE";
  }
  ped->ApplyDamage(hit);
  if (ped->IsPlayer()) svc::Gameplay().IncrementStat(kStatRunOver, 1.0f);
}

bool CAutomobile::CheckBlockedByVehicle(const CColContact* contact) {
  AdvanceQueryStamp();
  if (!contact || !contact->entity || !contact->entity->IsVehicle()) return false;
  StartWaiting();
  return true;
}

bool CAutomobile::PlacePedOnRoof(CPed* ped) {
  const CColModel* col = GetColModel();
  if (!ped || !col || !col->data || !HasMatrix()) return false;
  const CVector& p = ped->GetPosition();
  const CColLine line(p + CVector(0.0f, 0.0f, 5.0f), p - CVector(0.0f, 0.0f, 5.0f));
  CColContact contact;
  float fraction = 1.0f;
  if (!ProcessLineOfSightModel(line, GetMatrix(), *col, contact, fraction, 0, false)) return false;
  const float z = contact.point.z + (1.0f - contact.normal.z) * 0.43f;
  // Only a ped standing up there: one beside or under the body is not on the roof.
  if (p.z < z + kOnRoofAbove) return false;
  if (ped->HasMatrix()) {
    CMatrix upright = ped->GetMatrix();
    upright.SetUpVector(CVector(0.0f, 0.0f, 1.0f));
    ped->SetMatrix(upright, false);
  }
  ped->SetPositionXYZ(p.x, p.y, std::fmax(p.z, z));
  ped->UpdateSectorLists();
  return true;
}
