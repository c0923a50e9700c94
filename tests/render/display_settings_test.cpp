// The display settings: read once from the store, checked against what the
// adapter offers, defaults written back; the adapter's lists, the video
// memory figures, the pending change at the frame start and activation.
#include "render/display_settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/widescreen.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/faults.h"
#include "platform/gpu.h"
#include "platform/paths_control.h"
#include "platform/settings_control.h"
#include "platform/system_control.h"
#include "platform/window_control.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_shader_factory.h"
#include "render/render_provider.h"
#include "render/shader_loading.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/shell_service.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"

namespace gpu = plat::gpu;

namespace {

// What the test's adapter offers.
struct Adapter {
  // Width and height pairs. 2560x1080 is listed here yet the read tests expect it to be refused,
  // so being offered is not enough for a mode to be kept.
  std::vector<std::pair<uint32_t, uint32_t>> modes = {
      {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}, {1920, 1200}, {2560, 1080}};
  // Major version in the high byte: 0x300 counts as shader model 3.0, 0x200 does not.
  uint32_t shaderVersion = 0x300;
  // Below the 1000 instruction slots that shader detail 3 needs, so a test wanting that detail
  // must raise it.
  uint32_t slots = 512;
  std::vector<uint32_t> samples = {1, 2, 4};
  uint32_t vendor = 0;
  // When false, QueryVideoMemory fails, but the attempt is still counted in memoryQueries.
  bool videoMemory = true;
  // 128 MiB, or 134217728 bytes; the budget and texture excess tests work from this figure.
  uint64_t videoMemoryBytes = 128ull << 20;
  int memoryQueries = 0;
};
// Shared by the tests and every TestSystem, since the loader takes no arguments through which an
// adapter could be handed over. SetUp puts a fresh one here. A test must change it before its
// first Settings() call, because what is found then is kept until the state is reset.
Adapter g_adapter;

// Wraps the recording system: modes, vendor, shader limits, sample counts and video memory are
// answered from g_adapter, while the current mode, the format checks and device creation go to the
// inner system.
class TestSystem final : public gpu::System {
 public:
  TestSystem() : inner_(gpu::CreateRecordingSystem()) {}
  const char* Name() const override { return "test"; }
  uint32_t AdapterCount() const override { return 1; }
  // Fills in the vendor alone and leaves the other fields of `out` as the caller had them.
  gpu::Result GetAdapterInfo(uint32_t, gpu::AdapterInfo* out) const override {
    if (!out) return gpu::Result::kInvalidCall;
    out->vendorId = g_adapter.vendor;
    return gpu::Result::kOk;
  }
  // Every ordinal names the one adapter.
  uint32_t ModeCount(uint32_t, gpu::Format f) const override {
    // Modes exist for X8R8G8B8 alone; with another format the count is 0, and GetMode then refuses
    // every index.
    return f == gpu::fmt::kX8R8G8B8 ? uint32_t(g_adapter.modes.size()) : 0;
  }
  gpu::Result GetMode(uint32_t a, gpu::Format f, uint32_t i, gpu::DisplayMode* out) const override {
    // The bound comes from ModeCount, not from the vector, so index 0 is refused too when the
    // format has no modes.
    if (i >= ModeCount(a, f) || !out) return gpu::Result::kInvalidCall;
    *out = {g_adapter.modes[i].first, g_adapter.modes[i].second, 60, f};
    return gpu::Result::kOk;
  }
  gpu::Result CurrentMode(uint32_t a, gpu::DisplayMode* out) const override {
    return inner_->CurrentMode(a, out);
  }
  gpu::Result GetDeviceCaps(uint32_t, gpu::DeviceKind k, gpu::Caps* out) const override {
    // Asks about adapter 0 whatever ordinal came in, so a test that picks adapter 3 still gets
    // caps.
    const gpu::Result r = inner_->GetDeviceCaps(0, k, out);
    // The overrides go on top of a successful answer; after a failure `out` stays as the inner
    // system left it.
    if (r == gpu::Result::kOk) {
      out->pixelShaderVersion = out->vertexShaderVersion = g_adapter.shaderVersion;
      out->maxPixelShader30InstructionSlots = g_adapter.slots;
    }
    return r;
  }
  gpu::Result CheckFormat(uint32_t a, gpu::DeviceKind k, gpu::Format d, gpu::ResourceKind w,
                          gpu::Format f) const override {
    return inner_->CheckFormat(a, k, d, w, f);
  }
  gpu::Result CheckDepthStencilMatch(uint32_t a, gpu::DeviceKind k, gpu::Format d, gpu::Format t,
                                     gpu::Format z) const override {
    return inner_->CheckDepthStencilMatch(a, k, d, t, z);
  }
  gpu::Result CheckMultiSample(uint32_t, gpu::DeviceKind, gpu::Format, bool, uint32_t samples,
                               uint32_t*) const override {
    // The device kind, format and windowed flag play no part: a count is offered exactly when it
    // is in g_adapter.samples. The last out parameter is never written.
    for (uint32_t s : g_adapter.samples)
      if (s == samples) return gpu::Result::kOk;
    return gpu::Result::kNotAvailable;
  }
  gpu::Result QueryVideoMemory(uint32_t, uint64_t* total) const override {
    // Counted before the failure check, so a refused query shows up as well; the test of the
    // failed query relies on this to reach 2.
    ++g_adapter.memoryQueries;
    if (!g_adapter.videoMemory) return gpu::Result::kNotAvailable;
    *total = g_adapter.videoMemoryBytes;
    return gpu::Result::kOk;
  }
  gpu::Result CreateDevice(uint32_t a, gpu::DeviceKind k, gpu::VertexProcessing p,
                           const gpu::PresentParams& params,
                           std::unique_ptr<gpu::Device>* out) override {
    // The device is the inner system's own, so nothing set in g_adapter reaches it through this
    // call.
    return inner_->CreateDevice(a, k, p, params, out);
  }

 private:
  std::unique_ptr<gpu::System> inner_;
};

// A plain function, so that its address can be given to SetSystemLoader. Each call makes a new
// TestSystem, and all of them read the same g_adapter.
std::unique_ptr<gpu::System> LoadTestSystem() { return std::make_unique<TestSystem>(); }

// Ends in a slash, so a value's name can be appended directly.
const std::string kAdapter0 = std::string(kDisplaySettingsKey) + "/A0/";

// Writes a full set under adapter 0, whichever adapter the store selects. The parameters are 64
// bits wide so that a test can store a value that does not fit a 32-bit word.
void StoreSettings(int64_t w, int64_t h, int64_t aa, int64_t vs, int64_t sha, int64_t win) {
  const char* names[6] = {"RESW", "RESH", "AA", "VS", "SHA", "WIN"};
  const int64_t values[6] = {w, h, aa, vs, sha, win};
  for (int i = 0; i < 6; ++i) plat::settings::SetInt(kAdapter0 + names[i], values[i]);
}

// The first call after a reset does the reading, checking and writing back; later calls just copy
// the result. That is why many tests call it and drop what it returns: the call itself fills the
// mode, sample, vendor and memory state they look at.
DisplaySettings Settings() {
  DisplaySettings s;
  GetDisplaySettings(&s);
  return s;
}

// Compares all six values, so a set with just the bad value replaced does not pass as the default.
bool IsDefault(const DisplaySettings& s) {
  return s.width == 800 && s.height == 600 && s.AA == 1 && !s.VS && s.SHA == 0 && !s.WIN;
}

// Gives each test an empty store held in memory, a fresh adapter and display state that has not
// been read yet, then undoes the globals the display code changes.
class DisplaySettingsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Comes before Clear, so that neither the clearing nor the test's own values touch a settings
    // file.
    plat::settings::SetMemoryOnly(true);
    plat::settings::Clear();
    g_adapter = Adapter{};
    // Let go before the loader changes, so that the next use of Direct3D goes through
    // LoadTestSystem and not a system loaded earlier.
    NiDX9Renderer::ReleaseDirect3D();
    NiDX9Renderer::SetSystemLoader(&LoadTestSystem);
    ResetDisplaySettingsState();
    plat::window::Reset();
    // A display change rewrites this global, so its value is kept here for TearDown.
    savedWide_ = g_bWidescreen;
  }
  void TearDown() override {
    ResetDisplaySettingsState();
    NiDX9Renderer::ReleaseDirect3D();
    NiDX9Renderer::SetSystemLoader(nullptr);
    plat::settings::Clear();
    plat::window::Reset();
    CFrameTimer::m_inactiveWindowPause = 0;
    g_bWidescreen = savedWide_;
    // A test that stops at a failed ASSERT never reaches its own disarming line; without this the
    // lost device would carry over into the next test.
    plat::DisarmAllFaults();
    EngineTest::TearDown();
  }
  uint8_t savedWide_ = 1;
};

// --- Reading and validation -----------------------------------------------------------------

struct ReadCase {
  const char* name;
  // 64 bits wide, so the table can hold 1 << 32, which no 32-bit word can.
  int64_t w, h, aa, vs, sha, win;
  uint32_t slots;
  // True when the stored set comes back as it was, false when all six values fall back to the
  // defaults.
  bool kept;
};
class ReadTest : public DisplaySettingsTest, public ::testing::WithParamInterface<ReadCase> {};

// The set is accepted or refused as a whole: 1024x768 with an unoffered sample count of 3 comes
// back as 800x600 with 1 sample, not as 1024x768 with the count corrected.
TEST_P(ReadTest, KeepsWhatSuitsTheAdapterElseTheDefaults) {
  const ReadCase& c = GetParam();
  g_adapter.slots = c.slots;
  StoreSettings(c.w, c.h, c.aa, c.vs, c.sha, c.win);
  const DisplaySettings s = Settings();
  if (c.kept) {
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
    EXPECT_EQ(s.AA, c.aa);
    // VS and WIN are compared as truth values, since any nonzero word counts as true: the stored 7
    // and 9 both read as true.
    EXPECT_EQ(s.VS, c.vs != 0);
    EXPECT_EQ(s.SHA, c.sha);
    EXPECT_EQ(s.WIN, c.win != 0);
  } else {
    EXPECT_TRUE(IsDefault(s)) << s.width << "x" << s.height;
  }
}

// Cases sit in pairs around each limit. 1000x700 is in no mode list, so it passes windowed and
// fails full screen; 1024x1280 fails even windowed. Detail 3 fails with 999 slots and passes with
// 1000. The last case stores 1 << 32, whose low 32 bits are 0: a read that cut it short would see
// a valid WIN of 0 and wrongly keep the set.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadTest,
    ::testing::Values(ReadCase{"Full1024x768", 1024, 768, 1, 0, 0, 0, 512, true},
                      ReadCase{"Full1280x1024", 1280, 1024, 1, 1, 2, 0, 512, true},
                      ReadCase{"Full1920x1080", 1920, 1080, 4, 0, 1, 0, 512, true},
                      ReadCase{"Full1920x1200", 1920, 1200, 2, 0, 0, 0, 512, true},
                      ReadCase{"TooWide2560x1080", 2560, 1080, 1, 0, 0, 0, 512, false},
                      ReadCase{"TooTall1024x1280", 1024, 1280, 1, 0, 0, 1, 512, false},
                      ReadCase{"WindowedUnlisted1000x700", 1000, 700, 1, 0, 0, 1, 512, true},
                      ReadCase{"FullUnlisted1000x700", 1000, 700, 1, 0, 0, 0, 512, false},
                      ReadCase{"AaNotOffered", 1024, 768, 3, 0, 0, 0, 512, false},
                      ReadCase{"AaZero", 1024, 768, 0, 0, 0, 0, 512, false},
                      ReadCase{"Detail3FewSlots", 1024, 768, 1, 0, 3, 0, 999, false},
                      ReadCase{"Detail3ManySlots", 1024, 768, 1, 0, 3, 0, 1000, true},
                      ReadCase{"DetailNegative", 1024, 768, 1, 0, -1, 0, 512, false},
                      ReadCase{"ZeroHeight", 1024, 0, 1, 0, 0, 1, 512, false},
                      ReadCase{"AnyNonZeroWordIsTrue", 1024, 768, 1, 7, 0, 9, 512, true},
                      ReadCase{"WordTooWide", 1024, 768, 1, 0, 0, int64_t(1) << 32, 512, false}),
    CaseName());

TEST_F(DisplaySettingsTest, AMissingOrMalformedValueGivesTheDefaultsWrittenBack) {
  StoreSettings(1024, 768, 1, 0, 0, 0);
  // Text where a number belongs. The other five values are good, yet they are replaced too.
  plat::settings::SetString(kAdapter0 + "SHA", "high");
  EXPECT_TRUE(IsDefault(Settings()));
  const char* names[6] = {"RESW", "RESH", "AA", "VS", "SHA", "WIN"};
  const int64_t written[6] = {800, 600, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(plat::settings::GetInt(kAdapter0 + names[i]), written[i]);
  EXPECT_EQ(plat::settings::GetInt(std::string(kDisplaySettingsKey) + "/ADAPTER"), 0);
}

// The values written reach the settings file, as the registry keeps them for
// the next start.
TEST_F(DisplaySettingsTest, TheDefaultsWrittenBackAreInTheSettingsFile) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::string folder =
      ::testing::TempDir() + "display_settings_" + std::to_string(::getpid());
  std::filesystem::remove_all(folder);
  plat::SetConfigFolder(folder);
  // Switched over after the folder is set, so that the file is written there and nowhere else.
  plat::settings::SetMemoryOnly(false);
  plat::settings::Clear();
  EXPECT_TRUE(IsDefault(Settings()));
  // Nothing flushes the store in between, so the defaults must already be on disk when Settings()
  // returns.
  std::ifstream file(folder + "/settings.cfg");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("/A0/RESW=800"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("/A0/SHA=0"), std::string::npos) << text.str();
  // Back to memory before the clearing and before the folder is unset, so that the cleanup, here
  // and in TearDown, writes no file.
  plat::settings::SetMemoryOnly(true);
  plat::settings::Clear();
  plat::SetConfigFolder("");
  std::filesystem::remove_all(folder);
}

TEST_F(DisplaySettingsTest, ReadOnceThenCopied) {
  StoreSettings(1024, 768, 1, 0, 2, 0);
  EXPECT_EQ(Settings().width, 1024);
  // A valid set that would be kept if it were read; the width staying at 1024 shows that the store
  // is not consulted again.
  StoreSettings(1280, 1024, 1, 0, 0, 0);
  EXPECT_EQ(Settings().width, 1024);
  EXPECT_EQ(GetShaderDetailAtStart(), 2);
}

TEST_F(DisplaySettingsTest, TheAdapterNamesTheSubkey) {
  plat::settings::SetInt(std::string(kDisplaySettingsKey) + "/ADAPTER", 3);
  // The one value adapter 3 has. With the other five missing the set is incomplete, so 800 is
  // written over this 1024.
  plat::settings::SetInt(std::string(kDisplaySettingsKey) + "/A3/RESW", 1024);
  StoreSettings(1280, 1024, 1, 0, 0, 0);  // adapter 0's, not read
  Settings();
  EXPECT_EQ(GetDisplayAdapter(), 3u);
  EXPECT_EQ(plat::settings::GetInt(std::string(kDisplaySettingsKey) + "/A3/RESW"), 800);
}

// --- The adapter -----------------------------------------------------------------------------

TEST_F(DisplaySettingsTest, ModesStartAt640x480AndKeepTheBigOnesOnce) {
  // 640x480 leads the result although it is second here. 720x576 and 800x500 are dropped as too
  // small, the latter by its height alone, and the second 1024x768 is dropped as a repeat. What
  // remains keeps the adapter's order, not order of size: 640, 1024, 800.
  g_adapter.modes = {{1024, 768}, {640, 480}, {720, 576}, {800, 600}, {1024, 768}, {800, 500}};
  Settings();
  const DisplayModeList& list = GetDisplayModeList();
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.modes[0].width, 640);
  EXPECT_EQ(list.modes[1].width, 1024);
  EXPECT_EQ(list.modes[2].width, 800);
  EXPECT_TRUE(HasShaderModel3());
}

TEST_F(DisplaySettingsTest, OnlySmallModesStillList640x480) {
  g_adapter.modes = {{640, 480}, {720, 480}};
  Settings();
  ASSERT_EQ(GetDisplayModeList().count, 1);
  EXPECT_TRUE(IsModeListed(640, 480));
}

TEST_F(DisplaySettingsTest, TheModeListHolds128) {
  g_adapter.modes.clear();
  // Widths 800 to 1099, all different and all big enough, so neither the size rule nor the repeat
  // rule shortens the list and the capacity alone stops it.
  for (uint32_t i = 0; i < 300; ++i) g_adapter.modes.push_back({800 + i, 600});
  Settings();
  EXPECT_EQ(GetDisplayModeList().count, DisplayModeList::kCapacity);
}

TEST_F(DisplaySettingsTest, MultisamplesNeedTheNonMaskableKind) {
  g_adapter.samples = {1, 2, 8, 16};
  Settings();
  const MultisampleList& list = GetMultisampleList();
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(list.samples[0], 1);
  EXPECT_EQ(list.samples[3], 16);
  // The list is built by the first read, so without this reset the changed samples below would go
  // unnoticed.
  ResetDisplaySettingsState();
  // Without 1 on offer the others are not listed either: two counts are offered, yet the list's
  // count is 1.
  g_adapter.samples = {2, 4};
  Settings();
  EXPECT_EQ(GetMultisampleList().count, 1);
}

struct AdapterCase {
  const char* name;
  uint32_t shaderVersion;
  bool modes;
  bool shaderModel3;
};
class ShaderModelTest : public DisplaySettingsTest,
                        public ::testing::WithParamInterface<AdapterCase> {};
TEST_P(ShaderModelTest, NeedsVersion3AndAMode) {
  const AdapterCase& c = GetParam();
  g_adapter.shaderVersion = c.shaderVersion;
  if (!c.modes) g_adapter.modes.clear();
  // A size that validation refuses though the adapter offers it, so the width tells whether
  // validation ran: 800 if it did, 2560 if it was skipped.
  StoreSettings(2560, 1080, 1, 0, 0, 0);
  const DisplaySettings s = Settings();
  EXPECT_EQ(HasShaderModel3(), c.shaderModel3);
  // Without shader model 3.0 the values read are kept.
  EXPECT_EQ(s.width, c.shaderModel3 ? 800 : 2560);
}
INSTANTIATE_TEST_SUITE_P(Table, ShaderModelTest,
                         ::testing::Values(AdapterCase{"Version3", 0x300, true, true},
                                           AdapterCase{"Version2", 0x200, true, false},
                                           AdapterCase{"NoModes", 0x300, false, false}),
                         CaseName());

TEST_F(DisplaySettingsTest, VendorCodes) {
  const std::pair<uint32_t, int32_t> table[] = {{0x1002, 2}, {0x10DE, 1}, {0x8086, 0}};
  for (const auto& [id, code] : table) {
    // The vendor is found during the first read, so each round needs the state cleared before it.
    ResetDisplaySettingsState();
    g_adapter.vendor = id;
    Settings();
    EXPECT_EQ(GetGraphicsVendor(), code) << std::hex << id;
  }
}

TEST_F(DisplaySettingsTest, TheFractionBiasIsForAmdAdaptersOnly) {
  ASSERT_NE(NiShaderFactory::GetInstance(), nullptr);
  const NiFixedString name("gFracBias");
  SetVendorShaderConstants();  // no effect made it: nothing is made here
  EXPECT_EQ(NiShaderFactory::GetGlobalShaderConstantRegistrations(name), 0u);
  const float zero = 0.0f;
  // Registered as zero by the test itself, because SetVendorShaderConstants sets a constant that
  // exists but does not create one.
  ASSERT_TRUE(NiShaderFactory::RegisterGlobalShaderConstant(name, 7, sizeof zero, &zero));
  // The adapter that gets no bias comes first, while the registered zero is still in place.
  // 0.0078125 is 1/128, which a float holds exactly, so plain equality is enough below.
  const std::pair<uint32_t, float> table[] = {{0x10DE, 0.0f}, {0x1002, 0.0078125f}};
  for (const auto& [id, bias] : table) {
    ResetDisplaySettingsState();
    g_adapter.vendor = id;
    Settings();
    SetVendorShaderConstants();
    uint32_t size = 0;
    const void* data = nullptr;
    ASSERT_TRUE(NiShaderFactory::GetGlobalShaderConstant(name, size, data));
    ASSERT_EQ(size, sizeof(float));
    EXPECT_EQ(*static_cast<const float*>(data), bias) << std::hex << id;
  }
  // The registry is global: a constant left behind would break the expectation of 0 registrations
  // if this test ran again in the same process.
  NiShaderFactory::ReleaseGlobalShaderConstant(name);
}

// --- Video memory ----------------------------------------------------------------------------

TEST_F(DisplaySettingsTest, VideoMemoryIsAskedOnceAndCapped) {
  // 3 GiB is 3221225472 bytes, above INT32_MAX (2147483647), so the total must be capped and not
  // wrap to a negative number.
  g_adapter.videoMemoryBytes = 3ull << 30;
  Settings();
  EXPECT_EQ(GetVideoMemoryTotal(), INT32_MAX);
  // Returns 0 from the figure already known; the count of 1 below shows that the adapter was not
  // asked a second time.
  EXPECT_EQ(QueryVideoMemory(), 0);
  EXPECT_EQ(g_adapter.memoryQueries, 1);
}

TEST_F(DisplaySettingsTest, AFailedQueryIsAskedAgainAndTheBudgetStaysOpen) {
  g_adapter.videoMemory = false;
  Settings();
  EXPECT_EQ(GetVideoMemoryTotal(), 0);
  RenderProvider render;
  // An unknown total of 0 must not be taken for a budget of no memory, so the budget reads as
  // unlimited.
  EXPECT_EQ(render.VideoMemoryBudget(), INT32_MAX);
  g_adapter.videoMemory = true;
  EXPECT_EQ(QueryVideoMemory(), 0);
  EXPECT_EQ(g_adapter.memoryQueries, 2);
  // The same provider object now gives 128 MiB, so it looks the total up on each call and does not
  // keep the earlier answer.
  EXPECT_EQ(render.VideoMemoryBudget(), int64_t(128) << 20);
}

TEST_F(DisplaySettingsTest, TextureMemoryBeyondTheVideoMemoryIsKept) {
  Settings();
  EXPECT_EQ(MeasureTextureMemory(), 0);  // no device yet
  NiDX9Renderer* renderer = NiDX9Renderer::Create(64, 64, 0, 0, 0);
  ASSERT_NE(renderer, nullptr);
  {
    // Holds the renderer for this block alone, so that it is gone before TearDown releases
    // Direct3D.
    NiPointer<NiDX9Renderer> hold(renderer);
    EXPECT_EQ(MeasureTextureMemory(), int64_t(512) << 20);
    // 512 MiB of texture memory less the adapter's 128 MiB of video memory leaves 384 MiB.
    EXPECT_EQ(GetTextureMemoryExcess(), int64_t(384) << 20);
  }
}

// --- Shader detail and the pending change ----------------------------------------------------

TEST_F(DisplaySettingsTest, ShaderDetailAbove3IsIgnored) {
  StoreSettings(1024, 768, 1, 0, 1, 0);
  Settings();
  SetShaderDetail(4);
  EXPECT_EQ(Settings().SHA, 1);
  // An accepted detail changes the current settings and the store at once, without waiting for a
  // frame start; the detail at start stays 1.
  SetShaderDetail(2);
  EXPECT_EQ(Settings().SHA, 2);
  EXPECT_EQ(plat::settings::GetInt(kAdapter0 + "SHA"), 2);
  EXPECT_EQ(GetShaderDetailAtStart(), 1);
}

class WindowedTest : public DisplaySettingsTest {
 protected:
  void SetUp() override {
    DisplaySettingsTest::SetUp();
    plat::WindowClass cls;
    cls.name = "test";
    // The class must be registered before Create can name it.
    plat::window::RegisterWindowClass(cls);
    window_ = plat::window::Create("test", "test", 800, 600, false, 1);
  }
  plat::WindowHandle window_ = 0;
};

struct ChangeCase {
  const char* name;
  int32_t w, h;
  uint8_t wide;
  // The 4:3 shape divided by the screen's own: for 1280x720 that is 1.3333 / 1.7778 = 0.75, and
  // for 1024x768 it is 1.
  float factor;
};
class ChangeTest : public WindowedTest, public ::testing::WithParamInterface<ChangeCase> {};
TEST_P(ChangeTest, ThePendingChangeTakesHoldAtTheFrameStart) {
  const ChangeCase& c = GetParam();
  Settings();
  // Windowed, since 1280x720 is not among the adapter's modes.
  DisplaySettings wanted{c.w, c.h, 1, false, 0, true};
  SetPendingDisplaySettings(wanted);
  EXPECT_TRUE(IsDisplayChangePending());
  BeginGameFrame();
  EXPECT_FALSE(IsDisplayChangePending());
  EXPECT_EQ(Settings().width, c.w);
  EXPECT_EQ(plat::settings::GetInt(kAdapter0 + "RESW"), c.w);
  EXPECT_EQ(g_bWidescreen, c.wide);
  const float* f = GetScreenFactors();
  // Two equal groups of four, each holding the factor, 1, its inverse and 1. For the wide case
  // that is 0.75, 1, 1.3333, 1, twice over.
  const float want[8] = {c.factor, 1, 1 / c.factor, 1, c.factor, 1, 1 / c.factor, 1};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(f[i], want[i]) << i;
  const std::vector<std::string> calls = plat::window::Calls();
  EXPECT_EQ(calls.back(), "place:0,0:" + std::to_string(c.w) + "x" + std::to_string(c.h));
}
INSTANTIATE_TEST_SUITE_P(Table, ChangeTest,
                         ::testing::Values(ChangeCase{"Narrow", 1024, 768, 0, 1.0f},
                                           ChangeCase{"Wide", 1280, 720, 1, 0.75f}),
                         CaseName());

TEST_F(DisplaySettingsTest, AFailedChangeKeepsTheOldSettings) {
  StoreSettings(1024, 768, 1, 0, 0, 0);
  Settings();
  // A mode the adapter does offer, so the size is not what makes the change fail.
  SetPendingDisplaySettings(DisplaySettings{1280, 1024, 1, false, 0, false});
  BeginGameFrame();  // no window to resize
  EXPECT_EQ(Settings().width, 1024);
  // A failed change is dropped, not tried again on every following frame.
  EXPECT_FALSE(IsDisplayChangePending());
}

TEST_F(WindowedTest, TheSameSettingsStillResetTheDevice) {
  StoreSettings(800, 600, 1, 0, 0, 1);
  const DisplaySettings s = Settings();
  NiPointer<NiDX9Renderer> renderer = NiDX9Renderer::Create(800, 600, 0, window_, window_);
  ASSERT_TRUE(renderer);
  const uint32_t resets = renderer->GetResetCounter();
  // With the store emptied, the 800 found at the end can only have been written by the change
  // itself, not left over from StoreSettings.
  plat::settings::Clear();
  SetPendingDisplaySettings(s);
  BeginGameFrame();
  EXPECT_GT(renderer->GetResetCounter(), resets);
  EXPECT_EQ(plat::settings::GetInt(kAdapter0 + "RESW"), 800);
}

// --- Activation and the device wait ----------------------------------------------------------

TEST_F(WindowedTest, ActivationWithoutARendererRestoresAndPlacesTheWindow) {
  StoreSettings(1024, 768, 1, 0, 0, 1);
  Settings();
  ActivateApplication(true);
  EXPECT_TRUE(IsApplicationActive());
  ActivateApplication(true);  // no change: nothing more
  ActivateApplication(false);
  EXPECT_FALSE(IsApplicationActive());
  EXPECT_EQ(CFrameTimer::m_inactiveWindowPause, 1);
  ActivateApplication(true);
  EXPECT_EQ(CFrameTimer::m_inactiveWindowPause, 0);
  std::vector<std::string> shown;
  // Keeps the calls that show or place the window, so the setup's own calls do not disturb the
  // comparison.
  for (const std::string& call : plat::window::Calls())
    if (call.rfind("show:", 0) == 0 || call.rfind("place:", 0) == 0) shown.push_back(call);
  // Five calls for four activations: the repeated one in the middle adds nothing, and each real
  // one restores the window before placing it.
  EXPECT_EQ(shown, (std::vector<std::string>{"show:restore", "place:0,0:1024x768", "show:minimise",
                                             "show:restore", "place:0,0:1024x768"}));
}

// The argument is the number of tries. Without a renderer there is nothing to wait for, so even 0
// tries succeed; with one, a try is needed to find the device well.
TEST_F(DisplaySettingsTest, TheDeviceWait) {
  EXPECT_TRUE(WaitForDevice(0));  // no renderer
  NiPointer<NiDX9Renderer> renderer = NiDX9Renderer::Create(64, 64, 0, 0, 0);
  ASSERT_TRUE(renderer);
  EXPECT_TRUE(WaitForDevice(3));
  EXPECT_FALSE(WaitForDevice(0));  // a well device, but no tries left
  plat::ArmFault(plat::Fault::kGpuDeviceLost);
  EXPECT_FALSE(WaitForDevice(3));
  plat::DisarmFault(plat::Fault::kGpuDeviceLost);
  EXPECT_TRUE(WaitForDevice(3));
}

class ExitingShell : public ShellService {
 public:
  bool ShowSystemError(const char* key) override {
    // Copied into a string, so the test can read it after the call has been unwound by the
    // exception.
    shown = key;
    return true;
  }
  std::string shown;
};

TEST_F(WindowedTest, ADeviceThatNeverComesBackEndsTheProgram) {
  ExitingShell shell;
  ScopedService<ShellService> guard(&shell);
  NiPointer<NiDX9Renderer> renderer = NiDX9Renderer::Create(64, 64, 0, window_, window_);
  ASSERT_TRUE(renderer);
  int code = 0;
  plat::SetExitHandler([&code](int c) {
    code = c;
    // The exit must not return into ActivateApplication, which would then carry on as if the
    // device were back. Throwing unwinds to the EXPECT_ANY_THROW below.
    throw 1;
  });
  plat::ArmFault(plat::Fault::kGpuDeviceLost);
  EXPECT_ANY_THROW(ActivateApplication(true));
  // The handler refers to the local `code`, so it has to be removed before the test ends.
  plat::SetExitHandler(nullptr);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(shell.shown, "SYS_DEVICE_LOST");
}

class RebuildShell : public ShellService {
 public:
  bool LoadingScreenUp() override { return true; }
};
class RebuildPeds : public PedService {
 public:
  // Serves as a player that is not null. Its address is all that counts; it is an int, so nothing
  // may read it as a CPed.
  CPed* PlayerPed() override { return reinterpret_cast<CPed*>(&player); }
  void RebuildPlayerModel() override { ++rebuilds; }
  void RepaintCutscenePlayer() override { ++repaints; }
  int player = 0;
  int rebuilds = 0;
  int repaints = 0;
};

// The first activation starts no count, because the rebuild is armed by the first frame after it.
// Reactivation then sets the count to 2: the paused frame leaves it there, the next frame passes
// without a rebuild and the one after does it.
TEST_F(WindowedTest, ThePlayerModelIsRebuiltOnceTwoFramesAfterReactivation) {
  RebuildShell shell;
  RebuildPeds peds;
  ScopedService<ShellService> shellGuard(&shell);
  ScopedService<PedService> pedGuard(&peds);
  NiPointer<NiDX9Renderer> renderer = NiDX9Renderer::Create(64, 64, 0, window_, window_);
  ASSERT_TRUE(renderer);
  ActivateApplication(true);
  EXPECT_FALSE(GetModelRebuildState().armed);
  BeginGameFrame();
  EXPECT_TRUE(GetModelRebuildState().armed);
  ActivateApplication(false);
  ActivateApplication(true);
  EXPECT_EQ(GetModelRebuildState().countdown, 2);
  CFrameTimer::m_userPause = 1;  // a paused game holds the count
  BeginGameFrame();
  // TearDown does not touch this pause, so it is cleared here, for the frames below and for later
  // tests.
  CFrameTimer::m_userPause = 0;
  EXPECT_EQ(GetModelRebuildState().countdown, 2);
  BeginGameFrame();
  EXPECT_EQ(peds.rebuilds, 0);
  BeginGameFrame();
  EXPECT_EQ(peds.rebuilds, 1);
  EXPECT_EQ(peds.repaints, 1) << "the cutscene's player object with it";
  EXPECT_TRUE(GetModelRebuildState().playerModelRebuilt);
  // One frame more, to show that the rebuild does not repeat once the count has run out.
  BeginGameFrame();
  EXPECT_EQ(peds.rebuilds, 1);
  EXPECT_EQ(peds.repaints, 1);
}

}  // namespace
