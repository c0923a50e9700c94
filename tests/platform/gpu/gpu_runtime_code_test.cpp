// Program code as the run-time's compiler hands it out: a hand-written image
// reads as its fields and writes back byte for byte, anything else is
// refused; and the recording run-time makes programs only of their own
// stage and draws only with what a draw needs.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu_runtime.h"
#include "platform/gpu_runtime_control.h"
#include "tests/support/case_names.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;

namespace {

void U32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void Name(std::vector<uint8_t>& v, const char* s) {
  v.push_back(uint8_t(std::strlen(s)));
  v.insert(v.end(), s, s + std::strlen(s));
}

// A pixel program of one buffer "CB" (a float "f" at 4 and a float3 "g" at
// 16) and a texture "tex" at t2, reading TEXCOORD0 and writing SV_TARGET.
std::vector<uint8_t> HandImage() {
  std::vector<uint8_t> v = {'N', 'S', 'P', '4', 1, 4, 0, 0};
  U32(v, 5);
  for (uint32_t w : {0x07230203u, 0x10000u, 0u, 9u, 0u}) U32(v, w);
  U32(v, 1);  // buffers
  Name(v, "CB");
  U32(v, 32);
  U32(v, 2);
  Name(v, "f");
  U32(v, 4), U32(v, 4);
  v.insert(v.end(), {0, 4, 1, 1});
  U32(v, 0);
  Name(v, "g");
  U32(v, 16), U32(v, 12);
  v.insert(v.end(), {1, 4, 1, 3});
  U32(v, 0);
  U32(v, 2);  // resources
  Name(v, "CB");
  v.push_back(0);
  U32(v, 0), U32(v, 1);
  Name(v, "tex");
  v.push_back(2);
  U32(v, 2), U32(v, 1);
  // Input signature: TEXCOORD0 at register 0, float, xy.
  std::vector<uint8_t> in = {'N', 'S', 'G', '1'};
  U32(in, 1);
  U32(in, 0), U32(in, 0), U32(in, 0), U32(in, 3);
  in.push_back(3);
  Name(in, "TEXCOORD");
  U32(v, uint32_t(in.size()));
  v.insert(v.end(), in.begin(), in.end());
  std::vector<uint8_t> out = {'N', 'S', 'G', '1'};
  U32(out, 1);
  U32(out, 0), U32(out, 0), U32(out, 64), U32(out, 3);
  out.push_back(15);
  Name(out, "SV_TARGET");
  U32(v, uint32_t(out.size()));
  v.insert(v.end(), out.begin(), out.end());
  return v;
}

TEST(ProgramCode, AHandWrittenImageReadsAsItsFieldsAndWritesBackTheSame) {
  const std::vector<uint8_t> image = HandImage();
  rt::ProgramCode code;
  ASSERT_TRUE(rt::ReadProgramCode(image.data(), image.size(), &code));
  const rt::ShaderReflection& r = code.reflection;
  EXPECT_EQ(r.stage, rt::ShaderStage::kPixel);
  EXPECT_EQ(code.words.size(), 5u);
  ASSERT_EQ(r.constantBuffers.size(), 1u);
  EXPECT_EQ(r.constantBuffers[0].name, "CB");
  EXPECT_EQ(r.constantBuffers[0].size, 32u);
  ASSERT_EQ(r.constantBuffers[0].variables.size(), 2u);
  const rt::ShaderVariableDesc& g = r.constantBuffers[0].variables[1];
  EXPECT_EQ(g.name, "g");
  EXPECT_EQ(g.offset, 16u);
  EXPECT_EQ(g.size, 12u);
  EXPECT_EQ(g.variableClass, rt::VariableClass::kVector);
  EXPECT_EQ(g.columns, 3);
  ASSERT_EQ(r.resources.size(), 2u);
  EXPECT_EQ(r.resources[1].name, "tex");
  EXPECT_EQ(r.resources[1].kind, rt::BoundKind::kTexture);
  EXPECT_EQ(r.resources[1].bindPoint, 2u);
  ASSERT_EQ(r.inputs.size(), 1u);
  EXPECT_EQ(r.inputs[0].semanticName, "TEXCOORD");
  EXPECT_EQ(r.inputs[0].mask, 3);
  ASSERT_EQ(r.outputs.size(), 1u);
  EXPECT_EQ(r.outputs[0].systemValue, 64u);
  EXPECT_EQ(rt::WriteProgramCode(code), image);
  const std::vector<uint8_t> signature = rt::InputSignatureOf(image.data(), image.size());
  std::vector<rt::SignatureParameter> read;
  ASSERT_TRUE(rt::ReadInputSignature(signature.data(), signature.size(), &read));
  EXPECT_EQ(read.size(), 1u);
}

struct DamageCase {
  const char* name;
  size_t at;  // byte changed, or the length cut to when `cut`
  uint8_t value;
  bool cut;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
class ProgramCodeDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ProgramCodeDamage, IsRefused) {
  std::vector<uint8_t> image = HandImage();
  const DamageCase& c = GetParam();
  if (c.cut)
    image.resize(c.at);
  else if (c.at == SIZE_MAX)
    image.push_back(c.value);
  else
    image[c.at] = c.value;
  rt::ProgramCode code;
  EXPECT_FALSE(rt::ReadProgramCode(image.data(), image.size(), &code));
  EXPECT_TRUE(rt::InputSignatureOf(image.data(), image.size()).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramCodeDamage,
                         ::testing::Values(DamageCase{"magic", 0, 'X', false},
                                           DamageCase{"stage_3", 4, 3, false},
                                           DamageCase{"version_5", 5, 5, false},
                                           DamageCase{"word_count_past_the_end", 8, 0xFF, false},
                                           DamageCase{"buffer_name_empty", 36, 0, false},
                                           DamageCase{"buffer_size_not_registers", 39, 33, false},
                                           DamageCase{"variable_past_the_buffer", 49, 40, false},
                                           DamageCase{"variable_class_unknown", 57, 9, false},
                                           DamageCase{"byte_left_over", SIZE_MAX, 0, false},
                                           DamageCase{"cut_in_the_signature", 140, 0, true},
                                           DamageCase{"cut_after_the_words", 28, 0, true},
                                           DamageCase{"empty", 0, 0, true}),
                         CaseName());

class RecordedPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::Reset();
    library = rt::LoadLibrary("D3D10.dll");
    ASSERT_TRUE(library);
    ASSERT_EQ(library->CreateDevice(nullptr, rt::DriverType::kReference, 0, &device),
              rt::Status::kOk);
  }
  void TearDown() override {
    rt::SetProgramCompiler(nullptr);
    rec::Reset();
  }
  std::shared_ptr<rt::Library> library;
  std::shared_ptr<rt::Device> device;
};

TEST_F(RecordedPrograms, ProgramsAreMadeOnlyFromCodeOfTheirOwnStage) {
  const std::vector<uint8_t> image = HandImage();
  std::shared_ptr<rt::Shader> shader;
  EXPECT_EQ(device->CreateVertexShader(image.data(), image.size(), &shader),
            rt::Status::kInvalidArg);
  EXPECT_FALSE(shader);
  ASSERT_EQ(device->CreatePixelShader(image.data(), image.size(), &shader), rt::Status::kOk);
  EXPECT_EQ(shader->GetStage(), rt::ShaderStage::kPixel);
  EXPECT_EQ(device->SetShader(rt::ShaderStage::kVertex, shader), rt::Status::kInvalidArg);
  EXPECT_EQ(device->SetShader(rt::ShaderStage::kPixel, shader), rt::Status::kOk);
  std::vector<uint8_t> bad = image;
  bad.pop_back();
  EXPECT_EQ(device->CreatePixelShader(bad.data(), bad.size(), &shader), rt::Status::kInvalidArg);
}

TEST_F(RecordedPrograms, WithoutACompilerCompilationFailsWithItsMessage) {
  rt::SetProgramCompiler(nullptr);
  const char text[] = "float4 main() : SV_Target { return 1; }";
  rt::ShaderSource source;
  source.text = text;
  source.length = sizeof text;
  source.profile = "ps_4_0";
  std::shared_ptr<rt::Blob> code, messages;
  EXPECT_EQ(library->CompileShader(source, &code, &messages), rt::Status::kFail);
  EXPECT_FALSE(code);
  ASSERT_TRUE(messages);
  EXPECT_STREQ(static_cast<const char*>(messages->GetBufferPointer()),
               "no HLSL compiler is available");
  rec::SetEntryMissing("D3D10CompileShader", true);
  EXPECT_EQ(library->CompileShader(source, &code, &messages), rt::Status::kNotImplemented);
}

TEST_F(RecordedPrograms, ReflectionAndTheSignatureComeFromTheCode) {
  const std::vector<uint8_t> image = HandImage();
  std::shared_ptr<rt::ShaderReflection> reflection;
  ASSERT_EQ(library->ReflectShader(image.data(), image.size(), &reflection), rt::Status::kOk);
  EXPECT_EQ(reflection->constantBuffers.at(0).name, "CB");
  std::shared_ptr<rt::Blob> signature;
  ASSERT_EQ(library->GetInputSignatureBlob(image.data(), image.size(), &signature),
            rt::Status::kOk);
  EXPECT_EQ(std::memcmp(signature->GetBufferPointer(), "NSG1", 4), 0);
  EXPECT_EQ(library->ReflectShader(image.data(), 7, &reflection), rt::Status::kInvalidArg);
  EXPECT_FALSE(reflection);
  std::shared_ptr<rt::Blob> blob;
  EXPECT_EQ(library->CreateBlob(0, &blob), rt::Status::kInvalidArg);
  ASSERT_EQ(library->CreateBlob(12, &blob), rt::Status::kOk);
  EXPECT_EQ(blob->GetBufferSize(), 12u);
}

TEST_F(RecordedPrograms, ADrawNeedsAProgramALayoutATopologyAndLongEnoughBuffers) {
  std::vector<rt::SignatureParameter> in(1);
  in[0].semanticName = "POSITION";
  in[0].mask = 7;
  rt::ProgramCode vs;
  vs.words = {0x07230203u, 0x10000u, 0u, 9u, 0u};
  vs.reflection.stage = rt::ShaderStage::kVertex;
  vs.reflection.inputs = in;
  const std::vector<uint8_t> code = rt::WriteProgramCode(vs);
  std::shared_ptr<rt::Shader> shader;
  ASSERT_EQ(device->CreateVertexShader(code.data(), code.size(), &shader), rt::Status::kOk);
  rt::InputElementDesc e;
  e.semanticName = "POSITION";
  e.format = 6;  // three floats
  const std::vector<uint8_t> signature = rt::InputSignatureOf(code.data(), code.size());
  std::shared_ptr<rt::InputLayout> layout;
  ASSERT_EQ(device->CreateInputLayout({&e, 1}, signature.data(), signature.size(), &layout),
            rt::Status::kOk);
  rt::BufferDesc bd;
  bd.byteWidth = 36;  // three vertices
  bd.bindFlags = rt::bind::kVertexBuffer;
  std::shared_ptr<rt::Buffer> vb;
  ASSERT_EQ(device->CreateBuffer(bd, nullptr, &vb), rt::Status::kOk);
  EXPECT_EQ(device->Draw(3, 0), rt::Status::kInvalidArg);  // nothing bound
  device->SetShader(rt::ShaderStage::kVertex, shader);
  device->SetInputLayout(layout);
  EXPECT_EQ(device->Draw(3, 0), rt::Status::kInvalidArg);  // no topology, no buffer
  device->SetPrimitiveTopology(rt::topology::kTriangleList);
  const uint32_t stride = 12, offset = 0;
  device->SetVertexBuffers(0, {&vb, 1}, {&stride, 1}, {&offset, 1});
  EXPECT_EQ(device->Draw(3, 0), rt::Status::kOk);
  EXPECT_EQ(device->Draw(3, 1), rt::Status::kInvalidArg);  // a vertex past the buffer
  // Indices reach vertices through the base vertex too.
  bd.byteWidth = 6;
  bd.bindFlags = rt::bind::kIndexBuffer;
  const uint16_t indices[3] = {0, 1, 2};
  rt::SubresourceData data{indices, 6, 6};
  std::shared_ptr<rt::Buffer> ib;
  ASSERT_EQ(device->CreateBuffer(bd, &data, &ib), rt::Status::kOk);
  EXPECT_EQ(device->SetIndexBuffer(ib, 28, 0), rt::Status::kInvalidArg);
  ASSERT_EQ(device->SetIndexBuffer(ib, 57, 0), rt::Status::kOk);
  EXPECT_EQ(device->DrawIndexed(3, 0, 0), rt::Status::kOk);
  EXPECT_EQ(device->DrawIndexed(3, 0, 1), rt::Status::kInvalidArg);
  EXPECT_EQ(device->DrawIndexed(4, 0, 0), rt::Status::kInvalidArg);
  EXPECT_EQ(rec::DrawCount(*device), 2u);
  const std::string text = rec::CallText(*device);
  EXPECT_NE(text.find("Draw 3 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DrawIndexed 3 0 0\n"), std::string::npos) << text;
}

}  // namespace
