// The pickup commands on point lists, peds and areas: where a pickup is
// made and which heading it takes, what a search finds and removes, and
// what names nothing.
#include <cmath>

#include "app/core/general_maths.h"
#include "gameplay/pickups.h"
#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"
#include "tests/script/world_command_support.h"

namespace {

// Checks how script commands create, find and destroy pickups by reading the pickup table directly
// after each command. Creating commands push a handle, which Make returns and Of turns into the
// stored record; -1 means that nothing was made. Searches go through Found, which demands one
// boolean. The two model numbers are plain ids that let the area tests tell one kind of pickup
// from another.
class PickupCommandsTest : public PedCommandTest {
 protected:
  static constexpr int32_t kApple = 50, kBrick = 51;
  int32_t Make(int (*command)(lua_State*), const std::vector<double>& args) {
    EXPECT_EQ(Call(command, args), 1);
    return static_cast<int32_t>(lua_tonumber(L, -1));
  }
  static const CPickup* Of(int32_t handle) {
    // A handle is not an index into the table, so it is converted first. The result points at the
    // stored record, not at a copy.
    return CPickups::Record(CPickups::IndexFromHandle(handle));
  }
  bool Found(const std::vector<double>& args) {
    EXPECT_EQ(Call(ScriptCmd_PickupFindInArea, args), 1);
    return lua_toboolean(L, -1) != 0;
  }
};

TEST_F(PickupCommandsTest, APointListsPickupStandsOnTheNthPointWithItsHeading) {
  const int32_t list = List({{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, {0.5f, 1.0f, 1.5f});
  struct Case {
    std::vector<double> args;
    float x, heading;  // heading < -10: any
  };
  // Points are counted from 1. Number 2 gives x 2, number 9 is past the end and gives the last
  // point at x 3, and 0 or no number gives the first.
  const Case cases[] = {{{kApple, double(list), 1, 0}, 1, AngleToHeading(0.5f)},
                        {{kApple, double(list), 2, 0}, 2, AngleToHeading(1.0f)},
                        {{kApple, double(list), 9, 0}, 3, AngleToHeading(1.5f)},
                        {{kApple, double(list)}, 1, -100},
                        {{kApple, double(list), 0, 0}, 1, AngleToHeading(0.5f)}};
  for (const Case& c : cases) {
    const CPickup* r = Of(Make(ScriptCmd_PickupCreatePoint, c.args));
    ASSERT_NE(r, nullptr) << &c - cases;
    EXPECT_EQ(r->position.x, c.x) << &c - cases;
    EXPECT_EQ(r->flags & kPickupFalling, 0) << &c - cases;
    // The row without a number carries -100, which skips the heading check.
    if (c.heading > -10) EXPECT_NEAR(r->heading, c.heading, 1e-5f) << &c - cases;
  }
  // A list that names none, or a model the table cannot hold, makes nothing.
  for (const auto& bad : std::vector<std::vector<double>>{
           {kApple, -1}, {kApple, 9999}, {-1, double(list)}, {kApple, std::nan("")}})
    EXPECT_EQ(Make(ScriptCmd_PickupCreatePoint, bad), -1);
}

TEST_F(PickupCommandsTest, APedsPickupStandsAboveItAndNeitherFallsNorRespawns) {
  const int32_t ped = HandledPed({4, 5, 1});
  const CPickup* r = Of(Make(ScriptCmd_PickupCreateFromPed, {kApple, double(ped)}));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->position.x, 4.0f);
  // Raised above the ped as far as a pickup made at its feet would rest, and 0.45 more.
  const CVector at = PedOf(ped)->GetPosition();
  // This pickup is made straight at the ped's position as a baseline. Both heights share the same
  // resting offset, so it cancels out and the difference is the 0.45 alone.
  const CPickup* feet =
      Of(CPickups::CreatePickup(at.x, at.y, at.z, kApple, nullptr, false, 0, 0, false));
  ASSERT_NE(feet, nullptr);
  EXPECT_NEAR(r->position.z - feet->position.z, 0.45f, 1e-5f);
  EXPECT_EQ(r->flags & (kPickupFalling | kPickupRespawns), 0);
  // Handles that name no ped and a negative model each give -1, so a script can tell that nothing
  // was made.
  EXPECT_EQ(Make(ScriptCmd_PickupCreateFromPed, {kApple, -1}), -1);
  EXPECT_EQ(Make(ScriptCmd_PickupCreateFromPed, {kApple, 123456}), -1);
  EXPECT_EQ(Make(ScriptCmd_PickupCreateFromPed, {-5, double(ped)}), -1);
}

TEST_F(PickupCommandsTest, TheAreaSearchFindsAndRemovesByModel) {
  // The first brick lies 1 unit from the apple on the ground, the second 5 units up, so radius and
  // height can each be tested by themselves.
  const int32_t apple = Make(ScriptCmd_PickupCreateXYZ, {kApple, 10, 10, 0});
  const int32_t brick = Make(ScriptCmd_PickupCreateXYZ, {kBrick, 11, 10, 0});
  const int32_t high = Make(ScriptCmd_PickupCreateXYZ, {kBrick, 10, 11, 5});
  struct Case {
    std::vector<double> args;
    bool found;
  };
  // The model comes first here, then the centre and the radius. The ground brick is 1 unit from
  // (10, 10, 0), so radius 2 finds it and 0.5 does not. A negative or NaN radius finds nothing,
  // even right on the apple.
  const Case cases[] = {
      {{kApple, 10, 10, 0, 2}, true},    {{kBrick, 10, 10, 0, 2}, true},
      {{kBrick, 10, 10, 0, 0.5}, false}, {{kApple, 30, 30, 0, 2}, false},
      {{kBrick, 10, 11, 5, 0.5}, true},  {{kApple, 10, 10, std::nan(""), 2}, false},
      {{kApple, 10, 10, 0, -1}, false},  {{kApple, 10, 10, 0, std::nan("")}, false}};
  for (const Case& c : cases) EXPECT_EQ(Found(c.args), c.found) << &c - cases;
  // Here the model is the last argument. The apple is in range but of another model, and the upper
  // brick was placed at a distance of about 5.1, the root of 1 + 25, just beyond the radius of 5.
  Call(ScriptCmd_PickupDestroyTypeInAreaXYZ, {10, 10, 0, 5, kBrick});
  EXPECT_NE(Of(apple), nullptr);
  EXPECT_TRUE(CPickups::PickupIsPickedUp(brick));
  EXPECT_FALSE(CPickups::PickupIsPickedUp(high));
  // A NaN radius must remove nothing; the apple at the very centre shows it.
  Call(ScriptCmd_PickupDestroyTypeInAreaXYZ, {10, 10, 0, std::nan("")});
  EXPECT_FALSE(CPickups::PickupIsPickedUp(apple));
  // Without a model the command takes any pickup in range, so the apple goes now.
  Call(ScriptCmd_PickupDestroyTypeInAreaXYZ, {10, 10, 0, 5});
  EXPECT_TRUE(CPickups::PickupIsPickedUp(apple));
  // The two that only read their arguments push nothing.
  EXPECT_EQ(Call(ScriptCmd_PickupIsInAreaXYZ, {kApple, 0, 0, 0, 5, 1}), 0);
  EXPECT_EQ(Call(ScriptCmd_PickupMakeTargetable, {double(high), 1}), 0);
  // A model without a streaming record is not loaded and asks for nothing.
  ASSERT_EQ(Call(ScriptCmd_PickupRequestModel, {-1}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(PickupCommandsTest, HostileArgumentsMakeAtMostPickupsThatExist) {
  CallHostileOn(
      L, {ScriptCmd_PickupCreatePoint, ScriptCmd_PickupCreateFromPed, ScriptCmd_PickupFindInArea,
          ScriptCmd_PickupDestroyTypeInAreaXYZ, ScriptCmd_PickupRequestModel,
          ScriptCmd_PickupIsInAreaXYZ, ScriptCmd_PickupMakeTargetable});
}

}  // namespace
