// Play-on-target, door-execute and cutscene-object tracks, through the peds'
// and the story's answers a test gives.
#include <gtest/gtest.h>

#include "acttree/registered_kinds.h"
#include "controller_test_support.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"

namespace {
HashID K(const char* s) { return ComputeNameHash(s); }

CPed* g_partner = nullptr;
std::vector<std::string> g_calls;
HashID g_doorKey = 0;
bool g_hasDoor = false;
int g_model = 0;

// The real peds, with the partner, its lead and the door the test sets.
struct PartnerPeds : PedProvider {
  CPed* GrapplePartner(CPed*) override { return g_partner; }
  // Records the call with both flags as digits, so "lead 11" means that the lead was taken with
  // lead and sound both true.
  void TakeGrappleLead(CPed*, bool lead, bool sound) override {
    g_calls.push_back(std::string("lead ") + (lead ? "1" : "0") + (sound ? "1" : "0"));
  }
  // The key is written even when there is no door. The row with no door but the key "Swing" thus
  // checks that the track obeys the returned flag and doesn't just look up the key.
  bool DoorActionKey(CPed*, HashID* key) override {
    *key = g_doorKey;
    return g_hasDoor;
  }
};
struct CutsceneObjects : StoryService {
  // The Bell is found by its plain key and the Gate only by its second key, the hash of "Gate_W".
  // A track that passed just the plain name would get null for the Gate.
  void* CutsceneObjectModel(HashID key, HashID winter) override {
    return key == ComputeNameHash("Bell") || winter == ComputeNameHash("Gate_W") ? &g_model
                                                                                 : nullptr;
  }
};

class PartnerDoorTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    LogTrack::Register();
    LogTrack::log.clear();
    LogTrack::actions.clear();
    g_calls.clear();
    g_partner = nullptr;
    g_hasDoor = false;
    // Ties each ped to its own context and controller in both directions. The track is given only
    // a ped, so the partner's controller has to be reachable from that ped through its context.
    for (auto* p : {&ped, &other}) {
      auto* c = p == &ped ? &context : &otherContext;
      auto* k = p == &ped ? &controller : &otherController;
      p->context = c;
      c->Ped = p;
      k->BindContext(c);
    }

    ActTreeWriter w;
    const int onTarget = w.AddTemplate("PlayOnTarget", {ActPatch::Text(32, "/Global/P/Grab")});
    const int door = w.AddTemplate("ExecuteDoor", {});
    const int bell = w.AddTemplate(
        "NISobject", {ActPatch::Text(32, "/Global/P/Grab"), ActPatch::Text(40, "Bell")});
    const int gate = w.AddTemplate(
        "NISobject", {ActPatch::Text(32, "/Global/P/Grab"), ActPatch::Text(40, "Gate")});
    const int keep = AddLogTrack(&w, 20, true, 0.0f, -1.0f, -1);
    const int grab = AddLogTrack(&w, 10, true, 0.0f, -1.0f, -1);
    w.SetRoot(ActNodeSpec::Bank("P")
                  .Add(ActNodeSpec::Leaf("Hold").Plays(onTarget).Plays(keep))
                  .Add(ActNodeSpec::Leaf("Open").Plays(door).Plays(keep))
                  .Add(ActNodeSpec::Leaf("Bell").Plays(bell))
                  .Add(ActNodeSpec::Leaf("Gate").Plays(gate))
                  .Add(ActNodeSpec::Leaf("Grab").Plays(grab)));
    ASSERT_NE(Load(w.Build()), nullptr);
    // The door's nodes form a second tree, loaded on its own. Swing is the leaf a matching door
    // key selects and Default is the one used when the key names no leaf there.
    ActTreeWriter d;
    const int swing = AddLogTrack(&d, 30, false, 0.0f, -1.0f, -1);
    const int plain = AddLogTrack(&d, 31, false, 0.0f, -1.0f, -1);
    d.SetRoot(ActNodeSpec::Bank("Door").Add(ActNodeSpec::Bank("Door_Cameras")
                                                .Add(ActNodeSpec::Leaf("Swing").Plays(swing))
                                                .Add(ActNodeSpec::Leaf("Default").Plays(plain))));
    ASSERT_NE(Load(d.Build()), nullptr);
  }
  void TearDown() override {
    // The controllers are emptied before the base class tears down, while the trees and services
    // that their running tracks may use are still in place.
    controller.Reset();
    otherController.Reset();
    ActTreeTest::TearDown();
  }
  bool Active(ActionController& k, uint32_t id) {
    // Walks the active tracks until the first null. Tracks of other kinds run beside the log
    // tracks and have no id, so the cast skips them.
    for (int i = 0; k.GetActiveTrack(i); ++i) {
      auto* t = dynamic_cast<LogTrack*>(k.GetActiveTrack(i));
      if (t && t->Id() == id) return true;
    }
    return false;
  }

  // Each provider is declared before the guard that installs it. Members are destroyed in reverse
  // order, so the guard lets go of the provider before the provider itself is gone.
  PartnerPeds partnerPeds_;
  ScopedService<PedService> peds_{&partnerPeds_};
  CutsceneObjects objects_;
  ScopedService<StoryService> story_{&objects_};
  CPed ped, other;
  ActionContext context, otherContext;
  ActionController controller, otherController;
};
}  // namespace

TEST_F(PartnerDoorTest, PlayOnTargetHandsTheNodeToThePartner) {
  controller.PlayNode(FindActionNode("/Global/P/Hold", nullptr));
  controller.Update(0.05f);  // no partner: nothing happens
  EXPECT_EQ(otherController.CurrentNode, nullptr);
  EXPECT_TRUE(g_calls.empty());

  // The node is already playing and its track has run without a partner, so the controller is
  // reset to make the track start again now that there is one.
  controller.Reset();
  g_partner = &other;
  context.SetRootNode(FindActionNode("/Global/P", nullptr));
  controller.PlayNode(FindActionNode("/Global/P/Hold", nullptr));
  controller.Update(0.05f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"lead 11"}));
  ASSERT_NE(otherController.CurrentNode, nullptr);
  EXPECT_EQ(otherController.CurrentNode->NameKey(), K("Grab"));
  EXPECT_TRUE(Active(otherController, 10));  // started at once
  // The partner runs a node from the other ped's tree, so that tree's key has been pushed on the
  // partner's stack, at depth 1.
  EXPECT_EQ(otherContext.TreeDepth, 1);
  EXPECT_EQ(otherContext.TreeStack[1], context.CurrentTreeKey());
}

TEST_F(PartnerDoorTest, ExecuteDoorMergesTheDoorsNodeOrTheDefault) {
  struct Case {
    bool hasDoor;
    const char* key;
    int expectedTrack;  // 0 = none
  } cases[] = {{true, "Swing", 30}, {true, "Squeak", 31}, {false, "Swing", 0}};
  for (const Case& c : cases) {
    g_hasDoor = c.hasDoor;
    g_doorKey = K(c.key);
    controller.PlayNode(FindActionNode("/Global/P/Open", nullptr));
    // Called only for its side effect: Joined empties the log as it returns it, so what the next
    // call returns comes from this row's update alone.
    LogTrack::Joined();
    controller.Update(0.05f);
    const std::string log = LogTrack::Joined();
    if (c.expectedTrack)
      EXPECT_NE(log.find("S" + std::to_string(c.expectedTrack)), std::string::npos) << c.key << log;
    else
      EXPECT_EQ(log.find("S3"), std::string::npos) << log;
    controller.Reset();
  }
}

TEST_F(PartnerDoorTest, CutsceneObjectRunsItsNodeOnTheObjectsModel) {
  for (const char* node : {"/Global/P/Bell", "/Global/P/Gate"}) {
    controller.PlayNode(FindActionNode(node, nullptr));
    // Starts the tracks due at time 0 without running an update, so the nested context and node
    // are checked as the track's start left them.
    controller.StartDueTracks(0.0f, false);
    auto* nis = dynamic_cast<NISobjectTrack*>(controller.GetActiveTrack(0));
    ASSERT_NE(nis, nullptr);
    EXPECT_EQ(nis->NestedContext().Model, &g_model) << node;
    ASSERT_NE(nis->Nested().CurrentNode, nullptr);
    EXPECT_EQ(nis->Nested().CurrentNode->NameKey(), K("Grab"));
    EXPECT_TRUE(controller.Update(0.05f));  // the track keeps the node alive
    EXPECT_TRUE(Active(nis->Nested(), 10));
    // Stopping the outer controller must also end the nested one. The "E10" in the log is the
    // nested track's end, and reading the log empties it for the next node.
    controller.Stop();
    EXPECT_EQ(LogTrack::Joined().find("E10") != std::string::npos, true);
  }
}
