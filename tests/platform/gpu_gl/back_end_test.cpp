// The back end's table: a program that links the back end in is served from
// its own copy; a file that is not the back end's module is refused with the
// reason and nothing logged.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/gpu_gl/back_end.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/log.h"

namespace gpu = plat::gpu;

namespace {

TEST(GlBackEnd, ALinkedInBackEndIsTheOneInUse) {
  const gpu::GlBackEnd* table = gpu::GlBackEndInUse();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table, GameGlBackEnd());
  EXPECT_EQ(table->version, gpu::GlBackEnd::kVersion);
  EXPECT_EQ(table->size, sizeof(gpu::GlBackEnd));
  EXPECT_NE(table->createSystem, nullptr);
  EXPECT_NE(table->createWindowSystem, nullptr);
  EXPECT_NE(table->createSystemOnWindow, nullptr);
  EXPECT_NE(table->createSdlWindowSystem, nullptr);
  EXPECT_NE(table->openSdlWindow, nullptr);
  EXPECT_NE(table->encodePng, nullptr);
}

TEST(GlBackEnd, FilesThatAreNotTheModuleAreRefusedWithTheReason) {
  const std::string text = ::testing::TempDir() + "gl_back_end_test_not_a_module.so";
  FILE* f = std::fopen(text.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("not a shared object\n", f);
  std::fclose(f);
  struct Case {
    const char* what;
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", ::testing::TempDir() + "gl_back_end_test_missing.so", "No such file"},
      {"not a shared object", text, ""},
      // Loaded already, and without the table.
      {"another library", "libc.so.6", "has no back-end table"},
  };
  plat::ClearLog();
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(gpu::LoadGlBackEnd(c.path, &why), nullptr) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(gpu::LoadGlBackEnd(c.path, nullptr), nullptr) << c.what;
  }
  EXPECT_TRUE(plat::RecentLogLines().empty());
  std::remove(text.c_str());
}

}  // namespace
