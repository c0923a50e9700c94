// Graphics device: 10,000 small batches (one constant register and one
// triangle each) through the recording back end, through the OpenGL back end,
// and as the same calls issued straight to GL in the same context. The
// recording back end's cost per call is the first figure divided by two
// calls a batch.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/log.h"
#include "tests/support/gpu_scenes.h"

#if GAME_BENCH_GL
// Has to come before glcorearb.h: the header declares callable gl functions only when this is
// defined, and the straight GL benchmark calls them by name.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

namespace {

namespace gpu = plat::gpu;
constexpr int kBatches = 10000;

// Members are destroyed in reverse order, so the device goes before the system that created it.
// Keep system declared first.
struct Scene {
  std::unique_ptr<gpu::System> system;
  std::unique_ptr<gpu::Device> device;
  gpu::Handle vb = 0;
};

// A device with both programs, the declaration and one buffer of kBatches
// small triangles bound.
bool Build(Scene* s, std::unique_ptr<gpu::System> system) {
  if (!system) return false;
  s->system = std::move(system);
  if (gpu::CreateDeviceWithFallbacks(*s->system, 0, gpu_scenes::SmallTarget(), &s->device,
                                     nullptr) != gpu::Result::kOk)
    return false;
  gpu::Device& d = *s->device;
  std::vector<gpu_scenes::Vertex> v;
  for (int i = 0; i < kBatches; ++i) {
    // Lays the batches out on a 100 by 100 grid over clip space. Batch 250 has column 50 and row
    // 2, so x = 0 and y = -0.96; the last one starts at 0.98, and its 0.02 legs end at 1.
    const float x = float(i % 100) / 50.0f - 1.0f, y = float(i / 100) / 50.0f - 1.0f;
    v.push_back({x, y, 0.5f, 0xFFFFFFFF, 0, 0});
    v.push_back({x + 0.02f, y, 0.5f, 0xFFFFFFFF, 0, 0});
    v.push_back({x, y + 0.02f, 0.5f, 0xFFFFFFFF, 0, 0});
  }
  const uint32_t bytes = uint32_t(v.size() * sizeof(v[0]));
  gpu::Handle decl = 0;
  void* p = nullptr;
  std::vector<uint8_t> blob;
  gpu::Handle vs = 0, ps = 0;
  // The lock is tried only once the buffer exists, and p may be written only after both calls
  // succeed.
  bool ok = d.CreateVertexBuffer(bytes, 0, gpu::Pool::kManaged, &s->vb) == gpu::Result::kOk &&
            d.LockBuffer(s->vb, 0, bytes, 0, &p) == gpu::Result::kOk;
  if (!ok) return false;
  std::memcpy(p, v.data(), bytes);
  // Each step needs the handle or blob of an earlier one, and the chain stops at the first
  // failure. The blob is shared: the vertex program is created from it before the pixel compile
  // reuses it.
  ok = d.UnlockBuffer(s->vb) == gpu::Result::kOk &&
       d.CreateVertexDeclaration(gpu_scenes::kElements, &decl) == gpu::Result::kOk &&
       d.SetVertexDeclaration(decl) == gpu::Result::kOk &&
       d.SetStreamSource(0, s->vb, 0, sizeof(v[0])) == gpu::Result::kOk &&
       d.CompileProgram({gpu_scenes::kVertexProgram, "main", "vs_2_0"}, &blob, nullptr) ==
           gpu::Result::kOk &&
       d.CreateProgram(blob, &vs) == gpu::Result::kOk &&
       d.CompileProgram({gpu_scenes::kColourProgram, "main", "ps_2_0"}, &blob, nullptr) ==
           gpu::Result::kOk &&
       d.CreateProgram(blob, &ps) == gpu::Result::kOk &&
       d.SetProgram(gpu::Stage::kVertex, vs) == gpu::Result::kOk &&
       d.SetProgram(gpu::Stage::kPixel, ps) == gpu::Result::kOk;
  // Four registers from 0 hold the identity matrix, so the transform leaves the grid positions as
  // they are.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float white[4] = {1, 1, 1, 1};
  d.SetConstants(gpu::ConstFile::kVertexFloat, 0, identity, 4);
  d.SetConstants(gpu::ConstFile::kPixelFloat, 4, white, 1);
  d.SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone);
  return ok;
}

// Shared by the recording and OpenGL runs, so both time the same call sequence. The vertices were
// uploaded in Build; the loop sends only constants and draws.
void DrawBatches(benchmark::State& state, gpu::Device& d) {
  gpu::Image pixel;
  for (auto _ : state) {
    d.BeginScene();
    for (int i = 0; i < kBatches; ++i) {
      // Cycles through eight offsets, so neighbouring batches never set the same value: batch 13
      // gives 13 & 7 = 5, an x of 0.005.
      const float offset[4] = {float(i & 7) * 0.001f, 0, 0, 0};
      d.SetConstants(gpu::ConstFile::kVertexFloat, 10, offset, 1);
      // Batch i owns three vertices starting at i * 3, so batch 2 draws vertices 6 to 8.
      d.DrawPrimitive(gpu::Primitive::kTriangleList, uint32_t(i) * 3, 1);
    }
    d.EndScene();
    d.ReadBack(d.BackBuffer(), &pixel);  // waits for the GPU
    d.Present();
  }
  state.SetItemsProcessed(state.iterations() * kBatches);
}

void BM_GpuRecordingBatches(benchmark::State& state) {
  Scene s;
  if (!Build(&s, gpu::CreateRecordingSystem())) {
    state.SkipWithError("no recording device");
    return;
  }
  DrawBatches(state, *s.device);
}
BENCHMARK(BM_GpuRecordingBatches)->Unit(benchmark::kMillisecond);

void BM_GpuOpenGlBatches(benchmark::State& state) {
  plat::SetLogMuted(true);
  Scene s;
  if (!Build(&s, gpu::CreateGlSystem())) {
    state.SkipWithError("no OpenGL here");
    return;
  }
  DrawBatches(state, *s.device);
}
BENCHMARK(BM_GpuOpenGlBatches)->Unit(benchmark::kMillisecond);

#if GAME_BENCH_GL
// The peer: one hand-written program, one buffer, and per batch one uniform
// and one draw, in the context the OpenGL system made current.
void BM_GpuStraightGlBatches(benchmark::State& state) {
  // Held until the function returns, because the gl calls below, the deletes included, need its
  // context.
  auto system = gpu::CreateGlSystem();
  if (!system) {
    state.SkipWithError("no OpenGL here");
    return;
  }
  const char* vsText =
      "#version 330\nlayout(location = 0) in vec3 pos;\nuniform vec4 offset;\n"
      "void main() { gl_Position = vec4(pos, 1.0) + offset; }\n";
  const char* psText =
      "#version 330\nlayout(location = 0) out vec4 colour;\n"
      "void main() { colour = vec4(1.0); }\n";
  const GLuint vs = glCreateShader(GL_VERTEX_SHADER), ps = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(vs, 1, &vsText, nullptr);
  glShaderSource(ps, 1, &psText, nullptr);
  glCompileShader(vs);
  glCompileShader(ps);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, ps);
  glLinkProgram(program);
  // glUniform4f writes to the program in use, so this one stays bound through the whole timed
  // loop.
  glUseProgram(program);
  const GLint offsetAt = glGetUniformLocation(program, "offset");
  GLuint fbo = 0, colour = 0, vao = 0, vb = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  // A 64 by 64 offscreen colour target; the viewport and the read-back buffer below repeat that
  // size and must change with it.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glViewport(0, 0, 64, 64);
  std::vector<float> v;
  for (int i = 0; i < kBatches; ++i) {
    const float x = float(i % 100) / 50.0f - 1.0f, y = float(i / 100) / 50.0f - 1.0f;
    // The same triangle as in Build, but positions only: nine floats, or 12 bytes a vertex, which
    // is the stride given to glVertexAttribPointer.
    const float tri[9] = {x, y, 0.5f, x + 0.02f, y, 0.5f, x, y + 0.02f, 0.5f};
    v.insert(v.end(), tri, tri + 9);
  }
  glGenVertexArrays(1, &vao);
  // A core profile needs a vertex array bound before attributes are set up. The attribute pointer
  // then records the buffer bound at that moment, so the buffer is bound first.
  glBindVertexArray(vao);
  glGenBuffers(1, &vb);
  glBindBuffer(GL_ARRAY_BUFFER, vb);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
  std::vector<uint8_t> pixels(64 * 64 * 4);
  for (auto _ : state) {
    for (int i = 0; i < kBatches; ++i) {
      glUniform4f(offsetAt, float(i & 7) * 0.001f, 0, 0, 0);
      glDrawArrays(GL_TRIANGLES, i * 3, 3);
    }
    // Reading into client memory makes GL finish the draws first, so the time covers their
    // execution and not just their submission, as ReadBack does in DrawBatches.
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kBatches);
  glDeleteBuffers(1, &vb);
  glDeleteVertexArrays(1, &vao);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &colour);
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(ps);
}
BENCHMARK(BM_GpuStraightGlBatches)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
