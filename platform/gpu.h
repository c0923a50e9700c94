#pragma once
// The graphics device: adapters, display modes and capabilities; devices with
// their states, constant registers, buffers, declarations, textures, surfaces
// and programs; draws, clears, present and read-back; device loss and reset.
// Two back ends: the recording one (tests and headless runs: keeps resources
// and states, counts calls, dumps a frame's calls) and OpenGL 3.3 core
// (platform/gpu_gl). Main thread only. Resources are plain numbers (0 = none)
// handed out in creation order, so a run's numbers repeat exactly.
//
// Numbers that stored data and the renderer's tables carry keep their stored
// values: pixel formats, vertex element types and usages, render-state,
// texture-stage-state and sampler-state numbers, primitive kinds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace plat::gpu {

enum class Result : int32_t {
  kOk = 0,
  kInvalidCall,     // bad arguments, unknown resource, wrong state
  kOutOfMemory,     // a creation found no room
  kDeviceLost,      // the device is gone; wait, then reset
  kDeviceNotReset,  // the device can be reset now
  kNotAvailable,    // the adapter or profile cannot do this
  kCompileFailed,   // a program's text did not compile
};
const char* ResultName(Result r);

using Handle = uint32_t;
using Format = uint32_t;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// Pixel formats, numbered as stored texture data numbers them.
namespace fmt {
constexpr Format kUnknown = 0, kR8G8B8 = 20, kA8R8G8B8 = 21, kX8R8G8B8 = 22, kR5G6B5 = 23,
                 kX1R5G5B5 = 24, kA1R5G5B5 = 25, kA4R4G4B4 = 26, kA8 = 28, kL8 = 50, kA8L8 = 51,
                 kD32 = 71, kD24S8 = 75, kD24X8 = 77, kD16 = 80, kIndex16 = 101, kIndex32 = 102,
                 kR16F = 111, kG16R16F = 112, kA16B16G16R16F = 113, kR32F = 114, kG32R32F = 115,
                 kA32B32G32R32F = 116;
constexpr Format kDxt1 = FourCC('D', 'X', 'T', '1'), kDxt3 = FourCC('D', 'X', 'T', '3'),
                 kDxt5 = FourCC('D', 'X', 'T', '5');
}  // namespace fmt
// Bytes per pixel of an uncompressed format (0 for compressed or unknown).
uint32_t BytesPerPixel(Format f);
bool IsDepthFormat(Format f);
bool IsCompressedFormat(Format f);

// Render states the back ends act on (the rest are kept and reported only).
namespace rs {
constexpr uint32_t kZEnable = 7, kFillMode = 8, kZWriteEnable = 14, kAlphaTestEnable = 15,
                   kSrcBlend = 19, kDestBlend = 20, kCullMode = 22, kZFunc = 23, kAlphaRef = 24,
                   kAlphaFunc = 25, kAlphaBlendEnable = 27, kFogEnable = 28, kLighting = 137,
                   kAmbient = 139, kColorWriteEnable = 168, kBlendOp = 171;
// Specular lighting (off by default) for the fixed-function path.
constexpr uint32_t kSpecularEnable = 29;
// The texture factor the stages' kTFactor argument reads (A R G B).
constexpr uint32_t kTextureFactor = 60;
// Fog: the colour as A R G B, start, end and density as float bits, and the
// per-pixel (table) and per-vertex modes (fogmode below; table wins).
constexpr uint32_t kFogColor = 34, kFogTableMode = 35, kFogStart = 36, kFogEnd = 37,
                   kFogDensity = 38, kFogVertexMode = 140;
// Stencil (operations in `stencilop`; the counter-clockwise set applies to
// faces wound that way when two-sided mode is on), the vertex colours as
// material sources (`mcs`), vertex blending (`vertexblend`), points, the
// scissor test, depth bias (float bits), and the colour write masks of the
// targets 1 to 3.
constexpr uint32_t kStencilEnable = 52, kStencilFail = 53, kStencilZFail = 54, kStencilPass = 55,
                   kStencilFunc = 56, kStencilRef = 57, kStencilMask = 58, kStencilWriteMask = 59,
                   kColorVertex = 141, kLocalViewer = 142, kNormalizeNormals = 143,
                   kDiffuseMaterialSource = 145, kSpecularMaterialSource = 146,
                   kAmbientMaterialSource = 147, kEmissiveMaterialSource = 148, kVertexBlend = 151,
                   kPointSize = 154, kPointSizeMin = 155, kPointSpriteEnable = 156,
                   kPointSizeMax = 166, kIndexedVertexBlendEnable = 167, kScissorTestEnable = 174,
                   kSlopeScaleDepthBias = 175, kTwoSidedStencilMode = 185, kCcwStencilFail = 186,
                   kCcwStencilZFail = 187, kCcwStencilPass = 188, kCcwStencilFunc = 189,
                   kColorWriteEnable1 = 190, kDepthBias = 195;
// Points sized by distance (the factors are float bits), and the cylindrical
// wrap of texture sets 0 to 7 (`wrapcoord` bits per set, kWrap0 + set).
constexpr uint32_t kPointScaleEnable = 157, kPointScaleA = 158, kPointScaleB = 159,
                   kPointScaleC = 160, kWrap0 = 128;
constexpr uint32_t kCount = 256;  // every state number is below this
}  // namespace rs
namespace stencilop {
constexpr uint32_t kKeep = 1, kZero = 2, kReplace = 3, kIncrSat = 4, kDecrSat = 5, kInvert = 6,
                   kIncr = 7, kDecr = 8;
}
namespace wrapcoord {
constexpr uint32_t kU = 1, kV = 2, kW = 4, k3 = 8;
}
namespace mcs {
constexpr uint32_t kMaterial = 0, kColor1 = 1, kColor2 = 2;
}
// Weights each vertex carries (matrices used: one more); off uses the world alone.
namespace vertexblend {
constexpr uint32_t kDisable = 0, k1Weights = 1, k2Weights = 2, k3Weights = 3, k0Weights = 256;
}
namespace fogmode {
constexpr uint32_t kNone = 0, kExp = 1, kExp2 = 2, kLinear = 3;
}
// Blend factors, comparisons and cull modes as the render states carry them.
namespace blend {
constexpr uint32_t kZero = 1, kOne = 2, kSrcColor = 3, kInvSrcColor = 4, kSrcAlpha = 5,
                   kInvSrcAlpha = 6, kDestAlpha = 7, kInvDestAlpha = 8, kDestColor = 9,
                   kInvDestColor = 10;
}
namespace cmp {
constexpr uint32_t kNever = 1, kLess = 2, kEqual = 3, kLessEqual = 4, kGreater = 5, kNotEqual = 6,
                   kGreaterEqual = 7, kAlways = 8;
}
namespace cull {
constexpr uint32_t kNone = 1, kClockwise = 2, kCounterClockwise = 3;
}
// Sampler states.
namespace ss {
constexpr uint32_t kAddressU = 1, kAddressV = 2, kAddressW = 3, kBorderColor = 4, kMagFilter = 5,
                   kMinFilter = 6, kMipFilter = 7, kCount = 14;
}
namespace address {
constexpr uint32_t kWrap = 1, kMirror = 2, kClamp = 3, kBorder = 4;
}
namespace filter {
constexpr uint32_t kNone = 0, kPoint = 1, kLinear = 2;
}
// Texture-stage states: the colour and alpha operations with their
// arguments, the texture-coordinate set a stage reads (low 16 bits), the
// third argument of the three-argument operations, where the result goes,
// and the stage's own constant colour (A R G B).
// The bump-map matrix (00 01 10 11), luminance scale and offset are float
// bits; the transform flags take a count of coordinates (`ttf`).
namespace tss {
constexpr uint32_t kColorOp = 1, kColorArg1 = 2, kColorArg2 = 3, kAlphaOp = 4, kAlphaArg1 = 5,
                   kAlphaArg2 = 6, kBumpEnvMat00 = 7, kBumpEnvMat01 = 8, kBumpEnvMat10 = 9,
                   kBumpEnvMat11 = 10, kTexCoordIndex = 11, kBumpEnvLScale = 22,
                   kBumpEnvLOffset = 23, kTextureTransformFlags = 24, kColorArg0 = 26,
                   kAlphaArg0 = 27, kResultArg = 28, kConstant = 32;
constexpr uint32_t kDisable = 1, kSelectArg1 = 2, kSelectArg2 = 3, kModulate = 4, kModulate2x = 5,
                   kModulate4x = 6, kAdd = 7, kAddSigned = 8, kAddSigned2x = 9, kSubtract = 10,
                   kAddSmooth = 11, kBlendDiffuseAlpha = 12, kBlendTextureAlpha = 13,
                   kBlendFactorAlpha = 14, kBlendTextureAlphaPremultiplied = 15,
                   kBlendCurrentAlpha = 16, kPremodulate = 17, kModulateAlphaAddColor = 18,
                   kModulateColorAddAlpha = 19, kModulateInvAlphaAddColor = 20,
                   kModulateInvColorAddAlpha = 21, kBumpEnvMap = 22, kBumpEnvMapLuminance = 23,
                   kDotProduct3 = 24, kMultiplyAdd = 25, kLerp = 26;
}  // namespace tss
// Generated texture coordinates, in the high bits of kTexCoordIndex.
namespace tci {
constexpr uint32_t kPassThru = 0, kCameraSpaceNormal = 0x10000, kCameraSpacePosition = 0x20000,
                   kCameraSpaceReflection = 0x30000, kSphereMap = 0x40000;
}
// Texture transform flags: how many coordinates the stage's matrix makes
// (0 leaves them untouched), and whether the last divides the others.
namespace ttf {
constexpr uint32_t kDisable = 0, kCount1 = 1, kCount2 = 2, kCount3 = 3, kCount4 = 4,
                   kProjected = 0x100;
}
// Stage arguments: a source in the low bits, and two modifiers.
namespace ta {
constexpr uint32_t kDiffuse = 0, kCurrent = 1, kTexture = 2, kTFactor = 3, kSpecular = 4, kTemp = 5,
                   kConstant = 6, kSelectMask = 15, kComplement = 0x10, kAlphaReplicate = 0x20;
}  // namespace ta
constexpr uint32_t kTextureStageStateCount = 33;
constexpr uint32_t kSamplerCount = 16;
constexpr uint32_t kStreamCount = 16;

// Vertex element types, usages and primitive kinds, numbered as stored.
namespace decl {
constexpr uint8_t kFloat1 = 0, kFloat2 = 1, kFloat3 = 2, kFloat4 = 3, kColor = 4, kUByte4 = 5,
                  kShort2 = 6, kShort4 = 7, kUByte4N = 8, kUnused = 17;
constexpr uint8_t kPosition = 0, kBlendWeight = 1, kBlendIndices = 2, kNormal = 3, kTexCoord = 5,
                  kTangent = 6, kBinormal = 7, kPositionT = 9, kColorUsage = 10;
}  // namespace decl
// Bytes of one element of a vertex element type (0 for unused or unknown).
uint32_t ElementSize(uint8_t type);

enum class Primitive : uint32_t {
  kPointList = 1,
  kLineList = 2,
  kLineStrip = 3,
  kTriangleList = 4,
  kTriangleStrip = 5,
  kTriangleFan = 6,
};
uint32_t PrimitiveVertexCount(Primitive kind, uint32_t primitives);

enum class DeviceKind : uint32_t { kHardware = 1, kReference = 2 };
// How vertices are processed: the creation fallbacks walk this list down.
enum class VertexProcessing : uint32_t { kPureHardware, kHardware, kMixed, kSoftware };
enum class Pool : uint32_t { kDefault = 0, kManaged = 1, kSystemMemory = 2 };
namespace usage {
constexpr uint32_t kRenderTarget = 1, kDepthStencil = 2, kWriteOnly = 8, kDynamic = 0x200;
}
namespace lock {
constexpr uint32_t kReadOnly = 0x10, kDiscard = 0x2000, kNoOverwrite = 0x1000;
}
namespace clear {
constexpr uint32_t kTarget = 1, kZBuffer = 2, kStencil = 4;
}

struct AdapterInfo {
  std::string description;
  uint32_t vendorId = 0;
  uint32_t deviceId = 0;
};

struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshRate = 0;
  Format format = fmt::kUnknown;
};

struct Caps {
  DeviceKind kind = DeviceKind::kHardware;
  uint32_t vertexShaderVersion = 0;  // major << 8 | minor; 0 = none
  uint32_t pixelShaderVersion = 0;
  bool hardwareVertexProcessing = false;
  bool pureDevice = false;
  bool compressedTextures = false;
  bool nonPowerOfTwoTextures = false;
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
  uint32_t maxTextureAspectRatio = 0;  // widest width : height either way; 0 = no limit
  uint32_t maxTextureStages = 0;
  uint32_t maxSimultaneousTextures = 0;
  uint32_t maxStreams = 0;
  uint32_t maxVertexShaderConstants = 0;
  uint32_t maxPixelShaderConstants = 0;
  uint32_t maxActiveLights = 0;
  uint32_t maxVertexBlendMatrices = 0;
  uint32_t maxPrimitiveCount = 0;
  uint32_t maxVertexIndex = 0;
  uint32_t simultaneousRenderTargets = 0;
  bool projectedTextures = false;  // texture coordinates divided by their last
  // Textures of the default pool made with usage::kDynamic can be locked.
  bool dynamicTextures = false;
  uint32_t maxPixelShader30InstructionSlots = 0;  // 0 without pixel shader 3.0
};

struct PresentParams {
  uint32_t width = 0;  // 0 = the window's size
  uint32_t height = 0;
  Format backBufferFormat = fmt::kX8R8G8B8;
  uint32_t backBufferCount = 1;
  uint32_t multiSample = 0;
  bool windowed = true;
  bool depthStencil = true;
  Format depthFormat = fmt::kD24S8;
  uint32_t presentInterval = 0;  // 0 = as soon as possible, 1 = every refresh
  uintptr_t window = 0;          // the window to show in; 0 = offscreen
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct VertexElement {
  uint16_t stream = 0;
  uint16_t offset = 0;
  uint8_t type = decl::kUnused;
  uint8_t method = 0;
  uint8_t usage = 0;
  uint8_t usageIndex = 0;
};

// What a surface is: its size, format, usage bits and sample count.
struct SurfaceDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  Format format = fmt::kUnknown;
  uint32_t usage = 0;
  uint32_t multiSample = 0;
};

struct LockedRect {
  void* bits = nullptr;
  uint32_t pitch = 0;
};

// An image read back from a surface: rows top first, 8-bit R, G, B, A.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

enum class Stage : uint32_t { kVertex, kPixel };
// The six constant register files. Float and integer registers hold four
// values each; a bool register holds one.
enum class ConstFile : uint32_t {
  kVertexFloat,
  kVertexInt,
  kVertexBool,
  kPixelFloat,
  kPixelInt,
  kPixelBool,
};
constexpr uint32_t kConstFileCount = 6;
uint32_t ConstFileRegisters(ConstFile file);  // registers in the file

// A program's text: HLSL for shader model 2 or 3 ("vs_2_0", "ps_3_0" ...).
struct ProgramText {
  std::string text;
  std::string entry = "main";
  std::string profile;
};
// Profile "vs_3_0" -> stage and version (3 << 8); false if not a profile.
bool ParseProfile(const std::string& profile, Stage* stage, uint32_t* version);

// The world matrices 1 to 3 are the vertex-blend matrices beside the world;
// texture stage i's coordinate transform is kTexture0 + i (stages 0 to 7).
enum class Transform : uint32_t {
  kView = 2,
  kProjection = 3,
  kTexture0 = 16,
  kWorld = 256,
  kWorld1 = 257,
  kWorld2 = 258,
  kWorld3 = 259,
};
constexpr uint32_t kTextureTransforms = 8;
constexpr uint32_t kBlendMatrices = 4;  // the world and worlds 1 to 3

// Fixed-function lighting: up to kLightCount lights, in world space, and one
// material. Colours are red, green, blue, alpha.
constexpr uint32_t kLightCount = 8;
namespace light {
constexpr uint32_t kPoint = 1, kSpot = 2, kDirectional = 3;
}
struct Light {
  uint32_t type = light::kDirectional;
  float diffuse[4] = {1, 1, 1, 0};
  float specular[4] = {};
  float ambient[4] = {};
  float position[3] = {};
  float direction[3] = {0, 0, 1};
  float range = 0, falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;
};
struct Material {
  float diffuse[4] = {};
  float ambient[4] = {};
  float specular[4] = {};
  float emissive[4] = {};
  float power = 0;
};

class Device {
 public:
  virtual ~Device() = default;

  virtual const Caps& GetCaps() const = 0;
  // kOk, kDeviceLost (not yet resettable) or kDeviceNotReset (reset now).
  virtual Result TestCooperativeLevel() = 0;
  // Bytes of texture memory the device says are free (video and shared
  // memory together); 0 when it cannot tell.
  virtual uint64_t AvailableTextureMemory() const { return 0; }
  // Fails while a resource of the default pool is alive.
  virtual Result Reset(const PresentParams& params) = 0;
  virtual const PresentParams& Params() const = 0;

  // States. Values are kept per number and read back as set.
  virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual uint32_t GetRenderState(uint32_t state) const = 0;
  virtual Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
  virtual uint32_t GetTextureStageState(uint32_t stage, uint32_t state) const = 0;
  virtual Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) = 0;
  virtual uint32_t GetSamplerState(uint32_t sampler, uint32_t state) const = 0;
  virtual Result SetTransform(Transform which, const float matrix[16]) = 0;
  // Index below kLightCount; a light is kept whether enabled or not.
  virtual Result SetLight(uint32_t index, const Light& light) = 0;
  virtual Result LightEnable(uint32_t index, bool enable) = 0;
  virtual Result SetMaterial(const Material& material) = 0;
  // `count` registers from `start`; values are floats, ints or bools (as int)
  // by file.
  virtual Result SetConstants(ConstFile file, uint32_t start, const void* values,
                              uint32_t count) = 0;
  virtual Result GetConstants(ConstFile file, uint32_t start, void* values,
                              uint32_t count) const = 0;

  // Buffers.
  virtual Result CreateVertexBuffer(uint32_t bytes, uint32_t usage, Pool pool, Handle* out) = 0;
  virtual Result CreateIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool,
                                   Handle* out) = 0;
  virtual Result LockBuffer(Handle buffer, uint32_t offset, uint32_t bytes, uint32_t flags,
                            void** out) = 0;
  virtual Result UnlockBuffer(Handle buffer) = 0;
  virtual Result SetStreamSource(uint32_t stream, Handle buffer, uint32_t offset,
                                 uint32_t stride) = 0;
  virtual Result SetIndices(Handle buffer) = 0;

  // Vertex declarations (the list ends at the first element of type kUnused
  // or at the span's end).
  virtual Result CreateVertexDeclaration(std::span<const VertexElement> elements, Handle* out) = 0;
  virtual Result SetVertexDeclaration(Handle declaration) = 0;

  // Textures and surfaces. A texture level's surface, render targets, depth
  // buffers and the back buffer are all surfaces.
  virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               Format format, Pool pool, Handle* out) = 0;
  virtual Result LockTexture(Handle texture, uint32_t level, const Rect* rect, uint32_t flags,
                             LockedRect* out) = 0;
  virtual Result UnlockTexture(Handle texture, uint32_t level) = 0;
  virtual Result GetSurfaceLevel(Handle texture, uint32_t level, Handle* out) = 0;
  // Cube textures: six square faces (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z) of
  // `edge` pixels; each face level is a surface. A back end without them
  // answers kNotAvailable. Their levels are reached through surfaces only.
  virtual Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                                   Pool pool, Handle* out) {
    (void)edge, (void)levels, (void)usage, (void)format, (void)pool, (void)out;
    return Result::kNotAvailable;
  }
  virtual Result GetCubeMapSurface(Handle cube, uint32_t face, uint32_t level, Handle* out) {
    (void)cube, (void)face, (void)level, (void)out;
    return Result::kNotAvailable;
  }
  virtual Result CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                    uint32_t multiSample, Handle* out) = 0;
  virtual Result CreateDepthStencil(uint32_t width, uint32_t height, Format format,
                                    uint32_t multiSample, Handle* out) = 0;
  virtual Handle BackBuffer() const = 0;
  // The depth buffer made with the device (0 when it was made without).
  virtual Handle DepthStencilSurface() const { return 0; }
  // A surface's description: a texture level's, a target's or the back
  // buffer's.
  virtual Result GetSurfaceDesc(Handle surface, SurfaceDesc* out) const {
    (void)surface, (void)out;
    return Result::kNotAvailable;
  }
  virtual Result SetRenderTarget(uint32_t index, Handle surface) = 0;
  virtual Result SetDepthStencil(Handle surface) = 0;
  virtual Result SetTexture(uint32_t sampler, Handle texture) = 0;
  // The surface's pixels as 8-bit RGBA (colour surfaces only; floating-point
  // ones clamped to 0-1).
  virtual Result ReadBack(Handle surface, Image* out) = 0;
  // Copies a rectangle of one colour surface onto one of another, scaled
  // (`filter` as the sampler filters: none, point or linear); null
  // rectangles are whole surfaces. A back end without it answers
  // kNotAvailable.
  virtual Result StretchRect(Handle source, const Rect* sourceRect, Handle destination,
                             const Rect* destRect, uint32_t filter) {
    (void)source, (void)sourceRect, (void)destination, (void)destRect, (void)filter;
    return Result::kNotAvailable;
  }

  // Programs: from HLSL text, or from the blob a compile gave (the program
  // cache keeps blobs). Program 0 is the fixed-function path.
  virtual Result CompileProgram(const ProgramText& text, std::vector<uint8_t>* blob,
                                std::string* errors) = 0;
  virtual Result CreateProgram(std::span<const uint8_t> blob, Handle* out) = 0;
  virtual Result SetProgram(Stage stage, Handle program) = 0;

  // Drawing.
  virtual Result BeginScene() = 0;
  virtual Result EndScene() = 0;
  virtual Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
  // The same within one rectangle of the target; a back end that cannot
  // clip clears it all.
  virtual Result ClearRect(const Rect& rect, uint32_t flags, uint32_t argb, float z,
                           uint32_t stencil) {
    (void)rect;
    return Clear(flags, argb, z, stencil);
  }
  virtual Result SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;
  // The rectangle the scissor test (rs::kScissorTestEnable) keeps; the
  // whole target until set, and again after target 0 changes.
  virtual Result SetScissorRect(const Rect& rect) {
    (void)rect;
    return Result::kNotAvailable;
  }
  virtual Result DrawPrimitive(Primitive kind, uint32_t startVertex, uint32_t primitives) = 0;
  virtual Result DrawIndexedPrimitive(Primitive kind, int32_t baseVertex, uint32_t minIndex,
                                      uint32_t vertices, uint32_t startIndex,
                                      uint32_t primitives) = 0;
  // Vertices from caller memory, through the current declaration's stream 0.
  virtual Result DrawPrimitiveFromMemory(Primitive kind, uint32_t primitives, const void* vertices,
                                         uint32_t stride) = 0;
  virtual Result Present() = 0;

  virtual Result Release(Handle resource) = 0;
  virtual uint32_t LiveResources() const = 0;
  // Bytes buffer and texture unlocks have sent on since creation: a buffer
  // unlock sends the range it locked.
  virtual uint64_t UploadedBytes() const { return 0; }
};

// Capability profiles of the recording back end.
enum class Profile : uint32_t {
  kShaderModel3,
  kShaderModel2,
  kNoHardwareVertexProcessing,
  kNoCompressedTextures,
};
const char* ProfileName(Profile p);

// Usage kinds a format check asks about.
enum class ResourceKind : uint32_t {
  kTexture,
  kRenderTarget,
  kDepthStencil,
  kVertexData,
  kCubeTexture,
};

class System {
 public:
  virtual ~System() = default;
  virtual const char* Name() const = 0;
  virtual uint32_t AdapterCount() const = 0;
  virtual Result GetAdapterInfo(uint32_t adapter, AdapterInfo* out) const = 0;
  virtual uint32_t ModeCount(uint32_t adapter, Format format) const = 0;
  virtual Result GetMode(uint32_t adapter, Format format, uint32_t index,
                         DisplayMode* out) const = 0;
  virtual Result CurrentMode(uint32_t adapter, DisplayMode* out) const = 0;
  virtual Result GetDeviceCaps(uint32_t adapter, DeviceKind kind, Caps* out) const = 0;
  virtual Result CheckFormat(uint32_t adapter, DeviceKind kind, Format display, ResourceKind what,
                             Format format) const = 0;
  virtual Result CheckDepthStencilMatch(uint32_t adapter, DeviceKind kind, Format display,
                                        Format target, Format depth) const = 0;
  virtual Result CreateDevice(uint32_t adapter, DeviceKind kind, VertexProcessing processing,
                              const PresentParams& params, std::unique_ptr<Device>* out) = 0;
  // Whether `samples` (0 none, 1 the non-maskable kind, 2 to 16 a count)
  // suit a target format; `qualityLevels` (may be null) gets how many
  // quality levels there are. Without multisampling only 0 passes.
  // The adapter's own video memory in bytes, as the older display
  // interface reports it; kNotAvailable when it cannot be asked.
  virtual Result QueryVideoMemory(uint32_t adapter, uint64_t* total) const {
    (void)adapter, (void)total;
    return Result::kNotAvailable;
  }
  virtual Result CheckMultiSample(uint32_t adapter, DeviceKind kind, Format format, bool windowed,
                                  uint32_t samples, uint32_t* qualityLevels) const {
    (void)adapter, (void)kind, (void)format, (void)windowed;
    if (samples != 0) return Result::kNotAvailable;
    if (qualityLevels) *qualityLevels = 1;
    return Result::kOk;
  }
};

// Device creation with its fallbacks: the adapter's hardware device with the
// best vertex processing its caps allow, down to software processing, and
// the reference device last. `chosen` (may be null) gets what worked.
Result CreateDeviceWithFallbacks(System& system, uint32_t adapter, const PresentParams& params,
                                 std::unique_ptr<Device>* out, VertexProcessing* chosen);

std::unique_ptr<System> CreateRecordingSystem(Profile profile = Profile::kShaderModel3);

}  // namespace plat::gpu
