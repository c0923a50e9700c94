#include "peds/ped_targets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/crand.h"

#include "peds/ped.h"
#include "peds/ped_services_test_control.h"
#include "services/ai_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"

namespace {

// The program-wide attitude table the fake AI answers from: row = from type.
int32_t g_table[kPedTypeCount][kPedTypeCount];
int32_t g_own = 5;
bool g_sees = true;
PedTargetButes g_butes;
CEntity* g_partner = nullptr;

struct FakeAI : AIService {
  int32_t TableAttitude(int32_t from, int32_t to) override { return g_table[from][to]; }
  int32_t OwnAttitude(const CPed*, int32_t) override { return g_own; }
  bool CanSeeTarget(const CPed*, const CEntity*) override { return g_sees; }
  void TargetButes(const CPed*, PedTargetButes& out) override { out = g_butes; }
  CEntity* SocialPartner(const CPed*) override { return g_partner; }
};

class PedTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    InitSafeReferences();
    for (auto& row : g_table)
      for (int32_t& a : row) a = 2;
    g_own = 5;
    g_sees = true;
    g_butes = PedTargetButes{};
    g_partner = nullptr;
  }
  void TearDown() override {
    for (CPed* p : made) delete p;
    SetInterimPlayerExists(false);
    CPools::ShutDown();
  }
  CPed* Make(int32_t type, float x = 0.0f) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (p) {
      made.push_back(p);
      p->facts.Faction = type;
      p->facts.CurrentHealth = 100.0f;
      p->SetPositionXYZ(x, 0.0f, 0.0f);
    }
    return p;
  }
  std::vector<CPed*> made;
  FakeAI ai_;
  ScopedService<AIService> aiGuard_{&ai_};
};

TEST(PedTargetKinds, FromLockAndForce) {
  struct Case {
    bool lock, force;
    int32_t kind;
    bool unforced, locked;
  };
  const Case cases[] = {{false, false, 1, false, false},
                        {false, true, 0, true, false},
                        {true, true, 2, true, true},
                        {true, false, 3, false, true}};
  for (const Case& c : cases) {
    const int32_t k = MakeTargetKind(c.lock, c.force);
    EXPECT_EQ(k, c.kind);
    EXPECT_EQ(IsTargetKindUnforced(k), c.unforced);
    EXPECT_EQ(IsTargetKindLocked(k), c.locked);
  }
}

TEST_F(PedTargetsTest, AttitudeTakesTheOwnSetUnlessItDefersToTheTable) {
  CPed* a = Make(kPedTypeGreaser);
  g_table[kPedTypeGreaser][kPedTypeStudent] = 0;
  EXPECT_EQ(a->GetAttitudeToType(kPedTypeStudent), 0);
  g_own = 3;
  EXPECT_EQ(a->GetAttitudeToType(kPedTypeStudent), 3);
  ScopedService<AIService> none;
  EXPECT_EQ(a->GetAttitudeToType(kPedTypeStudent), 2);
}

TEST_F(PedTargetsTest, HostilityAndFriendshipByAttitude) {
  CPed* a = Make(kPedTypeGreaser);
  CPed* b = Make(kPedTypeDropout, 1.0f);
  struct Case {
    int32_t attitude;
    bool hostile, friendly, enemy;
  };
  const Case cases[] = {{0, true, false, true},
                        {1, false, false, false},
                        {2, false, false, false},
                        {4, false, true, false}};
  for (const Case& c : cases) {
    g_table[kPedTypeGreaser][kPedTypeDropout] = c.attitude;
    SCOPED_TRACE(c.attitude);
    EXPECT_EQ(a->IsHostileTo(b), c.hostile);
    EXPECT_EQ(a->IsFriendly(b), c.friendly);
    EXPECT_EQ(a->IsEnemy(b), c.enemy);
  }
  // Never hostile to itself or a dead ped; a student is never a friend, one
  // of the same type always is.
  g_table[kPedTypeGreaser][kPedTypeDropout] = 0;
  EXPECT_FALSE(a->IsHostileTo(a));
  b->isDead = 1;
  EXPECT_FALSE(a->IsHostileTo(b));
  g_table[kPedTypeGreaser][kPedTypeStudent] = 4;
  EXPECT_FALSE(a->IsFriendly(Make(kPedTypeStudent)));
  EXPECT_TRUE(a->IsFriendly(Make(kPedTypeGreaser)));
}

TEST_F(PedTargetsTest, AuthorityIsHostileFromThePunishmentThreshold) {
  CPed* prefect = Make(kPedTypePrefect);
  CPed* kid = Make(kPedTypeStudent, 2.0f);
  g_butes.punishThreshold = 100;
  kid->punishmentPoints = 99;
  EXPECT_FALSE(prefect->IsHostileTo(kid));
  kid->punishmentPoints = 100;
  EXPECT_TRUE(prefect->IsHostileTo(kid));
}

TEST_F(PedTargetsTest, CanTargetRules) {
  CPed* a = Make(kPedTypeGreaser);
  CPed* b = Make(kPedTypeDropout, 5.0f);
  g_butes.attackRange = 10.0f;
  EXPECT_FALSE(a->CanTarget(nullptr, 0, true, true));
  EXPECT_FALSE(a->CanTarget(a, 0, true, true));
  EXPECT_TRUE(a->CanTarget(b, 0, true, true));
  b->SetPositionXYZ(11.0f, 0.0f, 0.0f);
  EXPECT_FALSE(a->CanTarget(b, 0, true, true));  // out of range
  EXPECT_TRUE(a->CanTarget(b, 0, false, true));  // range not asked
  EXPECT_TRUE(a->CanTarget(b, 1, true, true));   // a forced kind
  b->SetPositionXYZ(5.0f, 0.0f, 0.0f);
  // Unseen: refused as a new target, kept as the current one while the
  // unseen time stays under the limit.
  g_sees = false;
  g_butes.unseenLimit = 2.0f;
  EXPECT_FALSE(a->CanTarget(b, 0, true, true));
  EXPECT_TRUE(a->CanTarget(b, 2, true, true));  // locked
  a->SetTarget(b);
  a->targetUnseenTime = 1.9f;
  EXPECT_TRUE(a->CanTarget(b, 0, true, true));
  a->targetUnseenTime = 2.0f;
  EXPECT_FALSE(a->CanTarget(b, 0, true, true));
  g_sees = true;
  // The tether at its limit: inside with the margin, out beyond it.
  a->tether.SetToPoint(CVector(), 4.0f);
  g_butes.currentTargetMargin = 1.0f;
  EXPECT_TRUE(a->CanTarget(b, 0, true, true));
  b->SetPositionXYZ(5.01f, 0.0f, 0.0f);
  EXPECT_FALSE(a->CanTarget(b, 0, true, true));
  // Dead only refused when asked.
  b->SetPositionXYZ(5.0f, 0.0f, 0.0f);
  b->isDead = 1;
  EXPECT_FALSE(a->CanTarget(b, 0, true, true));
  EXPECT_TRUE(a->CanTarget(b, 0, true, false));
}

TEST_F(PedTargetsTest, UpdateDropsATargetThatDied) {
  CPed* a = Make(kPedTypeGreaser);
  CPed* b = Make(kPedTypeDropout, 3.0f);
  a->SetTarget(b);
  EXPECT_EQ(a->GetTarget(), b);
  EXPECT_EQ(a->target, b);
  b->isDead = 1;
  a->UpdateTarget();
  EXPECT_EQ(a->GetTarget(), nullptr);
  EXPECT_EQ(a->target, nullptr);
  EXPECT_EQ(a->retargetPending, 0);
}

TEST_F(PedTargetsTest, AcquireRetaliatesThenSearches) {
  CPed* a = Make(kPedTypeGreaser);
  CPed* b = Make(kPedTypeDropout, 3.0f);
  CPed* c = Make(kPedTypeDropout, 50.0f);
  g_table[kPedTypeGreaser][kPedTypeDropout] = 0;
  // A recent hostile attacker is taken at once.
  a->RecordAttacker(c);
  EXPECT_EQ(a->AcquireTarget(), c);
  // An old attack is not; the search finds the only hostile ped near.
  a->SetTarget(nullptr);
  a->lastAttackerTime = 5.0f;
  c->SetPositionXYZ(200.0f, 0.0f, 0.0f);
  a->nearbyPeds[0].Set(b);
  a->nearbyCount = 1;
  EXPECT_EQ(a->AcquireTarget(), b);
  // Without anybody near, the search does not run.
  a->SetTarget(nullptr);
  a->nearbyPeds[0].Set(nullptr);
  a->nearbyCount = 0;
  EXPECT_EQ(a->AcquireTarget(), nullptr);
}

// Many peds of a faction met by one ask: the search still takes the one ped
// of an abhorred faction (past a dead one and one out of reach), or for an
// authority the one at its punishment threshold, wherever in the pool it stands.
TEST_F(PedTargetsTest, SearchTakesTheOneHostilePedAmongManyOfOtherFactions) {
  struct Case {
    const char* name;
    int32_t seeker;
    bool dropoutsAbhorred;
    int32_t threshold;
    bool found;
  };
  const Case cases[] = {
      {"abhorred faction", kPedTypeGreaser, true, INT32_MAX, true},
      {"nobody abhorred", kPedTypeGreaser, false, INT32_MAX, false},
      {"authority at threshold", kPedTypePrefect, false, 40, true},
      {"authority below threshold", kPedTypePrefect, false, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (CPed* p : made) delete p;
    made.clear();
    g_table[c.seeker][kPedTypeDropout] = c.dropoutsAbhorred ? 0 : 2;
    g_butes.punishThreshold = c.threshold;
    CPed* a = Make(c.seeker);
    for (int i = 0; i < 6; ++i) Make(kPedTypeStudent, 2.0f + static_cast<float>(i));
    CPed* dead = Make(kPedTypeDropout, 1.0f);
    dead->facts.CurrentHealth = 0.0f;
    dead->punishmentPoints = 50;
    for (int i = 0; i < 6; ++i) Make(kPedTypeStudent, 9.0f + static_cast<float>(i));
    Make(kPedTypeDropout, 150.0f)->punishmentPoints = 50;  // out of reach
    CPed* x = Make(kPedTypeDropout, 20.0f);
    x->punishmentPoints = 50;
    a->nearbyPeds[0].Set(made[1]);
    a->nearbyCount = 1;
    EXPECT_EQ(a->AcquireTarget(), c.found ? x : nullptr);
    a->SetTarget(nullptr);
    a->nearbyPeds[0].Set(nullptr);
    a->nearbyCount = 0;
    g_table[c.seeker][kPedTypeDropout] = 2;
  }
}

TEST_F(PedTargetsTest, SocialPartnerComesFirstUnlessAttacked) {
  CPed* a = Make(kPedTypeGreaser);
  CPed* b = Make(kPedTypeDropout, 3.0f);
  CPed* c = Make(kPedTypeDropout, 4.0f);
  a->SetTarget(b);
  g_partner = c;
  EXPECT_EQ(a->GetTarget(), c);
  a->RecordAttacker(b);
  EXPECT_EQ(a->GetTarget(), b);
}

TEST_F(PedTargetsTest, TargetOfKind) {
  CPed* a = Make(kPedTypeGreaser);
  CPed* b = Make(kPedTypeDropout, 3.0f);
  CPed* c = Make(kPedTypeDropout, 4.0f);
  a->SetTarget(b);
  a->grapplePartner = c;
  a->targetVehicle = c;
  a->propTarget.Set(b);
  a->propTargetSocket = 7;
  a->contactObject.Set(c);
  int32_t socket = -1;
  struct Case {
    int32_t kind;
    CEntity* entity;
  };
  const Case cases[] = {{0, b}, {1, c},        {3, c},        {4, b},       {5, nullptr},
                        {7, c}, {11, nullptr}, {14, nullptr}, {99, nullptr}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    EXPECT_EQ(a->GetTargetOfKind(k.kind, &socket), k.entity);
  }
  EXPECT_EQ(socket, 7);
  a->grapplePartner = nullptr;
}

// A candidate's weight halves once for every living nearby ped that targets
// it: b, near, is targeted by two nearby peds and c, farther, by one, with an
// empty nearby slot and a ped without a target between them. The pick is
// worked out here from the same draw.
TEST_F(PedTargetsTest, SearchHalvesACandidateOnceForEachNearbyPedTargetingIt) {
  g_table[kPedTypeGreaser][kPedTypeDropout] = 0;
  CPed* a = Make(kPedTypeGreaser);
  CPed* b = Make(kPedTypeDropout, 3.0f);
  CPed* c = Make(kPedTypeDropout, 6.0f);
  CPed* near[4] = {Make(kPedTypeStudent, 1.0f), Make(kPedTypeStudent, 2.0f),
                   Make(kPedTypeStudent, 4.0f), Make(kPedTypeStudent, 5.0f)};
  near[0]->SetTarget(b);
  near[1]->SetTarget(c);
  near[3]->SetTarget(b);
  a->nearbyPeds[0].Set(near[0]);
  a->nearbyPeds[1].Set(near[1]);
  a->nearbyPeds[3].Set(near[2]);
  a->nearbyPeds[4].Set(near[3]);
  a->nearbyCount = 5;
  const float wb = 1.0f / (std::sqrt(9.0f) + 0.01f) * 0.5f * 0.5f;
  const float wc = 1.0f / (std::sqrt(36.0f) + 0.01f) * 0.5f;
  const float total = 0.0f + wb + wc;
  int picked[2] = {};
  for (uint32_t k = 1; k <= 40; ++k) {
    const uint32_t seed = k * 2654435761u;
    SCOPED_TRACE(seed);
    a->SetTarget(nullptr);
    plat::CSRand(seed);
    const float pick = static_cast<float>(plat::CRand()) / 32767.0f * total;
    CPed* expected = pick < wb ? b : c;
    ++picked[expected == b ? 0 : 1];
    plat::CSRand(seed);
    EXPECT_EQ(a->AcquireTarget(), expected);
  }
  // The seeds reach both candidates.
  EXPECT_GT(picked[0], 0);
  EXPECT_GT(picked[1], 0);
}

// The upkeep's search takes what a plain search from the same state takes:
// with no target it searches, with a target still being reacted to it keeps
// it, and an attacker's retaliation goes first.
TEST_F(PedTargetsTest, UpkeepSearchesAsTheSearchDoes) {
  enum Start { kNone, kReacting, kAttacked };
  for (const Start start : {kNone, kReacting, kAttacked}) {
    SCOPED_TRACE(start);
    CEntity* found[2] = {};
    uint32_t draws[2] = {};
    for (int run = 0; run < 2; ++run) {
      for (CPed* p : made) delete p;
      made.clear();
      g_table[kPedTypeGreaser][kPedTypeDropout] = 0;
      CPed* a = Make(kPedTypeGreaser);
      CPed* b = Make(kPedTypeDropout, 3.0f);
      CPed* c = Make(kPedTypeDropout, 6.0f);
      a->nearbyPeds[0].Set(b);
      a->nearbyCount = 1;
      if (start == kReacting) {
        a->SetTarget(c);
        a->targetReactionTime = UINT32_MAX;
      }
      if (start == kAttacked) a->RecordAttacker(c);
      plat::CSRand(7);
      if (run == 0) {
        a->UpdateTarget();
        EXPECT_EQ(a->retargetPending, 0);
      } else {
        a->SeekTarget();
      }
      found[run] = a->GetTarget();
      draws[run] = plat::CRandState();
      EXPECT_EQ(found[run], start == kNone ? static_cast<CEntity*>(b) : c);
    }
    EXPECT_EQ(draws[0], draws[1]) << "the same draws";
  }
}

}  // namespace
