/*
 * Checks what a ped derives from its body: the motion a follower takes from its pose, the default
 * body parts, the sizes and distances measured from them, and the calls it makes to rendering.
 * Each test opens the pools itself, puts its services in place, makes a ped and deletes it before
 * the services and pools go. The order matters because the ped draws on both while it lives, and
 * its end is itself reported to the render service.
 */
#include <gtest/gtest.h>

#include <vector>

#include "acttree/nodes/butes_tree.h"
#include "acttree/controller/ped_action_tree.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "services/animation_service.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "tests/support/scoped_service.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"

namespace {

// Answers only whether the ped has a leader, which each case can switch.
struct Follower : AIService {
  bool leader = true;
  bool HasLeader(CPed*) override { return leader; }
};

// A bone count of 0 stands for a ped without a pose. Only bone 0, the root, is ever written; a
// request for another bone leaves the caller's vector as it was.
struct PosedRoot : AnimationService {
  CVector root;
  int32_t bones = 9;
  int32_t PedBoneCount(const CPed*) override { return bones; }
  void PedBonePosition(const CPed*, int32_t index, CVector& out) override {
    if (index == 0) out = root;
  }
};

struct DriftCase {
  const char* what;
  bool leader, switchOn;
  int32_t bones;
  CVector rootOffset;
  float timeStep;
  float speed;  // -1: the intention is left as it was
  float dirX, dirY;
};

// A follower walks where its pose took its root: the drift over one frame is its speed and
// direction, a drift within 2 cm stands it still. Without a leader, a pose, the switch or a
// running clock nothing is written.
TEST(PedBodyTest, AFollowersPoseDriftBecomesItsMotion) {
  CPools::Initialise();
  // Speed is the flat drift divided by the time step, times 50: 0.05 / 1.0 * 50 = 2.5, and 0.03 /
  // 0.5 * 50 = 3.0. The third row drifts about 0.014, under the 0.02 limit, so its speed is 0
  // while its direction stays; its height of 2.0 does not count.
  const DriftCase cases[] = {
      {"a drift of 0.05 east", true, true, 9, CVector(0.05f, 0.0f, 1.0f), 1.0f, 2.5f, 1.0f, 0.0f},
      {"at half a step", true, true, 9, CVector(0.0f, -0.03f, 0.0f), 0.5f, 3.0f, 0.0f, -1.0f},
      {"within the dead zone", true, true, 9, CVector(0.01f, 0.01f, 2.0f), 1.0f, 0.0f, 0.5f, 0.5f},
      {"no leader", false, true, 9, CVector(0.05f, 0.0f, 0.0f), 1.0f, -1.0f, 0.5f, 0.5f},
      {"switched off", true, false, 9, CVector(0.05f, 0.0f, 0.0f), 1.0f, -1.0f, 0.5f, 0.5f},
      {"no pose", true, true, 0, CVector(0.05f, 0.0f, 0.0f), 1.0f, -1.0f, 0.5f, 0.5f},
      {"a paused clock", true, true, 9, CVector(0.05f, 0.0f, 0.0f), 0.0f, -1.0f, 0.5f, 0.5f},
  };
  const float savedStep = CFrameTimer::m_timeStep;
  for (const DriftCase& c : cases) {
    Follower ai;
    ai.leader = c.leader;
    // Each guard is declared after its fake, so it is destroyed first and the service is never
    // left pointing at a dead object.
    ScopedService<AIService> aiGuard{&ai};
    PosedRoot anim;
    anim.bones = c.bones;
    ScopedService<AnimationService> animGuard{&anim};
    ScopedService<PedService> noPeds;
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    ped->SetPositionXYZ(4.0f, 5.0f, 6.0f);
    // The root is a world position, so the ped's own place is added and only the offset counts as
    // drift.
    anim.root = ped->GetPosition() + c.rootOffset;
    PedActionRequests& r = *ped->Requests();
    // Values that no written result in the table matches, so an untouched intention can be told
    // from a written one.
    r.IntentionSpeed = 7.0f;
    r.IntentionDirection[0] = r.IntentionDirection[1] = 0.5f;
    CFrameTimer::m_timeStep = c.timeStep;
    CPed::ms_followerPoseMoves = c.switchOn;
    ped->UpdateAnimPose();
    EXPECT_NEAR(r.IntentionSpeed, c.speed < 0.0f ? 7.0f : c.speed, 1e-4f) << c.what;
    EXPECT_NEAR(r.IntentionDirection[0], c.dirX, 1e-5f) << c.what;
    EXPECT_NEAR(r.IntentionDirection[1], c.dirY, 1e-5f) << c.what;
    // The switch and the time step are shared statics, so both are put back before the next case.
    CPed::ms_followerPoseMoves = true;
    CFrameTimer::m_timeStep = savedStep;
    delete ped;
  }
  CPools::ShutDown();
}

TEST(PedBodyTest, WithoutAFightingSetThePedTakesTheDefaultPairs) {
  CPools::Initialise();
  // Clears the tree, so that no fighting set can supply other bones or radii.
  ResetButesTree();
  {
    // The inner block ends the service guards before the pools shut down.
    ScopedService<AIService> noAi;
    ScopedService<PedService> noPeds;
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    // Bones and radii pair up by index: part 0 is bone 2 with radius 0.35, part 3 is bone 2 again
    // with 0.1.
    const int32_t bones[6] = {2, 11, 16, 2, 4, 7};
    const float radii[6] = {0.35f, 0.35f, 0.2f, 0.1f, 0.2f, 0.2f};
    for (int32_t i = 0; i < 6; ++i) {
      EXPECT_EQ(ped->bodyPartBones[i], bones[i]) << i;
      EXPECT_FLOAT_EQ(ped->bodyPartRadii[i], radii[i]) << i;
    }
    CVector centre;
    float radius = 0.0f;
    ped->SetPositionXYZ(3.0f, 4.0f, 5.0f);
    ASSERT_TRUE(ped->GetBodyPartSphere(6, centre, radius));  // past the six: the ped itself
    EXPECT_FLOAT_EQ(centre.x, 3.0f);
    EXPECT_FLOAT_EQ(centre.z, 5.0f);
    delete ped;
  }
  CPools::ShutDown();
}

TEST(PedBodyTest, GeometryComesFromTheBodyParts) {
  CPools::Initialise();
  // The standard ped spheres come from the built-in models, so these must exist before a part's
  // sphere is asked for.
  CColModel::InitialiseBuiltInModels();
  {
    ScopedService<AIService> noAi;
    ScopedService<PedService> noPeds;
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    ped->SetPositionXYZ(10.0f, 0.0f, 0.0f);
    // The width is twice the radius of part 0: 2 * 0.35.
    EXPECT_FLOAT_EQ(ped->GetWidth(), 0.7f);
    EXPECT_FLOAT_EQ(ped->GetRadius(), 0.35f);
    CVector nearest;
    ped->GetNearestBoundPoint(nearest, CVector(0.0f, 0.0f, 0.0f));
    // The nearest point is the ped's own x of 10, not the near side of its body at 9.65.
    EXPECT_FLOAT_EQ(nearest.x, 10.0f);
    // Unposed, parts 1 and 2 stand on the standard ped spheres.
    CVector p1;
    float r1 = 0.0f;
    ASSERT_TRUE(ped->GetBodyPartSphere(1, p1, r1));
    // A point 20 units to the side at the height of part 1. The distance runs to a sphere's
    // surface, hence less than 20; the wide tolerance allows for another part being the nearest.
    const CVector far(10.0f, 20.0f, p1.z);
    EXPECT_NEAR(ped->GetDistanceFromPoint(far), (p1 - far).Magnitude() - r1, 0.5f);
    EXPECT_LT(ped->GetDistanceFromPoint(far), 20.0f);
    EXPECT_GT(ped->GetHeight(), 0.0f);
    CVector top;
    ASSERT_TRUE(ped->GetBodyPartPoint(3, top));  // above 2: the ped raised by part 0
    EXPECT_FLOAT_EQ(top.z, 0.35f);
    delete ped;
  }
  ShutdownBuiltInColModels();
  CPools::ShutDown();
}

// The ped asks the rendering layer for its lighting at its own place, and
// going away, lets the world markers that follow it go.
TEST(PedBodyTest, APedIsLitWhereItStandsAndItsMarkersForgetItWhenItGoes) {
  // Records the calls instead of drawing. The entity pointers are kept only to be compared.
  struct Recorder : RenderService {
    void SetupEntityLighting(const CVector& at) override { lit.push_back(at); }
    void ForgetMarkerOwner(const CEntity* e) override { forgotten.push_back(e); }
    std::vector<CVector> lit;
    std::vector<const CEntity*> forgotten;
  };
  CPools::Initialise();
  ResetButesTree();
  {
    ScopedService<AIService> noAi;
    ScopedService<PedService> noPeds;
    Recorder render;
    ScopedService<RenderService> guard(&render);
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    ped->SetPositionXYZ(3.0f, 4.0f, 5.0f);
    ped->SetupLighting();
    ASSERT_EQ(render.lit.size(), 1u);
    EXPECT_FLOAT_EQ(render.lit[0].y, 4.0f);
    // Taken before the delete, as the ped can't be asked afterwards. The comparison below also
    // proves that its markers are told exactly once.
    const CEntity* self = ped->AsEntity();
    delete ped;
    EXPECT_EQ(render.forgotten, std::vector<const CEntity*>{self});
  }
  CPools::ShutDown();
}

}  // namespace
