/*
 * Checks reads from a file handle that are started first and asked for their result later. A read
 * normally finishes as it starts, and the control calls can hold reads back to make the pending
 * state visible. Holds and open files belong to the process, so the fixture resets them after each
 * test.
 */
#include "platform/overlapped_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/overlapped_file_control.h"
#include "tests/support/temp_data_root.h"

namespace {

class OverlappedFileTest : public TempDataRootTest {
 protected:
  void TearDown() override {
    plat::overlapped::Reset();
    TempDataRootTest::TearDown();
  }
};

TEST_F(OverlappedFileTest, ReadsFinishAsTheyStartUnlessHeld) {
  Put("a.bin", "0123456789");
  const int32_t f = plat::OpenOverlappedFile(root_ + "/a.bin");
  ASSERT_GE(f, 0);
  EXPECT_EQ(plat::OverlappedFileSize(f), 10);
  std::vector<char> buf(4096);
  plat::OverlappedRead r;
  EXPECT_FALSE(plat::GetOverlappedResult(&r)) << "nothing started";
  // The file has 10 bytes, so a read of 4096 from offset 2 can deliver 10 - 2 = 8.
  r.offset = 2;
  ASSERT_TRUE(plat::StartOverlappedRead(f, buf.data(), 4096, &r));
  ASSERT_TRUE(plat::GetOverlappedResult(&r));
  EXPECT_EQ(r.bytesRead, 8u) << "a whole-sector read ends at the file's end";
  EXPECT_EQ(std::string(buf.data(), 3), "234");
  // Held reads start but stay pending; letting go of the hold completes them, with no second start
  // needed.
  plat::overlapped::HoldReads(true);
  plat::OverlappedRead held;
  ASSERT_TRUE(plat::StartOverlappedRead(f, buf.data(), 4, &held));
  EXPECT_EQ(held.status, plat::kOverlappedPending);
  EXPECT_FALSE(plat::GetOverlappedResult(&held));
  EXPECT_EQ(plat::overlapped::PendingReads(), 1u);
  plat::overlapped::HoldReads(false);
  EXPECT_TRUE(plat::GetOverlappedResult(&held));
  EXPECT_EQ(held.bytesRead, 4u);
  plat::CloseOverlappedFile(f);
  EXPECT_EQ(plat::overlapped::OpenFiles(), 0u);
  // A closed handle must not start another read.
  EXPECT_FALSE(plat::StartOverlappedRead(f, buf.data(), 4, &r));
}

TEST_F(OverlappedFileTest, OnlyExistingRegularFilesOpen) {
  EXPECT_EQ(plat::OpenOverlappedFile(root_ + "/missing"), -1);
  EXPECT_EQ(plat::OpenOverlappedFile(root_), -1);
}

}  // namespace
