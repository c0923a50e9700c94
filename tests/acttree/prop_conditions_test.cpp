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
#include "gameplay/gameplay_provider.h"
#include "gameplay/pickups.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/world_service.h"
#include "tests/acttree/ai_world_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/safe_ref.h"
#include "world/models/model_info.h"

using cond_test::F;
using cond_test::Words;

namespace {
// Evaluates prop conditions by kind name against a world the test makes up. The fixture installs
// fake services, which answer from a single Props record reached through g_props. A test arranges
// that record and evaluates a condition, which calls the services. They read their answers from
// the record or write down what was asked, and the test checks both the result and what was
// written. ClearProps deletes the props, so the record's pointers to them are stale until it is
// reset.
constexpr int32_t kLocker = 40, kCrate = 41;
// kFoot is the one key PropPeds reports as a feet-sync socket; kSeat is an ordinary socket, so the
// conditions treat the two differently.
const HashID kSeat = ComputeNameHash("Seat"), kFoot = ComputeNameHash("FeetSync0");
const HashID kA = ComputeNameHash("A"), kB = ComputeNameHash("B"), kC = ComputeNameHash("C");
// One damage stage of this many hit points: a prop's damage takes its health.
constexpr int16_t kHitPoints = 100;

// What the fake services say about one prop. The entity is owned through the fixture: AddProp
// makes it and ClearProps deletes it.
struct Prop {
  CPropAnim* entity = nullptr;
  // Positions are in world space and are handed out as they stand, so moving the prop does not
  // move them.
  std::map<HashID, CVector> sockets;
  bool onFire = false;
  // Below 0 means the prop has no collision model, and PropCollisionHeight then fails without
  // writing a height.
  float colHeight = -1.0f;
  bool modelLoaded = false;
  bool nonSolid = false;
  HashID uniqueId = 0;
};

// Holds both the answers a test prepares and the traces the services leave, such as bound,
// requested, scans, selectModel, showUse and evaluated. A fresh Props{} therefore resets both at
// once.
struct Props {
  // Does not own the Prop records; things_ in the fixture does.
  std::map<const CEntity*, Prop*> props;
  CEntity* used = nullptr;
  CEntity* targeted = nullptr;
  HashID targetedAt = 0;
  // Peds listed here have a target of their own; every other ped shares the targeted field above.
  std::map<const CPed*, CEntity*> othersTargets;
  int32_t bound = 0;
  // One state for every model. The cases use 0 for missing, 1 for loaded and 2 for already
  // requested.
  int32_t stream = 0;
  bool loading = false;
  // -1 stands for no request made, which the cases that must not ask check for.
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
// Gives null for an entity that AddProp did not register, and the services turn that into false or
// 0.
Prop* Find(const CEntity* e) {
  auto it = g_props->props.find(e);
  return it != g_props->props.end() ? it->second : nullptr;
}

// The entity the conditions pick lands in the test's record, and the ground
// near a socket is walkable while the test says so.
struct EvaluatedAI : ai_world::WorldAI {
  void SetEvaluatedEntity(CPed*, CEntity* e) override { g_props->evaluated = e; }
  bool WalkableNear(CPed*, const CVector&) override { return g_props->walkable; }
};

// The peds' used and targeted props, their prop search and what they carry.
struct PropPeds : ai_world::WorldPeds {
  CEntity* PedUsedProp(const CPed*) override { return g_props->used; }
  CEntity* TargetProp(CPed* p) override {
    auto it = g_props->othersTargets.find(p);
    return it != g_props->othersTargets.end() ? it->second : g_props->targeted;
  }
  // A ped with its own entry in othersTargets has no socket, so the key kept for the tested ped
  // does not leak to it.
  HashID TargetPropSocket(CPed* p) override {
    return g_props->othersTargets.count(p) ? 0 : g_props->targetedAt;
  }
  // The ped is ignored: whoever sets a target, it lands in the shared fields, where the test reads
  // it back.
  void SetTargetProp(CPed*, CEntity* e, HashID socket) override {
    g_props->targeted = e;
    g_props->targetedAt = socket;
  }
  // Finds nothing itself. The count tells a test whether a condition searched or kept the prop it
  // had.
  void ScanForProps(CPed*, float, bool, float, bool) override { ++g_props->scans; }
  // Success comes from selectOk alone and the prop comes from SelectedProp, so a test has to set
  // both when it wants a found prop. Range and socket are ignored here.
  bool SelectProp(CPed*, HashID, float, int32_t model, bool nonProps, bool, bool) override {
    g_props->selectModel = model;
    g_props->selectNonProps = nonProps;
    return g_props->selectOk;
  }
  // The comma expression stores the entity and then returns true, even when the entity is null.
  bool SelectedProp(CPed*, CEntity** prop) override { return *prop = g_props->selected, true; }
  void ShowPropUseText(CPed*) override { g_props->showUse = true; }
  int32_t FeetSyncSocketCount() override { return 1; }
  HashID FeetSyncSocketKey(int32_t i) override { return i == 0 ? kFoot : 0u; }
  // Copies at most max models, and count is the number copied, not the length of the list.
  bool AttachedPropModels(CPed*, int32_t* out, int32_t max, int32_t* count) override {
    int32_t n = 0;
    for (int32_t m : g_props->attached)
      if (n < max) out[n++] = m;
    *count = n;
    return true;
  }
  int32_t PickupPermission(CPed*) override { return g_props->permission; }
};

// The props' sockets, models, streaming and collision, as the world gives them.
struct PropWorld : WorldService {
  // Writes only the position and leaves the rest of the matrix alone. A prop or key that is not
  // known leaves the matrix untouched and returns false.
  bool Socket(CEntity* e, HashID key, CMatrix* m) override {
    Prop* p = Find(e);
    if (!p || !p->sockets.count(key)) return false;
    m->position = p->sockets[key];
    return true;
  }
  bool PropModelLoaded(CEntity* e) override { return Find(e) && Find(e)->modelLoaded; }
  HashID PropUniqueId(CEntity* e) override { return Find(e) ? Find(e)->uniqueId : 0; }
  // Only the locker counts as a prop-anim model by name; the crate gives -1 like any unknown key.
  int32_t PropAnimModel(HashID key) override {
    return key == ComputeNameHash("locker") ? kLocker : -1;
  }
  // Always succeeds, with the same state for each model asked about.
  bool ModelStreamState(int32_t, int32_t* state) override { return *state = g_props->stream, true; }
  bool ModelLoading(int32_t) override { return g_props->loading; }
  void RequestStreamingItem(int32_t m, int32_t flags) override {
    g_props->requested = m;
    g_props->requestFlags = flags;
  }
  // The height is written only once the prop is found and its height is not negative; the comma
  // then makes the result true.
  bool PropCollisionHeight(CEntity* e, float* height) override {
    Prop* p = Find(e);
    return p && p->colHeight >= 0.0f && (*height = p->colHeight, true);
  }
  // Ignores model, point and range, so a refusal for distance must come from the condition's own
  // check.
  CEntity* NearestOfModel(int32_t, const CVector&, float) override {
    return g_props->nearestOfModel;
  }
};

// The crate's and the locker's object sets, their damage stages and which
// models are not solid; binding a prop's context is counted.
struct CrateSets : ActionTreeService {
  // The crate is both two-handed and fit to pick up, the locker is neither, and any other model
  // has no facts.
  bool ObjectFacts(int32_t m, ConditionObjectFacts* f) override {
    f->twoHanded = m == kCrate;
    f->canPickUp = m == kCrate;
    return m == kCrate || m == kLocker;
  }
  // Each model gets the same single stage of 100 hit points, so a prop with stageDamage 50 has
  // half its health left.
  bool PropDamageStagesOf(int32_t, PropDamageStages& out, bool& found) override {
    out.hasAnimation[1] = true;
    out.hitPoints[1] = kHitPoints;
    return found = true, true;
  }
  // The question is about a model but the flag sits on a prop, so one non-solid prop makes its
  // whole model non-solid.
  bool PropAnimNonSolid(int32_t m) override {
    for (const auto& [e, p] : g_props->props)
      if (e->modelIndex == m && p->nonSolid) return true;
    return false;
  }
  // Only counts the call. The null result means a condition gets no context to work with from
  // here.
  ActionContext* BindPropContext(CPropAnim*) override {
    ++g_props->bound;
    return nullptr;
  }
};

// A pickup that burns while the test says so.
struct PropFires : EffectService {
  bool PropOnFire(CEntity* e) override { return Find(e) && Find(e)->onFire; }
};

// The pickups within reach.
struct PropPickups : GameplayService {
  // Ignores the position and the range and returns the number copied, which never exceeds max.
  int32_t FindPickups(const CVector&, float, ConditionPickupFacts* out, int32_t max) override {
    int32_t n = 0;
    for (const ConditionPickupFacts& k : g_props->pickups)
      if (n < max) out[n++] = k;
    return n;
  }
};

// Each fake stands before its guard in the member list. Members are destroyed in reverse, so a
// guard lets go of the service slot while its fake is still alive.
class PropConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    // The services read through this pointer, so it must be set before a condition runs. It points
    // at the member s, which is why tests assign to s instead of replacing it.
    g_props = &s;
    CPools::Initialise();
    InitSafeReferences();
    // The props' models, found by their names.
    CModelInfo::Initialise();
    // The conditions turn names into model indices, so both models must be registered before a
    // lookup by name can work.
    CModelInfo::AddSimpleModel(kLocker, "locker");
    CModelInfo::AddSimpleModel(kCrate, "crate");
    // Text for the conditions that name a model by slot: "any" at offset 0 and "crate" at offset
    // 4. The copied lengths, 4 and 6, include the closing zero.
    body_.assign(16, 0);
    std::memcpy(body_.data(), "any", 4);
    std::memcpy(body_.data() + 4, "crate", 6);
  }
  void TearDown() override {
    // Props go first, while the models and pools they came from still exist.
    ClearProps();
    CModelInfo::ShutDown();
    CPools::ShutDown();
    g_props = nullptr;
    AIWorldTest::TearDown();
  }
  void ClearProps() {
    for (auto& p : things_) {
      // A case may have pointed this at a ped, and the table test replaces the world before it
      // calls here, so the pointer must not be followed when the prop is deleted.
      p->entity->usage.user = nullptr;
      delete p->entity;
    }
    things_.clear();
  }
  Prop& AddProp(const CVector& at, int32_t model = kLocker) {
    // Each record has its own heap block, so the returned reference stays valid when the vector
    // grows.
    things_.push_back(std::make_unique<Prop>());
    Prop& p = *things_.back();
    p.entity = new CPropAnim(model, nullptr);
    EXPECT_NE(p.entity, nullptr);
    p.entity->SetPositionXYZ(at.x, at.y, at.z);
    // Without this entry Find would not know the prop, and the services would answer as if it had
    // no sockets, model or fire.
    s.props[p.entity] = &p;
    return p;
  }
  // Evaluates with body_ as the tree's text, so that a TextSlot in the params finds its string.
  bool Named(ai_world::Actor& a, const char* kind, std::vector<uint8_t> params) {
    TreeBody tree(body_.data(), static_cast<uint32_t>(body_.size()));
    return Eval(a, kind, std::move(params), nullptr, &tree);
  }
  PropPeds peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  PropWorld world_;
  ScopedService<WorldService> worldGuard_{&world_};
  EvaluatedAI ai_;
  ScopedService<AIService> aiGuard_{&ai_};
  CrateSets sets_;
  ScopedService<ActionTreeService> setsGuard_{&sets_};
  PropFires fires_;
  ScopedService<EffectService> firesGuard_{&fires_};
  PropPickups pickups_;
  ScopedService<GameplayService> pickupsGuard_{&pickups_};
  Props s;
  std::vector<std::unique_ptr<Prop>> things_;
  std::vector<uint8_t> body_;
};

// One row of the table test. arrange runs once the prop and the ped exist and before the
// evaluation; check runs after it. Either may be empty.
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
  auto use = [](Props& st, Prop& p, W&, A&) { st.used = p.entity; };
  auto target = [](Props& st, Prop& p, W&, A&) { st.targeted = p.entity; };
  // Comparison codes as the params store them; the first asks for at least the given value, the
  // second for an equal one.
  const uint32_t kGe = 5, kEq = 0;
  const std::vector<Case> cases = {
      {"whole", "PropHealth", Words({F(1.0f), kGe}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = p.entity;
         // No damage on the 100-point stage gives a health of 1.0, which just meets the limit of
         // 1.0.
         p.entity->stageDamage = 0;
       },
       true},
      {"broken", "PropHealth", Words({F(1.0f), kGe}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = p.entity;
         // 50 of 100 points are gone, so health is 0.5 and falls short of 1.0.
         p.entity->stageDamage = kHitPoints / 2;
       },
       false},
      {"no prop", "PropHealth", Words({F(0.0f), kGe}), nullptr, false},
      {"a flag set", "PropFlags", Words({2}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = p.entity;
         // 7 and not 1, since a flag counts as set for a value other than zero.
         p.entity->propFlags[2] = 7;
       },
       true},
      {"a flag clear", "PropFlags", Words({1}), use, false},
      {"tagged", "PropTagPercentage", Words({F(50.0f), kGe}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = p.entity;
         // Progress runs as a fraction while the condition compares percent: 0.75 becomes 75,
         // which is at least 50.
         p.entity->tagProgress = 0.75f;
       },
       true},
      {"no prop, no tag", "PropTagPercentage", Words({F(0.0f), kGe}), nullptr, false},
      {"the used prop's model", "PropModelLoaded", Words({0, 1}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = p.entity;
         p.modelLoaded = true;
       },
       true},
      {"a loaded prop model", "PropModelLoaded", Words({ComputeNameHash("locker"), 0}),
       [](Props& st, Prop&, W&, A&) { st.stream = 1; }, true},
      {"asked for while missing", "PropModelLoaded", Words({ComputeNameHash("locker"), 0}), nullptr,
       false,
       [](const Props& st) {
         // A missing model makes the condition false for now but also asks streaming for it, so a
         // later evaluation can succeed.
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
         st.used = p.entity;
         // Being in use is read from the prop's own user field, not from the ped having the prop
         // in its hands.
         p.entity->usage.user = me.ped.AsEntity();
       },
       true},
      {"idle", "PropPedIsUsingMe", {}, use, false},
      {"its spawner's id", "PropUniqueID", Words({77}),
       [](Props& st, Prop& p, W&, A&) {
         st.used = p.entity;
         p.uniqueId = 77;
       },
       true},
      {"its model", "PropModelID", Words({ComputeNameHash("locker")}), use, true},
      {"not special", "PropSpecialState", Words({0}), nullptr, true},
      {"on fire without a target", "PropSpecialState", Words({1}), nullptr, false},
      {"on fire", "PropSpecialState", Words({1}),
       [](Props& st, Prop& p, W&, A&) {
         st.targeted = p.entity;
         p.onFire = true;
       },
       true},
      {"cold", "PropSpecialState", Words({1}), target, false},
      {"two-handed",
       "PropTargetIsTwoHanded",
       {},
       [](Props& st, Prop& p, W&, A&) {
         // AddProp made a locker. The model is switched here because ObjectFacts calls only the
         // crate two-handed.
         p.entity->modelIndex = kCrate;
         st.targeted = p.entity;
       },
       true},
      {"one-handed", "PropTargetIsTwoHanded", {}, target, false},
      {"nothing attached, no name", "PropAttached", Words({0}), nullptr, true},
      {"nothing attached, any", "PropAttached", Words({TreeBody::TextSlot(0)}), nullptr, false},
      {"something attached, any", "PropAttached", Words({TreeBody::TextSlot(0)}),
       [](Props& st, Prop&, W&, A&) { st.attached = {kLocker}; }, true},
      {"the named one attached", "PropAttached", Words({TreeBody::TextSlot(4)}),
       [](Props& st, Prop&, W&, A&) {
         // The entry of -1 is no model and must be passed over, so that the crate behind it is
         // still found.
         st.attached = {-1, kCrate};
       },
       true},
      {"another attached", "PropAttached", Words({TreeBody::TextSlot(4)}),
       [](Props& st, Prop&, W&, A&) { st.attached = {kLocker}; }, false},
      {"above the ped", "PropTargetHeight", Words({kEq, F(2.0f), 0}), target, true},
      {"the model's height", "PropTargetHeight", Words({kEq, F(1.5f), 1}),
       [](Props& st, Prop& p, W&, A&) {
         st.targeted = p.entity;
         // The prop itself stands at height 2, so matching 1.5 shows that the model's own height
         // was used.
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
    // The order matters: the world goes first, ClearProps then drops the props without following
    // their users, and s is reset last because its map still points at the deleted records.
    world = ai_world::World{};
    ClearProps();
    s = Props{};
    ai_world::Actor& me = world.Add(0, 0);
    // Placed 2 units up, which is the height the "above the ped" row expects.
    Prop& prop = AddProp(CVector(1, 0, 2));
    if (k.arrange) k.arrange(s, prop, world, me);
    EXPECT_EQ(Named(me, k.kind, k.params), k.expected) << k.kind << ": " << k.what;
    if (k.check) k.check(s);
  }
}

TEST_F(PropConditionTest, TheContextsOwnPropAndItsNode) {
  Prop& prop = AddProp(CVector(0, 0, 0));
  prop.entity->stageDamage = 0;
  cond_test::Stored health("PropHealth", Words({F(1.0f), 5}));
  ActionContext context;
  EXPECT_FALSE(health.Evaluate(&context));
  context.Object = prop.entity;
  EXPECT_TRUE(health.Evaluate(&context)) << "a prop's own tree";
  cond_test::Stored playing("PropIsPlaying", Words({ComputeNameHash("Open"), 1}));
  EXPECT_FALSE(playing.Evaluate(&context)) << "no controller";
  // The count covers the whole test, so PropHealth bound nothing and PropIsPlaying bound once,
  // even though it then answered false.
  EXPECT_EQ(s.bound, 1) << "bound as the current prop context first";
}

TEST_F(PropConditionTest, SocketsNearTheProp) {
  ai_world::Actor& me = world.Add(0, 0);
  Prop& prop = AddProp(CVector(0, 0, 0));
  s.used = prop.entity;
  // The ped stands at the origin, so A and B are both 1 away, C is 3 away and the feet-sync socket
  // is 1.5 straight up.
  prop.sockets[kA] = CVector(1, 0, 0);
  prop.sockets[kB] = CVector(-1, 0, 0);
  prop.sockets[kC] = CVector(3, 0, 0);
  prop.sockets[kFoot] = CVector(0, 0, 1.5f);
  // In the three-socket rows the first socket must be no farther than the others: A ties with B at
  // 1 and passes, C at 3 loses to A. In the rest the limit is inclusive, so 1.0 reaches A and 1.5
  // reaches the feet-sync socket, but 1.4 does not. C passes the height-only row because it lies
  // level with the ped.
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
  s.targeted = prop.entity;
  s.targetedAt = kA;
  // This ped is 0.3 from socket A, inside the 0.5 to be kept clear, but about 2 from socket C.
  ai_world::Actor& other = world.Add(1, 0.3f);
  me.nearby = {&other};
  EXPECT_FALSE(Eval(me, "TargetPropClearOfPeds", Words({0, F(0.5f)}))) << "a ped at the socket";
  // A named socket takes the place of the targeted one; a key of 0 means the socket the ped has
  // targeted.
  EXPECT_TRUE(Eval(me, "TargetPropClearOfPeds", Words({kC, F(0.5f)})));
  EXPECT_FALSE(Eval(me, "TargetPropClearOfPeds", Words({ComputeNameHash("Z"), F(0.5f)})))
      << "no socket to keep clear";
  // With no key in the params and none targeted there is no place to test, and the answer is false
  // rather than clear.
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
  // A first value of 0 from the player answers without a scan; the 2.0 in the next call makes it
  // search.
  EXPECT_EQ(s.scans, 0);
  EXPECT_TRUE(Eval(me, "PropTargetInteractive", Words({F(2.0f), 0, 0, F(2.0f), 0})));
  EXPECT_EQ(s.scans, 1);
  me.ped.facts.GrappleTarget = other.ped.AsEntity();
  EXPECT_FALSE(Eval(me, "PropTargetInteractive", Words({F(2.0f), 0, 0, F(2.0f), 0})));
  // The flag sits in the highest byte of the last word, hence 0x01000000. With it set, a ped that
  // has a grapple target may still look for a prop.
  EXPECT_TRUE(Eval(me, "PropTargetInteractive", Words({F(2.0f), 0, 0, F(2.0f), 0x01000000})));
  me.ped.facts.GrappleTarget = nullptr;
  world.player = nullptr;

  // Proxy props: a kept non-solid prop in range.
  s.targeted = prop.entity;
  // With the search set to fail, only the prop already targeted can make the next checks pass.
  s.selectOk = false;
  EXPECT_FALSE(Eval(me, "TargetProxyProp", Words({F(2.0f), 1, F(2.0f)}))) << "solid";
  prop.nonSolid = true;
  EXPECT_TRUE(Eval(me, "TargetProxyProp", Words({F(2.0f), 1, F(2.0f)})));
  // The prop is 1 unit away, so a range of 0.5 rejects it where 2.0 accepted it.
  EXPECT_FALSE(Eval(me, "TargetProxyProp", Words({F(0.5f), 1, F(2.0f)}))) << "out of range";
  s.selectOk = true;
  // The second value is now 0, which gives up on the kept prop and searches, so the fake's
  // selectOk decides.
  EXPECT_TRUE(Eval(me, "TargetProxyProp", Words({F(0.5f), 0, F(2.0f)}))) << "searched";

  // My target's prop.
  s.targeted = nullptr;
  EXPECT_FALSE(Eval(me, "TargetMyTargetsProp", {}));
  me.target = other.ped.AsEntity();
  s.othersTargets[&other.ped] = prop.entity;
  EXPECT_TRUE(Eval(me, "TargetMyTargetsProp", {}));
  // Success also copies the other ped's prop into this ped's own target.
  EXPECT_EQ(s.targeted, prop.entity);
}

TEST_F(PropConditionTest, TargetPropOrder) {
  using I = ConditionTargetPropImage;
  // Builds the params from the fields a case cares about; the bytes of the others stay zero.
  auto params = [](float range, uint8_t pickupsFirst, uint8_t carry, HashID model, HashID socket,
                   uint8_t keep, uint8_t setEvaluated) {
    std::vector<uint8_t> b(sizeof(I) - 4, 0);
    // The params leave out the first 4 bytes of the image, so each field lands at its offset less
    // 4. An offset below 4 would fall outside the buffer.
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
  // The seat is 0.5 from the ped while the locker itself is 1 away, so the range checks below can
  // tell the two apart.
  locker.sockets[kSeat] = CVector(0, 0.5f, 0);

  // A pickup first, always the evaluated entity.
  s.pickups = {{crate.entity, 0, 3, kCrate, ComputeNameHash("crate")}};
  EXPECT_TRUE(Eval(me, "TargetProp", params(1.0f, 1, 0, 0, 0, 0, 0)));
  // Set although the setEvaluated param was 0: a pickup that is taken is recorded regardless.
  EXPECT_EQ(s.evaluated, crate.entity);
  EXPECT_EQ(s.scans, 0);
  s.pickups[0].flags = 4;
  EXPECT_FALSE(Eval(me, "TargetProp", params(1.0f, 1, 0, 0, 0, 0, 0))) << "a marked pickup";
  s.pickups[0].flags = 0;
  // ObjectFacts says a locker cannot be picked up, so this pickup is refused although its entity
  // is still the crate.
  s.pickups[0].model = kLocker;
  EXPECT_FALSE(Eval(me, "TargetProp", params(1.0f, 1, 0, 0, 0, 0, 0))) << "cannot be picked up";

  // Props stay in the world; the rest starts over.
  auto reset = [this] {
    Props fresh;
    // The props are still alive, and Find needs their entries, so the map is carried over while
    // targets, counts and pickups return to their defaults.
    fresh.props = s.props;
    s = fresh;
  };
  // Kept: no search at all.
  reset();
  s.targeted = locker.entity;
  EXPECT_TRUE(Eval(me, "TargetProp", params(1.0f, 0, 0, ComputeNameHash("locker"), 0, 1, 1)));
  EXPECT_EQ(s.evaluated, locker.entity);
  // The targeted locker already matches the asked model, so keeping it needs no scan.
  EXPECT_EQ(s.scans, 0);
  EXPECT_FALSE(Eval(me, "TargetProp", params(1.0f, 0, 0, ComputeNameHash("ghost"), 0, 1, 1)))
      << "a model of no name";

  // A socket on the nearest model.
  reset();
  s.nearestOfModel = locker.entity;
  EXPECT_TRUE(Eval(me, "TargetProp", params(1.0f, 0, 0, ComputeNameHash("locker"), kSeat, 0, 0)));
  EXPECT_EQ(s.targeted, locker.entity);
  // With a model and a real socket, the nearest prop becomes the target together with that socket.
  // The evaluated entity stays null because setEvaluated was 0.
  EXPECT_EQ(s.targetedAt, kSeat);
  EXPECT_EQ(s.evaluated, nullptr);
  // The seat is 0.5 away, just beyond the range of 0.4.
  EXPECT_FALSE(Eval(me, "TargetProp", params(0.4f, 0, 0, ComputeNameHash("locker"), kSeat, 0, 0)))
      << "out of range";
  s.walkable = false;
  EXPECT_FALSE(Eval(me, "TargetProp", params(1.0f, 0, 0, ComputeNameHash("locker"), kSeat, 0, 0)))
      << "nowhere to stand";

  // The prop search, a feet-sync socket standing for none.
  reset();
  s.selectOk = true;
  s.selected = crate.entity;
  EXPECT_TRUE(Eval(me, "TargetProp", params(1.0f, 0, 0, ComputeNameHash("crate"), kFoot, 0, 1)));
  // The crate has no feet-sync socket, so the request succeeds only because that key counts as no
  // socket and leads to the search.
  EXPECT_EQ(s.scans, 1);
  EXPECT_EQ(s.selectModel, kCrate);
  // The search is also told to accept entities that are not props.
  EXPECT_TRUE(s.selectNonProps);
  EXPECT_EQ(s.evaluated, crate.entity);
}

// The pickups the gameplay provider finds: a pickup lying near the ped is the one taken, a falling
// one is passed over, and one out of range is not found.
TEST_F(PropConditionTest, TargetPropTakesTheGameplaysPickupsThatHaveLanded) {
  using I = ConditionTargetPropImage;
  // As in the test above, the params start 4 bytes into the image, so size and offsets are each 4
  // less.
  std::vector<uint8_t> params(sizeof(I) - 4, 0);
  const float range = 1.0f;
  const uint8_t first = 1;
  std::memcpy(&params[offsetof(I, range) - 4], &range, 4);
  std::memcpy(&params[offsetof(I, pickupsFirst) - 4], &first, 1);
  GameplayProvider gameplay;
  // Puts the real provider in place of PropPickups for this test only, so that range and flags are
  // judged by the pickup code itself.
  ScopedService<GameplayService> gameplayGuard(&gameplay);
  CPickups::Init();
  ai_world::Actor& me = world.Add(0, 0);
  const CVector at = me.ped.GetPosition();
  // Half a unit from the ped, within the range of 1.0.
  const int32_t handle =
      CPickups::CreatePickup(at.x + 0.5f, at.y, at.z, kCrate, nullptr, false, 0, 0, false);
  CPickup* r = CPickups::Record(CPickups::IndexFromHandle(handle));
  ASSERT_NE(r, nullptr);
  auto* object = new CObject(kCrate, false);
  ASSERT_NE(object, nullptr);
  // The record gets its object by hand, and this object is what the condition must report as
  // evaluated.
  r->object = object;

  r->flags |= kPickupFalling;
  EXPECT_FALSE(Eval(me, "TargetProp", params)) << "still falling";
  r->flags &= ~kPickupFalling;
  EXPECT_TRUE(Eval(me, "TargetProp", params));
  EXPECT_EQ(s.evaluated, object);
  // Cleared so that the null check after the next call shows that call took nothing.
  s.evaluated = nullptr;
  // 3 units away against a range of 1; only the record's position moves, not the object's.
  r->position.x = at.x + 3.0f;
  EXPECT_FALSE(Eval(me, "TargetProp", params)) << "out of range";
  EXPECT_EQ(s.evaluated, nullptr);
  // Unlinked before the delete so that the pickup record does not hold a freed object when the
  // pickups are reset.
  r->object = nullptr;
  delete object;
  ResetPickupsState();
}
}  // namespace
