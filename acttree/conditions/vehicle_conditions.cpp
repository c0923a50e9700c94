/*
 * Answers questions about a ped and a vehicle, and in several cases changes the ped's state while
 * answering. The search conditions store a target vehicle on the ped, and some also claim a bike
 * or link ped and rider for a grapple, so the order of tests and writes matters. Each evaluation
 * reads its parameters from the condition's image by byte offset and takes a snapshot of the
 * vehicle through the vehicle service. The player's faction searches afresh on every evaluation.
 * Other peds first try to keep the target they have, and a new search is normally limited to the
 * ped's frame slice.
 */
#include <cstddef>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/vehicle_conditions.h"
#include "world/entities/entity.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"

namespace {

// Byte offsets into the condition's image, for conditions whose parameters are plain four-byte
// values; kB is the value right after kA.
constexpr uint32_t kA = 4;  // first parameter
constexpr uint32_t kB = 8;
constexpr int32_t kCar = 0;
constexpr int32_t kBike = 1;
constexpr int32_t kTypeMotorcycle = 3;
constexpr int32_t kFlagCanDriveCars = 42;
constexpr int32_t kPlayerFaction = 13;
constexpr int32_t kAdore = 4;
constexpr int32_t kSearchSlice = 8;

// A vehicle with a snapshot of its facts. The snapshot does not follow later writes: after Claim,
// f.claimer still holds the old value until the next Read.
struct Vehicle {
  CEntity* e = nullptr;
  ConditionVehicleFacts f;
  // The facts are reset first, so a second Read on the same object carries nothing over from the
  // vehicle before. A null vehicle gives false without asking the service.
  bool Read(CEntity* v) {
    e = v;
    f = ConditionVehicleFacts{};
    return v && svc::Vehicles().VehicleFacts(v, &f);
  }
  bool IsBike() const { return f.vehicleClass == kBike; }
  bool IsCar() const { return f.vehicleClass == kCar; }
  bool Mission() const { return f.createdBy == 2; }
};

CEntity* TargetOf(CPed* p) { return svc::Peds().TargetVehicle(p); }
void SetTargetVehicle(CPed* p, CEntity* v) { svc::Peds().SetTargetVehicle(p, v); }
// Drops the target and returns false, so a search can give up in one statement without leaving an
// old target on the ped.
bool Clear(CPed* p) {
  SetTargetVehicle(p, nullptr);
  return false;
}
CEntity* Find(CPed* p, float radius, int32_t cls, bool emptyOnly, bool wide) {
  return svc::Vehicles().FindNearestVehicle(p, radius, cls, emptyOnly, wide);
}
void Claim(const Vehicle& v, CPed* p) { svc::Vehicles().SetClaimer(v.e, p); }
// The link is made in both directions. Without a rider, the ped's present grapple target is left
// alone.
void LinkGrapple(CPed* p, CPed* d) {
  if (!d) return;
  svc::Peds().SetGrappleTarget(p, d);
  svc::Peds().SetGrappleTarget(d, p);
}
// Also false when the service cannot tell who created the ped.
bool CreatedBy(CPed* p, uint8_t kind) {
  uint8_t v = 0;
  return svc::Peds().CreatedBy(p, &v) && v == kind;
}
bool IsAuthority(CPed* p) {
  const int32_t f = cond::FactionOf(p);
  return f == 0 || f == 7 || f == 8;
}
// A failed service call counts as not due, so the ped does not search on it.
bool SliceDue(CPed* p) {
  bool due = false;
  return svc::Peds().PedFrameSlice(p, kSearchSlice, &due) && due;
}
// The vehicle must be non-null, so call this only after a successful Read. The test is strict:
// with a radius of 2, a vehicle at exactly 2 is out of reach.
bool CloserThan(CPed* p, const Vehicle& v, float radius) {
  CVector at;
  return cond::PositionOf(p, &at) && radius > cond::Distance2D(at, v.e->GetPosition());
}
// The player's car choice shared by the any-vehicle and car searches.
bool PlayerCar(CPed* p, const Vehicle& v, bool allowTaken, bool rejectMission) {
  if (rejectMission && v.Mission()) return false;
  if (v.f.hasPassengers && !allowTaken) return false;
  if (v.f.status == 2) return false;
  // The target is stored before the driving test, so the car stays the ped's target even when the
  // answer is false. The rejections above leave the earlier target in place.
  SetTargetVehicle(p, v.e);
  const int32_t t = v.f.vehicleType;
  // Types 6, 7 and 10 are open to a player without the driving flag; other types need it.
  return cond::PedFlag(p, kFlagCanDriveCars) || t == 6 || t == 10 || t == 7;
}
// The player's bike choice; false when no bike was found.
bool PlayerBike(CPed* p, const Vehicle& v, const ObjectImage& img, bool notSelf) {
  using Img = ConditionTargetVehicleImage;
  const bool allowTaken = img.Get<uint8_t>(offsetof(Img, allowTaken)) != 0;
  if (img.Get<uint8_t>(offsetof(Img, rejectMission)) && v.Mission()) return false;
  // A bike claimed by someone else is refused before anything is written, unless allowTaken is
  // set.
  if (v.f.claimer && v.f.claimer != p && !allowTaken) return false;
  SetTargetVehicle(p, v.e);
  // A motorcycle refused here has already become the target, but it is neither claimed nor its
  // rider grappled, since those steps come later.
  if (v.f.vehicleType == kTypeMotorcycle && !cond::PedFlag(p, kFlagCanDriveCars)) return false;
  if (img.Get<uint8_t>(offsetof(Img, claim))) Claim(v, p);
  // With notSelf, a bike that the ped itself is riding makes no link.
  if (img.Get<uint8_t>(offsetof(Img, grappleRider)) && v.f.driver && !(notSelf && v.f.driver == p))
    LinkGrapple(p, v.f.driver);
  return true;
}
bool IsPlayer(CPed* p) { return cond::FactionOf(p) == kPlayerFaction; }
}  // namespace

// For a unit up axis, 0.88 is a lean of about 28 degrees. A null entity counts as upright too.
bool IsUpright(const CEntity* e) { return !e || !e->HasMatrix() || e->GetMatrix().up.z > 0.88f; }

// Expands to the constructor's head, so the braces after each use are a constructor body that
// writes default parameters into the image.
#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionTargetVehicle) { SetParam<float>(kA, 2.0f); }
// For peds other than the player this runs in two stages: settle which vehicle is the target, then
// decide whether it is usable now. A false from the second stage leaves the target set.
bool ConditionTargetVehicle::Evaluate(ActionContext* c) {
  using Img = ConditionTargetVehicleImage;
  if (!c || !c->Ped) return false;
  CPed* p = c->Ped;
  const float radius = Param<float>(kA);
  const bool allowTaken = Param<uint8_t>(offsetof(Img, allowTaken)) != 0;
  const bool wide = Param<uint8_t>(offsetof(Img, wideSearch)) != 0;
  const bool claim = Param<uint8_t>(offsetof(Img, claim)) != 0;
  const bool grapple = Param<uint8_t>(offsetof(Img, grappleRider)) != 0;
  const bool rejectMission = Param<uint8_t>(offsetof(Img, rejectMission)) != 0;
  Vehicle v;
  if (IsPlayer(p)) {
    // A bike in reach settles the answer, even when PlayerBike refuses it; cars are looked for
    // only when no bike was read.
    if (v.Read(Find(p, radius, kBike, !allowTaken, false))) return PlayerBike(p, v, Image(), false);
    if (!v.Read(Find(p, radius, kCar, false, wide))) return false;
    return PlayerCar(p, v, allowTaken, rejectMission);
  }
  bool keep = false;
  if (v.Read(TargetOf(p))) {
    // A bike is judged by its claimer and a car by its driver, while a vehicle of another class is
    // kept as it is. A bike claimed by another ped is therefore given up unless allowTaken is set.
    keep = allowTaken || (v.IsBike() && (!v.f.claimer || v.f.claimer == p)) ||
           (v.IsCar() && (!v.f.driver || v.f.driver == p)) || (!v.IsBike() && !v.IsCar());
  }
  if (!keep) {
    // Outside its slice a ped with no target worth keeping does not search, and loses the target.
    // Grappling skips the wait and searches on every such evaluation.
    if (!SliceDue(p) && !grapple) return Clear(p);
    if (!v.Read(Find(p, radius, -1, !allowTaken, wide))) return Clear(p);
    if (v.IsBike()) {
      if (CreatedBy(p, 1) && v.Mission()) return Clear(p);
      // Only peds of factions 0, 7 and 8 may pick a motorcycle by searching.
      if (!IsAuthority(p) && v.f.vehicleType == kTypeMotorcycle) return Clear(p);
    }
    // The same ownership rule as the keep test, so a vehicle chosen here is still kept at the next
    // evaluation if its claimer or driver has not changed.
    if (!allowTaken && ((v.IsBike() && v.f.claimer && v.f.claimer != p) ||
                        (v.IsCar() && v.f.driver && v.f.driver != p)))
      return Clear(p);
    SetTargetVehicle(p, v.e);
  }
  if (rejectMission && v.Mission()) return false;
  // A bike the ped already rides or has claimed passes at any distance, as does a car it drives.
  if (v.IsBike() && (v.f.driver == p || v.f.claimer == p)) {
    if (claim) Claim(v, p);
    return true;
  }
  if (v.IsCar() && v.f.driver == p) return true;
  // This covers a kept target as well. With a radius of 2 and a target 5 away the answer is false,
  // but the target stays and the condition passes once the ped is near enough.
  if (!CloserThan(p, v, radius)) return false;
  if (v.IsBike()) {
    if (claim) Claim(v, p);
    if (grapple) LinkGrapple(p, v.f.driver);
  }
  return true;
}

ACT_DEFAULTS(ConditionTargetVehicleCar) { SetParam<float>(kA, 2.0f); }
bool ConditionTargetVehicleCar::Evaluate(ActionContext* c) {
  using Img = ConditionTargetVehicleCarImage;
  if (!c || !c->Ped) return false;
  CPed* p = c->Ped;
  const float radius = Param<float>(kA);
  const bool allowTaken = Param<uint8_t>(offsetof(Img, allowTaken)) != 0;
  const bool wide = Param<uint8_t>(offsetof(Img, wideSearch)) != 0;
  Vehicle v;
  if (IsPlayer(p)) {
    if (!v.Read(Find(p, radius, kCar, false, wide))) return false;
    return PlayerCar(p, v, allowTaken, false);
  }
  const bool held = v.Read(TargetOf(p));
  // Must be taken before the search, which reads the new car into the same v.
  const bool previousTaken = held && v.f.driver != nullptr;
  bool search = true;
  // A target of another class is neither replaced nor dropped; the class test at the end makes the
  // answer false.
  if (held && !v.IsCar()) {
    search = false;
  } else if (held && v.f.driver == p) {
    return true;
  } else if (held && (!v.f.driver || allowTaken)) {
    search = false;
  }
  if (search) {
    if (!SliceDue(p)) return Clear(p);
    if (!v.Read(Find(p, radius, kCar, !allowTaken, wide))) return Clear(p);
    // When the old target was taken by another driver, it is dropped on this evaluation even
    // though a new car was found. The next due search starts with no target and may then accept
    // that car.
    if (previousTaken && !allowTaken) return Clear(p);
    if (v.f.status == 2) return Clear(p);
    SetTargetVehicle(p, v.e);
  }
  return v.IsCar() && CloserThan(p, v, radius);
}

ACT_DEFAULTS(ConditionTargetVehicleBike) { SetParam<float>(kA, 2.0f); }
bool ConditionTargetVehicleBike::Evaluate(ActionContext* c) {
  using Img = ConditionTargetVehicleImage;
  if (!c || !c->Ped) return false;
  CPed* p = c->Ped;
  const float radius = Param<float>(kA);
  const bool allowTaken = Param<uint8_t>(offsetof(Img, allowTaken)) != 0;
  const bool wide = Param<uint8_t>(offsetof(Img, wideSearch)) != 0;
  const bool claim = Param<uint8_t>(offsetof(Img, claim)) != 0;
  const bool grapple = Param<uint8_t>(offsetof(Img, grappleRider)) != 0;
  Vehicle v;
  if (IsPlayer(p)) {
    if (!v.Read(Find(p, radius, kBike, !allowTaken, false))) return false;
    return PlayerBike(p, v, Image(), true);
  }
  bool search = true;
  // With grapple set the present target is ignored and a search runs on every evaluation, without
  // waiting for the slice.
  if (!grapple && v.Read(TargetOf(p))) {
    if (!v.IsBike()) {
      // As for cars, a target of another class stays set and fails at the class test below.
      search = false;
    } else if (v.f.driver == p || v.f.claimer == p) {
      // The ped's own bike passes here, before the mission and distance tests.
      if (claim) Claim(v, p);
      return true;
    } else if (!v.f.claimer || allowTaken) {
      search = false;
    }
  }
  if (search) {
    if (!SliceDue(p) && !grapple) return Clear(p);
    if (!v.Read(Find(p, radius, kBike, !allowTaken, wide))) return Clear(p);
    if (CreatedBy(p, 1) && v.Mission()) return Clear(p);
    if (!IsAuthority(p) && v.f.vehicleType == kTypeMotorcycle) return Clear(p);
    if (v.f.claimer && !allowTaken) return Clear(p);
    SetTargetVehicle(p, v.e);
  }
  // Comes after the target is stored, so a refused mission bike can remain the ped's target.
  if (Param<uint8_t>(offsetof(Img, rejectMission)) && v.Mission()) return false;
  if (!v.IsBike() || !CloserThan(p, v, radius)) return false;
  if (claim) Claim(v, p);
  if (grapple) LinkGrapple(p, v.f.driver);
  return true;
}

ACT_DEFAULTS(ConditionAttemptAnchorToVehicle) {}
bool ConditionAttemptAnchorToVehicle::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Peds().AnchorToVehicle(c->Ped);
}

ACT_DEFAULTS(ConditionTargetVehicleIs) { SetParam<int32_t>(kA, 1); }
// The entity is checked to be a vehicle before its facts are read, and the test is on the vehicle
// type, not the class.
bool ConditionTargetVehicleIs::Evaluate(ActionContext* c) {
  Vehicle v;
  if (!c || !c->Ped) return false;
  CEntity* t = TargetOf(c->Ped);
  return t && t->IsVehicle() && v.Read(t) && v.f.vehicleType == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionTargetVehicleIsLastVehicleUsed) {}
// The answer is whether the ped has a last vehicle at all. A different target is no failure: it is
// replaced by the last vehicle.
bool ConditionTargetVehicleIsLastVehicleUsed::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* last = svc::Peds().LastVehicle(c->Ped);
  if (!last) return false;
  if (TargetOf(c->Ped) != last) SetTargetVehicle(c->Ped, last);
  return true;
}

ACT_DEFAULTS(ConditionTargetVehicleOwnerDifferentFaction) {}
// True unless something ties the vehicle to the ped's side, so a missing or unreadable target also
// gives true.
bool ConditionTargetVehicleOwnerDifferentFaction::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* p = c->Ped;
  Vehicle v;
  if (!TargetOf(p)) return true;
  if (!v.Read(TargetOf(p))) return true;
  const int32_t mine = cond::FactionOf(p);
  if (v.f.driver && v.f.driver != p) {
    const int32_t theirs = cond::FactionOf(v.f.driver);
    if (theirs == mine) return false;
    int32_t attitude = 0;
    // A driver from an adored faction counts as a friend. An attitude that cannot be read does
    // not.
    if (svc::Peds().AttitudeToFaction(p, theirs, &attitude) && attitude == kAdore) return false;
  }
  // The owner is tested even when the driver is a stranger: for a ped of faction 3, a driver of
  // faction 5 who is not adored and another owner of faction 3 give false.
  return !(v.f.owner && v.f.owner != p && cond::FactionOf(v.f.owner) == mine);
}

ACT_DEFAULTS(ConditionTargetVehicleIsAlreadyOccupied) {}
// Looks at the driver only; a claimer does not count, and neither does the ped itself.
bool ConditionTargetVehicleIsAlreadyOccupied::Evaluate(ActionContext* c) {
  Vehicle v;
  return c && c->Ped && v.Read(TargetOf(c->Ped)) && v.f.driver && v.f.driver != c->Ped;
}

ACT_DEFAULTS(ConditionTargetVehicleIsPlaying) {}
// Bikes only. The service turns the key into two animation numbers, and the condition holds when
// they are equal.
bool ConditionTargetVehicleIsPlaying::Evaluate(ActionContext* c) {
  Vehicle v;
  if (!c || !c->Ped || !v.Read(TargetOf(c->Ped)) || !v.IsBike()) return false;
  int32_t playing = -1, named = -1;
  if (!svc::Vehicles().ChannelAnimation(v.e, Param<uint32_t>(kA), &playing, &named)) return false;
  return playing == named;
}

ACT_DEFAULTS(ConditionTargetMyTargetsVehicle) {}
// Follows the ped's target to the vehicle that target is in. When any link is missing, the ped's
// own target vehicle is left as it was.
bool ConditionTargetMyTargetsVehicle::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* t = cond::PedOf(svc::Peds().TargetEntity(c->Ped));
  CEntity* v = t ? svc::Peds().CurrentVehicle(t) : nullptr;
  if (!v) return false;
  SetTargetVehicle(c->Ped, v);
  return true;
}

ACT_DEFAULTS(ConditionRangeToObjectiveVehicle) { SetParam<int32_t>(kB, 4); }
// The distance is the left operand of the comparison. Without a target the answer is false
// whatever the operator.
bool ConditionRangeToObjectiveVehicle::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* t = TargetOf(c->Ped);
  CVector at;
  return t && cond::PositionOf(c->Ped, &at) &&
         CompareFloatsByOperator(cond::Distance2D(at, t->GetPosition()), Param<float>(kA),
                                 Param<int32_t>(kB));
}

namespace {
// Accepts a null ped, which lets the callers below check only the context.
CEntity* CurrentVehicle(CPed* p) { return p ? svc::Peds().CurrentVehicle(p) : nullptr; }
}  // namespace

ACT_DEFAULTS(ConditionVehicleWheelsOnGround) {}
bool ConditionVehicleWheelsOnGround::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* e = CurrentVehicle(c->Ped);
  // A ped on foot is tested against its target vehicle instead.
  if (!e) e = TargetOf(c->Ped);
  Vehicle v;
  if (!v.Read(e)) return false;
  int32_t wheels = 0, count = 0;
  float limit = 1.0f;
  if (v.IsBike()) {
    wheels = 2;
    limit = (v.f.flags & 0x10) ? 1.0f : 0.8f;
  } else if (v.IsCar()) {
    wheels = 4;
  } else {
    return false;
  }
  // A wheel touches when its contact value is below the limit. A bike without flag 0x10 and with
  // contacts 0.7 and 0.9 has a limit of 0.8 and counts one wheel: test 1 passes, tests 0 and 2
  // fail.
  for (int32_t i = 0; i < wheels; ++i) count += v.f.wheelContact[i] < limit;
  const int32_t test = Param<int32_t>(kA);
  if (test == 0) return count == 0;
  // One to four mean at least that many wheels, so a bike, with two counted, cannot pass 3 or 4.
  if (test >= 1 && test <= 4) return count >= test;
  return false;
}

ACT_DEFAULTS(ConditionPedIsDriver) {}
bool ConditionPedIsDriver::Evaluate(ActionContext* c) {
  CEntity* e = c ? CurrentVehicle(c->Ped) : nullptr;
  Vehicle v;
  // A non-null e implies a ped, so the null driver of an empty vehicle cannot match a null ped.
  return e && e->IsVehicle() && v.Read(e) && v.f.driver == c->Ped;
}

namespace {
// Needs the ped's InVehicle fact as well as a current vehicle. Passengers pass too, since the
// driver is not looked at.
bool RidesClass(ActionContext* c, int32_t cls) {
  const PedConditionFacts* f = c ? cond::FactsOf(c->Ped) : nullptr;
  Vehicle v;
  return f && f->InVehicle && v.Read(CurrentVehicle(c->Ped)) && v.f.vehicleClass == cls;
}
}  // namespace

ACT_DEFAULTS(ConditionInCar) {}
bool ConditionInCar::Evaluate(ActionContext* c) { return RidesClass(c, kCar); }

ACT_DEFAULTS(ConditionOnBike) {}
bool ConditionOnBike::Evaluate(ActionContext* c) { return RidesClass(c, kBike); }

ACT_DEFAULTS(ConditionOnVehicleOfClass) { SetParam<int32_t>(kA, 1); }
// Despite the name this compares the vehicle type, where 3 is a motorcycle, and not the car or
// bike class that RidesClass tests.
bool ConditionOnVehicleOfClass::Evaluate(ActionContext* c) {
  CEntity* e = c ? CurrentVehicle(c->Ped) : nullptr;
  Vehicle v;
  return e && e->IsVehicle() && v.Read(e) && v.f.vehicleType == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionInBikeRace) {}
bool ConditionInBikeRace::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Vehicles().InBikeRace(c->Ped);
}

// A vehicle that is not a bike has no pedal or sprint: false.
ACT_DEFAULTS(ConditionTimeSincePedalling) { SetParam<int32_t>(kB, 4); }
bool ConditionTimeSincePedalling::Evaluate(ActionContext* c) {
  Vehicle v;
  if (!c || !c->Ped || !v.Read(CurrentVehicle(c->Ped)) || !v.IsBike()) return false;
  // Elapsed milliseconds are the left operand, the parameter at kA the right one.
  const int32_t since = static_cast<int32_t>(cond::NowMs() - v.f.lastPedalMs);
  return CompareIntsByOperator(since, Param<int32_t>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionBikeSprintAmount) { SetParam<int32_t>(kB, 4); }
bool ConditionBikeSprintAmount::Evaluate(ActionContext* c) {
  Vehicle v;
  if (!c || !c->Ped || !v.Read(CurrentVehicle(c->Ped)) || !v.IsBike()) return false;
  return CompareFloatsByOperator(v.f.sprintAmount, Param<float>(kA), Param<int32_t>(kB));
}
#undef ACT_DEFAULTS
