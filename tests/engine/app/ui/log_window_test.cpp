// The sample's output log window on a UI manager: its place and size from
// the UI units, the frame-rate and log labels, the navigation line and the
// bound on the joined text.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/ni_sample.h"
#include "tests/engine/app/ui/ui_test_scene.h"

namespace {

class LogWindow : public UIScene {};

TEST_F(LogWindow, SitsInTheTopLeftCornerWithItsTwoLabels) {
  Start(640, 480);
  NiSample sample("t", 640, 480);
  sample.SetUIEnabled(false);
  ASSERT_TRUE(sample.CreateLogWindow());
  ASSERT_EQ(manager_->GetGroupCount(), 1u);
  NiUIGroup* group = manager_->GetGroup(0);
  EXPECT_STREQ(group->GetTitleLabel()->m_kText.c_str(), "Output Log");
  // The demo's low font has 12-pixel cells: u = w / 640, v = 12 / 480.
  const float u = manager_->GetCharacterWidth(), v = 12.0f / 480.0f;
  const float w = std::min(35.0f * u, 0.45f);
  EXPECT_NEAR(group->GetWidth(), w + 3.0f * u, 1e-6);
  // Top offset 3.25 v, the frame-rate line and half a line, three log lines and one more.
  EXPECT_NEAR(group->GetHeight(), 3.25f * v + 1.5f * v + 3.0f * v + v, 1e-6);
  EXPECT_EQ(group->GetPixelRect().left, 0);
  EXPECT_EQ(group->GetPixelRect().top, 0);
  NiUILabel* rate = sample.GetFrameRateLabel();
  NiUILabel* log = sample.GetLogLabel();
  ASSERT_TRUE(rate && log);
  EXPECT_EQ(rate->GetPixelRect().top, 39);  // 3.25 x 12
  EXPECT_EQ(rate->GetPixelRect().bottom - rate->GetPixelRect().top, 12);
  EXPECT_EQ(log->GetPixelRect().top, 57);  // 4.75 x 12
  EXPECT_EQ(log->GetPixelRect().bottom - log->GetPixelRect().top, 36);
  EXPECT_FLOAT_EQ(log->GetBackgroundColor().a, 1.0f);
  // Only the help line, wrapped into the label's three rows.
  ASSERT_TRUE(log->GetFontString());
  EXPECT_EQ(log->GetFontString()->GetLineCount(), 3u);
  EXPECT_EQ(sample.GetNavigationLine(), -1);
  sample.Terminate();
}

TEST_F(LogWindow, ALineFeedShowsAsTwoRowsAndTheTextStaysInItsBuffer) {
  Start(1280, 1024);
  NiSample sample("t", 1280, 1024);
  sample.SetUIEnabled(false);
  ASSERT_TRUE(sample.CreateLogWindow());
  ASSERT_TRUE(sample.SetLogLine(0, "one\ntwo"));
  NiUILabel* log = sample.GetLogLabel();
  EXPECT_EQ(log->m_kText, "one\ntwo");
  EXPECT_EQ(log->GetFontString()->GetLineCount(), 2u);
  const std::string line(100, 'x');
  for (int i = 0; i < 20; ++i) sample.AddLogLine(line.c_str());
  EXPECT_EQ(log->m_kText.size(), NiSample::kLogTextCapacity - 1);
  // The label shows what fits: its three rows.
  EXPECT_LE(log->GetFontString()->GetLineCount(), 3u);
  sample.Terminate();
}

}  // namespace
