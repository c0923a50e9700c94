// A prop's own animations: named within the prop's animation group or by
// key, a name its package lacks (loop keeps running, once ends), the
// parametric form's key, the weapon's model, prop-anims hung on sockets and
// the made records.
#include "acttree/controller/prop_animation_tracks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "acttree/core/registry.h"
#include "acttree/core/tree_body.h"
#include "acttree/nodes/action_context.h"
#include "acttree/registered_kinds.h"
#include "anim/am_manager.h"
#include "anim/anim_provider.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"

namespace {
using Img = AnimationTrackImage;

AM_RenObj* g_weaponModel = nullptr;
// Gives the same model for whichever ped asks. Null stands for a ped whose weapon has no model to
// animate.
struct HeldModel : WeaponService {
  AM_RenObj* HeldWeaponAnimModel(CPed*) override { return g_weaponModel; }
};

// A prop whose model has "OPEN" (2 s) and "SWING" (1 s); its model names no
// animation group, so names stand alone.
class PropAnimationTrackTest : public WorldTest {
 protected:
  // Both animations share this one zeroed key record. The tests check which animation is chosen,
  // not the pose it gives.
  AM_KeyData keys_{};
  AM_Hierarchy* h = nullptr;
  CPropAnim* prop = nullptr;
  ActionContext context;
  // The text the tracks' names refer to: "OPEN" at offset 0 and "SHUT" at offset 8, each copied
  // with its terminating zero.
  std::vector<uint8_t> body_;
  std::unique_ptr<TreeBody> tree_;
  AnimationProvider animation_;
  std::unique_ptr<ScopedService<AnimationService>> animationGuard_;

  void SetUp() override {
    WorldTest::SetUp();
    // The animation service is put in place before the state is reset and the manager initialised,
    // and TearDown removes it only after its own reset.
    animationGuard_ = std::make_unique<ScopedService<AnimationService>>(&animation_);
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 1;
    const char* names[] = {"OPEN", "SWING"};
    const float durations[] = {2.0f, 1.0f};
    h->animations = new AM_Animation[2]();
    h->animationCount = 2;
    for (int i = 0; i < 2; ++i) {
      // Index 0 is "OPEN" and index 1 is "SWING". The tests compare against these positions, so
      // the order of the two arrays matters.
      AM_Animation& a = h->animations[i];
      a.hierarchy = h;
      a.duration = durations[i];
      a.defaultFadeTime = 0.25f;
      a.nameKey = ComputeNameHash(names[i]);
      a.keyData = &keys_;
    }
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    h->groups[0].flags = kGroupKept | kGroupResident;
    AM_Model* model = AM_Manager::TakeModel();
    model->hierarchy = h;
    prop = new CPropAnim(-1, nullptr);
    // An ASSERT leaves only SetUp when it fails. TearDown still runs, and so checks prop before
    // using it.
    ASSERT_EQ(AM_Manager::CreateRenObj(&prop->model, -1, model, false, false), 0);
    context.Object = prop;
    body_.assign(32, 0);
    std::memcpy(body_.data(), "OPEN", 5);
    std::memcpy(body_.data() + 8, "SHUT", 5);
    tree_ = std::make_unique<TreeBody>(body_.data(), static_cast<uint32_t>(body_.size()));
  }
  void TearDown() override {
    // Null when the test has deleted the prop itself. Otherwise the render object is released
    // first and animModel cleared, so that no pointer to the released model is left when the prop
    // is deleted.
    if (prop) {
      AM_Manager::ReleaseRenObj(&prop->model, false);
      prop->animModel = nullptr;
      delete prop;
    }
    ResetAnimationState();
    animationGuard_.reset();
    WorldTest::TearDown();
  }
  // Points a name field at text in the tree body. The field holds a slot made from the body
  // offset, not the characters, so the track also needs the template that leads to that body.
  void Named(Track& t, uint32_t offset, uint32_t bodyOffset) {
    t.SetTemplate(TrackTemplate{tree_.get(), 0});
    t.Image().Set<uint32_t>(offset, TreeBody::TextSlot(bodyOffset));
  }
  // Works out the index from the animation's place in h's array: a pointer to the second element
  // gives 1. No track, or an empty first layer, gives -1. It holds only for animations that belong
  // to h.
  int32_t PlayingIndex() {
    AM_AnimTrack* t = prop->model.GetAnimTrack(0);
    return t && t->layers[0].animation
               ? static_cast<int32_t>(t->layers[0].animation - h->animations)
               : -1;
  }
};

TEST_F(PropAnimationTrackTest, ANamePlaysWithinThePropsModelAndAKeyWithoutOne) {
  PropAnimationTrack named;
  Named(named, offsetof(PropAnimationTrackImage, animName), 0);
  EXPECT_FALSE(named.Start(&context)) << "the start's answer is not read";
  EXPECT_EQ(named.AnimIndex(), 0);
  EXPECT_EQ(PlayingIndex(), 0);
  EXPECT_TRUE(named.Playing());

  PropAnimationTrack keyed;
  keyed.Image().Set<uint32_t>(offsetof(Img, animKey), ComputeNameHash("SWING"));
  // The first track has not been ended. Starting this one still puts "SWING" in the layer that
  // "OPEN" was using, so the playing index goes from 0 to 1.
  keyed.Start(&context);
  EXPECT_EQ(keyed.AnimIndex(), 1);
  EXPECT_EQ(PlayingIndex(), 1);
}

// A marking track sets the prop's own flag while it plays and gives back what it found.
TEST_F(PropAnimationTrackTest, TheMarkByteFlagsThePropUntilTheEnd) {
  // In the last row the flag was already 1 and the track does not mark. It has to stay 1
  // throughout, which shows that an unmarked track leaves the flag alone instead of clearing it.
  const struct {
    int32_t before;
    uint8_t mark;
    int32_t playing;
  } rows[] = {{0, 1, 1}, {0, 0, 0}, {1, 0, 1}};
  for (const auto& r : rows) {
    prop->animFlag = r.before;
    PropAnimationTrack t;
    t.Image().Set<uint32_t>(offsetof(Img, animKey), ComputeNameHash("SWING"));
    t.Image().Set<uint8_t>(offsetof(Img, markEntity), r.mark);
    t.Start(&context);
    EXPECT_EQ(prop->animFlag, r.playing) << r.before << int{r.mark};
    // The lookup gives the address of the prop's own field, not a copy, so a write through it
    // reaches the prop.
    EXPECT_EQ(EntityAnimFlagOf(prop), &prop->animFlag);
    t.End();
    EXPECT_EQ(prop->animFlag, r.before) << r.before << int{r.mark};
  }
}

TEST_F(PropAnimationTrackTest, AMissingAnimationLoopsOnEmptyOrEnds) {
  const struct {
    int32_t mode;
    bool running;
  } rows[] = {{AnimationTrack::kModeLoop, true}, {AnimationTrack::kModeOnce, false}};
  for (const auto& r : rows) {
    PropAnimationTrack t;
    Named(t, offsetof(PropAnimationTrackImage, animName), 8);  // "SHUT": not in the package
    t.Image().Set<int32_t>(offsetof(Img, mode), r.mode);
    t.Start(&context);
    // An index of -1 is the same for both modes. What differs is the update, where a loop reports
    // that it is still running and a single play reports its end.
    EXPECT_EQ(t.AnimIndex(), -1);
    EXPECT_EQ(t.Update(0.1f), r.running) << r.mode;
  }
}

TEST_F(PropAnimationTrackTest, WithoutAPropNothingPlays) {
  // A context with no Object set, so the tracks have no prop to work on.
  ActionContext none;
  PropAnimationTrack t;
  Named(t, offsetof(PropAnimationTrackImage, animName), 0);
  EXPECT_FALSE(t.Start(&none));
  EXPECT_EQ(t.AnimIndex(), -1);
  EXPECT_FALSE(t.Update(0.1f));
  PropAnimAttachToPropAnimTrack hang;
  EXPECT_FALSE(hang.Start(&none));
  // With a prop the start succeeds even though no model to hang was named. The update then returns
  // false, as the track has nothing to do over time.
  EXPECT_TRUE(hang.Start(&context));
  EXPECT_FALSE(hang.Update(0.1f));
}

// A prop-anim hung on the lid socket: the hung track finds it there and plays on it, finds
// nothing at the hook, and the removal at the hook leaves it while the one at the lid takes
// it off and destroys it.
TEST_F(PropAnimationTrackTest, AHungPropAnimPlaysAtItsSocketAndGoesWithItsRemoval) {
  AM_Model* own = prop->model.model;
  // Socket 0 is "Hook" and socket 1 is "Lid". The tracks name a socket by hash and turn it into
  // this index, while AttachPropAnim takes the index itself.
  own->socketOffsets = new AM_SocketOffSet[2];
  own->socketOffsets[0].nameKey = ComputeNameHash("Hook");
  own->socketOffsets[1].nameKey = ComputeNameHash("Lid");
  own->socketOffsetCount = 2;
  AM_Model* childModel = AM_Manager::TakeModel();
  // The child shares the holder's hierarchy, so its animations can be compared with the same
  // h->animations array.
  childModel->hierarchy = h;
  auto* child = new CPropAnim(-1, nullptr);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(AM_Manager::CreateRenObj(&child->model, -1, childModel, false, false), 0);
  ASSERT_TRUE(CPropAnim::AttachPropAnim(prop, 1, child, -1));
  EXPECT_EQ(child->model.holder, &prop->model);
  EXPECT_FALSE(CPropAnim::AttachPropAnim(prop, 0, prop, -1)) << "not on itself";

  // "Lid" is found and has the child on it, so "SWING" plays there. "Hook" is found but empty,
  // which gives an index and no animation. "Handle" is not a socket of the model, so both stay at
  // -1.
  const struct {
    const char* socket;
    int32_t index;
    int32_t played;
  } rows[] = {{"Lid", 1, 1}, {"Hook", 0, -1}, {"Handle", -1, -1}};
  for (const auto& r : rows) {
    PropAttachPropAnimationTrack t;
    t.Image().Set<uint32_t>(offsetof(PropHungAnimationTrackImage, socket),
                            ComputeNameHash(r.socket));
    t.Image().Set<uint32_t>(offsetof(Img, animKey), ComputeNameHash("SWING"));
    t.Start(&context);
    EXPECT_EQ(t.Image().Get<int32_t>(offsetof(PropHungAnimationTrackImage, socketIndex)), r.index)
        << r.socket;
    EXPECT_EQ(t.AnimIndex(), r.played) << r.socket;
  }
  // The two later tracks found nothing to play on, so the child still has the animation that the
  // first one gave it, although that track object is gone.
  AM_AnimTrack* played = child->model.GetAnimTrack(0);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->layers[0].animation, &h->animations[1]);
  EXPECT_EQ(PlayingIndex(), -1) << "the holder itself plays nothing";

  CPool* pool = CPools::GetPropAnimPool();
  // Counted with the holder and the child both alive, so a drop of one means that the child was
  // destroyed.
  const int32_t live = pool->GetNoOfUsedSpaces();
  PropAnimRemoveAttachmentTrack hook;
  hook.Image().Set<uint32_t>(offsetof(PropAnimUnhangTrackImage, socket), ComputeNameHash("Hook"));
  // True here does not mean that something was removed: the hook is empty, and the child stays in
  // its slot.
  EXPECT_TRUE(hook.Start(&context));
  EXPECT_EQ(pool->GetNoOfUsedSpaces(), live);
  EXPECT_EQ(prop->hung[0].prop, child);
  PropAnimRemoveAttachmentTrack lid;
  lid.Image().Set<uint32_t>(offsetof(PropAnimUnhangTrackImage, socket), ComputeNameHash("Lid"));
  EXPECT_TRUE(lid.Start(&context));
  EXPECT_EQ(lid.Image().Get<int32_t>(offsetof(PropAnimUnhangTrackImage, socketIndex)), 1);
  // The removal has deleted the child, so the test must neither use that pointer again nor delete
  // it.
  EXPECT_EQ(pool->GetNoOfUsedSpaces(), live - 1);
  EXPECT_EQ(prop->hung[0].prop, nullptr);
  EXPECT_EQ(prop->model.attachments.Count(), 0);
}

// Hanging fills the slots in turn and refuses past the last; a hung prop-anim deleted on its
// own leaves its slot empty, and the holder's end takes the rest with it.
TEST_F(PropAnimationTrackTest, HangingSlotsFillRefuseAndEmptyWithTheirProps) {
  CPool* pool = CPools::GetPropAnimPool();
  // The holder is already in this count, the children are not.
  const int32_t live = pool->GetNoOfUsedSpaces();
  std::vector<CPropAnim*> children;
  // The bound is inclusive on purpose: it makes one child more than there are slots, to have one
  // that is refused.
  for (int32_t i = 0; i <= kHungPropAnimSlots; ++i) {
    AM_Model* m = AM_Manager::TakeModel();
    m->hierarchy = h;
    auto* c = new CPropAnim(-1, nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(AM_Manager::CreateRenObj(&c->model, -1, m, false, false), 0);
    children.push_back(c);
  }
  for (int32_t i = 0; i < kHungPropAnimSlots; ++i)
    EXPECT_TRUE(CPropAnim::AttachPropAnim(prop, 0, children[i], -1)) << i;
  EXPECT_FALSE(CPropAnim::AttachPropAnim(prop, 0, children.back(), -1));
  EXPECT_EQ(children.back()->model.holder, nullptr);
  // A refused child has no holder to take it along, so the test has to release and delete it.
  AM_Manager::ReleaseRenObj(&children.back()->model, false);
  delete children.back();

  AM_Manager::ReleaseRenObj(&children[1]->model, false);
  // Deleting a hung child directly also clears its slot in the holder and its entry in the
  // attachments, so the holder keeps no dangling pointer.
  delete children[1];
  EXPECT_EQ(prop->hung[1].prop, nullptr);
  EXPECT_EQ(prop->model.attachments.Count(), kHungPropAnimSlots - 1);
  // Socket 0 holds three: each removal takes the first still hung there.
  CPropAnim::RemoveAttachedPropAnim(prop, 0);
  EXPECT_EQ(prop->hung[0].prop, nullptr);
  // There are four slots, so five children were made. Less the refused one, the one deleted
  // directly and the one just removed, two are left.
  EXPECT_EQ(pool->GetNoOfUsedSpaces(), live + 2);

  AM_Manager::ReleaseRenObj(&prop->model, false);
  prop->animModel = nullptr;
  delete prop;
  // Keeps TearDown from releasing and deleting the holder a second time.
  prop = nullptr;
  EXPECT_EQ(pool->GetNoOfUsedSpaces(), live - 1) << "the holder and its two hung";
}

// A name that is no prop-anim model's makes nothing; one whose prop-anim has no animated model
// to hang is made and taken away again, never left at the world's origin.
TEST_F(PropAnimationTrackTest, HangingMakesNothingItCannotHang) {
  constexpr int32_t kChildModel = 605;
  // Registers the name as a prop-anim model without giving it an animated model. The hash is then
  // found, but there is nothing to hang.
  CModelInfo::AddPAnimModel(kChildModel, "demo_lid");
  CPool* pool = CPools::GetPropAnimPool();
  const int32_t live = pool->GetNoOfUsedSpaces();
  for (const char* name : {"no_such_prop", "demo_lid"}) {
    PropAnimAttachToPropAnimTrack t;
    t.Image().Set<uint32_t>(offsetof(PropAnimHangTrackImage, model), ComputeNameHash(name));
    // The start returns true in both cases, so success has to be read from the pool and the slots.
    // The slot array itself stays null when nothing was hung.
    EXPECT_TRUE(t.Start(&context)) << name;
    EXPECT_EQ(pool->GetNoOfUsedSpaces(), live) << name;
    EXPECT_EQ(prop->hung, nullptr) << name;
  }
}

TEST_F(PropAnimationTrackTest, TheParametricFormTakesTheNamesKey) {
  PropAnimationParametricTrack t;
  Named(t, offsetof(PropParametricTrackImage, animName), 0);
  t.Start(&context);
  // Start writes the hash of the name into the image's key field, where the test can read it back.
  EXPECT_EQ(t.Image().Get<uint32_t>(offsetof(Img, animKey)), ComputeNameHash("OPEN"));
}

TEST_F(PropAnimationTrackTest, TheWeaponTrackPlaysOnTheHeldWeaponsModel) {
  HeldModel weapons;
  ScopedService<WeaponService> guard(&weapons);
  CPed ped;
  ActionContext held;
  // The context has a ped but no Object, so the model can come only from the weapon service.
  held.Ped = &ped;
  WeaponAnimationTrack t;
  t.Image().Set<uint32_t>(offsetof(Img, animKey), ComputeNameHash("SWING"));
  g_weaponModel = nullptr;
  EXPECT_FALSE(t.Start(&held)) << "no weapon object: nothing played";
  // The prop's render object stands in as the weapon's model, which lets PlayingIndex read what
  // the track played. Unlike PropAnimationTrack, this start returns true when it plays.
  g_weaponModel = &prop->model;
  EXPECT_TRUE(t.Start(&held));
  EXPECT_EQ(PlayingIndex(), 1);
  // The global outlives the fixture, so it must not go on pointing into a prop that TearDown
  // deletes.
  g_weaponModel = nullptr;
}

TEST(PropAnimationKinds, MadeByNameAtTheirSizes) {
  // The registry is shared by the whole test program, so the kinds are registered only if no
  // earlier test has done it.
  if (gTrackRegistry.Count() == 0) RegisterTrackTypes();
  const struct {
    const char* name;
    uint32_t size;
    bool keepAlive;
  } rows[] = {{"PropAnimation", 104, true},
              {"PropAnimationParametric", 100, true},
              {"PropAttachPropAnimation", 116, true},
              {"WeaponAnimation", 496, false},
              {"PropAnimAttachToPropAnim", 52, false},
              {"PropAnimRemoveAttachment", 40, false}};
  for (const auto& r : rows) {
    const TrackRegistryEntry* e = gTrackRegistry.Find(ComputeNameHash(r.name));
    ASSERT_NE(e, nullptr) << r.name;
    // The factory returns a new heap object through the common base type. The unique_ptr owns it,
    // and the cast to Track holds because these names are all tracks.
    std::unique_ptr<TrackOrCondition> made(e->HeapFactory());
    auto* track = static_cast<Track*>(made.get());
    EXPECT_EQ(track->Image().Size(), r.size) << r.name;
    EXPECT_EQ(track->KeepAlive(), r.keepAlive) << r.name;
  }
  PropAttachPropAnimationTrack hung;
  // Before a start has looked up the socket, the index is -1, the same value that an unknown
  // socket gives.
  EXPECT_EQ(hung.Image().Get<int32_t>(offsetof(PropHungAnimationTrackImage, socketIndex)), -1);
  PropAnimationParametricTrack parametric;
  EXPECT_FLOAT_EQ(parametric.Image().Get<float>(offsetof(AnimationParametricTrackImage, inputHigh)),
                  1.0f);
}
}  // namespace
