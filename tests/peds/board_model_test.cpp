/*
 * Runs the skateboard physics on a ped wired by hand into a BoardRider, then reads the result back
 * from the ped's speeds, flags and kick timer. The rider holds addresses inside the ped, so what
 * the model writes through the rider shows up in the ped, and what a test sets in the ped is seen
 * by the next call. Some cases run the whole BoardModelUpdate, others call BoardContacts or
 * ApplyBoardForces alone with fixed axes, and the last one reaches the board through a
 * LocomotionTrack. Cases that loop share one ped, so they put its speeds back before each call.
 */
#include "acttree/controller/board_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "acttree/controller/locomotion_track.h"
#include "acttree/controller/ped_action_tree.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "tests/support/scoped_service.h"

namespace {
using Img = LocomotionTrackImage;

// A board record with the locomotion track's defaults and the board mode on.
Img BoardRecord(bool steered) {
  LocomotionTrack track;
  Img r;
  // The bytes are copied because the track and its image die when this function returns; only the
  // copy in r may outlive it.
  std::memcpy(&r, track.Image().Data(), sizeof(r));
  r.mode = 1;
  r.steer = steered ? 1 : 0;
  return r;
}

class BoardModelTest : public ::testing::Test {
 protected:
  ScopedProvider<PedService, PedProvider> peds_;
  CPed ped;
  BoardRider rider;
  BoardInput input;

  void SetUp() override {
    ped.SetHeading(0.0f);  // forward (0, 1, 0), right (1, 0, 0)
    // These are addresses of the ped's fields, not copies, so a test may change the ped after
    // SetUp. The ground contact, the player mark and the speed input belong to the rider itself
    // and are set test by test.
    rider.body = &ped;
    rider.flags = ped.facts.PedFlags;
    rider.kickTimer = &ped.kickTimer;
    rider.lastKickMs = &ped.lastKickTime;
    rider.heading = &ped.facts.Heading;
    rider.moveDirection = ped.requests.IntentionDirection;
  }
  void StandOnGround() {
    rider.onGround = true;
    rider.groundNormal = CVector(0.0f, 0.0f, 1.0f);
  }
  // The player steering fully right with the kick button held.
  void PlayerSteersHardWithTheKickButton() {
    rider.isPlayer = true;
    ped.facts.PedFlags[kBoardFlagOnSkateboard] = 1;
    ped.requests.IntentionDirection[0] = 1.0f;
    ped.requests.IntentionDirection[1] = 0.0f;
    ped.requests.IntentionSpeed = 1.0f;
    rider.moveSpeedInput = 1.0f;
    input.axis16 = -1.0f;
    input.brake = 1.0f;
    // At 10000 ms a lastKickTime of 0 lies far in the past, so the pause between kicks does not
    // hold back the first one.
    input.nowMs = 10000;
  }
};

TEST_F(BoardModelTest, AZeroSpeedRiderPublishesADesiredSpeedOfZero) {
  Img r = BoardRecord(true);
  PedLocomotionEvents block;
  BoardModelUpdate(r, rider, input, 1.0f, &block);
  EXPECT_FLOAT_EQ(block.desiredSpeed, 0.0f);
}

TEST_F(BoardModelTest, TheDesiredSpeedIsTheHorizontalSpeedPerSecond) {
  Img r = BoardRecord(true);
  ped.moveSpeed = CVector(0.03f, 0.04f, 0.5f);
  PedLocomotionEvents block;
  BoardModelUpdate(r, rider, input, 1.0f, &block);
  // Sideways 0.03 and 0.04 give a length of 0.05, and the factor 50 turns speed per step into
  // speed per second: 2.5. The vertical 0.5 must stay out, or the result would be about 25.
  EXPECT_NEAR(block.desiredSpeed, 0.05f * 50.0f, 1e-4f);
  // The direction keeps the vertical part.
  EXPECT_GT(block.desiredDirection[2], 0.9f);
}

TEST_F(BoardModelTest, ThePlayerKicksOnlyWithTheSteeringByte) {
  struct Case {
    const char* name;
    bool steered;
    float timer;
  };
  for (const Case& c : {Case{"steered", true, 1.0f}, Case{"unsteered", false, 0.0f}}) {
    SCOPED_TRACE(c.name);
    // The steered case leaves a timer of 1 and a kick time of 10000 in the shared ped, so both go
    // back to 0 before the unsteered case is judged.
    ped.kickTimer = 0.0f;
    ped.lastKickTime = 0;
    ped.facts.PedFlags[kBoardFlagKick] = 0;
    ped.moveSpeed = CVector(0.0f, 0.2f, 0.0f);
    ped.turnSpeed = CVector();
    StandOnGround();
    PlayerSteersHardWithTheKickButton();
    Img r = BoardRecord(c.steered);
    BoardModelUpdate(r, rider, input, 1.0f, nullptr);
    EXPECT_FLOAT_EQ(ped.kickTimer, c.timer);
    EXPECT_EQ(ped.lastKickTime, c.steered ? 10000u : 0u);
  }
}

TEST_F(BoardModelTest, NoKickWithin250msOfTheLastOne) {
  StandOnGround();
  PlayerSteersHardWithTheKickButton();
  ped.moveSpeed = CVector(0.0f, 0.2f, 0.0f);
  ped.lastKickTime = input.nowMs - 200;
  Img r = BoardRecord(true);
  BoardModelUpdate(r, rider, input, 1.0f, nullptr);
  EXPECT_FLOAT_EQ(ped.kickTimer, 0.0f);
  // Inside the pause the flag still goes up while the timer stays at 0, so the flag alone does not
  // tell that a kick has begun.
  EXPECT_EQ(ped.facts.PedFlags[kBoardFlagKick], 1);
}

TEST_F(BoardModelTest, WithoutTheSteeringByteTheContactsSeeNoLean) {
  // Two riders that differ only in steering input end up moving alike.
  CVector speeds[2], turns[2];
  for (int32_t i = 0; i < 2; ++i) {
    // The update writes new speeds into the ped, so the second rider must start from the same
    // motion, spin and heading for the comparison to mean anything.
    ped.moveSpeed = CVector(0.02f, 0.2f, 0.0f);
    ped.turnSpeed = CVector();
    ped.SetHeading(0.0f);
    StandOnGround();
    ped.requests.IntentionDirection[0] = i == 0 ? 1.0f : 0.0f;
    ped.requests.IntentionDirection[1] = i == 0 ? 0.0f : 1.0f;
    rider.moveSpeedInput = 1.0f;
    Img r = BoardRecord(false);
    BoardModelUpdate(r, rider, input, 1.0f, nullptr);
    speeds[i] = ped.moveSpeed;
    turns[i] = ped.turnSpeed;
  }
  EXPECT_FLOAT_EQ(speeds[0].x, speeds[1].x);
  EXPECT_FLOAT_EQ(speeds[0].y, speeds[1].y);
  EXPECT_FLOAT_EQ(turns[0].z, turns[1].z);
}

struct ContactCase {
  const char* name;
  bool mirrored;
  float endY, centralY;
};

class BoardContactsTest : public ::testing::TestWithParam<ContactCase> {};

TEST_P(BoardContactsTest, EndContactAtFourAndAHalfCentralOneTheOtherWay) {
  const ContactCase& c = GetParam();
  BoardContact contacts[2];
  // With forward along y and no lean, mirroring only turns the sign along the board: 4.5 becomes
  // -4.5 and -1 becomes 1, while the height stays at -0.5.
  BoardContacts(CVector(0, 1, 0), CVector(1, 0, 0), CVector(0, 0, 1), 0.0f, c.mirrored, contacts);
  EXPECT_FLOAT_EQ(contacts[0].offset.y, c.endY);
  EXPECT_FLOAT_EQ(contacts[1].offset.y, c.centralY);
  EXPECT_FLOAT_EQ(contacts[0].offset.z, -0.5f);
  EXPECT_FLOAT_EQ(contacts[1].offset.z, -0.5f);
  // Unleaned, the board's axis points at the end contact.
  EXPECT_FLOAT_EQ(contacts[0].along.y, c.mirrored ? -1.0f : 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Stances, BoardContactsTest,
                         ::testing::Values(ContactCase{"Regular", false, 4.5f, -1.0f},
                                           ContactCase{"Mirrored", true, -4.5f, 1.0f}),
                         [](const ::testing::TestParamInfo<ContactCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(BoardModelTest, AGoofyPlayerWithTheBackwardsByteMirrorsTheSteering) {
  struct Case {
    const char* name;
    bool player, goofy;
    uint8_t backwards;
    uint8_t mirrored;
  };
  // The first case meets the three conditions together and each later one drops a single
  // condition, so mirroring needs a player, the goofy flag and the backwards byte at once.
  for (const Case& c : {Case{"goofy player", true, true, 1, 1}, Case{"regular", true, false, 1, 0},
                        Case{"no byte", true, true, 0, 0}, Case{"ai", false, true, 1, 0}}) {
    SCOPED_TRACE(c.name);
    rider.isPlayer = c.player;
    ped.facts.PedFlags[kBoardFlagGoofy] = c.goofy ? 1 : 0;
    Img r = BoardRecord(true);
    r.backwards = c.backwards;
    BoardModelUpdate(r, rider, input, 1.0f, nullptr);
    EXPECT_EQ(r.mirrored, c.mirrored);
  }
}

TEST_F(BoardModelTest, AnAIRiderWithoutSpeedInputBrakes) {
  struct Case {
    const char* name;
    float input;
    bool faster;
  };
  // 0.0005 is not zero yet counts as no input, so the model compares the input with a small
  // threshold and not with 0.
  for (const Case& c :
       {Case{"no input brakes", 0.0005f, false}, Case{"input pushes", 1.0f, true}}) {
    SCOPED_TRACE(c.name);
    ped.moveSpeed = CVector(0.0f, 0.05f, 0.0f);
    rider.moveSpeedInput = c.input;
    const Img r = BoardRecord(true);
    ApplyBoardForces(r, rider, input, 1.0f, CVector(0, 1, 0), CVector(1, 0, 0),
                     CVector(0.0f, 4.5f, -0.5f), false);
    EXPECT_EQ(ped.moveSpeed.y > 0.05f, c.faster) << ped.moveSpeed.y;
  }
}

// The push's power along the board, as the moved speed of a rider at rest.
float PushedSpeed(CPed& ped, BoardRider& rider, const BoardInput& input) {
  // Starting from rest makes the final speed a direct measure of the push, so two runs can be
  // compared as a ratio.
  ped.moveSpeed = CVector();
  ped.turnSpeed = CVector();
  const Img r = BoardRecord(true);
  ApplyBoardForces(r, rider, input, 1.0f, CVector(0, 1, 0), CVector(1, 0, 0),
                   CVector(0.0f, 4.5f, -0.5f), false);
  return ped.moveSpeed.y;
}

TEST_F(BoardModelTest, PowerFollowsTheFifthPowerOfTheWeatherGrip) {
  rider.isPlayer = true;
  input.push = 1.0f;
  input.weatherGrip = 1.0f;
  const float dry = PushedSpeed(ped, rider, input);
  ASSERT_GT(dry, 0.0f);
  input.weatherGrip = 0.9f;
  // Dividing by the dry speed cancels the other factors of the push and leaves 0.9 to the fifth
  // power, which is 0.59049.
  EXPECT_NEAR(PushedSpeed(ped, rider, input) / dry, 0.59049f, 1e-4f);
  // A winter skitch leaves the weather out.
  input.winter = true;
  // The grip is still 0.9 here, so a ratio back at 1 shows that it is ignored.
  ped.facts.PedFlags[kBoardFlagSkitching] = 1;
  EXPECT_NEAR(PushedSpeed(ped, rider, input) / dry, 1.0f, 1e-5f);
}

TEST_F(BoardModelTest, BrakingThroughAKickCutsTheSideGripByTheTimer) {
  rider.isPlayer = true;
  input.brake = 1.0f;
  const Img r = BoardRecord(true);
  float side[2];
  const float timers[2] = {0.0f, 0.5f};
  for (int32_t i = 0; i < 2; ++i) {
    ped.kickTimer = timers[i];
    ped.moveSpeed = CVector(1.0f, 0.0f, 0.0f);  // sliding sideways, beyond the circle
    ped.turnSpeed = CVector();
    ApplyBoardForces(r, rider, input, 1.0f, CVector(0, 1, 0), CVector(1, 0, 0),
                     CVector(0.0f, 4.5f, -0.5f), false);
    // What the sideways speed loses in one step measures the side grip. A timer of 0.5 leaves 1 -
    // 0.6 * 0.5 = 0.7 of the loss seen with a timer of 0.
    side[i] = 1.0f - ped.moveSpeed.x;
  }
  ASSERT_GT(side[0], 0.0f);
  EXPECT_NEAR(side[1] / side[0], 1.0f - 0.6f * 0.5f, 1e-4f);
}

TEST_F(BoardModelTest, TheLocomotionTrackRunsTheBoardAtStartAndEachUpdate) {
  LocomotionTrack track;
  track.Image().Set<uint8_t>(offsetof(Img, mode), 1);
  ped.moveSpeed = CVector(0.0f, 0.1f, 0.0f);
  ActionContext* context = &ped.actionTree.contexts[0];
  ASSERT_TRUE(track.Start(context));
  // The track publishes into the ped's own footsteps block: 0.1 * 50 = 5 at Start, then 0.2 * 50 =
  // 10 once Update has run the model again.
  EXPECT_NEAR(ped.actionTree.footsteps.desiredSpeed, 5.0f, 1e-4f);
  ped.moveSpeed = CVector(0.0f, 0.2f, 0.0f);
  EXPECT_TRUE(track.Update(0.02f));
  EXPECT_NEAR(ped.actionTree.footsteps.desiredSpeed, 10.0f, 1e-4f);
  EXPECT_TRUE(track.End());
}
}  // namespace
