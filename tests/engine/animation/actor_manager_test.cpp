/*
 * Drives NiActorManager with a four-clip actor and checks which sequence plays, which transition
 * runs and which callbacks arrive at which time. Spec describes the transitions, Clip makes the
 * clips, and Rig joins both to a two-node scene in memory. A test asks for a target and then steps
 * absolute time forward, since a request takes effect in the updates that follow it. Heard turns
 * the delivered callbacks into text, so that their order and times compare as strings. The last
 * test instead writes a model and its clips to a temporary directory and has the manager load
 * them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation/ni_actor_manager.h"
#include "engine/animation/ni_animation_key.h"
#include "engine/animation/ni_key_data.h"
#include "engine/animation/ni_text_keys.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "platform/paths_control.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/kfm_writer.h"

namespace {

using Seq = NiControllerSequence;
using Actor = NiActorManager;
// Stands for no sequence in three places: as a target that stops the actor, as the current
// animation when nothing plays, and as the result of looking up a name that is not there.
constexpr uint32_t kNone = Actor::INVALID_SEQUENCE_ID;

class ActorManagerTest : public EngineTest {};

// The name is what binds things together: the KFM looks for a model root called "root", and the
// clips address their target as "bone". The caller must hold the bare pointer or attach it to a
// parent.
NiNode* Named(const char* name) {
  auto* n = new NiNode;
  n->SetName(name);
  return n;
}

// Two linear position keys at times 0 and 1, with y and z at 0, so x at key time t is x0 + (x1 -
// x0) * t. Slide(10, 20) gives 12.5 at 0.25.
NiInterpolator* Slide(float x0, float x1) {
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::POS, NiKeyType::LINEAR);
  NiKey* keys = row.NewArray(2);
  for (uint32_t i = 0; i < 2; ++i) {
    // The array is typed as the base NiKey but holds the larger position keys, so elements are
    // reached by the row's KeySize. Plain indexing would step by the base size.
    auto* k = NiKeyAt<NiPosKey>(keys, i, row.KeySize);
    k->m_fTime = float(i);
    k->m_kValue = NiPoint3(i ? x1 : x0, 0, 0);
  }
  auto* data = new NiTransformData;
  data->ReplacePosKeys(keys, 2, NiKeyType::LINEAR);
  return new NiTransformInterpolator(data);
}

// A looping clip over key times 0..1 moving the bone from x0 to x1, with
// "start", a "hit" at 0.5, "end" and two morph keys.
Seq* Clip(const char* name, float x0, float x1) {
  auto* s = new Seq(NiFixedString(name), 1, 1);
  Seq::ItemTag tag;
  // Must match the name of the Rig's bone node, or the clip has nothing to move.
  tag.m_kAVObjectName = "bone";
  tag.m_kCtlrType = "NiTransformController";
  s->AddInterpolator(Slide(x0, x1), tag);
  s->SetKeyTimes(0, 1);
  s->SetCycleType(Seq::LOOP);
  auto* keys = new NiTextKeyExtraData;
  auto* array = new NiTextKey[5];
  // In time order, with two keys sharing a time at 0 and at 0.5. Every clip gets the same morph
  // keys at the same times, so a phase in one clip maps onto the same phase in another. The count
  // of 5 is repeated in the allocation, the loop and the hand-over.
  const std::pair<float, const char*> list[] = {
      {0.0f, "start"}, {0.0f, "morph:a"}, {0.5f, "hit"}, {0.5f, "morph:b"}, {1.0f, "end"}};
  for (uint32_t i = 0; i < 5; ++i) {
    array[i].m_fTime = list[i].first;
    array[i].m_kText = list[i].second;
  }
  keys->ReplaceKeys(array, 5);
  s->SetTextKeys(keys);
  return s;
}

// 1 idle, 2 walk, 3 wave, 4 flag; every kind of transition between them.
KfmSpec Spec() {
  // Each entry gives the id, the clip file, the index in that file and the outgoing transitions.
  // The chain from 1 to 4 lists its members with their play times, -1 meaning until the end key,
  // and it travels over the 1-2, 2-3 and 3-4 transitions, so those must stay. The end/start pair
  // on 2-1 is what makes that blend wait.
  KfmSpec spec;
  spec.modelPath = "actor.nif";
  spec.modelRoot = "root";
  // The tests write this duration as a literal 0.25 in their expected times, so the two must
  // change together.
  const float d = 0.25f;
  spec.sequences = {
      {1,
       "actor.kf",
       0,
       {{2, NiKFMFile::BLEND, d, {}, {}},
        {3, NiKFMFile::MORPH, d, {}, {}},
        {4, NiKFMFile::CHAIN, d, {}, {{2, 0.5f}, {3, -1.0f}}}}},
      {2,
       "actor.kf",
       1,
       {{1, NiKFMFile::BLEND, d, {{"end", "start"}}, {}}, {3, NiKFMFile::CROSSFADE, d, {}, {}}}},
      {3, "actor.kf", 2, {{1, NiKFMFile::CROSSFADE, d, {}, {}}, {4, NiKFMFile::BLEND, d, {}, {}}}},
      {4, "actor.kf", 3, {{1, NiKFMFile::BLEND, d, {}, {}}}},
  };
  return spec;
}

// Keeps one line per callback in the order of delivery: the kind, the id, the time the event was
// due and the time of the update that delivered it. Only events registered with the actor show up.
struct Heard : Actor::CallbackObject {
  std::vector<std::string> lines;
  void OnActivated(Actor*, uint32_t id, float now, float at) override {
    lines.push_back("on " + std::to_string(id) + Times(now, at));
  }
  void OnDeactivated(Actor*, uint32_t id, float now, float at) override {
    lines.push_back("off " + std::to_string(id) + Times(now, at));
  }
  void OnTextKey(Actor*, uint32_t id, const NiFixedString& text, NiTextKeyMatcher*, float now,
                 float at) override {
    lines.push_back(std::string("key ") + text.c_str() + " " + std::to_string(id) + Times(now, at));
  }
  void OnEndKey(Actor*, uint32_t id, float now, float at) override {
    lines.push_back("end " + std::to_string(id) + Times(now, at));
  }
  static std::string Times(float now, float at) {
    char text[48];
    std::snprintf(text, sizeof(text), " %.2f@%.2f", at, now);
    return text;
  }
};

// A ready actor whose four sequences are all added but not started. The bone is a bare pointer
// that stays valid because the root, held by the Rig, keeps it as a child.
struct Rig {
  NiPointer<NiKFMFile> kfm = new NiKFMFile;
  NiPointer<NiNode> root = Named("root");
  NiNode* bone = Named("bone");
  NiPointer<Actor> actor;
  // Uses EXPECT throughout because gtest's fatal assertions cannot be used in a constructor, so a
  // failed step here still runs the ones after it.
  Rig() {
    root->AttachChild(bone);
    std::vector<uint8_t> bytes = WriteKfmBinary(Spec());
    EXPECT_EQ(kfm->ReadBuffer(bytes.data(), uint32_t(bytes.size()), "actor.kfm"),
              NiKFMFile::KFM_SUCCESS);
    // Unlike the call in the file test, this one passes a second false and then hands over the
    // model root and the clips itself.
    actor = Actor::Create(kfm, "actor.kfm", false, false);
    EXPECT_TRUE(actor->ChangeModelRoot(root));
    // The idle stands still at 0 and the walk starts at 10, so the bone's x tells how far one has
    // given way to the other.
    const float ends[][2] = {{0, 0}, {10, 20}, {100, 110}, {-5, 5}};
    const char* names[] = {"idle", "walk", "wave", "flag"};
    // Ids count from 1 and the arrays from 0. The ids must be those in Spec.
    for (uint32_t id = 1; id <= 4; ++id)
      EXPECT_TRUE(actor->AddSequence(id, Clip(names[id - 1], ends[id - 1][0], ends[id - 1][1])));
  }
  float X() const { return bone->GetTranslate().x; }
  // Takes an absolute time, not a delta. The actor goes first, so that the scene update already
  // sees the sequences it has just started or stopped. Tests that look only at the manager's state
  // can call Update alone.
  void Step(float t) {
    actor->Update(t);
    root->Update(t);
  }
};

TEST_F(ActorManagerTest, FirstTargetStartsAndIsEvaluatedInTheSameUpdate) {
  Rig rig;
  Heard heard;
  rig.actor->SetCallbackObject(&heard);
  rig.actor->RegisterCallback(Actor::EVENT_ACTIVATED, 2);
  rig.actor->RegisterCallback(Actor::EVENT_END_KEY, Actor::ANY_SEQUENCE_ID);
  // Nothing starts yet. The update at 0.25 starts the clip, so its key time 0 lies at 0.25 and its
  // end key falls at 0.25 + 1 = 1.25.
  EXPECT_TRUE(rig.actor->SetDesiredSequence(2));
  rig.actor->Update(0.25f);
  EXPECT_EQ(rig.actor->GetCurrentAnimation(), 2u);
  EXPECT_EQ(rig.actor->GetSequence(2)->GetState(), Seq::ANIMATING);
  // Counted in the clip's own time, which is 0 although the actor's time is 0.25.
  EXPECT_FLOAT_EQ(rig.actor->GetSequence(2)->GetLastTime(), 0.0f);  // evaluated at once
  ASSERT_EQ(heard.lines, std::vector<std::string>{"on 2 0.25@0.25"});
  // The end key of the walk is predicted one clip later and delivered when due.
  EXPECT_FLOAT_EQ(rig.actor->GetNextEventTime(), 1.25f);
  rig.Step(1.0f);
  EXPECT_EQ(heard.lines.size(), 1u);
  rig.Step(1.3f);
  ASSERT_EQ(heard.lines.size(), 2u);
  EXPECT_EQ(heard.lines[1], "end 2 1.25@1.30");
}

TEST_F(ActorManagerTest, EveryTransitionKindHandsOverAtItsTime) {
  // askAt is the update that first sees the request, start the time at which the transition should
  // begin. The walk to idle case has an end/start pair, so it waits for the walk's end key at 1.0.
  // The others begin at 0.4.
  struct Case {
    const char* name;
    uint32_t from, to, kind;
    float askAt, start;
  };
  // Asked 0.4 s into the source (which started at 0).
  const Case cases[] = {
      {"blend without pairs starts at once", 1, 2, Actor::BLENDING, 0.4f, 0.4f},
      {"blend waits for the source's end key", 2, 1, Actor::BLENDING, 0.4f, 1.0f},
      {"morph", 1, 3, Actor::MORPHING, 0.4f, 0.4f},
      {"cross-fade", 2, 3, Actor::CROSSFADING, 0.4f, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh actor for each case, so no playing clip or pending transition carries over.
    Rig rig;
    ASSERT_TRUE(rig.actor->SetDesiredSequence(c.from));
    rig.Step(0.0f);
    ASSERT_TRUE(rig.actor->SetDesiredSequence(c.to));
    rig.Step(c.askAt);
    if (c.start > c.askAt) {
      // A pending blend starts at the first update at or after its key.
      EXPECT_FLOAT_EQ(rig.actor->GetTransitionEndTime(), c.start + 0.25f);
      rig.Step(c.start);
    }
    EXPECT_EQ(rig.actor->GetTransitionState(), c.kind);
    EXPECT_EQ(rig.actor->GetNextAnimation(), c.to);
    EXPECT_FLOAT_EQ(rig.actor->GetTransitionStartTime(), c.start);
    // Summed like the manager's own end time, because the next step has to land on it exactly: at
    // 0.4 + 0.25 = 0.65 the source is still current, at 0.66 the destination is.
    const float end = c.start + 0.25f;
    EXPECT_FLOAT_EQ(rig.actor->GetTransitionEndTime(), end);
    // Inside the transition the source still plays; exactly at its end it
    // has not yet handed over (the test is strictly later).
    rig.Step(end);
    EXPECT_EQ(rig.actor->GetCurrentAnimation(), c.from);
    rig.Step(end + 0.01f);
    EXPECT_EQ(rig.actor->GetCurrentAnimation(), c.to);
    EXPECT_EQ(rig.actor->GetTransitionState(), uint32_t(Actor::NO_TRANSITION));
    rig.Step(end + 0.2f);
    EXPECT_NE(rig.actor->GetSequence(c.to)->GetState(), Seq::INACTIVE);
    EXPECT_EQ(rig.actor->GetSequence(c.from)->GetState(), Seq::INACTIVE);
  }
}

TEST_F(ActorManagerTest, BlendWithoutPairsHoldsTheDestinationAtItsStart) {
  Rig rig;
  rig.actor->SetDesiredSequence(1);
  rig.Step(0.0f);
  rig.actor->SetDesiredSequence(2);
  rig.Step(0.4f);
  rig.Step(0.65f);  // at the blend's end the walk is fully in, held at key time 0
  // The blend ran from 0.4 to 0.65. Had the walk been moving during it, x would be 10 + 10 * 0.25
  // = 12.5.
  EXPECT_NEAR(rig.X(), 10.0f, 1e-3f);
}

TEST_F(ActorManagerTest, ChainWalksThroughItsMembersToTheTarget) {
  Rig rig;
  Heard heard;
  rig.actor->SetCallbackObject(&heard);
  rig.actor->RegisterCallback(Actor::EVENT_ACTIVATED, Actor::ANY_SEQUENCE_ID);
  rig.actor->SetDesiredSequence(1);
  rig.Step(0.0f);
  rig.actor->SetDesiredSequence(4);
  rig.Step(0.1f);
  EXPECT_TRUE(rig.actor->IsChainActive());
  EXPECT_EQ(rig.actor->GetNextAnimation(), 2u);  // first member, by a blend
  // The walk's start is predicted at the transition's end, the later
  // members after it.
  EXPECT_FLOAT_EQ(rig.actor->GetNextActivationTime(2), 0.35f);
  // Asked at 0.1, the first blend ends at 0.1 + 0.25 = 0.35. For the later members only the order
  // is checked.
  EXPECT_GT(rig.actor->GetNextActivationTime(3), 0.35f);
  EXPECT_GT(rig.actor->GetNextActivationTime(4), rig.actor->GetNextActivationTime(3));
  std::vector<uint32_t> seen;
  // The step must be shorter than the time any member stays current, or a member could be missed.
  // Only changes are recorded, so each stay counts once.
  for (float t = 0.2f; t < 6.0f; t += 0.05f) {
    rig.Step(t);
    if (seen.empty() || seen.back() != rig.actor->GetCurrentAnimation())
      seen.push_back(rig.actor->GetCurrentAnimation());
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_FALSE(rig.actor->IsChainActive());
  // Every member's activation was heard, in order.
  std::vector<std::string> ons;
  for (const std::string& line : heard.lines) ons.push_back(line.substr(0, 4));
  EXPECT_EQ(ons, (std::vector<std::string>{"on 1", "on 2", "on 3", "on 4"}));
}

TEST_F(ActorManagerTest, ChainMemberUntilItsEndHandsOverJustBeforeTheEndKey) {
  // The idle-to-flag chain plays the walk 0.5 s, then the wave until its
  // end key less one frame's lead.
  Rig rig;
  rig.actor->SetDesiredSequence(1);
  rig.Step(0.0f);
  rig.actor->SetDesiredSequence(4);
  // -1 means not seen yet, so each variable keeps the first step at which its condition held.
  float waveAt = -1, flagAsked = -1;
  for (float t = 0.1f; t < 6.0f; t += 0.01f) {
    rig.Step(t);
    if (waveAt < 0 && rig.actor->GetCurrentAnimation() == 3u) waveAt = t;
    if (flagAsked < 0 && rig.actor->GetNextAnimation() == 4u) flagAsked = t;
  }
  ASSERT_GT(waveAt, 0.0f);
  ASSERT_GT(flagAsked, waveAt);
  EXPECT_EQ(rig.actor->GetCurrentAnimation(), 4u);
}

TEST_F(ActorManagerTest, TargetNoneStopsAtOnceAndUnknownTargetsAreRefused) {
  Rig rig;
  Heard heard;
  rig.actor->SetCallbackObject(&heard);
  rig.actor->RegisterCallback(Actor::EVENT_DEACTIVATED, 3);
  rig.actor->SetDesiredSequence(3);
  rig.Step(0.0f);
  EXPECT_FALSE(rig.actor->SetDesiredSequence(99));
  EXPECT_EQ(rig.actor->GetDesiredSequence(), 3u);
  // Unlike the unknown id, which is refused and leaves the old target standing, this value is a
  // valid target. It needs no transition: the next update switches the wave off at that update's
  // own time.
  EXPECT_TRUE(rig.actor->SetDesiredSequence(kNone));
  rig.Step(0.5f);
  EXPECT_EQ(rig.actor->GetCurrentAnimation(), kNone);
  EXPECT_EQ(rig.actor->GetSequence(3)->GetState(), Seq::INACTIVE);
  EXPECT_EQ(heard.lines, std::vector<std::string>{"off 3 0.50@0.50"});
}

TEST_F(ActorManagerTest, RemovingThePlayingSequenceResetsTheActor) {
  Rig rig;
  rig.actor->SetDesiredSequence(2);
  rig.Step(0.0f);
  // A second sequence playing beside the walk, to show that the reset also stops clips other than
  // the one removed.
  rig.actor->ActivateLayer(4, 1, 0.5f, 0.0f);
  rig.actor->RemoveSequence(2);
  EXPECT_EQ(rig.actor->GetSequence(2), nullptr);
  EXPECT_EQ(rig.actor->GetDesiredSequence(), kNone);
  EXPECT_EQ(rig.actor->GetCurrentAnimation(), kNone);
  EXPECT_EQ(rig.actor->GetSequence(4)->GetState(), Seq::INACTIVE);
  // The sequences that were not removed stay registered under their ids.
  EXPECT_EQ(rig.actor->FindSequenceID("wave"), 3u);
  EXPECT_EQ(rig.actor->FindSequenceID("walk"), kNone);
}

TEST_F(ActorManagerTest, TextKeysOfTheDestinationArePredictedThroughTheTransition) {
  Rig rig;
  Heard heard;
  // The same matcher object serves for both the registration and the query below.
  NiPointer<NiTextKeyMatcher> hit = new NiTextKeyMatcher("hit");
  rig.actor->SetCallbackObject(&heard);
  rig.actor->RegisterCallback(Actor::EVENT_TEXT_KEY, 3, hit);
  rig.actor->SetDesiredSequence(1);
  rig.Step(0.0f);
  rig.actor->SetDesiredSequence(3);
  rig.Step(0.25f);  // morph from the idle at key time 0.25 to the wave
  float at = rig.actor->GetNextTextKeyTime(3, hit);
  EXPECT_GT(at, 0.5f);  // after the morph's end
  // The morph ends at 0.5 with the wave at key time 0.5, right on its "hit". One more pass through
  // the clip puts the next at 1.5, just inside this bound.
  EXPECT_LT(at, 1.6f);
  for (float t = 0.3f; t < 2.0f; t += 0.05f) rig.Step(t);
  ASSERT_FALSE(heard.lines.empty());
  EXPECT_EQ(heard.lines[0].substr(0, 9), "key hit 3");
}

TEST_F(ActorManagerTest, PredictionTableOverAMorph) {
  // The morph lands on the destination's phase: the idle's key time b maps
  // onto the wave's morph keys, then runs on for the transition.
  Rig rig;
  const NiKFMFile::Transition* morph = rig.kfm->GetTransition(1, 3);
  ASSERT_NE(morph, nullptr);
  // a and b are key times in the source, b being where the transition is asked for. The end offset
  // is b - a plus the 0.25 duration, and the destination is b + 0.25 wrapped at the clip length 1.
  // For b = 0.9 that is 1.15, which wraps to 0.15.
  struct Row {
    float a, b, endOffset, destination;
  };
  const Row rows[] = {
      {0.0f, 0.0f, 0.25f, 0.25f},
      {0.0f, 0.25f, 0.5f, 0.5f},
      {0.25f, 0.5f, 0.5f, 0.75f},
      {0.0f, 0.9f, 1.15f, 0.15f},  // past the wave's end it wraps round
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.b);
    Actor::TransitionTiming timing;
    ASSERT_TRUE(rig.actor->ComputeTransitionTiming(1, 3, morph, r.a, r.b, timing));
    EXPECT_NEAR(timing.m_fEndOffset, r.endOffset, 1e-5f);
    // A morph waits for no key, so it hands over where it was asked.
    EXPECT_NEAR(timing.m_fHandOverKeyTime, r.b, 1e-5f);
    EXPECT_NEAR(timing.m_fDestinationKeyTime, r.destination, 1e-4f);
  }
  // A chain sums its hops.
  Actor::TransitionTiming chain;
  ASSERT_TRUE(
      rig.actor->ComputeTransitionTiming(1, 4, rig.kfm->GetTransition(1, 4), 0.0f, 0.0f, chain));
  // The hops are 1 to 2, 2 to 3 and 3 to 4.
  EXPECT_EQ(chain.m_aHops.size(), 3u);
  EXPECT_GT(chain.m_fChainTime, 0.0f);
}

TEST_F(ActorManagerTest, ClonePlaysItsOwnCopy) {
  Rig rig;
  rig.actor->SetDesiredSequence(2);
  rig.Step(0.0f);
  NiPointer<Actor> copy = rig.actor->Clone();
  ASSERT_NE(copy->GetModelRoot(), nullptr);
  EXPECT_NE(copy->GetModelRoot(), rig.actor->GetModelRoot());
  ASSERT_NE(copy->GetSequence(3), nullptr);
  EXPECT_NE(copy->GetSequence(3), rig.actor->GetSequence(3));
  EXPECT_EQ(copy->GetCallbackCount(), rig.actor->GetCallbackCount());
  // The copy takes over the model and the sequences but not what is playing: the original is in
  // its walk, the copy has no current animation.
  EXPECT_EQ(copy->GetCurrentAnimation(), kNone);
  EXPECT_TRUE(copy->SetDesiredSequence(3));
  copy->Update(0.0f);
  EXPECT_EQ(copy->GetCurrentAnimation(), 3u);
  EXPECT_EQ(rig.actor->GetCurrentAnimation(), 2u);
}

TEST_F(ActorManagerTest, CreateLoadsTheModelAndSequencesFromFiles) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's directories.
  const fs::path top = fs::temp_directory_path() / ("actor_test_" + std::to_string(::getpid()));
  const fs::path dir = top / "actors";
  fs::create_directories(dir);
  // Must come before the first Save, as the "actors/..." paths below are relative to this root.
  plat::SetDataRoot(top.string());
  {
    NiPointer<NiNode> root = Named("root");
    root->AttachChild(Named("bone"));
    NiStream model;
    model.InsertObject(root);
    ASSERT_TRUE(model.Save("actors/actor.nif"));
    NiStream clips;
    // The order of insertion gives the index within the file and must follow the indices 0 to 3 in
    // Spec.
    const char* names[] = {"idle", "walk", "wave", "flag"};
    for (const char* n : names) clips.InsertObject(Clip(n, 0, 1));
    ASSERT_TRUE(clips.Save("actors/actor.kf"));
  }
  const std::string path = "actors/actor.kfm";
  std::vector<uint8_t> bytes = WriteKfmBinary(Spec());
  {
    NiPointer<NiKFMFile> kfm = new NiKFMFile;
    // The path matters even though the bytes come from memory: Spec names "actor.nif" and
    // "actor.kf" without a directory, and they lie beside this file in actors/.
    ASSERT_EQ(kfm->ReadBuffer(bytes.data(), uint32_t(bytes.size()), path.c_str()),
              NiKFMFile::KFM_SUCCESS);
    NiPointer<Actor> actor = Actor::Create(kfm, path.c_str(), false);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->FindSequenceID("wave"), 3u);
    EXPECT_TRUE(actor->SetDesiredSequence(4));
    actor->Update(0.0f);
    EXPECT_EQ(actor->GetCurrentAnimation(), 4u);
    // A model without the actor root, or a missing model, fails the whole
    // load; a missing clip file only leaves its sequences out.
    kfm->SetModelRoot("nobody");
    EXPECT_EQ(Actor::Create(kfm, path.c_str(), false), nullptr);
    // Put back so that the next failure comes from the model path alone.
    kfm->SetModelRoot("root");
    kfm->SetModelPath("missing.nif");
    EXPECT_EQ(Actor::Create(kfm, path.c_str(), false), nullptr);
    KfmSpec partial = Spec();
    // Index 1 is the walk, id 2. Its outgoing transitions go as well, while the idle keeps its
    // blend and its chain through it.
    partial.sequences[1].file = "gone.kf";
    partial.sequences[1].transitions.clear();
    bytes = WriteKfmBinary(partial);
    NiPointer<NiKFMFile> other = new NiKFMFile;
    ASSERT_EQ(other->ReadBuffer(bytes.data(), uint32_t(bytes.size()), path.c_str()),
              NiKFMFile::KFM_SUCCESS);
    NiPointer<Actor> some = Actor::Create(other, path.c_str(), false);
    ASSERT_NE(some, nullptr);
    EXPECT_EQ(some->GetSequence(2), nullptr);
    EXPECT_NE(some->GetSequence(1), nullptr);
    EXPECT_NE(some->GetSequence(4), nullptr);
    // Reports failure because one clip file is absent, even though the other three sequences are
    // in place.
    EXPECT_FALSE(some->LoadAllSequences(nullptr));
  }
  // The block above has closed by now, so the actors and KFM files are released before the root is
  // reset and the directory removed.
  plat::SetDataRoot("");
  fs::remove_all(top);
}

}  // namespace
