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
  // The idle, then the walking cycles ahead, to the right, back and to the
  // left, whose roots stride that way.
  const char* names[] = {"Idle", "Walk", "SideStepRight", "WalkBack", "SideStepLeft"};
  ASSERT_EQ(h.animationCount, 5u);
  ASSERT_EQ(h.groupCount, 1u);
  for (uint32_t a = 0; a < 5; ++a) {
    h.animations[a].hierarchy = &h;
    EXPECT_EQ(h.animations[a].nameKey, ComputeNameHash(names[a])) << names[a];
    EXPECT_EQ(h.animations[a].flags, a == 0 ? 0u : kAnimRootMotion) << names[a];
  }

  std::vector<uint8_t> agr = ReadAll(root + "/Anim/DemoPed.AGR");
  CDataBlock ab{agr.data(), static_cast<uint32_t>(agr.size())};
  CDataStream* as = CDataStream::Open(CDataStream::kKindMemory, 1, &ab);
  std::vector<std::vector<uint32_t>> memory(5);
  uint32_t inMemory = 0;
  for (uint32_t a = 0; a < 5; ++a) {
    memory[a].resize(h.animations[a].dataSize / 4 + 1);
    h.animations[a].keyData =
        ReadKeyData(as, h.animations[a], reinterpret_cast<uint8_t*>(memory[a].data()),
                    h.animations[a].dataSize);
    ASSERT_NE(h.animations[a].keyData, nullptr) << names[a];
    inMemory += h.animations[a].dataSize;
  }
  CDataStream::Close(as);
  // Each block's head is 4 bytes longer in memory than in the file.
  EXPECT_EQ(agr.size() + 4 * 5, inMemory);

  std::vector<uint8_t> mxd = ReadAll(root + "/models/peds/DEMO_PED.MXD");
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
  // Base, hips and legs, spine and arms, neck and head.
  EXPECT_EQ(h.jointCount, 9u);
  EXPECT_NE(pose.keys[8].rotation[1], 0.0f);  // the head nods
  AM_Manager::SampleAnimation(pose, &h.animations[1], 0.5f, &m);
  EXPECT_NEAR(pose.keys[1].translation[1], 20.0f, 1e-3f);  // half the stride
  // A quarter through the stride the legs swing apart, one each way: about
  // x walking ahead, about y stepping aside.
  AM_Manager::SampleAnimation(pose, &h.animations[1], 0.25f, &m);
  EXPECT_GT(pose.keys[2].rotation[1], 0.1f);
  EXPECT_NEAR(pose.keys[3].rotation[1], -pose.keys[2].rotation[1], 1e-4f);
  AM_Manager::SampleAnimation(pose, &h.animations[2], 0.25f, &m);
  EXPECT_GT(pose.keys[2].rotation[2], 0.1f);
  EXPECT_NEAR(pose.keys[1].translation[0], 10.0f, 1e-3f);
  AM_Manager::SampleAnimation(pose, &h.animations[3], 0.5f, &m);
  EXPECT_NEAR(pose.keys[1].translation[1], -20.0f, 1e-3f);
  for (uint32_t a = 0; a < 5; ++a) h.animations[a].keyData = nullptr;
  m.hierarchy = nullptr;
  ResetAnimationState();
  std::filesystem::remove_all(root);
}

}  // namespace
