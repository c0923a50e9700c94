// The streamed reaction groups a ped in an exchange chooses, holds and lets go.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ai/social/ped_emotions.h"
#include "ai/social/social_tables.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/animation_service.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {
using namespace social;

// FixedDraw is a plain function and can't reach the fixture, so the value it returns is kept at
// file level.
int32_t g_draw = 0;
int32_t FixedDraw() { return g_draw; }

// Every group the ped asks for exists; the names in `resident` are loaded.
struct Groups : AnimationService {
  // Ids are given out from 0 in the order names are first asked for, and a name keeps its id on
  // later calls. A missing name returns -1 and leaves *resident unwritten.
  int32_t FindAnimGroup(CPed*, const char* name, bool* resident) override {
    if (missing.count(name)) return -1;
    auto [it, added] = ids.emplace(name, static_cast<int32_t>(ids.size()));
    if (resident) *resident = loaded.count(name) != 0;
    return it->second;
  }
  void HoldAnimGroup(CPed*, int32_t group) override { held.push_back(group); }
  void RequestAnimGroup(CPed*, int32_t group, int32_t) override { requested.push_back(group); }
  std::map<std::string, int32_t> ids;
  std::map<std::string, bool> loaded, missing;
  // Only the ids are noted, once per call, so a group asked for twice is listed twice.
  std::vector<int32_t> held, requested;
};

class SocialAnimsTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    SetSocialRandom(FixedDraw);
    // Makes ten models, 60 to 69, two for each body size with the male first. Sized relies on this
    // order: a fat female is 60 + 3 * 2 + 1 = 67.
    int32_t id = kFirstModel;
    for (int32_t size = 0; size < 5; ++size)
      for (int32_t female = 0; female < 2; ++female) {
        CPedModelInfo* m = CModelInfo::AddPedModel(id++, "social", false);
        ASSERT_NE(m, nullptr);
        m->SetBodySize(size);
        m->sexFlag = female ? 1 : 0;
      }
  }
  // The random hook is taken out and the emotion records released while their peds still exist.
  // The global player pointer is cleared before the player is deleted, so nothing can reach a dead
  // player.
  void TearDown() override {
    SetSocialRandom(nullptr);
    ReleaseAllPedEmotions();
    PedServices().spawnedPlayer = nullptr;
    delete player_;
    player_ = nullptr;
    AiWorldTest::TearDown();
  }
  // A ped of the size class (0 Small .. 4 Huge) and sex.
  CPed* Sized(int32_t size, bool female, int32_t faction = 6) {
    CPed* p = MakePed(CVector(0, 0, 0), 0.0f, faction);
    p->modelIndex = kFirstModel + size * 2 + (female ? 1 : 0);
    return p;
  }
  // Made on the first call and reused after that, so a test that never asks for the player runs
  // without one.
  CPlayerPed* Player() {
    if (!player_) {
      player_ = new CPlayerPed;
      player_->facts.Faction = kFactionPlayer1;
      PedServices().spawnedPlayer = player_;
    }
    return player_;
  }
  static constexpr int32_t kFirstModel = 60;
  CPlayerPed* player_ = nullptr;
  Groups groups_;
  ScopedService<AnimationService> anim_{&groups_};
};

TEST_F(SocialAnimsTest, TheHumiliationFitsTheSizesAndFollowsOneAlreadyPlaying) {
  // One row: the ped's size, whether it is alone, who the partner is, the random draw and the
  // group index expected, with -1 for none. For the huge ped alone the draws 0, 15000 and 30000
  // pick 10, 11 and 12. The partner's size counts only when the partner is not the player.
  struct Case {
    const char* name;
    int32_t size;
    bool alone, withPlayer;
    int32_t partnerSize;
    int32_t draw;
    int32_t want;
  };
  const Case cases[] = {
      {"huge alone, low draw", 4, true, true, 0, 0, 10},
      {"huge alone, middle draw", 4, true, true, 0, 15000, 11},
      {"huge alone, high draw", 4, true, true, 0, 30000, 12},
      {"small alone, high draw", 0, true, true, 0, 30000, 9},
      {"fat alone, low draw", 3, true, true, 0, 0, 3},
      {"medium against the player", 1, false, true, 0, 0, 17},
      {"huge against the player", 4, false, true, 0, 0, 14},
      {"small against the player: none", 0, false, true, 0, 0, -1},
      {"medium against a small ped", 1, false, false, 0, 0, 16},
      {"large against a fat ped", 2, false, false, 3, 0, 20},
      {"huge against a large ped", 4, false, false, 2, 0, 15},
      {"huge against a huge ped: none", 4, false, false, 4, 0, -1},
      {"alone with a ped: none", 1, true, false, 1, 0, -1},
  };
  for (const Case& c : cases) {
    g_draw = c.draw;
    CPedEmotions* e = GetPedEmotions(Sized(c.size, false));
    CPed* partner = c.withPlayer ? static_cast<CPed*>(Player()) : Sized(c.partnerSize, false);
    e->ChooseHumiliationAnim(c.alone, partner);
    EXPECT_EQ(e->humiliationIndex, c.want) << c.name;
    EXPECT_EQ(e->Facts()->HumiliationGroup, c.want) << c.name;
    // The group must be let go before the next row, since a ped humiliated alone can take up one
    // that is still playing, as the end of this test shows.
    e->StopHumiliation();
  }
  // A second huge ped humiliated alone takes up the group another plays.
  CPedEmotions* first = GetPedEmotions(Sized(4, false));
  first->StartHumiliation(11);
  // A draw of 0 would give a huge ped group 10, as the first row shows, so a result of 11 can only
  // come from the group the first ped is playing.
  g_draw = 0;
  CPedEmotions* second = GetPedEmotions(Sized(4, false));
  second->ChooseHumiliationAnim(true, Player());
  EXPECT_EQ(second->humiliationIndex, 11);
}

TEST_F(SocialAnimsTest, TheSpeechGroupFitsTheSocialTypeAndTheEmotion) {
  // One row: the ped's size, sex and faction, the emotion it speaks with, and the speech group
  // index expected when it faces the player.
  struct Case {
    const char* name;
    int32_t size;
    bool female;
    int32_t faction, emotion;
    int32_t want;
  };
  const Case cases[] = {
      {"a ZELKO type, dismissive: SZELK_F", 1, false, kFactionZelko, kDismissive, 5},
      {"a ZELKO type, annoyed: SZELK_U", 1, false, kFactionZelko, kAnnoyed, 7},
      {"a fat ped, very friendly", 3, false, 6, kVFriendly, 22},
      {"a girl, scared", 1, true, 6, kScared, 16},
      {"anyone else, aggressive", 1, false, 6, kAggressive, 9},
  };
  for (const Case& c : cases) {
    CPedEmotions* e = GetPedEmotions(Sized(c.size, c.female, c.faction));
    e->ChooseSpeechAnim(c.emotion, Player());
    EXPECT_EQ(e->speechIndex, c.want) << c.name;
  }
  // Only towards the player, and only while none is chosen.
  CPedEmotions* e = GetPedEmotions(Sized(1, false));
  // The partner is another ped, so no group is chosen and the index stays -1, which leaves it free
  // for the next call.
  e->ChooseSpeechAnim(kFriendly, Sized(1, false));
  EXPECT_EQ(e->speechIndex, -1);
  e->ChooseSpeechAnim(kFriendly, Player());
  // An aggressive ped of this kind would get 9, as the table shows; the 10 from the friendly call
  // stays because a group is already chosen.
  e->ChooseSpeechAnim(kAggressive, Player());
  EXPECT_EQ(e->speechIndex, 10);
}

TEST_F(SocialAnimsTest, AFatPedIsKissedWithKissF) {
  CPedEmotions* fat = GetPedEmotions(Sized(3, true));
  fat->ChooseKissAnim();
  EXPECT_EQ(fat->kissIndex, 5);
  CPedEmotions* medium = GetPedEmotions(Sized(1, true));
  medium->ChooseKissAnim();
  EXPECT_EQ(medium->kissIndex, 0) << "no art class passed";
}

TEST_F(SocialAnimsTest, GroupsAreHeldWhenLoadedAskedForWhenNotAndLetGoAtTheEnd) {
  CPed* ped = Sized(1, false);
  CPedEmotions* e = GetPedEmotions(ped);
  // A missing speech group is not started; a missing humiliation is still recorded.
  groups_.missing["SGEN_F"] = true;
  groups_.missing["HUMIL_5-8VPLY"] = true;
  e->StartSpeechAnim(10);
  EXPECT_EQ(e->speechIndex, -1);
  e->StartHumiliation(17);
  EXPECT_EQ(e->humiliationIndex, 17);
  e->StopHumiliation();
  groups_.missing.clear();

  // Not loaded: a humiliation waits for the frame's update to ask, speech asks at once.
  e->StartHumiliation(0);
  EXPECT_TRUE(groups_.requested.empty());
  e->StartSpeechAnim(10);
  EXPECT_EQ(groups_.requested.size(), 1u);
  // The update asks for both groups, the waiting humiliation and the speech group that is still
  // not loaded, which takes the count from one to three.
  e->UpdateSocialAnims();
  EXPECT_EQ(groups_.requested.size(), 3u);
  // Loaded: held in the ped's slots, and dropped when the exchange ends.
  groups_.loaded["HUMIL_5-8_A"] = groups_.loaded["SGEN_F"] = true;
  e->UpdateSocialAnims();
  EXPECT_EQ(groups_.held.size(), 2u);
  const int32_t humil = groups_.ids["HUMIL_5-8_A"];
  // The fake only notes a hold and never touches the ped, so the reference is put into the ped's
  // slots by hand for StopSocializing to drop.
  ped->AddAnimGroupRef(humil);
  e->socialActive = 1;
  e->socialTarget.Set(Player()->AsEntity());
  e->StopSocializing();
  EXPECT_EQ(e->humiliationIndex, -1);
  EXPECT_EQ(e->speechIndex, -1);
  // The slots are searched as a whole, since the place the reference took is not fixed by the
  // test.
  for (const PedAnimGroupSlot& s : ped->animGroupSlots) EXPECT_NE(s.id, humil);
}

}  // namespace
