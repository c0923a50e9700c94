/*
 * Drives keyframe clips through a manager and checks the poses and states that come out. A clip
 * holds interpolators with tags naming their targets; adding it to a manager binds those tags to
 * nodes under the manager's root, activating it gives it a share in the blend, and updating the
 * root moves the nodes. Playback counts from the first update after an activation, so many checks
 * make one update to start the clock before they measure. The later tests take clips through
 * saving, loading, cloning and older file formats.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/ni_animation_key.h"
#include "engine/animation/ni_controller_manager.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/animation/ni_key_data.h"
#include "engine/animation/ni_transform_controller.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tests/support/log_lines.h"
#include "tools/lib/nif_bytes_builder.h"
#include "tools/lib/scene_bytes.h"
#include "tools/lib/sequence_scene.h"

namespace {

using Seq = NiControllerSequence;

class ControllerSequenceTest : public EngineTest {};

// The node comes back with nothing holding it yet, so the caller attaches it to a parent or puts
// it in a NiPointer.
NiNode* Named(const char* name) {
  auto* n = new NiNode;
  n->SetName(name);
  return n;
}

// Linear x translation from x0 at key time 0 to x1 at key time 1.
NiInterpolator* Slide(float x0, float x1) {
  // The row allocates the array and gives the key size. NewArray returns a base-class pointer, so
  // keys[1] would step by the base size; NiKeyAt steps by KeySize.
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::POS, NiKeyType::LINEAR);
  NiKey* keys = row.NewArray(2);
  for (uint32_t i = 0; i < 2; ++i) {
    auto* k = NiKeyAt<NiPosKey>(keys, i, row.KeySize);
    k->m_fTime = float(i);
    k->m_kValue = NiPoint3(i ? x1 : x0, 0, 0);
  }
  auto* data = new NiTransformData;
  data->ReplacePosKeys(keys, 2, NiKeyType::LINEAR);
  return new NiTransformInterpolator(data);
}

Seq::ItemTag Tag(const char* object) {
  Seq::ItemTag tag;
  tag.m_kAVObjectName = object;
  tag.m_kCtlrType = "NiTransformController";
  return tag;
}

// One clip moving each named object from x0 to x1 over key times 0..1.
Seq* Clip(const char* name, float x0, float x1, uint32_t cycle = Seq::LOOP,
          std::vector<const char*> objects = {"bone"}) {
  // Room for two items, so a clip with one object keeps an empty slot; tests that look at the
  // items have to allow for it.
  auto* s = new Seq(NiFixedString(name), 2, 2);
  for (const char* o : objects) s->AddInterpolator(Slide(x0, x1), Tag(o));
  s->SetKeyTimes(0, 1);
  s->SetCycleType(cycle);
  return s;
}

// A root with one bone, and a manager created on that root. The root holds both, so plain pointers
// are enough for them while the rig lives.
struct Rig {
  NiPointer<NiNode> root = Named("root");
  NiNode* bone = Named("bone");
  NiControllerManager* manager = nullptr;
  Rig() {
    root->AttachChild(bone);
    manager = new NiControllerManager(root);
  }
  // Updating the root runs the manager, which writes the blended pose into the bone before it is
  // read.
  float X(float time) {
    root->Update(time);
    return bone->GetTranslate().x;
  }
};

// The array passes to the extra data, which in turn has no holder until SetTextKeys takes it.
NiTextKeyExtraData* Keys(std::initializer_list<std::pair<float, const char*>> keys) {
  auto* data = new NiTextKeyExtraData;
  auto* array = new NiTextKey[keys.size()];
  uint32_t i = 0;
  for (const auto& [time, text] : keys) {
    array[i].m_fTime = time;
    array[i++].m_kText = text;
  }
  data->ReplaceKeys(array, uint32_t(keys.size()));
  return data;
}

TEST_F(ControllerSequenceTest, LocalTimeMapsToKeyTime) {
  struct Case {
    const char* name;
    uint32_t cycle;
    float begin, end, local, key;
  };
  // A looped time wraps by whole lengths of the range: 3 - 2 = 1, and 0.5 in 1..3 becomes 2.5. The
  // end itself does not wrap, so 2 stays 2 while 4 becomes 0. A range of one instant has no length
  // to wrap by and gives its begin. Reverse gives the end when past it, as clamp does.
  const Case cases[] = {
      {"loop inside", Seq::LOOP, 0, 2, 1, 1},
      {"loop at the end", Seq::LOOP, 0, 2, 2, 2},
      {"loop wraps", Seq::LOOP, 0, 2, 3, 1},
      {"loop wraps to begin", Seq::LOOP, 0, 2, 4, 0},
      {"loop before begin", Seq::LOOP, 1, 3, 0.5f, 2.5f},
      {"clamp past end", Seq::CLAMP, 0, 2, 3, 2},
      {"clamp before", Seq::CLAMP, 0, 2, -1, 0},
      {"reverse clamps", Seq::REVERSE, 0, 2, 5, 2},
      {"one instant", Seq::LOOP, 1, 1, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NiPointer<Seq> s = new Seq;
    s->SetCycleType(c.cycle);
    s->SetKeyTimes(c.begin, c.end);
    EXPECT_FLOAT_EQ(s->ComputeSequenceTime(c.local, false), c.key);
    EXPECT_EQ(s->GetLastTime(), Seq::UNSET);  // asked without remembering
  }
  // A frequency change continues from the current key time without a jump.
  NiPointer<Seq> s = new Seq;
  s->SetCycleType(Seq::CLAMP);
  s->SetKeyTimes(0, 10);
  s->SetFrequency(2);
  // Passing true stores the time, and the next call advances from there. At frequency 2 the key
  // time reaches 4 at local time 2; after the change one more unit adds 1 and gives 5, where time
  // times frequency would give 3.
  EXPECT_FLOAT_EQ(s->ComputeSequenceTime(1, true), 2);
  EXPECT_FLOAT_EQ(s->ComputeSequenceTime(2, true), 4);
  s->SetFrequency(1);
  EXPECT_FLOAT_EQ(s->ComputeSequenceTime(3, true), 5);
}

TEST_F(ControllerSequenceTest, SequenceBlendedIntoAnotherGivesPosesAtChosenTimes) {
  // A slides 0..10 in a loop; at 0.5 it is handed over to B over one
  // second, either by a cross-fade (B fixed at 100) or a blend from A's pose
  // (B slides 20..30, starting at key time 0.5). A transition counts from the
  // first update after it was asked for.
  struct Row {
    float time, crossFade, fromPose;
  };
  // Both transitions are asked for after the sample at 0.5 and start at 0.75. Half way, at 1.25,
  // the cross-fade has A wrapped to 2.5 and gives (2.5 + 100) / 2 = 51.25. The blend from the pose
  // holds A's 5 and B's key time 0.5, value 25, giving 15; B starts to move when the blend ends at
  // 1.75, so at 2 it is at key time 0.75 and 27.5.
  const Row rows[] = {
      {0.0f, 0, 0},        {0.25f, 2.5f, 2.5f}, {0.5f, 5, 5},       {0.75f, 7.5f, 5},
      {1.25f, 51.25f, 15}, {1.75f, 100, 25},    {2.0f, 100, 27.5f},
  };
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode ? "blend from pose" : "cross-fade");
    Rig rig;
    NiPointer<Seq> a = Clip("A", 0, 10);
    NiPointer<Seq> b = mode ? Clip("B", 20, 30, Seq::CLAMP) : Clip("B", 100, 100, Seq::CLAMP);
    ASSERT_TRUE(rig.manager->AddSequence(a));
    ASSERT_TRUE(rig.manager->AddSequence(b));
    ASSERT_TRUE(a->Activate(0, true, 1, 0, nullptr, false));
    for (const Row& r : rows) {
      const float x = rig.X(r.time);
      EXPECT_FLOAT_EQ(x, mode ? r.fromPose : r.crossFade) << "at " << r.time;
      if (r.time != 0.5f) continue;
      if (mode)
        ASSERT_TRUE(a->BlendFromPose(b, 1, 0.5f, 0, 1, 1, nullptr));
      else
        ASSERT_TRUE(rig.manager->CrossFade(a, b, 1, 0, true, 1, nullptr));
    }
    EXPECT_EQ(a->GetState(), Seq::INACTIVE);
    EXPECT_EQ(b->GetState(), Seq::ANIMATING);
  }
}

TEST_F(ControllerSequenceTest, EaseInAndOutScaleTheEntry) {
  Rig rig;
  // A second clip on the same bone stays active throughout, so the blend still has one entry after
  // the eased clip has left.
  NiPointer<Seq> base = Clip("base", 0, 0);
  NiPointer<Seq> s = Clip("eased", 0, 0);
  ASSERT_TRUE(rig.manager->AddSequence(base));
  ASSERT_TRUE(rig.manager->AddSequence(s));
  ASSERT_TRUE(base->Activate(0, true, 1, 0, nullptr, false));
  ASSERT_TRUE(s->Activate(0, true, 1, 0.5f, nullptr, false));
  EXPECT_EQ(s->GetState(), Seq::EASING_IN);
  // Binding sorts the items by blend: the empty slot comes first.
  const Seq::ControlledItem& item = s->GetItem(s->GetArraySize() - 1);
  // The blend interpolator is shared by the clips that move the bone; the index picks this clip's
  // entry in it.
  const NiBlendInterpolator* blend = item.m_pkBlendInterp;
  const uint8_t entry = item.m_ucBlendIdx;
  ASSERT_NE(blend, nullptr);
  // Easing in over 0.5 starts at the update at 10, not at the activation: 0.25 later the factor is
  // 0.25 / 0.5 = 0.5.
  const float times[] = {10.0f, 10.25f, 10.5f};
  const float ease[] = {0.0f, 0.5f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    rig.manager->Update(times[i]);
    EXPECT_FLOAT_EQ(blend->GetEntry(entry)->m_fEaseFactor, ease[i]) << times[i];
  }
  EXPECT_EQ(s->GetState(), Seq::ANIMATING);
  EXPECT_FLOAT_EQ(blend->GetEntry(entry)->m_fUpdateTime, 0.5f);  // 10.5 - 10 in the loop
  // Easing out over 1 counts from the update at 11, so 11.25 leaves 0.75, and 12 ends it, removes
  // the entry and makes a further deactivation fail.
  ASSERT_TRUE(s->Deactivate(1, false));
  rig.manager->Update(11);
  rig.manager->Update(11.25f);
  EXPECT_FLOAT_EQ(blend->GetEntry(entry)->m_fEaseFactor, 0.75f);
  rig.manager->Update(12);
  EXPECT_EQ(s->GetState(), Seq::INACTIVE);
  EXPECT_EQ(blend->GetInterpCount(), 1);  // only the base is left
  EXPECT_FALSE(s->Deactivate(0, false));
}

TEST_F(ControllerSequenceTest, ReactivationContinuesAtTheLastFrequency) {
  Rig rig;
  NiPointer<Seq> s = Clip("s", 0, 0, Seq::CLAMP);
  s->SetKeyTimes(0, 10);
  s->SetFrequency(2);
  ASSERT_TRUE(rig.manager->AddSequence(s));
  // Deactivate before any update keeps the offset as it was.
  ASSERT_TRUE(s->Activate(0, true, 1, 0, nullptr, false));
  ASSERT_TRUE(s->Deactivate(0, false));
  EXPECT_EQ(s->GetTimeOffset(), Seq::UNSET);
  ASSERT_TRUE(s->Activate(0, true, 1, 0, nullptr, false));
  // The first update, at 8.5, becomes time 0; at 10 the scaled time is 1.5 * 2 = 3.
  s->Update(8.5f, true);
  s->Update(10, true);
  EXPECT_FLOAT_EQ(s->GetLastScaledTime(), 3);
  ASSERT_TRUE(s->Deactivate(0, false));
  // Passing false keeps the old offset, so the clock goes on from 3 and one more unit at frequency
  // 2 gives 5. Starting over would give 0 at this update.
  ASSERT_TRUE(s->Activate(0, false, 1, 0, nullptr, false));
  s->Update(11, true);
  EXPECT_FLOAT_EQ(s->GetLastScaledTime(), 5);
}

TEST_F(ControllerSequenceTest, MissingTargetsBindWhatTheyCanAndSaySo) {
  Rig rig;
  NiPointer<Seq> s = Clip("walk", 0, 10, Seq::LOOP, {"bone", "ghost"});
  plat::ClearLog();
  ASSERT_TRUE(rig.manager->AddSequence(s));
  EXPECT_TRUE(LogMentions("ghost"));
  int bound = 0;
  for (uint32_t i = 0; i < s->GetArraySize(); ++i)
    if (s->GetItem(i).m_pkBlendInterp) {
      ++bound;
      EXPECT_STREQ(s->GetTag(i).m_kAVObjectName.c_str(), "bone");
    }
  EXPECT_EQ(bound, 1);
  ASSERT_TRUE(s->Activate(0, true, 1, 0, nullptr, false));
  // The first update sets the clip's start, so 0.5 is key time 0 and 1.0 is key time 0.5, half of
  // 0..10.
  EXPECT_FLOAT_EQ(rig.X(0.5f), 0);
  EXPECT_FLOAT_EQ(rig.X(1.0f), 5);

  // An object the palette knows but that is not under the manager's target
  // could go away while a controller still drives it: it is not bound.
  NiPointer<NiNode> stray = Named("stray");
  rig.manager->GetObjectPalette()->SetAVObject("stray", stray);
  NiPointer<Seq> lost = Clip("lost", 0, 1, Seq::LOOP, {"stray"});
  plat::ClearLog();
  ASSERT_TRUE(rig.manager->AddSequence(lost));
  EXPECT_TRUE(LogMentions("stray"));
  EXPECT_EQ(lost->GetItem(lost->GetArraySize() - 1).m_pkBlendInterp, nullptr);
  EXPECT_FALSE(stray->GetFlags() & NiAVObject::DRIVEN_BY_SEQUENCE);
}

TEST_F(ControllerSequenceTest, BindingMovesTransformsOntoOneMultiTargetController) {
  Rig rig;
  NiNode* arm = Named("arm");
  rig.root->AttachChild(arm);
  auto* own = new NiTransformController;
  own->SetTarget(arm);
  NiPointer<Seq> s = Clip("s", 0, 1, Seq::LOOP, {"bone", "arm"});
  Seq::ItemTag lower = Tag("arm");
  lower.m_kCtlrType = "nitransformcontroller";
  s->AddInterpolator(Slide(0, 1), lower);
  ASSERT_TRUE(rig.manager->AddSequence(s));
  // Both spellings count, but only the exact one moves onto the controller.
  NiTimeController* next = rig.manager->GetNext();
  auto* multi = NiDynamicCast<NiMultiTargetTransformController>(next);
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(rig.root->GetControllers(), rig.manager);
  EXPECT_EQ(multi->GetInterpolatorCount(), 3);
  // The arm's own transform controller is taken off: left in place, it would write the same
  // transform as the multi-target one.
  EXPECT_EQ(arm->GetController(&NiTransformController::ms_RTTI), nullptr);
  EXPECT_TRUE(arm->GetFlags() & NiAVObject::DRIVEN_BY_SEQUENCE);
  int onMulti = 0;
  // Adds 1 for an item on the multi-target controller: those for bone and arm count, but not the
  // one with the lower-case type.
  for (uint32_t i = 0; i < s->GetArraySize(); ++i) onMulti += s->GetItem(i).m_spInterpCtlr == multi;
  EXPECT_EQ(onMulti, 2);
}

TEST_F(ControllerSequenceTest, ManagerSlotsAndNames) {
  Rig rig;
  NiPointer<Seq> first = Clip("same", 0, 1);
  NiPointer<Seq> second = Clip("same", 0, 1);
  NiPointer<Seq> third = Clip("third", 0, 1);
  ASSERT_TRUE(rig.manager->AddSequence(first));
  ASSERT_TRUE(rig.manager->AddSequence(second));
  ASSERT_TRUE(rig.manager->AddSequence(third, NiFixedString("renamed")));
  EXPECT_FALSE(rig.manager->AddSequence(third));  // already owned
  EXPECT_STREQ(third->GetName().c_str(), "renamed");
  // Compares addresses, not text: fixed strings with the same text share one copy, so the two
  // names must be one string.
  EXPECT_EQ(third->GetAccumRootName().c_str(), rig.root->GetName().c_str());
  EXPECT_EQ(rig.manager->GetSequenceByName("same"), second);
  // Removing the later one takes its name along; the earlier is not found.
  EXPECT_EQ(rig.manager->RemoveSequence(second), second);
  EXPECT_EQ(rig.manager->GetSequenceByName("same"), nullptr);
  EXPECT_EQ(second->GetOwner(), nullptr);
  // Removal undoes the binding, so the clip can be added again below.
  for (uint32_t i = 0; i < second->GetArraySize(); ++i)
    EXPECT_EQ(second->GetItem(i).m_pkBlendInterp, nullptr);
  EXPECT_EQ(rig.manager->RemoveSequence(second), nullptr);
  // The hole is filled by the next addition.
  EXPECT_EQ(rig.manager->GetSequenceCount(), 3u);
  // The count includes the emptied slot, so a loop over the sequences has to expect null.
  EXPECT_EQ(rig.manager->GetSequenceAt(1), nullptr);
  ASSERT_TRUE(rig.manager->AddSequence(second, NiFixedString("back")));
  EXPECT_EQ(rig.manager->GetSequenceAt(1), second);
  // An inactive manager changes no sequence; an active source is needed to
  // cross-fade.
  ASSERT_TRUE(first->Activate(0, true, 1, 0, nullptr, false));
  rig.manager->SetActive(false);
  rig.manager->Update(3);
  // The clip is active but gets no update, so its start time is not set.
  EXPECT_EQ(first->GetTimeOffset(), Seq::UNSET);
  EXPECT_FALSE(rig.manager->CrossFade(third, first, 1, 0, true, 1, nullptr));
  EXPECT_FALSE(rig.manager->CrossFade(first, first, 1, 0, true, 1, nullptr));
  // Stopping works on an inactive manager too, and with an ease time of 0 the state changes at
  // once without an update.
  rig.manager->DeactivateAll(0);
  EXPECT_EQ(first->GetState(), Seq::INACTIVE);
}

TEST_F(ControllerSequenceTest, TextKeysSyncAndNextKey) {
  NiPointer<Seq> walk = new Seq(NiFixedString("walk"));
  walk->SetKeyTimes(0, 2);
  // The keys that start with morph: mark matching points of the two cycles; start and end take no
  // part, as run lacks them and still syncs.
  walk->SetTextKeys(Keys({{0, "start"}, {0.5f, "morph:left"}, {1.5f, "morph:right"}, {2, "end"}}));
  NiPointer<Seq> run = new Seq(NiFixedString("run"));
  run->SetKeyTimes(0, 1);
  // In run the morph keys are 0.5 apart and in walk 1.0, so the mapping doubles distances: 0.875
  // is 1.25 intervals past run's first key, and 0.5 + 1.25 gives 1.75 in walk.
  run->SetTextKeys(Keys({{0.25f, "morph:left"}, {0.75f, "morph:right"}}));
  NiPointer<Seq> idle = new Seq(NiFixedString("idle"));
  idle->SetKeyTimes(0, 1);
  idle->SetTextKeys(Keys({{0.5f, "blink"}}));
  EXPECT_TRUE(walk->CanSyncTo(run));
  EXPECT_FALSE(walk->CanSyncTo(idle));
  EXPECT_FALSE(idle->CanSyncTo(walk));
  // Half way between the two morph keys of run is half way in walk.
  EXPECT_FLOAT_EQ(walk->MapMorphTime(run, 0.5f), 1.0f);
  // Past the last morph key the phase runs over into the next cycle.
  EXPECT_FLOAT_EQ(walk->MapMorphTime(run, 0.875f), 1.75f);
  EXPECT_FLOAT_EQ(walk->GetKeyTime(NiFixedString("morph:right")), 1.5f);
  EXPECT_EQ(walk->GetKeyTime(NiFixedString("nothing")), Seq::UNSET);
  EXPECT_EQ(walk->GetKeyTime(NiFixedString()), Seq::UNSET);
  // A partner that already follows this one cannot be followed.
  ASSERT_TRUE(run->Activate(0, true, 1, 0, walk, false));
  // Refusing this keeps two clips from each taking its time from the other.
  EXPECT_FALSE(walk->Activate(0, true, 1, 0, run, false));
  EXPECT_FALSE(idle->Activate(0, true, 1, 0, walk, false));
  // A looped key behind the current time is found in the next cycle.
  ASSERT_TRUE(walk->Activate(0, true, 1, 0, nullptr, false));
  walk->Update(10, true);  // local 0
  walk->Update(11, true);  // key time 1
  // At time 11 the key time is 1. The right key at 1.5 is 0.5 ahead, giving 11.5; the left key at
  // 0.5 is behind, so it comes up half a unit into the next cycle, which starts at 12.
  EXPECT_FLOAT_EQ(walk->GetTimeOfNextKey(NiFixedString("morph:right"), 11), 11.5f);
  EXPECT_FLOAT_EQ(walk->GetTimeOfNextKey(NiFixedString("morph:left"), 11), 11.5f + 1.0f);
}

TEST_F(ControllerSequenceTest, StateCallbacksHearOperationsNotTheUpdate) {
  // Declared before the clip so that it outlives it: the clip is given a plain pointer, which
  // stays registered until RemoveStateCallback.
  struct Recorder : Seq::StateCallback {
    std::vector<Seq::AnimState> states;
    void OnStateChanged(Seq*, Seq::AnimState s) override { states.push_back(s); }
  } recorder;
  Rig rig;
  NiPointer<Seq> s = Clip("s", 0, 1);
  ASSERT_TRUE(rig.manager->AddSequence(s));
  s->AddStateCallback(&recorder);
  ASSERT_TRUE(s->Activate(0, true, 1, 0.5f, nullptr, false));
  rig.manager->Update(1);
  rig.manager->Update(2);  // eased in: not announced
  ASSERT_TRUE(s->Deactivate(0.5f, false));
  // The first update after the deactivation starts the ease, so a second one, more than 0.5 later,
  // is needed to end it.
  rig.manager->Update(3);
  rig.manager->Update(4);  // eased out: announced through the deactivation
  const std::vector<Seq::AnimState> expected = {Seq::EASING_IN, Seq::EASING_OUT, Seq::INACTIVE};
  EXPECT_EQ(recorder.states, expected);
  s->RemoveStateCallback(&recorder);
}

TEST_F(ControllerSequenceTest, RemovingASequenceUnsyncsItsFollowers) {
  Rig rig;
  NiPointer<Seq> lead = Clip("lead", 0, 2);
  NiPointer<Seq> follower = Clip("follower", 0, 1);
  lead->SetTextKeys(Keys({{0.5f, "morph:left"}}));
  follower->SetTextKeys(Keys({{0.25f, "morph:left"}}));
  ASSERT_TRUE(rig.manager->AddSequence(lead));
  ASSERT_TRUE(rig.manager->AddSequence(follower));
  ASSERT_TRUE(lead->Activate(0, true, 1, 0, nullptr, false));
  ASSERT_TRUE(follower->Activate(0, true, 1, 0, lead, false));
  ASSERT_EQ(follower->GetSyncPartner(), lead);
  ASSERT_EQ(rig.manager->RemoveSequence(lead), lead);
  EXPECT_EQ(follower->GetSyncPartner(), nullptr);
  // Drops the test's hold on the removed clip before the update: a partner pointer left in the
  // follower would now be stale.
  lead = nullptr;
  rig.manager->Update(1);  // plays on its own time
  EXPECT_EQ(follower->GetState(), Seq::ANIMATING);
}

TEST_F(ControllerSequenceTest, ManagerSavesLoadsAndClones) {
  Rig rig;
  NiPointer<Seq> a = Clip("A", 0, 10);
  NiPointer<Seq> gone = Clip("gone", 0, 1);
  NiPointer<Seq> c = Clip("C", 5, 5);
  c->SetTextKeys(Keys({{0, "start"}}));
  ASSERT_TRUE(rig.manager->AddSequence(a));
  ASSERT_TRUE(rig.manager->AddSequence(gone));
  ASSERT_TRUE(rig.manager->AddSequence(c));
  rig.manager->RemoveSequence(gone);
  NiObjectPtr loadedRoot = LoadScene(SaveScene(rig.root));
  NiPointer<NiNode> root = NiDynamicCast<NiNode>(loadedRoot.Get());
  ASSERT_NE(root, nullptr);
  auto* manager = NiDynamicCast<NiControllerManager>(root->GetControllers());
  ASSERT_NE(manager, nullptr);
  // The hole is closed; the sequences come back in order, bound and playable.
  ASSERT_EQ(manager->GetSequenceCount(), 2u);
  Seq* loadedA = manager->GetSequenceByName("A");
  ASSERT_EQ(manager->GetSequenceAt(0), loadedA);
  EXPECT_STREQ(manager->GetSequenceAt(1)->GetName().c_str(), "C");
  EXPECT_TRUE(loadedA->IsEqualTo(a));
  ASSERT_TRUE(loadedA->Activate(0, true, 1, 0, nullptr, false));
  auto* bone = NiDynamicCast<NiAVObject>(root->GetObjectByName(NiFixedString("bone")));
  ASSERT_NE(bone, nullptr);
  root->Update(0);
  root->Update(0.25f);
  EXPECT_FLOAT_EQ(bone->GetTranslate().x, 2.5f);

  // A clone plays by itself, through its own controllers.
  NiPointer<NiNode> copy = NiDynamicCast<NiNode>(root->Clone());
  ASSERT_NE(copy, nullptr);
  auto* copyManager = NiDynamicCast<NiControllerManager>(copy->GetControllers());
  ASSERT_NE(copyManager, nullptr);
  ASSERT_EQ(copyManager->GetSequenceCount(), 2u);
  Seq* copyC = copyManager->GetSequenceByName("C");
  ASSERT_NE(copyC, nullptr);
  EXPECT_EQ(copyC->GetOwner(), copyManager);
  EXPECT_EQ(copyC->GetState(), Seq::INACTIVE);
  EXPECT_EQ(copyC->GetTextKeys(), manager->GetSequenceAt(1)->GetTextKeys());  // shared
  ASSERT_TRUE(copyC->Activate(0, true, 1, 0, nullptr, false));
  // One update is enough, since C is 5 at both of its keys.
  copy->Update(1);
  auto* copyBone = NiDynamicCast<NiAVObject>(copy->GetObjectByName(NiFixedString("bone")));
  ASSERT_NE(copyBone, nullptr);
  EXPECT_FLOAT_EQ(copyBone->GetTranslate().x, 5);
  root->Update(0.5f);
  EXPECT_FLOAT_EQ(bone->GetTranslate().x, 5);  // the original still plays A alone
}

// Loads a file and saves its top objects again. A file that does not load gives an empty result,
// so a caller comparing two results of this function has to rule that out first.
std::vector<uint8_t> Resave(const std::vector<uint8_t>& bytes) {
  NiStream in;
  if (!in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size()))) return {};
  NiStream out;
  for (uint32_t i = 0; i < in.GetObjectCount(); ++i) out.InsertObject(in.GetObjectAt(i));
  return SceneFileBytes(out);
}

// A loaded file saves what it was, but for the manager's emptied slot,
// which loading closes; the binding a load does (the multi-target
// controller, blends in the controllers) is already in what was saved.
TEST_F(ControllerSequenceTest, SeedFilesSaveTheSameBytesAndPlay) {
  const std::vector<uint8_t> scene = BuildSequenceSceneBytes();
  const std::vector<uint8_t> first = Resave(scene);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.size() + 4, scene.size());  // one empty link fewer
  EXPECT_EQ(Resave(first), first);
  // This clip file and the next two have no emptied slot to close, so they must come back byte for
  // byte at the first pass.
  EXPECT_EQ(Resave(BuildSequenceClipBytes()), BuildSequenceClipBytes());
  EXPECT_EQ(Resave(BuildPropertyControllerSceneBytes()), BuildPropertyControllerSceneBytes());
  EXPECT_EQ(Resave(BuildRigControllerSceneBytes()), BuildRigControllerSceneBytes());
  const std::vector<uint8_t> clips = BuildSequenceClipBytes();
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(clips.data(), uint32_t(clips.size())));
  ASSERT_EQ(in.GetObjectCount(), 2u);
  NiPointer<Seq> walk = Seq::CastStreamObject(in, 0);
  NiPointer<Seq> run = Seq::CastStreamObject(in, 1);
  ASSERT_NE(walk, nullptr);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(Seq::CastStreamObject(in, 2), nullptr);
  EXPECT_EQ(walk->GetOwner(), nullptr);
  EXPECT_EQ(run->GetFrequency(), 2.0f);
  // Clips from a file play on a character made elsewhere; a clip naming a
  // bone the character lacks binds the rest.
  Rig rig;
  NiNode* hips = Named("Bip01");
  rig.root->AttachChild(hips);
  ASSERT_TRUE(rig.manager->AddSequence(run));
  ASSERT_TRUE(rig.manager->AddSequence(walk));
  EXPECT_TRUE(LogMentions("Bip01 Arm"));
  ASSERT_TRUE(run->Activate(0, true, 1, 0, nullptr, false));
  rig.root->Update(0);
  rig.root->Update(0.25f);
  EXPECT_FLOAT_EQ(hips->GetTranslate().x, 2);  // frequency 2: key time 0.5 of 0..4
}

// Builds a file whose version stands both as a number and as text in the header line, which the
// caller has to keep in step. Object 0 is the file's one top object, so the sequence goes first.
std::vector<uint8_t> OlderFile(uint32_t version, const char* versionText,
                               std::vector<std::string> classes,
                               std::vector<NifObjectSpec> objects) {
  NifFileSpec spec;
  spec.version = version;
  spec.headerLine = std::string("Zuridoze File Format, Version ") + versionText;
  spec.classes = std::move(classes);
  spec.objects = std::move(objects);
  spec.top = {0};
  return BuildNifFile(spec);
}

TEST_F(ControllerSequenceTest, OlderFilesGiveTheirNamesAndItems) {
  // Pooled names: each tag holds offsets into the sequence's string palette.
  const std::string chars = std::string("bone") + '\0' + "NiTransformController" + '\0';
  // The name bone starts at 0 and ends with its null at 4, so the controller type starts at 5; an
  // offset of all ones means no name. The last number of the record links to object 1, the
  // palette.
  NifBytes pooled;
  pooled.SizedText("clip").U32(1).U32(2);
  pooled.S32(-1).S32(-1).S32(-1).U32(0).U32(0xFFFFFFFF).U32(5).U32(0xFFFFFFFF).U32(0xFFFFFFFF);
  pooled.F32(0.5f).S32(-1).U32(Seq::CLAMP).F32(1).F32(0).F32(1).S32(-1).SizedText("").U32(1);
  NifBytes palette;
  // The character count, 27 with both nulls, stands before and after the characters.
  palette.U32(uint32_t(chars.size())).Chars(chars).U32(uint32_t(chars.size()));
  const std::vector<uint8_t> first =
      OlderFile(NifVersion(20, 0, 0, 5), "20.0.0.5", {"NiControllerSequence", "NiStringPalette"},
                {{0, pooled.Bytes()}, {1, palette.Bytes()}});
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(first.data(), uint32_t(first.size()))) << in.GetErrorMessage();
  NiPointer<Seq> s = Seq::CastStreamObject(in, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->GetName().c_str(), "clip");
  EXPECT_EQ(s->GetWeight(), 0.5f);
  EXPECT_STREQ(s->GetTag(0).m_kAVObjectName.c_str(), "bone");
  EXPECT_STREQ(s->GetTag(0).m_kCtlrType.c_str(), "NiTransformController");
  EXPECT_FALSE(s->GetTag(0).m_kPropertyType.Exists());

  // Before items had tags: a target text and a controller per item, turned
  // into items when the file is linked, taking the first controller's timing.
  NifBytes old;  // files this old start each record with its group
  old.U32(0).SizedText("old").SizedText("").S32(-1).U32(1);
  // The lines of the text become the object's name and, last, the property type; the number after
  // it links to object 1, whose class gives the controller type.
  old.SizedText(std::string("bone\nPROP\nNiMaterialProperty")).U32(1);
  NifBytes controller;
  // The cycle type sits above the active bit, hence the shift by one.
  controller.U32(0).S32(-1).U16(NiTimeController::ACTIVE_MASK | (NiTimeController::REVERSE << 1));
  controller.F32(2).F32(0).F32(0.5f).F32(3).S32(-1).S32(-1);
  const std::vector<uint8_t> second = OlderFile(NifVersion(10, 1, 0, 103), "10.1.0.103",
                                                {"NiControllerSequence", "NiTransformController"},
                                                {{0, old.Bytes()}, {1, controller.Bytes()}});
  NiStream in2;
  ASSERT_TRUE(in2.LoadFromBuffer(second.data(), uint32_t(second.size()))) << in2.GetErrorMessage();
  NiPointer<Seq> converted = Seq::CastStreamObject(in2, 0);
  ASSERT_NE(converted, nullptr);
  // Frequency and key times come from the controller, but its reverse cycle does not: the sequence
  // loops.
  EXPECT_EQ(converted->GetCycleType(), uint32_t(Seq::LOOP));
  EXPECT_EQ(converted->GetFrequency(), 2.0f);
  EXPECT_EQ(converted->GetBeginKeyTime(), 0.5f);
  EXPECT_EQ(converted->GetEndKeyTime(), 3.0f);
  EXPECT_EQ(converted->GetArrayGrowBy(), 12u);
  const Seq::ItemTag& tag = converted->GetTag(0);
  EXPECT_STREQ(tag.m_kAVObjectName.c_str(), "bone");
  EXPECT_STREQ(tag.m_kPropertyType.c_str(), "NiMaterialProperty");
  EXPECT_STREQ(tag.m_kCtlrType.c_str(), "NiTransformController");
  NiInterpController* c = converted->GetItem(0).m_spInterpCtlr;
  ASSERT_NE(c, nullptr);
  // The controller's record linked no interpolator, so linking the file has to supply one.
  EXPECT_NE(converted->GetItem(0).m_spInterpolator, nullptr);
  // The controller's own cycle type changes from reverse to loop as well.
  EXPECT_EQ(c->GetCycleType(), uint32_t(NiTimeController::LOOP));
  EXPECT_FALSE(c->GetPlayBackwards());
}

}  // namespace
