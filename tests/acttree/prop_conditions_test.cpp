// Prop conditions against stand-in props, the ped's prop search, pickups,
// projectiles and streaming.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "acttree/conditions/ground_condition_hooks.h"
#include "acttree/conditions/prop_condition_hooks.h"
#include "acttree/conditions/weapon_condition_hooks.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/world_service.h"
#include "tests/acttree/ai_world_support.h"
#include "tests/support/scoped_service.h"

using cond_test::F;
using cond_test::Words;

namespace {
constexpr int32_t kLocker = 40, kCrate = 41;
const HashID kSeat = ComputeNameHash("Seat"), kFoot = ComputeNameHash("FeetSync0");
const HashID kA = ComputeNameHash("A"), kB = ComputeNameHash("B"), kC = ComputeNameHash("C");

struct Prop {
  ai_world::VehicleEntity entity;
  ConditionPropFacts facts;
  std::map<HashID, CVector> sockets;
  int32_t flags[4] = {};
  bool onFire = false;
  float colHeight = -1.0f;
};

struct Props {
  std::map<const CEntity*, Prop*> props;
  CEntity* used = nullptr;
  CEntity* targeted = nullptr;
  HashID targetedAt = 0;
  std::map<const CPed*, CEntity*> othersTargets;
  int32_t bound = 0;
  int32_t stream = 0;
  bool loading = false;
  int32_t requested = -1, requestFlags = 0;
  int32_t scans = 0;
  bool selectOk = false;
  int32_t selectModel = -99;
  bool selectNonProps = false;
  CEntity* selected = nullptr;
  bool showUse = false;
  std::vector<int32_t> attached;
  int32_t permission = 1;
  std::vector<ConditionPickupFacts> pickups;
  CEntity* nearestOfModel = nullptr;
  bool walkable = true;
  CEntity* evaluated = nullptr;
};
Props* g_props = nullptr;

// The entity the conditions pick lands in the test's record.
struct EvaluatedAI : ai_world::WorldAI {
  void SetEvaluatedEntity(CPed*, CEntity* e) override { g_props->evaluated = e; }
};

// The props' sockets, as the world gives them.
struct PropSockets : WorldService {
  bool Socket(CEntity* e, HashID key, CMatrix* m) override {
    Prop* p = g_props->props.count(e) ? g_props->props[e] : nullptr;
    if (!p || !p->sockets.count(key)) return false;
    m->position = p->sockets[key];
    return true;
  }
};

// The crate's and the locker's object sets.
struct CrateSets : ActionTreeService {
  bool ObjectFacts(int32_t m, ConditionObjectFacts* f) override {
    f->twoHanded = m == kCrate;
    f->canPickUp = m == kCrate;
    return m == kCrate || m == kLocker;
  }
};

class PropConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    g_props = &s;
    ConditionPropHooks h;
    h.contextProp = [](const ActionContext* c) -> CEntity* {
      if (c->Ped && g_props->used) return g_props->used;
      return c->Object && c->Object->IsPropAnim() ? c->Object : nullptr;
    };
    h.facts = [](CEntity* e, ConditionPropFacts* f) {
      auto it = g_props->props.find(e);
      return it != g_props->props.end() && (*f = it->second->facts, true);
    };
    h.flagWord = [](CEntity* e, int32_t i) {
      auto it = g_props->props.find(e);
      return it != g_props->props.end() && i >= 0 && i < 4 ? it->second->flags[i] : 0;
    };
    h.bindContext = [](CEntity*) { ++g_props->bound; };
    h.controller = [](CEntity*) -> ActionController* { return nullptr; };
    h.findModelInRange = [](HashID key, int32_t, int32_t) {
      return key == ComputeNameHash("locker")  ? kLocker
             : key == ComputeNameHash("crate") ? kCrate
                                               : -1;
    };
    h.propAnimModel = [](HashID key) { return key == ComputeNameHash("locker") ? kLocker : -1; };
    h.streamState = [](int32_t) { return g_props->stream; };
    h.modelLoading = [](int32_t) { return g_props->loading; };
    h.requestModel = [](int32_t m, int32_t flags) {
      g_props->requested = m;
      g_props->requestFlags = flags;
    };
    h.modelHasName = [](int32_t m, HashID key) {
      return m == kCrate && key == ComputeNameHash("crate");
    };
    h.scan = [](CPed*, float, bool, float, bool) { ++g_props->scans; };
    h.select = [](CPed*, HashID, float, int32_t model, bool nonProps, bool, bool) {
      g_props->selectModel = model;
      g_props->selectNonProps = nonProps;
      return g_props->selectOk;
    };
    h.selectedProp = [](CPed*) { return g_props->selected; };
    h.showUseText = [](CPed*) { g_props->showUse = true; };
    h.targetProp = [](CPed* p, HashID* socket) -> CEntity* {
      auto it = g_props->othersTargets.find(p);
      if (it != g_props->othersTargets.end()) return it->second;
      *socket = g_props->targetedAt;
      return g_props->targeted;
    };
    h.setTargetProp = [](CPed*, CEntity* e, HashID socket) {
      g_props->targeted = e;
      g_props->targetedAt = socket;
    };
    h.feetSyncSocketCount = [] { return 1; };
    h.feetSyncSocketKey = [](int32_t i) { return i == 0 ? kFoot : 0u; };
    h.onFire = [](CEntity* e) { return g_props->props.count(e) && g_props->props[e]->onFire; };
    h.attachedModels = [](CPed*, int32_t* out, int32_t max) {
      int32_t n = 0;
      for (int32_t m : g_props->attached)
        if (n < max) out[n++] = m;
      return n;
    };
    h.collisionHeight = [](CEntity* e, float* height) {
      Prop* p = g_props->props.count(e) ? g_props->props[e] : nullptr;
      return p && p->colHeight >= 0.0f && (*height = p->colHeight, true);
    };
    h.pickupPermission = [](CPed*) { return g_props->permission; };
    h.findPickups = [](const CVector&, float, ConditionPickupFacts* out, int32_t max) {
      int32_t n = 0;
      for (const ConditionPickupFacts& k : g_props->pickups)
        if (n < max) out[n++] = k;
      return n;
    };
    h.nearestOfModel = [](int32_t, const CVector&, float) { return g_props->nearestOfModel; };
    h.walkableNear = [](CPed*, const CVector&) { return g_props->walkable; };
    SetConditionPropHooks(h);
    body_.assign(16, 0);
    std::memcpy(body_.data(), "any", 4);
    std::memcpy(body_.data() + 4, "crate", 6);
  }
  void TearDown() override {
    g_props = nullptr;
    AIWorldTest::TearDown();
  }
  Prop& AddProp(const CVector& at, int32_t model = kLocker) {
    things_.push_back(std::make_unique<Prop>());
    Prop& p = *things_.back();
    p.entity.SetType(kEntityTypePropAnim);
    p.entity.SetPositionXYZ(at.x, at.y, at.z);
    p.entity.modelIndex = static_cast<int16_t>(model);
    p.facts.modelIndex = model;
    s.props[&p.entity] = &p;
    return p;
  }
  bool Named(ai_world::Actor& a, const char* kind, std::vector<uint8_t> params) {
    TreeBody tree(body_.data(), static_cast<uint32_t>(body_.size()));
    return Eval(a, kind, std::move(params), nullptr, &tree);
  }
  ScopedHooks<ConditionPropHooks> props_;
  PropSockets sockets_;
  ScopedService<WorldService> worldGuard_{&sockets_};
  EvaluatedAI ai_;
  ScopedService<AIService> aiGuard_{&ai_};
  CrateSets sets_;
  ScopedService<ActionTreeService> setsGuard_{&sets_};
  Props s;
  std::vector<std::unique_ptr<Prop>> things_;
  std::vector<uint8_t> body_;
};

struct Case {
  std::string what;
  const char* kind;
  std::vector<uint8_t> params;
  std::function<void(Props&, Prop&, ai_world::World&, ai_world::Actor&)> arrange;
  bool expected;
  std::function<void(const Props&)> check = nullptr;
};

TEST_F(PropConditionTest, KindsOnTheUsedOrTargetedProp) {
  using W = ai_world::World;
  using A = ai_world::Actor;
  auto use = [](Props& st, Prop& p, W&, A&) { st.used = &p.entity; };
  auto target = [](Props& st, Prop& p, W&, A&) { st.targeted = &p.entity; };
  const uint32_t kGe = 5, kEq = 0;
  const std::vector<Case> cases = {
      {"whole", "PropHealth", Words({F(1.0f), kGe}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = &p.entity;
         p.facts.health = 1.0f;
       },
       true},
      {"broken", "PropHealth", Words({F(1.0f), kGe}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = &p.entity;
         p.facts.health = 0.5f;
       },
       false},
      {"no prop", "PropHealth", Words({F(0.0f), kGe}), nullptr, false},
      {"a flag set", "PropFlags", Words({2}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = &p.entity;
         p.flags[2] = 7;
       },
       true},
      {"a flag clear", "PropFlags", Words({1}), use, false},
      {"tagged", "PropTagPercentage", Words({F(50.0f), kGe}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = &p.entity;
         p.facts.tagPercentage = 75.0f;
       },
       true},
      {"no prop, no tag", "PropTagPercentage", Words({F(0.0f), kGe}), nullptr, false},
      {"the used prop's model", "PropModelLoaded", Words({0, 1}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = &p.entity;
         p.facts.modelLoaded = true;
       },
       true},
      {"a loaded prop model", "PropModelLoaded", Words({ComputeNameHash("locker"), 0}),
       [](Props& st, Prop&, W&, A&) { st.stream = 1; }, true},
      {"asked for while missing", "PropModelLoaded", Words({ComputeNameHash("locker"), 0}), nullptr,
       false,
       [](const Props& st) {
         EXPECT_EQ(st.requested, kLocker);
         EXPECT_EQ(st.requestFlags, 16);
       }},
      {"not asked again once requested", "PropModelLoaded", Words({ComputeNameHash("locker"), 0}),
       [](Props& st, Prop&, W&, A&) { st.stream = 2; }, false,
       [](const Props& st) { EXPECT_EQ(st.requested, -1); }},
      {"not asked while being read", "PropModelLoaded", Words({ComputeNameHash("locker"), 0}),
       [](Props& st, Prop&, W&, A&) { st.loading = true; }, false,
       [](const Props& st) { EXPECT_EQ(st.requested, -1); }},
      {"in use",
       "PropPedIsUsingMe",
       {},
       [](Props& st, Prop& p, W&, A& me) {
         st.used = &p.entity;
         p.facts.user = &me.ped;
       },
       true},
      {"idle", "PropPedIsUsingMe", {}, use, false},
      {"its spawner's id", "PropUniqueID", Words({77}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = &p.entity;
         p.facts.uniqueId = 77;
       },
       true},
      {"its model", "PropModelID", Words({ComputeNameHash("locker")}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = &p.entity;
         p.facts.modelKey = ComputeNameHash("locker");
       },
       true},
      {"not special", "PropSpecialState", Words({0}), nullptr, true},
      {"on fire without a target", "PropSpecialState", Words({1}), nullptr, false},
      {"on fire", "PropSpecialState", Words({1}),
       [](Props& st, Prop& p, W&, A&) {
         st.targeted = &p.entity;
         p.onFire = true;
       },
       true},
      {"cold", "PropSpecialState", Words({1}), target, false},
      {"two-handed",
       "PropTargetIsTwoHanded",
       {},
       [](Props& st, Prop& p, W&, A&) {
         p.entity.modelIndex = kCrate;
         st.targeted = &p.entity;
       },
       true},
      {"one-handed", "PropTargetIsTwoHanded", {}, target, false},
      {"nothing attached, no name", "PropAttached", Words({0}), nullptr, true},
      {"nothing attached, any", "PropAttached", Words({TreeBody::TextSlot(0)}), nullptr, false},
      {"something attached, any", "PropAttached", Words({TreeBody::TextSlot(0)}),
       [](Props& st, Prop&, W&, A&) { st.attached = {kLocker}; }, true},
      {"the named one attached", "PropAttached", Words({TreeBody::TextSlot(4)}),
       [](Props& st, Prop&, W&, A&) {
         st.attached = {-1, kCrate};
       },
       true},
      {"another attached", "PropAttached", Words({TreeBody::TextSlot(4)}),
       [](Props& st, Prop&, W&, A&) { st.attached = {kLocker}; }, false},
      {"above the ped", "PropTargetHeight", Words({kEq, F(2.0f), 0}), target, true},
      {"the model's height", "PropTargetHeight", Words({kEq, F(1.5f), 1}),
       [](Props& st, Prop& p, W&, A&) {
         st.targeted = &p.entity;
         p.colHeight = 1.5f;
       },
       true},
      {"no collision model", "PropTargetHeight", Words({kGe, F(0.0f), 1}), target, false},
      {"shows the prompt",
       "PropDisplayUseText",
       {},
       [](Props&, Prop&, W& w, A& me) { w.player = &me; },
       true,
       [](const Props& st) { EXPECT_TRUE(st.showUse); }},
  };
  for (const Case& k : cases) {
    world = ai_world::World{};
    s = Props{};
    things_.clear();
    ai_world::Actor& me = world.Add(0, 0);
    Prop& prop = AddProp(CVector(1, 0, 2));
    if (k.arrange) k.arrange(s, prop, world, me);
    EXPECT_EQ(Named(me, k.kind, k.params), k.expected) << k.kind << ": " << k.what;
    if (k.check) k.check(s);
  }
}

TEST_F(PropConditionTest, TheContextsOwnPropAndItsNode) {
  Prop& prop = AddProp(CVector(0, 0, 0));
  prop.facts.health = 1.0f;
  cond_test::Stored health("PropHealth", Words({F(1.0f), 5}));
  ActionContext context;
  EXPECT_FALSE(health.Evaluate(&context));
  context.Object = &prop.entity;
  EXPECT_TRUE(health.Evaluate(&context)) << "a prop's own tree";
  cond_test::Stored playing("PropIsPlaying", Words({ComputeNameHash("Open"), 1}));
  EXPECT_FALSE(playing.Evaluate(&context)) << "no controller";
  EXPECT_EQ(s.bound, 1) << "bound as the current prop context first";
}

TEST_F(PropConditionTest, SocketsNearTheProp) {
  ai_world::Actor& me = world.Add(0, 0);
  Prop& prop = AddProp(CVector(0, 0, 0));
  s.used = &prop.entity;
  prop.sockets[kA] = CVector(1, 0, 0);
  prop.sockets[kB] = CVector(-1, 0, 0);
  prop.sockets[kC] = CVector(3, 0, 0);
  prop.sockets[kFoot] = CVector(0, 0, 1.5f);
  struct Case {
    const char* what;
    std::vector<uint8_t> params;
    bool expected;
  } cases[] = {
      {"nearest of three, tied", Words({F(0), 0, 0, 0, 1, kA, kB, kC}), true},
      {"nearest of three, farther", Words({F(0), 0, 0, 0, 1, kC, kA, 0}), false},
      {"one socket is too few", Words({F(0), 0, 0, 0, 1, 0, kA, 0}), false},
      {"a missing socket", Words({F(0), 0, 0, 0, 1, kA, ComputeNameHash("Z"), 0}), false},
      {"within reach", Words({F(1.0f), 0, 0, kA, 0}), true},
      {"out of reach", Words({F(2.0f), 0, 0, kC, 0}), false},
      {"height only", Words({F(0.5f), 1, 0, kC, 0}), true},
      {"the feet-sync socket", Words({F(1.5f), 0, 0, 0, 0}), true},
      {"the feet-sync socket, too far", Words({F(1.4f), 0, 0, 0, 0}), false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(Eval(me, "PedNearPropSocket", k.params), k.expected) << k.what;

  s.used = nullptr;
  s.targeted = &prop.entity;
  s.targetedAt = kA;
  ai_world::Actor& other = world.Add(1, 0.3f);
  me.nearby = {&other};
  EXPECT_FALSE(Eval(me, "TargetPropClearOfPeds", Words({0, F(0.5f)}))) << "a ped at the socket";
  EXPECT_TRUE(Eval(me, "TargetPropClearOfPeds", Words({kC, F(0.5f)})));
  EXPECT_FALSE(Eval(me, "TargetPropClearOfPeds", Words({ComputeNameHash("Z"), F(0.5f)})))
      << "no socket to keep clear";
  s.targetedAt = 0;
  EXPECT_FALSE(Eval(me, "TargetPropClearOfPeds", Words({0, F(0.5f)}))) << "no socket named";
}

TEST_F(PropConditionTest, SearchesForAProp) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(3, 0);
  Prop& prop = AddProp(CVector(1, 0, 0));

  // Interactive props: the player's plain ask keeps its locked prop.
  world.player = &me;
  s.selectOk = true;
  EXPECT_TRUE(Eval(me, "PropTargetInteractive", Words({F(0.0f), 0, 0, F(2.0f), 0})));
  EXPECT_EQ(s.scans, 0);
  EXPECT_TRUE(Eval(me, "PropTargetInteractive", Words({F(2.0f), 0, 0, F(2.0f), 0})));
  EXPECT_EQ(s.scans, 1);
  me.ped.facts.GrappleTarget = other.ped.AsEntity();
  EXPECT_FALSE(Eval(me, "PropTargetInteractive", Words({F(2.0f), 0, 0, F(2.0f), 0})));
  EXPECT_TRUE(Eval(me, "PropTargetInteractive", Words({F(2.0f), 0, 0, F(2.0f), 0x01000000})));
  me.ped.facts.GrappleTarget = nullptr;
  world.player = nullptr;

  // Proxy props: a kept non-solid prop in range.
  s.targeted = &prop.entity;
  s.selectOk = false;
  EXPECT_FALSE(Eval(me, "TargetProxyProp", Words({F(2.0f), 1, F(2.0f)}))) << "solid";
  prop.facts.nonSolid = true;
  EXPECT_TRUE(Eval(me, "TargetProxyProp", Words({F(2.0f), 1, F(2.0f)})));
  EXPECT_FALSE(Eval(me, "TargetProxyProp", Words({F(0.5f), 1, F(2.0f)}))) << "out of range";
  s.selectOk = true;
  EXPECT_TRUE(Eval(me, "TargetProxyProp", Words({F(0.5f), 0, F(2.0f)}))) << "searched";

  // My target's prop.
  s.targeted = nullptr;
  EXPECT_FALSE(Eval(me, "TargetMyTargetsProp", {}));
  me.target = other.ped.AsEntity();
  s.othersTargets[&other.ped] = &prop.entity;
  EXPECT_TRUE(Eval(me, "TargetMyTargetsProp", {}));
  EXPECT_EQ(s.targeted, &prop.entity);
}

TEST_F(PropConditionTest, TargetPropOrder) {
  using I = ConditionTargetPropImage;
  auto params = [](float range, uint8_t pickupsFirst, uint8_t carry, HashID model, HashID socket,
                   uint8_t keep, uint8_t setEvaluated) {
    std::vector<uint8_t> b(sizeof(I) - 4, 0);
    auto put = [&](size_t offset, const void* v, size_t n) { std::memcpy(&b[offset - 4], v, n); };
    put(offsetof(I, range), &range, 4);
    put(offsetof(I, pickupsFirst), &pickupsFirst, 1);
    put(offsetof(I, carryTest), &carry, 1);
    put(offsetof(I, model), &model, 4);
    put(offsetof(I, socket), &socket, 4);
    put(offsetof(I, keep), &keep, 1);
    put(offsetof(I, setEvaluated), &setEvaluated, 1);
    return b;
  };
  ai_world::Actor& me = world.Add(0, 0);
  Prop& crate = AddProp(CVector(1, 0, 0), kCrate);
  Prop& locker = AddProp(CVector(0, 1, 0), kLocker);
  locker.sockets[kSeat] = CVector(0, 0.5f, 0);

  // A pickup first, always the evaluated entity.
  s.pickups = {{&crate.entity, 0, 3, kCrate, ComputeNameHash("crate")}};
  EXPECT_TRUE(Eval(me, "TargetProp", params(1.0f, 1, 0, 0, 0, 0, 0)));
  EXPECT_EQ(s.evaluated, &crate.entity);
  EXPECT_EQ(s.scans, 0);
  s.pickups[0].flags = 4;
  EXPECT_FALSE(Eval(me, "TargetProp", params(1.0f, 1, 0, 0, 0, 0, 0))) << "a marked pickup";
  s.pickups[0].flags = 0;
  s.pickups[0].model = kLocker;
  EXPECT_FALSE(Eval(me, "TargetProp", params(1.0f, 1, 0, 0, 0, 0, 0))) << "cannot be picked up";

  // Props stay in the world; the rest starts over.
  auto reset = [this] {
    Props fresh;
    fresh.props = s.props;
    s = fresh;
  };
  // Kept: no search at all.
  reset();
  s.targeted = &locker.entity;
  EXPECT_TRUE(Eval(me, "TargetProp", params(1.0f, 0, 0, ComputeNameHash("locker"), 0, 1, 1)));
  EXPECT_EQ(s.evaluated, &locker.entity);
  EXPECT_EQ(s.scans, 0);
  EXPECT_FALSE(Eval(me, "TargetProp", params(1.0f, 0, 0, ComputeNameHash("ghost"), 0, 1, 1)))
      << "a model of no name";

  // A socket on the nearest model.
  reset();
  s.nearestOfModel = &locker.entity;
  EXPECT_TRUE(Eval(me, "TargetProp", params(1.0f, 0, 0, ComputeNameHash("locker"), kSeat, 0, 0)));
  EXPECT_EQ(s.targeted, &locker.entity);
  EXPECT_EQ(s.targetedAt, kSeat);
  EXPECT_EQ(s.evaluated, nullptr);
  EXPECT_FALSE(Eval(me, "TargetProp", params(0.4f, 0, 0, ComputeNameHash("locker"), kSeat, 0, 0)))
      << "out of range";
  s.walkable = false;
  EXPECT_FALSE(Eval(me, "TargetProp", params(1.0f, 0, 0, ComputeNameHash("locker"), kSeat, 0, 0)))
      << "nowhere to stand";

  // The prop search, a feet-sync socket standing for none.
  reset();
  s.selectOk = true;
  s.selected = &crate.entity;
  EXPECT_TRUE(Eval(me, "TargetProp", params(1.0f, 0, 0, ComputeNameHash("crate"), kFoot, 0, 1)));
  EXPECT_EQ(s.scans, 1);
  EXPECT_EQ(s.selectModel, kCrate);
  EXPECT_TRUE(s.selectNonProps);
  EXPECT_EQ(s.evaluated, &crate.entity);
}
}  // namespace
