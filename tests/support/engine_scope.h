#pragma once
// Engine start-up for one test: the default allocator (or one given), the
// log muted and cleared, and on the way out the engine shut down with a
// check that no engine object outlived it.
#include <gtest/gtest.h>

#include "engine/core/ni_init.h"
#include "engine/core/ni_ref_object.h"
#include "platform/log.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    plat::ClearLog();
    liveBefore_ = NiRefObject::GetTotalObjectCount();
    NiInit(nullptr);
    liveRunning_ = NiRefObject::GetTotalObjectCount();
  }
  void TearDown() override {
    NiShutdown();
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), liveBefore_) << "engine objects leaked";
    plat::ClearLog();
    plat::SetLogMuted(false);
  }
  uint32_t liveBefore_ = 0;
  // Objects live once the engine runs (its defaults among them).
  uint32_t liveRunning_ = 0;
};
