#pragma once
// The graphics run-time of the second renderer: a module loaded on first use
// that offers a factory (adapters, their outputs with display modes, swap
// chains on a window) and devices of resources and views (buffers and 2D
// textures with usages, bind and CPU-access flags, maps, copies; render-
// target, depth-stencil and shader-resource views and their clears). The
// objects are shared: a holder keeps one reference for as long as it keeps
// the pointer. Formats are the display-format numbers 0 to 88 that stored
// texture data of that kind carries. Main thread only.
//
// The recording back end (the default) checks each call as a strict run-time
// would, keeps every object and counts calls; the OpenGL back end gives each
// resource its GL object (platform/gpu_gl). platform/gpu_runtime_control.h
// steers the recording one in tests.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace plat::gpu::rt {

// Call results. Success and failure as the run-time numbers them (a code
// with the top bit set is a failure); StatusCode gives that number.
enum class Status : uint32_t {
  kOk,
  kOccluded,        // presented nothing: the window cannot be seen
  kInvalidArg,      // bad arguments or a call in the wrong state
  kOutOfMemory,     // no room for the object
  kFail,            // failed for another reason
  kNotImplemented,  // the object cannot do this
  kNotFound,        // no adapter, output or mode of that number
  kUnsupported,     // the device cannot do this with that format
  kMoreData,        // the array given is too small
  kDeviceRemoved,   // the device is gone
  kDeviceHung,      // removal reasons (DeviceRemovedReason)
  kDeviceReset,
};
uint32_t StatusCode(Status s);
inline bool Failed(Status s) { return (StatusCode(s) & 0x80000000u) != 0; }

using Format = uint32_t;
constexpr Format kFormatCount = 89;  // 0 (none) to 88

// What a format can do on a device (bits of CheckFormatSupport).
namespace support {
constexpr uint32_t kBuffer = 0x1, kVertexBuffer = 0x2, kIndexBuffer = 0x4, kTexture2D = 0x20,
                   kTextureCube = 0x80, kShaderSample = 0x200, kMip = 0x1000,
                   kRenderTarget = 0x4000, kBlendable = 0x8000, kDepthStencil = 0x10000,
                   kDisplay = 0x80000, kMultisampleRenderTarget = 0x200000;
}
enum class Usage : uint32_t { kDefault = 0, kImmutable = 1, kDynamic = 2, kStaging = 3 };
namespace bind {
constexpr uint32_t kVertexBuffer = 0x1, kIndexBuffer = 0x2, kConstantBuffer = 0x4,
                   kShaderResource = 0x8, kStreamOutput = 0x10, kRenderTarget = 0x20,
                   kDepthStencil = 0x40;
}
namespace cpu {
constexpr uint32_t kWrite = 0x10000, kRead = 0x20000;
}
namespace misc {
constexpr uint32_t kTextureCube = 0x4;
}
enum class MapKind : uint32_t {
  kRead = 1,
  kWrite = 2,
  kReadWrite = 3,
  kWriteDiscard = 4,
  kWriteNoOverwrite = 5
};
namespace clear {
constexpr uint32_t kDepth = 1, kStencil = 2;
}
namespace present {
constexpr uint32_t kTest = 1;  // asks whether a present would show, shows nothing
}
enum class DriverType : uint32_t { kHardware = 0, kReference = 1, kNull = 2 };

struct AdapterDesc {
  std::string description;
  uint32_t vendorId = 0, deviceId = 0, subSysId = 0, revision = 0;
  uint64_t videoMemory = 0, systemMemory = 0, sharedMemory = 0;
};
struct OutputDesc {
  std::string deviceName;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // on the desktop
  bool attachedToDesktop = true;
};
struct ModeDesc {
  uint32_t width = 0, height = 0;
  uint32_t refreshNumerator = 0, refreshDenominator = 0;
  Format format = 0;
  uint32_t scanlineOrdering = 0, scaling = 0;
  bool operator==(const ModeDesc&) const = default;
};
struct SampleDesc {
  uint32_t count = 1, quality = 0;
};
struct BufferDesc {
  uint32_t byteWidth = 0;
  Usage usage = Usage::kDefault;
  uint32_t bindFlags = 0, cpuAccessFlags = 0, miscFlags = 0;
};
struct Texture2DDesc {
  uint32_t width = 0, height = 0, mipLevels = 1, arraySize = 1;
  Format format = 0;
  SampleDesc sample;
  Usage usage = Usage::kDefault;
  uint32_t bindFlags = 0, cpuAccessFlags = 0, miscFlags = 0;
};
// One subresource's first bytes: rows `rowPitch` apart, array slices
// `slicePitch` apart. Subresource number = level + slice * levels.
struct SubresourceData {
  const void* bytes = nullptr;
  uint32_t rowPitch = 0, slicePitch = 0;
};
struct Mapped {
  void* bytes = nullptr;
  uint32_t rowPitch = 0;
};
struct SwapChainDesc {
  ModeDesc mode{640, 480, 60, 1, 28, 1, 0};
  SampleDesc sample;
  uint32_t bufferUsage = 0x60;
  uint32_t bufferCount = 1;
  uintptr_t window = 0;  // 0: offscreen
  bool windowed = true;
  uint32_t swapEffect = 0;
  uint32_t flags = 0;
};
struct Viewport {
  int32_t topLeftX = 0, topLeftY = 0;
  uint32_t width = 0, height = 0;
  float minDepth = 0, maxDepth = 1;
};

// Views: how a resource is seen. Dimension numbers as the run-time numbers
// them per view kind; a null description gives the resource's whole view.
enum class ViewKind : uint32_t { kRenderTarget, kDepthStencil, kShaderResource };
namespace dim {
// Render-target views.
constexpr uint32_t kRtBuffer = 1, kRtTexture2D = 4, kRtTexture2DArray = 5, kRtTexture2DMS = 6,
                   kRtTexture2DMSArray = 7;
// Depth-stencil views.
constexpr uint32_t kDsTexture2D = 3, kDsTexture2DArray = 4, kDsTexture2DMS = 5,
                   kDsTexture2DMSArray = 6;
// Shader-resource views.
constexpr uint32_t kSrBuffer = 1, kSrTexture2D = 4, kSrTexture2DArray = 5, kSrTexture2DMS = 6,
                   kSrTexture2DMSArray = 7, kSrTextureCube = 9;
}  // namespace dim
struct ViewDesc {
  Format format = 0;
  uint32_t dimension = 0;
  uint32_t mostDetailedMip = 0;  // shader-resource views; render-target and
  uint32_t mipLevels = 0;        // depth views use mostDetailedMip as their mip slice
  uint32_t firstArraySlice = 0, arraySize = 1;
  uint32_t firstElement = 0, elementCount = 0;  // buffer views
};

// Vertex input: how a layout reads one element of a vertex from its buffer
// slot, and what a vertex program reads (its input signature).
constexpr uint32_t kAppendAligned = 0xFFFFFFFFu;  // right after the slot's last element
constexpr uint32_t kInputSlots = 16;
struct InputElementDesc {
  std::string semanticName;
  uint32_t semanticIndex = 0;
  Format format = 0;
  uint32_t inputSlot = 0;
  uint32_t alignedByteOffset = 0;
  uint32_t inputSlotClass = 0;  // 0 per vertex, 1 per instance
  uint32_t instanceDataStepRate = 0;
};
enum class ComponentType : uint32_t { kUnknown = 0, kUint = 1, kSint = 2, kFloat = 3 };
struct SignatureParameter {
  std::string semanticName;
  uint32_t semanticIndex = 0;
  uint32_t reg = 0;
  uint32_t systemValue = 0;  // 0: an input the layout must feed
  ComponentType componentType = ComponentType::kFloat;
  uint8_t mask = 0xF;  // the components the program reads
};
// A signature travels as the bytes a program's compiler hands out: "NSG1",
// a 32-bit count (at most 32), then per parameter four 32-bit words (index,
// register, system value, component type), the mask byte, a name length
// byte (1 to 63) and the name. Little-endian. The reader refuses anything
// else, bytes left over included.
std::vector<uint8_t> WriteInputSignature(std::span<const SignatureParameter> parameters);
bool ReadInputSignature(const void* bytes, size_t length, std::vector<SignatureParameter>* out);
// What a format's components read as in a program (kUnknown: not a vertex
// format at all).
ComponentType FormatComponentType(Format format);

// State objects: immutable, made from a description; the run-time hands out
// one object per distinct description. Numbers as the run-time numbers them
// (blends 1 ZERO to 17, operations 1 ADD to 5, comparisons 1 NEVER to 8,
// stencil operations 1 KEEP to 8, fill 2 wireframe / 3 solid, cull 1 none /
// 2 front / 3 back, addresses 1 WRAP to 5, filters as the run-time's codes).
struct BlendDesc {
  bool alphaToCoverage = false;
  bool blendEnable[8] = {};
  uint32_t srcBlend = 2, destBlend = 1, blendOp = 1;
  uint32_t srcBlendAlpha = 2, destBlendAlpha = 1, blendOpAlpha = 1;
  uint8_t writeMask[8] = {15, 15, 15, 15, 15, 15, 15, 15};
  bool operator==(const BlendDesc&) const = default;
};
struct StencilOpDesc {
  uint32_t failOp = 1, depthFailOp = 1, passOp = 1, func = 8;
  bool operator==(const StencilOpDesc&) const = default;
};
struct DepthStencilDesc {
  bool depthEnable = true;
  uint32_t depthWriteMask = 1;  // 0 none, 1 all
  uint32_t depthFunc = 2;
  bool stencilEnable = false;
  uint8_t stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
  StencilOpDesc front, back;
  bool operator==(const DepthStencilDesc&) const = default;
};
struct RasterizerDesc {
  uint32_t fillMode = 3, cullMode = 3;
  bool frontCounterClockwise = false;
  int32_t depthBias = 0;
  float depthBiasClamp = 0, slopeScaledDepthBias = 0;
  bool depthClipEnable = true, scissorEnable = false, multisampleEnable = false,
       antialiasedLineEnable = false;
  bool operator==(const RasterizerDesc&) const = default;
};
struct SamplerDesc {
  uint32_t filter = 21;  // min, mag and mip linear
  uint32_t addressU = 3, addressV = 3, addressW = 3;
  float mipLodBias = 0;
  uint32_t maxAnisotropy = 16;
  uint32_t comparisonFunc = 1;
  float borderColor[4] = {0, 0, 0, 0};
  float minLod = -3.402823466e+38f, maxLod = 3.402823466e+38f;
  bool operator==(const SamplerDesc&) const = default;
};
template <typename Desc>
class StateObject {
 public:
  virtual ~StateObject() = default;
  virtual Desc GetDesc() const = 0;
};
using BlendState = StateObject<BlendDesc>;
using DepthStencilState = StateObject<DepthStencilDesc>;
using RasterizerState = StateObject<RasterizerDesc>;
using SamplerState = StateObject<SamplerDesc>;
// Program stages, in the order the renderer numbers them.
enum class ShaderStage : uint32_t { kVertex = 0, kPixel = 1, kGeometry = 2 };
constexpr uint32_t kSamplerSlots = 16, kResourceSlots = 128, kConstantBufferSlots = 15;

// Programs at shader model 4 ("vs_4_0", "gs_4_0", "ps_4_0"). A program's
// code is what the run-time's compiler hands out: the program itself and
// what reflection reads of it (ReadProgramCode). Constant buffers are laid
// out as the compiler packs them: members in 16-byte registers, a member
// never straddling a register, array elements and structures starting on
// one.
class Blob {
 public:
  explicit Blob(size_t size) : bytes_(size) {}
  void* GetBufferPointer() { return bytes_.data(); }
  const void* GetBufferPointer() const { return bytes_.data(); }
  size_t GetBufferSize() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};
enum class VariableClass : uint8_t { kScalar, kVector, kMatrixRows, kMatrixColumns, kStruct };
enum class VariableType : uint8_t { kVoid, kBool, kInt, kUint, kFloat };
struct ShaderVariableDesc {
  std::string name;
  uint32_t offset = 0, size = 0;  // bytes from the buffer's start; bytes used
  VariableClass variableClass = VariableClass::kScalar;
  VariableType type = VariableType::kFloat;
  uint8_t rows = 1, columns = 1;
  uint32_t elements = 0;  // 0: not an array
  bool operator==(const ShaderVariableDesc&) const = default;
};
struct ConstantBufferDesc {
  std::string name;
  uint32_t size = 0;  // a whole number of registers
  std::vector<ShaderVariableDesc> variables;
  bool operator==(const ConstantBufferDesc&) const = default;
};
enum class BoundKind : uint8_t { kConstantBuffer = 0, kTexture = 2, kSampler = 3 };
struct BoundResourceDesc {
  std::string name;
  BoundKind kind = BoundKind::kTexture;
  uint32_t bindPoint = 0, bindCount = 1;
  bool operator==(const BoundResourceDesc&) const = default;
};
struct ShaderReflection {
  ShaderStage stage = ShaderStage::kVertex;
  std::vector<ConstantBufferDesc> constantBuffers;  // in bind-point order of `resources`
  std::vector<BoundResourceDesc> resources;
  std::vector<SignatureParameter> inputs, outputs;
  bool operator==(const ShaderReflection&) const = default;
};
// Code: "NSP4", the stage byte (as ShaderStage), the version bytes 4 and 0,
// a spare byte; the program's words (32-bit count, then the words); the
// constant buffers (count, then per buffer its name, size and variables:
// name, offset, size, class, type, rows, columns, elements); the bound
// resources (count; name, kind, bind point, count); then the input and the
// output signature, each a 32-bit length and the signature's bytes. Names
// are a length byte (1 to 63) and the characters; counts and numbers 32-bit
// little-endian, class, type, rows, columns and kind bytes. The reader
// refuses anything else.
struct ProgramCode {
  std::vector<uint32_t> words;
  ShaderReflection reflection;
};
std::vector<uint8_t> WriteProgramCode(const ProgramCode& code);
bool ReadProgramCode(const void* bytes, size_t length, ProgramCode* out);
// The input signature's bytes inside code (empty for bad code).
std::vector<uint8_t> InputSignatureOf(const void* code, size_t length);
// What a compilation is given. `flags` are the compiler's option bits;
// those that only steer optimisation or warnings change nothing here.
// Backwards compatibility (0x1000) takes older programs' samplers (texture
// and sampler of one register, read with tex2D and its kin) and a vertex
// program's "POSITION" out as the clip position.
struct ShaderSource {
  const void* text = nullptr;
  size_t length = 0;
  std::string fileName;
  std::vector<std::pair<std::string, std::string>> defines;
  std::string entry = "main";
  std::string profile;
  uint32_t flags = 0;
};
// A device's program object of one stage.
class Shader {
 public:
  virtual ~Shader() = default;
  virtual ShaderStage GetStage() const = 0;
};
// What a geometry program writes out (12 bytes each in the code's terms).
struct StreamOutputEntry {
  std::string semanticName;
  uint32_t semanticIndex = 0;
  uint8_t startComponent = 0, componentCount = 4, outputSlot = 0;
};
// Topologies as the run-time numbers them.
namespace topology {
constexpr uint32_t kPointList = 1, kLineList = 2, kLineStrip = 3, kTriangleList = 4,
                   kTriangleStrip = 5;
}

class InputLayout {
 public:
  virtual ~InputLayout() = default;
  // With every appended offset made explicit.
  virtual std::span<const InputElementDesc> GetElements() const = 0;
};

class Resource {
 public:
  enum class Kind : uint32_t { kBuffer, kTexture2D };
  virtual ~Resource() = default;
  virtual Kind GetKind() const = 0;
};
class Buffer : public Resource {
 public:
  Kind GetKind() const override { return Kind::kBuffer; }
  virtual BufferDesc GetDesc() const = 0;
};
class Texture2D : public Resource {
 public:
  Kind GetKind() const override { return Kind::kTexture2D; }
  virtual Texture2DDesc GetDesc() const = 0;
};
class View {
 public:
  virtual ~View() = default;
  virtual ViewKind GetKind() const = 0;
  virtual ViewDesc GetDesc() const = 0;
  virtual std::shared_ptr<Resource> GetResource() const = 0;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual DriverType GetDriverType() const = 0;
  // Support bits of a format (0 to 88).
  virtual Status CheckFormatSupport(Format format, uint32_t* bits) const = 0;
  // Quality levels of `samples` per pixel on a format; kUnsupported and 0
  // levels when the device cannot.
  virtual Status CheckMultisampleQualityLevels(Format format, uint32_t samples,
                                               uint32_t* levels) const = 0;
  // `initial` holds one entry per subresource, or is empty.
  virtual Status CreateBuffer(const BufferDesc& desc, const SubresourceData* initial,
                              std::shared_ptr<Buffer>* out) = 0;
  virtual Status CreateTexture2D(const Texture2DDesc& desc,
                                 std::span<const SubresourceData> initial,
                                 std::shared_ptr<Texture2D>* out) = 0;
  virtual Status CreateView(ViewKind kind, const std::shared_ptr<Resource>& resource,
                            const ViewDesc* desc, std::shared_ptr<View>* out) = 0;
  virtual Status ClearRenderTargetView(const View& view, const float rgba[4]) = 0;
  virtual Status ClearDepthStencilView(const View& view, uint32_t flags, float depth,
                                       uint8_t stencil) = 0;
  virtual Status Map(Resource& resource, uint32_t subresource, MapKind kind, Mapped* out) = 0;
  virtual Status Unmap(Resource& resource, uint32_t subresource) = 0;
  virtual Status CopyResource(Resource& destination, const Resource& source) = 0;
  virtual Status UpdateSubresource(Resource& destination, uint32_t subresource, const void* bytes,
                                   uint32_t rowPitch, uint32_t slicePitch) = 0;
  // Up to eight colour views (null entries leave slots empty) and a depth view.
  virtual Status SetRenderTargets(std::span<const View* const> colour, const View* depth) = 0;
  virtual Status SetViewports(std::span<const Viewport> viewports) = 0;
  // A layout of these elements for a program of that input signature:
  // refused when an input the program reads has no element of its semantic
  // or of a matching component type, or the elements themselves are bad.
  virtual Status CreateInputLayout(std::span<const InputElementDesc> elements,
                                   const void* signature, size_t length,
                                   std::shared_ptr<InputLayout>* out) = 0;
  // The same description gives the same object back.
  virtual Status CreateBlendState(const BlendDesc& desc, std::shared_ptr<BlendState>* out) = 0;
  virtual Status CreateDepthStencilState(const DepthStencilDesc& desc,
                                         std::shared_ptr<DepthStencilState>* out) = 0;
  virtual Status CreateRasterizerState(const RasterizerDesc& desc,
                                       std::shared_ptr<RasterizerState>* out) = 0;
  virtual Status CreateSamplerState(const SamplerDesc& desc,
                                    std::shared_ptr<SamplerState>* out) = 0;
  // Binding: null objects bind the defaults; the device keeps a reference to
  // each bound object until it is replaced.
  virtual Status SetBlendState(const std::shared_ptr<BlendState>& state, const float factor[4],
                               uint32_t sampleMask) = 0;
  virtual Status SetDepthStencilState(const std::shared_ptr<DepthStencilState>& state,
                                      uint32_t stencilRef) = 0;
  virtual Status SetRasterizerState(const std::shared_ptr<RasterizerState>& state) = 0;
  virtual Status SetSamplers(ShaderStage stage, uint32_t first,
                             std::span<const std::shared_ptr<SamplerState>> samplers) = 0;
  virtual Status SetShaderResources(ShaderStage stage, uint32_t first,
                                    std::span<const std::shared_ptr<View>> views) = 0;
  virtual Status SetConstantBuffers(ShaderStage stage, uint32_t first,
                                    std::span<const std::shared_ptr<Buffer>> buffers) = 0;
  // Programs from code (ReadProgramCode's bytes) of their own stage; a
  // geometry program may write `entries` to stream-output buffers of
  // `stride` bytes.
  virtual Status CreateVertexShader(const void* code, size_t length,
                                    std::shared_ptr<Shader>* out) = 0;
  virtual Status CreateGeometryShader(const void* code, size_t length,
                                      std::shared_ptr<Shader>* out) = 0;
  virtual Status CreateGeometryShaderWithStreamOutput(const void* code, size_t length,
                                                      std::span<const StreamOutputEntry> entries,
                                                      uint32_t stride,
                                                      std::shared_ptr<Shader>* out) = 0;
  virtual Status CreatePixelShader(const void* code, size_t length,
                                   std::shared_ptr<Shader>* out) = 0;
  // Null unbinds the stage (a draw needs a vertex program).
  virtual Status SetShader(ShaderStage stage, const std::shared_ptr<Shader>& shader) = 0;
  // Input assembly: the layout, vertex buffers with their strides and
  // offsets, an index buffer of format 57 (16-bit) or 42 (32-bit), the
  // topology.
  virtual Status SetInputLayout(const std::shared_ptr<InputLayout>& layout) = 0;
  virtual Status SetVertexBuffers(uint32_t first, std::span<const std::shared_ptr<Buffer>> buffers,
                                  std::span<const uint32_t> strides,
                                  std::span<const uint32_t> offsets) = 0;
  virtual Status SetIndexBuffer(const std::shared_ptr<Buffer>& buffer, Format format,
                                uint32_t offset) = 0;
  virtual Status SetPrimitiveTopology(uint32_t topology) = 0;
  // Draws with what is bound; refused without a vertex program, a layout
  // made for it or a topology, or when a buffer is too short.
  virtual Status Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
  virtual Status DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
  // kOk while the device works; otherwise why it was removed.
  virtual Status GetDeviceRemovedReason() const = 0;
};

class Output {
 public:
  virtual ~Output() = default;
  virtual Status GetDesc(OutputDesc* out) const = 0;
  // The modes of one format: with `modes` null, the count only; otherwise up
  // to *count modes (kMoreData when there are more). kNotFound: none at all.
  virtual Status GetDisplayModeList(Format format, uint32_t flags, uint32_t* count,
                                    ModeDesc* modes) const = 0;
  // The mode nearest `wanted` (zero fields match anything).
  virtual Status FindClosestMatchingMode(const ModeDesc& wanted, ModeDesc* out) const = 0;
};

class Adapter {
 public:
  virtual ~Adapter() = default;
  virtual Status GetDesc(AdapterDesc* out) const = 0;
  virtual Status EnumOutputs(uint32_t index, std::shared_ptr<Output>* out) const = 0;
};

class SwapChain {
 public:
  virtual ~SwapChain() = default;
  virtual Status GetDesc(SwapChainDesc* out) const = 0;
  virtual Status GetBuffer(uint32_t index, std::shared_ptr<Texture2D>* out) = 0;
  // `syncInterval` 0 to 4; flags present::kTest asks only.
  virtual Status Present(uint32_t syncInterval, uint32_t flags) = 0;
  // Refused while anyone else holds one of the buffers.
  virtual Status ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format,
                               uint32_t flags) = 0;
  virtual Status SetFullscreenState(bool fullscreen, const Output* target) = 0;
  virtual Status GetFullscreenState(bool* fullscreen) const = 0;
};

class Factory {
 public:
  virtual ~Factory() = default;
  virtual Status EnumAdapters(uint32_t index, std::shared_ptr<Adapter>* out) const = 0;
  virtual Status CreateSwapChain(Device& device, const SwapChainDesc& desc,
                                 std::shared_ptr<SwapChain>* out) = 0;
  virtual Status MakeWindowAssociation(uintptr_t window, uint32_t flags) = 0;
};

// One loaded run-time library. Its entry points are found by name; a
// missing one stays missing for the library's life.
class Library {
 public:
  virtual ~Library() = default;
  virtual bool HasEntry(const std::string& name) const = 0;
  // The factory ("CreateDXGIFactory") and a device ("D3D10CreateDevice"),
  // each kNotImplemented when the library lacks that entry. A null adapter
  // or the reference type takes the reference rasteriser.
  virtual Status CreateFactory(std::shared_ptr<Factory>* out) = 0;
  virtual Status CreateDevice(const Adapter* adapter, DriverType type, uint32_t flags,
                              std::shared_ptr<Device>* out) = 0;
  // Blobs ("D3D10CreateBlob"), compilation of HLSL text ("D3D10CompileShader":
  // the code, or the compiler's messages with kFail), reflection of code
  // ("D3D10ReflectShader") and its input signature
  // ("D3D10GetInputSignatureBlob"). The same compiler serves every back
  // end: without one, compilation fails with a message saying so.
  virtual Status CreateBlob(size_t size, std::shared_ptr<Blob>* out);
  virtual Status CompileShader(const ShaderSource& source, std::shared_ptr<Blob>* code,
                               std::shared_ptr<Blob>* messages);
  virtual Status ReflectShader(const void* code, size_t length,
                               std::shared_ptr<ShaderReflection>* out);
  virtual Status GetInputSignatureBlob(const void* code, size_t length, std::shared_ptr<Blob>* out);
};

// Loads a run-time library by its file name; null (with why) when there is
// none of that name. Both of the second renderer's libraries are the one
// graphics module of the back end in use.
std::shared_ptr<Library> LoadLibrary(const std::string& name, std::string* why = nullptr);

// The back end the loader serves from: the recording one by default.
using LibraryLoader = std::shared_ptr<Library> (*)(const std::string& name, std::string* why);
void SetLibraryLoader(LibraryLoader loader);
std::shared_ptr<Library> LoadRecordingLibrary(const std::string& name, std::string* why);

// The HLSL compiler every run-time library compiles with: text to code
// (WriteProgramCode's bytes), or false with the compiler's messages. None
// is set at first; compilation then fails with one message.
using ProgramCompiler = bool (*)(const ShaderSource& source, std::vector<uint8_t>* code,
                                 std::string* messages);
void SetProgramCompiler(ProgramCompiler compiler);
ProgramCompiler GetProgramCompiler();

// Bytes per pixel of a format (0 for block-compressed and unknown), and the
// bytes of one 4 x 4 block (0 for formats that are not block-compressed).
uint32_t FormatBytesPerPixel(Format format);
uint32_t FormatBlockBytes(Format format);

}  // namespace plat::gpu::rt
