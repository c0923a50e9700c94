// The machine as the second renderer sees it: adapters kept only with a
// device kind and a usable output, outputs only with modes, and the display
// library's failures reported with their numbers.
#include <gtest/gtest.h>

#include <string>

#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_system_desc.h"
#include "platform/gpu_runtime_control.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;

namespace {

// The fixture resets the recording runtime around each test, so adapters, missing libraries and
// failures set up by one test do not reach the next. A test describes the machine through the rec
// functions first and calls Make afterwards, because that is when the adapters are read. The error
// record has to exist by then, since the tests read failures back from it as text. While someone
// holds the description it is shared, so a test that wants a fresh one lets the old pointer go
// first or calls Enumerate.
class D3D10SystemDesc : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::Reset();
    NiD3D10CreateErrorRecord();
  }
  void TearDown() override {
    NiD3D10ReleaseLibrary();
    NiD3D10DestroyErrorRecord();
    rec::Reset();
  }
  NiD3D10SystemDescPtr Make() {
    NiD3D10SystemDescPtr desc;
    NiD3D10SystemDesc::GetSystemDesc(desc);
    return desc;
  }
};

TEST_F(D3D10SystemDesc, OneAdapterWithBothDevicesAndItsModes) {
  NiD3D10SystemDescPtr desc = Make();
  ASSERT_TRUE(desc->IsEnumerated());
  ASSERT_EQ(desc->GetAdapterCount(), 1u);
  EXPECT_EQ(desc->GetAdapter(1), nullptr);
  const NiD3D10AdapterDesc* adapter = desc->GetAdapter(0);
  EXPECT_EQ(adapter->GetIndex(), 0);
  EXPECT_EQ(adapter->GetDesc().description, "Recording adapter");
  ASSERT_NE(adapter->GetHardwareDeviceDesc(), nullptr);
  ASSERT_NE(adapter->GetReferenceDeviceDesc(), nullptr);
  const NiD3D10DeviceDesc* hw = adapter->GetHardwareDeviceDesc();
  EXPECT_EQ(hw->GetMaxSampleCount(), 8u);
  // The odd starting value shows that the call writes in both cases: 2 for a supported sample
  // count, 0 for a refused one.
  uint32_t levels = 99;
  EXPECT_TRUE(hw->GetQualityLevels(4, levels));
  EXPECT_EQ(levels, 2u);
  EXPECT_FALSE(hw->GetQualityLevels(3, levels));
  EXPECT_EQ(levels, 0u);
  // 33 is beyond the 32 samples Direct3D 10 allows, so the request has to be refused and not
  // looked up.
  EXPECT_FALSE(hw->GetQualityLevels(33, levels));
  ASSERT_EQ(adapter->GetOutputCount(), 1u);
  const NiD3D10OutputDesc* output = adapter->GetOutput(0);
  // Two of the four display formats offer modes: 28's first, then 29's.
  ASSERT_EQ(output->GetDisplayModeCount(), 8u);
  EXPECT_EQ(output->GetDisplayModes()[0].format, 28u);
  // Each of the two formats brings four modes, so entries 0 to 3 have format 28 and entries 4 to 7
  // have format 29.
  EXPECT_EQ(output->GetDisplayModes()[7].format, 29u);
  EXPECT_EQ(output->GetDisplayModes()[7].width, 1280u);
  // One process-wide description while anyone holds it.
  EXPECT_EQ(Make(), desc);
}

TEST_F(D3D10SystemDesc, AdaptersWithoutADeviceOrAUsableOutputAreDropped) {
  rec::AdapterSetup noOutputModes;
  noOutputModes.outputs[0].modeFormats = {10};  // only a format it does not list first
  rec::AdapterSetup noModes;
  noModes.description = "no modes";
  noModes.outputs[0].modeFormats = {};
  rec::AdapterSetup noDevice;
  noDevice.hardware = false;
  rec::AdapterSetup good;
  good.description = "kept";
  // The adapters get the indices 0, 1 and 2 in this order. The first has no modes and is dropped;
  // the second has modes in one format only, which is enough to keep it.
  rec::SetAdapters({noModes, noOutputModes, good});
  {
    NiD3D10SystemDescPtr desc = Make();
    ASSERT_EQ(desc->GetAdapterCount(), 2u);
    // A kept adapter remembers its place in the machine's list, so the position here is 0 but the
    // index is 1.
    EXPECT_EQ(desc->GetAdapter(0)->GetIndex(), 1);
    EXPECT_EQ(desc->GetAdapter(0)->GetOutput(0)->GetDisplayModeCount(), 4u);
    EXPECT_EQ(desc->GetAdapter(1)->GetIndex(), 2);
    EXPECT_EQ(desc->GetAdapter(1)->GetDesc().description, "kept");
  }
  // Both device kinds have to be missing: the setup turns hardware off, and this call takes the
  // reference device away as well. The block above has already let the first description go, so
  // the next Make enumerates anew.
  rec::SetReferenceAvailable(false);
  rec::SetAdapters({noDevice});
  NiD3D10SystemDescPtr desc = Make();
  EXPECT_FALSE(desc->IsEnumerated());
  EXPECT_EQ(desc->GetAdapterCount(), 0u);
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: NiD3D10AdapterDesc::EnumerateDevices failed; deleting "
               "adapter descriptor.\n");
}

TEST_F(D3D10SystemDesc, OutputWithoutModesWarnsAndDropsTheAdapter) {
  rec::AdapterSetup a;
  a.outputs[0].modeFormats = {};
  rec::SetAdapters({a});
  NiD3D10SystemDescPtr desc = Make();
  EXPECT_EQ(desc->GetAdapterCount(), 0u);
  // The only output has no modes and is dropped, which leaves the adapter without outputs; the
  // warning therefore names the output step, not the device step.
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: NiD3D10AdapterDesc::EnumerateOutputs failed; deleting "
               "adapter descriptor.\n");
}

TEST_F(D3D10SystemDesc, ListEndingOtherwiseWarns) {
  // The count is compared with its value from before, so only warnings from this enumeration
  // matter.
  const uint32_t before = NiD3D10GetWarningCount();
  {
    NiD3D10SystemDescPtr desc = Make();
    EXPECT_EQ(NiD3D10GetWarningCount(), before) << "the normal end warns nothing";
  }
  rec::SetAdapterListEnd(rt::Status::kFail);
  NiD3D10SystemDescPtr desc = Make();
  // The adapter found before the failure is kept; an unexpected end of the list only adds a
  // warning.
  EXPECT_EQ(desc->GetAdapterCount(), 1u);
  // 0x80004005 is the HRESULT E_FAIL, the number behind the kFail set above.
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: IDXGIFactory::EnumAdapters failed with error HRESULT = "
               "0x80004005.\n");
}

TEST_F(D3D10SystemDesc, FailedDescriptionsAndModeListsDropTheirDescriptor) {
  rec::AdapterSetup bad;
  bad.descFails = true;
  rec::AdapterSetup output;
  rec::OutputSetup broken;
  broken.listResult = rt::Status::kFail;
  rec::OutputSetup hidden;
  hidden.descFails = true;
  // The first output fails when its modes are listed, the second when it is described, and the
  // third is sound. A failure drops only its own descriptor, so the third is still reached and
  // keeps index 2.
  output.outputs = {broken, hidden, rec::OutputSetup{}};
  rec::SetAdapters({bad, output});
  NiD3D10SystemDescPtr desc = Make();
  ASSERT_EQ(desc->GetAdapterCount(), 1u);
  ASSERT_EQ(desc->GetAdapter(0)->GetOutputCount(), 1u);
  EXPECT_EQ(desc->GetAdapter(0)->GetOutput(0)->GetIndex(), 2u);
}

TEST_F(D3D10SystemDesc, AgainStartsFromNothing) {
  NiD3D10SystemDescPtr desc = Make();
  ASSERT_EQ(desc->GetAdapterCount(), 1u);
  rec::AdapterSetup second;
  second.description = "second";
  rec::SetAdapters({rec::AdapterSetup{}, second});
  EXPECT_TRUE(desc->Enumerate());
  // Enumerate replaces the earlier result: two adapters now, not the old one plus two.
  ASSERT_EQ(desc->GetAdapterCount(), 2u);
  EXPECT_EQ(desc->GetAdapter(1)->GetDesc().description, "second");
}

TEST_F(D3D10SystemDesc, WithoutTheDisplayLibraryItStaysEmpty) {
  rec::SetLibraryMissing("DXGI.dll", true);
  NiD3D10SystemDescPtr desc = Make();
  // The caller still gets a description object when the library is missing, so IsEnumerated has to
  // be asked and not the pointer.
  EXPECT_FALSE(desc->IsEnumerated());
  EXPECT_EQ(desc->GetFactory(), nullptr);
  EXPECT_STREQ(NiD3D10GetLastErrorString(), "NiD3D10Renderer ERROR: Error loading DXGI library.\n");
}

TEST_F(D3D10SystemDesc, WithoutTheFactoryEntryTheLibraryGoes) {
  rec::SetEntryMissing("CreateDXGIFactory", true);
  NiD3D10SystemDescPtr desc = Make();
  EXPECT_FALSE(desc->IsEnumerated());
  EXPECT_STREQ(NiD3D10GetLastErrorString(),
               "NiD3D10Renderer ERROR: Error loading DXGI library.Library loaded but "
               "CreateDXGIFactory procedure not found; releasing library.\n");
  // Trying again on the same description fails too, because the entry point is still missing.
  EXPECT_FALSE(desc->CreateFactory());
}

}  // namespace
