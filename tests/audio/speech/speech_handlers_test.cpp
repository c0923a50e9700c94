/*
 * Runs the speech event handlers against fake ped, AI, story, world and camera services, and
 * checks which requests they accept and how they rewrite the event, voice, priority, timeout and
 * control bits. A test sets facts in the fakes, gives the voice a small generated database where
 * lines matter, and then calls a handler through Run or goes through the manager. Where a handler
 * draws random numbers, the test seeds the generator and, for bumps, repeats the same draw itself.
 * The speech manager is a shared singleton, so the fixture resets it before and after each test.
 */
#include "audio/speech/speech_handlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/speech_db_writer.h"

namespace se = speech_event;

namespace {

// Serves both as the model index of the test peds and as the voice of the database lines, so that
// the two match.
constexpr int32_t kVoice = 5;

// The tests fill this by position, as in {6, false, nullptr, true} for a dampened ped, so the
// order of the fields matters.
struct PedFacts {
  int32_t faction = 6;
  bool female = false;
  CEntity* target = nullptr;
  bool dampened = false;
  bool grouped = false;
};

// Peds known by entity; a ped's handle is its entity.
class FakePeds : public PedService {
 public:
  std::map<const CEntity*, PedFacts> facts;
  CEntity* player = nullptr;
  // The pointer is only cast and never read as a CPed; the other methods cast it back to reach the
  // same key in the map.
  CPed* PedOf(CEntity* e) override { return reinterpret_cast<CPed*>(e); }
  CEntity* PlayerPedEntity() override { return player; }
  bool PedFaction(CPed* p, int32_t* f) override {
    auto it = facts.find(reinterpret_cast<CEntity*>(p));
    // The comma expression stores the faction only when the entity is known. An unknown one gives
    // false and leaves the output untouched.
    return it != facts.end() && (*f = it->second.faction, true);
  }
  bool IsFemale(const CPed* p) override {
    auto it = facts.find(reinterpret_cast<const CEntity*>(p));
    return it != facts.end() && it->second.female;
  }
  CEntity* PedTarget(const CEntity* e) override {
    auto it = facts.find(e);
    return it == facts.end() ? nullptr : it->second.target;
  }
  bool SpeechDampened(const CEntity* e) override {
    auto it = facts.find(e);
    return it != facts.end() && it->second.dampened;
  }
};
class FakeAI : public AIService {
 public:
  // Must be set before HasLeader is called, which the fixture's SetUp does.
  FakePeds* peds = nullptr;
  bool HasLeader(CPed* p) override { return peds->facts[reinterpret_cast<CEntity*>(p)].grouped; }
};
class FakeStory : public StoryService {
 public:
  int32_t kind = 0;
  int32_t previous = -1;
  bool SpeechConversation(const CEntity*, int32_t* k, int32_t* p) override {
    *k = kind;
    *p = previous;
    return true;
  }
};
class FakeWorld : public WorldService {
 public:
  int32_t area = 0;
  int32_t CurrentArea() override { return area; }
};
class FakeCamera : public CameraService {
 public:
  CVector at{0.0f, 0.0f, 0.0f};
  bool CameraPosition(CVector& out) override {
    out = at;
    return true;
  }
};

// Small seeds start the generator low: spread them over the range.
uint32_t Spread(uint32_t seed) { return seed * 2654435761u; }

// Kept outside the fixture because the load callback is a plain function and has no fixture to
// reach.
Bytes s_db;
// Takes the place of reading a file: the name is ignored, the bytes of the last Speaks call are
// copied and their count is returned. If they do not fit the buffer, nothing is copied and the
// result is 0.
int32_t LoadTestDatabase(const char*, uint8_t* buffer, uint32_t capacity, int32_t) {
  if (s_db.size() > capacity) return 0;
  std::memcpy(buffer, s_db.data(), s_db.size());
  return static_cast<int32_t>(s_db.size());
}

class SpeechHandlersTest : public WorldTest {
 protected:
  FakePeds peds_;
  FakeAI ai_;
  FakeStory story_;
  FakeWorld world_;
  FakeCamera camera_;
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<StoryService> storyGuard_{&story_};
  ScopedService<WorldService> worldGuard_{&world_};
  ScopedService<CameraService> cameraGuard_{&camera_};
  cSNDSpeechManager& m_ = cSNDSpeechManager::Get();
  // Owns the peds that Ped creates; TearDown deletes them.
  std::vector<TestPed*> made_;

  void SetUp() override {
    WorldTest::SetUp();
    ai_.peds = &peds_;
    m_.Reset();
    // Starts with an empty library, so a test that needs lines has to call Speaks itself.
    Speaks({});
  }
  void TearDown() override {
    // The manager is reset before the peds are deleted, so that no request outlives the ped it was
    // made for.
    m_.Reset();
    for (TestPed* p : made_) delete p;
    WorldTest::TearDown();
  }
  // The voice has lines for these events and no others.
  void Speaks(const std::vector<int32_t>& events) {
    std::vector<SpeechPackage> packages;
    for (int32_t e : events) {
      SpeechPackage p;
      p.event = static_cast<uint16_t>(e);
      p.lines.push_back({kVoice, 0, static_cast<uint16_t>(e)});
      packages.push_back(p);
    }
    s_db = WriteSpeechDatabase(packages);
    m_.Library().Reset();
    m_.InstallCallbacks(LoadTestDatabase);
    // An empty list ends here, with the library reset and no database loaded. Otherwise the event
    // table is built from the loaded data, so it has to come second.
    if (!events.empty()) {
      ASSERT_TRUE(m_.Library().LoadDatabase("test"));
      m_.Library().BuildEventTable();
    }
  }
  // Entering the facts is what makes the fakes know the new entity as a ped.
  TestPed* Ped(const PedFacts& f, const CVector& at = {0.0f, 0.0f, 0.0f}) {
    TestPed* p = new TestPed;
    p->modelIndex = kVoice;
    p->SetPositionXYZ(at.x, at.y, at.z);
    peds_.facts[p] = f;
    made_.push_back(p);
    return p;
  }
  static SpeechRequest Ask(int32_t event, int32_t voice = kVoice) {
    SpeechRequest r;
    r.SetEvent(event);
    r.SetVoice(voice);
    return r;
  }
  // Starts from a fresh request for the event and calls its handler directly, so the result is the
  // handler's own answer, without RequestSpeechEvent around it.
  bool Run(int32_t event, CEntity* s, CEntity* o, SpeechRequest* r) {
    *r = Ask(event);
    return m_.Handler(event)(s, o, r);
  }
};

// --- the kind table ---

TEST(SpeechHandlerKinds, TheTableHoldsEveryEventWithTheCountsOfItsBlocks) {
  std::map<SpeechHandlerKind, int> counts;
  for (int32_t e = 0; e < kSpeechEvents; ++e) {
    // kCount is also the answer for a number outside the table, so a kind below it shows that the
    // event has an entry.
    ASSERT_LT(SpeechHandlerKindOf(e), SpeechHandlerKind::kCount) << e;
    ++counts[SpeechHandlerKindOf(e)];
  }
  // An event that slips into or out of one of these five kinds changes a count, even if no test
  // names that event.
  EXPECT_EQ(counts[SpeechHandlerKind::kDefault], 230);
  EXPECT_EQ(counts[SpeechHandlerKind::kMissionLine], 101);
  EXPECT_EQ(counts[SpeechHandlerKind::kPlayer], 84);
  EXPECT_EQ(counts[SpeechHandlerKind::kCarnival], 21);
  EXPECT_EQ(counts[SpeechHandlerKind::kClass], 6);
  EXPECT_EQ(SpeechHandlerKindOf(-1), SpeechHandlerKind::kCount);
  EXPECT_EQ(SpeechHandlerKindOf(kSpeechEvents), SpeechHandlerKind::kCount);
  EXPECT_EQ(SpeechHandlerKindOf(se::kMission4_03_2D), SpeechHandlerKind::kMission4_03);
  EXPECT_EQ(SpeechHandlerKindOf(se::kPlayerLocked), SpeechHandlerKind::kPlayerLocked);
  EXPECT_EQ(SpeechHandlerKindOf(se::kNarration), SpeechHandlerKind::kMissionLine);
}

TEST_F(SpeechHandlersTest, TheManagerIsBuiltWithEveryHandlerAndTheMissionLineMark) {
  for (int32_t e = 0; e < kSpeechEvents; ++e)
    EXPECT_EQ(m_.Handler(e), SpeechHandlerOf(SpeechHandlerKindOf(e))) << e;
  // With no ped known and no speaker given, a mission line can still be requested, which shows the
  // effect of its mark.
  peds_.facts.clear();
  EXPECT_TRUE(m_.CanRequest(nullptr, se::kMissionFirst));
}

// --- the priority adjustment ---

struct SituationCase {
  int32_t priority;
  bool atPlayer;
  bool near;
  int32_t expected;
  int32_t reduction;
};
// GoogleTest finds this overload by the argument's type and uses it to print a row in readable
// form.
void PrintTo(const SituationCase& c, std::ostream* os) {
  *os << "p" << c.priority << (c.atPlayer ? "_atPlayer" : "") << (c.near ? "_near" : "_far");
}

class SituationTest : public SpeechHandlersTest,
                      public ::testing::WithParamInterface<SituationCase> {};

TEST_P(SituationTest, SetsThePriorityByDistanceAndListener) {
  const SituationCase& c = GetParam();
  CEntity* player = Ped({13});
  peds_.player = player;
  // The camera and the player are both at the origin, so the speaker stands 3 or 30 units from
  // either of them.
  CEntity* s = Ped({6}, c.near ? CVector{3.0f, 0.0f, 0.0f} : CVector{30.0f, 0.0f, 0.0f});
  SpeechRequest r = Ask(1);
  r.SetPriority(c.priority);
  r.word3 = 3;  // cleared first
  m_.ApplySituation(s, c.atPlayer ? player : nullptr, &r);
  EXPECT_EQ(r.Priority(), c.expected);
  EXPECT_EQ(r.Reduction(), c.reduction);
}

// Some rows traced: 6 spoken to the player becomes 17, with a reduction of 1 only from afar, and
// 17 without a listener goes back to 6. For 4 and 10 the distance decides: near the player 4
// becomes 10, and from afar 10 becomes 4. Priority 18 keeps its value and is reduced only in its
// far row.
INSTANTIATE_TEST_SUITE_P(
    Rows, SituationTest,
    ::testing::Values(SituationCase{3, true, false, 16, 0}, SituationCase{16, false, true, 3, 0},
                      SituationCase{1, false, false, 1, 0}, SituationCase{6, true, false, 17, 1},
                      SituationCase{6, true, true, 17, 0}, SituationCase{17, false, true, 6, 0},
                      SituationCase{4, true, true, 10, 0}, SituationCase{10, true, false, 4, 0},
                      SituationCase{19, false, false, 5, 0}, SituationCase{14, true, false, 19, 1},
                      SituationCase{12, false, false, 7, 0}, SituationCase{8, false, true, 13, 0},
                      SituationCase{20, false, true, 15, 0}, SituationCase{9, true, false, 20, 1},
                      SituationCase{11, true, false, 11, 0}, SituationCase{18, false, true, 18, 0},
                      SituationCase{18, false, false, 18, 1}, SituationCase{18, true, true, 18, 0},
                      SituationCase{21, true, false, 21, 0}, SituationCase{0, false, true, 0, 0},
                      SituationCase{24, true, false, 24, 0}),
    [](const ::testing::TestParamInfo<SituationCase>& i) {
      // Each row needs a unique test name, and priority, listener and distance together give one:
      // the fourth row is p6AtPlayerFar.
      return "p" + std::to_string(i.param.priority) + (i.param.atPlayer ? "AtPlayer" : "") +
             (i.param.near ? "Near" : "Far");
    });

TEST_F(SpeechHandlersTest, ADampenedSpeakerGetsOneStepLessButNotOnPriority21) {
  // Three units from the camera counts as near, so the reduction below comes from the dampening
  // and not from the distance.
  CEntity* s = Ped({6, false, nullptr, true}, {3.0f, 0.0f, 0.0f});
  SpeechRequest r = Ask(1);
  r.SetPriority(10);
  m_.ApplySituation(s, nullptr, &r);
  EXPECT_EQ(r.Reduction(), 1);
  // The same request is used again, so the second call must also clear the reduction left by the
  // first.
  r.SetPriority(21);
  m_.ApplySituation(s, nullptr, &r);
  EXPECT_EQ(r.Reduction(), 0);
}

TEST_F(SpeechHandlersTest, ThePlayersPriorityNeverEndsBelow22) {
  CEntity* player = Ped({13, false, nullptr, true});
  peds_.player = player;
  // For example, 5 ends as 22 while 25 stays 25. The player is marked as dampened too, which must
  // not reduce the priority.
  for (int32_t p = 0; p < 30; ++p) {
    SpeechRequest r = Ask(1);
    r.SetPriority(p);
    m_.ApplySituation(player, nullptr, &r);
    EXPECT_EQ(r.Priority(), p <= 22 ? 22 : p) << p;
    EXPECT_EQ(r.Reduction(), 0) << p;
  }
}

// --- bumps ---

struct BumpCase {
  bool speakerFemale;
  bool otherFemale;
  bool player;
  int32_t chance;
};

TEST_F(SpeechHandlersTest, ABumpCommentPassesItsChanceByTheTwoPedsSexes) {
  const BumpCase cases[] = {{false, false, false, 50},
                            {true, true, false, 25},
                            {true, false, false, 35},
                            {false, true, false, 5},
                            {true, true, true, 100}};
  for (const BumpCase& c : cases) {
    // The player's case is told by faction 13 alone here, as peds_.player is not set.
    CEntity* s = Ped({c.player ? 13 : 6, c.speakerFemale});
    CEntity* o = Ped({6, c.otherFemale}, {1.0f, 0.0f, 0.0f});
    int passed = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
      // Forgets the last comment; otherwise the 8 second wait for the same ped would refuse the
      // later seeds.
      ResetSpeechHandlerState();
      plat::CSRand(Spread(seed));
      // Repeats the handler's draw, scaled to 0 to 99. A rand() of 16384 gives 49, which passes a
      // chance of 50, while a chance of 100 passes every draw.
      const int32_t draw = static_cast<int32_t>(int64_t{plat::CRand()} * 99 / 32767);
      // Seeds again, so the handler receives the same number that the line above has just used up.
      plat::CSRand(Spread(seed));
      SpeechRequest r;
      const bool accepted = Run(se::kBumped, s, o, &r);
      EXPECT_EQ(accepted, draw < c.chance) << "seed " << seed << " chance " << c.chance;
      passed += accepted;
    }
    if (c.chance == 100) EXPECT_EQ(passed, 300);
  }
}

TEST_F(SpeechHandlersTest, TheSamePedMakesNoSecondBumpCommentWithin8sUnlessThePlayerIsInvolved) {
  for (bool player : {false, true}) {
    ResetSpeechHandlerState();
    CEntity* s = Ped({player ? 13 : 6});
    CEntity* o = Ped({6}, {1.0f, 0.0f, 0.0f});
    CFrameTimer::m_gameTimeMs = 100000;
    // Every draw passes: rand() of 0 for the chance.
    auto accepted = [&] {
      // Looks for a seed whose first number is below 300. That scales to 0, since 299 * 99 / 32767
      // is less than 1, and 0 passes each of the chances. A refusal then comes from the waiting
      // time and not from the draw.
      for (uint32_t seed = 1; seed < 5000; ++seed) {
        plat::CSRand(Spread(seed));
        if (plat::CRand() < 300) {
          plat::CSRand(Spread(seed));
          SpeechRequest r;
          return Run(se::kBumped, s, o, &r);
        }
      }
      return false;
    };
    EXPECT_TRUE(accepted());
    CFrameTimer::m_gameTimeMs += 7999;
    EXPECT_EQ(accepted(), player) << player;
    // For the ordinary ped this is 8001 ms after the accepted comment, which shows that the
    // refused try did not restart the wait.
    CFrameTimer::m_gameTimeMs += 2;
    EXPECT_TRUE(accepted());
  }
}

TEST_F(SpeechHandlersTest, ABumpWithoutABumpedEntityIsARudeBumpAtOnce) {
  CEntity* s = Ped({6});
  SpeechRequest r;
  // The generator is not seeded, because without a second ped the outcome does not hang on a draw.
  ASSERT_TRUE(Run(se::kBumped, s, nullptr, &r));
  EXPECT_EQ(r.Event(), se::kBumpRude);
  EXPECT_EQ(r.controlB & 0x02, 0x02);
  EXPECT_FALSE(Run(se::kBumped, nullptr, nullptr, &r));
}

// --- conversations ---

TEST_F(SpeechHandlersTest, AConversationContinuesWithTheReplyToItsPreviousLine) {
  // A reply is accepted only if the voice has lines for it, so every reply expected in the table
  // is given one.
  Speaks({se::kConversationGossipReply, se::kConversationContinuation,
          se::kConversationNegativeReply, se::kConversationPositiveReply,
          se::kConversationQuestionReply});
  // Gossip from a chapter's range and private gossip share one reply with plain gossip, and a line
  // that is itself a reply leads to kConversationContinuation.
  const std::pair<int32_t, int32_t> cases[] = {
      {se::kConversationGossip, se::kConversationGossipReply},
      {se::kConversationGossipChapter1 + 5, se::kConversationGossipReply},
      {se::kConversationGossipPrivate, se::kConversationGossipReply},
      {se::kConversationGossipReply, se::kConversationContinuation},
      {se::kConversationPositiveReply, se::kConversationContinuation},
      {se::kConversationNegativeStatement, se::kConversationNegativeReply},
      {se::kConversationPositivePersonal, se::kConversationPositiveReply},
      {se::kConversationQuestion, se::kConversationQuestionReply},
      {se::kConversationQuestionPrivate, se::kConversationQuestionReply},
  };
  CEntity* s = Ped({6});
  for (const auto& [previous, reply] : cases) {
    story_.previous = previous;
    SpeechRequest r;
    EXPECT_TRUE(Run(se::kConversationContinue, s, nullptr, &r)) << previous;
    EXPECT_EQ(r.Event(), reply) << previous;
    EXPECT_EQ(r.timeout, 12000);
  }
}

TEST_F(SpeechHandlersTest, APrivatePositiveLineOpensANewConversation) {
  const int32_t openers[] = {se::kConversationGossip, se::kConversationNegativeStatement,
                             se::kConversationNegativePersonal, se::kConversationQuestion,
                             se::kConversationPositivePersonal};
  Speaks(std::vector<int32_t>(std::begin(openers), std::end(openers)));
  story_.previous = se::kConversationPositivePrivate;
  CEntity* s = Ped({6});
  // The draw decides which opener is used, so the test tries 39 seeds and asks only that each
  // result is one of the five.
  for (uint32_t seed = 1; seed < 40; ++seed) {
    plat::CSRand(Spread(seed));
    SpeechRequest r;
    EXPECT_TRUE(Run(se::kConversationContinue, s, nullptr, &r));
    EXPECT_NE(std::find(std::begin(openers), std::end(openers), r.Event()), std::end(openers))
        << r.Event();
  }
}

TEST_F(SpeechHandlersTest, AReplyWithoutLinesIsRefusedAsContinue) {
  story_.previous = se::kConversationQuestion;
  SpeechRequest r;
  // Speaks was not called, so the reply to the question has no lines. The handler must then refuse
  // and put the asked event back.
  EXPECT_FALSE(Run(se::kConversationContinue, Ped({6}), nullptr, &r));
  EXPECT_EQ(r.Event(), se::kConversationContinue);
}

// --- announcements, clothes, refusals ---

TEST_F(SpeechHandlersTest, TheGeneralAnnouncementInTheAsylumIsAlwaysTheAsylumsOwn) {
  world_.area = 38;
  // Many seeds are tried to show that in this area the draw has no influence on the result.
  for (uint32_t seed = 1; seed < 30; ++seed) {
    plat::CSRand(Spread(seed));
    SpeechRequest r;
    ASSERT_TRUE(Run(se::kPaGeneral, nullptr, nullptr, &r));
    EXPECT_EQ(r.Event(), se::kAsylumPa);
    EXPECT_EQ(r.Voice(), 251);
    EXPECT_EQ(r.Priority(), 11);
  }
  world_.area = 0;
  // Outside the asylum the event varies with the draw, so the chapter's announcement only has to
  // turn up once in 59 seeds, while the voice is the same for each.
  bool chapter = false;
  for (uint32_t seed = 1; seed < 60; ++seed) {
    plat::CSRand(Spread(seed));
    SpeechRequest r;
    ASSERT_TRUE(Run(se::kPaGeneral, nullptr, nullptr, &r));
    EXPECT_EQ(r.Voice(), 59);
    chapter = chapter || r.Event() == se::kPaChapter1;
  }
  EXPECT_TRUE(chapter);
}

TEST_F(SpeechHandlersTest, AClothingCommentThatFallsBackToGreetOrTauntIsRefused) {
  CEntity* player = Ped({13});
  peds_.player = player;
  CEntity* s = Ped({6, false, player});
  for (int32_t event : {se::kGreetPlayerClothesLike, se::kTauntPlayerDislikeClothes}) {
    // Goes through the manager first, which must queue nothing, and then through the handler
    // alone, which must refuse.
    SpeechRequest r = m_.RequestSpeechEvent(s, player, event);
    EXPECT_EQ(r.Event(), event) << "the asked event is restored";
    EXPECT_EQ(m_.Library().QueuedCount(), 0);
    SpeechRequest direct;
    EXPECT_FALSE(Run(event, s, player, &direct));
  }
}

TEST_F(SpeechHandlersTest, HandlersThatCheckThePedRefuseAnythingElse) {
  // A building is a valid entity but no ped, so it gets past a mere null check and has to be
  // refused by the ped check itself.
  CBuilding building;
  for (int32_t event : {0, se::kGreet, se::kTaunt, se::kPain, se::kMissionFirst, se::kPlayerFirst,
                        se::kFight, se::kVictimized}) {
    SpeechRequest r;
    EXPECT_FALSE(Run(event, &building, nullptr, &r)) << event;
    EXPECT_FALSE(Run(event, nullptr, nullptr, &r)) << event;
  }
}

TEST_F(SpeechHandlersTest, ClassEventsBecomeTheirLessonsLines) {
  const std::pair<int32_t, int32_t> cases[] = {
      {se::kArt, se::kClassArt},         {se::kChem, se::kClassChem},
      {se::kEnglish, se::kClassEnglish}, {se::kPhotography, se::kClassPhoto},
      {se::kShopClass, se::kClassShop},  {se::kWrestling, se::kWrestling1}};
  // The voice has no lines in this test, so acceptance of a class event does not depend on them.
  CEntity* s = Ped({8});
  for (const auto& [asked, said] : cases) {
    SpeechRequest r;
    r.controlA = 0xFF;
    ASSERT_TRUE(Run(asked, s, nullptr, &r));
    EXPECT_EQ(r.Event(), said);
    EXPECT_EQ(r.Priority(), 24);
    EXPECT_EQ(r.controlA & 0x08, 0);
  }
}

TEST_F(SpeechHandlersTest, NarrationWaitsAMinuteAndKeepsOnlyTwoBitsOfB) {
  SpeechRequest r;
  ASSERT_TRUE(Run(se::kNarration, Ped({6}), nullptr, &r));
  EXPECT_EQ(r.timeout, 60000);
  // The mask 0x0A keeps the bits 0x08 and 0x02, and 0xF8 has only the first of them, so the result
  // must be exactly 0x08.
  EXPECT_EQ(r.controlB, 0xF8 & 0x0A);
  // Checks two bits at once: 0x20 must be set and 0x80 clear.
  EXPECT_EQ(r.controlA & 0xA0, 0x20);
  EXPECT_EQ(r.controlC & 0x02, 0);
}

TEST_F(SpeechHandlersTest, ThePlayersLockedRemarkWaitsFiveSeconds) {
  CEntity* player = Ped({13});
  peds_.player = player;
  CFrameTimer::m_gameTimeMs = 50000;
  SpeechRequest r;
  EXPECT_TRUE(Run(se::kPlayerLocked, player, nullptr, &r));
  CFrameTimer::m_gameTimeMs += 4999;
  EXPECT_FALSE(Run(se::kPlayerLocked, player, nullptr, &r));
  // Exactly 5000 ms after the accepted remark, so the limit itself is enough and the refused try
  // at 4999 ms did not restart the wait.
  CFrameTimer::m_gameTimeMs += 1;
  EXPECT_TRUE(Run(se::kPlayerLocked, player, nullptr, &r));
  EXPECT_EQ(r.controlA & 0x01, 0x01);
}

}  // namespace
