// The second renderer's run-time on OpenGL. Each object holds the checked
// object of the recording run-time (its checks and kept bytes) and its own
// GL object: the kept bytes go to GL at creation, unmap, update and copy, and
// what GL drew into a target is read back before a copy takes it. Textures
// keep the contract's top-first rows in GL's row order, so the window's
// present turns the back buffer over.
#include "platform/gpu_gl/back_end.h"

#if GAME_GPU_GL

// glcorearb.h declares its functions as plain prototypes only when this is set before the include.
// Without it the direct gl* calls below would have no declarations.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/gpu_gl/gl_blend.h"
#include "platform/gpu_gl/hlsl4.h"
#include "platform/gpu_runtime_checked.h"
#include "platform/log.h"

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
// The core header carries no S3TC names because they come from an extension, so they are supplied
// here when absent. Whether the driver really takes them is asked at run time in Context::Ready
// and applied by GlSupport.
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
#ifndef GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT
// The sRGB variants are guarded apart from the plain ones, since a header may define one group and
// not the other.
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT 0x8C4D
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT 0x8C4E
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT 0x8C4F
#endif

namespace plat::gpu::rt {
namespace {

// --- Formats -----------------------------------------------------------------------------------

enum class Family : uint8_t { kNone, kColour, kSnorm, kInteger, kCompressed, kDepth };
// `internal` is how GL stores the texels; `format` and `type` describe the bytes handed over or
// read back. Compressed entries leave the last two at zero because their calls take the internal
// format and a byte count instead. A default-constructed value has family kNone, which callers
// read as "GL cannot do this".
struct GlFormat {
  GLenum internal = 0, format = 0, type = 0;
  Family family = Family::kNone;
  bool alphaOnly = false;  // one channel seen as alpha
};

// The one table from the run-time's format numbers to GL, used for storage, transfers, vertex
// attributes and support queries alike. The client layout in each row must match the kept bytes
// exactly, as they are passed to GL without conversion. A new row also makes the format pass
// GlSupport, so add one only when uploads and read-backs of it work.
GlFormat FormatOf(Format f) {
  using F = Family;
  switch (f) {
    case 1:  // typeless resources take their family's first typed layout
    case 2:
      return {GL_RGBA32F, GL_RGBA, GL_FLOAT, F::kColour};
    case 3:
      return {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, F::kInteger};
    case 4:
      return {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, F::kInteger};
    case 5:
    case 6:
      return {GL_RGB32F, GL_RGB, GL_FLOAT, F::kColour};
    case 7:
      return {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, F::kInteger};
    case 8:
      return {GL_RGB32I, GL_RGB_INTEGER, GL_INT, F::kInteger};
    case 9:
    case 10:
      return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, F::kColour};
    case 11:
      return {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, F::kColour};
    case 12:
      return {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, F::kInteger};
    case 13:
      return {GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, F::kSnorm};
    case 14:
      return {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, F::kInteger};
    case 15:
    case 16:
      return {GL_RG32F, GL_RG, GL_FLOAT, F::kColour};
    case 17:
      return {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, F::kInteger};
    case 18:
      return {GL_RG32I, GL_RG_INTEGER, GL_INT, F::kInteger};
    case 20:
      return {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, F::kDepth};
    case 23:
    case 24:
      // In a _REV packed type the first component sits in the lowest bits, so red takes bits 0 to
      // 9 and alpha the top two.
      return {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, F::kColour};
    case 25:
      return {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, F::kInteger};
    case 26:
      return {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, F::kColour};
    case 27:
    case 28:
      return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, F::kColour};
    case 29:
      return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, F::kColour};
    case 30:
      return {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, F::kInteger};
    case 31:
      return {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, F::kSnorm};
    case 32:
      return {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, F::kInteger};
    case 33:
    case 34:
      return {GL_RG16F, GL_RG, GL_HALF_FLOAT, F::kColour};
    case 35:
      return {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, F::kColour};
    case 36:
      return {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, F::kInteger};
    case 37:
      return {GL_RG16_SNORM, GL_RG, GL_SHORT, F::kSnorm};
    case 38:
      return {GL_RG16I, GL_RG_INTEGER, GL_SHORT, F::kInteger};
    case 40:
      return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, F::kDepth};
    case 39:
    case 41:
      return {GL_R32F, GL_RED, GL_FLOAT, F::kColour};
    case 42:
      return {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, F::kInteger};
    case 43:
      return {GL_R32I, GL_RED_INTEGER, GL_INT, F::kInteger};
    case 45:
      return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, F::kDepth};
    case 48:
    case 49:
      return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, F::kColour};
    case 50:
      return {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, F::kInteger};
    case 51:
      return {GL_RG8_SNORM, GL_RG, GL_BYTE, F::kSnorm};
    case 52:
      return {GL_RG8I, GL_RG_INTEGER, GL_BYTE, F::kInteger};
    case 54:
      return {GL_R16F, GL_RED, GL_HALF_FLOAT, F::kColour};
    case 55:
      return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, F::kDepth};
    case 53:
    case 56:
      return {GL_R16, GL_RED, GL_UNSIGNED_SHORT, F::kColour};
    case 57:
      return {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, F::kInteger};
    case 58:
      return {GL_R16_SNORM, GL_RED, GL_SHORT, F::kSnorm};
    case 59:
      return {GL_R16I, GL_RED_INTEGER, GL_SHORT, F::kInteger};
    case 60:
    case 61:
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, F::kColour};
    case 62:
      return {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, F::kInteger};
    case 63:
      return {GL_R8_SNORM, GL_RED, GL_BYTE, F::kSnorm};
    case 64:
      return {GL_R8I, GL_RED_INTEGER, GL_BYTE, F::kInteger};
    case 65:
      // Stored as a single red channel; the flag makes the GlTexture constructor swizzle it so
      // programs read (0, 0, 0, value).
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, F::kColour, true};
    case 67:
      return {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, F::kColour};
    case 70:
    case 71:
      // With no client format or type, AttributeOf falls to its default case for compressed
      // formats and they cannot be used as vertex elements.
      return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, F::kCompressed};
    case 72:
      return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0, F::kCompressed};
    case 73:
    case 74:
      return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, F::kCompressed};
    case 75:
      return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, F::kCompressed};
    case 76:
    case 77:
      return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, F::kCompressed};
    case 78:
      return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, F::kCompressed};
    case 79:
    case 80:
      return {GL_COMPRESSED_RED_RGTC1, 0, 0, F::kCompressed};
    case 81:
      return {GL_COMPRESSED_SIGNED_RED_RGTC1, 0, 0, F::kCompressed};
    case 82:
    case 83:
      return {GL_COMPRESSED_RG_RGTC2, 0, 0, F::kCompressed};
    case 84:
      return {GL_COMPRESSED_SIGNED_RG_RGTC2, 0, 0, F::kCompressed};
    default:
      // An unlisted number gives family kNone, so GlSupport reports no bits and CreateTexture2D
      // refuses it before a GL object is made.
      return {};
  }
}

// These are the two formats FormatOf gives a combined depth-stencil layout. The attachment point
// and the stencil clear both depend on this answer, so a new combined format must be added in both
// places.
bool HasStencil(Format f) { return f == 20 || f == 45; }

// --- The context ---------------------------------------------------------------------------------

// The one context of the process: the open SDL window's, else offscreen EGL.
class Context {
 public:
  // Runs when the last object sharing the context goes. The window path deletes the context alone,
  // since the window belongs to SDL's owner. The EGL path first makes nothing current, because EGL
  // puts off destroying a context that is still current.
  ~Context() {
    if (window_) {
      SDL_GL_DeleteContext(windowContext_);
    }
    if (display_ != EGL_NO_DISPLAY) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
      if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
      // Not terminated: the first renderer's device may share the display.
    }
  }
  // Tries the open SDL window first and falls through to offscreen EGL when there is no window or
  // SDL cannot make a context on it. `why` must not be null, as the failure paths write it
  // directly. A failure may leave some EGL handles set; the destructor releases those that were
  // made.
  bool Open(std::string* why) {
    if (SDL_Window* window = gl::OpenSdlWindow()) {
      windowContext_ = SDL_GL_CreateContext(window);
      if (windowContext_) {
        window_ = window;
        return Ready();
      }
    }
    // The platform call is an extension entry point, so it is looked up by name and may be
    // missing. The default display is then tried, as it is when the surfaceless platform gives
    // none.
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getDisplay)
      display_ = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY) display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
      // Cleared so the destructor does not touch a display that was not initialised.
      display_ = EGL_NO_DISPLAY;
      *why = "no EGL display";
      return false;
    }
    // Asks for desktop OpenGL as well as pbuffer support; without EGL_OPENGL_BIT, EGL could answer
    // with a configuration that serves OpenGL ES alone.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(display_, configAttribs, &config, 1, &configs) || configs < 1) {
      *why = "no EGL configuration for OpenGL";
      return false;
    }
    // A small surface to make the context current with. Its size does not limit drawing, which
    // goes to framebuffer objects with their own textures.
    const EGLint pbuffer[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, pbuffer);
    // EGL's default client API is OpenGL ES, so desktop OpenGL has to be bound before
    // eglCreateContext for the version and profile attributes to mean 3.3 core.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
    if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, surface_, surface_, context_)) {
      *why = "no OpenGL 3.3 core context";
      return false;
    }
    return Ready();
  }
  // Other OpenGL users in the process (the first renderer's device) have
  // their own contexts: every entry point makes this one current first.
  void MakeCurrent() const {
    // The current context is asked for first, so calling this at the head of each operation costs
    // little when nothing else has switched. Exactly one of the two paths is in use: window_ is
    // set only after SDL made its context.
    if (window_) {
      if (SDL_GL_GetCurrentContext() != windowContext_) SDL_GL_MakeCurrent(window_, windowContext_);
    } else if (eglGetCurrentContext() != context_) {
      eglMakeCurrent(display_, surface_, surface_, context_);
    }
  }
  // Null offscreen. The swap chain and factory use this to decide whether there is something to
  // show on.
  SDL_Window* window() const { return window_; }
  const std::string& renderer() const { return renderer_; }
  bool compressed() const { return s3tc_; }
  GLint maxSamples() const { return maxSamples_; }
  GLint maxSize() const { return maxSize_; }

 private:
  // Reads the context's limits once and makes its shared framebuffers. The new context must
  // already be current: SDL_GL_CreateContext leaves it so, and Open calls eglMakeCurrent before
  // coming here.
  bool Ready() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = renderer ? renderer : "OpenGL";
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    // A core profile has no single extension string, so the names are fetched one by one.
    // Comparing whole names avoids matching a longer extension that begins the same way.
    for (GLint i = 0; i < extensions; ++i) {
      const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
      if (e && std::strcmp(e, "GL_EXT_texture_compression_s3tc") == 0) s3tc_ = true;
    }
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize_);
    glGenFramebuffers(1, &readFbo_);
    glGenFramebuffers(1, &drawFbo_);
    return true;
  }

 public:
  // Framebuffers belonging to the context rather than to a device, so a swap chain can attach its
  // back buffer for reading without disturbing the device's cached attachments.
  GLuint readFbo_ = 0, drawFbo_ = 0;

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext windowContext_ = nullptr;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
  std::string renderer_;
  bool s3tc_ = false;
  GLint maxSamples_ = 1, maxSize_ = 0;
};
using ContextPtr = std::shared_ptr<Context>;

// What this context can do with a format: the checked run-time's bits, less
// what GL lacks.
uint32_t GlSupport(const Context& context, Format f, uint32_t checkedBits) {
  // Starts from what the checked run-time allows and removes bits, so it cannot offer more than
  // those checks accept. Zero means unsupported, which happens for formats missing from FormatOf
  // and for compressed ones on a context without S3TC.
  const GlFormat g = FormatOf(f);
  if (g.family == Family::kNone) return 0;
  if (g.family == Family::kCompressed && !context.compressed()) return 0;
  uint32_t bits = checkedBits;
  // OpenGL 3.3 does not require signed normalised formats to be renderable, so they stay usable
  // for sampling but are not offered as targets.
  if (g.family == Family::kSnorm)
    bits &= ~(support::kRenderTarget | support::kBlendable | support::kMultisampleRenderTarget);
  if (context.maxSamples() < 2) bits &= ~support::kMultisampleRenderTarget;
  return bits;
}

// --- Resources -----------------------------------------------------------------------------------

class GlBuffer final : public Buffer {
 public:
  // Needs the context current, which CreateBuffer sees to. The GL buffer has a name but no storage
  // until Upload runs.
  GlBuffer(ContextPtr context, std::shared_ptr<Buffer> inner)
      : context_(std::move(context)), inner(std::move(inner)) {
    glGenBuffers(1, &name);
  }
  // The last reference can be dropped at any moment, perhaps while another context is current, so
  // this one is made current before the name is deleted. context_ keeps the context alive until
  // then.
  ~GlBuffer() override {
    context_->MakeCurrent();
    glDeleteBuffers(1, &name);
  }
  BufferDesc GetDesc() const override { return inner->GetDesc(); }
  // The kept bytes become the GL buffer's.
  void Upload() {
    // Sends the whole buffer each time, even after a small change. glBufferData gives the name
    // fresh storage, so draws already queued keep reading the old contents. The copy-write binding
    // point is used because it belongs to no vertex array and feeds no draw.
    size_t size = 0;
    const uint8_t* bytes = checked::Bytes(*inner, 0, nullptr, &size);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(size), bytes,
                 inner->GetDesc().usage == Usage::kDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  }

  ContextPtr context_;
  std::shared_ptr<Buffer> inner;
  GLuint name = 0;
};

class GlTexture final : public Texture2D {
 public:
  // Picks the GL target from the description and reserves storage for each level; no kept bytes
  // are sent until Upload. The context must be current. A cube flag counts only with exactly 6
  // slices and one sample: 12 slices with that flag become a plain 2D array.
  GlTexture(ContextPtr context, std::shared_ptr<Texture2D> inner)
      : context_(std::move(context)), inner(std::move(inner)) {
    // The parameter has the same name as the member and has been moved from, so the member is
    // reached through `this`.
    const Texture2DDesc d = this->inner->GetDesc();
    gl = FormatOf(d.format);
    const bool ms = d.sample.count > 1;
    cube = (d.miscFlags & misc::kTextureCube) && d.arraySize == 6 && !ms;
    target = ms ? (d.arraySize > 1 ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_MULTISAMPLE)
             : cube            ? GL_TEXTURE_CUBE_MAP
             : d.arraySize > 1 ? GL_TEXTURE_2D_ARRAY
                               : GL_TEXTURE_2D;
    // Staging textures only move bytes: GL never sees them.
    if (d.usage == Usage::kStaging) return;
    // From here on a non-zero name means GL has this texture. Upload, DrawnByGl, the views and the
    // target binding test it, which is how staging textures pass through them without effect.
    glGenTextures(1, &name);
    glBindTexture(target, name);
    if (ms) {
      // Multisampled textures have a single level and take no filter or level parameters, so this
      // branch sets none. Fixed sample locations are asked for in both calls so that attachments
      // used together agree on them.
      if (target == GL_TEXTURE_2D_MULTISAMPLE)
        glTexImage2DMultisample(target, GLsizei(d.sample.count), gl.internal, GLsizei(d.width),
                                GLsizei(d.height), GL_TRUE);
      else
        glTexImage3DMultisample(target, GLsizei(d.sample.count), gl.internal, GLsizei(d.width),
                                GLsizei(d.height), GLsizei(d.arraySize), GL_TRUE);
    } else {
      // GL's default top level is 1000, and a texture whose chain stops short of it would count as
      // incomplete when sampled with mipmaps. With one level the range is 0 to 0.
      glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
      glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(d.mipLevels) - 1);
      if (gl.alphaOnly) {
        // Reads of red, green and blue give zero and alpha gives the stored channel.
        const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
      }
      // Storage is made for each level now because uploads later use the Sub calls, which need it
      // to exist. Sizes halve, rounding down, and stop at 1: 20 by 5 gives 10 by 2, 5 by 1 and 2
      // by 1.
      for (uint32_t level = 0; level < d.mipLevels; ++level) {
        const GLsizei w = GLsizei(std::max(1u, d.width >> level));
        const GLsizei h = GLsizei(std::max(1u, d.height >> level));
        Allocate(level, w, h, GLsizei(d.arraySize));
      }
    }
    glBindTexture(target, 0);
  }
  ~GlTexture() override {
    if (!name) return;
    context_->MakeCurrent();
    glDeleteTextures(1, &name);
  }
  Texture2DDesc GetDesc() const override { return inner->GetDesc(); }

  // Sends one subresource's kept bytes to GL.
  void Upload(uint32_t sub) {
    const Texture2DDesc d = inner->GetDesc();
    // Multisampled textures cannot be filled by these calls and depth contents are not sent from
    // the kept bytes; both return without error, so callers need no test of their own.
    if (!name || d.sample.count > 1 || gl.family == Family::kDepth) return;
    size_t size = 0;
    const uint8_t* bytes = checked::Bytes(*inner, sub, nullptr, &size);
    if (!bytes) return;
    // Subresources run through the levels of one slice before the next slice. With 3 levels,
    // subresource 5 is level 2 of slice 1.
    const uint32_t level = sub % d.mipLevels, slice = sub / d.mipLevels;
    const GLsizei w = GLsizei(std::max(1u, d.width >> level));
    const GLsizei h = GLsizei(std::max(1u, d.height >> level));
    glBindTexture(target, name);
    // The kept rows lie one after another without padding. GL's default alignment of 4 would
    // expect a row of three one-byte texels to take 4 bytes and would shift each later row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (target == GL_TEXTURE_2D_ARRAY) {
      if (gl.family == Family::kCompressed)
        glCompressedTexSubImage3D(target, GLint(level), 0, 0, GLint(slice), w, h, 1, gl.internal,
                                  GLsizei(size), bytes);
      else
        glTexSubImage3D(target, GLint(level), 0, 0, GLint(slice), w, h, 1, gl.format, gl.type,
                        bytes);
    } else {
      // The six face enums are consecutive, so the slice number is added to the first. For an
      // ordinary 2D texture the target itself is used and slice is 0.
      const GLenum face = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice : target;
      if (gl.family == Family::kCompressed)
        glCompressedTexSubImage2D(face, GLint(level), 0, 0, w, h, gl.internal, GLsizei(size),
                                  bytes);
      else
        glTexSubImage2D(face, GLint(level), 0, 0, w, h, gl.format, gl.type, bytes);
    }
    glBindTexture(target, 0);
  }
  // Used when all the kept bytes may have changed: after creation with initial data and after a
  // whole-resource copy.
  void UploadAll() {
    for (uint32_t sub = 0; sub < checked::SubresourceCount(*inner); ++sub) Upload(sub);
  }
  // Whether GL may hold pixels the kept bytes lack (it drew into them).
  bool DrawnByGl() const {
    // Judged by the bind flags, not by whether a draw took place, so a target that was not drawn
    // into is read back too. That costs time but cannot miss pixels.
    return name && (inner->GetDesc().bindFlags & (bind::kRenderTarget | bind::kDepthStencil));
  }
  // Reads what GL holds back into the kept bytes (single-sampled only).
  void ReadBack() {
    // Brings the kept bytes up to date before the checked run-time copies or updates them. GL must
    // finish the queued drawing into the texture first, so this is slow. Multisampled targets are
    // left as they are because their samples cannot be read this way.
    const Texture2DDesc d = inner->GetDesc();
    if (!DrawnByGl() || d.sample.count > 1) return;
    glBindTexture(target, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    std::vector<uint8_t> all;
    for (uint32_t sub = 0; sub < checked::SubresourceCount(*inner); ++sub) {
      size_t size = 0;
      uint8_t* bytes = checked::Bytes(*inner, sub, nullptr, &size);
      const uint32_t level = sub % d.mipLevels, slice = sub / d.mipLevels;
      if (target == GL_TEXTURE_2D_ARRAY) {
        // GL hands out every slice of a level at once.
        if (slice == 0 || all.size() != size * d.arraySize) {
          all.assign(size * d.arraySize, 0);
          ReadLevel(target, level, all.data(), all.size());
        }
        std::memcpy(bytes, all.data() + size * slice, size);
      } else {
        ReadLevel(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice : target, level, bytes, size);
      }
      // Needed in this direction alone, since Upload skips depth textures and so does not send the
      // words back.
      if (d.format == 45) {
        // GL keeps depth in the high 24 bits, the run-time in the low ones.
        for (size_t i = 0; i + 4 <= size; i += 4) {
          // Rotates the word right by 8 bits. Full depth with stencil 1 comes from GL as
          // 0xFFFFFF01 and is kept as 0x01FFFFFF. The bytes go through memcpy because the array
          // promises no alignment for a 32-bit read.
          uint32_t v;
          std::memcpy(&v, bytes + i, 4);
          v = (v >> 8) | (v << 24);
          std::memcpy(bytes + i, &v, 4);
        }
      }
    }
    glBindTexture(target, 0);
  }

  ContextPtr context_;
  std::shared_ptr<Texture2D> inner;
  GlFormat gl;
  GLenum target = GL_TEXTURE_2D;
  GLuint name = 0;
  bool cube = false;

 private:
  // Makes storage for one level across its slices or faces. `slices` counts for array textures; a
  // cube makes its six faces one call at a time.
  void Allocate(uint32_t level, GLsizei w, GLsizei h, GLsizei slices) {
    const Texture2DDesc d = inner->GetDesc();
    if (gl.family == Family::kCompressed) {
      // Compressed levels are counted in 4 by 4 blocks, rounded up: a 5 by 5 level needs 2 by 2
      // blocks, and a 1 by 1 level still needs a whole one. The byte count must be exact or GL
      // rejects the call.
      const GLsizei size =
          GLsizei((uint32_t(w) + 3) / 4 * ((uint32_t(h) + 3) / 4) * FormatBlockBytes(d.format));
      std::vector<uint8_t> zero(size_t(size) * size_t(slices));
      if (target == GL_TEXTURE_2D_ARRAY)
        glCompressedTexImage3D(target, GLint(level), gl.internal, w, h, slices, 0,
                               GLsizei(zero.size()), zero.data());
      else
        for (GLsizei face = 0; face < (cube ? 6 : 1); ++face)
          glCompressedTexImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face) : target,
                                 GLint(level), gl.internal, w, h, 0, size, zero.data());
      return;
    }
    if (target == GL_TEXTURE_2D_ARRAY) {
      // A null pointer reserves the storage without filling it.
      glTexImage3D(target, GLint(level), GLint(gl.internal), w, h, slices, 0, gl.format, gl.type,
                   nullptr);
      return;
    }
    for (GLsizei face = 0; face < (cube ? 6 : 1); ++face)
      glTexImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face) : target, GLint(level),
                   GLint(gl.internal), w, h, 0, gl.format, gl.type, nullptr);
  }
  // For an array target this writes all slices of the level, so `bytes` must have room for them
  // together. The caller sets the pack state and binds the texture first.
  void ReadLevel(GLenum face, uint32_t level, uint8_t* bytes, size_t size) {
    GLint have = 0;
    if (gl.family == Family::kCompressed) {
      // GL writes as many bytes as it holds whatever room there is, so the size is asked first and
      // a level too large for the buffer is left unread.
      glGetTexLevelParameteriv(face, GLint(level), GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &have);
      if (size_t(have) <= size) glGetCompressedTexImage(face, GLint(level), bytes);
      return;
    }
    glGetTexImage(face, GLint(level), gl.format, gl.type, bytes);
  }
};

// These casts give null for an object some other back end made. The device then passes the
// original on to the checked run-time, or passes none, and returns its answer.
GlBuffer* AsBuffer(Resource& r) { return dynamic_cast<GlBuffer*>(&r); }
GlTexture* AsTexture(Resource& r) { return dynamic_cast<GlTexture*>(&r); }
Resource* Inner(Resource& r) {
  if (GlBuffer* b = AsBuffer(r)) return b->inner.get();
  if (GlTexture* t = AsTexture(r)) return t->inner.get();
  return nullptr;
}

// --- Views ---------------------------------------------------------------------------------------

class GlView final : public View {
 public:
  // Makes one framebuffer for each slice of a target view. Views of buffers, staging textures and
  // shader resources leave with no framebuffers and `complete` still true. The framebuffers serve
  // the clears and prove the format can be drawn into; draws use the device's own one.
  GlView(ContextPtr context, std::shared_ptr<View> inner, std::shared_ptr<Resource> outer)
      : context_(std::move(context)), inner(std::move(inner)), outer_(std::move(outer)) {
    auto* texture = dynamic_cast<GlTexture*>(outer_.get());
    const ViewKind kind = this->inner->GetKind();
    if (!texture || !texture->name || kind == ViewKind::kShaderResource) return;
    const ViewDesc d = this->inner->GetDesc();
    const Texture2DDesc td = texture->GetDesc();
    // Render-target and depth-stencil views number their dimensions separately, so the constant to
    // compare with is chosen by kind.
    const bool array = d.dimension == (kind == ViewKind::kRenderTarget ? dim::kRtTexture2DArray
                                                                       : dim::kDsTexture2DArray) ||
                       d.dimension == (kind == ViewKind::kRenderTarget ? dim::kRtTexture2DMSArray
                                                                       : dim::kDsTexture2DMSArray);
    // A view that is not an array covers just slice 0. One with first slice 2 and size 3 makes
    // framebuffers for slices 2, 3 and 4.
    const uint32_t first = array ? d.firstArraySlice : 0;
    const uint32_t count = array ? d.arraySize : 1;
    // A multisampled texture has level 0 and no other, whatever the description holds.
    const GLint level = td.sample.count > 1 ? 0 : GLint(d.mostDetailedMip);
    const GLenum attachment = kind == ViewKind::kRenderTarget ? GL_COLOR_ATTACHMENT0
                              : HasStencil(td.format)         ? GL_DEPTH_STENCIL_ATTACHMENT
                                                              : GL_DEPTH_ATTACHMENT;
    for (uint32_t slice = first; slice < first + count; ++slice) {
      GLuint fbo = 0;
      glGenFramebuffers(1, &fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      if (texture->cube)
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice,
                               texture->name, level);
      else if (texture->target == GL_TEXTURE_2D_ARRAY ||
               texture->target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY)
        glFramebufferTextureLayer(GL_FRAMEBUFFER, attachment, texture->name, level, GLint(slice));
      else
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, texture->target, texture->name, level);
      if (kind == ViewKind::kRenderTarget) {
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
      } else {
        // A new framebuffer expects colour attachment 0 for drawing and reading. With depth alone
        // attached, OpenGL 3.3 would call that incomplete unless both are set to none.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
      }
      // One incomplete slice marks the whole view, and CreateView then refuses it.
      complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      fbos.push_back(fbo);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  ~GlView() override {
    if (fbos.empty()) return;
    context_->MakeCurrent();
    glDeleteFramebuffers(GLsizei(fbos.size()), fbos.data());
  }
  ViewKind GetKind() const override { return inner->GetKind(); }
  ViewDesc GetDesc() const override { return inner->GetDesc(); }
  // Gives back the GL-side resource, not the checked one inside it: the device casts this result
  // to GlTexture when it binds targets and textures.
  std::shared_ptr<Resource> GetResource() const override { return outer_; }

  ContextPtr context_;
  std::shared_ptr<View> inner;
  std::vector<GLuint> fbos;  // one a slice, for target views
  bool complete = true;

 private:
  std::shared_ptr<Resource> outer_;
};

// Null both for a null view and for one of another back end, so callers that accept null must tell
// the two apart themselves, as SetRenderTargets does.
const View* InnerView(const View* v) {
  auto* g = dynamic_cast<const GlView*>(v);
  return g ? g->inner.get() : nullptr;
}

// --- Programs ------------------------------------------------------------------------------------

GLuint CompileStage(GLenum kind, const std::string& text) {
  // Returns 0 after logging when GL refuses the text, and the shader name is released on that
  // path. The log is cut to the 1024-byte buffer.
  const GLuint shader = glCreateShader(kind);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    Log("gpu: a translated program does not compile: %s", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// What every linked program a shader is part of must forget when it goes.
struct ProgramTable;

// A checked shader with its decoded program, translated to GLSL lazily, as the text depends on
// which stages it is used with. The link to the program table is weak so that a shader can outlive
// its device; there is then no linked program left to forget.
class GlShader final : public Shader {
 public:
  GlShader(ContextPtr context, std::shared_ptr<Shader> inner, ProgramCode code,
           std::weak_ptr<ProgramTable> table, uint64_t id)
      : context_(std::move(context)),
        inner(std::move(inner)),
        code(std::move(code)),
        table_(std::move(table)),
        id(id) {}
  ~GlShader() override;
  ShaderStage GetStage() const override { return inner->GetStage(); }

  // The GL shader of one variant (its varyings' prefixes and whether it
  // fixes the clip position), translated on first use; 0 when it cannot be.
  struct Variant {
    GLuint shader = 0;
    gl::Model4Glsl info;
  };
  const Variant* Get(const std::string& in, const std::string& out, bool fixClip) {
    // Names one variant by its prefixes and the clip fix. A vertex program without a geometry
    // stage gives "|v_|f", and the pixel program that reads it gives "v_||".
    const std::string key = in + "|" + out + (fixClip ? "|f" : "|");
    auto it = variants_.find(key);
    // Failures are stored with shader 0, so a program that cannot be translated is logged once and
    // not tried again at each draw.
    if (it != variants_.end()) return it->second.shader ? &it->second : nullptr;
    Variant v;
    std::string errors;
    if (gl::TranslateModel4(code, in, out, fixClip, &v.info, &errors)) {
      const ShaderStage stage = GetStage();
      v.shader = CompileStage(stage == ShaderStage::kVertex     ? GL_VERTEX_SHADER
                              : stage == ShaderStage::kGeometry ? GL_GEOMETRY_SHADER
                                                                : GL_FRAGMENT_SHADER,
                              v.info.glsl);
    } else {
      Log("gpu: a program cannot be translated: %s", errors.c_str());
    }
    // Map nodes do not move, so the returned pointer stays good while this shader lives, even as
    // more variants are added.
    it = variants_.emplace(key, std::move(v)).first;
    return it->second.shader ? &it->second : nullptr;
  }

  ContextPtr context_;
  std::shared_ptr<Shader> inner;
  ProgramCode code;
  std::weak_ptr<ProgramTable> table_;
  uint64_t id;

 private:
  std::map<std::string, Variant> variants_;
};

// A vertex, geometry and pixel program linked, with where their constants
// and samplers are.
struct Linked {
  GLuint program = 0;
  // Each stage's blocks at their own binding: stage * 15 + register.
  struct Block {
    // `bytes` is the size of the block as GL sees it and `moves` says which ranges of the bound
    // constant buffer go where in it, because the two layouts can differ.
    uint32_t stage = 0, bindPoint = 0, binding = 0, bytes = 0;
    std::vector<gl::Model4Glsl::Move> moves;
  };
  std::vector<Block> blocks;
  struct Pair {
    // -1 means the linker dropped the sampler as unused; Prepare skips such a pair.
    GLint location = -1;
    uint32_t stage = 0, texture = 0, sampler = 0;
  };
  std::vector<Pair> pairs;
};
struct ProgramTable {
  ContextPtr context;
  // Keyed by vertex, geometry and pixel id in that order, with 0 for a stage not bound. This
  // differs from the order of the device's shaders_ array, where pixel is 1 and geometry is 2.
  std::map<std::tuple<uint64_t, uint64_t, uint64_t>, Linked> linked;
  // Drops each program the shader was part of, failed links included. The context must be current,
  // which GlShader's destructor ensures. erase hands back the next entry, so the loop advances by
  // itself only when nothing was removed.
  void Forget(uint64_t id) {
    for (auto it = linked.begin(); it != linked.end();) {
      const auto& [vs, gs, ps] = it->first;
      if (vs == id || gs == id || ps == id) {
        if (it->second.program) glDeleteProgram(it->second.program);
        it = linked.erase(it);
      } else {
        ++it;
      }
    }
  }
  // With no entries there is nothing to delete and the context is left alone.
  ~ProgramTable() {
    if (linked.empty()) return;
    context->MakeCurrent();
    for (auto& [key, l] : linked)
      if (l.program) glDeleteProgram(l.program);
  }
};

// Defined here because it needs the complete ProgramTable. The linked programs go first: GL keeps
// a deleted shader alive while a program still has it attached.
GlShader::~GlShader() {
  context_->MakeCurrent();
  if (auto table = table_.lock()) table->Forget(id);
  for (auto& [key, v] : variants_)
    if (v.shader) glDeleteShader(v.shader);
}

// --- Fixed state as GL takes it
// -------------------------------------------------------------------

// The run-time's further factors beside both back ends' own.
GLenum BlendOf(uint32_t b) {
  // Factors 16 to 19 read the pixel program's second colour output, and 14 and 15 the constant set
  // through glBlendColor.
  switch (b) {
    case 14:
      return GL_CONSTANT_COLOR;
    case 15:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    case 16:
      return GL_SRC1_COLOR;
    case 17:
      return GL_ONE_MINUS_SRC1_COLOR;
    case 18:
      return GL_SRC1_ALPHA;
    case 19:
      return GL_ONE_MINUS_SRC1_ALPHA;
    default:
      return gl::GlBlendFactor(b);
  }
}
// 1 NEVER to 8 ALWAYS run in GL's order.
GLenum CompareOf(uint32_t f) { return f >= 1 && f <= 8 ? GL_NEVER + (f - 1) : GL_ALWAYS; }
// Operations 4 and 5 stop at the ends of the range while 7 and 8 wrap round: on 8-bit stencil 255,
// the first kind stays at 255 and the second becomes 0. Any number not listed keeps the value.
GLenum StencilOpOf(uint32_t op) {
  switch (op) {
    case 2:
      return GL_ZERO;
    case 3:
      return GL_REPLACE;
    case 4:
      return GL_INCR;
    case 5:
      return GL_DECR;
    case 6:
      return GL_INVERT;
    case 7:
      return GL_INCR_WRAP;
    case 8:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}
// Modes 2 and 5 both become mirrored repeat, and numbers not listed clamp to the edge.
GLenum AddressOf(uint32_t a) {
  switch (a) {
    case 1:
      return GL_REPEAT;
    case 2:
    case 5:
      return GL_MIRRORED_REPEAT;
    case 4:
      return GL_CLAMP_TO_BORDER;
    default:
      return GL_CLAMP_TO_EDGE;
  }
}
// A topology not listed is drawn as a triangle list.
GLenum ModeOf(uint32_t t) {
  switch (t) {
    case topology::kPointList:
      return GL_POINTS;
    case topology::kLineList:
      return GL_LINES;
    case topology::kLineStrip:
      return GL_LINE_STRIP;
    case topology::kTriangleStrip:
      return GL_TRIANGLE_STRIP;
    default:
      return GL_TRIANGLES;
  }
}
// How a vertex element of a format reaches its attribute.
struct AttributeFormat {
  // BindInputs skips an element whose size is 0, so that is the way to say a format cannot feed an
  // attribute.
  GLint size = 0;  // 0: not a vertex format here
  GLenum type = 0;
  bool normalized = false, integer = false;
};
// Takes the component count from the format's client layout and the rest from its type and family.
// Format 6 gives three floats, format 28 four normalised bytes and format 30 four integer bytes.
AttributeFormat AttributeOf(Format f) {
  // GL accepts GL_BGRA in place of a component count to swap red and blue on fetch, and it demands
  // normalised values with it. These two numbers are absent from FormatOf, so they are answered
  // before it.
  if (f == 87 || f == 88) return {GL_BGRA, GL_UNSIGNED_BYTE, true, false};
  const GlFormat g = FormatOf(f);
  AttributeFormat a;
  switch (g.format) {
    case GL_RGBA:
    case GL_RGBA_INTEGER:
      a.size = 4;
      break;
    case GL_RGB:
    case GL_RGB_INTEGER:
      a.size = 3;
      break;
    case GL_RG:
    case GL_RG_INTEGER:
      a.size = 2;
      break;
    case GL_RED:
    case GL_RED_INTEGER:
      a.size = 1;
      break;
    default:
      return {};
  }
  a.type = g.type;
  // Packed, depth and compressed layouts are turned away, as the count and type found above do not
  // describe them as separate components.
  if (g.type == GL_UNSIGNED_INT_2_10_10_10_REV || g.type == GL_UNSIGNED_INT_10F_11F_11F_REV ||
      g.type == GL_UNSIGNED_INT_5_9_9_9_REV || g.family == Family::kDepth ||
      g.family == Family::kCompressed)
    return {};
  a.integer = g.family == Family::kInteger;
  // Whole numbers in a non-integer format are scaled on fetch, so an unsigned byte of 255 reads as
  // 1.0. Floats and halves are already the value, and integer formats must arrive unscaled.
  a.normalized = !a.integer && g.type != GL_FLOAT && g.type != GL_HALF_FLOAT;
  return a;
}

// --- The device ----------------------------------------------------------------------------------

class GlDevice final : public Device {
 public:
  // Each call goes to the checked device first and reaches GL, or the copies of the state kept
  // here, only when that succeeds. Bound state is merely recorded by the Set calls; Prepare sends
  // it at the next draw.
  GlDevice(ContextPtr context, DriverType type)
      : context_(std::move(context)),
        inner_(checked::CreateDevice(type)),
        programs_(std::make_shared<ProgramTable>()) {
    programs_->context = context_;
  }
  // Deletes what the device itself made. Linked programs go with programs_, whose destructor makes
  // the context current again for itself.
  ~GlDevice() override {
    context_->MakeCurrent();
    for (auto& [state, name] : samplerNames_) glDeleteSamplers(1, &name);
    if (!uniformRing_.empty()) glDeleteBuffers(GLsizei(uniformRing_.size()), uniformRing_.data());
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
  }
  DriverType GetDriverType() const override { return inner_->GetDriverType(); }
  Device& inner() { return *inner_; }
  const ContextPtr& context() const { return context_; }

  Status CheckFormatSupport(Format format, uint32_t* bits) const override {
    const Status s = inner_->CheckFormatSupport(format, bits);
    // Without a place for the bits there is nothing to narrow, so the checked answer stands as it
    // is.
    if (!bits || Failed(s)) return s;
    *bits = GlSupport(*context_, format, *bits);
    return *bits ? Status::kOk : Status::kUnsupported;
  }
  Status CheckMultisampleQualityLevels(Format format, uint32_t samples,
                                       uint32_t* levels) const override {
    const Status s = inner_->CheckMultisampleQualityLevels(format, samples, levels);
    if (Failed(s) || !levels) return s;
    uint32_t bits = 0;
    CheckFormatSupport(format, &bits);
    // One sample needs an ordinary render target; more need the multisample bit, which GlSupport
    // removes on a context that offers fewer than 2.
    const uint32_t needed =
        samples == 1 ? support::kRenderTarget : support::kMultisampleRenderTarget;
    // GL offers one pattern a count.
    if (!(bits & needed) || samples > uint32_t(std::max(1, context_->maxSamples()))) {
      *levels = 0;
      return Status::kUnsupported;
    }
    *levels = std::min(*levels, 1u);
    return Status::kOk;
  }

  Status CreateBuffer(const BufferDesc& desc, const SubresourceData* initial,
                      std::shared_ptr<Buffer>* out) override {
    std::shared_ptr<Buffer> inner;
    const Status s = inner_->CreateBuffer(desc, initial, out ? &inner : nullptr);
    // Cleared before the status is looked at, so a failed creation leaves the caller with null
    // rather than an old buffer.
    if (out) out->reset();
    if (Failed(s)) return s;
    context_->MakeCurrent();
    auto buffer = std::make_shared<GlBuffer>(context_, std::move(inner));
    // Runs with or without initial data, since this is what gives the GL buffer its storage.
    buffer->Upload();
    *out = std::move(buffer);
    return s;
  }

  Status CreateTexture2D(const Texture2DDesc& desc, std::span<const SubresourceData> initial,
                         std::shared_ptr<Texture2D>* out) override {
    if (out) out->reset();
    // What GL cannot hold is refused before the checked run-time sees it.
    uint32_t bits = 0;
    CheckFormatSupport(desc.format, &bits);
    // Checks each use asked for in the bind flags, the sample count, and the larger side against
    // GL's limit. Quality must be 0 when multisampled because one pattern is offered for each
    // count. The sides are compared as 64-bit values so a huge unsigned width cannot turn
    // negative.
    const bool fits =
        (bits & support::kTexture2D) &&
        (!(desc.bindFlags & bind::kRenderTarget) || (bits & support::kRenderTarget)) &&
        (!(desc.bindFlags & bind::kDepthStencil) || (bits & support::kDepthStencil)) &&
        (desc.sample.count <= 1 || desc.sample.count <= uint32_t(context_->maxSamples())) &&
        (desc.sample.count <= 1 || desc.sample.quality == 0) &&
        int64_t(std::max(desc.width, desc.height)) <= context_->maxSize();
    if (!fits) {
      // The checked device records the refusal as its own.
      Texture2DDesc refused = desc;
      // A width of zero makes a description the checked device turns down, so the failure status
      // and its record come from the same place as other bad descriptions. `none` just gives it
      // somewhere to write.
      refused.width = 0;
      std::shared_ptr<Texture2D> none;
      return inner_->CreateTexture2D(refused, {}, &none);
    }
    std::shared_ptr<Texture2D> inner;
    const Status s = inner_->CreateTexture2D(desc, initial, out ? &inner : nullptr);
    if (Failed(s)) return s;
    context_->MakeCurrent();
    auto texture = std::make_shared<GlTexture>(context_, std::move(inner));
    // Without initial data the kept bytes are not sent.
    if (!initial.empty()) texture->UploadAll();
    *out = std::move(texture);
    return s;
  }

  Status CreateView(ViewKind kind, const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                    std::shared_ptr<View>* out) override {
    if (out) out->reset();
    // Only tells whether the resource is one of ours. The checked device wants a shared pointer,
    // so that is fetched separately below and stays null for a foreign or missing resource.
    Resource* inner = resource ? Inner(*resource) : nullptr;
    std::shared_ptr<Resource> innerShared;
    if (inner) {
      if (GlBuffer* b = AsBuffer(*resource)) innerShared = b->inner;
      if (GlTexture* t = AsTexture(*resource)) innerShared = t->inner;
    }
    std::shared_ptr<View> view;
    const Status s = inner_->CreateView(kind, innerShared, desc, out ? &view : nullptr);
    if (Failed(s)) return s;
    context_->MakeCurrent();
    // The view holds the outer resource as well as the checked view, which keeps the GL texture
    // alive for as long as its framebuffers refer to it.
    auto made = std::make_shared<GlView>(context_, std::move(view), resource);
    // Dropping `made` here deletes its framebuffers, and the caller's pointer was already cleared
    // at the top.
    if (!made->complete) {
      Log("gpu: a %s view of format %u cannot be drawn into here",
          kind == ViewKind::kRenderTarget ? "render-target" : "depth-stencil",
          made->GetDesc().format);
      return Status::kInvalidArg;
    }
    *out = std::move(made);
    return s;
  }

  Status ClearRenderTargetView(const View& view, const float rgba[4]) override {
    const View* inner = InnerView(&view);
    if (!inner) return inner_->ClearRenderTargetView(view, rgba);
    // The checked device judges the call before GL changes anything, so a refused clear leaves the
    // pixels alone.
    const Status s = inner_->ClearRenderTargetView(*inner, rgba);
    if (Failed(s)) return s;
    context_->MakeCurrent();
    // The cast needs no test: InnerView returned non-null, which proves the view is a GlView.
    const auto& g = static_cast<const GlView&>(view);
    auto* texture = dynamic_cast<GlTexture*>(g.GetResource().get());
    PrepareClear();
    // An array view is cleared slice by slice, each through its own framebuffer.
    for (GLuint fbo : g.fbos) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
      if (texture && texture->gl.family == Family::kInteger) {
        const GLint values[4] = {GLint(rgba[0]), GLint(rgba[1]), GLint(rgba[2]), GLint(rgba[3])};
        glClearBufferiv(GL_COLOR, 0, values);
      } else {
        glClearBufferfv(GL_COLOR, 0, rgba);
      }
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    return s;
  }
  Status ClearDepthStencilView(const View& view, uint32_t flags, float depth,
                               uint8_t stencil) override {
    const View* inner = InnerView(&view);
    if (!inner) return inner_->ClearDepthStencilView(view, flags, depth, stencil);
    const Status s = inner_->ClearDepthStencilView(*inner, flags, depth, stencil);
    if (Failed(s)) return s;
    context_->MakeCurrent();
    const auto& g = static_cast<const GlView&>(view);
    const bool stencilToo = HasStencil(g.GetDesc().format);
    PrepareClear();
    for (GLuint fbo : g.fbos) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
      // One call for both parts sets depth and stencil together. When only one is asked for it is
      // cleared by itself so the other keeps its contents. A stencil request on a format without
      // stencil does nothing in GL.
      if ((flags & clear::kDepth) && (flags & clear::kStencil) && stencilToo) {
        glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, GLint(stencil));
      } else {
        if (flags & clear::kDepth) glClearBufferfv(GL_DEPTH, 0, &depth);
        if ((flags & clear::kStencil) && stencilToo) {
          const GLint value = stencil;
          glClearBufferiv(GL_STENCIL, 0, &value);
        }
      }
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    return s;
  }

  Status Map(Resource& resource, uint32_t sub, MapKind kind, Mapped* out) override {
    // Mapping works on the kept bytes and does not fetch what GL drew. Pixels reach the caller by
    // copying the target to a staging texture first, since CopyResource does the read-back.
    Resource* inner = Inner(resource);
    return inner_->Map(inner ? *inner : resource, sub, kind, out);
  }
  Status Unmap(Resource& resource, uint32_t sub) override {
    Resource* inner = Inner(resource);
    const Status s = inner_->Unmap(inner ? *inner : resource, sub);
    if (Failed(s)) return s;
    context_->MakeCurrent();
    // The bytes may have been written through the mapping, so they are sent again: the whole
    // buffer, or the one subresource of a texture. A staging texture has no GL name and its upload
    // returns at once.
    if (GlBuffer* b = AsBuffer(resource)) b->Upload();
    if (GlTexture* t = AsTexture(resource)) t->Upload(sub);
    return s;
  }
  Status CopyResource(Resource& destination, const Resource& source) override {
    // Reading GL's pixels back writes into the source's kept bytes, so the const is taken off
    // although the picture it holds does not change.
    Resource& from = const_cast<Resource&>(source);
    Resource* to = Inner(destination);
    Resource* fromInner = Inner(from);
    if (!to || !fromInner) return inner_->CopyResource(destination, source);
    context_->MakeCurrent();
    // What GL drew into the source is what the copy takes.
    if (GlTexture* t = AsTexture(from)) t->ReadBack();
    // The order matters: the source's kept bytes are refreshed, the checked device copies between
    // kept bytes, then the destination's are sent to GL. Copying first would take the pixels from
    // before the last draws.
    const Status s = inner_->CopyResource(*to, *fromInner);
    if (Failed(s)) return s;
    if (GlBuffer* b = AsBuffer(destination)) b->Upload();
    if (GlTexture* t = AsTexture(destination)) t->UploadAll();
    return s;
  }
  Status UpdateSubresource(Resource& destination, uint32_t sub, const void* bytes,
                           uint32_t rowPitch, uint32_t slicePitch) override {
    Resource* inner = Inner(destination);
    if (!inner) return inner_->UpdateSubresource(destination, sub, bytes, rowPitch, slicePitch);
    // The other subresources of a target keep what GL drew.
    context_->MakeCurrent();
    if (GlTexture* t = AsTexture(destination)) t->ReadBack();
    const Status s = inner_->UpdateSubresource(*inner, sub, bytes, rowPitch, slicePitch);
    if (Failed(s)) return s;
    if (GlBuffer* b = AsBuffer(destination)) b->Upload();
    if (GlTexture* t = AsTexture(destination)) t->Upload(sub);
    return s;
  }
  Status SetRenderTargets(std::span<const View* const> colour, const View* depth) override {
    std::vector<const View*> inner;
    for (const View* v : colour) inner.push_back(v ? InnerView(v) : nullptr);
    // A null entry is a gap the caller may leave, but a view that is set and has no checked view
    // inside is foreign; the whole call then goes to the checked device unchanged.
    for (size_t i = 0; i < colour.size(); ++i)
      if (colour[i] && !inner[i]) return inner_->SetRenderTargets(colour, depth);
    if (depth && !InnerView(depth)) return inner_->SetRenderTargets(colour, depth);
    const Status s = inner_->SetRenderTargets(inner, depth ? InnerView(depth) : nullptr);
    if (Failed(s)) return s;
    // Plain pointers, not owners: BindTargets follows them at the next draw, so bound views must
    // stay alive until others are bound in their place.
    bound_.assign(colour.begin(), colour.end());
    boundDepth_ = depth;
    return s;
  }
  Status SetViewports(std::span<const Viewport> viewports) override {
    const Status s = inner_->SetViewports(viewports);
    if (Failed(s)) return s;
    viewports_.assign(viewports.begin(), viewports.end());
    return s;
  }
  // GL has no layout object: the elements are bound at each draw.
  Status CreateInputLayout(std::span<const InputElementDesc> elements, const void* signature,
                           size_t length, std::shared_ptr<InputLayout>* out) override {
    return inner_->CreateInputLayout(elements, signature, length, out);
  }
  // State objects are values here: GL takes them at the draw.
  Status CreateBlendState(const BlendDesc& d, std::shared_ptr<BlendState>* out) override {
    return inner_->CreateBlendState(d, out);
  }
  Status CreateDepthStencilState(const DepthStencilDesc& d,
                                 std::shared_ptr<DepthStencilState>* out) override {
    return inner_->CreateDepthStencilState(d, out);
  }
  Status CreateRasterizerState(const RasterizerDesc& d,
                               std::shared_ptr<RasterizerState>* out) override {
    return inner_->CreateRasterizerState(d, out);
  }
  Status CreateSamplerState(const SamplerDesc& d, std::shared_ptr<SamplerState>* out) override {
    return inner_->CreateSamplerState(d, out);
  }
  Status SetBlendState(const std::shared_ptr<BlendState>& state, const float factor[4],
                       uint32_t sampleMask) override {
    const Status s = inner_->SetBlendState(state, factor, sampleMask);
    if (Failed(s)) return s;
    // A null state stands for the default description, and a null factor for 1 in each channel.
    // The values are copied, so the caller may let go of the state object afterwards.
    blend_ = state ? state->GetDesc() : BlendDesc{};
    for (int i = 0; i < 4; ++i) blendFactor_[i] = factor ? factor[i] : 1.0f;
    return s;
  }
  Status SetDepthStencilState(const std::shared_ptr<DepthStencilState>& state,
                              uint32_t stencilRef) override {
    const Status s = inner_->SetDepthStencilState(state, stencilRef);
    if (Failed(s)) return s;
    depthStencil_ = state ? state->GetDesc() : DepthStencilDesc{};
    stencilRef_ = stencilRef;
    return s;
  }
  Status SetRasterizerState(const std::shared_ptr<RasterizerState>& state) override {
    const Status s = inner_->SetRasterizerState(state);
    if (Failed(s)) return s;
    rasterizer_ = state ? state->GetDesc() : RasterizerDesc{};
    return s;
  }
  Status SetSamplers(ShaderStage stage, uint32_t first,
                     std::span<const std::shared_ptr<SamplerState>> samplers) override {
    const Status s = inner_->SetSamplers(stage, first, samplers);
    if (Failed(s)) return s;
    for (size_t i = 0; i < samplers.size(); ++i)
      samplers_[uint32_t(stage)][first + i] = samplers[i];
    return s;
  }
  Status SetShaderResources(ShaderStage stage, uint32_t first,
                            std::span<const std::shared_ptr<View>> views) override {
    // The checked device must be given its own views, so each is unwrapped, while the outer ones
    // are kept for the draw. One that is not ours is passed on as it came.
    std::vector<std::shared_ptr<View>> inner;
    for (const auto& v : views) {
      auto* g = dynamic_cast<const GlView*>(v.get());
      inner.push_back(g ? g->inner : v);
    }
    const Status s = inner_->SetShaderResources(stage, first, inner);
    if (Failed(s)) return s;
    for (size_t i = 0; i < views.size(); ++i) views_[uint32_t(stage)][first + i] = views[i];
    return s;
  }
  Status SetConstantBuffers(ShaderStage stage, uint32_t first,
                            std::span<const std::shared_ptr<Buffer>> buffers) override {
    std::vector<std::shared_ptr<Buffer>> inner;
    for (const auto& b : buffers) {
      auto* g = dynamic_cast<const GlBuffer*>(b.get());
      inner.push_back(g ? g->inner : b);
    }
    const Status s = inner_->SetConstantBuffers(stage, first, inner);
    if (Failed(s)) return s;
    for (size_t i = 0; i < buffers.size(); ++i) constants_[uint32_t(stage)][first + i] = buffers[i];
    return s;
  }

  Status CreateVertexShader(const void* code, size_t length,
                            std::shared_ptr<Shader>* out) override {
    return MakeShader(code, length, out, [&](std::shared_ptr<Shader>* inner) {
      return inner_->CreateVertexShader(code, length, inner);
    });
  }
  Status CreateGeometryShader(const void* code, size_t length,
                              std::shared_ptr<Shader>* out) override {
    return MakeShader(code, length, out, [&](std::shared_ptr<Shader>* inner) {
      return inner_->CreateGeometryShader(code, length, inner);
    });
  }
  // GL draws the geometry program's triangles; nothing is written out.
  Status CreateGeometryShaderWithStreamOutput(const void* code, size_t length,
                                              std::span<const StreamOutputEntry> entries,
                                              uint32_t stride,
                                              std::shared_ptr<Shader>* out) override {
    return MakeShader(code, length, out, [&](std::shared_ptr<Shader>* inner) {
      return inner_->CreateGeometryShaderWithStreamOutput(code, length, entries, stride, inner);
    });
  }
  Status CreatePixelShader(const void* code, size_t length, std::shared_ptr<Shader>* out) override {
    return MakeShader(code, length, out, [&](std::shared_ptr<Shader>* inner) {
      return inner_->CreatePixelShader(code, length, inner);
    });
  }
  Status SetShader(ShaderStage stage, const std::shared_ptr<Shader>& shader) override {
    // Null unbinds the stage and goes on as null; a shader of another back end is handed to the
    // checked device, and the bound one stays.
    auto* g = dynamic_cast<GlShader*>(shader.get());
    if (shader && !g) return inner_->SetShader(stage, shader);
    const Status s = inner_->SetShader(stage, g ? g->inner : nullptr);
    if (Failed(s)) return s;
    shaders_[uint32_t(stage)] = shader;
    return s;
  }
  Status SetInputLayout(const std::shared_ptr<InputLayout>& layout) override {
    const Status s = inner_->SetInputLayout(layout);
    if (!Failed(s)) layout_ = layout;
    return s;
  }
  Status SetVertexBuffers(uint32_t first, std::span<const std::shared_ptr<Buffer>> buffers,
                          std::span<const uint32_t> strides,
                          std::span<const uint32_t> offsets) override {
    std::vector<std::shared_ptr<Buffer>> inner;
    for (const auto& b : buffers) {
      auto* g = dynamic_cast<const GlBuffer*>(b.get());
      inner.push_back(g ? g->inner : b);
    }
    const Status s = inner_->SetVertexBuffers(first, inner, strides, offsets);
    if (Failed(s)) return s;
    // The outer buffers are recorded with their strides and offsets. They are turned into
    // attributes at the draw, because the mapping also depends on the layout and the vertex
    // program.
    for (size_t i = 0; i < buffers.size(); ++i)
      vertexBuffers_[first + i] = {buffers[i], strides[i], offsets[i]};
    return s;
  }
  Status SetIndexBuffer(const std::shared_ptr<Buffer>& buffer, Format format,
                        uint32_t offset) override {
    auto* g = dynamic_cast<const GlBuffer*>(buffer.get());
    const Status s = inner_->SetIndexBuffer(g ? g->inner : buffer, format, offset);
    if (Failed(s)) return s;
    indexBuffer_ = buffer;
    indexFormat_ = format;
    indexOffset_ = offset;
    return s;
  }
  Status SetPrimitiveTopology(uint32_t t) override {
    const Status s = inner_->SetPrimitiveTopology(t);
    if (!Failed(s)) topology_ = t;
    return s;
  }
  Status Draw(uint32_t vertexCount, uint32_t startVertex) override {
    const Status s = inner_->Draw(vertexCount, startVertex);
    // A draw of no vertices is accepted and does nothing, so it skips the cost of preparing.
    if (Failed(s) || vertexCount == 0) return s;
    context_->MakeCurrent();
    if (Prepare()) glDrawArrays(ModeOf(topology_), GLint(startVertex), GLsizei(vertexCount));
    Finish();
    return s;
  }
  Status DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override {
    const Status s = inner_->DrawIndexed(indexCount, startIndex, baseVertex);
    if (Failed(s) || indexCount == 0) return s;
    context_->MakeCurrent();
    if (Prepare()) {
      // Format 42 has 32-bit indices; anything else is read as 16-bit.
      const bool wide = indexFormat_ == 42;
      // With an element buffer bound, the pointer argument is a byte offset into it. An offset of
      // 8 and a start index of 6 with 16-bit indices give 8 + 6 * 2 = 20.
      const uintptr_t at = indexOffset_ + uintptr_t(startIndex) * (wide ? 4 : 2);
      glDrawElementsBaseVertex(ModeOf(topology_), GLsizei(indexCount),
                               wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(at), GLint(baseVertex));
    }
    Finish();
    return s;
  }
  Status GetDeviceRemovedReason() const override { return inner_->GetDeviceRemovedReason(); }

 private:
  // Clears ignore the masks and the scissor the draws leave behind.
  static void PrepareClear() {
    // glClearBuffer obeys the scissor and write masks, so a draw that had turned depth writes off
    // would otherwise make the next depth clear do nothing. Nothing is restored here because
    // ApplyStates sets what a draw needs again.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
  }

  template <typename Make>
  Status MakeShader(const void* code, size_t length, std::shared_ptr<Shader>* out,
                    const Make& make) {
    // Shared by the four creation calls; `make` is the matching call on the checked device, which
    // validates the bytes. The program is decoded again to keep a copy for translation, which
    // waits for the first draw using it.
    if (out) out->reset();
    std::shared_ptr<Shader> inner;
    const Status s = make(out ? &inner : nullptr);
    if (Failed(s)) return s;
    ProgramCode read;
    ReadProgramCode(code, length, &read);  // the checked device read it already
    *out = std::make_shared<GlShader>(context_, std::move(inner), std::move(read), programs_,
                                      ++shaderIds_);
    return s;
  }

  // The linked program of the bound stages; null when it cannot be made.
  const Linked* Program() {
    auto* vs = dynamic_cast<GlShader*>(shaders_[0].get());
    auto* ps = dynamic_cast<GlShader*>(shaders_[1].get());
    auto* gs = dynamic_cast<GlShader*>(shaders_[2].get());
    if (!vs) return nullptr;
    // Ids are counted up from 1, so 0 is free to mean that a stage is absent. The vertex stage is
    // required, while geometry and pixel stages are optional.
    const auto key = std::make_tuple(vs->id, gs ? gs->id : 0, ps ? ps->id : 0);
    auto it = programs_->linked.find(key);
    if (it != programs_->linked.end()) return it->second.program ? &it->second : nullptr;
    Linked linked;
    // The prefixes join each stage's outputs to the next one's inputs: the pixel program reads
    // "v_" names from the vertex program, or "g_" names when a geometry program lies between. The
    // clip position is fixed by the last stage before rasterising and there alone; doing it in
    // both would turn the picture over twice.
    const GlShader::Variant* stages[3] = {vs->Get("", "v_", !gs),
                                          ps ? ps->Get(gs ? "g_" : "v_", "", false) : nullptr,
                                          gs ? gs->Get("v_", "g_", true) : nullptr};
    bool ok = stages[0] && (!ps || stages[1]) && (!gs || stages[2]);
    if (ok) {
      linked.program = glCreateProgram();
      for (const GlShader::Variant* v : stages)
        if (v) glAttachShader(linked.program, v->shader);
      glLinkProgram(linked.program);
      GLint done = 0;
      glGetProgramiv(linked.program, GL_LINK_STATUS, &done);
      if (!done) {
        char log[1024] = {};
        glGetProgramInfoLog(linked.program, sizeof log, nullptr, log);
        Log("gpu: programs do not link: %s", log);
        glDeleteProgram(linked.program);
        linked.program = 0;
        ok = false;
      }
    }
    for (uint32_t stage = 0; ok && stage < 3; ++stage) {
      if (!stages[stage]) continue;
      for (const auto& b : stages[stage]->info.blocks) {
        const GLuint index = glGetUniformBlockIndex(linked.program, b.name.c_str());
        // A block the linked program does not use has no index and needs no buffer.
        if (index == GL_INVALID_INDEX) continue;
        // Gives each stage its own range of binding points, so register 3 of stage 2 is 2 * 15 + 3
        // = 33 and cannot collide with register 3 of another stage.
        const uint32_t binding = stage * kConstantBufferSlots + b.bindPoint;
        glUniformBlockBinding(linked.program, index, binding);
        linked.blocks.push_back({stage, b.bindPoint, binding, b.bytes, b.moves});
      }
      for (const auto& p : stages[stage]->info.samplers)
        linked.pairs.push_back(
            {glGetUniformLocation(linked.program, p.name.c_str()), stage, p.texture, p.sampler});
    }
    // Stored even when linking failed, with program 0, so the same combination is not linked and
    // logged again at each draw. The entry stays until one of its shaders is destroyed.
    it = programs_->linked.emplace(key, std::move(linked)).first;
    return it->second.program ? &it->second : nullptr;
  }

  // Makes a GL sampler object on first use and keeps it until the device goes. A null state has
  // its own entry, built from the default description.
  GLuint SamplerOf(const std::shared_ptr<SamplerState>& state) {
    const SamplerState* key = state.get();
    auto it = samplerNames_.find(key);
    if (it != samplerNames_.end()) return it->second;
    const SamplerDesc d = state ? state->GetDesc() : SamplerDesc{};
    GLuint name = 0;
    glGenSamplers(1, &name);
    // The filter number is a set of bits. 0x15 is linear for minifying, magnifying and between
    // levels; 0x14 drops the last and gives GL_LINEAR_MIPMAP_NEAREST. The anisotropic bit is
    // treated as linear in all three.
    const bool minLinear = d.filter & 0x10, magLinear = d.filter & 0x4, mipLinear = d.filter & 0x1;
    const bool anisotropic = (d.filter & 0x40) != 0;
    glSamplerParameteri(
        name, GL_TEXTURE_MIN_FILTER,
        anisotropic || minLinear
            ? (mipLinear || anisotropic ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
            : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER,
                        anisotropic || magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(AddressOf(d.addressU)));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(AddressOf(d.addressV)));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GLint(AddressOf(d.addressW)));
    glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, d.mipLodBias);
    // Keeps the range within GL's own defaults of -1000 and 1000, so an "unlimited" value such as
    // the largest float becomes 1000.
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, std::max(d.minLod, -1000.0f));
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, std::min(d.maxLod, 1000.0f));
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, d.borderColor);
    // With comparison on, a fetch returns the result of testing the reference against the stored
    // depth instead of the depth itself.
    if (d.filter & 0x80) {
      glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, GLint(CompareOf(d.comparisonFunc)));
    }
    samplerNames_.emplace(key, name);
    return name;
  }

  // The bound targets as one framebuffer.
  // Attachments are changed only where they differ from the last draw's:
  // a software rasterizer finishes the frame so far whenever the framebuffer
  // changes, so re-attaching on every draw made each draw wait for the last.
  bool BindTargets() {
    // Brings the single draw framebuffer in line with bound_ and boundDepth_. False means no
    // usable target is bound or the set is incomplete, and the draw is then skipped.
    if (!fbo_) glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    GLenum buffers[8];
    GLsizei count = 0;
    bool any = false;
    for (size_t i = 0; i < 8; ++i) {
      const View* v = i < bound_.size() ? bound_[i] : nullptr;
      std::shared_ptr<Resource> resource = v ? v->GetResource() : nullptr;
      auto* texture = dynamic_cast<GlTexture*>(resource.get());
      const GLenum attachment = GL_COLOR_ATTACHMENT0 + GLenum(i);
      if (texture && texture->name) {
        Reattach(&attached_[i], attachment, std::move(resource), *texture, v->GetDesc(), true);
        buffers[count++] = attachment;
        any = true;
      } else {
        // An empty slot is written as GL_NONE rather than left out, so the pixel program's output
        // i still goes to attachment i when there is a gap before it.
        Detach(&attached_[i]);
        buffers[count++] = GL_NONE;
      }
    }
    std::shared_ptr<Resource> depthResource = boundDepth_ ? boundDepth_->GetResource() : nullptr;
    auto* depth = dynamic_cast<GlTexture*>(depthResource.get());
    if (depth && depth->name) {
      const GLenum point =
          HasStencil(depth->GetDesc().format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
      // Depth alone and depth with stencil use different attachment points. When the kind changes,
      // the old point is emptied first, or the previous texture would stay attached there.
      if (attachedDepth_.point != point) Detach(&attachedDepth_);
      Reattach(&attachedDepth_, point, std::move(depthResource), *depth, boundDepth_->GetDesc(),
               false);
      any = true;
    } else {
      Detach(&attachedDepth_);
    }
    // The count starts at -1, so the first draw sets the list. Later draws call GL only when a
    // slot was filled or emptied.
    if (count != drawBufferCount_ || !std::equal(buffers, buffers + count, drawBuffers_)) {
      glDrawBuffers(count, buffers);
      std::copy(buffers, buffers + count, drawBuffers_);
      drawBufferCount_ = count;
      complete_ = -1;
    }
    // Asked again only after an attachment or the buffer list changed, since each of those sets
    // complete_ to -1.
    if (complete_ < 0)
      complete_ = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return any && complete_ == 1;
  }
  // What one attachment point holds. The resource is watched, not held: a
  // held back buffer would refuse the chain's resize, and a texture gone
  // since (its GL name free for another) reads as expired.
  struct Attached {
    std::weak_ptr<Resource> resource;
    // Zero means nothing is attached here, which is what Detach tests.
    GLenum point = 0;
    GLint level = 0;
    uint32_t slice = 0;
    bool array = false;
  };
  void Reattach(Attached* a, GLenum point, std::shared_ptr<Resource> resource, const GlTexture& t,
                const ViewDesc& d, bool colour) {
    const bool array =
        colour ? (d.dimension == dim::kRtTexture2DArray || d.dimension == dim::kRtTexture2DMSArray)
               : (d.dimension == dim::kDsTexture2DArray || d.dimension == dim::kDsTexture2DMSArray);
    const GLint level = t.GetDesc().sample.count > 1 ? 0 : GLint(d.mostDetailedMip);
    const uint32_t slice = array ? d.firstArraySlice : 0;
    // All five parts must match to skip the call. Comparing the resource object and not its GL
    // name matters because GL hands a deleted texture's name out again.
    if (!a->resource.expired() && a->resource.lock() == resource && a->point == point &&
        a->level == level && a->slice == slice && a->array == array)
      return;
    Attach(point, t, d, colour);
    *a = Attached{resource, point, level, slice, array};
    complete_ = -1;
  }
  void Detach(Attached* a) {
    if (!a->point) return;
    // Binding texture 0 empties the point, whatever kind of texture was there.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, a->point, GL_TEXTURE_2D, 0, 0);
    *a = Attached{};
    complete_ = -1;
  }
  static void Attach(GLenum attachment, const GlTexture& t, const ViewDesc& d, bool colour) {
    const bool array =
        colour ? (d.dimension == dim::kRtTexture2DArray || d.dimension == dim::kRtTexture2DMSArray)
               : (d.dimension == dim::kDsTexture2DArray || d.dimension == dim::kDsTexture2DMSArray);
    const GLint level = t.GetDesc().sample.count > 1 ? 0 : GLint(d.mostDetailedMip);
    const uint32_t slice = array ? d.firstArraySlice : 0;
    // Chooses the call by target: a cube face is named by its enum, an array slice by its number,
    // and a plain texture by its own target. One layer is attached, the first slice of the view.
    if (t.cube)
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice, t.name, level);
    else if (t.target == GL_TEXTURE_2D_ARRAY || t.target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY)
      glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, attachment, t.name, level, GLint(slice));
    else
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, t.target, t.name, level);
  }

  void ApplyStates() {
    // Sends the full fixed state at each draw without comparing with the last, because clears and
    // the window blit change parts of it behind the device's back.
    const RasterizerDesc& r = rasterizer_;
    glPolygonMode(GL_FRONT_AND_BACK, r.fillMode == 2 ? GL_LINE : GL_FILL);
    // Modes 2 and 3 remove front and back faces; any other value draws both.
    if (r.cullMode == 2 || r.cullMode == 3) {
      glEnable(GL_CULL_FACE);
      glCullFace(r.cullMode == 2 ? GL_FRONT : GL_BACK);
    } else {
      glDisable(GL_CULL_FACE);
    }
    // The clip position is turned over, and with it the winding.
    glFrontFace(r.frontCounterClockwise ? GL_CW : GL_CCW);
    // GL takes the slope factor first and the constant second.
    if (r.depthBias != 0 || r.slopeScaledDepthBias != 0) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(r.slopeScaledDepthBias, float(r.depthBias));
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // The two are opposites: with clipping off, GL is told to clamp depth, so geometry beyond the
    // near and far planes is still drawn.
    if (r.depthClipEnable)
      glDisable(GL_DEPTH_CLAMP);
    else
      glEnable(GL_DEPTH_CLAMP);
    glDisable(GL_SCISSOR_TEST);

    const DepthStencilDesc& d = depthStencil_;
    if (d.depthEnable) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(CompareOf(d.depthFunc));
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(d.depthWriteMask ? GL_TRUE : GL_FALSE);
    if (d.stencilEnable) {
      glEnable(GL_STENCIL_TEST);
      // Both faces share the reference and the masks but have their own operations. Which
      // triangles count as front was settled by glFrontFace above.
      const std::pair<GLenum, StencilOpDesc> faces[] = {{GL_FRONT, d.front}, {GL_BACK, d.back}};
      for (const auto& [face, op] : faces) {
        glStencilFuncSeparate(face, CompareOf(op.func), GLint(stencilRef_), d.stencilReadMask);
        glStencilOpSeparate(face, StencilOpOf(op.failOp), StencilOpOf(op.depthFailOp),
                            StencilOpOf(op.passOp));
      }
      glStencilMask(d.stencilWriteMask);
    } else {
      glDisable(GL_STENCIL_TEST);
    }

    const BlendDesc& b = blend_;
    // Blending and the write mask are set for each target, while the factors and operations below
    // hold for all of them.
    for (GLuint i = 0; i < 8; ++i) {
      if (b.blendEnable[i])
        glEnablei(GL_BLEND, i);
      else
        glDisablei(GL_BLEND, i);
      // Bits 0 to 3 are red, green, blue and alpha, so a mask of 7 writes colour and leaves alpha
      // as it was.
      const uint8_t m = b.writeMask[i];
      glColorMaski(i, m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
    }
    glBlendFuncSeparate(BlendOf(b.srcBlend), BlendOf(b.destBlend), BlendOf(b.srcBlendAlpha),
                        BlendOf(b.destBlendAlpha));
    glBlendEquationSeparate(gl::GlBlendOp(b.blendOp), gl::GlBlendOp(b.blendOpAlpha));
    glBlendColor(blendFactor_[0], blendFactor_[1], blendFactor_[2], blendFactor_[3]);
    if (b.alphaToCoverage)
      glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else
      glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  }

  void BindInputs() {
    // Turns the layout and vertex buffers into attributes on one reused vertex array. Prepare must
    // have found a layout and a linked program first, as the layout and vertex shader are used
    // here without a test.
    if (!vao_) glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    auto* vs = static_cast<GlShader*>(shaders_[0].get());
    uint32_t used = 0;
    for (const InputElementDesc& e : layout_->GetElements()) {
      const auto& inputs = vs->code.reflection.inputs;
      // Finds the program input an element feeds: same semantic index and same name without regard
      // to case, so "Position" matches "POSITION". Inputs with a system value are left out, as no
      // vertex buffer supplies them.
      const auto in = std::find_if(inputs.begin(), inputs.end(), [&](const SignatureParameter& p) {
        return p.systemValue == 0 && p.semanticIndex == e.semanticIndex &&
               p.semanticName.size() == e.semanticName.size() &&
               std::equal(p.semanticName.begin(), p.semanticName.end(), e.semanticName.begin(),
                          [](char a, char b) { return std::toupper(a) == std::toupper(b); });
      });
      const VertexBinding& vb = vertexBuffers_[e.inputSlot];
      auto* buffer = dynamic_cast<GlBuffer*>(vb.buffer.get());
      const AttributeFormat f = AttributeOf(e.format);
      // An element the program does not read, one with no buffer bound, one in a format without an
      // attribute form, or one past register 15 is passed over; its attribute stays disabled.
      if (in == inputs.end() || !buffer || !f.size || in->reg >= 16) continue;
      const GLuint location = in->reg;
      // The pointer calls below record whichever buffer is bound at that moment, so this has to
      // come before them.
      glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
      const auto* at = reinterpret_cast<const void*>(uintptr_t(vb.offset) + e.alignedByteOffset);
      if (f.integer)
        glVertexAttribIPointer(location, f.size, f.type, GLsizei(vb.stride), at);
      else
        glVertexAttribPointer(location, f.size, f.type, f.normalized ? GL_TRUE : GL_FALSE,
                              GLsizei(vb.stride), at);
      // A divisor of 0 advances the attribute for each vertex, while a step rate of 2 holds one
      // value for two instances.
      glVertexAttribDivisor(location, e.inputSlotClass == 1 ? e.instanceDataStepRate : 0);
      glEnableVertexAttribArray(location);
      used |= 1u << location;
    }
    // The vertex array remembers arrays enabled by earlier draws, so those this draw did not set
    // are switched off; left on, they would still point at old buffers.
    for (GLuint location = 0; location < 16; ++location)
      if (!(used & (1u << location))) glDisableVertexAttribArray(location);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    auto* ib = dynamic_cast<GlBuffer*>(indexBuffer_.get());
    // The index buffer binding is part of the vertex array, so it must be made while that is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib ? ib->name : 0);
  }

  // Everything a draw reads, sent to GL; false when it cannot draw here.
  bool Prepare() {
    // Leaves early before any constant is copied when there is no layout, no linked program or no
    // usable target. The caller still runs Finish.
    const Linked* linked = layout_ ? Program() : nullptr;
    if (!linked || !BindTargets()) return false;
    glUseProgram(linked->program);
    for (const Linked::Block& b : linked->blocks) {
      auto* buffer = dynamic_cast<GlBuffer*>(constants_[b.stage][b.bindPoint].get());
      size_t size = 0;
      const uint8_t* bytes = buffer ? checked::Bytes(*buffer->inner, 0, nullptr, &size) : nullptr;
      // A member past the buffer's end reads as zero.
      scratch_.assign(b.bytes, 0);
      // Each move is cut to what both sides have. For a 20-byte buffer, a move of 16 bytes from
      // offset 16 copies 4 and leaves the other 12 at zero.
      for (const auto& m : b.moves)
        if (bytes && m.from < size && m.to < b.bytes)
          std::memcpy(scratch_.data() + m.to, bytes + m.from,
                      std::min<size_t>({m.size, size - m.from, b.bytes - m.to}));
      // Each draw's constants go to the next buffer of a ring: rewriting a
      // buffer an earlier draw still reads makes a software rasterizer wait
      // for that draw, and the ring is long enough that its old draws are done.
      if (uniformRing_.size() < kUniformRing) {
        // The ring grows by one buffer for each block sent until it holds 1024. ringNext_ then
        // equals the index just added, so it is in range both while growing and after wrapping. A
        // draw with 4 blocks uses 4 entries, so a full turn lasts 256 such draws.
        uniformRing_.push_back(0);
        glGenBuffers(1, &uniformRing_.back());
      }
      const GLuint name = uniformRing_[ringNext_];
      ringNext_ = (ringNext_ + 1) % kUniformRing;
      glBindBuffer(GL_UNIFORM_BUFFER, name);
      glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(scratch_.size()), scratch_.data(), GL_STREAM_DRAW);
      glBindBufferBase(GL_UNIFORM_BUFFER, b.binding, name);
    }
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    // Units are handed out in order across all stages, and each sampler uniform is told its unit
    // again at each draw. A pair dropped by the linker takes no unit.
    GLint unit = 0;
    for (const Linked::Pair& p : linked->pairs) {
      if (p.location < 0) continue;
      glActiveTexture(GL_TEXTURE0 + GLenum(unit));
      const View* view = views_[p.stage][p.texture].get();
      auto* texture = view ? dynamic_cast<GlTexture*>(view->GetResource().get()) : nullptr;
      // With no texture bound to the slot, 0 is bound so the program does not see one left by an
      // earlier draw.
      glBindTexture(texture ? texture->target : GL_TEXTURE_2D, texture ? texture->name : 0);
      glBindSampler(GLuint(unit), SamplerOf(samplers_[p.stage][p.sampler]));
      glUniform1i(p.location, unit);
      ++unit;
    }
    // Uploads bind on whichever unit is active, so it is put back to the first.
    glActiveTexture(GL_TEXTURE0);
    if (!viewports_.empty()) {
      const Viewport& v = viewports_[0];
      // topLeftY is passed as GL's lower edge without subtracting it from the height: rows are
      // kept top first, so GL's row 0 is the top of the picture.
      glViewport(v.topLeftX, v.topLeftY, GLsizei(v.width), GLsizei(v.height));
      glDepthRange(v.minDepth, v.maxDepth);
    }
    ApplyStates();
    BindInputs();
    return true;
  }
  // The draw framebuffer stays bound: binding it again on the next draw
  // would count as a change too. Whatever else draws binds its own.
  void Finish() {
    // Letting go of the vertex array keeps later index-buffer bindings from changing it.
    glBindVertexArray(0);
    glUseProgram(0);
  }

  ContextPtr context_;
  std::shared_ptr<Device> inner_;
  std::vector<const View*> bound_;
  const View* boundDepth_ = nullptr;
  std::vector<Viewport> viewports_;
  std::shared_ptr<ProgramTable> programs_;
  uint64_t shaderIds_ = 0;
  // Index 0 is the vertex stage, 1 pixel and 2 geometry; the other per-stage arrays below use the
  // same numbering.
  std::shared_ptr<Shader> shaders_[3];
  std::shared_ptr<InputLayout> layout_;
  struct VertexBinding {
    std::shared_ptr<Buffer> buffer;
    uint32_t stride = 0, offset = 0;
  };
  VertexBinding vertexBuffers_[kInputSlots];
  std::shared_ptr<Buffer> indexBuffer_;
  Format indexFormat_ = 57;
  uint32_t indexOffset_ = 0;
  uint32_t topology_ = 0;
  BlendDesc blend_;
  float blendFactor_[4] = {1, 1, 1, 1};
  DepthStencilDesc depthStencil_;
  uint32_t stencilRef_ = 0;
  RasterizerDesc rasterizer_;
  std::array<std::shared_ptr<SamplerState>, kSamplerSlots> samplers_[3];
  std::array<std::shared_ptr<View>, kResourceSlots> views_[3];
  std::array<std::shared_ptr<Buffer>, kConstantBufferSlots> constants_[3];
  std::unordered_map<const SamplerState*, GLuint> samplerNames_;
  GLuint vao_ = 0, fbo_ = 0;
  Attached attached_[8];
  Attached attachedDepth_;
  GLenum drawBuffers_[8] = {};
  // No real list has this length, so the first comparison in BindTargets fails and the buffers are
  // set.
  GLsizei drawBufferCount_ = -1;
  int complete_ = -1;  // the framebuffer's completeness, -1 until checked again
  static constexpr size_t kUniformRing = 1024;
  std::vector<GLuint> uniformRing_;
  size_t ringNext_ = 0;
  // Kept between draws so the constant blocks do not allocate each time.
  std::vector<uint8_t> scratch_;
};

// --- Factory, adapter, output, swap chain --------------------------------------------------------

constexpr uint32_t kModes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
// The first entry also serves as the choice when a caller asks for the closest mode without naming
// a format.
constexpr Format kModeFormats[] = {28, 29};

class GlOutput final : public Output {
 public:
  explicit GlOutput(ContextPtr context) : context_(std::move(context)) {}
  Status GetDesc(OutputDesc* out) const override {
    if (!out) return Status::kInvalidArg;
    *out = {};
    out->deviceName = context_->window() ? "OpenGL window" : "OpenGL offscreen";
    // A fixed desktop rectangle, not the size of the window or a real display.
    out->right = 1280, out->bottom = 720;
    return Status::kOk;
  }
  Status GetDisplayModeList(Format format, uint32_t, uint32_t* count,
                            ModeDesc* modes) const override {
    // With `modes` null the caller learns how many there are; otherwise `count` is the room given
    // and then the number written. Room for 3 of the 5 modes fills 3 and returns kMoreData. A
    // format not offered gives a count of 0 and still succeeds.
    if (!count) return Status::kInvalidArg;
    const bool offered = std::find(std::begin(kModeFormats), std::end(kModeFormats), format) !=
                         std::end(kModeFormats);
    const uint32_t have = offered ? uint32_t(std::size(kModes)) : 0;
    if (!modes) {
      *count = have;
      return Status::kOk;
    }
    const uint32_t n = std::min(*count, have);
    for (uint32_t i = 0; i < n; ++i) modes[i] = {kModes[i][0], kModes[i][1], 60, 1, format, 1, 0};
    *count = n;
    return n < have ? Status::kMoreData : Status::kOk;
  }
  Status FindClosestMatchingMode(const ModeDesc& wanted, ModeDesc* out) const override {
    if (!out) return Status::kInvalidArg;
    const Format format = wanted.format ? wanted.format : kModeFormats[0];
    if (std::find(std::begin(kModeFormats), std::end(kModeFormats), format) ==
        std::end(kModeFormats))
      return Status::kNotFound;
    // When either side is zero no size is compared and the first mode, 640 by 480, is the answer.
    size_t best = 0;
    if (wanted.width && wanted.height) {
      uint64_t bestGap = UINT64_MAX;
      for (size_t i = 0; i < std::size(kModes); ++i) {
        // The nearest mode has the smallest sum of squared differences. For 1000 by 700, 1024 by
        // 768 scores 24² + 68² = 5200 and 1280 by 720 scores 78800, so the first wins. The
        // subtraction is signed and 64-bit, since a mode may be smaller than what was asked; a tie
        // keeps the earlier mode.
        const int64_t dw = int64_t(kModes[i][0]) - wanted.width;
        const int64_t dh = int64_t(kModes[i][1]) - wanted.height;
        const uint64_t gap = uint64_t(dw * dw + dh * dh);
        if (gap < bestGap) bestGap = gap, best = i;
      }
    }
    *out = {kModes[best][0], kModes[best][1], 60, 1, format, 1, 0};
    return Status::kOk;
  }

 private:
  ContextPtr context_;
};

class GlAdapter final : public Adapter {
 public:
  explicit GlAdapter(ContextPtr context) : context_(std::move(context)) {}
  Status GetDesc(AdapterDesc* out) const override {
    if (!out) return Status::kInvalidArg;
    *out = {};
    out->description = context_->renderer();
    // A fixed figure of 256 MiB; GL is not asked.
    out->videoMemory = 256u << 20;
    return Status::kOk;
  }
  Status EnumOutputs(uint32_t index, std::shared_ptr<Output>* out) const override {
    if (!out) return Status::kInvalidArg;
    out->reset();
    // There is one output, so enumeration ends at index 1 with kNotFound.
    if (index != 0) return Status::kNotFound;
    *out = std::make_shared<GlOutput>(context_);
    return Status::kOk;
  }

 private:
  ContextPtr context_;
};

class GlSwapChain final : public SwapChain {
 public:
  // `shown` is settled by the factory when the chain is made: the description named a window and
  // the context has one. Otherwise Present only advances the checked chain and flushes.
  GlSwapChain(ContextPtr context, std::shared_ptr<SwapChain> inner, bool shown)
      : context_(std::move(context)), inner_(std::move(inner)), shown_(shown) {}
  Status GetDesc(SwapChainDesc* out) const override { return inner_->GetDesc(out); }
  Status GetBuffer(uint32_t index, std::shared_ptr<Texture2D>* out) override {
    std::shared_ptr<Texture2D> inner;
    const Status s = inner_->GetBuffer(index, out ? &inner : nullptr);
    if (out) out->reset();
    if (Failed(s)) return s;
    // The same GL texture is handed out for as long as the checked chain returns the same buffer,
    // so drawing through different fetches lands in one place. A new one is made when the checked
    // buffer has changed.
    if (!buffer_ || buffer_->inner != inner) {
      context_->MakeCurrent();
      buffer_ = std::make_shared<GlTexture>(context_, std::move(inner));
    }
    *out = buffer_;
    return s;
  }
  Status Present(uint32_t syncInterval, uint32_t flags) override {
    SDL_Window* window = shown_ ? context_->window() : nullptr;
    // The checked chain is told whether the window can be seen before it presents, so its status
    // can take that into account.
    if (window)
      checked::SetOccluded(
          *inner_, (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0);
    const Status s = inner_->Present(syncInterval, flags);
    // A test present, or any status other than plain success, leaves the window as it is.
    if (s != Status::kOk || (flags & present::kTest)) return s;
    context_->MakeCurrent();
    if (window && buffer_ && buffer_->name) Show(window, syncInterval);
    // Offscreen there is no buffer swap to push the queued commands on, so they are flushed here.
    glFlush();
    return s;
  }
  Status ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format,
                       uint32_t flags) override {
    // Refused while anyone but the chain holds the back buffer.
    if (buffer_ && buffer_.use_count() > 1) return inner_->ResizeBuffers(9, 0, 0, 0, 0);
    // The wrapper holds the checked back buffer, so it is let go before the checked chain resizes.
    // GetBuffer makes a new one on the next call.
    buffer_.reset();
    return inner_->ResizeBuffers(count, width, height, format, flags);
  }
  Status SetFullscreenState(bool fullscreen, const Output* target) override {
    const Status s = inner_->SetFullscreenState(fullscreen, target);
    SDL_Window* window = shown_ ? context_->window() : nullptr;
    // The window follows only when the checked chain accepted the change. Desktop fullscreen keeps
    // the display's own mode, and the blit in Show scales the picture to it.
    if (!Failed(s) && window)
      SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return s;
  }
  Status GetFullscreenState(bool* fullscreen) const override {
    return inner_->GetFullscreenState(fullscreen);
  }

 private:
  // Copies the back buffer to the window's own framebuffer and swaps. The context must be current.
  // It uses the context's read framebuffer, leaving the device's cached attachments as they were.
  void Show(SDL_Window* window, uint32_t syncInterval) {
    const Texture2DDesc d = buffer_->GetDesc();
    const ContextPtr& context = context_;
    GLuint source = context->readFbo_;
    GLuint resolved = 0, resolvedFbo = 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, buffer_->target,
                           buffer_->name, 0);
    if (d.sample.count > 1) {
      // A multisampled buffer resolves before it can be turned over.
      glGenTextures(1, &resolved);
      glBindTexture(GL_TEXTURE_2D, resolved);
      glTexImage2D(GL_TEXTURE_2D, 0, GLint(buffer_->gl.internal), GLsizei(d.width),
                   GLsizei(d.height), 0, buffer_->gl.format, buffer_->gl.type, nullptr);
      glGenFramebuffers(1, &resolvedFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolvedFbo);
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolved, 0);
      // GL does not let a multisampled source be scaled or flipped while resolving, so this copy
      // keeps size and direction and the next blit does the turning. The temporary texture has the
      // same format as the back buffer.
      glBlitFramebuffer(0, 0, GLint(d.width), GLint(d.height), 0, 0, GLint(d.width),
                        GLint(d.height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, resolvedFbo);
    }
    int w = 0, h = 0;
    // Asked for in pixels, which on a high-density display differs from the window's size in
    // screen units.
    SDL_GL_GetDrawableSize(window, &w, &h);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Blits into a framebuffer obey the scissor, so a leftover one would cut the picture.
    glDisable(GL_SCISSOR_TEST);
    // The destination runs from h down to 0: row 0, the top of the picture, lands at the window's
    // top edge, which GL counts as y = h. Linear filtering covers the case where the window and
    // back buffer differ in size.
    glBlitFramebuffer(0, 0, GLint(d.width), GLint(d.height), 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (resolved) {
      glDeleteFramebuffers(1, &resolvedFbo);
      glDeleteTextures(1, &resolved);
    }
    // Any non-zero interval waits for one refresh; a larger number does not wait longer.
    SDL_GL_SetSwapInterval(syncInterval ? 1 : 0);
    SDL_GL_SwapWindow(window);
  }

  ContextPtr context_;
  std::shared_ptr<SwapChain> inner_;
  // The chain's own reference is one, so a use count above one in ResizeBuffers means somebody
  // else still holds the buffer.
  std::shared_ptr<GlTexture> buffer_;
  bool shown_;
};

class GlFactory final : public Factory {
 public:
  explicit GlFactory(ContextPtr context) : context_(std::move(context)) {}
  Status EnumAdapters(uint32_t index, std::shared_ptr<Adapter>* out) const override {
    if (!out) return Status::kInvalidArg;
    out->reset();
    if (index != 0) return Status::kNotFound;
    *out = std::make_shared<GlAdapter>(context_);
    return Status::kOk;
  }
  Status CreateSwapChain(Device& device, const SwapChainDesc& given,
                         std::shared_ptr<SwapChain>* out) override {
    if (!out) return Status::kInvalidArg;
    out->reset();
    auto* gl = dynamic_cast<GlDevice*>(&device);
    // The chain needs this back end's checked device inside, so a device of another kind is
    // refused.
    if (!gl) return Status::kInvalidArg;
    SwapChainDesc desc = given;
    // A chain on the window takes the window's size when it asks for none.
    const bool shown = given.window != 0 && context_->window() != nullptr;
    // Each side is filled in separately, so a caller may fix the width and leave the height to the
    // window. At least 1 is used because a window can report a size of zero.
    if (shown && (desc.mode.width == 0 || desc.mode.height == 0)) {
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(context_->window(), &w, &h);
      if (desc.mode.width == 0) desc.mode.width = uint32_t(std::max(1, w));
      if (desc.mode.height == 0) desc.mode.height = uint32_t(std::max(1, h));
    }
    // Quality must be below the number of levels. GL offers at most one, so quality 0 passes and
    // quality 1 is refused, as is a count the context cannot do.
    uint32_t levels = 0;
    if (gl->CheckMultisampleQualityLevels(desc.mode.format, desc.sample.count, &levels) !=
            Status::kOk ||
        desc.sample.quality >= levels)
      desc.sample.count = 0;  // refused by the checked factory as a bad description
    std::shared_ptr<SwapChain> inner;
    const Status s = checked::CreateSwapChain(gl->inner(), desc, &inner);
    if (Failed(s)) return s;
    *out = std::make_shared<GlSwapChain>(context_, std::move(inner), shown);
    return s;
  }
  Status MakeWindowAssociation(uintptr_t, uint32_t) override { return Status::kOk; }

 private:
  ContextPtr context_;
};

class GlLibrary final : public Library {
 public:
  explicit GlLibrary(ContextPtr context) : context_(std::move(context)) {}
  // Answers yes to any name, as there is no module here whose entry points could be missing.
  bool HasEntry(const std::string&) const override { return true; }
  Status CreateFactory(std::shared_ptr<Factory>* out) override {
    if (!out) return Status::kInvalidArg;
    *out = std::make_shared<GlFactory>(context_);
    return Status::kOk;
  }
  Status CreateDevice(const Adapter* adapter, DriverType type, uint32_t,
                      std::shared_ptr<Device>* out) override {
    if (!out) return Status::kInvalidArg;
    out->reset();
    // The software rasteriser stands for the reference device as well.
    if (type == DriverType::kNull) return Status::kUnsupported;
    // A hardware device must name an adapter from this back end; for the other accepted types the
    // adapter is not looked at.
    if (type == DriverType::kHardware && !dynamic_cast<const GlAdapter*>(adapter))
      return Status::kInvalidArg;
    context_->MakeCurrent();
    *out = std::make_shared<GlDevice>(context_, type);
    return Status::kOk;
  }

 private:
  ContextPtr context_;
};

// Weak, so the context closes with the last object using it and a later load opens a new one.
// While it lives, all libraries share it.
std::weak_ptr<Context> g_context;

}  // namespace
}  // namespace plat::gpu::rt

namespace plat::gpu::gl {

// Returns a library on the live context or opens one; the first argument is not used. A window
// opened while an offscreen context is alive is not picked up until that context has gone. `why`
// may be null, so the reason is gathered in a local string that Open can write to freely.
std::shared_ptr<rt::Library> LoadGlRuntimeLibrary(const std::string&, std::string* why) {
  std::shared_ptr<rt::Context> context = rt::g_context.lock();
  if (!context) {
    context = std::make_shared<rt::Context>();
    std::string reason;
    if (!context->Open(&reason)) {
      if (why) *why = reason;
      return nullptr;
    }
    rt::g_context = context;
  }
  return std::make_shared<rt::GlLibrary>(std::move(context));
}

}  // namespace plat::gpu::gl

#else

namespace plat::gpu::gl {

// The same function for builds without OpenGL, so callers link either way and learn the reason at
// run time.
std::shared_ptr<rt::Library> LoadGlRuntimeLibrary(const std::string&, std::string* why) {
  if (why) *why = "this build has no OpenGL back end";
  return nullptr;
}

}  // namespace plat::gpu::gl

#endif
