/*
 * Tests four small helpers with no drawing involved: part flags and keys taken from a model part's
 * name, a string hash reduced to a table size, a camera created together with its colour and depth
 * rasters, and a shared per-frame corona flag. The camera test is the one where order matters, as
 * it sizes and finally destroys the camera it made.
 */
#include "render/im3d_camera.h"

#include <gtest/gtest.h>

#include <string>

#include "render/objects/render_states.h"
#include "render/rw_camera.h"

namespace {

struct PartCase {
  const char* name;
  uint8_t flags;
};
void PrintTo(const PartCase& c, std::ostream* os) { *os << c.name; }
class ModelPartInfoTest : public ::testing::TestWithParam<PartCase> {};

TEST_P(ModelPartInfoTest, TheNameGivesTheFlagsAndItsKey) {
  ModelPartInfo info;
  ModelPartInfo::Set(&info, GetParam().name);
  EXPECT_EQ(info.flags, GetParam().flags);
  EXPECT_EQ(info.nameKey, ComputeNameHash(GetParam().name));
}

// Extra1 and extra1 differ in one letter's case and give 0x0 and 0x8, so matching is
// case-sensitive. A name with no known marking, such as wheel, gives no flags.
INSTANTIATE_TEST_SUITE_P(Names, ModelPartInfoTest,
                         ::testing::Values(PartCase{"windscreen_ok", 0x11}, PartCase{"Extra1", 0x0},
                                           PartCase{"extra1", 0x8}, PartCase{"door_lf_dam", 0x2},
                                           PartCase{"chassis_hi_ok", 0x5}, PartCase{"wheel", 0x0}),
                         [](const ::testing::TestParamInfo<PartCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(StringHashTimes33Test, CharactersAreSignedBytesAndTheResultIsModuloTheTable) {
  // By hand: 97 * 33 + 98 = 3299, and 3299 % 1000 = 299.
  EXPECT_EQ(StringHashTimes33("ab", 1000), (97u * 33u + 98u) % 1000u);
  // A byte above 127 counts as negative: h = -23, taken unsigned.
  EXPECT_EQ(StringHashTimes33("\xe9", 100), static_cast<uint32_t>(-23) % 100u);
  EXPECT_EQ(StringHashTimes33("", 37), 0u);
  EXPECT_EQ(StringHashTimes33("ab", 0), 0u) << "no table: nothing to index";
}

TEST(RwCameraRastersTest, ACameraIsMadeWithItsRastersSizedAndLetGo) {
  RwCamera* camera = RwCameraCreateWithRasters(320, 200, true);
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(RwCamera::GetFrame(camera), nullptr);
  ASSERT_NE(RwCamera::GetRaster(camera), nullptr);
  ASSERT_NE(RwCamera::GetZRaster(camera), nullptr);
  RwCameraSetSizeAndViewWindow(camera, nullptr, 0.5f, 2.0f);
  EXPECT_EQ(RwCamera::GetRaster(camera)->width, 640) << "no size: the virtual screen's";
  EXPECT_EQ(RwCamera::GetZRaster(camera)->height, 480);
  EXPECT_FLOAT_EQ(RwCamera::GetViewWindow(camera)[0], 0.5f);
  // The second half of the window is the first divided by the aspect: 0.5 / 2.0 = 0.25.
  EXPECT_FLOAT_EQ(RwCamera::GetViewWindow(camera)[1], 0.25f);
  const RwCameraSize small{64, 32};
  RwCameraSetSizeAndViewWindow(camera, &small, 1.0f, 1.0f);
  EXPECT_EQ(RwCamera::GetRaster(camera)->width, 64);
  RwCameraDestroyWithRasters(camera);
  // Both calls must return quietly when there is no camera.
  RwCameraDestroyWithRasters(nullptr);
  RwCameraSetSizeAndViewWindow(nullptr, nullptr, 1.0f, 1.0f);
}

TEST(CoronaFrameFlagTest, TheScanRaisesItAndTheCoronasClearIt) {
  // The flag outlives a test, so it is lowered before the first check and again at the end.
  ClearCoronaFrameFlag();
  EXPECT_FALSE(GetCoronaFrameFlag());
  SetCoronaFrameFlag();
  EXPECT_TRUE(GetCoronaFrameFlag());
  ClearCoronaFrameFlag();
}

}  // namespace
