// The social and emotion tracks against a stand-in AI that writes down what
// it is asked, with a target, a best target and a player to pick from.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "acttree/controller/social_emotion_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "peds/ped.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"

namespace {
CPed* g_target = nullptr;
CPed* g_best = nullptr;
CPed* g_player = nullptr;
// Both AI and ped fakes write to this one log, so a test can check the order of calls as well as
// their content.
std::vector<std::string> g_calls;

// Null is tested first because an unset global is null too, and a missing ped would otherwise be
// reported as "target".
std::string Who(const CPed* p) {
  if (!p) return "none";
  if (p == g_target) return "target";
  if (p == g_best) return "best";
  if (p == g_player) return "player";
  return "other";
}

struct FakePeds : PedService {
  CPed* CurrentTargetPed(CPed*) override { return g_target; }
  CEntity* PedEntity(CPed* p) override { return p; }
  // The downcast relies on every entity in these tests being a CPed, as PedEntity hands them out.
  CPed* PedOf(CEntity* e) override { return static_cast<CPed*>(e); }
  CPed* BestTargetPed(CPed*) override { return g_best; }
  CPed* PlayerPed() override { return g_player; }
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  // With no player it returns false and leaves out untouched. Otherwise the position is fixed, and
  // its 2 is the number that shows up in the move log.
  bool PlayerPosition(CVector& out) override {
    if (!g_player) return false;
    out = CVector(1, 2, 3);
    return true;
  }
  // Speed and radius are multiplied by 10 and cut to whole numbers to keep the text short: a
  // radius of 0.3 is logged as 3. The call is logged whether or not a route exists.
  bool MoveTo(CPed*, const CVector& at, uint32_t flags, float speed, float radius) override {
    g_calls.push_back("move " + std::to_string(int(at.y)) + " " + std::to_string(flags) + " " +
                      std::to_string(int(speed * 10)) + " " + std::to_string(int(radius * 10)));
    return route;
  }
  int32_t RomanceMask(CPed*) override { return romance; }
  // Set 27 is the one set that is stored. Reading another gives -1, and writing another is
  // ignored, so a track using the wrong set would leave sweethearts unchanged.
  int32_t UnlockSet(int32_t set) override { return set == 27 ? sweethearts : -1; }
  void SetUnlockSet(int32_t set, int32_t value) override {
    if (set == 27) sweethearts = value;
  }
  PedActionRequests requests;
  bool route = true;
  int32_t romance = 0, sweethearts = 0;
};

// Turns each call into a short line of text. Boolean arguments add a word only when true, so an
// entry such as "emotion target 3" also proves that lock and keep were both false.
struct FakeSocialAI : AIService {
  void SetEmotionTowards(CPed*, CPed* t, int32_t e, bool lock, bool keep) override {
    g_calls.push_back("emotion " + Who(t) + " " + std::to_string(e) + (lock ? " lock" : "") +
                      (keep ? " keep" : ""));
  }
  void SetWantsToSocializeWith(CPed*, CPed* t, bool end, int32_t action, bool hostile) override {
    g_calls.push_back("wants " + Who(t) + " " + std::to_string(action) + (end ? " end" : "") +
                      (hostile ? " hostile" : ""));
  }
  void SetSocialWaitTime(CPed*, int32_t ms) override {
    g_calls.push_back("wait " + std::to_string(ms));
  }
  void StopSocializing(CPed*) override { g_calls.push_back("stop"); }
  void IncKissCount(CPed*) override { g_calls.push_back("kiss"); }
  // The comma logs the call before returning the prepared answer, so each Update leaves a trace
  // whichever way it goes.
  bool UpdateSocializing(CPed*) override { return g_calls.push_back("waiting"), waiting; }
  bool CompleteSocialAction(CPed*) override { return g_calls.push_back("completing"), running; }
  void BeginPlayerSocializing(CPed*, CPed* partner) override {
    g_calls.push_back("player talks to " + Who(partner));
  }
  void AddStimulusAt(int32_t type, CEntity*, CEntity*, const CVector&) override {
    g_calls.push_back("stimulus " + std::to_string(type));
  }
  int32_t GreetRequestSlot(CPed*) override { return greet; }
  void PlayerGreet(CPed*, CPed* partner) override {
    g_calls.push_back("player greets " + Who(partner));
  }
  bool waiting = true, running = false;
  // -1 stands for no greeting chosen, and GreetTrack then presses nothing.
  int32_t greet = -1;
};

class SocialEmotionTracksTest : public ::testing::Test {
 protected:
  // The log and the ped pointers are globals that outlast a fixture, so they are cleared here.
  // Otherwise one test could see another's calls, or point at peds that were members of a
  // destroyed fixture.
  void SetUp() override {
    g_calls.clear();
    g_target = g_best = g_player = nullptr;
    context.Ped = &ped;
  }
  FakePeds peds_;
  FakeSocialAI ai_;
  ScopedService<PedService> pedService_{&peds_};
  ScopedService<AIService> aiService_{&ai_};
  CPed ped, target, best, player;
  ActionContext context;
};

TEST_F(SocialEmotionTracksTest, EmotionsGoToTheTargetOrTheBestOrThePlayer) {
  // toPlayer both supplies a player and selects the player track. An emotion of -1 is a marker for
  // the row that runs the player track with no player, and it is not written to the image.
  struct Case {
    const char* name;
    bool hasTarget, hasBest, toPlayer;
    int32_t emotion;
    const char* want;
  };
  const Case cases[] = {
      {"the target first", true, true, false, 0, "emotion target 0"},
      {"else the best target", false, true, false, 7, "emotion best 7"},
      {"neither: nothing", false, false, false, 3, ""},
      {"the player", true, true, true, 8, "emotion player 8"},
      {"no player: nothing", true, true, false, -1, ""},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    g_target = c.hasTarget ? &target : nullptr;
    g_best = c.hasBest ? &best : nullptr;
    g_player = c.toPlayer ? &player : nullptr;
    bool started = false;
    if (c.toPlayer || c.emotion < 0) {
      SetEmotionTowardsPlayerTrack t;
      // Values go into the track's image at the field's own offset. The row marked -1 skips this
      // and runs on the default.
      if (c.emotion >= 0) t.Image().Set<int32_t>(offsetof(SocialIntTrackImage, value), c.emotion);
      started = t.Start(&context);
      EXPECT_FALSE(t.Update(0.02f)) << c.name;
    } else {
      SetEmotionTowardsTargetTrack t;
      t.Image().Set<int32_t>(offsetof(SocialIntTrackImage, value), c.emotion);
      started = t.Start(&context);
    }
    // Start reports true even when there was nobody to address. The empty log is what shows that
    // nothing was done.
    EXPECT_TRUE(started) << c.name;
    EXPECT_EQ(g_calls.empty() ? std::string() : g_calls[0], c.want) << c.name;
  }
}

TEST_F(SocialEmotionTracksTest, DefaultsAndTheOtherButtons) {
  g_target = &target;
  SetEmotionTowardsTargetTrack emotion;
  SetWantsToSocializeWithTargetTrack wants;
  SetSocialWaitTimeTrack wait;
  StopSocializingTrack stop;
  IncKissCountTrack kiss;
  EXPECT_EQ(emotion.Image().Size(), 32u);
  EXPECT_EQ(wants.Image().Size(), 40u);
  EXPECT_EQ(stop.Image().Size(), 28u);
  EXPECT_TRUE(emotion.Start(&context));
  // The track is started twice. This first run logs the default action 25, with neither "end" nor
  // "hostile".
  EXPECT_TRUE(wants.Start(&context));
  // The same track is changed and started again. The flags appear as "end" and "hostile" and the
  // response as 7, so Start reads the image anew each time.
  wants.Image().Set<uint8_t>(offsetof(SetWantsToSocializeWithTargetTrackImage, stopCurrent), 1);
  wants.Image().Set<int32_t>(offsetof(SetWantsToSocializeWithTargetTrackImage, response), 7);
  wants.Image().Set<uint8_t>(offsetof(SetWantsToSocializeWithTargetTrackImage, hostile), 1);
  EXPECT_TRUE(wants.Start(&context));
  // Nothing is written to this image, so the 2000 in the log is the track's default.
  EXPECT_TRUE(wait.Start(&context));
  EXPECT_TRUE(stop.Start(&context));
  EXPECT_TRUE(kiss.Start(&context));
  const std::vector<std::string> want = {"emotion target 3",
                                         "wants target 25",
                                         "wants target 7 end hostile",
                                         "wait 2000",
                                         "stop",
                                         "kiss"};
  EXPECT_EQ(g_calls, want);
}

// Each track's Update hands back the AI's answer: socialize runs until waiting turns false, and
// complete stops at once because running is false from the start. The log holds three entries for
// three updates, so Start itself asks nothing.
TEST_F(SocialEmotionTracksTest, TheExchangeTracksRunWhileTheRecordSays) {
  SocializeTrack socialize;
  SocializeActionCompleteTrack complete;
  EXPECT_FALSE(socialize.KeepAlive());
  EXPECT_TRUE(socialize.Start(&context));
  EXPECT_TRUE(socialize.Update(0.02f));
  ai_.waiting = false;
  EXPECT_FALSE(socialize.Update(0.02f));
  EXPECT_TRUE(complete.Start(&context));
  EXPECT_FALSE(complete.Update(0.02f));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"waiting", "waiting", "completing"}));
}

TEST_F(SocialEmotionTracksTest, ThePlayerTalksToItsPickOrItsTargetAtTheEnd) {
  // Left at its defaults the track does not hold the node: Update is false straight away. End
  // still starts the player's conversation, and no stimulus is logged.
  PlayerSocializingTrack alone;
  EXPECT_EQ(alone.Image().Size(), 40u);
  EXPECT_TRUE(alone.Start(&context));
  EXPECT_FALSE(alone.Update(0.02f));
  EXPECT_TRUE(alone.End());
  g_target = &target;
  PlayerSocializingTrack withPartner;
  // With the partner flag set, Update keeps returning true and End does the work. It talks to the
  // current target first and then raises stimulus 10. Start and Update leave the log empty.
  withPartner.Image().Set<uint8_t>(offsetof(PlayerSocializingTrackImage, withPartner), 1);
  withPartner.Image().Set<int32_t>(offsetof(PlayerSocializingTrackImage, stimulus), 10);
  EXPECT_TRUE(withPartner.Start(&context));
  EXPECT_TRUE(withPartner.Update(0.02f));
  EXPECT_TRUE(withPartner.End());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"player talks to none", "player talks to target",
                                               "stimulus 10"}));
}

TEST_F(SocialEmotionTracksTest, EndingOnTheGreetingIsThePlayerGreetingThePed) {
  struct Case {
    const char* name;
    bool partner;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"a partner is greeted", true, {"player greets target"}},
      {"no partner: the player picks its own", false, {"player talks to none"}},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    g_target = c.partner ? &target : nullptr;
    PlayerSocializingTrack track;
    track.Image().Set<uint8_t>(offsetof(PlayerSocializingTrackImage, withPartner), 1);
    // The value 56 switches End to the greeting. With a target the log is just "player greets
    // target", so no conversation starts and no stimulus 56 is raised. Without one it falls back
    // to the player's own pick.
    track.Image().Set<int32_t>(offsetof(PlayerSocializingTrackImage, stimulus), 56);
    EXPECT_TRUE(track.Start(&context));
    EXPECT_TRUE(track.End());
    EXPECT_EQ(g_calls, c.want) << c.name;
  }
}

}  // namespace

TEST_F(SocialEmotionTracksTest, GreetPressesItsChoiceWhileTheNodeRuns) {
  GreetTrack greet;
  EXPECT_EQ(greet.Image().Size(), 28u);
  EXPECT_TRUE(greet.KeepAlive());
  ASSERT_TRUE(greet.Start(&context));
  // The slot is still -1 here. The track keeps running but leaves the ped's requests alone.
  EXPECT_TRUE(greet.Update(0.02f));
  EXPECT_FALSE(peds_.requests.IsActionRequestPressed(10));
  // The choice changes while the track runs, and the next Update presses 11. The slot is therefore
  // asked for on each update and not fixed at Start.
  ai_.greet = 11;
  EXPECT_TRUE(greet.Update(0.02f));
  EXPECT_TRUE(peds_.requests.IsActionRequestPressed(11));
  EXPECT_FALSE(peds_.requests.IsActionRequestPressed(10));
}

TEST_F(SocialEmotionTracksTest, TheTeacherWalksToThePlayerWhileAWayExists) {
  TeacherTrack teacher;
  EXPECT_TRUE(teacher.KeepAlive());
  ASSERT_TRUE(teacher.Start(&context));
  EXPECT_FALSE(teacher.Update(0.02f));  // no player
  g_player = &player;
  EXPECT_TRUE(teacher.Update(0.02f));
  // The player stands at (1, 2, 3), so the 2 is its y. After it come the flags 26, the speed 1.0
  // as 10 and the radius 0.3 as 3. The update without a player logged nothing.
  EXPECT_EQ(g_calls, std::vector<std::string>({"move 2 26 10 3"}));
  // The same player is still there, but MoveTo now fails, and that alone ends the track.
  peds_.route = false;
  EXPECT_FALSE(teacher.Update(0.02f));
}

TEST_F(SocialEmotionTracksTest, TheStanceGoesToTheNamedParticipantOrFails) {
  // Accepts participant 1 and refuses the rest, and logs each attempt before answering, so the
  // refused call is seen too.
  struct FakeStory : StoryService {
    bool SetConversationStance(int32_t index, int32_t status, int32_t mood) override {
      g_calls.push_back("stance " + std::to_string(index) + " " + std::to_string(status) + " " +
                        std::to_string(mood));
      return index == 1;
    }
  } story;
  ScopedService<StoryService> storyService{&story};
  using I = PedSetConversationStanceTrackImage;
  PedSetConversationStanceTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  // An untouched image asks for participant 0, status 0 and mood 2. Start passes the story's
  // refusal on as false.
  EXPECT_FALSE(t.Start(&context)) << "participant 0 is nobody here";
  t.Image().Set<int32_t>(offsetof(I, participant), 1);
  t.Image().Set<int32_t>(offsetof(I, status), 3);
  EXPECT_TRUE(t.Start(&context));
  EXPECT_EQ(g_calls, std::vector<std::string>({"stance 0 0 2", "stance 1 3 2"}));
}

// Set 27 is treated as a bit mask with one bit per candidate. It starts at 0x10 so the test can
// see that another candidate's bit survives both registering and unregistering.
TEST_F(SocialEmotionTracksTest, ASweetheartsBitIsSetOnceAndClearedAlone) {
  using I = RegisterAsGirlfriendTrackImage;
  RegisterAsGirlfriendTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  peds_.sweethearts = 0x10;
  EXPECT_TRUE(t.Start(&context)) << "no candidate: nothing, and still true";
  EXPECT_EQ(peds_.sweethearts, 0x10);
  peds_.romance = 0x4;
  EXPECT_TRUE(t.Start(&context));
  // The repeat shows the bit is merged and not added: 0x10 with 0x4 stays 0x14, where adding twice
  // would give 0x18.
  EXPECT_TRUE(t.Start(&context));
  EXPECT_EQ(peds_.sweethearts, 0x14);
  // The same track now removes its candidate. From 0x14 only 0x4 is taken away, which leaves the
  // 0x10 that was there before.
  t.Image().Set<uint8_t>(offsetof(I, unregister), 1);
  EXPECT_TRUE(t.Start(&context));
  EXPECT_EQ(peds_.sweethearts, 0x10);
  // A context without a ped is accepted, and Start still returns true, as it does when there is no
  // candidate.
  context.Ped = nullptr;
  EXPECT_TRUE(t.Start(&context));
}
