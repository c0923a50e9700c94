// The second renderer as an engine library: registered once, its start
// making the process-wide objects once and its end letting all of them go.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/ni_init.h"
#include "engine/core/ni_init_control.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_shader_constant_map.h"
#include "engine/d3d10/ni_d3d10_shader_factory.h"
#include "engine/d3d10/ni_d3d10_shader_program_factory.h"
#include "engine/d3d10/ni_d3d10_vertex_packing.h"

namespace {

// Runs the engine's start and stop twice with the library registered, checking after each start
// that the process-wide objects exist and after each stop that they are gone. Registration comes
// first and outlasts a shutdown, so the second run starts the library without registering it
// again.
TEST(D3D10LibraryInit, TheEngineStartsAndStopsItTwiceLeavingNothing) {
  // Other libraries may be registered already, so the count is compared with this starting value
  // and not with 1.
  const uint32_t libraries = NiGetRegisteredLibraryCount();
  NiD3D10LibraryRegister();
  NiD3D10LibraryRegister();
  EXPECT_EQ(NiGetRegisteredLibraryCount(), libraries + 1) << "registered once";
  EXPECT_GE(NiD3D10LibraryRegistrationCount(), 2u);
  EXPECT_STREQ(NID3D10_LIBRARY_VERSION, "NiD3D10 Zuridoze Version 2.3.0.0");
  for (int run = 0; run < 2; ++run) {
    NiInit(nullptr);
    ASSERT_TRUE(NiD3D10LibraryIsInitialised());
    NiD3D10ShaderProgramFactory* factory = NiD3D10ShaderProgramFactory::GetInstance();
    ASSERT_NE(factory, nullptr);
    // A second start while running must keep the factory that exists. It is not counted either:
    // the single NiShutdown below still ends the library.
    NiD3D10LibraryInit();
    EXPECT_EQ(NiD3D10ShaderProgramFactory::GetInstance(), factory) << "one factory";
    EXPECT_TRUE(NiD3D10HasErrorRecord());
    EXPECT_NE(NiD3D10ShaderFactory::GetInstance(), nullptr);
    EXPECT_STREQ(NiD3D10ShaderConstantMapSCMDataName(), "__ZOV_SCMData");
    // Source files are matched to a creator by their extension, and the start has to register all
    // four.
    for (const char* file : {"a.hlsl", "a.vsh", "a.gsh", "a.psh"})
      EXPECT_NE(NiD3D10ShaderProgramFactory::FindCreatorForFile(file), nullptr) << file;
    EXPECT_NE(NiD3D10GetConverter(0, 0), nullptr);
    NiShutdown();
    EXPECT_FALSE(NiD3D10LibraryIsInitialised());
    EXPECT_EQ(NiD3D10ShaderProgramFactory::GetInstance(), nullptr);
    EXPECT_EQ(NiD3D10ShaderProgramFactory::FindCreatorForFile("a.hlsl"), nullptr);
    EXPECT_FALSE(NiD3D10HasErrorRecord());
    EXPECT_EQ(NiD3D10ShaderFactory::GetInstance(), nullptr);
    EXPECT_EQ(NiD3D10ShaderConstantMapSCMDataName(), nullptr);
    EXPECT_EQ(NiD3D10GetConverter(0, 0), nullptr);
    EXPECT_EQ(NiD3D10GetLibrary(), nullptr);
  }
  // The rest of this program starts the engine without the library.
  EXPECT_TRUE(NiClearRegisteredLibraries());
}

}  // namespace
