// Photos of entities and points through a camera that sees the near side
// of the yard, the walk over what is in frame, and projectiles made for
// scripts, with what names nothing.
#include <cmath>
#include <set>

#include "app/core/pool.h"
#include "script/script_command_handlers.h"
#include "services/camera_service.h"
#include "tests/script/ped_command_support.h"
#include "tests/script/world_command_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"

namespace {

// A camera high over the origin that sees everything with x below 100.
struct NearSideCamera : CameraService {
  bool CameraPosition(CVector& out) override {
    out = CVector(0, 0, 30);
    return true;
  }
  // Only x counts and the radius is ignored: a point at x 10 is seen and one at x 200 is not,
  // whatever its height.
  bool IsSphereVisible(const CVector& centre, float) override { return centre.x < 100.0f; }
};

class PhotoProjectileCommandsTest : public PedCommandTest {
 protected:
  // Asks for exactly one result, so even arguments that name nothing must push a false.
  bool InFrame(const std::vector<double>& args) {
    EXPECT_EQ(Call(ScriptCmd_PhotoTargetInFrame, args), 1);
    return lua_toboolean(L, -1) != 0;
  }
  // The walk from its start: each (handle, kind) it gives.
  std::vector<std::pair<int32_t, int32_t>> Walk() {
    std::vector<std::pair<int32_t, int32_t>> seen;
    Call(ScriptCmd_PhotoGetEntityStart, {});
    // The bound ends a walk that never reports its end, so a broken command shows up as a failed
    // test and not as a hang.
    for (int guard = 0; guard < 1000; ++guard) {
      EXPECT_EQ(Call(ScriptCmd_PhotoGetEntityNext, {}), 2);
      const int32_t handle = static_cast<int32_t>(lua_tonumber(L, -2));
      const int32_t kind = static_cast<int32_t>(lua_tonumber(L, -1));
      // The end is marked by -1 in both results. It is not added to the list, so an empty list
      // means the walk ended on its first step.
      if (kind == -1) {
        EXPECT_EQ(handle, -1);
        break;
      }
      seen.push_back({handle, kind});
    }
    return seen;
  }
};

TEST_F(PhotoProjectileCommandsTest, WhatTheCameraSeesIsInFrameAndTheWalkGivesEachOnce) {
  NearSideCamera camera;
  // Declared after the camera and so destroyed before it; the service does not point at a dead
  // object.
  ScopedService<CameraService> guard(&camera);
  const int32_t near = HandledPed({5, 5, 0}), other = HandledPed({-5, 8, 0});
  struct Case {
    std::vector<double> args;
    bool in;
  };
  // Two numbers are read as a handle and its kind, three as a point. The ped's handle fails with
  // kind 4, since handle and kind have to agree. The row {10, 10} is therefore a handle and kind
  // that name nothing, not a point lacking its z, and four numbers fit neither form.
  const Case cases[] = {{{double(near), 2}, true},
                        {{double(other), 2}, true},
                        {{double(playerHandle_), 3}, false},
                        {{double(near), 4}, false},
                        {{-1, 2}, false},
                        {{10, 10, 0}, true},
                        {{200, 10, 0}, false},
                        {{std::nan(""), 10, 0}, false},
                        {{10, 10}, false},
                        {{10, 10, 0, 1}, false}};
  // The row's index is printed on failure, worked out from its address in the table.
  for (const Case& c : cases) EXPECT_EQ(InFrame(c.args), c.in) << &c - cases;
  const auto seen = Walk();
  // The set folds equal pairs together, so equal sizes prove that no entity was given twice.
  std::set<std::pair<int32_t, int32_t>> unique(seen.begin(), seen.end());
  EXPECT_EQ(unique.size(), seen.size());
  EXPECT_TRUE(unique.count({near, 2}));
  EXPECT_TRUE(unique.count({other, 2}));
  // Every entity the walk gives is in frame by its own handle and kind; the far player is not.
  for (const auto& [handle, kind] : seen) {
    EXPECT_NE(kind, 3);
    EXPECT_TRUE(InFrame({double(handle), double(kind)})) << handle << " " << kind;
  }
  // Once done it stays done until started again.
  ASSERT_EQ(Call(ScriptCmd_PhotoGetEntityNext, {}), 2);
  EXPECT_EQ(lua_tonumber(L, -1), -1.0);
  // Walk begins with the start command, which rewinds the finished walk; the same entities must
  // come again.
  EXPECT_EQ(Walk().size(), seen.size());
}

// No camera service is installed here. The ped and the point that are in frame in the test above
// are now refused, and the walk ends at once.
TEST_F(PhotoProjectileCommandsTest, WithoutACameraNothingIsInFrame) {
  const int32_t near = HandledPed({5, 5, 0});
  EXPECT_FALSE(InFrame({double(near), 2}));
  EXPECT_FALSE(InFrame({10, 10, 0}));
  EXPECT_TRUE(Walk().empty());
}

TEST_F(PhotoProjectileCommandsTest, AProjectileIsAWeaponsModelAtAPlaceWithASpeed) {
  // Both models are registered, one as a weapon and one as a simple model, so the refusal of
  // kCrate comes from its kind and not from a missing model.
  constexpr int32_t kBall = 303, kCrate = 304;
  CModelInfo::AddWeaponModel(kBall, "testball");
  CModelInfo::AddSimpleModel(kCrate, "testcrate");
  struct Case {
    std::vector<double> args;
    bool made;
  };
  // A row holds the model, three numbers for the place, three for the speed and an optional
  // eighth. NaN is refused in the place and in the eighth number, 1e30 in the speed although it is
  // finite, and a row without a speed makes nothing.
  const Case cases[] = {{{kBall, 1, 2, 3, 0, 0, 0.5}, true},
                        {{kBall, 1, 2, 3, 0, 0, 0.5, 0.05}, true},
                        {{kCrate, 1, 2, 3, 0, 0, 0.5}, false},
                        {{-1, 1, 2, 3, 0, 0, 0.5}, false},
                        {{kBall, std::nan(""), 2, 3, 0, 0, 0.5}, false},
                        {{kBall, 1, 2, 3, 1e30, 0, 0.5}, false},
                        {{kBall, 1, 2, 3, 0, 0, 0.5, std::nan("")}, false},
                        {{kBall, 1, 2, 3}, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(Call(ScriptCmd_CreateProjectile, c.args), 1);
    const int32_t handle = static_cast<int32_t>(lua_tonumber(L, -1));
    EXPECT_EQ(handle >= 0, c.made) << &c - cases;
    // A refused row ends here, since a negative handle has nothing to look up.
    if (handle < 0) continue;
    auto* e = static_cast<CEntity*>(CPools::GetProjectilePool()->GetAtHandle(handle));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetPosition().x, 1.0f);
    // Destroying must also end the handle: the pool answers null for it afterwards.
    Call(ScriptCmd_DestroyProjectile, {double(handle)});
    EXPECT_EQ(CPools::GetProjectilePool()->GetAtHandle(handle), nullptr);
  }
}

TEST_F(PhotoProjectileCommandsTest, HostileArgumentsNeverFail) {
  NearSideCamera camera;
  ScopedService<CameraService> guard(&camera);
  // Puts one ped in view, so the walk has something to give while the bad arguments are tried.
  HandledPed({5, 5, 0});
  CallHostileOn(L, {ScriptCmd_PhotoTargetInFrame, ScriptCmd_PhotoGetEntityStart,
                    ScriptCmd_PhotoGetEntityNext, ScriptCmd_CreateProjectile});
}

}  // namespace
