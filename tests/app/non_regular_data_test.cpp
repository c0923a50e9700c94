// Every file the game needs at start-up, replaced by a named pipe, a folder or
// a link to a device: each reader refuses it at once with a line naming it,
// and never waits on it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "app/core/cd_stream.h"
#include "app/core/file_mgr.h"
#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/settings_control.h"
#include "render/render_services.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_data_root.h"
#include "app/core/archive_dir.h"

namespace {

enum class Kind { Pipe, Folder, DeviceLink };

void PrintTo(Kind kind, std::ostream* os) {
  *os << (kind == Kind::Pipe ? "Pipe" : kind == Kind::Folder ? "Folder" : "DeviceLink");
}

struct DataName {
  const char* name;                   // where it lies under the data root (or settings folder)
  bool inConfig;                      // under the settings folder, not the data root
  std::function<bool()> loadRefused;  // runs the reader; true when it refused
};

class NonRegularDataTest : public TempDataRootTest,
                           public ::testing::WithParamInterface<std::tuple<int, Kind>> {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    CdStreamShutdown();
    plat::SetConfigFolder(root_ + "/config");
    std::filesystem::create_directories(root_ + "/config");
    std::filesystem::create_directories(root_ + "/Stream");
    std::filesystem::create_directories(root_ + "/Config");
    // Earlier tests may have kept settings in memory only; these read the file.
    plat::settings::SetMemoryOnly(false);
  }
  void TearDown() override {
    CdStreamShutdown();
    plat::settings::Reload();
    plat::SetConfigFolder("");
    TempDataRootTest::TearDown();
  }
  void Make(const std::string& path, Kind kind) {
    switch (kind) {
      case Kind::Pipe:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
      case Kind::Folder:
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        break;
      case Kind::DeviceLink:
        ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
        break;
    }
  }
};

const DataName kNames[] = {
    {"Stream/world.img", false,
     [] { return !CdStreamAddImage("Stream/world.img") && CdStreamGetNumImages() == 0; }},
    {"Stream/world.dir", false,
     [] {
       CDirectory dir(16);
       dir.ReadDirFile("Stream/world.dir");
       return dir.GetCount() == 0 && FileGetSize("Stream/world.dir") < 0;
     }},
    {"Config/version.cfg", false,
     [] {
       ReadVersionFile("Config/version.cfg");
       return GetVersionNumber() == 0.0f;
     }},
    {"settings.cfg", true,
     [] { return !plat::settings::GetString("user/Display/Width").has_value(); }},
};

TEST_P(NonRegularDataTest, IsRefusedAtOnceWithALine) {
  const DataName& entry = kNames[std::get<0>(GetParam())];
  const Kind kind = std::get<1>(GetParam());
  const std::string path = (entry.inConfig ? root_ + "/config/" : root_ + "/") + entry.name;
  Make(path, kind);
  if (kind == Kind::DeviceLink && !entry.inConfig) {
    // Links that leave the data root are refused before anything is opened.
    EXPECT_TRUE(entry.loadRefused());
    return;
  }
  auto refused = std::async(std::launch::async, entry.loadRefused);
  if (refused.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << entry.name << " blocked its reader";
    const int unblock = open(path.c_str(), O_RDWR | O_NONBLOCK);
    refused.wait();
    if (unblock >= 0) close(unblock);
    return;
  }
  EXPECT_TRUE(refused.get()) << entry.name;
  EXPECT_TRUE(LogMentions("is not a regular file")) << entry.name;
}

INSTANTIATE_TEST_SUITE_P(
    EveryDataName, NonRegularDataTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kNames))),
                       ::testing::Values(Kind::Pipe, Kind::Folder, Kind::DeviceLink)),
    CaseName());

}  // namespace
