#include "acttree/controller/seek_dock_tracks.h"

#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "world/entities/door_manager.h"
#include "world/entities/entity.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"

namespace {
using Img = DockTrackImage;
constexpr uint32_t kDockMoveFlags = 0x1C;
constexpr float kDockRadius = 0.75f;
constexpr float kHurrySpeed = 1.5f;
constexpr float kStrollSpeed = 0.3f;
constexpr float kRunSpeed = 0.7f;
constexpr float kClosingSpeed = 1.0f;

CPed* PedOf(const ActionContext* c) { return c ? c->Ped : nullptr; }

bool Hurry(const Track& t) { return t.Image().Get<uint8_t>(offsetof(Img, hurry)) != 0; }

// The docker's pace, first match wins.
float DockSpeed(const Track& t, CPed* ped, const PedDockFacts& dock) {
  if (Hurry(t)) return kHurrySpeed;
  const int32_t held = svc::Peds().HeldWeaponModel(ped);
  if (held >= 0 && held == CModelInfo::GetWeaponModelIndex("Umbrella")) return kStrollSpeed;
  if (dock.closingSoon) return kRunSpeed;
  if (dock.runPercentage != 0 && plat::CRand() % 100 < dock.runPercentage) return kRunSpeed;
  return kStrollSpeed;
}

// The ped walks on along its own forward vector: through the door, out of sight.
void WalkStraightOn(CPed* ped, float speed) {
  const CEntity* e = svc::Peds().PedEntity(ped);
  if (!e) return;
  CVector forward;
  e->GetForward(forward);
  svc::Peds().SetMotionDirections(ped, forward);
  if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) r->IntentionSpeed = speed;
}

bool WithinDockRadius(CPed* ped, const CVector& point) {
  const CEntity* e = svc::Peds().PedEntity(ped);
  if (!e) return false;
  CVector d = point - e->GetPosition();
  d.z = 0.0f;
  return d.MagnitudeSqr() < kDockRadius * kDockRadius;
}

void DropDock(CPed* ped) { svc::AI().AssignDock(ped, nullptr); }
}  // namespace

DockTrack::DockTrack() : ContextTrack(sizeof(Img)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

float DockTrack::Speed() const { return Image().Get<float>(offsetof(Img, speed)); }
bool DockTrack::Docked() const { return Image().Get<uint8_t>(offsetof(Img, docked)) != 0; }

bool DockTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  PedDockFacts dock;
  if (!ped || !svc::AI().PedDock(ped, &dock)) return false;
  svc::Peds().StopFollowingLeader(ped);
  Image().Set<float>(offsetof(Img, speed), DockSpeed(*this, ped, dock));
  Image().Set<uint8_t>(offsetof(Img, docked), 0);
  return true;
}

bool DockTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  PedDockFacts dock;
  if (!ped || !svc::AI().PedDock(ped, &dock)) return false;
  const CVector point(dock.point[0], dock.point[1], dock.point[2]);
  if (dock.door) {
    auto* door = dock.door->IsPropAnim() ? static_cast<CPropAnim*>(dock.door) : nullptr;
    if (door && door->propFlags[kPropLockedToPeds]) {
      DropDock(ped);
      return false;
    }
    CDoorManager::AddDoorUser(svc::Peds().PedEntity(ped), dock.door);
  } else if (!dock.hasPoint) {
    return false;
  }
  float speed = Speed();
  if (!Hurry(*this)) {
    if (!dock.open) {
      DropDock(ped);
      return false;
    }
    if (dock.closingSoon) {
      speed = kClosingSpeed;
      Image().Set<float>(offsetof(Img, speed), speed);
    }
  }
  if (Docked()) {
    WalkStraightOn(ped, speed);
    return true;
  }
  const bool moving = svc::Peds().MoveTo(ped, point, kDockMoveFlags, speed, kDockRadius);
  if (svc::AI().IsRoutePartial(ped)) {
    DropDock(ped);
    return false;
  }
  if (!moving && WithinDockRadius(ped, point)) {
    WalkStraightOn(ped, speed);
    svc::Peds().StartFadingOut(ped);
    Image().Set<uint8_t>(offsetof(Img, docked), 1);
  }
  return true;
}
