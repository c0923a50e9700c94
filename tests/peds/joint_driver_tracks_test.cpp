/*
 * Drives joint driver tracks against two small peds and checks how a constraint is bound, played
 * and released. A test fills the track's raw image, calls Start with the first ped's action
 * context, then inspects the constraint, the blend group holding it and the attachments on the
 * target's model. The parametric tests add a time mapped from an input, the dialog tests a wait
 * for a spoken line. The control model and the grapple partner have to be in place before Start,
 * because the track looks both up there.
 */
#include "acttree/controller/joint_driver_tracks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "acttree/core/tree_body.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_motion_controller.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "tests/peds/dialog_line.h"
#include "tests/support/scoped_service.h"

namespace {
using Img = AnimationTrackImage;
using JImg = JointDriverTrackImage;

// Two peds on a skeleton of "Root", "Spine" and "Hand"; the control model
// with "ROOT" and one driven joint plays "grab" (2 s).
class JointDriverTest : public ::testing::Test {
 protected:
  // Declared ahead of the peds, so it is constructed before them and destroyed after them.
  ScopedProvider<PedService, PedProvider> peds_;
  AM_KeyData keys_{};
  AM_Hierarchy* body = nullptr;
  AM_Hierarchy* control = nullptr;
  AM_RenObj r, partnerModel;
  CPed ped, partner;
  float parametric = 0.0f;

  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    body = AM_Manager::TakeHierarchy();
    body->jointCount = 3;
    // Each socket pairs a hashed joint name with its index. The order matters to the cases below:
    // an unknown name falls back to joint 1, which is "Spine" here.
    body->jointSockets = new AM_Socket[3]{
        {ComputeNameHash("Root"), 0}, {ComputeNameHash("Spine"), 1}, {ComputeNameHash("Hand"), 2}};
    AM_Model* m = AM_Manager::TakeModel();
    m->hierarchy = body;
    // Both render objects are made from one model, so a joint name resolves to the same index on
    // either ped.
    ASSERT_EQ(AM_Manager::CreateRenObj(&r, -1, m, false, false), 0);
    ASSERT_EQ(AM_Manager::CreateRenObj(&partnerModel, -1, m, false, false), 0);
    ped.animModel = &r;
    partner.animModel = &partnerModel;
    ped.SetStat(AnimationTrack::kSpeedStat, 100);
    // The context keeps the address of the fixture's float, so a test can change the input after
    // Start just by assigning to parametric.
    Context()->Parametric = &parametric;
  }
  void TearDown() override {
    // The peds are members and are destroyed after TearDown returns, so their model pointers are
    // cleared before the render objects are released. Otherwise they would point at released
    // models in the meantime.
    ped.animModel = nullptr;
    partner.animModel = nullptr;
    AM_Manager::ReleaseRenObj(&r, false);
    AM_Manager::ReleaseRenObj(&partnerModel, false);
    ResetAnimationState();
  }
  // Builds the model that supplies the driving animation. Passing false names the first joint
  // "Base" instead of "ROOT", and Start then fails although model and animation are both present.
  // Call it before Start, since the track finds the model by its hashed name.
  void MakeControlModel(bool withRoot) {
    control = AM_Manager::TakeHierarchy();
    control->jointCount = 2;
    control->jointSockets = new AM_Socket[2]{{ComputeNameHash(withRoot ? "ROOT" : "Base"), 0},
                                             {ComputeNameHash("mot_ctrl"), 1}};
    control->animations = new AM_Animation[1]();
    control->animationCount = 1;
    AM_Animation& a = control->animations[0];
    a.hierarchy = control;
    a.duration = 2.0f;
    // Read back later as the constraint's blend-in time, which shows that the fade comes from the
    // animation when the track sets none.
    a.defaultFadeTime = 0.25f;
    a.nameKey = ComputeNameHash("grab");
    a.keyData = &keys_;
    AM_Model* m = AM_Manager::TakeModel();
    m->nameKey = ComputeNameHash("MODELS\\MOT_CTRL");
    m->stateFlags = kModelLoaded;
    m->hierarchy = control;
  }
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  // The tree text the tracks' name slots point into.
  std::vector<uint8_t> text_ = std::vector<uint8_t>(1, 0);
  // Member rather than local because the track's template stores its address; it has to live as
  // long as a track still reads names through it.
  TreeBody textBody_;
  // Appends a name with its terminator and stores its position in the track's image. The buffer
  // starts with one zero byte, so no name gets position 0: "Spine" lands at 1 and takes six bytes,
  // and "Hand" follows at 7.
  void Text(Track& t, uint32_t offset, const char* name) {
    const uint32_t at = static_cast<uint32_t>(text_.size());
    text_.insert(text_.end(), name, name + std::strlen(name) + 1);
    // The insert may move the vector's storage, so the body is rebuilt from the current pointer
    // and size on each call. Slots written earlier remain valid because they are positions, not
    // pointers.
    textBody_ = TreeBody(text_.data(), static_cast<uint32_t>(text_.size()));
    t.SetTemplate(TrackTemplate{&textBody_, 0});
    t.Image().Set<uint32_t>(offset, TreeBody::TextSlot(at));
  }
  // Sets the animation and the two ped selectors. In these tests 0 selects the ped that owns the
  // context and 1 its grapple partner; a target of 4 is used where no target ped is wanted.
  static void Prepare(JointDriverTrack& t, int32_t target, int32_t constrained) {
    t.Image().Set<uint32_t>(offsetof(Img, animKey), ComputeNameHash("grab"));
    t.Image().Set<int32_t>(offsetof(JImg, target), target);
    t.Image().Set<int32_t>(offsetof(JImg, constrained), constrained);
  }
  // A null driver gives false even when a slot is empty. Without that check, a case with no
  // constraint would match the first empty slot.
  static bool Holds(const BlendDriverGroup& g, const IBlendDriver* d) {
    for (int i = 0; i < BlendDriverGroup::kSlots; ++i)
      if (d && g.Driver(i) == d) return true;
    return false;
  }
  // Attachments on the model that drive the constraint's reference.
  static int AttachedTo(AM_RenObj& holder, JointConstraint* c) {
    // Attachments are matched by the address they drive, so those belonging to anything else on
    // the same model are not counted. A null constraint counts zero and is not dereferenced.
    int n = 0;
    for (auto* a = holder.attachments.First(); a; a = a->next)
      if (c && a->item->driven == c->ReferenceTarget()) ++n;
    return n;
  }
};

// Tree data patches these images by byte offset, so the sizes are pinned along with the defaults.
// The parametric and dialog images are 8 and 4 bytes longer than the plain one's 124.
TEST_F(JointDriverTest, RecordsAndDefaults) {
  JointDriverTrack t;
  EXPECT_EQ(t.Image().Size(), 124u);
  EXPECT_TRUE(t.KeepAlive());
  EXPECT_EQ(t.Image().Get<int32_t>(offsetof(JImg, constrained)), 1);
  JointDriverParametricTrack p;
  EXPECT_EQ(p.Image().Size(), 132u);
  EXPECT_FLOAT_EQ(p.Image().Get<float>(offsetof(JointDriverParametricTrackImage, inputHigh)), 1.0f);
  DialogJointDriverTrack d;
  EXPECT_EQ(d.Image().Size(), 128u);
  EXPECT_EQ(d.Image().Get<uint8_t>(offsetof(DialogJointDriverTrackImage, preparePaused)), 1);
}

// None stands for a Start that bound no constraint at all.
enum class Group { None, B, C };

// One row of inputs, marked with their byte offsets in the track's image, followed by the state
// expected after Start. The attachment count and the flag are expected on the target ped, the
// group on the constrained one.
struct DriverCase {
  const char* name;
  int32_t target;       // +88
  int32_t constrained;  // +96
  bool withPartner;
  bool controlModel;
  bool controlRoot;
  const char* constrainedJoint;  // +100
  const char* targetJoint;       // +92
  bool plays;
  Group group;       // where the constrained ped's blend group holds the constraint
  int attachments;   // on the target's model
  bool flagsTarget;  // the target's animation-flag word is raised
};

void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.name; }

class JointDriverCaseTest : public JointDriverTest,
                            public ::testing::WithParamInterface<DriverCase> {};

// Runs one row through Start and End. The expectations for a failed Start go through the same
// lines, so End is also called on tracks that never bound a constraint.
TEST_P(JointDriverCaseTest, StartsPlaysAndLetsGo) {
  const DriverCase& c = GetParam();
  if (c.controlModel) MakeControlModel(c.controlRoot);
  if (c.withPartner) ped.SetGrappleTarget(&partner);
  CPed& bound = c.constrained == 0 ? ped : partner;
  // A target of 4 selects the partner here as well. That row expects no attachment and no flag, so
  // the check confirms the partner was left untouched.
  CPed& targetPed = c.target == 0 ? ped : partner;
  JointDriverTrack t;
  Prepare(t, c.target, c.constrained);
  Text(t, offsetof(JImg, constrainedJoint), c.constrainedJoint);
  Text(t, offsetof(JImg, targetJoint), c.targetJoint);
  EXPECT_EQ(t.Start(Context()), c.plays);
  JointConstraint* k = t.Constraint();
  EXPECT_EQ(k != nullptr, c.group != Group::None);
  const MotionController& g = *bound.blendGroup;
  EXPECT_EQ(Holds(g.groupB, k), c.group == Group::B);
  EXPECT_EQ(Holds(g.groupC, k), c.group == Group::C);
  EXPECT_EQ(bound.jointDriversActive, c.group != Group::None ? 1 : 0);
  EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(JImg, attached)), c.group != Group::None ? 1 : 0);
  if (c.plays) {
    AM_AnimTrack* a = k->ControlInstance()->GetAnimTrack(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->layers[0].animation, &control->animations[0]);
    EXPECT_FLOAT_EQ(k->GetBlendInTime(), 0.25f);
  }
  EXPECT_EQ(AttachedTo(*targetPed.animModel, k), c.attachments);
  EXPECT_EQ(targetPed.animFlag, c.flagsTarget ? 1 : 0);
  // End: the flag word comes back, the constraint fades out in the group,
  // and once the group lets it go nothing drives its reference any more.
  const int32_t freeBefore = AM_Manager::FreeAttachmentCount();
  t.End();
  EXPECT_EQ(targetPed.animFlag, 0);
  EXPECT_EQ(t.Constraint(), nullptr);
  if (k) {
    // The raw pointer is still usable after End because the blend group keeps its own reference.
    // RemoveAll drops that one, so k is not touched afterwards.
    EXPECT_EQ(k->GetState(), kBlendingOut);
    bound.blendGroup->RemoveAll();
    EXPECT_EQ(AM_Manager::FreeAttachmentCount(), freeBefore + c.attachments);
  }
}

// "Root" goes to group B, and the other joint names go to group C. A missing target joint still
// plays, just without an attachment. In the last three rows Start fails with the target's flag
// already raised, so End has to lower it even then.
INSTANTIATE_TEST_SUITE_P(
    Cases, JointDriverCaseTest,
    ::testing::Values(DriverCase{"PartnerDrivenFromOwnHand", 0, 1, true, true, true, "Spine",
                                 "Hand", true, Group::C, 1, true},
                      DriverCase{"RootJointPicksTheFollowGroup", 0, 1, true, true, true, "Root",
                                 "Hand", true, Group::B, 1, true},
                      DriverCase{"UnknownJointDrivesJoint1", 0, 1, true, true, true, "Tail", "Hand",
                                 true, Group::C, 1, true},
                      DriverCase{"TargetLacksTheJoint", 0, 1, true, true, true, "Spine", "Wing",
                                 true, Group::C, 0, true},
                      DriverCase{"NoTargetDrivesSelf", 4, 0, false, true, true, "Spine", "Hand",
                                 true, Group::C, 0, false},
                      DriverCase{"PartnerTargetWithoutPartner", 1, 0, false, true, true, "Spine",
                                 "Hand", false, Group::None, 0, false},
                      DriverCase{"NoConstrainedPed", 0, 1, false, true, true, "Spine", "Hand",
                                 false, Group::None, 0, true},
                      DriverCase{"ControlWithoutRoot", 0, 1, true, true, false, "Spine", "Hand",
                                 false, Group::None, 0, true},
                      DriverCase{"NoControlModel", 0, 1, true, false, false, "Spine", "Hand", false,
                                 Group::None, 0, true}),
    [](const ::testing::TestParamInfo<DriverCase>& i) { return std::string(i.param.name); });

TEST_F(JointDriverTest, ADroppedTrackStillLetsItsConstraintGo) {
  MakeControlModel(true);
  ped.SetGrappleTarget(&partner);
  JointConstraint* k = nullptr;
  // Counted before Start, unlike in the test above, so the pool must return to exactly this
  // number.
  const int32_t freeBefore = AM_Manager::FreeAttachmentCount();
  {
    JointDriverTrack t;
    Prepare(t, 0, 1);
    Text(t, offsetof(JImg, targetJoint), "Hand");
    ASSERT_TRUE(t.Start(Context()));
    k = t.Constraint();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->RefCount(), 2);  // the track's and the group's
  }
  // Leaving the block destroyed the track without End. Its reference is gone and the constraint is
  // already fading, held by the group alone.
  EXPECT_EQ(k->RefCount(), 1);
  EXPECT_EQ(k->GetState(), kBlendingOut);
  partner.blendGroup->RemoveAll();
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), freeBefore);
}

// low and high bound the input, start and end the animation time in seconds. An end of -1 stands
// for the animation's full length.
struct ParametricCase {
  const char* name;
  float value, low, high, start, end;
  float time;
};

void PrintTo(const ParametricCase& c, std::ostream* os) { *os << c.name; }

class JointDriverParametricTest : public JointDriverTest,
                                  public ::testing::WithParamInterface<ParametricCase> {};

// The input's place between low and high, clamped to 0..1, is applied to the start and end times.
// OwnRange gives (0.75 - 0.5) / 0.5 = 0.5, and half of the 2 s animation is 1 s. An input of -3
// stays at the start time, 0.5.
TEST_P(JointDriverParametricTest, HoldsTheMappedTime) {
  using P = JointDriverParametricTrackImage;
  const ParametricCase& c = GetParam();
  MakeControlModel(true);
  ped.SetGrappleTarget(&partner);
  JointDriverParametricTrack t;
  Prepare(t, 4, 1);
  t.Image().Set<float>(offsetof(P, inputLow), c.low);
  t.Image().Set<float>(offsetof(P, inputHigh), c.high);
  t.Image().Set<float>(offsetof(Img, startTime), c.start);
  t.Image().Set<float>(offsetof(Img, endTime), c.end);
  ASSERT_TRUE(t.Start(Context()));
  parametric = c.value;
  ASSERT_TRUE(t.Update(0.02f));
  const AM_AnimTrack* a = t.Constraint()->ControlInstance()->GetAnimTrack(0);
  EXPECT_FLOAT_EQ(a->layers[0].time, c.time);
  // The layer is not playing, so the 0.02 s step adds nothing to the mapped time.
  EXPECT_EQ(a->layers[0].flags & kLayerPlaying, 0u);
  t.End();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JointDriverParametricTest,
    ::testing::Values(ParametricCase{"Middle", 0.5f, 0.0f, 1.0f, 0.0f, -1.0f, 1.0f},
                      ParametricCase{"BelowLow", -3.0f, 0.0f, 1.0f, 0.5f, -1.0f, 0.5f},
                      ParametricCase{"AboveHighToTheEndTime", 9.0f, 0.0f, 1.0f, 0.0f, 1.5f, 1.5f},
                      ParametricCase{"OwnRange", 0.75f, 0.5f, 1.0f, 0.0f, -1.0f, 1.0f}),
    [](const ::testing::TestParamInfo<ParametricCase>& i) { return std::string(i.param.name); });

TEST_F(JointDriverTest, ParametricWithoutAConstraintEnds) {
  JointDriverParametricTrack t;
  // Neither a control model nor a partner exists, so Start binds nothing, and Update must report
  // the end instead of using a missing constraint.
  Prepare(t, 4, 1);
  EXPECT_FALSE(t.Start(Context()));
  EXPECT_FALSE(t.Update(0.02f));
}

struct DialogCase {
  const char* name;
  bool preparePaused;
  int32_t line;  // -1 none, 0 not yet speaking, 1 speaking
  bool startedAfter;
  bool playingAfter;  // channel 0 of the control model runs
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogJointDriverTest : public JointDriverTest,
                              public ::testing::WithParamInterface<DialogCase> {};

// With preparePaused, Start binds the constraint at once but holds its animation. Without it,
// Start still succeeds, yet the constraint is made in the Update that finds the line speaking.
TEST_P(DialogJointDriverTest, WaitsForItsLine) {
  using D = DialogJointDriverTrackImage;
  const DialogCase& c = GetParam();
  MakeControlModel(true);
  ped.SetGrappleTarget(&partner);
  FakeDialogLine dialog;
  dialog.line = c.line;
  // Puts the fake line behind the service for the length of the test; its state is set beforehand,
  // so Start and Update see the same value.
  ScopedService<StoryService> story{&dialog};
  DialogJointDriverTrack t;
  Prepare(t, 0, 1);
  t.Image().Set<uint8_t>(offsetof(D, preparePaused), c.preparePaused ? 1 : 0);
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(t.Constraint() != nullptr, c.preparePaused);
  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(D, started)), c.startedAfter ? 1 : 0);
  const AM_AnimTrack* a =
      t.Constraint() ? t.Constraint()->ControlInstance()->GetAnimTrack(0) : nullptr;
  // A missing constraint counts as not playing, so the row that is still waiting unprepared can
  // share this check.
  EXPECT_EQ(a && (a->layers[0].flags & kLayerPlaying) != 0, c.playingAfter);
  t.End();
}

// Line state 0 keeps the track waiting, while -1 releases it like 1 does, so a prepared track is
// not stuck when there is no line.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogJointDriverTest,
    ::testing::Values(DialogCase{"PreparedWaits", true, 0, false, false},
                      DialogCase{"PreparedResumesOnTheLine", true, 1, true, true},
                      DialogCase{"PreparedWithoutALine", true, -1, true, true},
                      DialogCase{"UnpreparedWaitsUnstarted", false, 0, false, false},
                      DialogCase{"UnpreparedStartsOnTheLine", false, 1, true, true}),
    [](const ::testing::TestParamInfo<DialogCase>& i) { return std::string(i.param.name); });

}  // namespace
