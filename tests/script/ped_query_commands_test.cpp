// The ped queries and small settings: heading, offsets, the head, a ped in
// another's box, the last vehicle, and what names no ped.
#include "script/ped_query_commands.h"

#include <cmath>

#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"

namespace {

class PedQueryCommandsTest : public PedCommandTest {
 protected:
  CVector Point3() const {
    return CVector(static_cast<float>(lua_tonumber(L, -3)), static_cast<float>(lua_tonumber(L, -2)),
                   static_cast<float>(lua_tonumber(L, -1)));
  }
};

TEST_F(PedQueryCommandsTest, HeadingAndOffsetsAreTheStoredOnesInThePedsFrame) {
  const int32_t h = HandledPed(CVector(10, 0, 0), 0.0f);
  CPed* ped = PedOf(h);
  ASSERT_NE(ped, nullptr);
  ped->facts.Heading = 1.25f;
  ASSERT_EQ(Call(ScriptCmd_PedGetHeading, {double(h)}), 1);
  EXPECT_FLOAT_EQ(lua_tonumber(L, -1), 1.25f);
  EXPECT_EQ(Call(ScriptCmd_PedGetHeading, {12345}), 0);
  ASSERT_EQ(Call(ScriptCmd_PedGetOffsetInWorldCoords, {double(h), 0, 1, 2}), 3);
  const CVector expected = ped->GetPosition() + TransformDirection(ped->GetMatrix(), {0, 1, 2});
  const CVector got = Point3();
  EXPECT_NEAR(got.x, expected.x, 1e-5f);
  EXPECT_NEAR(got.y, expected.y, 1e-5f);
  EXPECT_NEAR(got.z, expected.z, 1e-5f);
  // No ped, or an offset that is no number: the origin.
  for (const std::vector<double>& args :
       {std::vector<double>{12345, 0, 1, 2}, {double(h), std::nan(""), 1, 2}, {}}) {
    ASSERT_EQ(Call(ScriptCmd_PedGetOffsetInWorldCoords, args), 3);
    EXPECT_EQ(Point3().Magnitude(), 0.0f);
  }
  ASSERT_EQ(Call(ScriptCmd_PedGetHeadPos, {-1}), 3);
  EXPECT_EQ(Point3().Magnitude(), 0.0f);
}

TEST_F(PedQueryCommandsTest, APedIsInTheBoxOnlyStrictlyInsideIt) {
  const int32_t a = HandledPed(CVector(0, 0, 0), 0.0f);
  CPed* pa = PedOf(a);
  ASSERT_NE(pa, nullptr);
  const CVector at = pa->GetPosition() + TransformDirection(pa->GetMatrix(), {0, 2, 0});
  const int32_t b = HandledPed(at, 0.0f);
  const double nan = std::nan("");
  struct Case {
    std::vector<double> box;
    bool inside;
  } cases[] = {{{-1, 1, 1, 3, -1, 1}, true},
               {{-1, 1, 2, 3, -1, 1}, false},
               {{-1, 1, 3, 5, -1, 1}, false},
               {{nan, 1, 1, 3, -1, 1}, false}};
  for (const Case& c : cases) {
    std::vector<double> args = {double(a), double(b)};
    args.insert(args.end(), c.box.begin(), c.box.end());
    ASSERT_EQ(Call(ScriptCmd_PedIsPedInBox, args), 1);
    EXPECT_EQ(lua_toboolean(L, -1) != 0, c.inside) << c.box[2];
  }
  ASSERT_EQ(Call(ScriptCmd_PedIsPedInBox, {double(a), 12345, -9, 9, -9, 9, -9, 9}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(PedQueryCommandsTest, WithoutALastVehicleTheAnswerIsNil) {
  const int32_t h = HandledPed(CVector(3, 3, 0));
  ASSERT_EQ(Call(ScriptCmd_PedGetLastVehicle, {double(h)}), 1);
  EXPECT_TRUE(lua_isnil(L, -1));
  ASSERT_EQ(Call(ScriptCmd_PedGetLastVehicle, {12345}), 1);
  EXPECT_TRUE(lua_isnil(L, -1));
  EXPECT_EQ(Call(ScriptCmd_PedPutOnBike, {double(h), 12345}), 0);
  EXPECT_EQ(PedOf(h)->vehicle, nullptr);
}

TEST_F(PedQueryCommandsTest, WarpingNeedsAVehicleAndAPedThatResolve) {
  const int32_t h = HandledPed(CVector(3, 3, 0));
  EXPECT_EQ(Call(ScriptCmd_PedWarpIntoCar, {double(h), 12345}), 0);
  EXPECT_EQ(Call(ScriptCmd_PedWarpIntoCar, {double(h), 12345, 9}), 0);
  EXPECT_EQ(PedOf(h)->vehicle, nullptr);
  EXPECT_EQ(Call(ScriptCmd_PedWarpOutOfCar, {12345}), 0);
  EXPECT_EQ(Call(ScriptCmd_PedWarpOutOfCar, {double(h)}), 0);
  EXPECT_EQ(PedOf(h)->vehicle, nullptr);
  EXPECT_EQ(PedOf(h)->seatIndex, -1);
}

TEST_F(PedQueryCommandsTest, MoveOutOfWayAndStealthHeightAreSetOnThePed) {
  const int32_t h = HandledPed(CVector(3, 3, 0));
  CPed* ped = PedOf(h);
  Call(ScriptCmd_PedDisableMoveOutOfWay, {double(h), 1});
  EXPECT_EQ(ped->moveOutOfWayDisableCount, 1);
  Call(ScriptCmd_PedDisableMoveOutOfWay, {double(h), 0});
  EXPECT_EQ(ped->moveOutOfWayDisableCount, 0);
  PedAI* ai = GetPedAI(ped);
  ASSERT_NE(ai, nullptr);
  Call(ScriptCmd_PedSetStealthVisionHeight, {double(h), 1.5});
  EXPECT_FLOAT_EQ(ai->vision.stealthVisionHeight, 1.5f);
  Call(ScriptCmd_PedSetStealthVisionHeight, {double(h), std::nan("")});
  EXPECT_FLOAT_EQ(ai->vision.stealthVisionHeight, 1.5f);
}

}  // namespace
