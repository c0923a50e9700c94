#pragma once
// The second renderer on the recording run-time with its program factory and
// the HLSL creator registered under its four extensions, and programs
// compiled from text in one call.
#include <cstring>
#include <string>

#include "engine/d3d10/ni_d3d10_shader_program_factory.h"
#include "tests/engine/d3d10/d3d10_fixture.h"

namespace d3d10_test {

class ProgramTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    NiD3D10ShaderProgramFactory::Create();
    for (const char* ext : {"hlsl", "vsh", "gsh", "psh"})
      NiD3D10ShaderProgramFactory::RegisterCreator(ext, &creator);
  }
  void TearDown() override {
    NiD3D10ShaderProgramFactory::UnregisterCreator(&creator);
    NiD3D10ShaderProgramFactory::Destroy();
    NiD3D10ShaderProgramFactory::SetCompileFlags(0);
    RendererTest::TearDown();
  }
  static NiD3D10BlobPtr Text(const char* text) {
    auto blob = std::make_shared<plat::gpu::rt::Blob>(std::strlen(text) + 1);
    std::memcpy(blob->GetBufferPointer(), text, std::strlen(text) + 1);
    return blob;
  }
  plat::gpu::rt::Device& Device() { return *renderer->GetD3D10Device(); }

  NiD3D10HLSLProgramCreator creator;
};

}  // namespace d3d10_test
