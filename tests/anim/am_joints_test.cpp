/*
 * Tests what happens to a skeleton once its joints are set: moving joints, turning locals into
 * world transforms, writing them to frames, placing what hangs on sockets, bounding spheres,
 * effectors and the vector maths beneath them. JointFixture tests take instances from Make and
 * write joints straight into the pose, so no keys are sampled; they then call an update and
 * compare joints, frames, change masks or result codes. The masks link the steps: joint setters
 * mark bits, and UpdateAttachments acts on them and clears them. Animation state is shared, so the
 * fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "anim/am_manager.h"
#include "app/core/frame_transform.h"
#include "render/objects/rw_objects.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"

namespace {

NiTransform Moved(float x, float y, float z) {
  NiTransform t;
  t.m_Translate = NiPoint3(x, y, z);
  return t;
}

NiTransform TurnedZ(float degrees, float x = 0, float y = 0, float z = 0) {
  NiTransform t;
  RotateTransformAboutAxis(t, CVector(0, 0, 1), degrees, kTransformReplace);
  t.m_Translate = NiPoint3(x, y, z);
  return t;
}

void ExpectPoint(const NiPoint3& p, float x, float y, float z, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-4f) << what;
  EXPECT_NEAR(p.y, y, 1e-4f) << what;
  EXPECT_NEAR(p.z, z, 1e-4f) << what;
}

// Instances of a three-joint chain model, each with a clump of its own, and
// a socket on joint 2 half a unit out along z.
struct JointFixture : testing::Test {
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  RwClumpModel* clump = nullptr;
  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 3;
    h->groups = new AM_AnimGroup[1]();
    h->groupCount = 1;
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    model->socketOffsetCount = 1;
    model->socketOffsets = new AM_SocketOffSet[1];
    model->socketOffsets[0].jointIndex = 2;
    model->socketOffsets[0].offsetPosition = CVector(0, 0, 0.5f);
    clump = RwClumpModel::Create("body");
    RwClumpModel::CreateAtomic(clump, clump->frame);
    model->renderObject = clump;
  }
  void TearDown() override {
    // The reset comes first, as the model points at the clump until then.
    ResetAnimationState();
    RwClumpModel::Destroy(clump);
  }
  std::unique_ptr<AM_RenObj> Make() {
    auto r = std::make_unique<AM_RenObj>();
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a function
    // returning a pointer cannot do.
    EXPECT_EQ(AM_Manager::CreateRenObj(r.get(), -1, model, false, false), 0);
    return r;
  }
  // Puts the joints at z 0, 1 and 2 with no turn. Some tests use these as finished positions; read
  // as locals by UpdateWorldTransforms, they add up to world heights of 0, 1 and 3.
  static void Chain(AM_RenObj& r) {
    for (int j = 0; j < 3; ++j) r.poseHierarchy->joints[j] = Moved(0, 0, static_cast<float>(j));
  }
};

// Applies one transform to joint 1 in three modes. With no turns in the chain the local and world
// modes give the same x; what differs from the first case is that joint 2 comes along.
TEST_F(JointFixture, SetJointTransformWithDescendantsMovesTheSubtreeByMode) {
  struct Case {
    int mode;
    bool descendants;
    float x[3];
  };
  // Joint 1 moved 1 along x; modes combine into what each joint holds.
  const Case cases[] = {
      {kTransformReplace, false, {0, 1, 0}},
      {kTransformLocalFrame, true, {0, 1, 1}},
      {kTransformWorldFrame, true, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    auto r = Make();
    Chain(*r);
    r->jointChangeMask[0] = r->jointChangeMask[1] = 0;
    SetJointTransform(r.get(), 1, Moved(1, 0, 0), c.descendants, false, 0.0f, c.mode);
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(r->poseHierarchy->joints[j].m_Translate.x, c.x[j], 1e-5f)
          << "mode " << c.mode << " joint " << j;
    // Bit j stands for joint j: 0x2 is joint 1, 0x6 is joints 1 and 2.
    EXPECT_EQ(r->jointChangeMask[0], c.descendants ? 0x6u : 0x2u) << c.mode;
  }
}

TEST_F(JointFixture, TranslateAllJointsMovesEveryJointAndMarksThemAll) {
  auto r = Make();
  Chain(*r);
  r->jointChangeMask[0] = r->jointChangeMask[1] = 0;
  TranslateAllJoints(r.get(), 1, 2, 3, false, 0.0f);
  ExpectPoint(r->poseHierarchy->joints[2].m_Translate, 1, 2, 5, "joint 2");
  // The whole mask of 64 bits is set, not just the bits of the three joints.
  EXPECT_EQ(r->jointChangeMask[0], 0xFFFFFFFFu);
  EXPECT_EQ(r->jointChangeMask[1], 0xFFFFFFFFu);
}

TEST_F(JointFixture, SetJointWorldTransformMovesTheSkeletonRigidly) {
  auto r = Make();
  Chain(*r);
  // Joint 1 goes to (5, 0, 0) turned 90 degrees about z: joint 0 (one below
  // it along z) and joint 2 (one above) keep their offsets, turned.
  SetJointWorldTransform(r.get(), 1, TurnedZ(90, 5, 0, 0), false, 0.0f);
  // The whole skeleton gets the one motion that carries joint 1 from (0, 0, 1) to its target.
  // Joint 0 lies at (0, 0, -1) from joint 1, and a turn about z leaves that offset alone, so it
  // ends at (5, 0, -1).
  const NiTransform* j = r->poseHierarchy->joints;
  ExpectPoint(j[1].m_Translate, 5, 0, 0, "joint 1");
  ExpectPoint(j[0].m_Translate, 5, 0, -1, "joint 0");
  ExpectPoint(j[2].m_Translate, 5, 0, 1, "joint 2");
  EXPECT_NEAR(j[0].m_Rotate.m[1][0], 1.0f, 1e-5f);  // x turned onto y
  EXPECT_NEAR(j[2].m_Rotate.m[1][0], 1.0f, 1e-5f);
  EXPECT_EQ(r->jointChangeMask[1], 0xFFFFFFFFu);
}

TEST_F(JointFixture, WorldTransformsWriteLocalsToJointFramesUnderTheFlag) {
  auto r = Make();
  RwTransformFrame* f = RwTransformFrame::Create("bone");
  RwTransformFrame::AddChild(r->frame, f);
  AM_PoseHierarchy& p = *r->poseHierarchy;
  p.records[2].frame = f;
  Chain(*r);
  UpdateWorldTransforms(p);
  EXPECT_EQ(f->transform.translation.z, 0.0f);  // without the flag, left alone
  // UpdateWorldTransforms overwrites the joints in place with world transforms, so the locals have
  // to be put back before the second run.
  Chain(*r);
  p.flags |= kPoseLocalToFrames;
  UpdateWorldTransforms(p);
  EXPECT_EQ(f->transform.translation.z, 2.0f);  // the local, not the world (3)
  EXPECT_NE(f->syncFlags & kFrameLocalChanged, 0);
  EXPECT_NEAR(p.joints[2].m_Translate.z, 3.0f, 1e-5f);
}

TEST_F(JointFixture, WorldTransformsAreSuppliedToJointFramesUnderTheFlag) {
  struct Case {
    const char* what;
    uint32_t flags;
    float z;  // joint 2's frame in the world
  } cases[] = {
      // The rig's frame hangs 10 up: absolute joints already include it.
      {"absolute", kPoseWorldToFrames, 13.0f},
      // Relative joints ignore it, and the frames get it back.
      {"relative", kPoseWorldToFrames | kPoseRelative, 13.0f},
  };
  for (const Case& c : cases) {
    auto r = Make();
    RwTransformFrame* rig = RwTransformFrame::Create("rig");
    rig->transform.translation = CVector(0, 0, 10);
    RwTransformFrame::AddChild(rig, r->frame);
    RwTransformFrame* bone = RwTransformFrame::Create("bone");
    RwTransformFrame::AddChild(r->frame, bone);
    AM_PoseHierarchy& p = *r->poseHierarchy;
    p.records[2].frame = bone;
    p.flags = c.flags;
    Chain(*r);
    // Empties the list of changed frames first, so that the rig can be dirty below only through
    // UpdateWorldTransforms.
    RwTransformFrame::SyncDirtyFrames();
    UpdateWorldTransforms(p);
    // The tree is listed for the engine's frame update, which keeps the
    // supplied transform.
    EXPECT_TRUE(RwTransformFrame::IsDirty(rig)) << c.what;
    RwTransformFrame::SyncDirtyFrames();
    EXPECT_EQ(bone->worldSupplied, 1) << c.what;
    EXPECT_NEAR(bone->world.translation.z, c.z, 1e-5f) << c.what;
    EXPECT_EQ(bone->syncFlags & kFrameLocalChanged, 0) << c.what;
    // The supplied transform is the frame's world transform from then on.
    EXPECT_NEAR(FrameWorldTransform(bone).m_Translate.z, c.z, 1e-5f) << c.what;
    // The instance's frame comes off the rig first, as destroying the hierarchy would take it
    // along before the instance is released.
    RwTransformFrame::RemoveChild(r->frame);
    RwTransformFrame::DestroyHierarchy(rig);
    EXPECT_EQ(AM_Manager::ReleaseRenObj(r.get(), false), 0);
  }
}

// A carries B carries C, each on the holder's socket with the holder's
// socket as offset socket.
struct Carried {
  std::unique_ptr<AM_RenObj> a, b, c;
  AM_Attachment* ab = nullptr;
  AM_Attachment* bc = nullptr;
};

TEST_F(JointFixture, AChainOfAttachmentsIsPlacedInOneCall) {
  Carried k{Make(), Make(), Make()};
  int posed = 0;
  // The lambda captures nothing and reaches the counter through userData. A is left out, so the
  // count covers only the carried instances.
  for (AM_RenObj* r : {k.b.get(), k.c.get()}) {
    r->userData = &posed;
    r->poseCallback = [](AM_RenObj*, void* user) { ++*static_cast<int*>(user); };
  }
  AM_Socket* socket = &model->socketOffsets[0];
  ASSERT_EQ(AM_Manager::AttachModel(k.a.get(), 0, nullptr, &k.ab, socket, k.b.get(), nullptr), 0);
  ASSERT_EQ(AM_Manager::AttachModel(k.b.get(), 0, nullptr, &k.bc, socket, k.c.get(), nullptr), 0);
  EXPECT_TRUE(k.b->flags & kRenObjDriven);
  EXPECT_EQ(k.b->holder, k.a.get());
  Chain(*k.a);
  // Joint 2 of A at (10, 0, 2); its socket half a unit further.
  k.a->poseHierarchy->joints[2] = Moved(10, 0, 2);
  // The joint was written straight into the pose, so its bit has to be set by hand to tell
  // UpdateAttachments that the socket moved.
  k.a->jointChangeMask[0] = 0x4;
  UpdateAttachments(k.a.get(), 0.0f, 1);
  EXPECT_EQ(posed, 2);
  // B's socket (its joint 2 + 0.5 z) lies on A's socket, C's on B's.
  NiTransform bs;
  ASSERT_EQ(AM_Manager::GetSocketTransform(k.b.get(), 0, &bs, socket), 0);
  ExpectPoint(bs.m_Translate, 10, 0, 2.5f, "B's socket");
  // B's socket and C's socket coincide at z 2.5, and joint 2 lies half a unit below its socket, so
  // C's joint ends at 2.
  ExpectPoint(k.c->poseHierarchy->joints[2].m_Translate, 10, 0, 2.0f, "C's joint 2");
  // The call uses up the marks of the whole chain, which is why the next one finds nothing to do.
  EXPECT_EQ(k.a->jointChangeMask[0] | k.b->jointChangeMask[0] | k.c->jointChangeMask[0], 0u);
  // Nothing moved: the instances on sockets with posed joints stay.
  UpdateAttachments(k.a.get(), 0.0f, 1);
  EXPECT_EQ(posed, 2);
  // A released instance leaves its holder.
  ASSERT_EQ(AM_Manager::ReleaseRenObj(k.c.get(), false), 0);
  EXPECT_EQ(k.b->attachments.Count(), 0u);
  EXPECT_EQ(k.c->holder, nullptr);
}

TEST_F(JointFixture, AFrameOrTransformWithoutOffsetTakesTheSocket) {
  auto r = Make();
  Chain(*r);
  RwTransformFrame* f = RwTransformFrame::Create("hat");
  NiTransform held;
  AM_Attachment* onFrame = nullptr;
  AM_Attachment* onTransform = nullptr;
  // A frame and a bare transform go through the same call. With no offset socket given, each gets
  // the socket as it is: z 2 for joint 2 plus 0.5.
  ASSERT_EQ(AM_Manager::AttachModel(r.get(), 0, f, &onFrame, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(AM_Manager::AttachModel(r.get(), 0, nullptr, &onTransform, nullptr, nullptr, &held), 0);
  r->jointChangeMask[0] = 0;
  UpdateAttachments(r.get(), 0.0f, 1);  // no socket joint moved: frames are placed all the same
  EXPECT_EQ(f->transform.translation.z, 2.5f);
  EXPECT_EQ(held.m_Translate.z, 2.5f);
  EXPECT_NE(f->syncFlags & kFrameLocalChanged, 0);
  EXPECT_EQ(AM_Manager::DetachModel(r.get(), onFrame), 0);
  EXPECT_EQ(AM_Manager::DetachModel(r.get(), onFrame), 29);
  RwTransformFrame::DestroyHierarchy(f);
}

TEST_F(JointFixture, AnOffsetSocketOnAnInstanceWithoutSkeletonIsPutOnTheSocket) {
  auto r = Make();
  Chain(*r);
  RwTransformFrame* f = RwTransformFrame::Create("prop");
  AM_SocketOffSet grip;
  grip.offsetPosition = CVector(1, 0, 0);
  AM_Attachment* a = nullptr;
  ASSERT_EQ(AM_Manager::AttachModel(r.get(), 0, f, &a, &grip, nullptr, nullptr), 0);
  // The frame gets the socket's transform with the grip's offset undone: (0, 0, 2.5) less (1, 0,
  // 0) is (-1, 0, 2.5).
  UpdateAttachment(r.get(), a, 0.0f, 1);
  // The grip one unit out along the prop's x lands on the socket.
  EXPECT_NEAR(f->transform.translation.x, -1.0f, 1e-5f);
  EXPECT_NEAR(f->transform.translation.z, 2.5f, 1e-5f);
  RwTransformFrame::DestroyHierarchy(f);
}

TEST_F(JointFixture, DetachingCodesAndTheInstanceRunsOnItsOwnAgain) {
  auto holder = Make();
  auto other = Make();
  auto carried = Make();
  AM_Attachment* a = nullptr;
  // Something to carry is required: without a frame, instance or transform the call is refused
  // with 22, as it is without a holder.
  EXPECT_EQ(AM_Manager::AttachModel(holder.get(), 0, nullptr, &a, nullptr, nullptr, nullptr), 22);
  EXPECT_EQ(AM_Manager::AttachModel(nullptr, 0, nullptr, &a, nullptr, carried.get(), nullptr), 22);
  ASSERT_EQ(AM_Manager::AttachModel(holder.get(), 0, nullptr, &a, nullptr, carried.get(), nullptr),
            0);
  EXPECT_EQ(AM_Manager::DetachInstance(other.get(), carried.get()), 29);
  EXPECT_EQ(AM_Manager::DetachInstance(holder.get(), carried.get()), 0);
  EXPECT_FALSE(carried->flags & kRenObjDriven);
  EXPECT_EQ(carried->holder, nullptr);
  // The attachment went back to the pool with DetachInstance, so the holder no longer has it. The
  // full count on the next line shows that the refused attaches took none either.
  EXPECT_EQ(AM_Manager::DetachModel(holder.get(), a), 29);
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), AM_Manager::kAttachmentCapacity);
}

TEST_F(JointFixture, AHandleDetachesFromWhicheverInstanceHoldsIt) {
  auto holder = Make();
  auto carried = Make();
  AM_Attachment* a = nullptr;
  ASSERT_EQ(AM_Manager::AttachModel(holder.get(), 0, nullptr, &a, nullptr, carried.get(), nullptr),
            0);
  // Handles of live attachments are above 0, which leaves 0 free to mean none: it gets 22, while a
  // used-up handle gets 29.
  const int32_t handle = AM_Manager::AttachmentHandle(a);
  EXPECT_GT(handle, 0);
  EXPECT_EQ(AM_Manager::DetachByHandle(handle), 0);
  EXPECT_EQ(carried->holder, nullptr);
  EXPECT_EQ(AM_Manager::DetachByHandle(handle), 29);
  EXPECT_EQ(AM_Manager::DetachByHandle(0), 22);
}

TEST_F(JointFixture, ReleasingAHolderGivesItsAttachmentsBack) {
  auto holder = Make();
  auto carried = Make();
  AM_Attachment* a = nullptr;
  ASSERT_EQ(AM_Manager::AttachModel(holder.get(), 0, nullptr, &a, nullptr, carried.get(), nullptr),
            0);
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), AM_Manager::kAttachmentCapacity - 1);
  EXPECT_EQ(AM_Manager::ReleaseRenObj(holder.get(), false), 0);
  EXPECT_EQ(AM_Manager::FreeAttachmentCount(), AM_Manager::kAttachmentCapacity);
  EXPECT_FALSE(carried->flags & kRenObjDriven);
}

TEST_F(JointFixture, TheBoundingSphereFollowsTheRootAndGrowsOnce) {
  auto r = Make();
  Chain(*r);
  ASSERT_EQ(r->renderObject->atomics.size(), 1u);
  RwMeshInstance* small = RwClumpModel::CreateAtomic(r->renderObject, r->renderObject->frame);
  r->renderObject->atomics[0]->sphereRadius = 2.0f;
  small->sphereRadius = 1.0f;
  // One flag keeps the centre on the joint, the other enlarges the sphere. Radii of 2 and 1 both
  // become 3, so the atomics end up with a common sphere.
  r->flags |= kRenObjSphereFollows | kRenObjSphereEnlarge;
  UpdateBoundingSphere(r.get());
  for (RwMeshInstance* a : r->renderObject->atomics) {
    EXPECT_EQ(a->sphereRadius, 3.0f);
    EXPECT_EQ(a->sphereCentre.z, 1.0f);  // joint 1
  }
  UpdateBoundingSphere(r.get());
  EXPECT_EQ(small->sphereRadius, 3.0f);  // enlarged once only
  RwSkin skin;
  small->skin = &skin;
  // Sets the sphere on skinned atomics: the one given a skin takes 9, the other keeps its 3.
  AM_Manager::SetBoundingSphere(r.get(), CVector(1, 2, 3), 9.0f);
  EXPECT_EQ(small->sphereRadius, 9.0f);
  EXPECT_EQ(r->renderObject->atomics[0]->sphereRadius, 3.0f);
  // `skin` is declared after the instance and so dies before it; the atomic must not be left
  // pointing at it.
  small->skin = nullptr;
}

TEST_F(JointFixture, ALoadedCutsceneNotYetPlayingCentresTheSphereOnJoint2) {
  auto r = Make();
  Chain(*r);
  r->renderObject->atomics[0]->sphereRadius = 1.0f;
  r->flags |= kRenObjSphereFollows;
  struct FakeStory : StoryService {
    bool follows = false;
    bool CutsceneSpheresFollowJoint2() override { return follows; }
  };
  FakeStory no, yes;
  yes.follows = true;
  struct Case {
    StoryService* story;
    float z;
  } cases[] = {{nullptr, 1.0f}, {&no, 1.0f}, {&yes, 2.0f}};
  // With no story service, or one that says no, the centre is joint 1 at z 1; a yes moves it to
  // joint 2 at z 2.
  for (const Case& c : cases) {
    ScopedService<StoryService> story{c.story};
    UpdateBoundingSphere(r.get());
    EXPECT_EQ(r->renderObject->atomics[0]->sphereCentre.z, c.z);
  }
}

TEST(EffectorTimers, FadeInAndOut) {
  AM_RenObj r;  // unregistered: its effector list keeps nodes of its own
  r.effectors.Init(4);
  AM_IKEffector in, out, steady, idle;
  // The timer's sign gives the direction, the other way round from a track's fade: positive fades
  // in, negative fades out, and both run towards 0. `steady` has no fade and `idle` is not active.
  in.flags = out.flags = steady.flags = kEffectorActive;
  in.fadeTimer = 0.05f;
  in.fadeDuration = 0.5f;
  out.fadeTimer = -0.05f;
  out.fadeDuration = 0.5f;
  for (AM_IKEffector* e : {&in, &out, &steady, &idle}) ASSERT_TRUE(r.effectors.Append(e));
  UpdateEffectorTimers(&r, 0.02f);
  EXPECT_NEAR(in.fadeTimer, 0.03f, 1e-6f);
  EXPECT_NEAR(out.fadeTimer, -0.03f, 1e-6f);
  EXPECT_EQ(steady.flags, kEffectorActive | kEffectorUpdated);
  EXPECT_EQ(idle.flags, 0u);
  // 0.04 is more than the 0.03 left, so both timers stop at 0 instead of changing sign.
  UpdateEffectorTimers(&r, 0.04f);
  EXPECT_EQ(in.fadeTimer, 0.0f);
  EXPECT_EQ(in.fadeDuration, 0.0f);
  EXPECT_TRUE(in.flags & kEffectorActive);
  EXPECT_EQ(out.fadeTimer, 0.0f);
  EXPECT_FALSE(out.flags & kEffectorActive);  // faded out
}

TEST_F(JointFixture, TheHierarchyBelowAnObjectIsFoundOnItsChildFrames) {
  auto holder = Make();
  auto inner = Make();
  RwClumpModel* prop = RwClumpModel::Create("prop");
  EXPECT_EQ(FindHierarchyBelow(prop), nullptr);
  RwTransformFrame* mid = RwTransformFrame::Create("mid");
  RwTransformFrame::AddChild(prop->frame, mid);
  // The instance's frame is moved below `mid`, two levels down, so the search has to go deeper
  // than the prop's direct children.
  RwTransformFrame::RemoveChild(inner->frame);
  RwTransformFrame::AddChild(mid, inner->frame);
  EXPECT_EQ(FindHierarchyBelow(prop), inner->poseHierarchy);
  RwTransformFrame::RemoveChild(inner->frame);
  RwClumpModel::Destroy(prop);
  EXPECT_EQ(FindHierarchyBelow(nullptr), nullptr);
}

TEST(LimbGeometry, Table) {
  // Gives the angle opposite the third side by the law of cosines: 9 + 16 - 25 = 0, so a right
  // angle. Sides 1, 1 and 3 give a cosine of -3.5, which is held at -1.
  EXPECT_NEAR(AngleFromSides(3, 4, 5), 3.1415927f / 2, 1e-5f);
  EXPECT_NEAR(AngleFromSides(1, 1, 3), 3.1415927f, 1e-5f);  // beyond reach: clamped
  // The distance is held between 0.5 and 2 times the length 2, so between 1 and 4: 10 comes down
  // to 4, and 0.1 below goes up to 1.
  const CVector d = ClampedDirection(CVector(0, 0, 0), CVector(10, 0, 0), 2.0f, 0.5f, 2.0f);
  EXPECT_NEAR(d.x, 4.0f, 1e-4f);
  const CVector e = ClampedDirection(CVector(0, 0, 0), CVector(0, 0.1f, 0), 2.0f, 0.5f, 2.0f);
  EXPECT_NEAR(e.y, 1.0f, 1e-4f);
  // The axis has length 2, so the result is right only if it is normalised first.
  const CVector v = RotateAboutAxis(CVector(1, 0, 0), CVector(0, 0, 2), 3.1415927f / 2);
  EXPECT_NEAR(v.y, 1.0f, 1e-5f);
  NiTransform t;
  RotateFromTo(t, CVector(1, 0, 0), CVector(0, 1, 0), kTransformReplace);
  EXPECT_NEAR(t.m_Rotate.m[1][0], 1.0f, 1e-5f);
  NiTransform same = Moved(1, 2, 3);
  RotateFromTo(same, CVector(0, 1, 0), CVector(0, 1, 0), kTransformReplace);
  EXPECT_EQ(same.m_Translate.x, 1.0f);  // nothing to turn
  EXPECT_TRUE(VectorsWithin(CVector(1, 1, 1), CVector(1.05f, 0.95f, 1), 0.1f));
  EXPECT_FALSE(VectorsWithin(CVector(1, 1, 1), CVector(1.1f, 1, 1), 0.1f));
  const AM_Quat n = NormaliseQuaternion(AM_Quat{2, 0, 0, 0});
  EXPECT_EQ(n.w, 1.0f);
  EXPECT_TRUE(QuaternionDiffers(AM_Quat{1, 0, 0, 0}, AM_Quat{1, 0, 0, 1e-7f}));
  AM_IKEffector eff;
  EXPECT_FALSE(EffectorHasOrientation(eff));
  eff.targetRotation.z = 0.1f;
  EXPECT_TRUE(EffectorHasOrientation(eff));
}

TEST_F(JointFixture, AnEffectorTargetFollowsASocketOfAnotherInstance) {
  auto self = Make();
  auto target = Make();
  Chain(*target);
  // Without kRenObjPosed the socket would be read from the first joint, not from joint 2.
  target->flags |= kRenObjPosed | kRenObjAdvanced;
  target->poseHierarchy->joints[2] = TurnedZ(90, 4, 0, 0);
  AM_IKEffector e;
  e.targetInstance = target.get();
  e.targetSocket = &model->socketOffsets[0];
  UpdateEffectorTarget(e, self.get(), 0.0f);
  EXPECT_NEAR(e.targetPosition.x, 4.0f, 1e-5f);
  EXPECT_NEAR(e.targetPosition.z, 0.5f, 1e-5f);
  // With no target instance, the socket's offset itself is the target position.
  AM_IKEffector bare;
  AM_SocketOffSet fixed;
  fixed.offsetPosition = CVector(7, 8, 9);
  bare.targetSocket = &fixed;
  UpdateEffectorTarget(bare, self.get(), 0.0f);
  EXPECT_EQ(bare.targetPosition.y, 8.0f);
}

}  // namespace

TEST_F(JointFixture, SocketsAndHeldFramesOfAPlacedSkeletonAreInTheWorld) {
  struct Case {
    const char* what;
    bool belowRig;  // the skeleton's frame hangs below the placed one
    float x, y, z;  // the socket in the world
  } cases[] = {
      // Posed in its own root frame's space (a ped's): that frame places it.
      {"own frame placed", false, -41.0f, -12.0f, 2.5f},
      // Hung below a placed frame, the joints already include it.
      {"below a placed frame", true, 1.0f, 0.0f, 2.5f},
  };
  for (const Case& c : cases) {
    auto r = Make();
    RwTransformFrame* placed = r->frame;
    RwTransformFrame* rig = nullptr;
    if (c.belowRig) {
      rig = RwTransformFrame::Create("rig");
      RwTransformFrame::AddChild(rig, r->frame);
      placed = rig;
    }
    // Turned a quarter about z and stood at (-41, -13).
    placed->transform.rotation[0][0] = placed->transform.rotation[1][1] = 0.0f;
    // The quarter turn takes (x, y) to (-y, x), so the socket at (1, 0, 2.5) goes to (0, 1, 2.5)
    // and then to (-41, -12, 2.5).
    placed->transform.rotation[0][1] = -1.0f;
    placed->transform.rotation[1][0] = 1.0f;
    placed->transform.translation = CVector(-41, -13, 0);
    Chain(*r);
    r->poseHierarchy->joints[2] = Moved(1, 0, 2);
    r->flags |= kRenObjPosed;
    CVector at;
    ASSERT_EQ(AM_Manager::GetSocketPosition(r.get(), 0, &at, nullptr), 0);
    ExpectPoint(NiPoint3(at.x, at.y, at.z), c.x, c.y, c.z, c.what);
    RwTransformFrame* held = RwTransformFrame::Create("held");
    AM_Attachment* a = nullptr;
    ASSERT_EQ(AM_Manager::AttachModel(r.get(), 0, held, &a, nullptr, nullptr, nullptr), 0);
    UpdateAttachments(r.get(), 0.0f, 1);
    // The held frame has no parent, so its local translation can be compared with the world
    // position.
    const CVector& h = held->transform.translation;
    ExpectPoint(NiPoint3(h.x, h.y, h.z), c.x, c.y, c.z, c.what);
    EXPECT_EQ(AM_Manager::DetachModel(r.get(), a), 0);
    RwTransformFrame::DestroyHierarchy(held);
    if (rig) {
      RwTransformFrame::RemoveChild(r->frame);
      RwTransformFrame::DestroyHierarchy(rig);
    }
    EXPECT_EQ(AM_Manager::ReleaseRenObj(r.get(), false), 0);
  }
}

// A branching skeleton: every joint's world transform is its parent's (by
// the parent indices) composed with its local, down to the bit, under both
// a relative and a parented base.
TEST(PoseHierarchyWalk, WorldTransformsComposeEachJointOntoItsParent) {
  // Joint 3 pushes, saving -1, and joint 4 pushes, saving 3. Joint 5 pops the 3, so joint 6 hangs
  // on joint 3; joint 7 pops the -1, so joint 8 starts again from the base.
  const uint8_t flags[] = {kJointPush, kJointChild, kJointPop, kJointPush,  kJointPush,
                           kJointPop,  kJointChild, kJointPop, kJointChild, 0};
  auto outer = std::make_unique<AM_PoseHierarchy>();
  outer->jointCount = 2;
  outer->joints[1] = TurnedZ(30.0f, 1, 2, 3);
  for (const bool parented : {false, true}) {
    auto p = std::make_unique<AM_PoseHierarchy>();
    p->jointCount = std::size(flags);
    p->flags = parented ? kPoseParented : kPoseRelative;
    if (parented) {
      p->parent = outer.get();
      p->parentJoint = 1;
    }
    NiTransform local[std::size(flags)];
    for (uint32_t j = 0; j < p->jointCount; ++j) {
      p->records[j].flags = flags[j];
      local[j] = TurnedZ(10.0f * static_cast<float>(j + 1), 0.5f, static_cast<float>(j), 0.25f);
      // Scales grow in eighths, which floats hold exactly; each joint has its own, so a scale that
      // is dropped shows.
      local[j].m_fScale = 1.0f + 0.125f * static_cast<float>(j);
      p->joints[j] = local[j];
    }
    ComputeParentIndices(*p);
    UpdateWorldTransforms(*p);
    const NiTransform base = parented ? outer->joints[1] : NiTransform();
    NiTransform world[std::size(flags)];
    for (uint32_t j = 0; j < p->jointCount; ++j) {
      const int32_t up = p->records[j].parent;
      // A joint's parent has a lower index than the joint, so world[up] is filled by now; -1 falls
      // back to the base.
      world[j] = NiTransform::Compose(up >= 0 ? world[up] : base, local[j]);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(p->joints[j].m_Rotate.m[r][c], world[j].m_Rotate.m[r][c]) << parented << j;
      EXPECT_EQ(p->joints[j].m_Translate.x, world[j].m_Translate.x) << parented << j;
      EXPECT_EQ(p->joints[j].m_Translate.y, world[j].m_Translate.y) << parented << j;
      EXPECT_EQ(p->joints[j].m_Translate.z, world[j].m_Translate.z) << parented << j;
      EXPECT_EQ(p->joints[j].m_fScale, world[j].m_fScale) << parented << j;
    }
    // The loop takes its parents from the records, so a few of them are checked against values
    // worked out by hand.
    EXPECT_EQ(p->records[2].parent, 1);
    EXPECT_EQ(p->records[3].parent, -1);
    EXPECT_EQ(p->records[6].parent, 3);
  }
}
