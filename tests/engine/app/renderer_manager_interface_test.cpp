// The renderer manager's base: its default answers, and the process-wide
// pointer that follows the newest instance and empties when it goes.
#include <gtest/gtest.h>

#include <memory>

#include "engine/app/support/ni_renderer_manager_interface.h"

namespace {

TEST(RendererManagerInterface, DefaultAnswersAndTheInstancePointer) {
  EXPECT_EQ(NiRendererManagerInterface::GetInstance(), nullptr);
  auto first = std::make_unique<NiRendererManagerInterface>();
  EXPECT_EQ(NiRendererManagerInterface::GetInstance(), first.get());
  EXPECT_EQ(first->CreateObject(3), nullptr);
  EXPECT_FALSE(first->ReleaseObject(nullptr));
  EXPECT_TRUE(first->QueryObject(nullptr));
  EXPECT_FALSE(first->RegisterObject(nullptr, nullptr));
  EXPECT_FALSE(first->Prepare(nullptr, nullptr, nullptr, true));
  EXPECT_FALSE(first->ReleaseRendererData(nullptr));
  EXPECT_FALSE(first->ReleaseScreenRendererData(nullptr, nullptr));
  {
    NiRendererManagerInterface second;
    EXPECT_EQ(NiRendererManagerInterface::GetInstance(), &second) << "the newest one";
  }
  EXPECT_EQ(NiRendererManagerInterface::GetInstance(), nullptr) << "the last destroyed empties it";
  first.reset();
  EXPECT_EQ(NiRendererManagerInterface::GetInstance(), nullptr);
}

}  // namespace
