#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services_state.h"
#include "peds/ped_stats.h"
#include "peds/player_ped.h"
#include "render/objects/rw_objects.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "services/weapon_service.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"

namespace {

struct StatLog : GameplayService {
  std::vector<int32_t> stats;
  struct Dropped {
    int32_t model;
    CVector at;
  };
  std::vector<Dropped> pickups;
  void IncrementStat(int32_t stat, float) override { stats.push_back(stat); }
  void CreatePickup(int32_t model, const CVector& at, int32_t) override {
    pickups.push_back({model, at});
  }
};

struct DeathHandling : StoryService {
  std::vector<int32_t> causes;
  void PlayerDied(int32_t cause) override { causes.push_back(cause); }
};

struct KillCase {
  const char* name;
  int32_t weapon;  // model index the weapon's variable is given
  bool second;
  bool victimIsDog;
  int32_t stat;  // -1: nothing counted
};

class KillByWeaponTest : public ::testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override {
    CPools::Initialise();
    InitModelIndices();
    MI_WBalloon = 10;
    MI_w_fountain = 11;
    MI_potato = 12;
    MI_newsroll = 13;
    MI_Banana = 14;
    MI_Dog_Pitbull2 = 20;
  }
  void TearDown() override {
    InitModelIndices();
    CPools::ShutDown();
  }
  StatLog log;
  ScopedService<GameplayService> guard{&log};
  ScopedService<AIService> noAi;
  ScopedService<PedService> noPeds;
};

TEST_P(KillByWeaponTest, TheWeaponPicksTheStatistic) {
  const KillCase& c = GetParam();
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  if (c.victimIsDog) ped->modelIndex = MI_Dog_Pitbull2;
  ped->CountKillByWeapon(c.weapon, c.second);
  if (c.stat < 0) {
    EXPECT_TRUE(log.stats.empty());
  } else {
    ASSERT_EQ(log.stats.size(), 1u);
    EXPECT_EQ(log.stats[0], c.stat);
  }
  ped->modelIndex = -1;
  delete ped;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KillByWeaponTest,
    ::testing::Values(KillCase{"BalloonFirstEvent", 10, false, false, 71},
                      KillCase{"BalloonSecondEventNothing", 10, true, false, -1},
                      KillCase{"FountainSecondEvent", 11, true, false, 83},
                      KillCase{"FountainFirstEventNothing", 11, false, false, -1},
                      KillCase{"PotatoWithoutTheCannon", 12, false, false, -1},
                      KillCase{"NewspaperOnAPed", 13, false, false, 169},
                      KillCase{"NewspaperOnADog", 13, false, true, 170},
                      KillCase{"BananaLikeApple", 14, false, false, 128},
                      KillCase{"UnlistedModel", 99, false, false, -1},
                      KillCase{"NoWeapon", -1, false, false, -1}),
    CaseName());

}  // namespace

namespace {

class SetDeadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    InitModelIndices();
    savedTime = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 1000;
  }
  void TearDown() override {
    PedServices().spawnedPlayer = nullptr;
    CFrameTimer::m_gameTimeMs = savedTime;
    InitModelIndices();
    CPools::ShutDown();
  }
  uint32_t savedTime = 0;
  StatLog log;
  ScopedService<GameplayService> guard{&log};
  ScopedService<AIService> noAi;
  ScopedService<PedService> noPeds;
};

// Killed by the player, a ped counts its type's kill and the kill of a
// person once, however often it is told to die; its death time is the first.
TEST_F(SetDeadTest, APedDiesOnceAndCountsThePlayersKillByItsType) {
  CPlayerPed* player = new CPlayerPed;
  ASSERT_NE(player, nullptr);
  PedServices().spawnedPlayer = player;
  CPed* victim = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(victim, nullptr);
  victim->facts.Faction = 2;  // JOCK
  victim->actionTree.actionState.Attacker = player;
  victim->SetDead(1, 0);
  EXPECT_EQ(victim->isDead, 1);
  EXPECT_FLOAT_EQ(victim->GetHealth(), -100.0f);
  EXPECT_EQ(victim->deathTime, 1000u);
  EXPECT_EQ(log.stats, (std::vector<int32_t>{92, 198}));
  CFrameTimer::m_gameTimeMs = 5000;
  victim->SetDead(1, 0);
  EXPECT_EQ(log.stats.size(), 2u);
  EXPECT_EQ(victim->deathTime, 1000u);
  victim->actionTree.actionState.Attacker = nullptr;
  delete victim;
  delete player;
}

struct HandLog : WeaponService {
  std::vector<const CPed*> emptied;
  void ResetHeldWeapon(CPed* ped) override { emptied.push_back(ped); }
};

struct DropCase {
  const char* what;
  bool player;
  int32_t model, chance;
  bool drops;
};

// A dead ped leaves the pickup its statistics name where it fell, by their chance; the player
// leaves none: the game hears of its death with the cause, and its hand is emptied.
TEST_F(SetDeadTest, ADeadPedLeavesItsPickupByChanceAndThePlayersDeathIsHandled) {
  const DropCase cases[] = {
      {"a sure drop", false, 5, 100, true},
      {"no chance", false, 5, 0, false},
      {"no pickup model", false, -1, 100, false},
      {"the player", true, 5, 100, false},
  };
  for (const DropCase& c : cases) {
    DeathHandling story;
    ScopedService<StoryService> storyGuard{&story};
    HandLog hand;
    ScopedService<WeaponService> handGuard{&hand};
    log.pickups.clear();
    CPed* ped = c.player ? new CPlayerPed : new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr) << c.what;
    if (c.player) ped->facts.Faction = kPedTypePlayer1;
    ped->SetPosition(CVector(3.0f, 4.0f, 5.0f));
    ped->stats[kPedStatDeathPickup] = c.model;
    ped->stats[kPedStatDeathPickupChance] = c.chance;
    ped->SetDead(6, 0);
    ped->SetDead(6, 0);
    ASSERT_EQ(log.pickups.size(), c.drops ? 1u : 0u) << c.what;
    if (c.drops) {
      EXPECT_EQ(log.pickups[0].model, c.model);
      EXPECT_FLOAT_EQ(log.pickups[0].at.x, 3.0f);
      EXPECT_FLOAT_EQ(log.pickups[0].at.z, 5.0f);
    }
    EXPECT_EQ(story.causes, c.player ? std::vector<int32_t>{6} : std::vector<int32_t>{}) << c.what;
    EXPECT_EQ(hand.emptied.size(), c.player ? 1u : 0u) << c.what;
    delete ped;
  }
}

struct DeathHeard : AIService {
  std::vector<const CPed*> cleared, dismissed;
  struct Added {
    int32_t type;
    const CPed* source;
    const CPed* target;
  };
  std::vector<Added> added;
  void RemoveStimuliOfPed(CPed* ped) override { cleared.push_back(ped); }
  void AddStimulus(int32_t type, CPed* source, CPed* target) override {
    added.push_back({type, source, target});
  }
  void DismissAllAllies(CPed* ped) override { dismissed.push_back(ped); }
  std::vector<const CPed*> populationTold;
  void PopulationPedDied(CPed* ped) override { populationTold.push_back(ped); }
};

// A ped killed by another leaves a death stimulus with its killer as the source in place of
// its own; without a killer, or killed by something not a ped, it leaves none. A dying player
// lets its allies go.
TEST_F(SetDeadTest, ADeathIsHeardFromItsKillerAndThePlayersAlliesGo) {
  DeathHeard ai;
  ScopedService<AIService> aiGuard{&ai};
  CPed* killer = new CPed(-1, kPedCreatedAmbient);
  CPed* victim = new CPed(-1, kPedCreatedAmbient);
  CPed* alone = new CPed(-1, kPedCreatedAmbient);
  ASSERT_TRUE(killer && victim && alone);
  victim->actionTree.actionState.Attacker = killer;
  victim->SetDead(5, 0);
  alone->SetDead(1, 0);
  EXPECT_EQ(ai.populationTold, std::vector<const CPed*>{victim}) << "only a death at a hand";
  EXPECT_EQ(killer->killCause, 5) << "the killer keeps the cause";
  ASSERT_EQ(ai.cleared, std::vector<const CPed*>{victim});
  ASSERT_EQ(ai.added.size(), 1u);
  EXPECT_EQ(ai.added[0].type, 7);
  EXPECT_EQ(ai.added[0].source, killer);
  EXPECT_EQ(ai.added[0].target, victim);
  EXPECT_TRUE(ai.dismissed.empty());

  CPlayerPed* player = new CPlayerPed;
  ASSERT_NE(player, nullptr);
  PedServices().spawnedPlayer = player;
  player->facts.Faction = kPedTypePlayer1;
  player->SetDead(1, 0);
  EXPECT_EQ(ai.dismissed, std::vector<const CPed*>{player});
  victim->actionTree.actionState.Attacker = nullptr;
  delete alone;
  delete victim;
  delete killer;
  delete player;
}

struct RatAudio : AudioService {
  std::vector<CEntity*> died;
  void RatDied(CEntity* rat) override { died.push_back(rat); }
};

// A rat's death, and only a rat's, reaches the audio once.
TEST_F(SetDeadTest, ARatsDeathIsHeard) {
  RatAudio audio;
  ScopedService<AudioService> audioGuard{&audio};
  MI_Rat_Ped = 30;
  CPed* rat = new CPed(-1, kPedCreatedAmbient);
  CPed* other = new CPed(-1, kPedCreatedAmbient);
  ASSERT_TRUE(rat && other);
  rat->modelIndex = 30;
  other->modelIndex = 31;
  rat->SetDead(0, 0);
  rat->SetDead(0, 0);
  other->SetDead(0, 0);
  EXPECT_EQ(audio.died, (std::vector<CEntity*>{rat}));
  delete rat;
  delete other;
}

TEST_F(SetDeadTest, AnImmortalPedStaysAlive) {
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  ped->immortal = 1;
  ped->SetHealth(0.0f);
  ped->SetDead(0, 0);
  EXPECT_EQ(ped->isDead, 0);
  EXPECT_TRUE(log.stats.empty());
  delete ped;
}

struct SpecialActionLog : PedSpecialAction {
  std::vector<CPed*> told;
  PedSpecialAction* pendingWhenTold = nullptr;
  void PedDied(CPed* ped) override {
    told.push_back(ped);
    pendingWhenTold = ped->pendingSpecialAction;
  }
};

// What a ped's hits left for later goes with its death, and a special action
// waiting on it hears of the death once and is let go; an immortal ped keeps both.
TEST_F(SetDeadTest, ADeathLetsGoWhatItsHitsLeftAndTellsItsPendingSpecialAction) {
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  CPed* other = new CPed(-1, kPedCreatedAmbient);
  ASSERT_TRUE(ped && other);
  SpecialActionLog action;
  ped->FlashHit(other);
  ASSERT_EQ(ped->damageSource, other);
  ped->pendingFallAttacker = other;
  ped->pendingSpecialAction = &action;
  ped->immortal = 1;
  ped->SetDead(0, 0);
  EXPECT_EQ(ped->damageSource, other);
  EXPECT_TRUE(action.told.empty());
  ped->immortal = 0;
  ped->SetDead(0, 0);
  EXPECT_EQ(ped->damageSource, nullptr);
  EXPECT_EQ(ped->pendingFallAttacker, nullptr);
  EXPECT_EQ(action.told, (std::vector<CPed*>{ped}));
  EXPECT_EQ(action.pendingWhenTold, nullptr) << "let go before it is told";
  EXPECT_EQ(ped->pendingSpecialAction, nullptr);
  ped->SetDead(0, 0);
  EXPECT_EQ(action.told.size(), 1u);
  delete ped;
  delete other;
}

struct AlphaCase {
  const char* what;
  int32_t value;
  bool lock;
  uint8_t drawn, nextFrame;
};

// An alpha given to a ped is drawn, held to a byte's range; locked, the fade leaves it, else
// the fade brings the ped back in.
TEST_F(SetDeadTest, AGivenAlphaIsHeldWhenLockedAndFadesBackInOtherwise) {
  const AlphaCase cases[] = {
      {"locked", 100, true, 100, 100},
      {"unlocked", 100, false, 100, 116},
      {"above a byte", 300, true, 255, 255},
      {"below nothing", -5, true, 0, 0},
  };
  for (const AlphaCase& c : cases) {
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    RwClumpModel* body = RwClumpModel::Create();
    ped->rwObject = body;
    ped->SetAlpha(c.value, c.lock);
    EXPECT_EQ(ped->alpha, c.drawn) << c.what;
    EXPECT_FLOAT_EQ(body->alpha, c.drawn) << c.what;
    ped->UpdateDeadFade();
    EXPECT_EQ(ped->alpha, c.nextFrame) << c.what;
    EXPECT_FLOAT_EQ(body->alpha, c.nextFrame) << c.what;
    ped->rwObject = nullptr;
    RwClumpModel::Destroy(body);
    delete ped;
  }
}

// A dead ambient ped starts fading a minute after its death at the latest
// and is gone after 43 frames (255 / 6).
TEST_F(SetDeadTest, ADeadPedFadesOutAMinuteAfterItsDeath) {
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  RwClumpModel* body = RwClumpModel::Create();
  ped->rwObject = body;
  ped->SetDead(0, 0);
  CFrameTimer::m_gameTimeMs += 59999;
  ped->UpdateDeadFade();
  EXPECT_EQ(ped->fadingOut, 0);
  EXPECT_EQ(ped->alpha, 255);
  CFrameTimer::m_gameTimeMs += 1;
  int frames = 0;
  while (ped->alpha > 0 && frames < 100) {
    ped->UpdateDeadFade();
    ++frames;
  }
  EXPECT_EQ(ped->fadingOut, 1);
  EXPECT_EQ(frames, 43);
  EXPECT_EQ(body->alpha, 0.0f);
  ped->rwObject = nullptr;
  RwClumpModel::Destroy(body);
  delete ped;
}

// The camera sees nothing; the population culls fast or not.
struct UnseenCamera : CameraService {
  bool IsSphereVisible(const CVector&, float) override { return false; }
};
struct Culling : AIService {
  bool fast = false;
  bool PopulationFastCulling() override { return fast; }
};

struct UnseenCase {
  const char* what;
  bool fastCulling;
  int32_t killedBy;  // 0 nobody, 1 another ped, 2 the player
  bool fadesEarly;   // fading 3 s after its death rather than a minute
};

// Out of sight a dead ped starts fading 3 s after its death, unless the
// player killed it and the population does not cull fast: then it waits the
// minute.
TEST_F(SetDeadTest, ADeadPedOutOfSightFadesAfterThreeSecondsUnlessThePlayerKeepsIt) {
  const UnseenCase cases[] = {
      {"nobody's kill", false, 0, true},
      {"another ped's kill", false, 1, true},
      {"the player's kill", false, 2, false},
      {"the player's kill, culled fast", true, 2, true},
  };
  UnseenCamera camera;
  ScopedService<CameraService> cameraGuard{&camera};
  Culling ai;
  ScopedService<AIService> aiGuard{&ai};
  CPlayerPed* player = new CPlayerPed;
  ASSERT_NE(player, nullptr);
  PedServices().spawnedPlayer = player;
  CPed* other = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(other, nullptr);
  for (const UnseenCase& c : cases) {
    ai.fast = c.fastCulling;
    CFrameTimer::m_gameTimeMs = 1000;
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    RwClumpModel* body = RwClumpModel::Create();
    ped->rwObject = body;
    if (c.killedBy) ped->RecordAttacker(c.killedBy == 2 ? static_cast<CPed*>(player) : other);
    ped->SetDead(0, 0);
    CFrameTimer::m_gameTimeMs += 2999;
    ped->UpdateDeadFade();
    EXPECT_EQ(ped->fadingOut, 0) << c.what;
    CFrameTimer::m_gameTimeMs += 1;
    ped->UpdateDeadFade();
    EXPECT_EQ(ped->fadingOut, c.fadesEarly ? 1 : 0) << c.what;
    CFrameTimer::m_gameTimeMs += 57000;
    ped->UpdateDeadFade();
    EXPECT_EQ(ped->fadingOut, 1) << c.what;
    ped->rwObject = nullptr;
    RwClumpModel::Destroy(body);
    delete ped;
  }
  delete other;
  delete player;
}

struct CameraOfKind : CameraService {
  int32_t mode = 0;
  bool CameraMode(int32_t* m) override {
    *m = mode;
    return true;
  }
};

// A faded ped comes back 16 a frame, but not the player while the camera of kind 13 has it.
TEST_F(SetDeadTest, ThePlayerStaysFadedInTheCameraOfKind13) {
  CameraOfKind camera;
  ScopedService<CameraService> cameraGuard{&camera};
  CPlayerPed* player = new CPlayerPed;
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_TRUE(player && ped);
  player->facts.Faction = kPedTypePlayer1;
  RwClumpModel* bodies[2] = {RwClumpModel::Create(), RwClumpModel::Create()};
  CPed* both[2] = {player, ped};
  for (int i = 0; i < 2; ++i) {
    both[i]->rwObject = bodies[i];
    both[i]->alpha = 100;
  }
  camera.mode = 13;
  player->UpdateDeadFade();
  ped->UpdateDeadFade();
  CPed& asPed = *player;  // the player record keeps an alpha of its own beside the ped's
  EXPECT_EQ(asPed.alpha, 100);
  EXPECT_EQ(ped->alpha, 116);
  camera.mode = 2;
  player->UpdateDeadFade();
  EXPECT_EQ(asPed.alpha, 116);
  for (int i = 0; i < 2; ++i) {
    both[i]->rwObject = nullptr;
    RwClumpModel::Destroy(bodies[i]);
  }
  delete ped;
  delete player;
}

// The scripts' side of a death callback: which calls and releases reach it.
struct DeathScripts : ScriptService {
  bool live = true;
  std::vector<CPed*> calls;
  int32_t releases = 0;
  bool ObjectiveCallbackLive(const ObjectiveCallbackSlot& slot) override {
    return live && slot.callback;
  }
  void CallObjectiveCallback(const ObjectiveCallbackSlot&, CPed* ped) override {
    calls.push_back(ped);
  }
  void ReleaseObjectiveCallback(ObjectiveCallbackSlot& slot) override {
    ++releases;
    slot.callback = nullptr;
  }
  // The scripts' step at once: what their queue does later.
  void DeathCallbackDue(ObjectiveCallbackSlot& slot, CPed* ped) override {
    if (ObjectiveCallbackLive(slot)) CallObjectiveCallback(slot, ped);
    ReleaseObjectiveCallback(slot);
  }
};

struct CallbackCase {
  const char* what;
  bool dead, immortal, live;
  float minHealth;
  int32_t action;  // 0 SetHealth(0), 1 ReduceHealth(500), 2 SetHealth(50), 3 SetDead
  int32_t calls, releases;
  bool stillHeld;
};

// A ped's script death callback runs once when its health reaches 0 or it
// dies, with the ped as its argument, and is let go after; a dead ped's
// waits, one whose script is gone is let go uncalled.
TEST_F(SetDeadTest, TheDeathCallbackRunsOnceAtNoHealth) {
  const CallbackCase cases[] = {
      {"set to nothing", false, false, true, 0.0f, 0, 1, 1, false},
      {"hurt to nothing", false, false, true, 0.0f, 1, 1, 1, false},
      {"health left", false, false, true, 0.0f, 2, 0, 0, true},
      {"held up by the minimum", false, false, true, 10.0f, 1, 0, 0, true},
      {"already dead", true, false, true, 0.0f, 0, 0, 0, true},
      {"the script is gone", false, false, false, 0.0f, 0, 0, 1, false},
      {"dying", false, false, true, 0.0f, 3, 1, 1, false},
      {"an immortal ped told to die", false, true, true, 0.0f, 3, 1, 1, false},
  };
  for (const CallbackCase& c : cases) {
    DeathScripts scripts;
    ScopedService<ScriptService> scriptGuard{&scripts};
    scripts.live = c.live;
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    int held = 0;  // only its address is passed
    ped->deathCallback.callback = &held;
    ped->isDead = c.dead ? 1 : 0;
    ped->immortal = c.immortal ? 1 : 0;
    ped->minHealth = c.minHealth;
    switch (c.action) {
      case 0:
        ped->SetHealth(0.0f);
        break;
      case 1:
        ped->ReduceHealth(500.0f);
        break;
      case 2:
        ped->SetHealth(50.0f);
        break;
      default:
        ped->SetDead(0, 0);
        break;
    }
    EXPECT_EQ(static_cast<int32_t>(scripts.calls.size()), c.calls) << c.what;
    if (!scripts.calls.empty()) EXPECT_EQ(scripts.calls[0], ped) << c.what;
    EXPECT_EQ(scripts.releases, c.releases) << c.what;
    EXPECT_EQ(ped->deathCallback.callback != nullptr, c.stillHeld) << c.what;
    if (c.immortal) EXPECT_EQ(ped->isDead, 0) << c.what;
    // Hurt again, nothing more is called; the end lets go of what is still held.
    ped->isDead = 0;
    ped->ReduceHealth(500.0f);
    const int32_t callsBefore = static_cast<int32_t>(scripts.calls.size());
    ped->ReduceHealth(500.0f);
    EXPECT_EQ(static_cast<int32_t>(scripts.calls.size()), callsBefore) << c.what;
    const int32_t releasesBefore = scripts.releases;
    ped->deathCallback.callback = &held;
    delete ped;
    EXPECT_EQ(scripts.releases, releasesBefore + 1) << c.what;
  }
}

}  // namespace
