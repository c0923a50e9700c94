/*
 * Gives tests that load shader programs a private directory and a wired-up engine. SetUp points
 * the data root at a new temporary directory before it creates the renderer and registers the
 * creators, and TearDown unwinds the wiring before it deletes the directory. Tests write program
 * files with Put, run the factory, then look at the result through Get, the kept reports or the
 * log. The reports sit in a function static that outlives each test, so SetUp has to empty them.
 */
#pragma once
// The program tests: a renderer on the recording device, a fresh data root
// for program files and caches, the shader factory's error reports kept in
// order, and the program factory with its three creators.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/ni_shader_factory.h"
#include "engine/dx9/ni_d3d_shader_program_factory.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/log.h"
#include "platform/paths_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace dx9_test {

// A vertex program with every kind of global the constant path meets.
inline const char* kVertexText =
    "float4x4 WorldViewProj;\n"
    "float4 Tint : register(c8);\n"
    "float4 Bones[3];\n"
    "row_major float4x4 RowMatrix;\n"
    "bool UseFog;\n"
    "static float Hidden = 2;\n"
    "sampler2D Base : register(s1);\n"
    "float4 main(float4 p : POSITION) : POSITION { return mul(p, WorldViewProj) * Tint; }\n";
// main reads only Colour. Grid is an array of two 4x4 matrices, which takes 2 * 4 = 8 float4
// registers when it is given any.
inline const char* kPixelText =
    "float4 Colour;\n"
    "float4x4 Grid[2];\n"
    "float4 main() : COLOR { return Colour; }\n";

class ProgramTest : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/zgame_programs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_);
    Reports().clear();
    shaderFactory_ = new NiShaderFactory;
    NiShaderFactory::SetErrorCallback(&Keep);
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
    NiD3DProgramCreator::SetRenderer(renderer_);
    NiD3DShaderProgramFactory::Create();
    // The factory is handed addresses of fixture members, and asm_ and binary_ each serve two
    // names. TearDown destroys the table first, while these members still exist.
    NiD3DShaderProgramFactory::RegisterCreator("hlsl", &hlsl_);
    NiD3DShaderProgramFactory::RegisterCreator("vsh", &asm_);
    NiD3DShaderProgramFactory::RegisterCreator("psh", &asm_);
    NiD3DShaderProgramFactory::RegisterCreator("vso", &binary_);
    NiD3DShaderProgramFactory::RegisterCreator("pso", &binary_);
  }
  void TearDown() override {
    NiD3DShaderProgramFactory::DestroyCreatorTable();
    NiD3DShaderProgramFactory::Shutdown();
    NiD3DProgramCreator::SetRenderer(nullptr);
    renderer_ = nullptr;
    shaderFactory_ = nullptr;
    plat::SetDataRoot("");
    std::error_code ec;
    // The error_code overload reports a failed cleanup through ec instead of throwing out of
    // TearDown.
    std::filesystem::remove_all(root_, ec);
    Dx9Test::TearDown();
  }

  // Static so that its address is a plain function pointer. The text is copied into a string, so
  // it must not be null.
  static uint32_t Keep(const char* text, uint32_t, bool) {
    Reports().push_back(text);
    return 0;
  }
  static std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
  }
  // Matches a whole report, while LogMentions accepts a part of a line.
  static bool Reported(const std::string& text) {
    for (const std::string& r : Reports())
      if (r == text) return true;
    return false;
  }

  void Put(const std::string& rel, const std::string& bytes) {
    std::filesystem::path p = std::filesystem::path(root_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A missing file reads as an empty string, just like an empty one; Exists tells the two apart.
  std::string Get(const std::string& rel) const {
    std::ifstream in(std::filesystem::path(root_) / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& rel) const {
    return std::filesystem::exists(std::filesystem::path(root_) / rel);
  }
  static bool LogMentions(const std::string& text) {
    for (const std::string& line : plat::RecentLogLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  plat::gpu::Device* Device() const { return renderer_->GetD3DDevice(); }

  std::string root_;
  NiPointer<NiShaderFactory> shaderFactory_;
  NiDX9RendererPtr renderer_;
  NiD3DHLSLProgramCreator hlsl_;
  NiD3DAsmProgramCreator asm_;
  NiD3DBinaryProgramCreator binary_;
};

}  // namespace dx9_test
