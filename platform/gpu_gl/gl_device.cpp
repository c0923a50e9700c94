// The OpenGL 3.3 core back end. Every surface is drawn through one
// framebuffer object with rows top first (vertex programs turn y over), so
// read-back, textures drawn into and textures loaded from memory all agree
// with the contract's top-first rows. Buffers and managed textures keep a
// copy in memory for their locks and send it to GL at unlock. States are
// kept as numbers and applied to GL at each draw.
#include "platform/gpu_gl/back_end.h"

#if GAME_GPU_GL

// Must stand before the GL headers: glcorearb.h declares its functions as callable prototypes only
// when this is defined, and the code below calls GL by name instead of loading pointers.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cmath>
#include <functional>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/faults.h"
#include "platform/gpu_gl/fixed_function.h"
#include "platform/gpu_gl/gl_blend.h"
#include "platform/gpu_gl/gl_counted.h"
#include "platform/gpu_gl/hlsl_to_glsl.h"
#include "platform/gpu_gl/window_sdl.h"
#include "platform/gpu_keeper.h"
#include "platform/log.h"

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
// The core header leaves out extension tokens, so the compressed formats are defined here when it
// has none. The one guard covers all three: a header that has the first is taken to have the
// others too.
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

namespace plat::gpu {
namespace {

// How one contract format is kept in GL. `internal` is the storage, `format` and `type` describe
// the bytes in memory at upload, and `swizzle` says which stored channel, or constant, a shader
// reads as red, green, blue and alpha. Compressed formats leave `format` and `type` at 0, since
// GL's compressed upload calls take the internal format and a byte count instead.
struct GlFormat {
  GLenum internal = 0, format = 0, type = 0;
  std::array<GLint, 4> swizzle = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  bool compressed = false;
};

// Each hit assigns the whole struct, so a swizzle or compressed flag left from an earlier call
// cannot linger. A miss returns false and leaves `*out` as it was; MakeDefaultTargets then simply
// asks again with a format it knows.
bool FormatOf(Format f, GlFormat* out) {
  // With GL_ONE in the fourth place a shader reads alpha as 1 whatever the unused bits in memory
  // hold. It applies to sampling only; ReadBack has to fill in the alpha by itself.
  const std::array<GLint, 4> opaque = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
  switch (f) {
    // The 32-bit value has alpha in its top byte, so on a little-endian machine memory runs blue,
    // green, red, alpha, which is GL_BGRA in bytes. 0x11223344 lies as 44 33 22 11 and is read as
    // blue 0x44, green 0x33, red 0x22, alpha 0x11.
    case fmt::kA8R8G8B8:
      *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
      return true;
    case fmt::kX8R8G8B8:
      *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, opaque};
      return true;
    // The type puts the first component in the top bits, so plain GL_RGB order fits: 0xF800 is
    // full red. The storage has no alpha, which GL then reads as 1.
    case fmt::kR5G6B5:
      *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
      return true;
    // The _REV types put the first component in the lowest bits, so GL_BGRA has blue at the bottom
    // and alpha in the top bit: 0xFC00 is opaque full red.
    case fmt::kA1R5G5B5:
      *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      return true;
    case fmt::kX1R5G5B5:
      *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, opaque};
      return true;
    case fmt::kA4R4G4B4:
      *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
      return true;
    // GL's core profile has no luminance or alpha textures, so these formats sit in red or
    // red-green storage and the swizzle spreads them. A luminance byte of 128 reads as (0.5, 0.5,
    // 0.5, 1), near enough.
    case fmt::kL8:
      *out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}};
      return true;
    // The one stored byte is the alpha; the three colour channels read as zero.
    case fmt::kA8:
      *out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
      return true;
    // The first byte in memory, the luminance, lands in red and the second, the alpha, in green,
    // so the swizzle takes the colours from red and the alpha from green.
    case fmt::kA8L8:
      *out = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}};
      return true;
    // The float formats keep the default swizzle. Where one has fewer than four channels GL fills
    // in the missing ones: 0 for green and blue, 1 for alpha.
    case fmt::kR32F:
      *out = {GL_R32F, GL_RED, GL_FLOAT};
      return true;
    case fmt::kG32R32F:
      *out = {GL_RG32F, GL_RG, GL_FLOAT};
      return true;
    case fmt::kR16F:
      *out = {GL_R16F, GL_RED, GL_HALF_FLOAT};
      return true;
    case fmt::kG16R16F:
      *out = {GL_RG16F, GL_RG, GL_HALF_FLOAT};
      return true;
    case fmt::kA16B16G16R16F:
      *out = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
      return true;
    case fmt::kA32B32G32R32F:
      *out = {GL_RGBA32F, GL_RGBA, GL_FLOAT};
      return true;
    case fmt::kDxt1:
      *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0};
      out->compressed = true;
      return true;
    case fmt::kDxt3:
      *out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0};
      out->compressed = true;
      return true;
    case fmt::kDxt5:
      *out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0};
      out->compressed = true;
      return true;
    default:
      return false;
  }
}

// A result of 0 also means "not a depth format", and CreateDepthStencil, CheckFormat and
// CheckDepthStencilMatch test for just that. Both 24-bit formats get storage with stencil bits, so
// ApplyTargets must attach both at the combined depth-stencil point, though ApplyStencil runs the
// test for kD24S8 alone.
GLenum DepthInternal(Format f) {
  switch (f) {
    case fmt::kD16:
      return GL_DEPTH_COMPONENT16;
    case fmt::kD32:
      return GL_DEPTH_COMPONENT32;
    case fmt::kD24S8:
    case fmt::kD24X8:
      return GL_DEPTH24_STENCIL8;
    default:
      return 0;
  }
}

// The contract's comparisons count from 1, so entry 0 is only filler: 4 gives GL_LEQUAL and 8
// gives GL_ALWAYS. A value past the table passes everything, as entry 0 does.
GLenum Compare(uint32_t c) {
  static const GLenum kMap[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return c < 9 ? kMap[c] : GL_ALWAYS;
}

GLenum Mode(Primitive p) {
  switch (p) {
    case Primitive::kPointList:
      return GL_POINTS;
    case Primitive::kLineList:
      return GL_LINES;
    case Primitive::kLineStrip:
      return GL_LINE_STRIP;
    case Primitive::kTriangleList:
      return GL_TRIANGLES;
    case Primitive::kTriangleStrip:
      return GL_TRIANGLE_STRIP;
    case Primitive::kTriangleFan:
      return GL_TRIANGLE_FAN;
  }
  // Reached only with a value outside the cases above.
  return GL_POINTS;
}

// GL's size, type and normalisation of each vertex element type; size 0 for
// the packed types GL cannot read as they are.
struct Attrib {
  // Not always a count: for colours it holds the token GL_BGRA, which GL accepts here to swap the
  // bytes. Code that wants the number of components must treat a value outside 1 to 4 as four, as
  // FixedVertexUniforms does.
  GLint size;
  GLenum type;
  GLboolean normalized;
};
// CreateVertexDeclaration refuses an element whose size comes back 0, so the draw path can hand
// the result to GL without checking it again.
Attrib AttribOf(uint8_t type) {
  switch (type) {
    case decl::kFloat1:
      return {1, GL_FLOAT, GL_FALSE};
    case decl::kFloat2:
      return {2, GL_FLOAT, GL_FALSE};
    case decl::kFloat3:
      return {3, GL_FLOAT, GL_FALSE};
    case decl::kFloat4:
      return {4, GL_FLOAT, GL_FALSE};
    // GL takes GL_BGRA as a size only with normalised data, and bytes are the type that fits here.
    // The program then sees red first and each channel from 0 to 1.
    case decl::kColor:
      return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    // Unnormalised: a byte of 3 reaches the program as 3, not 3/255. BindVertices can also hand
    // this type over as whole numbers when the program declares its input so.
    case decl::kUByte4:
      return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case decl::kShort2:
      return {2, GL_SHORT, GL_FALSE};
    case decl::kShort4:
      return {4, GL_SHORT, GL_FALSE};
    case decl::kUByte4N:
      return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case 9:
      return {2, GL_SHORT, GL_TRUE};
    case 10:
      return {4, GL_SHORT, GL_TRUE};
    case 11:
      return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case 12:
      return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case 15:
      return {2, GL_HALF_FLOAT, GL_FALSE};
    case 16:
      return {4, GL_HALF_FLOAT, GL_FALSE};
    default:
      return {0, 0, GL_FALSE};
  }
}

// Asks GL, so a context must be current. The shader-model-3 figures are the base, and only the
// texture sizes, the number of targets and the compressed formats are replaced by what this
// context reports.
Caps GlCaps() {
  Caps c = keep::ShaderModel3Caps();
  c.compressedTextures = false;  // unless the extension is there
  GLint v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
  // The aspect ratio gets the same figure as the sides, so it never limits a texture that the
  // width and height limits let through.
  c.maxTextureWidth = c.maxTextureHeight = c.maxTextureAspectRatio = uint32_t(v);
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &v);
  // ApplyTargets handles four targets and the write masks are kept for four, so a context that
  // offers more is still reported as 4.
  c.simultaneousRenderTargets = std::min<uint32_t>(4, uint32_t(v));
  GLint count = 0;
  // A core profile has no single extension string; the names have to be fetched one at a time by
  // index.
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (ext && std::strcmp(ext, "GL_EXT_texture_compression_s3tc") == 0)
      c.compressedTextures = true;
  }
  return c;
}

// One linked GL program and where its uniforms live. LinkCurrent makes it once per pair of
// programs and wrap kind and keeps it in `linked_`; each draw then reads the locations from here,
// with -1 standing for a uniform the program does not use.
struct Linked {
  GLuint program = 0;
  GLint vsConstants = -1, psConstants = -1;
  // The fixed-function halves' uniforms (-1 where the program has none).
  std::array<GLint, gl::kFixedUniformCount> ff{};
  // The programs' integer and bool register blocks with their register files.
  struct Block {
    // A block's place in the program and the registers it mirrors. UploadRegisters sends blocks at
    // each draw without comparing them with what was sent before.
    GLint location = -1;
    ConstFile file = ConstFile::kVertexInt;
    uint32_t start = 0, count = 0;
  };
  std::vector<Block> blocks;
  // A wrapping entry that is the plain pair's program (deleted with that).
  bool shared = false;
  // What the program's fixed-function uniforms and float registers hold, so
  // a draw sends only what changed; shared with a wrapping entry's copy.
  static constexpr uint32_t kVsConstantSlot = gl::kFixedUniformCount,
                            kPsConstantSlot = gl::kFixedUniformCount + 1;
  // One cache per GL program, not per entry: uniform values live in the program itself. With two
  // caches, a plain draw sending A, a wrapped one sending B and a plain one sending A again would
  // skip the last, though the program holds B.
  std::shared_ptr<std::array<std::vector<uint8_t>, gl::kFixedUniformCount + 2>> held =
      std::make_shared<std::array<std::vector<uint8_t>, gl::kFixedUniformCount + 2>>();
};

using keep::Kind;

// The primitives a wrapping geometry stage takes.
enum class WrapKind : uint8_t { kNone, kTriangles, kLines };
using keep::Resource;

// The keeper checks every call and holds the states, bindings and memory
// copies; this class gives each kept resource its GL object and draws.
class GlDevice final : public Device {
 public:
  // `show` puts a presented frame on screen (null offscreen).
  GlDevice(const Caps& caps, VertexProcessing processing, const PresentParams& params,
           std::function<void()> show)
      : k_(caps, processing, params, false), show_(std::move(show)) {
    // A core context draws nothing without a vertex array object. This one stays bound for the
    // device's life, and BindVertices changes its attributes in place.
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenFramebuffers(1, &drawFbo_);
    glGenFramebuffers(1, &readFbo_);
    glGenFramebuffers(1, &blitFbo_);
    glGenBuffers(1, &scratch_);
    glGenSamplers(GLsizei(kSamplerCount), samplerObjects_.data());
    // Fresh sampler objects hold GL's own defaults, which are not the contract's, so the keeper's
    // starting states are written into them at once. After this SetSamplerState keeps them in
    // step.
    for (uint32_t s = 0; s < kSamplerCount; ++s) ApplySampler(s);
    // The keeper already has handles for the back buffer and the depth surface; this gives them
    // their GL storage. It has to come after the keeper is constructed.
    MakeDefaultTargets();
  }
  // Needs the context still current. DeleteObject erases the entry it is given, which is what ends
  // the loop over `names_`. Of the linked entries, those marked shared are passed over, because
  // their program belongs to the plain entry and is deleted there.
  ~GlDevice() override {
    while (!names_.empty()) DeleteObject(names_.begin()->first);
    for (auto& [key, l] : linked_)
      if (!l.shared) glDeleteProgram(l.program);
    glDeleteSamplers(GLsizei(kSamplerCount), samplerObjects_.data());
    glDeleteBuffers(1, &scratch_);
    glDeleteFramebuffers(1, &drawFbo_);
    glDeleteFramebuffers(1, &readFbo_);
    glDeleteFramebuffers(1, &blitFbo_);
    glDeleteVertexArrays(1, &vao_);
  }

  const Caps& GetCaps() const override { return k_.GetCaps(); }
  Result TestCooperativeLevel() override { return k_.TestCooperativeLevel(); }
  Result Reset(const PresentParams& params) override {
    // Read before the keeper's reset, which puts new handles in their place; afterwards the old GL
    // objects could no longer be found by these members. A refused reset returns below with the GL
    // side untouched.
    const Handle oldBack = k_.backBuffer_, oldDepth = k_.depth_;
    const Result r = k_.Reset(params);
    if (r != Result::kOk) return r;
    // A handle with no GL object is passed over, so a device that had no depth surface needs no
    // test here.
    for (Handle h : {oldBack, oldDepth}) DeleteObject(h);
    for (uint32_t s = 0; s < kSamplerCount; ++s) ApplySampler(s);
    MakeDefaultTargets();
    ForgetGlState();
    // The vertex array has to be set up afresh too; ForgetGlState does not cover it.
    verticesBound_ = false;
    return r;
  }
  const PresentParams& Params() const override { return k_.Params(); }

  Result SetRenderState(uint32_t state, uint32_t value) override {
    return k_.SetRenderState(state, value);
  }
  uint32_t GetRenderState(uint32_t state) const override { return k_.GetRenderState(state); }
  Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override {
    return k_.SetTextureStageState(stage, state, value);
  }
  uint32_t GetTextureStageState(uint32_t stage, uint32_t state) const override {
    return k_.GetTextureStageState(stage, state);
  }
  Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override {
    const Result r = k_.SetSamplerState(sampler, state, value);
    // Sampler states go to GL at once, not at the draw: they live in a sampler object of their
    // own, so a draw only has to bind that object.
    if (r == Result::kOk) ApplySampler(sampler);
    return r;
  }
  uint32_t GetSamplerState(uint32_t sampler, uint32_t state) const override {
    return k_.GetSamplerState(sampler, state);
  }
  Result SetTransform(Transform which, const float matrix[16]) override {
    return k_.SetTransform(which, matrix);
  }
  Result SetLight(uint32_t index, const Light& light) override { return k_.SetLight(index, light); }
  Result LightEnable(uint32_t index, bool enable) override { return k_.LightEnable(index, enable); }
  Result SetMaterial(const Material& material) override { return k_.SetMaterial(material); }
  Result SetConstants(ConstFile file, uint32_t start, const void* values, uint32_t count) override {
    return k_.SetConstants(file, start, values, count);
  }
  Result GetConstants(ConstFile file, uint32_t start, void* values, uint32_t count) const override {
    return k_.GetConstants(file, start, values, count);
  }

  Result CreateVertexBuffer(uint32_t bytes, uint32_t usage, Pool pool, Handle* out) override {
    const Result r = k_.CreateVertexBuffer(bytes, usage, pool, out);
    // The GL object is made only once the keeper has accepted the call, so a refused one leaves
    // nothing behind. The same order holds for the other Create methods that hand their checks to
    // the keeper.
    if (r == Result::kOk) MakeBuffer(*out, bytes, usage);
    return r;
  }
  Result CreateIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool,
                           Handle* out) override {
    const Result r = k_.CreateIndexBuffer(bytes, usage, format, pool, out);
    if (r == Result::kOk) MakeBuffer(*out, bytes, usage);
    return r;
  }
  Result LockBuffer(Handle buffer, uint32_t offset, uint32_t bytes, uint32_t flags,
                    void** out) override {
    return k_.LockBuffer(buffer, offset, bytes, flags, out);
  }
  Result UnlockBuffer(Handle buffer) override {
    const Result r = k_.UnlockBuffer(buffer);
    if (r != Result::kOk) return r;
    // Only the range the lock handed out can have changed.
    const Resource& b = *k_.Find(buffer);
    // Index buffers go through this target too. The element-array binding belongs to the vertex
    // array, while GL_ARRAY_BUFFER does not, and attributes keep the buffer they were pointed at,
    // so this upload disturbs no later draw.
    glBindBuffer(GL_ARRAY_BUFFER, Name(buffer));
    // Relies on the keeper leaving the lock's offset and length in place after the unlock. A lock
    // of 64 bytes at 128 sends bytes 128 to 191 of the copy and nothing else.
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(b.lockOffset), GLsizeiptr(b.lockBytes),
                    b.levels[0].data() + b.lockOffset);
    return r;
  }
  Result SetStreamSource(uint32_t stream, Handle buffer, uint32_t offset,
                         uint32_t stride) override {
    return k_.SetStreamSource(stream, buffer, offset, stride);
  }
  Result SetIndices(Handle buffer) override { return k_.SetIndices(buffer); }

  Result CreateVertexDeclaration(std::span<const VertexElement> elements, Handle* out) override {
    // Refused before the keeper sees it, so no declaration exists that a draw could not bind. The
    // kUnused element ends the list, and what follows it is not looked at.
    for (const VertexElement& e : elements) {
      if (e.type == decl::kUnused) break;
      if (AttribOf(e.type).size == 0) return Result::kInvalidCall;
    }
    return k_.CreateVertexDeclaration(elements, out);
  }
  Result SetVertexDeclaration(Handle declaration) override {
    return k_.SetVertexDeclaration(declaration);
  }

  Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                       Format format, Pool pool, Handle* out) override {
    GlFormat gf;
    // Checked first so that the keeper never holds a texture whose format has no GL counterpart.
    // UnlockTexture leans on this when it looks the format up without testing the result.
    if (!FormatOf(format, &gf)) return Result::kInvalidCall;
    const Result r = k_.CreateTexture(width, height, levels, usage, format, pool, out);
    if (r == Result::kOk) MakeTexture(*out, gf);
    return r;
  }
  Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                           Handle* out) override {
    GlFormat gf;
    if (!FormatOf(format, &gf)) return Result::kInvalidCall;
    const Result r = k_.CreateCubeTexture(edge, levels, usage, format, pool, out);
    if (r == Result::kOk) MakeTexture(*out, gf);
    return r;
  }
  Result GetCubeMapSurface(Handle cube, uint32_t face, uint32_t level, Handle* out) override {
    return k_.GetCubeMapSurface(cube, face, level, out);
  }
  // The GL texture of a kept one: a 2D texture, or a cube whose level list
  // runs face by face.
  void MakeTexture(Handle h, const GlFormat& gf) {
    const Resource& t = *k_.Find(h);
    const bool cube = t.faces == 6;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // Levels per face, since the list holds each face's levels in turn: a cube with 3 levels has
    // 18 entries, and 18 / 6 is 3. A plain texture has one face and keeps the length of its list.
    const uint32_t count = uint32_t(t.levels.size()) / t.faces;
    GLuint name = 0;
    glGenTextures(1, &name);
    names_[h] = {name, Kind::kTexture};
    // The binds here go straight to GL without passing Differs, so the record of what each unit
    // holds would be wrong afterwards.
    ForgetGlState();
    glBindTexture(target, name);
    // GL's default expects levels down to 1x1. A shorter chain would count as incomplete under a
    // mipmapping filter and read as black, so GL is told which level is the last.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(count - 1));
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, gf.swizzle.data());
    for (uint32_t f = 0; f < t.faces; ++f)
      for (uint32_t l = 0; l < count; ++l) {
        // GL numbers the six faces consecutively from positive X, so the face index can be added.
        const GLenum image = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D;
        // Each level halves the one before but no side falls below 1: an 8x2 texture goes 4x1,
        // 2x1, 1x1.
        const uint32_t w = std::max(1u, t.width >> l), hh = std::max(1u, t.height >> l);
        // Face first, then level: with 3 levels per face, face 2 at level 1 is entry 7.
        const auto& bytes = t.levels[f * count + l];
        if (gf.compressed) {
          glCompressedTexImage2D(image, GLint(l), gf.internal, GLsizei(w), GLsizei(hh), 0,
                                 GLsizei(bytes.size()), bytes.data());
        } else {
          // Only reserves the level. Its contents are undefined to GL until UnlockTexture sends
          // them or something is drawn into it.
          glTexImage2D(image, GLint(l), GLint(gf.internal), GLsizei(w), GLsizei(hh), 0, gf.format,
                       gf.type, nullptr);
        }
      }
  }
  Result LockTexture(Handle texture, uint32_t level, const Rect* rect, uint32_t flags,
                     LockedRect* out) override {
    return k_.LockTexture(texture, level, rect, flags, out);
  }
  Result UnlockTexture(Handle texture, uint32_t level) override {
    const Result r = k_.UnlockTexture(texture, level);
    if (r != Result::kOk) return r;
    // The level goes up whole, whatever rectangle the lock named; the keeper's copy holds the
    // complete level, so unchanged parts are merely sent again.
    const Resource& t = *k_.Find(texture);
    GlFormat gf;
    FormatOf(t.format, &gf);
    const uint32_t w = std::max(1u, t.width >> level), h = std::max(1u, t.height >> level);
    ForgetGlState();
    glBindTexture(GL_TEXTURE_2D, Name(texture));
    // The copy's rows are read back to back. By GL's default each row would start on a multiple of
    // four bytes, and an L8 level 3 texels wide would be read with a stray byte after each row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gf.compressed) {
      // Compressed data has no pixel format or type, so GL takes the internal format and the
      // number of bytes instead.
      glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h),
                                gf.internal, GLsizei(t.levels[level].size()),
                                t.levels[level].data());
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h), gf.format, gf.type,
                      t.levels[level].data());
    }
    return r;
  }
  Result GetSurfaceLevel(Handle texture, uint32_t level, Handle* out) override {
    // No GL object is made for the surface: Attach goes from it to its texture and works out the
    // level, so a draw into it lands in the texture itself.
    return k_.GetSurfaceLevel(texture, level, out);
  }
  Result CreateRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                            Handle* out) override {
    GlFormat gf;
    // GL cannot draw into block-compressed storage, so those formats are refused here although
    // FormatOf knows them.
    if (!FormatOf(format, &gf) || gf.compressed) return Result::kInvalidCall;
    const Result r = k_.CreateRenderTarget(width, height, format, multiSample, out);
    if (r == Result::kOk) MakeRenderbuffer(*out, gf.internal);
    return r;
  }
  Result CreateDepthStencil(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                            Handle* out) override {
    // A format without GL depth storage is refused before a handle is made for it.
    if (!DepthInternal(format)) return Result::kInvalidCall;
    const Result r = k_.CreateDepthStencil(width, height, format, multiSample, out);
    if (r == Result::kOk) MakeRenderbuffer(*out, DepthInternal(format));
    return r;
  }
  Handle BackBuffer() const override { return k_.BackBuffer(); }
  Handle DepthStencilSurface() const override { return k_.DepthStencilSurface(); }
  Result GetSurfaceDesc(Handle surface, SurfaceDesc* out) const override {
    return k_.GetSurfaceDesc(surface, out);
  }
  Result SetRenderTarget(uint32_t index, Handle surface) override {
    // Set even if the keeper then refuses the call. That costs one needless round of attaching in
    // ApplyTargets, where a missed change would draw into the old target.
    targetsDirty_ = true;
    return k_.SetRenderTarget(index, surface);
  }
  Result SetDepthStencil(Handle surface) override {
    targetsDirty_ = true;
    return k_.SetDepthStencil(surface);
  }
  Result SetTexture(uint32_t sampler, Handle texture) override {
    return k_.SetTexture(sampler, texture);
  }
  Result ReadBack(Handle surface, Image* out) override {
    const Resource* r = k_.Find(surface);
    // Floating-point targets (shadow maps) read back clamped to 0-1.
    const bool floats = r && (r->format == fmt::kR16F || r->format == fmt::kG16R16F ||
                              r->format == fmt::kA16B16G16R16F || r->format == fmt::kR32F ||
                              r->format == fmt::kG32R32F || r->format == fmt::kA32B32G32R32F);
    // Takes surfaces only, in the two 8-bit colour formats or the floating-point ones. A null
    // `out` and an unknown handle end here too, before `*out` is touched.
    if (!out || !r || r->kind != Kind::kSurface ||
        (r->format != fmt::kA8R8G8B8 && r->format != fmt::kX8R8G8B8 && !floats))
      return Result::kInvalidCall;
    // A framebuffer object of its own for reading, so the draw target's attachments stay as they
    // are and `targetsDirty_` need not be set.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, surface);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    out->width = r->width;
    out->height = r->height;
    out->rgba.assign(size_t(r->width) * r->height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (floats) {
      std::vector<float> values(out->rgba.size());
      // Read as floats so the clamp is done here. The added 0.5 rounds to the nearest step: 0.5
      // gives 128.0 and so 128, 1.0 gives 255.5 and so 255, and -3 is clamped to 0. Channels the
      // format lacks are filled in by GL.
      glReadPixels(0, 0, GLsizei(r->width), GLsizei(r->height), GL_RGBA, GL_FLOAT, values.data());
      for (size_t i = 0; i < values.size(); ++i)
        out->rgba[i] = uint8_t(std::clamp(values[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    } else {
      // GL converts to red, green, blue, alpha order. Row 0 is the picture's top row already, so
      // nothing is turned over.
      glReadPixels(0, 0, GLsizei(r->width), GLsizei(r->height), GL_RGBA, GL_UNSIGNED_BYTE,
                   out->rgba.data());
    }
    // The surface is stored with a real alpha channel that may hold anything, and a swizzle has no
    // say over glReadPixels, so each fourth byte is set to opaque.
    if (r->format == fmt::kX8R8G8B8)
      for (size_t i = 3; i < out->rgba.size(); i += 4) out->rgba[i] = 255;
    // glGetError hands back an error recorded since it was last asked, so the answer covers
    // earlier GL calls as well as this read.
    return glGetError() == GL_NO_ERROR ? Result::kOk : Result::kInvalidCall;
  }

  Result CompileProgram(const ProgramText& text, std::vector<uint8_t>* blob,
                        std::string* errors) override {
    Stage stage;
    uint32_t version;
    // A profile the parser does not know gives kInvalidCall, one above the device's version for
    // its stage kNotAvailable, and text that fails to compile kCompileFailed. No GL object is made
    // here; the blob becomes a shader in CreateProgram.
    if (!blob || !ParseProfile(text.profile, &stage, &version)) {
      if (errors) *errors = "unknown profile \"" + text.profile + "\"";
      return Result::kInvalidCall;
    }
    if (version >
        (stage == Stage::kVertex ? GetCaps().vertexShaderVersion : GetCaps().pixelShaderVersion))
      return Result::kNotAvailable;
    return gl::CompileHlsl(text, blob, errors) ? Result::kOk : Result::kCompileFailed;
  }
  Result CreateProgram(std::span<const uint8_t> blob, Handle* out) override {
    gl::ProgramInfo info;
    std::string errors;
    if (!out || !gl::TranslateBlob(blob, &info, &errors)) {
      Log("graphics: program refused: %s", errors.c_str());
      return Result::kInvalidCall;
    }
    // The shader is compiled before the keeper is asked for a handle, so text the driver refuses
    // leaves no handle, and a refusal by the keeper deletes the shader again.
    const GLuint shader =
        CompileShader(info.stage == Stage::kVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                      info.glsl, "translated program");
    if (!shader) return Result::kInvalidCall;
    const Result r = k_.AdoptProgram(info.stage, info.version, out);
    if (r != Result::kOk) {
      glDeleteShader(shader);
      return r;
    }
    names_[*out] = {shader, Kind::kProgram};
    // The info outlives the call because LinkCurrent needs its source text and names for each new
    // pair, and Prepare needs its inputs, samplers and register count for each draw. DeleteObject
    // drops it with the shader.
    programs_[*out] = std::move(info);
    return r;
  }
  Result SetProgram(Stage stage, Handle program) override { return k_.SetProgram(stage, program); }

  Result BeginScene() override { return k_.BeginScene(); }
  Result EndScene() override { return k_.EndScene(); }
  Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override {
    const Result r = k_.Clear(flags, argb, z, stencil);
    if (r != Result::kOk) return r;
    // A clear fills the viewport only.
    const auto& v = k_.viewport_;
    // The viewport's corner goes to the scissor unchanged: rows are stored top first, so y needs
    // no turning over.
    ClearWithin(flags, argb, z, stencil, GLint(v[0]), GLint(v[1]), GLsizei(v[2]), GLsizei(v[3]));
    return r;
  }
  Result ClearRect(const Rect& rect, uint32_t flags, uint32_t argb, float z,
                   uint32_t stencil) override {
    const Result r = k_.ClearRect(rect, flags, argb, z, stencil);
    if (r != Result::kOk) return r;
    // The left and top edges are brought inside the surface first, since the width is taken from
    // the trimmed corner: left -10 and right 50 give x 0 and width 50. A rectangle left empty
    // clears nothing and still succeeds, and glScissor never gets a negative size.
    const GLint x = std::max(rect.left, 0), y = std::max(rect.top, 0);
    if (rect.right > x && rect.bottom > y)
      ClearWithin(flags, argb, z, stencil, x, y, rect.right - x, rect.bottom - y);
    return r;
  }
  void ClearWithin(uint32_t flags, uint32_t argb, float z, uint32_t stencil, GLint x, GLint y,
                   GLsizei width, GLsizei height) {
    // Clears the current targets within one rectangle, for both Clear and ClearRect. It must run
    // before the masks are built, as a target changed since the last draw is not attached until
    // then.
    ApplyTargets();
    GLbitfield mask = 0;
    if (flags & clear::kTarget) {
      // glClear obeys the write masks, so a mask left by the last draw would keep channels from
      // being cleared. This call opens the masks of all the targets at once; the depth and stencil
      // masks below are opened for the same reason.
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      // The colour is packed with alpha on top: 0x80FF0000 clears to red 1, green and blue 0, and
      // alpha 128/255.
      glClearColor(float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f,
                   float(argb & 255) / 255.0f, float(argb >> 24) / 255.0f);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    // Without a depth target the depth and stencil flags are dropped and a colour clear still goes
    // ahead.
    if ((flags & clear::kZBuffer) && k_.depthTarget_) {
      glDepthMask(GL_TRUE);
      glClearDepth(z);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & clear::kStencil) && k_.depthTarget_) {
      glStencilMask(0xFF);
      glClearStencil(GLint(stencil));
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    // The viewport does not limit glClear; the scissor test does, so it is borrowed for the
    // rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    // The masks, the scissor box and the scissor switch no longer match what the draw path
    // recorded, so the next draw must send its states afresh.
    ForgetGlState();
  }
  Result SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override {
    return k_.SetViewport(x, y, width, height);
  }
  Result SetScissorRect(const Rect& rect) override { return k_.SetScissorRect(rect); }
  uint64_t UploadedBytes() const override { return k_.UploadedBytes(); }
  Result StretchRect(Handle source, const Rect* sourceRect, Handle destination,
                     const Rect* destRect, uint32_t filter) override {
    const Result r = k_.StretchRect(source, sourceRect, destination, destRect, filter);
    if (r != Result::kOk) return r;
    const Resource& s = *k_.Find(source);
    const Resource& d = *k_.Find(destination);
    // A null rectangle means the whole surface, separately for the source and the destination.
    const Rect from = sourceRect ? *sourceRect : Rect{0, 0, int32_t(s.width), int32_t(s.height)};
    const Rect to = destRect ? *destRect : Rect{0, 0, int32_t(d.width), int32_t(d.height)};
    // Both surfaces hold rows top first, so the rectangles go across as they are.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, source);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A third framebuffer object, so the copy leaves the draw target's attachments alone.
    // ApplyTargets binds the draw one again before the next draw or clear.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFbo_);
    Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, destination);
    const GLenum one = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &one);
    // The scissor test would cut the copy to whatever box the last draw used.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ForgetGlState();
    glBlitFramebuffer(from.left, from.top, from.right, from.bottom, to.left, to.top, to.right,
                      to.bottom, GL_COLOR_BUFFER_BIT,
                      filter >= filter::kLinear ? GL_LINEAR : GL_NEAREST);
    // Leaves the copy's framebuffer empty, so it does not hold on to the destination after the
    // copy.
    Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 0);
    return glGetError() == GL_NO_ERROR ? Result::kOk : Result::kInvalidCall;
  }
  Result DrawPrimitive(Primitive kind, uint32_t startVertex, uint32_t primitives) override {
    // The draws share one order: the keeper checks the call, Prepare links and binds what it
    // needs, and only then is GL told to draw. A failure at either step returns its result and
    // draws nothing.
    Result r = k_.DrawPrimitive(kind, startVertex, primitives);
    if (r == Result::kOk) r = Prepare(0, kind);
    if (r == Result::kOk)
      glDrawArrays(Mode(kind), GLint(startVertex), GLsizei(PrimitiveVertexCount(kind, primitives)));
    return r;
  }
  Result DrawIndexedPrimitive(Primitive kind, int32_t baseVertex, uint32_t minIndex,
                              uint32_t vertices, uint32_t startIndex,
                              uint32_t primitives) override {
    Result r =
        k_.DrawIndexedPrimitive(kind, baseVertex, minIndex, vertices, startIndex, primitives);
    if (r == Result::kOk) r = Prepare(0, kind);
    if (r != Result::kOk) return r;
    // The index width is kept as the buffer's format in the keeper. It sets both GL's index type
    // and the size of one index in the offset below.
    const bool wide = k_.Find(k_.indices_)->format == fmt::kIndex32;
    // Bound at each indexed draw, as this binding is not among those Differs keeps track of.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Name(k_.indices_));
    // GL wants the start as a byte offset: start index 10 is byte 20 with 16-bit indices and 40
    // with 32-bit ones. The base vertex is added to each index after it is read, so it is not part
    // of that offset.
    glDrawElementsBaseVertex(Mode(kind), GLsizei(PrimitiveVertexCount(kind, primitives)),
                             wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * (wide ? 4 : 2)),
                             baseVertex);
    return r;
  }
  Result DrawPrimitiveFromMemory(Primitive kind, uint32_t primitives, const void* vertices,
                                 uint32_t stride) override {
    Result r = k_.DrawPrimitiveFromMemory(kind, primitives, vertices, stride);
    if (r != Result::kOk) return r;
    const uint32_t count = PrimitiveVertexCount(kind, primitives);
    // The vertices must be in the buffer before Prepare, which is given their stride so that
    // BindVertices reads them from here and not from the streams.
    glBindBuffer(GL_ARRAY_BUFFER, scratch_);
    // Gives the same buffer name new contents and new storage. Attributes already pointed at it
    // stay valid, so a run of such draws with one layout need not set the vertex array up again.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(count) * stride), vertices, GL_STREAM_DRAW);
    r = Prepare(stride, kind);
    if (r == Result::kOk) glDrawArrays(Mode(kind), 0, GLsizei(count));
    return r;
  }
  Result Present() override {
    if (show_) {
      // The back buffer's rows run top first; the window's bottom first.
      const Resource& back = *k_.Find(k_.backBuffer_);
      const GLint w = GLint(back.width), h = GLint(back.height);
      // Only the read side goes through a framebuffer object; 0 on the draw side is the window's
      // own. That binding is left in place, and ApplyTargets replaces it before anything else is
      // drawn.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
      Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, k_.backBuffer_);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      // The destination's bottom and top are swapped, h first and then 0, which turns the picture
      // over on the way. The sizes are equal, so nearest filtering copies each pixel unchanged.
      glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      show_();
    }
    // Sends the queued commands off also when there is no window whose swap would do it.
    glFlush();
    return k_.Present();
  }

  Result Release(Handle resource) override {
    // The keeper goes first. If it refuses, the linked programs and the GL object must stay,
    // because the handle is still in use.
    const Result r = k_.Release(resource);
    if (r != Result::kOk) return r;
    // A GL name let go may come back for another object.
    verticesBound_ = false;
    ForgetGlState();
    // Linked programs are keyed by the handles of their halves, so a pair that names the released
    // one can never be asked for again. A shared entry has the same two handles as its plain one,
    // so both go in this same loop and the GL program is deleted once. `erase` returns the next
    // entry, which keeps the walk valid.
    for (auto l = linked_.begin(); l != linked_.end();) {
      if (std::get<0>(l->first) == resource || std::get<1>(l->first) == resource) {
        if (!l->second.shared) glDeleteProgram(l->second.program);
        l = linked_.erase(l);
      } else {
        ++l;
      }
    }
    DeleteObject(resource);
    // The released surface, or a texture one of the targets is a level of, may still be attached,
    // so the attachments are rebuilt before the next draw.
    targetsDirty_ = true;
    return r;
  }
  uint32_t LiveResources() const override { return k_.LiveResources(); }

 private:
  void MakeBuffer(Handle h, uint32_t bytes, uint32_t usage) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    // Reserves the size without contents; UnlockBuffer fills in what was written. The usage is
    // only a hint to the driver.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr,
                 (usage & usage::kDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    // Index buffers are entered under this kind too. The kind serves only DeleteObject, which
    // deletes both sorts of buffer in the same way.
    names_[h] = {name, Kind::kVertexBuffer};
  }
  void MakeRenderbuffer(Handle h, GLenum internal) {
    // The size comes from the keeper's resource, so the handle must already be known there.
    const Resource& s = *k_.Find(h);
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(s.width), GLsizei(s.height));
    names_[h] = {name, Kind::kSurface};
  }
  void MakeDefaultTargets() {
    GlFormat gf;
    // A back buffer format that GL cannot draw into, or that FormatOf does not know, falls back to
    // 32-bit colour storage, so there is a colour target in either case.
    if (!FormatOf(Params().backBufferFormat, &gf) || gf.compressed) FormatOf(fmt::kX8R8G8B8, &gf);
    MakeRenderbuffer(k_.backBuffer_, gf.internal);
    if (k_.depth_) MakeRenderbuffer(k_.depth_, DepthInternal(Params().depthFormat));
    targetsDirty_ = true;
  }
  // Deletes the GL object of a handle the keeper has let go.
  void DeleteObject(Handle h) {
    // A handle without an entry is ignored, which lets callers pass handles that never had a GL
    // object.
    auto it = names_.find(h);
    if (it == names_.end()) return;
    GLuint name = it->second.name;
    switch (it->second.kind) {
      case Kind::kVertexBuffer:
      case Kind::kIndexBuffer:
        glDeleteBuffers(1, &name);
        break;
      case Kind::kTexture:
        glDeleteTextures(1, &name);
        break;
      case Kind::kSurface:
        glDeleteRenderbuffers(1, &name);
        break;
      case Kind::kProgram:
        // GL keeps a shader that is still attached to a program until that program is gone too, so
        // the order of the two deletions does not matter.
        glDeleteShader(name);
        break;
      case Kind::kDeclaration:
        break;
    }
    programs_.erase(h);
    names_.erase(it);
  }

  // Writes the whole sampler object from the keeper's states, whichever one changed. The minifying
  // filter depends on two states at once, so a single changed state could not be sent by itself.
  void ApplySampler(uint32_t s) {
    auto state = [&](uint32_t which) { return k_.GetSamplerState(s, which); };
    const GLuint so = samplerObjects_[s];
    auto wrap = [](uint32_t a) -> GLint {
      switch (a) {
        case address::kMirror:
          return GL_MIRRORED_REPEAT;
        case address::kClamp:
          return GL_CLAMP_TO_EDGE;
        case address::kBorder:
          return GL_CLAMP_TO_BORDER;
        default:
          return GL_REPEAT;
      }
    };
    glSamplerParameteri(so, GL_TEXTURE_WRAP_S, wrap(state(ss::kAddressU)));
    glSamplerParameteri(so, GL_TEXTURE_WRAP_T, wrap(state(ss::kAddressV)));
    glSamplerParameteri(so, GL_TEXTURE_WRAP_R, wrap(state(ss::kAddressW)));
    // Any filter from kLinear upwards counts as linear, since GL has just the two here.
    const bool magLinear = state(ss::kMagFilter) >= filter::kLinear;
    const bool minLinear = state(ss::kMinFilter) >= filter::kLinear;
    const uint32_t mip = state(ss::kMipFilter);
    // GL names the minifying and the mip filter in one token. Linear with no mip filter stays
    // GL_LINEAR and uses the top level alone; linear with a point mip becomes
    // GL_LINEAR_MIPMAP_NEAREST, and with a linear mip GL_LINEAR_MIPMAP_LINEAR.
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mip == filter::kPoint)
      minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip >= filter::kLinear)
      minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(so, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(so, GL_TEXTURE_MIN_FILTER, minFilter);
    // Packed with alpha in the top byte, while GL wants red first and each channel from 0 to 1.
    const uint32_t c = state(ss::kBorderColor);
    const float border[4] = {float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f,
                             float(c & 255) / 255.0f, float(c >> 24) / 255.0f};
    glSamplerParameterfv(so, GL_TEXTURE_BORDER_COLOR, border);
  }

  // A surface is a renderbuffer of its own or a level of its texture.
  void Attach(GLenum target, GLenum point, Handle surface) {
    // Works on the framebuffer object now bound at `target`, so the caller has to bind the right
    // one first.
    const Resource* r = k_.Find(surface);
    if (r && r->texture) {
      // A cube's surfaces are numbered face by face through its level list.
      const Resource& t = *k_.Find(r->texture);
      // The surface's level is its place in the texture's whole list. With 3 levels per face, 7 is
      // face 7 / 3 = 2 and level 7 % 3 = 1.
      const uint32_t count = uint32_t(t.levels.size()) / t.faces;
      const GLenum image =
          t.faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + r->level / count : GL_TEXTURE_2D;
      glFramebufferTexture2D(target, point, image, Name(r->texture), GLint(r->level % count));
    } else {
      // Handle 0, or one the keeper does not know, attaches renderbuffer 0, which empties the
      // point whether it held a renderbuffer or a texture level.
      glFramebufferRenderbuffer(target, point, GL_RENDERBUFFER, r ? Name(surface) : 0);
    }
  }
  void ApplyTargets() {
    // Bound each time because copies and Present leave another framebuffer bound. The attachments
    // live in the object itself, so they are rebuilt only after a change.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    if (!targetsDirty_) return;
    targetsDirty_ = false;
    std::array<GLenum, 4> buffers{};
    for (uint32_t i = 0; i < 4; ++i) {
      Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, k_.targets_[i]);
      // An unused target gets GL_NONE, so what a program writes to that output is dropped. The
      // position is kept: target 2 stays output 2 even when target 1 is empty.
      buffers[i] = k_.targets_[i] ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    glDrawBuffers(4, buffers.data());
    // Both points are emptied first. Otherwise, going from a depth-stencil surface to a depth-only
    // one would leave the old surface attached for stencil.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (const Resource* d = k_.Find(k_.depthTarget_)) {
      const bool stencil = d->format == fmt::kD24S8 || d->format == fmt::kD24X8;
      Attach(GL_DRAW_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
             k_.depthTarget_);
    }
  }
  // What the GL states were last made from: a draw whose states, viewport,
  // scissor, depth target and kind of vertex half are the same sends none.
  // A clear or a copy that sets GL states itself makes the next draw send
  // them all.
  struct AppliedStates {
    std::array<uint32_t, rs::kCount> states{};
    std::array<uint32_t, 4> viewport{};
    Rect scissor;
    Handle depth = 0;
    bool vertexProgram = false;
  };
  // Lets ApplyRenderStates return before it looks at single states. The kind of vertex half
  // belongs in the comparison because it decides whether the shader or GL sets the point size, and
  // the depth target because it switches the depth and stencil tests and scales the bias.
  bool SameAsApplied() const {
    const AppliedStates& a = applied_;
    const Rect& r = k_.scissor_;
    return statesApplied_ && a.vertexProgram == (k_.programs_[0] != 0) &&
           a.depth == k_.depthTarget_ && a.viewport == k_.viewport_ && a.scissor.left == r.left &&
           a.scissor.top == r.top && a.scissor.right == r.right && a.scissor.bottom == r.bottom &&
           a.states == k_.renderStates_;
  }
  // GL state as the draw path last sent it: a call that would repeat it is
  // not sent again. Whatever else sets GL state (clears, copies, uploads,
  // releases, a reset) forgets it all.
  enum GlKey : uint32_t {
    // One slot in `sent_` and `known_` for each piece of GL state. Some take a run of slots, and
    // the next name is then set past the run: four colour masks, then sixteen units each for the
    // plain textures, the cube textures and the samplers. A unit of 16 or more would spill into
    // the next run.
    kKeyViewport,
    kKeyDepthTest,
    kKeyDepthFunc,
    kKeyDepthMask,
    kKeyCull,
    kKeyCullFace,
    kKeyFrontFace,
    kKeyBlend,
    kKeyBlendFunc,
    kKeyBlendEquation,
    kKeyColorMask0,
    kKeyPolygonMode = kKeyColorMask0 + 4,
    kKeyStencil,
    kKeyStencilFront,
    kKeyStencilFrontOp,
    kKeyStencilBack,
    kKeyStencilBackOp,
    kKeyStencilMask,
    kKeyScissor,
    kKeyScissorRect,
    kKeyOffsetFill,
    kKeyOffsetLine,
    kKeyOffsetPoint,
    kKeyOffset,
    kKeyProgramPointSize,
    kKeyPointSize,
    kKeyPointOrigin,
    kKeyProgram,
    kKeyActiveTexture,
    kKeyTexture0,
    kKeyCube0 = kKeyTexture0 + 16,
    kKeySampler0 = kKeyCube0 + 16,
    kGlKeyCount = kKeySampler0 + 16
  };
  // Says whether the value must be sent and records it as sent, so a caller that gets true has to
  // make the GL call. Two calls in a row with GL_BACK for kKeyCullFace give true, then false.
  // `known_` is needed beside the value because 0 is itself a value that may have to be sent.
  bool Differs(uint32_t key, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
    const std::array<uint32_t, 4> v{a, b, c, d};
    if (known_[key] && sent_[key] == v) return false;
    known_[key] = true;
    sent_[key] = v;
    return true;
  }
  // Switches a GL capability on or off only when that changes it.
  void Cap(uint32_t key, GLenum cap, bool on) {
    if (!Differs(key, on ? 1u : 0u)) return;
    if (on) {
      glEnable(cap);
    } else {
      glDisable(cap);
    }
  }
  void UseProgram(GLuint program) {
    if (Differs(kKeyProgram, program)) glUseProgram(program);
  }
  void ForgetGlState() {
    // Drops both layers: the comparison of all states at once and the record of single values.
    // Clearing `known_` is enough, as a value in `sent_` counts only with its bit set. Uniforms
    // are not touched, since they live in their programs, and neither are the target and vertex
    // array flags.
    statesApplied_ = false;
    known_.reset();
  }
  void ApplyRenderStates() {
    if (SameAsApplied()) return;
    // The record is taken before anything is sent; nothing below can fail and leave it half true.
    statesApplied_ = true;
    applied_.states = k_.renderStates_;
    applied_.viewport = k_.viewport_;
    applied_.scissor = k_.scissor_;
    applied_.depth = k_.depthTarget_;
    applied_.vertexProgram = k_.programs_[0] != 0;
    auto s = [&](uint32_t which) { return k_.GetRenderState(which); };
    const auto& v = k_.viewport_;
    // No turning over of y here either: viewport row 0 is GL's row 0, which is the picture's top.
    if (Differs(kKeyViewport, v[0], v[1], v[2], v[3]))
      glViewport(GLint(v[0]), GLint(v[1]), GLsizei(v[2]), GLsizei(v[3]));
    // A depth test with no depth surface is switched off, whatever the state says.
    const bool depthTest = s(rs::kZEnable) && k_.depthTarget_;
    Cap(kKeyDepthTest, GL_DEPTH_TEST, depthTest);
    if (depthTest && Differs(kKeyDepthFunc, Compare(s(rs::kZFunc))))
      glDepthFunc(Compare(s(rs::kZFunc)));
    if (Differs(kKeyDepthMask, s(rs::kZWriteEnable) != 0))
      glDepthMask(s(rs::kZWriteEnable) ? GL_TRUE : GL_FALSE);
    // Rows run top first, so GL's counter-clockwise is the contract's clockwise.
    const uint32_t cullMode = s(rs::kCullMode);
    // A value that is neither of the two culls nothing.
    const bool culled = cullMode == cull::kClockwise || cullMode == cull::kCounterClockwise;
    Cap(kKeyCull, GL_CULL_FACE, culled);
    // With GL_CCW as the front face, the contract's clockwise triangles are GL's front, so culling
    // clockwise ones means GL_FRONT.
    const GLenum face = cullMode == cull::kClockwise ? GL_FRONT : GL_BACK;
    if (culled && Differs(kKeyCullFace, face)) glCullFace(face);
    if (Differs(kKeyFrontFace, GL_CCW)) glFrontFace(GL_CCW);
    Cap(kKeyBlend, GL_BLEND, s(rs::kAlphaBlendEnable) != 0);
    // The factors are left unsent while blending is off, as GL ignores them then. They are
    // compared again at the first draw that blends. The same factors and operation serve colour
    // and alpha.
    if (s(rs::kAlphaBlendEnable)) {
      const GLenum from = gl::GlBlendFactor(s(rs::kSrcBlend)),
                   to = gl::GlBlendFactor(s(rs::kDestBlend));
      if (Differs(kKeyBlendFunc, from, to)) glBlendFunc(from, to);
      if (Differs(kKeyBlendEquation, gl::GlBlendOp(s(rs::kBlendOp))))
        glBlendEquation(gl::GlBlendOp(s(rs::kBlendOp)));
    }
    // Each target's write mask: red 1, green 2, blue 4, alpha 8.
    for (uint32_t i = 0; i < 4; ++i) {
      // The first target's mask is a state by itself and the other three follow one another from
      // kColorWriteEnable1, so target 2 reads kColorWriteEnable1 + 1.
      const uint32_t m = s(i == 0 ? rs::kColorWriteEnable : rs::kColorWriteEnable1 + i - 1);
      if (Differs(kKeyColorMask0 + i, m & 0xF))
        glColorMaski(i, m & 1 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE,
                     m & 4 ? GL_TRUE : GL_FALSE, m & 8 ? GL_TRUE : GL_FALSE);
    }
    const uint32_t fill = s(rs::kFillMode);
    const GLenum polygonMode = fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL;
    if (Differs(kKeyPolygonMode, polygonMode)) glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    ApplyStencil();
    Cap(kKeyScissor, GL_SCISSOR_TEST, s(rs::kScissorTestEnable) != 0);
    if (s(rs::kScissorTestEnable)) {
      const Rect& r = k_.scissor_;
      // The key holds the rectangle's edges, while GL is given its corner and size; either form
      // changes when the other does.
      if (Differs(kKeyScissorRect, uint32_t(r.left), uint32_t(r.top), uint32_t(r.right),
                  uint32_t(r.bottom)))
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    // Depth bias is in depth units; GL's offset counts steps of the buffer.
    const float bias = AsFloat(rs::kDepthBias), slope = AsFloat(rs::kSlopeScaleDepthBias);
    const Resource* d = k_.Find(k_.depthTarget_);
    // Needs a depth surface, as the steps below depend on its format.
    const bool offset = (bias != 0.0f || slope != 0.0f) && d;
    Cap(kKeyOffsetFill, GL_POLYGON_OFFSET_FILL, offset);
    Cap(kKeyOffsetLine, GL_POLYGON_OFFSET_LINE, offset);
    Cap(kKeyOffsetPoint, GL_POLYGON_OFFSET_POINT, offset);
    if (offset) {
      // The largest value the depth buffer counts to, so the bias turns into that many steps:
      // 0.001 is 65.535 steps in 16 bits and about 16777 in 24. The slope part needs no such
      // scaling.
      const float steps = d->format == fmt::kD16 ? 65535.0f : 16777215.0f;
      // Kept as the floats' bit patterns, because the record holds unsigned numbers and a cast
      // would drop the fractions.
      if (Differs(kKeyOffset, std::bit_cast<uint32_t>(slope),
                  std::bit_cast<uint32_t>(bias * steps)))
        glPolygonOffset(slope, bias * steps);
    }
    // Point size within its bounds; a sprite's coordinates run from its top.
    // The fixed-function half sizes its points itself (scaled by distance).
    const auto [pointMin, pointMax] = PointBounds();
    // The clamp needs its lower bound not above its upper one, which PointBounds sees to.
    const float size = std::clamp(AsFloat(rs::kPointSize), pointMin, pointMax);
    Cap(kKeyProgramPointSize, GL_PROGRAM_POINT_SIZE, k_.programs_[0] == 0);
    if (Differs(kKeyPointSize, std::bit_cast<uint32_t>(std::max(size, 1.0f))))
      glPointSize(std::max(size, 1.0f));
    // GL's lower left is where its row 0 is, and here that is the top of the picture.
    if (Differs(kKeyPointOrigin, GL_LOWER_LEFT))
      glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  }
  std::pair<float, float> PointBounds() const {
    // Keeps the pair in order and at least 1 however the states are set: a minimum of 4 with a
    // maximum of 2 gives {4, 4}, and two zeros give {1, 1}. States that are not finite have
    // already become 0 in AsFloat.
    const float low = std::max(AsFloat(rs::kPointSizeMin), 1.0f);
    return {low, std::max(AsFloat(rs::kPointSizeMax), low)};
  }
  // Stencil: clockwise faces (GL's front, rows running top first) take the
  // plain states, counter-clockwise ones the second set in two-sided mode.
  void ApplyStencil() {
    auto s = [&](uint32_t which) { return k_.GetRenderState(which); };
    const Resource* d = k_.Find(k_.depthTarget_);
    // Only kD24S8 counts as having stencil for the contract, though the GL storage of kD24X8 has
    // those bits too.
    const bool stencil = s(rs::kStencilEnable) && d && d->format == fmt::kD24S8;
    Cap(kKeyStencil, GL_STENCIL_TEST, stencil);
    // What was recorded for the stencil keys stays true, since nothing is sent to GL while the
    // test is off.
    if (!stencil) return;
    // The saturating operations are GL's plain GL_INCR and GL_DECR, which stop at the ends; the
    // plain ones of the contract wrap round and need the _WRAP forms. Any other value keeps what
    // is stored.
    const auto op = [](uint32_t o) -> GLenum {
      switch (o) {
        case stencilop::kZero:
          return GL_ZERO;
        case stencilop::kReplace:
          return GL_REPLACE;
        case stencilop::kIncrSat:
          return GL_INCR;
        case stencilop::kDecrSat:
          return GL_DECR;
        case stencilop::kInvert:
          return GL_INVERT;
        case stencilop::kIncr:
          return GL_INCR_WRAP;
        case stencilop::kDecr:
          return GL_DECR_WRAP;
        default:
          return GL_KEEP;
      }
    };
    const GLint ref = GLint(s(rs::kStencilRef) & 0xFF);
    const GLuint mask = s(rs::kStencilMask);
    const bool twoSided = s(rs::kTwoSidedStencilMode) != 0;
    const GLenum frontFunc = Compare(s(rs::kStencilFunc));
    if (Differs(kKeyStencilFront, frontFunc, uint32_t(ref), mask))
      glStencilFuncSeparate(GL_FRONT, frontFunc, ref, mask);
    const GLenum fail = op(s(rs::kStencilFail)), zFail = op(s(rs::kStencilZFail)),
                 pass = op(s(rs::kStencilPass));
    if (Differs(kKeyStencilFrontOp, fail, zFail, pass))
      glStencilOpSeparate(GL_FRONT, fail, zFail, pass);
    // The distance from the first set of operations to the second, added to each of the three
    // below; this needs both sets to be numbered in the same order. With one-sided stencil it is 0
    // and back faces get the front's operations. The function is chosen apart, not through this
    // distance.
    const uint32_t back = twoSided ? rs::kCcwStencilFail - rs::kStencilFail : 0;
    const GLenum backFunc = Compare(s(twoSided ? rs::kCcwStencilFunc : rs::kStencilFunc));
    if (Differs(kKeyStencilBack, backFunc, uint32_t(ref), mask))
      glStencilFuncSeparate(GL_BACK, backFunc, ref, mask);
    const GLenum backFail = op(s(rs::kStencilFail + back)),
                 backZFail = op(s(rs::kStencilZFail + back)),
                 backPass = op(s(rs::kStencilPass + back));
    if (Differs(kKeyStencilBackOp, backFail, backZFail, backPass))
      glStencilOpSeparate(GL_BACK, backFail, backZFail, backPass);
    // One write mask for both faces; the contract's second set has none of its own here.
    if (Differs(kKeyStencilMask, s(rs::kStencilWriteMask))) glStencilMask(s(rs::kStencilWriteMask));
  }
  // 0 (with a log line naming `what`) when the text does not compile.
  static GLuint CompileShader(GLenum kind, const std::string& text, const char* what) {
    // No text means its maker had nothing to give, so this returns without a log line. A shader
    // that does compile belongs to the caller, who must delete it or keep it under a handle.
    if (text.empty()) return 0;
    const GLuint shader = glCreateShader(kind);
    const char* src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char info[1024] = {};
      // One byte less than the zeroed buffer, so the message ends in a zero however long it is.
      glGetShaderInfoLog(shader, sizeof info - 1, nullptr, info);
      Log("graphics: %s does not compile: %s", what, info);
      glDeleteShader(shader);
      return 0;
    }
    return shader;
  }
  // The program for the current pair: each stage's program, or a generated
  // fixed-function half made to meet the other stage.
  // With a wrap kind, a geometry stage between them wraps the triangles' or
  // lines' texture sets as u_wrap says (the plain pair when no set passes).
  const Linked* LinkCurrent(WrapKind wrap) {
    const Handle first = k_.programs_[0], second = k_.programs_[1];
    // Handle 0 stands for a fixed-function half, so {0, 0, kNone} is a key like any other. The
    // pointer returned stays good while other pairs are added, since a map does not move its
    // entries.
    auto it = linked_.find({first, second, wrap});
    if (it != linked_.end()) return &it->second;
    // Null means the stage has no program of its own, and the generated text for the other stage
    // is then made from what is there.
    const gl::ProgramInfo* vsInfo = first ? &programs_[first] : nullptr;
    const gl::ProgramInfo* psInfo = second ? &programs_[second] : nullptr;
    std::string why;
    GLuint geometry = 0, renamed = 0;
    if (wrap != WrapKind::kNone) {
      // The geometry stage must read what the vertex half writes, so it is made from that half's
      // text. For a fixed-function half the text is generated here just as it is below for the
      // plain pair.
      const std::string vertexText = first ? vsInfo->glsl : gl::FixedVertexText(psInfo, &why);
      std::string renamedText;
      const std::string geometryText =
          gl::WrapGeometryText(vertexText, &renamedText, wrap == WrapKind::kLines);
      // An empty text says no texture set passes between the halves, so there is nothing to wrap.
      // The call below goes in with kNone and skips this whole block, so it goes no deeper than
      // one step.
      if (geometryText.empty()) {
        const Linked* plain = LinkCurrent(WrapKind::kNone);
        if (!plain) return nullptr;
        // The plain pair is entered again under the wrapping key, so the next draw finds it
        // without generating texts. The copy is marked so that Release and the destructor do not
        // delete its program a second time.
        Linked same = *plain;
        same.shared = true;
        return &linked_.emplace(std::make_tuple(first, second, wrap), same).first->second;
      }
      geometry = CompileShader(GL_GEOMETRY_SHADER, geometryText, "the wrapping geometry stage");
      renamed = CompileShader(GL_VERTEX_SHADER, renamedText, "a vertex half before wrapping");
      // Either one without the other is useless, so the one that did compile is deleted before
      // giving up.
      if (!geometry || !renamed) {
        if (geometry) glDeleteShader(geometry);
        if (renamed) glDeleteShader(renamed);
        return nullptr;
      }
    }
    const auto key = std::make_pair(first, second);
    // Three sources, in this order: the vertex text rewritten for the geometry stage, the
    // program's own compiled shader, or a generated half. The first and the third are owned by
    // this function, the second by its handle.
    const GLuint vs = renamed ? renamed
                      : first ? Name(first)
                              : CompileShader(GL_VERTEX_SHADER, gl::FixedVertexText(psInfo, &why),
                                              "a fixed-function vertex half");
    const GLuint ps = key.second ? Name(key.second)
                                 : CompileShader(GL_FRAGMENT_SHADER, gl::FixedPixelText(vsInfo),
                                                 "a fixed-function pixel half");
    // Reported but not fatal at this point; what decides is whether the halves compile and link.
    if (!why.empty())
      Log("graphics: programs %u and %u cannot pair: %s", key.first, key.second, why.c_str());
    Linked l;
    GLint ok = 0;
    // A fogged pixel program takes its fog factor from a text of its own.
    const GLuint fogFactor =
        psInfo && psInfo->fogged
            ? CompileShader(GL_FRAGMENT_SHADER, gl::FogFactorGlsl(vsInfo), "the fog factor")
            : 0;
    // With any half missing the link is not tried and `ok` stays 0, which leads to the failure
    // path below. A fogged pixel program also counts as incomplete without its fog factor.
    if (vs && ps && (fogFactor || !psInfo || !psInfo->fogged)) {
      l.program = glCreateProgram();
      glAttachShader(l.program, vs);
      glAttachShader(l.program, ps);
      if (fogFactor) glAttachShader(l.program, fogFactor);
      if (geometry) glAttachShader(l.program, geometry);
      glLinkProgram(l.program);
      glGetProgramiv(l.program, GL_LINK_STATUS, &ok);
    }
    // Deleting an attached shader only marks it: GL frees it with the program it is attached to,
    // so this can be done right after linking.
    if (fogFactor) glDeleteShader(fogFactor);
    if (geometry) glDeleteShader(geometry);
    // Generated halves live only in their program.
    if ((!key.first || renamed) && vs) glDeleteShader(vs);
    if (!key.second && ps) glDeleteShader(ps);
    // A failed pair is not entered in `linked_`, so the next draw that uses it tries again and
    // logs again.
    if (!ok) {
      if (l.program) {
        char info[1024] = {};
        glGetProgramInfoLog(l.program, sizeof info - 1, nullptr, info);
        Log("graphics: programs %u and %u do not link: %s", key.first, key.second, info);
        glDeleteProgram(l.program);
      }
      return nullptr;
    }
    // glUniform calls act on the current program, so this one must be made current before the
    // units below are set. They are set just once, here, because a program keeps its uniforms.
    UseProgram(l.program);
    for (const gl::ProgramInfo* p : {vsInfo, psInfo}) {
      if (!p) continue;
      for (const auto& s : p->samplers)
        glUniform1i(glGetUniformLocation(l.program, s.name.c_str()), GLint(s.unit));
      // -1 when the program has no float registers, or when the linker dropped the array as
      // unused; Send then does nothing.
      const GLint at =
          p->constantArray.empty() ? -1 : glGetUniformLocation(l.program, p->constantArray.c_str());
      (p == vsInfo ? l.vsConstants : l.psConstants) = at;
      for (const auto& b : p->registerBlocks) {
        const bool vertex = p == vsInfo;
        // The stage and the block's type together pick one of four register files.
        const ConstFile file = b.isBool ? (vertex ? ConstFile::kVertexBool : ConstFile::kPixelBool)
                                        : (vertex ? ConstFile::kVertexInt : ConstFile::kPixelInt);
        l.blocks.push_back(
            {glGetUniformLocation(l.program, b.name.c_str()), file, b.start, b.count});
      }
    }
    // Each fixed-function stage has two samplers, a plain and a cube one, on units of their own,
    // because GL does not let samplers of different types use one unit in the same draw. Names the
    // program lacks give location -1, which glUniform1i ignores.
    for (uint32_t i = 0; i < gl::kFixedStages; ++i) {
      const std::string unit = "u_tex" + std::to_string(i), cube = "u_cube" + std::to_string(i);
      glUniform1i(glGetUniformLocation(l.program, unit.c_str()), GLint(i));
      glUniform1i(glGetUniformLocation(l.program, cube.c_str()), GLint(gl::kCubeUnit0 + i));
    }
    for (uint32_t i = 0; i < gl::kFixedUniformCount; ++i)
      l.ff[i] = glGetUniformLocation(l.program, gl::kFixedUniformNames[i]);
    // The entry is a copy, but `held` is a shared pointer, so nothing recorded is lost.
    return &linked_.emplace(std::make_tuple(first, second, wrap), l).first->second;
  }
  // Binds and applies what a draw the keeper accepted needs. `fromMemory` is
  // the stride of caller vertices already in the scratch buffer (0: streams).
  // A stage without a program runs its fixed-function half.
  Result Prepare(uint32_t fromMemory, Primitive kind) {
    // Links first, so that a pair that cannot be used returns before any GL state is changed. Then
    // come the targets, the states, the program with its uniforms and textures, and the vertex
    // array last.
    const Handle vsHandle = k_.programs_[0], psHandle = k_.programs_[1];
    // Cylindrical wrap is a fix-up over each triangle's or line's vertices;
    // a point has nothing to interpolate.
    std::array<GLint, gl::kFixedStages> wraps{};
    bool wrap = false;
    for (uint32_t i = 0; i < gl::kFixedStages; ++i) {
      // Each set's wrap state carries its directions in the low four bits; one set with any of
      // them on is enough to need the geometry stage.
      wraps[i] = GLint(k_.GetRenderState(rs::kWrap0 + i) & 0xF);
      wrap = wrap || wraps[i] != 0;
    }
    // A point list takes the plain pair whatever the wrap states say; line lists and strips take
    // the line stage and the remaining kinds the triangle stage.
    const WrapKind wrapKind = !wrap || kind == Primitive::kPointList ? WrapKind::kNone
                              : kind == Primitive::kLineList || kind == Primitive::kLineStrip
                                  ? WrapKind::kLines
                                  : WrapKind::kTriangles;
    wrap = wrapKind != WrapKind::kNone;
    const Linked* l = LinkCurrent(wrapKind);
    if (!l) return Result::kInvalidCall;
    ApplyTargets();
    ApplyRenderStates();
    // LinkCurrent makes a program current only when it has just linked it; for one found in the
    // map it has to be done here. The Send calls below write to the current program.
    UseProgram(l->program);
    const auto floats = [&](ConstFile f) {
      return reinterpret_cast<const float*>(k_.constants_[uint32_t(f)].data());
    };
    const bool alphaTest = k_.GetRenderState(rs::kAlphaTestEnable) != 0;
    // A core profile has no alpha test, so the fragment program compares by itself. With the test
    // off it is given the comparison that lets everything pass.
    Send1i(*l, gl::kFfAlphaFunc,
           GLint(alphaTest ? k_.GetRenderState(rs::kAlphaFunc) : cmp::kAlways));
    // Only the low eight bits count: a reference of 128 is sent as 128/255.
    Send1f(*l, gl::kFfAlphaRef, float(k_.GetRenderState(rs::kAlphaRef) & 255) / 255.0f);
    for (const Linked::Block& b : l->blocks) UploadRegisters(b);
    if (wrap) Send(*l, gl::kFfWrap, Form::k1iv, GLsizei(wraps.size()), wraps.data());
    FogUniforms(*l, vsHandle != 0);
    if (vsHandle) {
      const gl::ProgramInfo& vs = programs_[vsHandle];
      // Sends just the registers the program declares, from register 0, each being four floats.
      Send(*l, Linked::kVsConstantSlot, Form::k4fv, GLsizei(vs.constantRegisters),
           floats(ConstFile::kVertexFloat));
      for (const auto& s : vs.samplers) BindTexture(s.unit);
    }
    if (psHandle) {
      const gl::ProgramInfo& ps = programs_[psHandle];
      Send(*l, Linked::kPsConstantSlot, Form::k4fv, GLsizei(ps.constantRegisters),
           floats(ConstFile::kPixelFloat));
      for (const auto& s : ps.samplers) BindTexture(s.unit);
    } else {
      FixedPixelUniforms(*l, vsHandle == 0);
    }
    if (vsHandle) {
      const gl::ProgramInfo& vs = programs_[vsHandle];
      // One bit per attribute location that the program declares as whole numbers: an integer
      // input at location 3 sets bit 3, the value 8. BindVertices chooses between GL's two pointer
      // calls by it.
      uint32_t integers = 0;
      for (const auto& i : vs.inputs)
        if (i.integer && i.location < 32) integers |= 1u << i.location;
      BindVertices(
          fromMemory,
          [&](const VertexElement& e) {
            // Elements and inputs are matched by usage and usage index, not by order. An element
            // the program does not read gets -1 and is left out of the vertex array.
            const auto in = std::find_if(vs.inputs.begin(), vs.inputs.end(), [&](const auto& i) {
              return i.usage == e.usage && i.usageIndex == e.usageIndex;
            });
            return in == vs.inputs.end() ? -1 : int(in->location);
          },
          integers);
    } else {
      FixedVertexUniforms(*l, fromMemory);
    }
    return Result::kOk;
  }
  // A uniform's forms, and the bytes of one element of each.
  enum class Form { k1i, k1f, k3f, k4f, k4i, k1iv, k3iv, k4iv, k2fv, k3fv, k4fv, kMatrix4fv };
  // Sends a fixed-function uniform (or a program's float registers) only
  // when the program does not hold these bytes already; nothing for a
  // uniform the program lacks.
  void Send(const Linked& l, uint32_t slot, Form form, GLsizei count, const void* data) {
    // The two slots past the fixed-function ones stand for the programs' float registers, which
    // have location members of their own.
    const GLint at = slot == Linked::kVsConstantSlot   ? l.vsConstants
                     : slot == Linked::kPsConstantSlot ? l.psConstants
                                                       : l.ff[slot];
    // Leaves the record untouched, so a uniform the program lacks is never noted as sent.
    if (at < 0 || count <= 0) return;
    // Indexed by Form, so the order must be that of the enum: a matrix is the last entry with 64
    // bytes, and four of them make 256.
    static constexpr size_t kBytes[] = {4, 4, 12, 16, 16, 4, 12, 16, 8, 12, 16, 64};
    const size_t n = kBytes[size_t(form)] * size_t(count);
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t>& held = (*l.held)[slot];
    // The length is compared first, because a different number of registers is a change even when
    // the bytes they share agree.
    if (held.size() == n && std::memcmp(held.data(), bytes, n) == 0) return;
    // Recorded just before the call that sends it, which is right only if `l.program` is current.
    // Prepare sees to that before it calls anything that sends.
    held.assign(bytes, bytes + n);
    const auto* f = static_cast<const GLfloat*>(data);
    const auto* i = static_cast<const GLint*>(data);
    switch (form) {
      case Form::k1i:
        glUniform1i(at, i[0]);
        break;
      case Form::k1f:
        glUniform1f(at, f[0]);
        break;
      case Form::k3f:
        glUniform3fv(at, 1, f);
        break;
      case Form::k4f:
        glUniform4fv(at, 1, f);
        break;
      case Form::k4i:
        glUniform4iv(at, 1, i);
        break;
      case Form::k1iv:
        glUniform1iv(at, count, i);
        break;
      case Form::k3iv:
        glUniform3iv(at, count, i);
        break;
      case Form::k4iv:
        glUniform4iv(at, count, i);
        break;
      case Form::k2fv:
        glUniform2fv(at, count, f);
        break;
      case Form::k3fv:
        glUniform3fv(at, count, f);
        break;
      case Form::k4fv:
        glUniform4fv(at, count, f);
        break;
      case Form::kMatrix4fv:
        // Rows as the contract keeps them: GL reads them transposed.
        glUniformMatrix4fv(at, count, GL_TRUE, f);
        break;
    }
  }
  // These helpers only pack single values into memory for Send, which copies and compares them
  // before it returns, so a local array will do.
  void Send1i(const Linked& l, uint32_t slot, GLint v) { Send(l, slot, Form::k1i, 1, &v); }
  void Send1f(const Linked& l, uint32_t slot, GLfloat v) { Send(l, slot, Form::k1f, 1, &v); }
  void Send3f(const Linked& l, uint32_t slot, GLfloat a, GLfloat b, GLfloat c) {
    const GLfloat v[3] = {a, b, c};
    Send(l, slot, Form::k3f, 1, v);
  }
  void Send4f(const Linked& l, uint32_t slot, GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
    const GLfloat v[4] = {a, b, c, d};
    Send(l, slot, Form::k4f, 1, v);
  }
  void Send4i(const Linked& l, uint32_t slot, GLint a, GLint b, GLint c, GLint d) {
    const GLint v[4] = {a, b, c, d};
    Send(l, slot, Form::k4i, 1, v);
  }
  void SendMatrix(const Linked& l, uint32_t slot, GLsizei count, const GLfloat* rows) {
    Send(l, slot, Form::kMatrix4fv, count, rows);
  }
  // Integer registers as they are; a bool register (one value) becomes the
  // first of four unsigned values, as its block reads it.
  void UploadRegisters(const Linked::Block& b) {
    if (b.location < 0) return;
    const int32_t* values = k_.constants_[uint32_t(b.file)].data();
    if (b.file == ConstFile::kVertexInt || b.file == ConstFile::kPixelInt) {
      // Each integer register is four numbers, so a block that starts at register 2 begins at
      // value 8.
      glUniform4iv(b.location, GLsizei(b.count), values + b.start * 4);
      return;
    }
    std::array<GLuint, 16 * 4> bools{};
    // Stops at the sixteenth register even if the block claims more. The file has one value per
    // register: with a start of 1, register 3 is i = 2 and sets value 8 of the array to 1 or 0;
    // the other three of its four stay 0.
    for (uint32_t i = 0; i < b.count && b.start + i < 16; ++i)
      bools[i * 4] = values[b.start + i] != 0 ? 1 : 0;
    glUniform4uiv(b.location, GLsizei(b.count), bools.data());
  }
  // A sampler's texture on its unit, or on `onUnit`: a plain texture on
  // the unit's 2D target, a cube on its cube target.
  void BindTexture(uint32_t sampler, uint32_t onUnit = ~0u) {
    const uint32_t unit = onUnit == ~0u ? sampler : onUnit;
    const Handle t = k_.textures_[sampler];
    const bool cube = IsCube(t);
    // A unit has a binding for each target. The one that does not fit the texture is set to 0, so
    // a texture bound there earlier does not linger when a sampler goes from plain to cube or
    // back.
    const GLuint plain = t && !cube ? Name(t) : 0, faces = cube ? Name(t) : 0;
    const bool newPlain = Differs(kKeyTexture0 + unit, plain);
    const bool newFaces = Differs(kKeyCube0 + unit, faces);
    if (newPlain || newFaces) {
      // The active unit matters only to glBindTexture; glBindSampler is told its unit. So the
      // switch is left out when no texture changes.
      if (Differs(kKeyActiveTexture, unit)) glActiveTexture(GL_TEXTURE0 + unit);
      if (newPlain) glBindTexture(GL_TEXTURE_2D, plain);
      if (newFaces) glBindTexture(GL_TEXTURE_CUBE_MAP, faces);
    }
    // The sampler object follows the sampler's number, not the unit's: stage 2 uses sampler 2's
    // filters on unit 2 and on its cube unit alike.
    if (Differs(kKeySampler0 + unit, samplerObjects_[sampler]))
      glBindSampler(unit, samplerObjects_[sampler]);
  }
  bool IsCube(Handle t) const {
    const Resource* r = t ? k_.Find(t) : nullptr;
    return r && r->kind == Kind::kTexture && r->faces == 6;
  }
  // Fog after a pixel program below shader model 3 (see kFogGlsl): the table
  // mode on the eye depth, else the vertex stage's factor.
  void FogUniforms(const Linked& l, bool vertexProgram) {
    uint32_t mode = fogmode::kNone, vertexMode = fogmode::kNone;
    // The table mode wins if it is set, and the vertex mode is then sent as none. With no table
    // mode and a linear vertex mode, `mode` becomes 4, the vertex stage's factor, and `vertexMode`
    // tells the fixed-function half how to make it. Modes above kLinear count as none, and with
    // fog off both stay none.
    if (k_.GetRenderState(rs::kFogEnable) != 0) {
      mode = k_.GetRenderState(rs::kFogTableMode);
      if (mode > fogmode::kLinear) mode = fogmode::kNone;
      if (mode == fogmode::kNone) {
        vertexMode = k_.GetRenderState(rs::kFogVertexMode);
        if (vertexMode > fogmode::kLinear) vertexMode = fogmode::kNone;
        // A vertex program's factor stands for any vertex mode.
        if (vertexMode != fogmode::kNone || vertexProgram) mode = 4;
      }
    }
    Send1i(l, gl::kFfProgramFogMode, GLint(mode));
    Send1i(l, gl::kFfVertexFog, GLint(vertexMode));
    const float fog[3] = {AsFloat(rs::kFogStart), AsFloat(rs::kFogEnd), AsFloat(rs::kFogDensity)};
    // The same three numbers go to two uniforms. A program without one of them has location -1
    // there, and Send passes it over.
    Send(l, gl::kFfProgramFog, Form::k3fv, 1, fog);
    Send(l, gl::kFfFog, Form::k3fv, 1, fog);
    const uint32_t fc = k_.GetRenderState(rs::kFogColor);
    Send3f(l, gl::kFfProgramFogColour, float((fc >> 16) & 255) / 255.0f,
           float((fc >> 8) & 255) / 255.0f, float(fc & 255) / 255.0f);
  }
  // A render state's float bits (0 for what is not finite).
  float AsFloat(uint32_t state) const {
    const uint32_t bits = k_.GetRenderState(state);
    float f;
    // Copies the bits, where a cast would convert the number; the contract passes floats through
    // its unsigned states this way.
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? f : 0.0f;
  }
  // Points each declared element the program reads (its location, or -1)
  // at its stream, or at the scratch buffer of caller vertices.
  // A draw reading the same elements from the same places as the last one
  // leaves the vertex array as it is.
  struct BoundElement {
    // All that decides one attribute of the vertex array, so two equal lists of these mean the
    // array is already right. A field added here joins that comparison by itself.
    int location = -1;
    GLuint buffer = 0;
    uintptr_t offset = 0;
    GLsizei stride = 0;
    uint8_t type = 0;
    bool integer = false;
    bool operator==(const BoundElement&) const = default;
  };
  // `integers`: the locations the program declares as whole numbers.
  template <typename LocationOf>
  void BindVertices(uint32_t fromMemory, LocationOf locationOf, uint32_t integers = 0) {
    // A member and not a local, so its memory is used again from draw to draw.
    binding_.clear();
    for (const VertexElement& e : k_.Find(k_.declaration_)->elements) {
      // Starts out as if the vertices came from the caller: the scratch buffer, the element's own
      // offset and the caller's stride. The stream's values replace these below when the stride is
      // 0.
      BoundElement b{locationOf(e), scratch_, e.offset, GLsizei(fromMemory), e.type};
      if (b.location < 0) continue;
      // Only unnormalised whole-number data can be handed over as it is.
      const Attrib a = AttribOf(e.type);
      // The shift comes before the mask, so this picks out the location's own bit. A whole-number
      // input fed from normalised or floating-point data still goes through the converting call.
      b.integer = (integers >> b.location & 1) && !a.normalized && a.type != GL_FLOAT &&
                  a.type != GL_HALF_FLOAT && a.type != 0;
      if (!fromMemory) {
        const auto& st = k_.streams_[e.stream];
        b.buffer = Name(st.buffer);
        // The element's place in a vertex and the stream's start add up: an element at 12 in a
        // stream set at offset 256 starts at byte 268.
        b.offset += st.offset;
        b.stride = GLsizei(st.stride);
      }
      binding_.push_back(b);
    }
    // `verticesBound_` guards against equal lists that mean different things: after a release GL
    // may give an old name to a new buffer.
    if (verticesBound_ && binding_ == bound_) return;
    verticesBound_ = true;
    // The new list becomes the recorded one, and the old one's memory is left for the next call.
    bound_.swap(binding_);
    // The one vertex array stays bound; only the attributes whose use
    // changed are switched, and each buffer bound once.
    uint32_t used = 0;
    for (const BoundElement& b : bound_) used |= 1u << b.location;
    // Attributes on from the last draw but not read now are switched off, so that they fall back
    // to their constant values and do not read from a buffer that may be gone. Only the locations
    // below 16 are looked at.
    for (GLuint i = 0; i < 16; ++i)
      if ((attributesOn_ & ~used) >> i & 1) glDisableVertexAttribArray(i);
    // No buffer has this name, so the first element binds its own.
    GLuint buffer = ~0u;
    for (const BoundElement& b : bound_) {
      // An attribute takes the buffer bound at the moment of the pointer call, so the bind has to
      // come before it. Elements that share a stream follow without binding again.
      const Attrib a = AttribOf(b.type);
      if (b.buffer != buffer) glBindBuffer(GL_ARRAY_BUFFER, buffer = b.buffer);
      if (!(attributesOn_ >> b.location & 1)) glEnableVertexAttribArray(GLuint(b.location));
      if (b.integer)
        glVertexAttribIPointer(GLuint(b.location), a.size, a.type, b.stride,
                               reinterpret_cast<const void*>(b.offset));
      else
        glVertexAttribPointer(GLuint(b.location), a.size, a.type, a.normalized, b.stride,
                              reinterpret_cast<const void*>(b.offset));
    }
    attributesOn_ = used;
  }

  // The fixed-function vertex half: world (or up to four blended worlds),
  // view and projection (or screen positions as they are), per-vertex
  // lighting (directional, point and spot lights, ambient, diffuse and, when
  // enabled, specular seen from the camera's position) from the material or
  // the vertex colours, each stage's coordinates (a set, or generated from
  // the camera-space normal, position or reflection) through its transform,
  // and the eye depth fog reads.
  void FixedVertexUniforms(const Linked& l, uint32_t fromMemory) {
    // Row vectors times world, view, projection; GL reads the rows as columns.
    const auto& t = k_.transforms_;
    std::array<float, 16> vp{};
    // View times projection in that order, as a row vector meets the view first.
    Multiply(t[1].data(), t[2].data(), vp.data());
    SendMatrix(l, gl::kFfViewProj, 1, vp.data());
    SendMatrix(l, gl::kFfView, 1, t[1].data());
    std::array<float, 16 * kBlendMatrices> worlds{};
    // The world matrices are not next to each other among the transforms, so each is fetched
    // through the keeper's slot table and packed into one array. A matrix is 64 bytes, sixteen
    // floats.
    for (uint32_t i = 0; i < kBlendMatrices; ++i)
      std::memcpy(&worlds[i * 16], t[keep::Keeper::kWorldSlots[i]].data(), 64);
    SendMatrix(l, gl::kFfWorlds, GLsizei(kBlendMatrices), worlds.data());
    const auto& v = k_.viewport_;
    Send4f(l, gl::kFfViewport, float(v[0]), float(v[1]), float(v[2]), float(v[3]));
    // What the declaration carries, gathered in one pass. It decides which uniforms are set below
    // and which attributes are given constant values in place of data.
    bool screen = false, colour = false, specular = false, normal = false, weights = false,
         indices = false, indexBytes = false;
    std::array<GLint, gl::kFixedStages> setSize{};
    setSize.fill(2);
    for (const VertexElement& e : k_.Find(k_.declaration_)->elements) {
      screen = screen || e.usage == decl::kPositionT;
      colour = colour || (e.usage == decl::kColorUsage && e.usageIndex == 0);
      specular = specular || (e.usage == decl::kColorUsage && e.usageIndex == 1);
      normal = normal || (e.usage == decl::kNormal && e.usageIndex == 0);
      weights = weights || (e.usage == decl::kBlendWeight && e.usageIndex == 0);
      if (e.usage == decl::kBlendIndices && e.usageIndex == 0) {
        indices = true;
        // Normalised indices arrive divided by 255 and have to be scaled back: byte 3 comes as
        // 3/255, and times 255 it is 3 again. Types that arrive unchanged are scaled by 1.
        indexBytes = AttribOf(e.type).normalized == GL_TRUE;
      }
      // Colours report GL_BGRA as their size, which is outside 1 to 4 and so counts as four
      // components. Sets the declaration lacks keep the size 2 filled in above.
      if (e.usage == decl::kTexCoord && e.usageIndex < gl::kFixedStages)
        setSize[e.usageIndex] =
            AttribOf(e.type).size >= 1 && AttribOf(e.type).size <= 4 ? AttribOf(e.type).size : 4;
    }
    Send1i(l, gl::kFfScreen, screen ? 1 : 0);
    // Blending: the weights each vertex carries, -1 for the world alone.
    const uint32_t blend = k_.GetRenderState(rs::kVertexBlend);
    // Weighted modes need the weights in the declaration; without them this stays -1 and the first
    // world matrix is used alone. With no given weights, 0, the last and only matrix takes the
    // whole weight.
    GLint given = -1;
    if (blend == vertexblend::k0Weights) given = 0;
    if (blend >= vertexblend::k1Weights && blend <= vertexblend::k3Weights && weights)
      given = GLint(blend);
    const bool indexed = k_.GetRenderState(rs::kIndexedVertexBlendEnable) != 0 && indices;
    Send1i(l, gl::kFfBlend, given);
    // Matrix indices mean nothing without blending, so they are switched off with it.
    Send1i(l, gl::kFfIndexed, given >= 0 && indexed ? 1 : 0);
    Send1f(l, gl::kFfIndexScale, indexBytes ? 255.0f : 1.0f);
    std::array<GLint, gl::kFixedStages> coord{}, gen{}, count{};
    std::array<float, 16 * gl::kFixedStages> matrices{};
    for (uint32_t i = 0; i < gl::kFixedStages; ++i) {
      const uint32_t index = k_.GetTextureStageState(i, tss::kTexCoordIndex);
      // The state holds two things: the low half is the texture set and the high half how
      // coordinates are generated. A set past the last stage falls back to set 0.
      const uint32_t set = index & 0xFFFF;
      coord[i] = GLint(set < gl::kFixedStages ? set : 0);
      const uint32_t made = index & 0xFFFF0000u;
      gen[i] = made == tci::kCameraSpaceNormal       ? 1
               : made == tci::kCameraSpacePosition   ? 2
               : made == tci::kCameraSpaceReflection ? 3
               : made == tci::kSphereMap             ? 4
                                                     : 0;
      const uint32_t flags = k_.GetTextureStageState(i, tss::kTextureTransformFlags);
      // The low byte is how many coordinates the transform makes. Above 4 it is taken as 0, the
      // same as no transform.
      count[i] = GLint(flags & 0xFF) <= 4 ? GLint(flags & 0xFF) : 0;
      std::memcpy(&matrices[i * 16], t[keep::Keeper::kTextureSlot0 + i].data(), 64);
    }
    Send(l, gl::kFfCoordIndex, Form::k1iv, GLsizei(coord.size()), coord.data());
    Send(l, gl::kFfTexGen, Form::k1iv, GLsizei(gen.size()), gen.data());
    Send(l, gl::kFfTexCount, Form::k1iv, GLsizei(count.size()), count.data());
    SendMatrix(l, gl::kFfTexMatrix, GLsizei(gl::kFixedStages), matrices.data());
    Send(l, gl::kFfSetSize, Form::k1iv, GLsizei(setSize.size()), setSize.data());
    Send1i(l, gl::kFfLocalViewer, k_.GetRenderState(rs::kLocalViewer) != 0 ? 1 : 0);
    // The fourth number is a switch, not a coefficient: 1 when points are scaled by distance.
    Send4f(l, gl::kFfPointScale, AsFloat(rs::kPointScaleA), AsFloat(rs::kPointScaleB),
           AsFloat(rs::kPointScaleC), k_.GetRenderState(rs::kPointScaleEnable) ? 1.0f : 0.0f);
    const auto [pointMin, pointMax] = PointBounds();
    Send3f(l, gl::kFfPointSize, AsFloat(rs::kPointSize), pointMin, pointMax);
    ApplyLighting(l, colour, specular);
    BindVertices(fromMemory, [](const VertexElement& e) {
      return gl::FixedAttributeLocation(e.usage, e.usageIndex);
    });
    // Vertices without a colour are white; without a normal they take no
    // directed light; without a specular colour it is black.
    if (!colour) glVertexAttrib4f(1, 1, 1, 1, 1);
    if (!normal) glVertexAttrib4f(3, 0, 0, 0, 0);
    if (!specular) glVertexAttrib4f(13, 0, 0, 0, 0);
    if (!weights) glVertexAttrib4f(11, 0, 0, 0, 0);
    // Each weight then uses the matrix of its own position: the first weight matrix 0, the second
    // matrix 1 and so on.
    if (!indices) glVertexAttrib4f(12, 0, 1, 2, 3);
    // A missing set reads as the origin with a fourth coordinate of 1, so that a transform's
    // translation still counts.
    for (uint32_t i = 0; i < gl::kFixedStages; ++i)
      if (!HasSet(i))
        glVertexAttrib4f(GLuint(gl::FixedAttributeLocation(decl::kTexCoord, uint8_t(i))), 0, 0, 0,
                         1);
  }
  bool HasSet(uint32_t i) const {
    for (const VertexElement& e : k_.Find(k_.declaration_)->elements)
      if (e.usage == decl::kTexCoord && e.usageIndex == i) return true;
    return false;
  }
  // The fixed-function pixel half: the texture stages in order up to the
  // first whose colour operation is off (a bump stage moving the next one's
  // coordinates, a cube stage sampling on its own unit), then the alpha
  // test, specular and fog (none for screen positions). An operation that
  // reads the texture of a stage with none passes the current value on.
  void FixedPixelUniforms(const Linked& l, bool ownVertices) {
    // Four numbers per stage: the colour operation, the alpha operation, 1 if the result goes to
    // the temporary register, and the coordinate to divide by for a projected transform. Stages
    // that are not run stay zero.
    std::array<GLint, gl::kFixedStages * 4> stage{};
    std::array<GLint, gl::kFixedStages * 3> colourArgs{}, alphaArgs{};
    std::array<float, gl::kFixedStages * 4> constants{}, bump{};
    std::array<float, gl::kFixedStages * 2> bumpL{};
    GLint cubes = 0;
    const auto argb = [](uint32_t c, float* out) {
      out[0] = float((c >> 16) & 255) / 255.0f;
      out[1] = float((c >> 8) & 255) / 255.0f;
      out[2] = float(c & 255) / 255.0f;
      out[3] = float(c >> 24) / 255.0f;
    };
    GLint count = 0;
    // The device may report fewer stages than the pixel half can run, and the smaller number
    // counts.
    const uint32_t stages = std::min(gl::kFixedStages, GetCaps().maxTextureStages);
    for (uint32_t i = 0; i < stages; ++i) {
      const auto state = [&](uint32_t which) { return k_.GetTextureStageState(i, which); };
      // The first disabled colour operation ends the chain, even if later stages are set up. Their
      // textures are not bound either.
      if (state(tss::kColorOp) == tss::kDisable) break;
      const bool textured = k_.textures_[i] != 0;
      const auto args = [&](uint32_t a0, uint32_t a1, uint32_t a2, GLint* out) {
        out[0] = GLint(state(a0));
        out[1] = GLint(state(a1));
        out[2] = GLint(state(a2));
      };
      args(tss::kColorArg0, tss::kColorArg1, tss::kColorArg2, &colourArgs[i * 3]);
      args(tss::kAlphaArg0, tss::kAlphaArg1, tss::kAlphaArg2, &alphaArgs[i * 3]);
      // Needs the arguments stored just above, so `args` has to run first.
      stage[i * 4] = RunnableOp(state(tss::kColorOp), &colourArgs[i * 3], textured);
      stage[i * 4 + 1] = RunnableOp(state(tss::kAlphaOp), &alphaArgs[i * 3], textured);
      stage[i * 4 + 2] = state(tss::kResultArg) == ta::kTemp ? 1 : 0;
      // A projected transform divides by the last coordinate it makes.
      const uint32_t flags = state(tss::kTextureTransformFlags);
      const uint32_t made = flags & 0xFF;
      // 3 means the third coordinate divides the others. Without the flag, or with a count outside
      // 2 to 4, it is 0 and nothing is divided.
      stage[i * 4 + 3] = (flags & ttf::kProjected) && made >= 2 && made <= 4 ? GLint(made) : 0;
      argb(state(tss::kConstant), &constants[i * 4]);
      // The four matrix states are numbered one after another, so they can be reached by adding.
      for (uint32_t b = 0; b < 4; ++b) bump[i * 4 + b] = StageFloat(i, tss::kBumpEnvMat00 + b);
      bumpL[i * 2] = StageFloat(i, tss::kBumpEnvLScale);
      bumpL[i * 2 + 1] = StageFloat(i, tss::kBumpEnvLOffset);
      if (IsCube(k_.textures_[i])) cubes |= 1 << i;
      // Bound on both of the stage's units. BindTexture puts a plain texture on the 2D target and
      // a cube on the cube target and 0 on the other, so neither of the stage's samplers is left
      // with a texture from an earlier draw.
      BindTexture(i);
      BindTexture(i, gl::kCubeUnit0 + i);
      count = GLint(i + 1);
    }
    Send1i(l, gl::kFfStageCount, count);
    Send(l, gl::kFfStage, Form::k4iv, GLsizei(gl::kFixedStages), stage.data());
    Send(l, gl::kFfColourArgs, Form::k3iv, GLsizei(gl::kFixedStages), colourArgs.data());
    Send(l, gl::kFfAlphaArgs, Form::k3iv, GLsizei(gl::kFixedStages), alphaArgs.data());
    Send(l, gl::kFfStageConst, Form::k4fv, GLsizei(gl::kFixedStages), constants.data());
    Send(l, gl::kFfBump, Form::k4fv, GLsizei(gl::kFixedStages), bump.data());
    Send(l, gl::kFfBumpL, Form::k2fv, GLsizei(gl::kFixedStages), bumpL.data());
    Send1i(l, gl::kFfCubeStages, cubes);
    Send1i(l, gl::kFfPointSprite, k_.GetRenderState(rs::kPointSpriteEnable) != 0 ? 1 : 0);
    float factor[4];
    argb(k_.GetRenderState(rs::kTextureFactor), factor);
    Send(l, gl::kFfTFactor, Form::k4fv, 1, factor);
    // With a fixed-function vertex half, FixedVertexUniforms sends this uniform itself. Beside a
    // vertex program it does not run, so the pixel half would be left without its choice of sets.
    if (!ownVertices) {
      std::array<GLint, gl::kFixedStages> coord{};
      for (uint32_t i = 0; i < gl::kFixedStages; ++i) {
        const uint32_t set = k_.GetTextureStageState(i, tss::kTexCoordIndex) & 0xFFFF;
        coord[i] = GLint(set < gl::kFixedStages ? set : 0);
      }
      Send(l, gl::kFfCoordIndex, Form::k1iv, GLsizei(coord.size()), coord.data());
    }
    bool screen = false;
    for (const VertexElement& e : k_.Find(k_.declaration_)->elements)
      screen = screen || e.usage == decl::kPositionT;
    // Own vertices: the table mode, else the vertex mode, on the eye depth.
    // Beside a vertex program: the table mode, else the program's factor.
    uint32_t fog = fogmode::kNone;
    // Vertices already in screen positions carry no eye depth to fog by.
    if (k_.GetRenderState(rs::kFogEnable) != 0 && !screen) {
      fog = k_.GetRenderState(rs::kFogTableMode);
      if (fog > fogmode::kLinear) fog = fogmode::kNone;
      if (fog == fogmode::kNone) {
        // 4 stands for the factor from the vertex program. A table mode set above is kept and
        // never gets here.
        fog = ownVertices ? k_.GetRenderState(rs::kFogVertexMode) : 4;
        if (ownVertices && fog > fogmode::kLinear) fog = fogmode::kNone;
      }
    }
    Send1i(l, gl::kFfFogMode, GLint(fog));
    // Beside FogUniforms this sends the same twelve bytes to the same uniform, so Send drops it as
    // already held.
    Send3f(l, gl::kFfFog, AsFloat(rs::kFogStart), AsFloat(rs::kFogEnd), AsFloat(rs::kFogDensity));
    const uint32_t fc = k_.GetRenderState(rs::kFogColor);
    Send3f(l, gl::kFfFogColour, float((fc >> 16) & 255) / 255.0f, float((fc >> 8) & 255) / 255.0f,
           float(fc & 255) / 255.0f);
  }
  float StageFloat(uint32_t stage, uint32_t state) const {
    const uint32_t bits = k_.GetTextureStageState(stage, state);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? f : 0.0f;
  }
  // The operation the pixel half runs, 0 to pass the current value on.
  static GLint RunnableOp(uint32_t op, const GLint* args, bool textured) {
    // The bump operations read their texture whatever the arguments say, so without one they pass
    // the current value on.
    if (op == tss::kBumpEnvMap || op == tss::kBumpEnvMapLuminance) return textured ? GLint(op) : 0;
    if (op <= tss::kDisable || op == tss::kPremodulate || op > tss::kLerp) return 0;
    const auto isTexture = [](GLint a) { return (uint32_t(a) & ta::kSelectMask) == ta::kTexture; };
    bool readsTexture = op == tss::kBlendTextureAlpha || op == tss::kBlendTextureAlphaPremultiplied;
    // Only arguments the operation reads can stop it: selecting argument 2 ignores a texture in
    // argument 1, and the reverse. So kSelectArg2 of the diffuse colour runs on a stage without a
    // texture, while modulating by the texture there gives 0.
    if (op != tss::kSelectArg2) readsTexture = readsTexture || isTexture(args[1]);
    if (op != tss::kSelectArg1) readsTexture = readsTexture || isTexture(args[2]);
    // The third argument, stored first in the array, is read by these two operations only.
    if (op == tss::kMultiplyAdd || op == tss::kLerp)
      readsTexture = readsTexture || isTexture(args[0]);
    return readsTexture && !textured ? 0 : GLint(op);
  }
  // The lighting uniforms: the enabled lights in index order, the material,
  // the ambient state; the vertex colour is the diffuse material when there is one.
  void ApplyLighting(const Linked& l, bool colour, bool specularColour) {
    Send1i(l, gl::kFfLighting, k_.GetRenderState(rs::kLighting) != 0 ? 1 : 0);
    const uint32_t a = k_.GetRenderState(rs::kAmbient);
    Send4f(l, gl::kFfAmbient, float((a >> 16) & 255) / 255.0f, float((a >> 8) & 255) / 255.0f,
           float(a & 255) / 255.0f, float(a >> 24) / 255.0f);
    const Material& m = k_.material_;
    Send(l, gl::kFfMatDiffuse, Form::k4fv, 1, m.diffuse);
    Send(l, gl::kFfMatAmbient, Form::k4fv, 1, m.ambient);
    Send(l, gl::kFfMatEmissive, Form::k4fv, 1, m.emissive);
    // Each material colour from the material or a vertex colour the
    // declaration has, while vertex colours are on.
    const bool vertexColours = k_.GetRenderState(rs::kColorVertex) != 0;
    const auto sourceOf = [&](uint32_t state) {
      const uint32_t s = k_.GetRenderState(state);
      // A source is honoured only while vertex colours are on and the declaration has that very
      // colour. In the other cases the material is used, so the program never reads a colour the
      // vertices lack.
      if (!vertexColours) return GLint(mcs::kMaterial);
      if (s == mcs::kColor1 && colour) return GLint(mcs::kColor1);
      if (s == mcs::kColor2 && specularColour) return GLint(mcs::kColor2);
      return GLint(mcs::kMaterial);
    };
    Send4i(l, gl::kFfMatSource, sourceOf(rs::kDiffuseMaterialSource),
           sourceOf(rs::kSpecularMaterialSource), sourceOf(rs::kAmbientMaterialSource),
           sourceOf(rs::kEmissiveMaterialSource));
    std::array<GLint, kLightCount> type{};
    std::array<float, kLightCount * 4> diffuse{}, ambient{}, att{}, specular{};
    std::array<float, kLightCount * 3> pos{}, dir{}, spot{};
    GLint count = 0;
    // Enabled lights are packed to the front, since the program walks `count` entries: lights 0
    // and 5 alone land in entries 0 and 1. The arrays are still sent at full length, with zeros
    // after the last light.
    for (uint32_t i = 0; i < kLightCount; ++i) {
      if (!k_.lightsOn_[i]) continue;
      const Light& li = k_.lights_[i];
      type[count] = GLint(li.type);
      std::memcpy(&diffuse[count * 4], li.diffuse, 16);
      std::memcpy(&ambient[count * 4], li.ambient, 16);
      std::memcpy(&pos[count * 3], li.position, 12);
      std::memcpy(&dir[count * 3], li.direction, 12);
      const float a4[4] = {li.attenuation0, li.attenuation1, li.attenuation2, li.range};
      std::memcpy(&att[count * 4], a4, 16);
      std::memcpy(&specular[count * 4], li.specular, 16);
      // Cosines of the inner and outer half-angles, and the falloff between.
      const float cone[3] = {std::cos(li.theta * 0.5f), std::cos(li.phi * 0.5f), li.falloff};
      std::memcpy(&spot[count * 3], cone, 12);
      ++count;
    }
    Send1i(l, gl::kFfLightCount, count);
    Send(l, gl::kFfLightType, Form::k1iv, GLsizei(kLightCount), type.data());
    Send(l, gl::kFfLightDiffuse, Form::k4fv, GLsizei(kLightCount), diffuse.data());
    Send(l, gl::kFfLightAmbient, Form::k4fv, GLsizei(kLightCount), ambient.data());
    Send(l, gl::kFfLightPos, Form::k3fv, GLsizei(kLightCount), pos.data());
    Send(l, gl::kFfLightDir, Form::k3fv, GLsizei(kLightCount), dir.data());
    Send(l, gl::kFfLightAtt, Form::k4fv, GLsizei(kLightCount), att.data());
    Send(l, gl::kFfLightSpot, Form::k3fv, GLsizei(kLightCount), spot.data());
    Send(l, gl::kFfLightSpecular, Form::k4fv, GLsizei(kLightCount), specular.data());
    Send(l, gl::kFfMatSpecular, Form::k4fv, 1, m.specular);
    Send1f(l, gl::kFfMatPower, m.power);
    Send1i(l, gl::kFfSpecular, k_.GetRenderState(rs::kSpecularEnable) != 0 ? 1 : 0);
    // Worked out from the view matrix at each draw, since the contract sets no camera position as
    // such. Send leaves it out while the view stays the same.
    const std::array<float, 3> eye = EyeOf(k_.transforms_[1].data());
    Send(l, gl::kFfEye, Form::k3fv, 1, eye.data());
  }
  // The camera's world position: the point the view matrix (row vectors)
  // takes to the origin. A view that cannot be inverted puts it at the origin.
  static std::array<float, 3> EyeOf(const float* v) {
    const float a = v[0], b = v[1], c = v[2], d = v[4], e = v[5], f = v[6], g = v[8], h = v[9],
                i = v[10];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // Written as a negated comparison so that a determinant that is not a number also ends here; a
    // plain "less than" would let it through to the divisions.
    if (!(std::fabs(det) > 1e-20f)) return {0, 0, 0};
    // eye = -t * inverse(R), with R the upper 3x3 and t the translation row.
    const float inv[9] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                          (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                          (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    const float t[3] = {v[12], v[13], v[14]};
    std::array<float, 3> eye{};
    // A view with no rotation and a translation of (0, 0, 5) has the identity as its inverse, so
    // the eye comes out at (0, 0, -5), which the view takes to the origin.
    for (int col = 0; col < 3; ++col)
      eye[col] = -(t[0] * inv[col] + t[1] * inv[3 + col] + t[2] * inv[6 + col]);
    return eye;
  }
  // Row by column, both stored row after row. `out` must be neither of the inputs, as it is
  // written while they are still being read.
  static void Multiply(const float* a, const float* b, float* out) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
        out[r * 4 + c] = sum;
      }
  }
  struct Object {
    GLuint name = 0;
    // The kind for which DeleteObject has nothing to delete.
    Kind kind = Kind::kDeclaration;
  };
  GLuint Name(Handle h) const {
    auto it = names_.find(h);
    // 0 for handle 0 or an unknown one, which GL takes as "none" in the bind and attach calls this
    // is used in.
    return it == names_.end() ? 0 : it->second.name;
  }

  // Declared first because the constructor's body asks it for states and handles as soon as the GL
  // objects exist.
  keep::Keeper k_;
  std::function<void()> show_;
  std::map<Handle, Object> names_;
  std::map<Handle, gl::ProgramInfo> programs_;
  // By vertex and pixel program, and the primitive kind a wrapping geometry
  // stage takes (none without one).
  std::map<std::tuple<Handle, Handle, WrapKind>, Linked> linked_;
  AppliedStates applied_;
  bool statesApplied_ = false;
  std::array<std::array<uint32_t, 4>, kGlKeyCount> sent_{};
  std::bitset<kGlKeyCount> known_;
  // The list the vertex array was last set from, and the one being built for the draw at hand;
  // BindVertices swaps them.
  std::vector<BoundElement> bound_, binding_;
  uint32_t attributesOn_ = 0;  // the vertex array's enabled attributes
  bool verticesBound_ = false;
  std::array<GLuint, kSamplerCount> samplerObjects_{};
  bool targetsDirty_ = true;
  GLuint vao_ = 0, drawFbo_ = 0, readFbo_ = 0, blitFbo_ = 0, scratch_ = 0;
};

// One adapter over one context, which comes either from a window or from EGL without one. A
// factory below makes the object and calls exactly one of OpenWindow, AdoptWindow and Open; the
// rest needs that to have worked. Its devices delete their GL objects through this context, so
// they must be gone before it is.
class GlSystem final : public System {
 public:
  explicit GlSystem(Profile profile = Profile::kShaderModel3) : profile_(profile) {}
  ~GlSystem() override {
    if (window_) {
      // The context was made here in either case, but the window is destroyed only when OpenWindow
      // created it; an adopted one goes on belonging to whoever made it.
      SDL_GL_DeleteContext(windowContext_);
      if (ownsWindow_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
      }
    }
    if (display_ != EGL_NO_DISPLAY) {
      // A context that is still current is not really destroyed until it is let go, so that comes
      // first. The tests let this also clean up after an Open that stopped half way.
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
      if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
      eglTerminate(display_);
    }
  }
  // A window through SDL (its offscreen driver where there is no display).
  bool OpenWindow(const std::string& title, uint32_t width, uint32_t height, std::string* why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *why = std::string("no video: ") + SDL_GetError();
      return false;
    }
    // SDL reads these when the window and its context are made, so setting them later would have
    // no effect.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               int(width), int(height), SDL_WINDOW_OPENGL);
    if (window_) windowContext_ = SDL_GL_CreateContext(window_);
    if (!window_ || !windowContext_) {
      *why = std::string("no OpenGL 3.3 core window: ") + SDL_GetError();
      // Everything is undone here, and `window_` becomes null so that the destructor does not undo
      // it again. The message is taken before that, as further SDL calls could replace it.
      if (window_) SDL_DestroyWindow(window_);
      window_ = nullptr;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    ownsWindow_ = true;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // A null name would be undefined behaviour in the string, hence the stand-by text. The
    // question needs a current context, which creating one has just provided.
    renderer_ = renderer ? renderer : "OpenGL";
    return true;
  }
  // Draws into a window someone else made and keeps.
  bool AdoptWindow(SDL_Window* window, std::string* why) {
    window_ = window;
    windowContext_ = SDL_GL_CreateContext(window_);
    if (!windowContext_) {
      *why = std::string("no OpenGL 3.3 core context in the window: ") + SDL_GetError();
      // Forgets the window without destroying it, as it is the caller's.
      window_ = nullptr;
      return false;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = renderer ? renderer : "OpenGL";
    return true;
  }
  bool Open(std::string* why) {
    // The surfaceless platform needs no display server, so it is tried first. The function is an
    // extension and may be missing, in which case, or if it yields nothing, the default display is
    // used.
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getDisplay)
      display_ = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY) display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
      // Cleared also when a display was found but did not start, so that the destructor does not
      // shut down something that never ran.
      display_ = EGL_NO_DISPLAY;
      *why = "no EGL display";
      return false;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    // The call can succeed and still find no configuration, so the number is checked as well.
    if (!eglChooseConfig(display_, configAttribs, &config, 1, &configs) || configs < 1) {
      *why = "no EGL configuration for OpenGL";
      return false;
    }
    // Only there to make the context current: drawing goes to the device's own framebuffer
    // objects, so its size does not matter.
    const EGLint pbuffer[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, pbuffer);
    // EGL makes OpenGL ES contexts unless told otherwise, so this must come before the context is
    // created.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
    // On failure the members keep what was made, and the destructor releases it when the factory
    // drops the object.
    if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, surface_, surface_, context_)) {
      *why = "no OpenGL 3.3 core context";
      return false;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = renderer ? renderer : "OpenGL";
    return true;
  }

  const char* Name() const override { return "opengl"; }
  uint32_t AdapterCount() const override { return 1; }
  Result GetAdapterInfo(uint32_t adapter, AdapterInfo* out) const override {
    if (adapter != 0 || !out) return Result::kInvalidCall;
    out->description = renderer_;
    return Result::kOk;
  }
  uint32_t ModeCount(uint32_t adapter, Format format) const override {
    // Two formats have modes, both 32-bit; any other adapter or format has none, and GetMode then
    // passes a count of 0 on.
    return adapter == 0 && (format == fmt::kX8R8G8B8 || format == fmt::kA8R8G8B8)
               ? keep::kOffscreenModeCount
               : 0;
  }
  Result GetMode(uint32_t adapter, Format format, uint32_t index, DisplayMode* out) const override {
    return keep::OffscreenMode(ModeCount(adapter, format), format, index, out);
  }
  Result CurrentMode(uint32_t adapter, DisplayMode* out) const override {
    return keep::OffscreenDesktop(adapter, out);
  }
  Result GetDeviceCaps(uint32_t adapter, DeviceKind kind, Caps* out) const override {
    // Drawing in software is not offered, so each kind but hardware is refused, as it is in
    // CreateDevice.
    if (adapter != 0 || !out || kind != DeviceKind::kHardware) return Result::kNotAvailable;
    *out = DeviceCaps();
    return Result::kOk;
  }
  Result CheckFormat(uint32_t adapter, DeviceKind, Format, ResourceKind what,
                     Format format) const override {
    if (adapter != 0) return Result::kInvalidCall;
    GlFormat gf;
    switch (what) {
      case ResourceKind::kTexture:
      case ResourceKind::kCubeTexture:
        if (!FormatOf(format, &gf)) return Result::kNotAvailable;
        // FormatOf knows the compressed formats whether or not the context can take them, so the
        // extension decides. GlCaps asks GL, which needs this system's context to be current.
        return !gf.compressed || GlCaps().compressedTextures ? Result::kOk : Result::kNotAvailable;
      case ResourceKind::kRenderTarget:
        return FormatOf(format, &gf) && !gf.compressed ? Result::kOk : Result::kNotAvailable;
      case ResourceKind::kDepthStencil:
        return DepthInternal(format) ? Result::kOk : Result::kNotAvailable;
      case ResourceKind::kVertexData:
        return Result::kOk;
    }
    return Result::kNotAvailable;
  }
  Result CheckDepthStencilMatch(uint32_t adapter, DeviceKind, Format, Format,
                                Format depth) const override {
    if (adapter != 0) return Result::kInvalidCall;
    return DepthInternal(depth) ? Result::kOk : Result::kNotAvailable;
  }
  Result CreateDevice(uint32_t adapter, DeviceKind kind, VertexProcessing processing,
                      const PresentParams& params, std::unique_ptr<Device>* out) override {
    if (adapter != 0 || !out) return Result::kInvalidCall;
    if (kind != DeviceKind::kHardware) return Result::kNotAvailable;
    // Lets a run pretend the device could not be made; it is asked after the argument checks and
    // before any context is touched.
    if (TakeFault(Fault::kGpuOutOfMemory)) return Result::kOutOfMemory;
    std::function<void()> show;
    if (window_) {
      // The caps query and the device's constructor both call GL, so the context has to be current
      // before the device is made.
      SDL_GL_MakeCurrent(window_, windowContext_);
      // The interval belongs to the current context, so this follows the call above. Any interval
      // other than 0 waits for one screen refresh.
      SDL_GL_SetSwapInterval(params.presentInterval ? 1 : 0);
      // Keeps the window by value and nothing of this object. Without a window `show` stays empty,
      // and Present then leaves out the copy to the screen.
      show = [window = window_] { SDL_GL_SwapWindow(window); };
    } else {
      eglMakeCurrent(display_, surface_, surface_, context_);
    }
    *out = std::make_unique<GlDevice>(DeviceCaps(), processing, params, std::move(show));
    return Result::kOk;
  }

 private:
  // What this system's devices report: the context's own, or a
  // shader-model-2 adapter's limits over them.
  Caps DeviceCaps() const {
    return profile_ == Profile::kShaderModel2 ? keep::ShaderModel2Limits(GlCaps()) : GlCaps();
  }

  Profile profile_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext windowContext_ = nullptr;
  bool ownsWindow_ = false;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
  std::string renderer_;
};

}  // namespace

namespace gl {

std::unique_ptr<System> CreateGlSystem(std::string* why, Profile profile) {
  if (profile != Profile::kShaderModel3 && profile != Profile::kShaderModel2) {
    if (why) *why = std::string("no OpenGL device of the profile ") + ProfileName(profile);
    return nullptr;
  }
  // Collected in a local, so a caller may pass a null `why`. On failure the object is dropped on
  // return, and its destructor closes what had been opened.
  std::string reason;
  auto system = std::make_unique<GlSystem>(profile);
  if (!system->Open(&reason)) {
    if (why) *why = reason;
    return nullptr;
  }
  return system;
}

std::unique_ptr<System> CreateGlWindowSystem(const std::string& title, uint32_t width,
                                             uint32_t height, std::string* why) {
  std::string reason;
  auto system = std::make_unique<GlSystem>();
  if (!system->OpenWindow(title, width, height, &reason)) {
    if (why) *why = reason;
    return nullptr;
  }
  return system;
}

std::unique_ptr<System> CreateGlSystemOnWindow(std::string* why) {
  // The reason if there is no window at all; AdoptWindow writes its own over it when the context
  // fails.
  std::string reason = "no SDL window is open";
  auto system = std::make_unique<GlSystem>();
  SDL_Window* window = gl::OpenSdlWindow();
  if (!window || !system->AdoptWindow(window, &reason)) {
    if (why) *why = reason;
    return nullptr;
  }
  return system;
}

uint64_t GlCallCount() { return glCallCount; }

}  // namespace gl
}  // namespace plat::gpu

#else

namespace plat::gpu::gl {

// With the back end left out of the build the same functions still exist, so callers link
// unchanged and learn from a null result that there is no GL here.
std::unique_ptr<System> CreateGlSystem(std::string* why, Profile) {
  if (why) *why = "this build has no OpenGL back end";
  return nullptr;
}

std::unique_ptr<System> CreateGlWindowSystem(const std::string&, uint32_t, uint32_t,
                                             std::string* why) {
  if (why) *why = "this build has no OpenGL back end";
  return nullptr;
}

std::unique_ptr<System> CreateGlSystemOnWindow(std::string* why) {
  if (why) *why = "this build has no OpenGL back end";
  return nullptr;
}

uint64_t GlCallCount() { return 0; }

}  // namespace plat::gpu::gl

#endif
