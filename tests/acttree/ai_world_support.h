/*
 * Runs conditions against hand-set data instead of a live game. A test fills in a World with its
 * actors and cars, then calls Eval, which builds one condition and evaluates it. The condition
 * asks the services, and the fakes look up the ped or entity through g_world and answer from its
 * record. Setters such as SetFocus write to that same record, so a test can inspect the result
 * afterwards. Several fakes use g_world without a null test, so they must only be called between
 * the fixture's SetUp and TearDown.
 */
#pragma once
// A small world of stand-in peds and vehicles for the condition tables: each
// actor keeps what the peds, the AI and the vehicles would answer about it,
// and the fake services answer from the actors. Slot order is pool order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_hooks.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "tests/acttree/condition_kinds_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/entity.h"

namespace ai_world {

// The pointers here own nothing, so whatever they name must stay alive while conditions run. The
// defaults give a ped that others can see and track but that has no target, stimulus, ally or
// group, so a test sets only what its case needs.
struct Actor {
  CPed ped;
  CEntity* target = nullptr;
  CEntity* best = nullptr;
  CEntity* locked = nullptr;
  CEntity* sensed = nullptr;
  CEntity* focus = nullptr;
  CEntity* evaluated = nullptr;
  CEntity* aiAttacker = nullptr;
  CEntity* lastAttacker = nullptr;
  CEntity* targetVehicle = nullptr;
  CEntity* currentVehicle = nullptr;
  CEntity* lastVehicle = nullptr;
  // Indexed by the kind number passed to EntityOfKind: 0 to 16 are usable, and a null entry means
  // there is no such entity.
  CEntity* kinds[17] = {};
  uint8_t createdBy = 1;
  bool female = false, scenario = false, dead = false, untargetable = false, rat = false;
  HashID model = 0;
  uint16_t salt = 0;
  int32_t diveSide = -1;
  // Below zero means no point of interest, so 0 is a real type. It also gates poiAt, which is not
  // reported while this is negative.
  int32_t poiType = -1;
  CVector poiAt;
  bool group = false;
  int32_t punishment = 0;
  bool seen = true;     // others can see this actor
  bool inCone = true;   // inside others' vision cones
  bool tracked = true;  // tracked by others
  uint32_t sightStart = 0;
  bool hasStimulus = false;
  ConditionStimulusFacts stimulus;
  int32_t attitude = 1;  // to every faction
  Actor* allyLeader = nullptr;
  Actor* allyFollower = nullptr;
  bool followsPlayer = false;
  bool inLiquid = false;
  float liquidZ = 0.0f;
  int32_t liquidType = 1;
  int32_t surface = 0;
  std::vector<Actor*> nearby;
};

struct VehicleEntity : CEntity {
  void SetupLighting() override {}
};

struct Car {
  VehicleEntity entity;
  ConditionVehicleFacts facts;
  CPed* claimedBy = nullptr;
};

// The game clock the conditions read is the frame timer's: a fresh world starts it at 1000 ms.
struct WorldClock {
  WorldClock() { CFrameTimer::m_gameTimeMs = 1000; }
  WorldClock(const WorldClock&) = default;
  // The clock is shared: a world made afresh has already set it.
  WorldClock& operator=(const WorldClock&) { return *this; }
  // Assigning a number moves the shared timer itself: after nowMs = 2500, anything that reads the
  // frame timer sees 2500. No copy is kept here that could drift from it.
  WorldClock& operator=(uint32_t ms) {
    CFrameTimer::m_gameTimeMs = ms;
    return *this;
  }
  operator uint32_t() const { return CFrameTimer::m_gameTimeMs; }
};

struct World {
  // Held by pointer so that an actor keeps its address when the vector grows. Tests hold on to the
  // references from Add while adding more, and slots, nearby and the ally links store raw
  // addresses.
  std::vector<std::unique_ptr<Actor>> actors;
  std::vector<std::unique_ptr<Car>> cars;
  std::vector<Actor*> slots;  // pool slots; null = free
  Actor* player = nullptr;
  WorldClock nowMs;
  bool sliceDue = true;
  bool playerHiding = false;
  CEntity* nearest = nullptr;  // what the vehicle search finds
  std::vector<std::pair<CPed*, CPed*>> grapples;
  // Keeps the mode of the latest SetPedTarget call; -1 until one is made.
  int32_t setTargetMode = -1;

  // Each new actor also takes the next pool slot, so slot order follows the order of the calls.
  // Setting an entry of slots to null afterwards frees that slot while the actor itself lives on.
  Actor& Add(float x, float y, int32_t faction = 12) {
    actors.push_back(std::make_unique<Actor>());
    Actor& a = *actors.back();
    a.ped.SetPositionXYZ(x, y, 0.0f);
    a.ped.facts.Faction = faction;
    slots.push_back(&a);
    return a;
  }
  // Cars get no entry in slots, which holds peds only; their slot number is their index in cars.
  Car& AddCar(float x, float y, int32_t cls, int32_t type) {
    cars.push_back(std::make_unique<Car>());
    Car& c = *cars.back();
    c.entity.SetType(kEntityTypeVehicle);
    c.entity.SetPositionXYZ(x, y, 0.0f);
    c.facts.vehicleClass = cls;
    c.facts.vehicleType = type;
    return c;
  }
  Actor* Find(const CPed* p) {
    for (auto& a : actors)
      if (&a->ped == p) return a.get();
    return nullptr;
  }
  // Compares addresses of the CEntity part of each ped, which need not equal the address of the
  // ped itself. A null or a car's entity matches nothing and gives null.
  Actor* Find(const CEntity* e) {
    for (auto& a : actors)
      if (static_cast<const CEntity*>(&a->ped) == e) return a.get();
    return nullptr;
  }
  Car* FindCar(const CEntity* e) {
    for (auto& c : cars)
      if (&c->entity == e) return c.get();
    return nullptr;
  }
};

inline World* g_world = nullptr;
// Gives null for a ped that is not in the world and also when no world is set, so the fakes built
// on it fall back to their empty answer in both cases.
inline Actor* A(CPed* p) { return g_world ? g_world->Find(p) : nullptr; }

// What the peds answer about the actors. A test's own peds derive from it.
struct WorldPeds : PedService {
  // Hands out the actor's own facts, not a copy, so what a condition writes there stays for the
  // next one.
  PedConditionFacts* ConditionFacts(CPed* p) override { return A(p) ? &p->facts : nullptr; }
  const PedConditionFacts* EntityConditionFacts(CEntity* e) override {
    Actor* a = g_world->Find(e);
    return a ? &a->ped.facts : nullptr;
  }
  CEntity* PedEntity(CPed* p) override { return A(p) ? p->AsEntity() : nullptr; }
  // Every ped gets the same answer, even one outside the world; sliceDue alone decides whether the
  // work is due.
  bool PedFrameSlice(CPed*, int32_t, bool* due) override {
    *due = g_world->sliceDue;
    return true;
  }
  CEntity* EntityOfKind(CPed* p, int32_t k) override {
    return A(p) && k >= 0 && k < 17 ? A(p)->kinds[k] : nullptr;
  }
  CEntity* TargetEntity(CPed* p) override { return A(p) ? A(p)->target : nullptr; }
  CEntity* BestTargetEntity(CPed* p) override { return A(p) ? A(p)->best : nullptr; }
  CEntity* LockedTarget(CPed* p) override { return A(p) ? A(p)->locked : nullptr; }
  // The mode is recorded even when the ped is unknown, though only a known ped has its target
  // changed.
  void SetPedTarget(CPed* p, CEntity* e, int32_t mode) override {
    if (A(p)) A(p)->target = e;
    g_world->setTargetMode = mode;
  }
  void LockTarget(CPed* p, CEntity* e) override {
    if (A(p)) A(p)->locked = e;
  }
  CPed* PedOf(CEntity* e) override {
    Actor* a = g_world->Find(e);
    return a ? &a->ped : nullptr;
  }
  // Writes to the ped without a lookup, so p must not be null. Each call is also appended to
  // grapples, which lets a test check both the pairs and their order.
  void SetGrappleTarget(CPed* p, CPed* o) override {
    p->facts.GrappleTarget = o;
    g_world->grapples.emplace_back(p, o);
  }
  CPed* PlayerPed() override { return g_world->player ? &g_world->player->ped : nullptr; }
  // The comma expression writes the value and then yields true, so a stored 0 still counts as an
  // answer. For an unknown ped the output is left untouched and the result is false. The other
  // fakes of this shape work the same way.
  bool CreatedBy(CPed* p, uint8_t* v) override { return A(p) && (*v = A(p)->createdBy, true); }
  bool IsFemale(const CPed* p) override {
    Actor* a = g_world ? g_world->Find(p) : nullptr;
    return a && a->female;
  }
  bool IsScenarioPed(CPed* p) override { return A(p) && A(p)->scenario; }
  bool IsDead(CPed* p) override { return A(p) && A(p)->dead; }
  bool NotTargetable(CPed* p) override { return A(p) && A(p)->untargetable; }
  bool IsRatModel(CPed* p) override { return A(p) && A(p)->rat; }
  bool ModelKey(CPed* p, HashID* k) override { return A(p) && (*k = A(p)->model, true); }
  uint16_t PedSalt(CPed* p) override { return A(p) ? A(p)->salt : 0; }
  int32_t DiveSide(CPed* p) override { return A(p) ? A(p)->diveSide : -1; }
  // Copies at most max peds in the order of the list, so count never exceeds max. An unknown ped
  // succeeds with a count of 0 rather than failing.
  bool NearbyPeds(CPed* p, CPed** out, int32_t max, int32_t* count) override {
    int32_t n = 0;
    if (A(p))
      for (Actor* q : A(p)->nearby)
        if (n < max) out[n++] = &q->ped;
    *count = n;
    return true;
  }
  bool PunishmentPoints(CPed* p, int32_t* v) override {
    return A(p) && (*v = A(p)->punishment, true);
  }
  // Depends on the other ped alone: it must be in the world and not dead. The untargetable flag is
  // not consulted here.
  bool CanTarget(CPed*, CPed* o) override { return A(o) && !A(o)->dead; }
  bool IsFriendly(CPed* p, CPed* o) override { return cond::FactionOf(p) == cond::FactionOf(o); }
  bool PedFaction(CPed* p, int32_t* f) override { return A(p) && (*f = p->facts.Faction, true); }
  bool AttitudeToFaction(CPed* p, int32_t, int32_t* v) override {
    return A(p) && (*v = A(p)->attitude, true);
  }
  int32_t PedSlotCount() override { return static_cast<int32_t>(g_world->slots.size()); }
  // The index is not range checked, so callers must stay below PedSlotCount. A free slot gives
  // null.
  CPed* PedInSlot(int32_t i) override {
    Actor* a = g_world->slots[static_cast<size_t>(i)];
    return a ? &a->ped : nullptr;
  }
  bool FootstepNoiseRadius(float* radius) override { return *radius = 3.0f, true; }
  bool PedLiquid(CPed* p, float* z, int32_t* t) override {
    return A(p) && A(p)->inLiquid && (*z = A(p)->liquidZ, *t = A(p)->liquidType, true);
  }
  bool SurfaceType(CPed* p, int32_t* s) override { return A(p) && (*s = A(p)->surface, true); }
  CEntity* CurrentVehicle(CPed* p) override { return A(p) ? A(p)->currentVehicle : nullptr; }
  CEntity* LastVehicle(CPed* p) override { return A(p) ? A(p)->lastVehicle : nullptr; }
  CEntity* TargetVehicle(CPed* p) override { return A(p) ? A(p)->targetVehicle : nullptr; }
  void SetTargetVehicle(CPed* p, CEntity* v) override {
    if (A(p)) A(p)->targetVehicle = v;
  }
  bool PlayerInStealthProp() override { return g_world->playerHiding; }
};

// What the vehicles answer about the cars. A test's own vehicles derive from it.
struct WorldVehicles : VehicleService {
  bool VehicleFacts(CEntity* e, ConditionVehicleFacts* out) override {
    Car* c = g_world->FindCar(e);
    return c && (*out = c->facts, true);
  }
  // No search takes place: the distance and both flags are ignored, and the car in nearest is
  // returned if its class fits. A class of -1 accepts any car, and an unset nearest gives null.
  CEntity* FindNearestVehicle(CPed*, float, int32_t cls, bool, bool) override {
    Car* c = g_world->FindCar(g_world->nearest);
    return c && (cls == -1 || c->facts.vehicleClass == cls) ? &c->entity : nullptr;
  }
  // The claim goes into the car's facts, so the next VehicleFacts call reports it.
  void SetClaimer(CEntity* e, CPed* p) override {
    if (Car* c = g_world->FindCar(e)) c->facts.claimer = p;
  }
  int32_t VehicleSlotCount() override { return static_cast<int32_t>(g_world->cars.size()); }
  CEntity* VehicleInSlot(int32_t i) override {
    return &g_world->cars[static_cast<size_t>(i)]->entity;
  }
};

// What the AI answers about the actors. A test's own AI derives from it.
struct WorldAI : AIService {
  // The answer belongs to the one being looked at, not to the viewer, so clearing seen hides an
  // actor from everyone at once.
  bool CanSee(CPed*, CEntity* e) override { return g_world->Find(e) && g_world->Find(e)->seen; }
  bool InVisionCone(CPed*, CEntity* e) override {
    return g_world->Find(e) && g_world->Find(e)->inCone;
  }
  bool CanSeeTracked(CPed*, CEntity* e) override {
    Actor* a = g_world->Find(e);
    return a && a->tracked && a->seen;
  }
  // Points into the actor, so the caller can both read and set the start time.
  uint32_t* SightStartTime(CPed* p) override { return A(p) ? &A(p)->sightStart : nullptr; }
  CEntity* Focus(CPed* p) override { return A(p) ? A(p)->focus : nullptr; }
  void SetFocus(CPed* p, CEntity* e) override {
    if (A(p)) A(p)->focus = e;
  }
  CEntity* SensedEntity(CPed* p) override { return A(p) ? A(p)->sensed : nullptr; }
  void SetSensedEntity(CPed* p, CEntity* e) override {
    if (A(p)) A(p)->sensed = e;
  }
  CEntity* EvaluatedEntity(CPed* p) override { return A(p) ? A(p)->evaluated : nullptr; }
  CEntity* Attacker(CPed* p) override { return A(p) ? A(p)->aiAttacker : nullptr; }
  bool CurrentStimulus(CPed* p, uint32_t, ConditionStimulusFacts* s) override {
    return A(p) && A(p)->hasStimulus && (*s = A(p)->stimulus, true);
  }
  bool CurrentPOIType(CPed* p, int32_t* t) override {
    return A(p) && A(p)->poiType >= 0 && (*t = A(p)->poiType, true);
  }
  bool CurrentPOIPosition(CPed* p, CVector* at) override {
    return A(p) && A(p)->poiType >= 0 && (*at = A(p)->poiAt, true);
  }
  bool HasPedGroup(CPed* p) override { return A(p) && A(p)->group; }
  // Tests g_world itself because Find(p) is called directly, to keep the const that A would not
  // accept.
  bool FollowsPlayer(const CPed* p) override {
    Actor* a = g_world ? g_world->Find(p) : nullptr;
    return a && a->followsPlayer;
  }
  CPed* AllyLeader(CPed* p) override {
    return A(p) && A(p)->allyLeader ? &A(p)->allyLeader->ped : nullptr;
  }
  CPed* AllyFollower(CPed* p) override {
    return A(p) && A(p)->allyFollower ? &A(p)->allyFollower->ped : nullptr;
  }
};

// Every service the stand-in world answers, swapped in; the world made.
class AIWorldTest : public ::testing::Test {
 protected:
  // The stand-in peds draw on the shared random stream; it is put back.
  void SetUp() override {
    // Read before any actor exists, since making a ped may advance the stream.
    randomState_ = plat::CRandState();
    cond_test::EnsureRegistered();
    g_world = &world;
  }
  void TearDown() override {
    CFrameTimer::m_gameTimeMs = savedNowMs_;
    // Cleared before the actors go, so a lookup made through A while they are destroyed finds no
    // world instead of a half-emptied list. The random state is put back last, after the peds are
    // gone.
    g_world = nullptr;
    world.actors.clear();
    plat::CSRand(randomState_);
  }
  // Takes the condition's raw parameter bytes. A kind that cannot be built records a test failure
  // before returning false, so a case that expects false cannot pass by accident.
  bool Eval(Actor& who, const char* kind, std::vector<uint8_t> params,
            PedActionState* state = nullptr, const TreeBody* body = nullptr) {
    cond_test::Stored c(kind, std::move(params));
    EXPECT_TRUE(c.condition) << kind;
    if (!c.condition) return false;
    if (body) c.condition->SetTreeBody(body);
    ActionContext context;
    context.Ped = &who.ped;
    context.ActionState = state;
    return c.Evaluate(&context);
  }

  // Each fake is declared ahead of the guard that points to it, so it is built first and destroyed
  // after that guard.
  WorldPeds worldPeds_;
  ScopedService<PedService> worldPedsGuard_{&worldPeds_};
  WorldAI worldAI_;
  ScopedService<AIService> worldAIGuard_{&worldAI_};
  WorldVehicles worldVehicles_;
  ScopedService<VehicleService> worldVehiclesGuard_{&worldVehicles_};
  // Taken before the world starts the clock, and put back.
  uint32_t savedNowMs_ = CFrameTimer::m_gameTimeMs;
  // Must stay below savedNowMs_: members are built in declaration order, and building a World sets
  // the clock to 1000, which would then be saved in place of the earlier time.
  World world;
  uint32_t randomState_ = 0;
};
}  // namespace ai_world
