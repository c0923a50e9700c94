/*
 * Checks the copy of shader constants that a manager keeps for six register files, and how that
 * copy reaches the device. A setter checks the register span, copies the values and widens the
 * file's dirty range; CommitChanges then uploads what was written and empties the range. The first
 * tests build managers with a null renderer, since counts, copies and ranges need no device. The
 * later ones create a renderer and compare the recorded SetConstants calls before and after a
 * commit, so calls made during creation do not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_constant_manager.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace {

using dx9_test::Dx9Test;
using plat::gpu::ConstFile;
using plat::gpu::Profile;

// The two versions are the input; the six counts are what the manager must report for them.
struct CountCase {
  const char* name;
  uint32_t vertexVersion, pixelVersion;
  uint32_t vertexFloat, vertexInt, vertexBool, pixelFloat, pixelInt, pixelBool;
};
class RegisterCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(RegisterCounts, FollowTheShaderModels) {
  const CountCase& c = GetParam();
  plat::gpu::Caps caps;
  caps.vertexShaderVersion = c.vertexVersion;
  caps.pixelShaderVersion = c.pixelVersion;
  // The same limit of 96 goes into each row, so the vertex float count comes from the caps, while
  // the pixel float count follows the pixel version: 8, 32, 224 or 0.
  caps.maxVertexShaderConstants = 96;
  NiDX9ShaderConstantManagerPtr m = new NiDX9ShaderConstantManager(nullptr, caps);
  EXPECT_EQ(m->GetRegisterCount(ConstFile::kVertexFloat), c.vertexFloat);
  EXPECT_EQ(m->GetRegisterCount(ConstFile::kVertexInt), c.vertexInt);
  EXPECT_EQ(m->GetRegisterCount(ConstFile::kVertexBool), c.vertexBool);
  EXPECT_EQ(m->GetRegisterCount(ConstFile::kPixelFloat), c.pixelFloat);
  EXPECT_EQ(m->GetRegisterCount(ConstFile::kPixelInt), c.pixelInt);
  EXPECT_EQ(m->GetRegisterCount(ConstFile::kPixelBool), c.pixelBool);
  EXPECT_FALSE(m->GetSoftwareVertexConstants());
  // Every file starts empty and zero-filled; an empty file has no copy.
  for (ConstFile f : {ConstFile::kVertexFloat, ConstFile::kVertexInt, ConstFile::kVertexBool,
                      ConstFile::kPixelFloat, ConstFile::kPixelInt, ConstFile::kPixelBool}) {
    uint32_t low = 0, high = 0;
    m->GetDirtyRange(f, low, high);
    // An empty range is low = register count and high = 0, so low >= high means there is nothing
    // to send. For a file without registers both are 0.
    EXPECT_EQ(low, m->GetRegisterCount(f));
    EXPECT_EQ(high, 0u);
    const auto* bytes = static_cast<const uint8_t*>(m->GetShadow(f));
    EXPECT_EQ(bytes == nullptr, m->GetRegisterCount(f) == 0);
    if (bytes) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 16, 0u);
      EXPECT_EQ(bytes[0], 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegisterCounts,
    ::testing::Values(CountCase{"Model1", 0x101, 0x104, 96, 0, 0, 8, 0, 0},
                      CountCase{"Model2", 0x200, 0x200, 96, 16, 0, 32, 16, 0},
                      CountCase{"Model3", 0x300, 0x300, 96, 16, 16, 224, 16, 16},
                      CountCase{"NoPixelShader", 0x300, 0, 96, 16, 16, 0, 0, 0}),
    CaseName());

// Gives 256 vertex and 224 pixel float registers without a renderer, so the tests below look at
// the copy and its range alone.
NiDX9ShaderConstantManagerPtr Model3() {
  plat::gpu::Caps caps;
  caps.vertexShaderVersion = caps.pixelShaderVersion = 0x300;
  caps.maxVertexShaderConstants = 256;
  return new NiDX9ShaderConstantManager(nullptr, caps);
}

TEST(ShaderConstants, WritesStopAtTheLastRegister) {
  NiDX9ShaderConstantManagerPtr m = Model3();
  // Eight registers of four floats are more than the largest count accepted or refused below, so
  // the refusals depend on the register span and not on the source.
  std::vector<float> values(8 * 4, 1.5f);
  EXPECT_TRUE(m->SetPixelShaderConstantF(222, values.data(), 2));
  uint32_t low = 0, high = 0;
  m->GetDirtyRange(ConstFile::kPixelFloat, low, high);
  // The range is half-open: 222 + 2 = 224, which equals the register count, so register 223 is the
  // last one written.
  EXPECT_EQ(low, 222u);
  EXPECT_EQ(high, 224u);
  // One register more is refused whole: nothing copied, range as it was.
  values.assign(values.size(), 9.0f);
  EXPECT_FALSE(m->SetPixelShaderConstantF(221, values.data(), 4));
  // 0xFFFFFFFF + 2 wraps to 1 in 32 bits, so a check that simply added start and count would let
  // this write through.
  EXPECT_FALSE(m->SetPixelShaderConstantF(0xFFFFFFFFu, values.data(), 2));
  m->GetDirtyRange(ConstFile::kPixelFloat, low, high);
  EXPECT_EQ(low, 222u);
  EXPECT_EQ(high, 224u);
  const auto* shadow = static_cast<const float*>(m->GetShadow(ConstFile::kPixelFloat));
  // A register holds four floats, hence the factor 4. Register 221 belongs to the refused span
  // only, so a partial copy of 9.0 would show here or in the next check.
  EXPECT_EQ(shadow[221 * 4], 0.0f);
  EXPECT_EQ(shadow[222 * 4], 1.5f);

  const int32_t flags[2] = {1, 0};
  // A boolean register takes one int32 and not four, so register 15 is index 15 of the copy. 15 +
  // 1 = 16 just fits; 15 + 2 does not.
  EXPECT_TRUE(m->SetVertexShaderConstantB(15, flags, 1));
  EXPECT_FALSE(m->SetVertexShaderConstantB(15, flags, 2));
  EXPECT_EQ(static_cast<const int32_t*>(m->GetShadow(ConstFile::kVertexBool))[15], 1);
  // Nothing to read from is refused too.
  EXPECT_FALSE(m->SetVertexShaderConstantI(0, nullptr, 1));
}

TEST(ShaderConstants, AZeroWriteLeavesAnEmptyRangeEmpty) {
  NiDX9ShaderConstantManagerPtr m = Model3();
  // With a count of 0 nothing is read, so a null source is accepted here, unlike the refused null
  // with a count of 1 above.
  EXPECT_TRUE(m->SetVertexShaderConstantF(10, nullptr, 0));
  uint32_t low = 0, high = 0;
  m->GetDirtyRange(ConstFile::kVertexFloat, low, high);
  EXPECT_GE(low, high);
  // The start is checked even when the count is 0: 257 lies beyond the 256 registers.
  EXPECT_FALSE(m->SetVertexShaderConstantF(257, nullptr, 0));
}

TEST(ShaderConstants, ABoolWriteOnAModelTwoPixelShaderIsRefused) {
  plat::gpu::Caps caps;
  caps.vertexShaderVersion = caps.pixelShaderVersion = 0x200;
  NiDX9ShaderConstantManagerPtr m = new NiDX9ShaderConstantManager(nullptr, caps);
  const int32_t on = 1;
  // This pixel file has 0 boolean registers, so 0 + 1 is one too many while 0 + 0 in the next line
  // still fits.
  EXPECT_FALSE(m->SetPixelShaderConstantB(0, &on, 1));
  EXPECT_TRUE(m->SetPixelShaderConstantB(0, &on, 0));
}

class ConstantUploads : public Dx9Test {
 protected:
  NiDX9Renderer* Make(uint32_t kind = NiDX9Renderer::DEVDESC_PURE) {
    return NiDX9Renderer::Create(320, 240, 0, 1, 1, 0, kind);
  }
  static uint64_t Uploads(NiDX9Renderer* r) {
    return plat::gpu::record::CallCount(*r->GetD3DDevice(), "SetConstants");
  }
};

TEST_F(ConstantUploads, EachFileUploadsItsWrittenRangeOnceInOrder) {
  NiDX9RendererPtr renderer = Make();
  ASSERT_NE(renderer, nullptr);
  NiDX9ShaderConstantManager* m = renderer->GetShaderConstantManager();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetRegisterCount(ConstFile::kPixelFloat), 224u);
  const std::vector<float> values(8 * 4, 0.25f);
  const int32_t ints[4] = {1, 2, 3, 4};
  const uint64_t before = Uploads(renderer);
  // The spans 20..22 and 4..8 merge into the single range 4..22. Its upload covers 18 registers,
  // including 8..19, which were not written and go out as the copy holds them.
  ASSERT_TRUE(m->SetPixelShaderConstantF(20, values.data(), 2));
  ASSERT_TRUE(m->SetPixelShaderConstantF(4, values.data(), 4));
  ASSERT_TRUE(m->SetPixelShaderConstantI(3, ints, 1));
  ASSERT_TRUE(m->SetVertexShaderConstantF(0, values.data(), 1));
  ASSERT_TRUE(m->SetVertexShaderConstantB(2, ints, 1));
  m->CommitChanges();
  // Five writes touched four files, and a file costs one call however often it was written.
  EXPECT_EQ(Uploads(renderer), before + 4);
  // Files in their order: vertex float, pixel float, vertex bool, pixel int.
  const std::string frame = plat::gpu::record::CurrentFrame(*renderer->GetD3DDevice());
  // The numbers are file, first register and count. The blank at the end keeps a count of 1 from
  // matching the start of 18.
  const size_t vf = frame.find("SetConstants 0 0 1 ");
  const size_t pf = frame.find("SetConstants 3 4 18 ");
  const size_t vb = frame.find("SetConstants 2 2 1 ");
  const size_t pi = frame.find("SetConstants 4 3 1 ");
  ASSERT_NE(vf, std::string::npos) << frame;
  ASSERT_NE(pf, std::string::npos) << frame;
  ASSERT_NE(vb, std::string::npos) << frame;
  ASSERT_NE(pi, std::string::npos) << frame;
  EXPECT_LT(vf, pf);
  EXPECT_LT(pf, vb);
  EXPECT_LT(vb, pi);
  // Register 21 is the second of the two written at 20, so reading it back shows that the values
  // arrived and not just the call.
  float read[4] = {};
  ASSERT_EQ(renderer->GetD3DDevice()->GetConstants(ConstFile::kPixelFloat, 21, read, 1),
            plat::gpu::Result::kOk);
  EXPECT_EQ(read[3], 0.25f);
  // Nothing written since: no call; the same value again still uploads.
  m->CommitChanges();
  EXPECT_EQ(Uploads(renderer), before + 4);
  ASSERT_TRUE(m->SetPixelShaderConstantF(20, values.data(), 1));
  m->CommitChanges();
  EXPECT_EQ(Uploads(renderer), before + 5);
}

struct SoftwareCase {
  const char* name;
  Profile profile;
  uint32_t kind;
  bool uploaded;  // vertex floats reach the device
};
class SoftwareConstants : public ConstantUploads,
                          public ::testing::WithParamInterface<SoftwareCase> {};

TEST_P(SoftwareConstants, UploadOnlyWhileProcessingInSoftware) {
  UseProfile(GetParam().profile);
  NiDX9RendererPtr renderer = Make(GetParam().kind);
  ASSERT_NE(renderer, nullptr);
  // A device without constant registers of its own.
  plat::gpu::Caps caps = renderer->GetDeviceCaps();
  // With no hardware registers the manager switches to software constants and offers 8192 of them.
  // It is a second manager beside the renderer's own, built from a changed copy of the caps.
  caps.maxVertexShaderConstants = 0;
  NiDX9ShaderConstantManagerPtr m = new NiDX9ShaderConstantManager(renderer, caps);
  EXPECT_TRUE(m->GetSoftwareVertexConstants());
  EXPECT_EQ(m->GetRegisterCount(ConstFile::kVertexFloat), 8192u);
  const float value[4] = {1, 2, 3, 4};
  ASSERT_TRUE(m->SetVertexShaderConstantF(8, value, 1));
  const uint64_t before = Uploads(renderer);
  m->CommitChanges();
  // On the mixed device the floats are held back, yet the commit still empties the range, as the
  // check below shows for both rows.
  EXPECT_EQ(Uploads(renderer), before + (GetParam().uploaded ? 1 : 0));
  uint32_t low = 0, high = 0;
  m->GetDirtyRange(ConstFile::kVertexFloat, low, high);
  EXPECT_GE(low, high);
  m = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SoftwareConstants,
    ::testing::Values(SoftwareCase{"Software", Profile::kNoHardwareVertexProcessing,
                                   NiDX9Renderer::DEVDESC_PURE, true},
                      SoftwareCase{"Mixed", Profile::kShaderModel3,
                                   NiDX9Renderer::DEVDESC_HAL_MIXEDVERTEX, false}),
    CaseName());

TEST_F(ConstantUploads, HardwareConstantsAreNotSoftwareOnes) {
  NiDX9RendererPtr renderer = Make(NiDX9Renderer::DEVDESC_HAL_MIXEDVERTEX);
  ASSERT_NE(renderer, nullptr);
  // The same mixed device with its real caps keeps 256 hardware registers, so it is the limit of 0
  // in the test above that selects software constants, not the device kind.
  EXPECT_FALSE(renderer->GetShaderConstantManager()->GetSoftwareVertexConstants());
  EXPECT_EQ(renderer->GetShaderConstantManager()->GetRegisterCount(ConstFile::kVertexFloat), 256u);
}

// An application's own factory makes the managers of later renderers.
class CountingFactory : public NiDX9ShaderConstantManagerFactory {
 public:
  NiDX9ShaderConstantManager* CreateShaderConstantManager(NiDX9Renderer* renderer,
                                                          const plat::gpu::Caps& caps) override {
    // Counts the request and leaves the construction to the base class, so the renderer gets an
    // ordinary manager.
    ++made;
    return NiDX9ShaderConstantManagerFactory::CreateShaderConstantManager(renderer, caps);
  }
  int made = 0;
};

TEST_F(ConstantUploads, AnInstalledFactoryMakesTheManager) {
  auto* factory = new CountingFactory;
  // The factory has to be installed before Make, because the renderer asks for its manager while
  // it is being created. The count is read before SetFactory(nullptr) takes the factory out again.
  NiDX9ShaderConstantManagerFactory::SetFactory(factory);
  {
    NiDX9RendererPtr renderer = Make();
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(renderer->GetShaderConstantManager(), nullptr);
    EXPECT_EQ(factory->made, 1);
  }
  NiDX9ShaderConstantManagerFactory::SetFactory(nullptr);
  EXPECT_EQ(NiDX9ShaderConstantManagerFactory::GetFactory(), nullptr);
}

TEST_F(ConstantUploads, AManagerOutlivingItsRendererUploadsNothing) {
  NiDX9ShaderConstantManagerPtr kept;
  {
    NiDX9RendererPtr renderer = Make();
    ASSERT_NE(renderer, nullptr);
    // The smart pointer takes its own reference, which keeps the manager alive when the renderer
    // goes at the end of this block.
    kept = renderer->GetShaderConstantManager();
  }
  const float value[4] = {1, 2, 3, 4};
  EXPECT_TRUE(kept->SetPixelShaderConstantF(0, value, 1));
  // Without a renderer the write is still accepted into the copy, and the commit still empties the
  // range although there is no device to send it to.
  kept->CommitChanges();
  uint32_t low = 0, high = 0;
  kept->GetDirtyRange(ConstFile::kPixelFloat, low, high);
  EXPECT_GE(low, high);
}

}  // namespace
