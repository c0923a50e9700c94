/*
 * Drives whole music decisions: evaluate the states, pick a winner, choose a track and hand it to
 * the stream player. The fixture joins an InteractiveMusic to a real cSNDStreamPlayer, fixes the
 * clock and random seed, and feeds its states through the parser, because the type table is filled
 * there. A test then loads states, sets transitions, and alternates decisions with clock steps,
 * since a decision holds off the next one for a while. The later tests cover the survey of
 * attackers, weapon weights and a cached list of area names, each with small services of their
 * own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/frame_timer.h"
#include "audio/streams/interactive_music.h"
#include "audio/streams/stream_player.h"
#include "platform/crand.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/entity.h"
#include "world/models/model_indices.h"

namespace {

constexpr uint32_t kA = 0xA0000001, kB = 0xB0000002, kC = 0xC0000003, kScript = 0x5C000004;

MusicState State(uint8_t type, uint8_t priority, uint16_t first, uint8_t tracks) {
  MusicState s;
  s.type = type;
  s.priority = priority;
  s.fadeInMs = 300;
  s.fadeOutMs = 700;
  s.holdMs = 2000;
  // Every level gets the same tracks, so the level picked doesn't matter unless a test changes
  // one.
  for (MusicLevel& l : s.levels) l = {0, 0, tracks, 255, first, 0, 0};
  return s;
}

// Type 29 (free roam) reads true by default; type 27 while a scripted
// stream runs. No delays: every state's on and off delays are 0.
class MusicDecisionsTest : public ::testing::Test {
 protected:
  InteractiveMusic music_;
  cSNDStreamPlayer player_;
  // Also called by tests in the middle of a loop to rewind the clock and reseed. It keeps the same
  // music_ and player_ objects, so flags set on music_ are not cleared here.
  void SetUp() override {
    CFrameTimer::m_gameTimeMs = 100000;
    plat::CSRand(7);
    player_.Init(0);
    music_.AttachPlayer(&player_);
    music_.Config().tracks = {kA, kB, kC, kScript};
  }
  void Load(std::vector<MusicState> states) {
    music_.Config().states = std::move(states);
    Reindex();
  }
  void Reindex() {
    // The reader fills the type table; tests building a config by hand
    // go through the same parser to get it.
    InteractiveMusicConfig c = music_.Config();
    // The header's transition count stays 0, and so do the delays and crossfades of each state. A
    // test that sets those fields before Load would lose them in this round trip.
    std::vector<uint8_t> bytes(16);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, static_cast<uint32_t>(c.states.size()));
    put32(12, static_cast<uint32_t>(c.tracks.size()));
    for (const MusicState& s : c.states) {
      uint8_t r[64] = {};
      r[0] = s.type;
      r[1] = s.priority;
      r[4] = s.fadeInMs & 0xFF, r[5] = s.fadeInMs >> 8;
      r[6] = s.fadeOutMs & 0xFF, r[7] = s.fadeOutMs >> 8;
      r[16] = s.holdMs & 0xFF, r[17] = s.holdMs >> 8;
      r[28] = s.volumeScale;
      for (int i = 0; i < 3; ++i) {
        const MusicLevel& l = s.levels[i];
        uint8_t* p = r + 32 + i * 10;
        p[0] = l.countMin, p[1] = l.countMax, p[2] = l.tracks, p[3] = l.volume;
        p[4] = l.firstTrack & 0xFF, p[5] = l.firstTrack >> 8;
        p[6] = l.switchMs & 0xFF, p[7] = l.switchMs >> 8;
      }
      bytes.insert(bytes.end(), r, r + 64);
    }
    for (uint32_t k : c.tracks)
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(k >> (8 * i)));
    // The loader lambda captures nothing, so the image needs static storage to be reachable from
    // it.
    static std::vector<uint8_t> image;
    image = bytes;
    ASSERT_TRUE(music_.Init([](const char*, uint8_t* buffer, uint32_t capacity) {
      if (image.size() > capacity) return -1;
      std::copy(image.begin(), image.end(), buffer);
      return static_cast<int32_t>(image.size());
    }));
    // Init replaced the config with an image that has no transitions, so those copied at the start
    // are put back.
    music_.Config().transitions = c.transitions;
  }
  // The music goes first, so a request it makes reaches the player within the same step.
  void Decide() {
    music_.Update();
    player_.Update();
  }
  // The first evaluation of a condition that turned true starts its (zero)
  // delay; the next one takes it.
  void Start() {
    Decide();
    Decide();
  }
  void After(uint32_t ms) { CFrameTimer::m_gameTimeMs += ms; }
  int32_t CurrentType() {
    const MusicState* s = music_.CurrentState();
    return s ? s->type : -1;
  }
};

TEST_F(MusicDecisionsTest, ATrueStateHandsItsTrackToTheMusicPlayerAndHoldsTheNextDecision) {
  Load({State(29, 20, 0, 1)});
  Start();
  EXPECT_EQ(CurrentType(), 29);
  EXPECT_EQ(music_.CurrentTrack(), kA);
  EXPECT_EQ(player_.Pending().key, kA);
  EXPECT_EQ(player_.GetPriority(), kStreamPriorityMusic);
  EXPECT_EQ(player_.Pending().fadeIn, 300);
  // The decision fell at 100000 and the state holds for 2000 ms.
  EXPECT_EQ(music_.NextDecision(), 102000) << "the state's hold time";
  EXPECT_EQ(music_.Reason(), 1);
}

TEST_F(MusicDecisionsTest, TheWinnerIsTheStrictlySmallerPriorityThenTheFirstInTheFile) {
  struct Case {
    uint8_t first, second;  // priorities of the free-roam and the scripted state
    int32_t winner;
  };
  // On a tie the free-roam state wins because it comes first in the file; a priority of 9 beats 10
  // from either position.
  for (const Case& c : {Case{10, 10, 29}, Case{10, 9, 27}, Case{9, 10, 29}}) {
    SetUp();
    Load({State(29, c.first, 0, 1), State(27, c.second, 3, 1)});
    music_.scriptedStream = true;
    Start();
    EXPECT_EQ(CurrentType(), c.winner) << int(c.first) << " against " << int(c.second);
  }
}

TEST_F(MusicDecisionsTest, AStateWhoseTargetLevelHasNoTracksStartsOnItsFirstLevelWithTracks) {
  MusicState s = State(29, 20, 0, 0);
  // Level 1 is the sole level with a track: one track from index 1, which is kB.
  s.levels[1] = {0, 0, 1, 255, 1, 0, 0};
  Load({s});
  Start();
  EXPECT_EQ(music_.CurrentTrack(), kB);
  EXPECT_EQ(music_.CurrentState()->targetLevel, 1);
  EXPECT_EQ(music_.CurrentState()->currentLevel, 1);
}

TEST_F(MusicDecisionsTest, StatesWithoutTracksAreNotStarted) {
  Load({State(29, 20, 0, 0)});
  Start();
  EXPECT_EQ(CurrentType(), -1);
  EXPECT_EQ(player_.GetPriority(), 0);
}

TEST_F(MusicDecisionsTest, EnablingTheMusicLetsTwoDecisionsPass) {
  Load({State(29, 20, 0, 1)});
  music_.EnableMusic(false);
  Start();
  EXPECT_EQ(CurrentType(), -1) << "disabled";
  After(2000);
  music_.EnableMusic(true);
  // Each of these two decisions uses up one skip. The third one below starts the music at once,
  // without the second pass that Start makes elsewhere.
  Decide();
  Decide();
  EXPECT_EQ(CurrentType(), -1);
  EXPECT_EQ(music_.skip, 0);
  Decide();
  EXPECT_EQ(CurrentType(), 29);
}

TEST_F(MusicDecisionsTest, ALockedScriptedStreamHoldsUntilItIsStopped) {
  MusicState scripted = State(27, 30, 3, 1);
  // With the other levels empty, slot 3 of the track list is the one slot this state can play.
  // PlayScriptedStream writes its key there, replacing kScript.
  scripted.levels[1].tracks = scripted.levels[2].tracks = 0;
  Load({State(29, 5, 0, 1), scripted});
  Start();
  ASSERT_EQ(CurrentType(), 29);
  music_.PlayScriptedStream(kC, 0.5f, 100, 200, true);
  EXPECT_EQ(music_.Config().tracks[3], kC);
  // Half of 255 is 127.5, cut to 127.
  EXPECT_EQ(music_.Config().states[1].levels[0].volume, 127);
  EXPECT_EQ(player_.Pending().state, 0) << "the waiting track is let go";
  for (int i = 0; i < 3; ++i) {
    // Each step outlasts the 2000 ms hold, so a fresh decision is due every time and the scripted
    // state has to win it with priority 30 against 5.
    After(3000);
    Decide();
    EXPECT_EQ(CurrentType(), 27) << "the free-roam state reads false, whatever its priority";
  }
  // The stream may still be waiting or may already play, depending on how far the player has come.
  EXPECT_EQ(player_.Pending().key == kC || player_.Current().key == kC, true);
  music_.StopScriptedStream(-1);
  EXPECT_EQ(CurrentType(), -1);
  After(3000);
  Start();
  EXPECT_EQ(CurrentType(), 29);
}

TEST_F(MusicDecisionsTest, OnlyALevelOfSeveralTracksSwitchesWhenItsTimeComes) {
  for (uint8_t tracks : {uint8_t{1}, uint8_t{2}}) {
    SetUp();
    MusicState s = State(29, 20, 0, tracks);
    for (MusicLevel& l : s.levels) l.switchMs = 500;
    Load({s});
    Start();
    // The first track is read, not assumed, since the level with two tracks may start on either.
    const uint32_t first = music_.CurrentTrack();
    // 2500 ms is past both the 2000 ms hold and the 500 ms switch time, so neither can explain a
    // track that stays.
    After(2500);
    Decide();
    if (tracks == 1) {
      EXPECT_EQ(music_.CurrentTrack(), first);
      EXPECT_EQ(music_.SwitchTime(), 0);
    } else {
      EXPECT_NE(music_.CurrentTrack(), first) << "the other track of the level";
      EXPECT_EQ(music_.Reason(), 3);
    }
  }
}

TEST_F(MusicDecisionsTest, MusicThatMayNotPlayFadesOutAndWaits) {
  Load({State(29, 20, 0, 1)});
  Start();
  ASSERT_EQ(CurrentType(), 29);
  player_.Update();
  music_.SetDisabled(true);
  // The clock still reads 100000 and the hold runs to 102000, yet the state ends now: losing
  // permission to play doesn't wait for the hold. The next decision is even moved forward, to
  // 101100.
  Decide();
  EXPECT_EQ(CurrentType(), -1);
  EXPECT_EQ(music_.NextDecision(), 101100);
  // A script stream takes the player: the state is dropped, not fought over.
  music_.SetDisabled(false);
  After(2000);
  Start();
  ASSERT_EQ(CurrentType(), 29);
  // A request with script priority takes the player from outside. The music must give up its state
  // and leave that priority in place.
  player_.RequestPlay(kC, 0, 1.0f, 1, kStreamPriorityScript, 0, 0);
  Decide();
  EXPECT_EQ(CurrentType(), -1);
  EXPECT_EQ(player_.GetPriority(), kStreamPriorityScript);
}

TEST_F(MusicDecisionsTest, TransitionRulesChooseByKindTypesAndListsAndExclusiveRulesEndTheSearch) {
  // The states need no tracks, because the rules are asked directly and no decision is run.
  Load({State(29, 20, 0, 0), State(7, 10, 0, 0)});
  MusicTransition toB;
  toB.onState = 1;
  toB.toCount = 1;
  toB.toIndex = 1;
  toB.fromCount = 1;
  toB.fromIndex = 0;  // only from A
  toB.toType = 7;
  MusicTransition toC = toB;
  toC.toIndex = 2;
  // With no from list this rule matches kC as well. A from count of 0 thus sets no condition here,
  // while a to count of 0 in a fade rule means there is no new track.
  toC.fromCount = 0;
  music_.Config().transitions = {toB, toC};
  int32_t rule = -1;
  EXPECT_EQ(music_.ChooseTransitionTrack(1, kC, 29, 7, 0, &rule), kC) << "A's rule needs A";
  EXPECT_EQ(rule, 1);
  EXPECT_EQ(music_.ChooseTransitionTrack(2, kA, 29, 7, 0, &rule), 0u) << "not a level rule";
  EXPECT_EQ(music_.ChooseTransitionTrack(1, kA, 29, 29, 0, &rule), 0u) << "to type 7 only";
  // Both rules match when kA plays. The first being exclusive ends the search before kC becomes a
  // candidate; the choice is repeated because it may be random.
  music_.Config().transitions[0].exclusive = 1;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(music_.ChooseTransitionTrack(1, kA, 29, 7, 0, &rule), kB);
  // A track-change rule never offers the playing track.
  MusicTransition change;
  change.onTrack = 1;
  // The list holds kA and kB. With kA playing, kB is the one candidate left, so all 20 draws must
  // agree.
  change.toCount = 2;
  change.toIndex = 0;
  music_.Config().transitions = {change};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(music_.ChooseTrackChangeTrack(kA, 29, 0, &rule), kB);
}

TEST_F(MusicDecisionsTest, FadeRulesTellNoTrackFromAnyTrack) {
  Load({State(29, 20, 0, 1)});
  MusicTransition toSilence;
  toSilence.fadeRule = 1;
  toSilence.fromCount = 255;
  toSilence.toCount = 0;
  toSilence.fadeMs = 900;
  music_.Config().transitions = {toSilence};
  // The arguments are the old track, the new track and the two types, with 0 for no track. The
  // result is the index of the rule, or -1.
  EXPECT_EQ(music_.FindFadeRule(kA, 0, 29, 31), 0);
  EXPECT_EQ(music_.FindFadeRule(kA, kB, 29, 31), -1) << "count 0 means no new track";
  EXPECT_EQ(music_.FindFadeRule(0, 0, 29, 31), -1) << "255 still needs an old track";
  // An ending state fades with the rule.
  music_.Config().transitions[0].fromType = 29;
  Start();
  ASSERT_EQ(CurrentType(), 29);
  player_.Update();
  music_.SetDisabled(false);
  // The type is changed in place, without a reload, so the evaluation must go by the state's own
  // type and not by the table filled at load time.
  music_.Config().states[0].type = 28;  // now reads false
  After(2000);
  Start();
  EXPECT_EQ(CurrentType(), -1);
  EXPECT_EQ(music_.NextDecision(), 103100) << "a second after it stopped";
}

TEST_F(MusicDecisionsTest, AnUnbridgedSequencerRuleFadesOutThenStartsAfterItsDelay) {
  Load({State(29, 20, 0, 1), State(27, 10, 1, 1)});
  MusicTransition seq;
  seq.sequencer = 1;
  // No bridge track is named, so this value counts as a delay of 1500 ms between the old track and
  // the new one.
  seq.bridgeOrDelay = 1500;
  music_.Config().transitions = {seq};
  Start();
  ASSERT_EQ(music_.CurrentTrack(), kA);
  player_.Update();
  music_.scriptedStream = true;
  After(2000);
  Start();
  EXPECT_EQ(CurrentType(), 27);
  ASSERT_NE(music_.Sequencer().Active(), nullptr);
  EXPECT_EQ(player_.Pending().state, 0) << "the old track let go";
  After(1000);
  Decide();
  EXPECT_EQ(music_.CurrentTrack(), kA) << "the delay runs";
  EXPECT_EQ(CurrentType(), 27) << "the player was let go for the state's own track";
  // Now 1600 ms have passed since the sequence began at 102000, which is more than the 1500 ms
  // delay; at 103000 it was still running.
  After(600);
  // Updating the music alone lets the test see the new request before the player has acted on it.
  music_.Update();
  EXPECT_EQ(music_.Sequencer().Active(), nullptr);
  EXPECT_EQ(music_.CurrentTrack(), kB);
  EXPECT_EQ(player_.Pending().key, kB);
}

TEST_F(MusicDecisionsTest, AnAreaResumeAsksForAFreshDecision) {
  Load({State(29, 20, 0, 1)});
  // This question has a side effect: when the answer is no, it also sets reevaluate, and the next
  // line relies on that.
  EXPECT_FALSE(music_.HoldsMusicPlayer());
  EXPECT_TRUE(music_.reevaluate);
  Start();
  EXPECT_EQ(CurrentType(), -1) << "a candidate during a re-evaluation waits";
  EXPECT_EQ(music_.NextDecision(), 100500);
  After(500);
  Decide();
  EXPECT_TRUE(music_.HoldsMusicPlayer());
  // At 100500 this asks for 101500, but the hold already reaches 102500, and the later time stays.
  music_.DelayDecision(1000);
  EXPECT_EQ(music_.NextDecision(), 102500) << "never brought forward";
}

// ---- the survey ----

class Body : public CEntity {
 public:
  void SetupLighting() override {}
};

// The pool and the facts run in parallel by index, so each push to one needs a push to the other.
// The player is outside the pool and has facts of its own, at half health.
struct SurveyPeds : PedService {
  std::vector<CEntity*> pool;
  std::vector<PedMusicFacts> facts;
  CEntity* player = nullptr;
  CEntity* PlayerPedEntity() override { return player; }
  int32_t PedPoolSize() override { return static_cast<int32_t>(pool.size()); }
  CEntity* PedPoolAt(int32_t slot) override { return pool[slot]; }
  bool MusicFacts(CEntity* ped, PedMusicFacts* out) override {
    for (size_t i = 0; i < pool.size(); ++i)
      if (pool[i] == ped) return (*out = facts[i], true);
    if (ped == player) {
      *out = PedMusicFacts{};
      out->health = 50.0f;
      out->maxHealth = 100.0f;
      return true;
    }
    return false;
  }
};

TEST_F(MusicDecisionsTest, TheSurveyCountsAttackersByFactionAndDistanceAndWrapsAtSixteen) {
  SurveyPeds peds;
  ScopedService<PedService> guard(&peds);
  Body player;
  peds.player = &player;
  std::vector<std::unique_ptr<Body>> bodies;
  auto add = [&](float x, int32_t faction, bool combat, bool dead = false) {
    // Bodies are held by pointer so that their addresses in the pool stay valid while the vector
    // grows.
    bodies.push_back(std::make_unique<Body>());
    bodies.back()->SetPositionXYZ(x, 0.0f, 0.0f);
    PedMusicFacts f;
    f.faction = faction;
    f.inCombat = combat;
    f.target = combat ? &player : nullptr;
    f.dead = dead;
    f.health = f.maxHealth = 100.0f;
    peds.pool.push_back(bodies.back().get());
    peds.facts.push_back(f);
  };
  add(5.0f, 2, true);            // a close jock
  add(30.0f, 2, true);           // a far jock
  add(3.0f, 0, true, true);      // a dead prefect counts for nothing
  add(4.0f, 4, false);           // a greaser who only stands there
  // A null slot must be passed over. It still gets an entry in facts to keep the two lists
  // aligned.
  peds.pool.push_back(nullptr);  // a free slot
  peds.facts.push_back({});
  music_.SurveySituation();
  const MusicSituation& m = music_.situation;
  EXPECT_EQ(MusicNibble(m.faction[2][0], false), 2);
  EXPECT_EQ(MusicNibble(m.faction[2][0], true), 2);
  EXPECT_EQ(MusicNibble(m.faction[2][3], false), 1);
  EXPECT_EQ(MusicNibble(m.totals[2], false), 2);
  EXPECT_EQ(MusicNibble(m.totals[2], true), 1) << "the player is the only ally";
  EXPECT_EQ(MusicNibble(m.faction[0][0], false), 0);
  // The mean of the two living attackers, (5 + 30) / 2. The dead prefect at 3 would have pulled it
  // down.
  EXPECT_FLOAT_EQ(m.attackerDistance, 17.5f);
  // The player's 50 of 100 health, since no other ally takes part.
  EXPECT_FLOAT_EQ(m.minAllyHealth, 0.5f);
  EXPECT_EQ(m.lastAttack, 100000);
  // The chase of the jocks (type 12) reads true from the survey.
  MusicState jocks = State(12, 10, 0, 1);
  music_.skip = 1;
  EXPECT_TRUE(music_.EvaluateState(jocks));
  // Sixteen attackers of one faction wrap its counter; the sums still average.
  peds.pool.clear();
  peds.facts.clear();
  bodies.clear();
  for (int i = 0; i < 16; ++i) add(2.0f, 5, true);
  music_.SurveySituation();
  EXPECT_EQ(MusicNibble(music_.situation.faction[5][0], false), 0);
  // Sixteen distances of 2 sum to 32, and the mean is still 2, so the divisor can't be the wrapped
  // counter, which reads 0.
  EXPECT_FLOAT_EQ(music_.situation.attackerDistance, 2.0f);
  // The two attackers of the first survey moved here when the second survey began afresh.
  EXPECT_EQ(MusicNibble(music_.previousSituation.totals[2], false), 2) << "the last survey kept";
}

TEST(WeaponThreatWeight, KnownWeaponModelsWeighAndOthersWeighNothing) {
  // The model indices are global. Resetting them here makes index 12 unknown at first, and the
  // reset at the end keeps the names given below from reaching other tests.
  InitModelIndices();
  EXPECT_EQ(GetWeaponThreatWeight(-1), 0.0f);
  EXPECT_EQ(GetWeaponThreatWeight(12), 0.0f) << "no weapon model is defined";
  SetModelIndexFromName("brocketlauncher", 12);
  SetModelIndexFromName("eggproj", 13);
  EXPECT_EQ(GetWeaponThreatWeight(12), 1.0f);
  EXPECT_EQ(GetWeaponThreatWeight(13), 0.1f);
  InitModelIndices();
}

}  // namespace

namespace {

// A world whose area names map through a table of its own.
struct NamedAreasWorld : WorldService {
  std::vector<std::pair<std::string, int32_t>> codes;
  int32_t current = 0;
  int32_t asked = 0;
  int32_t AreaCodeFromName(const char* name) override {
    ++asked;
    for (const auto& [n, c] : codes)
      if (n == name) return c;
    return -1;
  }
  int32_t CurrentArea() override { return current; }
};

// The plain answer to compare the cached list with: it asks for every name afresh until one
// matches. Code 0 is a valid area, so only negative codes are passed over.
bool PlainHolds(const char* const* names, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int32_t code = svc::World().AreaCodeFromName(names[i]);
    if (code >= 0 && svc::World().CurrentArea() == code) return true;
  }
  return false;
}

TEST(MusicAreaListTest, AnswersAsAskingEachNameAndFollowsAnotherWorld) {
  static const char* const kNames[] = {"Barber", "Trailer", "NoSuchArea", "iJockS"};
  MusicAreaList list(kNames);
  NamedAreasWorld first;
  first.codes = {{"Barber", 7}, {"Trailer", 3}, {"iJockS", 40}, {"MainMap", 0}};
  // Both worlds are alive at the same time, so they have different addresses and the list can tell
  // them apart.
  auto other = std::make_unique<NamedAreasWorld>();
  other->codes = {{"Barber", 9}, {"Trailer", 0}};
  {
    ScopedService<WorldService> world(&first);
    // Areas 3, 7 and 40 are on the list here. Area 0 has a code in this world, but its name is not
    // among kNames.
    for (int32_t area : {0, 3, 7, 9, 40, 41}) {
      first.current = area;
      EXPECT_EQ(list.HoldsCurrentArea(), PlainHolds(kNames, 4)) << "area " << area;
    }
    // The names are asked once for this world, however often it is asked.
    first.asked = 0;
    list.HoldsCurrentArea();
    EXPECT_EQ(first.asked, 0);
  }
  ScopedService<WorldService> world(other.get());
  // In this world the list holds 0 and 9, and 3 and 7 no longer count. Codes kept from the first
  // world would get all four wrong.
  for (int32_t area : {0, 3, 7, 9}) {
    other->current = area;
    EXPECT_EQ(list.HoldsCurrentArea(), PlainHolds(kNames, 4)) << "area " << area;
  }
}

}  // namespace
