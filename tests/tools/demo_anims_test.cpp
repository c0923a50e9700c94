#include "tools/lib/demo_anims.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "app/core/file_buffer.h"
#include "app/core/name_hash.h"
#include "platform/log.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The demo ped's files read back through the game's readers: the model
// names the hierarchy, the group holds the animation's key data, and the
// animation samples.
TEST(DemoAnimations, ReadBackThroughTheReaders) {
  plat::SetLogMuted(true);
  const std::string root = ::testing::TempDir() + "demo_anims_" + std::to_string(getpid());
  ASSERT_TRUE(BuildDemoAnimations(root));
  ResetAnimationState();
  AM_Manager::Initialise();

  std::vector<uint8_t> hxd = ReadAll(root + "/Anim/DEMOPED.HXD");
  CDataBlock hb{hxd.data(), static_cast<uint32_t>(hxd.size())};
  AM_Hierarchy h;
  CDataStream* hs = CDataStream::Open(CDataStream::kKindMemory, 1, &hb);
  const int loaded = h.Load(kDemoPedHierarchy, hs);
  CDataStream::Close(hs);
  ASSERT_EQ(loaded, 0);
  // The idle, then the walking cycle, whose root strides forward.
  ASSERT_EQ(h.animationCount, 2u);
  ASSERT_EQ(h.groupCount, 1u);
  h.animations[0].hierarchy = h.animations[1].hierarchy = &h;
  EXPECT_EQ(h.animations[1].nameKey, ComputeNameHash("Walk"));
  EXPECT_EQ(h.animations[1].flags, kAnimRootMotion);

  std::vector<uint8_t> agr = ReadAll(root + "/Anim/DemoPed.AGR");
  CDataBlock ab{agr.data(), static_cast<uint32_t>(agr.size())};
  CDataStream* as = CDataStream::Open(CDataStream::kKindMemory, 1, &ab);
  std::vector<uint32_t> memory(h.animations[0].dataSize / 4 + 1);
  std::vector<uint32_t> walkMemory(h.animations[1].dataSize / 4 + 1);
  h.animations[0].keyData = ReadKeyData(
      as, h.animations[0], reinterpret_cast<uint8_t*>(memory.data()), h.animations[0].dataSize);
  h.animations[1].keyData = ReadKeyData(
      as, h.animations[1], reinterpret_cast<uint8_t*>(walkMemory.data()), h.animations[1].dataSize);
  CDataStream::Close(as);
  ASSERT_NE(h.animations[0].keyData, nullptr);
  ASSERT_NE(h.animations[1].keyData, nullptr);
  // Each block's head is 4 bytes longer in memory than in the file.
  EXPECT_EQ(agr.size() + 8, h.animations[0].dataSize + h.animations[1].dataSize);

  std::vector<uint8_t> mxd = ReadAll(root + "/models/peds/DEMOPED.MXD");
  CDataBlock mb{mxd.data(), static_cast<uint32_t>(mxd.size())};
  CDataStream* ms = CDataStream::Open(CDataStream::kKindMemory, 1, &mb);
  AM_Model m;
  ASSERT_EQ(m.Load(kDemoPedModel, ms, nullptr), 0);
  CDataStream::Close(ms);
  EXPECT_EQ(m.hierarchyKey, h.nameKey);

  m.hierarchy = &h;
  AM_PoseBuffer pose;
  AM_Manager::SampleAnimation(pose, &h.animations[0], 0.4f, &m);
  EXPECT_EQ(pose.jointCount, h.jointCount);
  EXPECT_NE(pose.keys[4].rotation[1], 0.0f);  // the head nods
  AM_Manager::SampleAnimation(pose, &h.animations[1], 0.5f, &m);
  EXPECT_NEAR(pose.keys[1].translation[1], 20.0f, 1e-3f);  // half the stride
  h.animations[1].keyData = nullptr;
  m.hierarchy = nullptr;
  h.animations[0].keyData = nullptr;
  ResetAnimationState();
  std::filesystem::remove_all(root);
}

}  // namespace
