// The recording run-time: checks every call the way a strict run-time does,
// keeps resources' bytes and views, counts calls and writes each as one line
// with no address in it, so two runs give the same record.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <type_traits>
#include <unordered_map>

#include "platform/faults.h"
#include "platform/gpu_runtime.h"
#include "platform/gpu_runtime_checked.h"
#include "platform/gpu_runtime_control.h"

namespace plat::gpu::rt {
namespace {

// Plays a whole graphics run-time in memory: a library makes factories and devices, a factory
// lists adapters and makes swap chains, and a device checks calls and keeps resource bytes without
// drawing. One process-wide Machine says what exists and what fails, and is asked at the moment of
// each library or factory call. Each device owns a Tally shared with the objects and swap chains
// it makes, where calls, refusals and live objects are counted. Most device methods end in Note,
// which records the result and returns it. The `checked` and `record` functions at the end reach
// the same objects from outside.
struct Machine {
  std::vector<record::AdapterSetup> adapters = {record::AdapterSetup{}};
  bool reference = true;
  // Returned for an index past the last adapter; a test can change it to make the listing end in
  // some other error.
  Status listEnd = Status::kNotFound;
  // Names listed here are absent and others exist, so an empty set means nothing is missing.
  std::set<std::string> missingLibraries, missingEntries;
};
// Made on first use and shared by the whole process without a lock. Reset assigns into the same
// object, so a reference to it stays good.
Machine& TheMachine() {
  static Machine machine;
  return machine;
}

// The listed numbers fix a size but no way to read the bits, which is why ViewFits wants a typed
// format on the view itself.
bool IsTypeless(Format f) {
  static const std::set<Format> kTypeless = {1,  5,  9,  15, 19, 23, 27, 33, 39,
                                             44, 48, 53, 60, 70, 73, 76, 79, 82};
  return kTypeless.count(f) != 0;
}
bool IsDepth(Format f) { return f == 20 || f == 40 || f == 45 || f == 55; }
bool IsIntegerOnly(Format f) {
  static const std::set<Format> kInt = {3,  4,  7,  8,  12, 14, 17, 18, 22, 25, 30, 32,
                                        36, 38, 42, 43, 47, 50, 52, 57, 59, 62, 64};
  return kInt.count(f) != 0;
}

// What this run-time's device can do with each format: every colour format
// is a texture, the usual ones render, four are shown, four are depth.
uint32_t SupportOf(Format f) {
  using namespace support;
  // Zero bits mean no support at all; CheckFormatSupport turns them into kUnsupported.
  if (f == 0 || f >= 85 || f == 66) return 0;
  // Leaves before the colour bits are added, so a depth format is never a buffer, a cube, a render
  // target or something to display.
  if (IsDepth(f)) return kTexture2D | kDepthStencil | kMip | kMultisampleRenderTarget;
  uint32_t bits = kBuffer | kTexture2D | kTextureCube | kMip;
  if (IsTypeless(f)) return bits;
  // Block-compressed formats can be sampled but never rendered to, nor read as vertices.
  if (FormatBlockBytes(f)) return bits | kShaderSample;
  bits |= kVertexBuffer;
  // The same two formats SetIndexBuffer accepts; the two places have to change together.
  if (f == 42 || f == 57) bits |= kIndexBuffer;
  if (!IsIntegerOnly(f)) bits |= kShaderSample;
  // These keep the vertex and sampling bits gathered so far but cannot be rendered to, so the
  // return has to come after those bits are set.
  if ((f >= 5 && f <= 8) || f == 21 || f == 22 || f == 46 || f == 47 || f >= 67) return bits;
  bits |= kRenderTarget;
  // Integer formats may be rendered to, but without blending and without multisampling.
  if (!IsIntegerOnly(f)) bits |= kBlendable | kMultisampleRenderTarget;
  // CreateSwapChain and ResizeBuffers test this bit, so these four are the formats a swap chain
  // can have.
  if (f == 10 || f == 24 || f == 28 || f == 29) bits |= kDisplay;
  return bits;
}

// The same four sizes for every format an output offers.
constexpr ModeDesc kModes[] = {{640, 480, 60, 1, 0, 1, 0},
                               {800, 600, 60, 1, 0, 1, 0},
                               {1024, 768, 60, 1, 0, 1, 0},
                               {1280, 720, 60, 1, 0, 1, 0}};
// Must equal the number of entries in kModes, because GetDisplayModeList uses it as the bound when
// it indexes the table.
constexpr uint32_t kModeCount = 4;

// Copied into each Tally when that is made, so a change reaches later devices and leaves existing
// ones as they were.
bool g_textKept = true;

// One device's record. It is held by shared pointer, so it lasts until the device and the last
// object made from it are gone.
struct Tally {
  bool keepText = g_textKept;
  // By call name, in the order first made: the names are this file's
  // literals, so a frame's calls find theirs by address.
  std::vector<std::pair<const char*, uint64_t>> counts;
  std::string text;
  // Failed calls that went through Note are counted here and not in `counts`.
  uint64_t refused = 0;
  // Raised and lowered by Counted, so it follows real lifetimes and not Create calls.
  uint32_t live = 0;
  // kOk means the device is present; any other value makes it count as removed and is what
  // GetDeviceRemovedReason answers.
  Status removed = Status::kOk;
};

// Keeps the pointer and not a copy of the name, so `call` must outlive the tally, as a string
// literal does.
void Count(Tally& tally, const char* call) {
  for (auto& [name, count] : tally.counts)
    if (name == call) {
      ++count;
      return;
    }
  // Equal literals need not share an address, so a miss by pointer is tried again by content
  // before a new entry is added. Otherwise one call could end up with two counts.
  for (auto& [name, count] : tally.counts)
    if (std::strcmp(name, call) == 0) {
      ++count;
      return;
    }
  tally.counts.emplace_back(call, 1);
}

// Counts the call and, when the device keeps text, writes its line.
void Write(Tally& tally, const char* call, Status s, const std::string& detail) {
  tally.text += std::string(call) + (Failed(s) ? " invalid" : "") +
                (detail.empty() ? "" : " " + detail) + "\n";
}
// Hands `s` back so a method can record and return in one statement. A failed call raises
// `refused` and leaves the count under its name alone.
Status Note(Tally& tally, const char* call, Status s, const char* detail = nullptr) {
  if (Failed(s))
    ++tally.refused;
  else
    Count(tally, call);
  if (tally.keepText) Write(tally, call, s, detail ? detail : "");
  return s;
}
// The same with a detail that is made only for the line.
template <typename Detail>
requires std::is_invocable_r_v<std::string, Detail> Status Note(Tally& tally, const char* call,
                                                                Status s, const Detail& detail) {
  if (Failed(s))
    ++tally.refused;
  else
    Count(tally, call);
  // The one place `detail` runs, so a device that keeps no text never pays for the formatting.
  if (tally.keepText) Write(tally, call, s, detail());
  return s;
}

// Bytes of one level's rows and their count.
void LevelShape(Format f, uint32_t width, uint32_t height, uint32_t* pitch, uint32_t* rows) {
  // Compressed formats are stored in 4x4 blocks, rounded up: a 10x2 level takes 3 blocks across
  // and 1 row down. The row count is then in blocks, not pixels.
  if (const uint32_t block = FormatBlockBytes(f)) {
    *pitch = (width + 3) / 4 * block;
    *rows = (height + 3) / 4;
  } else {
    *pitch = width * FormatBytesPerPixel(f);
    *rows = height;
  }
}
// Halves each side down to 1 until both are there: 8x2 goes to 4x1, 2x1 and 1x1, which makes 4
// levels.
uint32_t FullChain(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  while (width > 1 || height > 1)
    width = std::max(1u, width / 2), height = std::max(1u, height / 2), ++levels;
  return levels;
}

// Base of the objects that show up in the live count. Holding the tally lets such an object
// outlive its device and still count itself out. Copying is deleted because a copy would lower the
// count without ever having raised it.
class Counted {
 public:
  explicit Counted(std::shared_ptr<Tally> tally) : tally_(std::move(tally)) { ++tally_->live; }
  ~Counted() { --tally_->live; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

 protected:
  std::shared_ptr<Tally> tally_;
};

// The bytes and map state every recorded resource keeps.
struct Store {
  // Ordered by slice, then by level within the slice: with 3 levels, slice 1 level 2 sits at 1 * 3
  // + 2 = 5.
  std::vector<std::vector<uint8_t>> subresources;
  // Bytes from one row to the next, one entry for each entry of `subresources`.
  std::vector<uint32_t> pitches;
  // The subresources mapped at present. Map refuses one already in here, and copies and updates
  // refuse to touch it.
  std::set<uint32_t> mapped;
};

// A buffer is one subresource holding a single row as long as the buffer, which lets the
// row-copying code of UpdateSubresource serve it too. Its bytes start as zeros.
class RecBuffer final : public Buffer, public Counted {
 public:
  RecBuffer(std::shared_ptr<Tally> t, const BufferDesc& d) : Counted(std::move(t)), desc_(d) {
    store.subresources.assign(1, std::vector<uint8_t>(d.byteWidth));
    store.pitches.assign(1, d.byteWidth);
  }
  BufferDesc GetDesc() const override { return desc_; }
  Store store;

 private:
  BufferDesc desc_;
};

// Allocates every level of every slice up front, zero-filled. The description must already have
// its level count resolved, since a count of 0 would leave the store empty.
class RecTexture final : public Texture2D, public Counted {
 public:
  RecTexture(std::shared_ptr<Tally> t, const Texture2DDesc& d) : Counted(std::move(t)), desc_(d) {
    for (uint32_t slice = 0; slice < d.arraySize; ++slice)
      for (uint32_t level = 0; level < d.mipLevels; ++level) {
        uint32_t pitch = 0, rows = 0;
        // A side stops at 1 while the other goes on halving: level 3 of a 16x4 texture is 2x1.
        LevelShape(d.format, std::max(1u, d.width >> level), std::max(1u, d.height >> level),
                   &pitch, &rows);
        // A multisampled level keeps room for all its samples, so its size divided by its pitch
        // gives rows times samples.
        store.subresources.emplace_back(size_t(pitch) * rows * d.sample.count);
        store.pitches.push_back(pitch);
      }
  }
  Texture2DDesc GetDesc() const override { return desc_; }
  Store store;

 private:
  Texture2DDesc desc_;
};

// Doubles as the test of whether a resource is a recording one: null means another back end made
// it, and the calling methods refuse it.
Store* StoreOf(Resource& r) {
  if (auto* b = dynamic_cast<RecBuffer*>(&r)) return &b->store;
  if (auto* t = dynamic_cast<RecTexture*>(&r)) return &t->store;
  return nullptr;
}
// The cast only lets both versions share one body; the result goes back as const, so nothing is
// written through it.
const Store* StoreOf(const Resource& r) { return StoreOf(const_cast<Resource&>(r)); }

// Holds its resource, so a texture stays alive and in the live count while a view of it exists. A
// view of a swap chain's buffer therefore also blocks ResizeBuffers.
class RecView final : public View, public Counted {
 public:
  RecView(std::shared_ptr<Tally> t, ViewKind kind, const ViewDesc& d, std::shared_ptr<Resource> r)
      : Counted(std::move(t)), kind_(kind), desc_(d), resource_(std::move(r)) {}
  ViewKind GetKind() const override { return kind_; }
  ViewDesc GetDesc() const override { return desc_; }
  std::shared_ptr<Resource> GetResource() const override { return resource_; }

 private:
  ViewKind kind_;
  ViewDesc desc_;
  std::shared_ptr<Resource> resource_;
};

// Whatever is not a buffer is cast to a texture unchecked, so callers first make sure that StoreOf
// knows the resource.
Usage UsageOf(const Resource& r, uint32_t* cpuAccess, uint32_t* bindFlags) {
  if (auto* b = dynamic_cast<const Buffer*>(&r)) {
    const BufferDesc d = b->GetDesc();
    *cpuAccess = d.cpuAccessFlags, *bindFlags = d.bindFlags;
    return d.usage;
  }
  const Texture2DDesc d = static_cast<const Texture2D&>(r).GetDesc();
  *cpuAccess = d.cpuAccessFlags, *bindFlags = d.bindFlags;
  return d.usage;
}

// The usage rules a strict run-time holds creation to.
bool UsageFits(Usage usage, uint32_t bindFlags, uint32_t cpuAccess, bool hasData) {
  // Default and immutable resources give the processor no access, and immutable ones must get
  // their data now because no later call may fill them. Dynamic ones need write access alone and
  // something to bind to; staging ones need some access and no binding.
  switch (usage) {
    case Usage::kDefault:
      return cpuAccess == 0;
    case Usage::kImmutable:
      return cpuAccess == 0 && hasData;
    case Usage::kDynamic:
      return cpuAccess == cpu::kWrite && bindFlags != 0;
    case Usage::kStaging:
      return bindFlags == 0 && cpuAccess != 0 && (cpuAccess & ~(cpu::kWrite | cpu::kRead)) == 0;
  }
  // Reached only by a number outside the enumeration, cast to Usage by a caller.
  return false;
}

// Holds the elements as LayOut returns them, with real offsets, so CanDraw can add them up
// directly.
class RecLayout final : public InputLayout, public Counted {
 public:
  RecLayout(std::shared_ptr<Tally> t, std::vector<InputElementDesc> elements)
      : Counted(std::move(t)), elements_(std::move(elements)) {}
  std::span<const InputElementDesc> GetElements() const override { return elements_; }

 private:
  std::vector<InputElementDesc> elements_;
};

// Only the stage is kept; the program's bytes are checked in MakeShader and then dropped.
class RecShader final : public Shader, public Counted {
 public:
  RecShader(std::shared_ptr<Tally> t, ShaderStage stage) : Counted(std::move(t)), stage_(stage) {}
  ShaderStage GetStage() const override { return stage_; }

 private:
  ShaderStage stage_;
};

// An element feeds an input of its own kind; signed and unsigned integers
// feed each other, the register's bits read as the input's kind (a skin's
// bone indices are unsigned bytes, the programs read them as int4).
bool Feeds(ComponentType element, ComponentType input) {
  const auto integer = [](ComponentType t) {
    return t == ComponentType::kUint || t == ComponentType::kSint;
  };
  return element == input || (integer(element) && integer(input));
}

// Ignores case for the ASCII letters alone, so "Position" matches "POSITION". The lengths are
// compared first, which keeps the index inside both strings.
bool SameSemantic(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The elements with their appended offsets made explicit; false when an
// element is one a strict run-time refuses.
bool LayOut(std::span<const InputElementDesc> given, std::vector<InputElementDesc>* out) {
  // `out` has to arrive empty, since the search for duplicates runs over what is already in it.
  if (given.empty() || given.size() > 32) return false;
  // For each input slot, the offset just past the element last placed there. Slots advance
  // independently of each other.
  uint32_t next[kInputSlots] = {};
  for (size_t i = 0; i < given.size(); ++i) {
    InputElementDesc e = given[i];
    const uint32_t size = FormatBytesPerPixel(e.format);
    if (e.semanticName.empty() || e.format >= kFormatCount || !size ||
        !(SupportOf(e.format) & support::kVertexBuffer) || e.inputSlot >= kInputSlots ||
        e.inputSlotClass > 1 || (e.inputSlotClass == 0 && e.instanceDataStepRate != 0))
      return false;
    if (e.alignedByteOffset == kAppendAligned) e.alignedByteOffset = next[e.inputSlot];
    // An element has to sit on a multiple of its own size or of 4, whichever is smaller, and end
    // within 2048 bytes: a 2-byte format may start at 6, an 8-byte one at 4 but not at 6.
    if (e.alignedByteOffset % std::min(size, 4u) != 0 || e.alignedByteOffset > 2048 - size)
      return false;
    // Follows explicit offsets too: after a 12-byte element placed at 16, an appended one in the
    // same slot starts at 28.
    next[e.inputSlot] = e.alignedByteOffset + size;
    // A semantic name and index may appear once in a layout, even across slots; otherwise a
    // program's input would have two sources.
    for (const InputElementDesc& before : *out)
      if (before.semanticIndex == e.semanticIndex &&
          SameSemantic(before.semanticName, e.semanticName))
        return false;
    out->push_back(std::move(e));
  }
  return true;
}

// Holds a copy of its description and no more. MakeState is where these are made, one for each
// distinct description.
template <typename Desc>
class RecState final : public StateObject<Desc>, public Counted {
 public:
  RecState(std::shared_ptr<Tally> t, const Desc& d) : Counted(std::move(t)), desc_(d) {}
  Desc GetDesc() const override { return desc_; }

 private:
  Desc desc_;
};

// A description's fields as bytes, the key of its one object.
struct KeyWriter {
  // Fields go in one at a time rather than as a whole struct, because padding bytes have no fixed
  // value and would make equal descriptions look different.
  std::string key;
  template <typename T>
  void Add(const T& v) {
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
};
// Each overload must add every field its description has: one left out would let two different
// descriptions share an object. Order and widths are fixed for a type, so the fields need no
// separators.
std::string KeyOf(const BlendDesc& d) {
  KeyWriter w;
  w.Add(d.alphaToCoverage);
  for (bool b : d.blendEnable) w.Add(b);
  for (uint32_t v :
       {d.srcBlend, d.destBlend, d.blendOp, d.srcBlendAlpha, d.destBlendAlpha, d.blendOpAlpha})
    w.Add(v);
  for (uint8_t m : d.writeMask) w.Add(m);
  return w.key;
}
std::string KeyOf(const DepthStencilDesc& d) {
  KeyWriter w;
  w.Add(d.depthEnable);
  w.Add(d.depthWriteMask);
  w.Add(d.depthFunc);
  w.Add(d.stencilEnable);
  w.Add(d.stencilReadMask);
  w.Add(d.stencilWriteMask);
  // Front before back, so two descriptions with their faces swapped get different keys.
  for (const StencilOpDesc& f : {d.front, d.back})
    for (uint32_t v : {f.failOp, f.depthFailOp, f.passOp, f.func}) w.Add(v);
  return w.key;
}
std::string KeyOf(const RasterizerDesc& d) {
  KeyWriter w;
  w.Add(d.fillMode);
  w.Add(d.cullMode);
  w.Add(d.frontCounterClockwise);
  w.Add(d.depthBias);
  w.Add(d.depthBiasClamp);
  w.Add(d.slopeScaledDepthBias);
  for (bool b : {d.depthClipEnable, d.scissorEnable, d.multisampleEnable, d.antialiasedLineEnable})
    w.Add(b);
  return w.key;
}
std::string KeyOf(const SamplerDesc& d) {
  KeyWriter w;
  for (uint32_t v : {d.filter, d.addressU, d.addressV, d.addressW}) w.Add(v);
  // Floats enter the key by their bits, so 0.0 and -0.0 give different keys although they compare
  // equal.
  w.Add(d.mipLodBias);
  w.Add(d.maxAnisotropy);
  w.Add(d.comparisonFunc);
  for (float c : d.borderColor) w.Add(c);
  w.Add(d.minLod);
  w.Add(d.maxLod);
  return w.key;
}

// Both ends are included.
bool Between(uint32_t v, uint32_t low, uint32_t high) { return v >= low && v <= high; }
bool ColourBlend(uint32_t b) { return Between(b, 1, 11) || Between(b, 14, 19); }
// The factors allowed for the alpha channel are those for colour less six, so a value can be valid
// in `srcBlend` and refused in `srcBlendAlpha`.
bool AlphaBlend(uint32_t b) {
  return ColourBlend(b) && b != 3 && b != 4 && b != 9 && b != 10 && b != 16 && b != 17;
}
bool Fits(const BlendDesc& d) {
  // The mask has one bit for each of four channels, so 15 is the highest value, with all of them
  // written.
  for (uint8_t m : d.writeMask)
    if (m > 15) return false;
  return ColourBlend(d.srcBlend) && ColourBlend(d.destBlend) && Between(d.blendOp, 1, 5) &&
         AlphaBlend(d.srcBlendAlpha) && AlphaBlend(d.destBlendAlpha) &&
         Between(d.blendOpAlpha, 1, 5);
}
bool Fits(const StencilOpDesc& f) {
  return Between(f.failOp, 1, 8) && Between(f.depthFailOp, 1, 8) && Between(f.passOp, 1, 8) &&
         Between(f.func, 1, 8);
}
// Both stencil faces are checked even when the stencil is switched off, so a caller cannot leave
// those fields at zero.
bool Fits(const DepthStencilDesc& d) {
  return d.depthWriteMask <= 1 && Between(d.depthFunc, 1, 8) && Fits(d.front) && Fits(d.back);
}
bool Fits(const RasterizerDesc& d) {
  return Between(d.fillMode, 2, 3) && Between(d.cullMode, 1, 3);
}
bool Fits(const SamplerDesc& d) {
  // A closed list and not a range, because the valid filter values have gaps between them.
  static const std::set<uint32_t> kFilters = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15, 0x55,
                                              0x80, 0x81, 0x84, 0x85, 0x90, 0x91, 0x94, 0x95, 0xD5};
  return kFilters.count(d.filter) && Between(d.addressU, 1, 5) && Between(d.addressV, 1, 5) &&
         Between(d.addressW, 1, 5) && d.maxAnisotropy <= 16 && Between(d.comparisonFunc, 1, 8);
}

// Creating methods here share one pattern: clear the output, check the arguments, ask whether the
// device is removed, ask for an injected fault where memory is taken, then make the object.
// Keeping that order means a bad argument is reported as such even on a removed device. Setting
// methods check all they are given before they store anything, so a refused call leaves the
// bindings as they were.
class RecDevice final : public Device {
 public:
  explicit RecDevice(DriverType type) : type_(type), tally_(std::make_shared<Tally>()) {}
  DriverType GetDriverType() const override { return type_; }
  Tally& tally() const { return *tally_; }
  // Given to a swap chain so that its calls land in this device's record and the tally outlives
  // the device if the chain does.
  std::shared_ptr<Tally> shared_tally() const { return tally_; }

  Status CheckFormatSupport(Format format, uint32_t* bits) const override {
    if (!bits) return Note(*tally_, "CheckFormatSupport", Status::kInvalidArg);
    *bits = format < kFormatCount ? SupportOf(format) : 0;
    // Uses Count and not Note, so an accepted query raises its count but adds no line to the call
    // text. An unsupported format counts as an answered query too, not as a refused one.
    Count(*tally_, "CheckFormatSupport");
    return *bits ? Status::kOk : Status::kUnsupported;
  }
  Status CheckMultisampleQualityLevels(Format format, uint32_t samples,
                                       uint32_t* levels) const override {
    if (!levels) return Note(*tally_, "CheckMultisampleQualityLevels", Status::kInvalidArg);
    // CreateTexture2D and CreateSwapChain come through here as well, so making a multisampled
    // texture or a swap chain also raises this count.
    Count(*tally_, "CheckMultisampleQualityLevels");
    *levels = 0;
    const bool fits = format < kFormatCount &&
                      (samples == 1 ? SupportOf(format) & support::kRenderTarget
                                    : SupportOf(format) & support::kMultisampleRenderTarget);
    if (!fits) return Status::kUnsupported;
    // The number of levels is one past the highest usable quality: 4 samples allow quality 0 or 1,
    // and 2 or 8 samples allow only 0.
    switch (samples) {
      case 1:
      case 2:
      case 8:
        *levels = 1;
        return Status::kOk;
      case 4:
        *levels = 2;
        return Status::kOk;
      default:
        return Status::kUnsupported;
    }
  }

  Status CreateBuffer(const BufferDesc& d, const SubresourceData* initial,
                      std::shared_ptr<Buffer>* out) override {
    if (out) out->reset();
    const bool constant = (d.bindFlags & bind::kConstantBuffer) != 0;
    // A constant buffer can have no other binding and its size must be a multiple of 16. Passing
    // `initial` without bytes is refused rather than taken as no data.
    const bool ok =
        out && d.byteWidth > 0 &&
        UsageFits(d.usage, d.bindFlags, d.cpuAccessFlags, initial && initial->bytes) &&
        (d.bindFlags & (bind::kRenderTarget | bind::kDepthStencil)) == 0 &&
        (!constant || (d.bindFlags == bind::kConstantBuffer && d.byteWidth % 16 == 0)) &&
        (!initial || initial->bytes);
    // Shared by all the exits below, so refused and accepted calls write the same fields.
    const auto detail = [&] {
      char text[96];
      std::snprintf(text, sizeof text, "%u usage=%u bind=%#x cpu=%#x", d.byteWidth,
                    uint32_t(d.usage), d.bindFlags, d.cpuAccessFlags);
      return std::string(text);
    };
    if (!ok) return Note(*tally_, "CreateBuffer", Status::kInvalidArg, detail);
    if (removed()) return Note(*tally_, "CreateBuffer", Status::kDeviceRemoved, detail);
    // Asked last, so a call refused for its arguments or for a removed device never gets as far as
    // the fault.
    if (TakeFault(Fault::kGpuOutOfMemory))
      return Note(*tally_, "CreateBuffer", Status::kOutOfMemory, detail);
    auto buffer = std::make_shared<RecBuffer>(tally_, d);
    // Copies `byteWidth` bytes, so the caller's data must be at least that long; its row pitch
    // plays no part for a buffer.
    if (initial) std::memcpy(buffer->store.subresources[0].data(), initial->bytes, d.byteWidth);
    *out = buffer;
    return Note(*tally_, "CreateBuffer", Status::kOk, detail);
  }

  Status CreateTexture2D(const Texture2DDesc& given, std::span<const SubresourceData> initial,
                         std::shared_ptr<Texture2D>* out) override {
    if (out) out->reset();
    // `d` is the copy in which the level count gets resolved, while the detail line prints
    // `given`. A texture asked for with 0 levels is therefore recorded as levels=0.
    Texture2DDesc d = given;
    const auto detail = [&] {
      char text[128];
      std::snprintf(text, sizeof text,
                    "%ux%u levels=%u slices=%u format=%u samples=%u usage=%u bind=%#x", given.width,
                    given.height, given.mipLevels, given.arraySize, given.format,
                    given.sample.count, uint32_t(given.usage), given.bindFlags);
      return std::string(text);
    };
    const auto refuse = [&] {
      return Note(*tally_, "CreateTexture2D", Status::kInvalidArg, detail);
    };
    if (!out || d.width == 0 || d.height == 0 || d.width > 8192 || d.height > 8192 ||
        d.arraySize == 0 || d.arraySize > 512 || d.format == 0 || d.format >= kFormatCount)
      return refuse();
    const uint32_t full = FullChain(d.width, d.height);
    // Zero asks for the full chain: an 8x8 texture gets 4 levels. This has to come before the
    // subresources are counted and the store is made.
    if (d.mipLevels == 0) d.mipLevels = full;
    if (d.mipLevels > full) return refuse();
    const uint32_t support = SupportOf(d.format);
    if (!(support & support::kTexture2D)) return refuse();
    if (d.sample.count == 0) return refuse();
    // A multisampled texture must have exactly one level and be a render or depth target, and its
    // quality must lie below the number of levels the format offers.
    if (d.sample.count > 1) {
      uint32_t levels = 0;
      if (CheckMultisampleQualityLevels(d.format, d.sample.count, &levels) != Status::kOk ||
          d.sample.quality >= levels || d.mipLevels != 1 ||
          !(d.bindFlags & (bind::kRenderTarget | bind::kDepthStencil)))
        return refuse();
    } else if (d.sample.quality != 0) {
      return refuse();
    }
    // Cube faces are square and come in sixes, so 12 slices pass and 8 do not.
    if ((d.miscFlags & misc::kTextureCube) &&
        (d.arraySize % 6 != 0 || d.width != d.height || !(support & support::kTextureCube)))
      return refuse();
    // Only the top level must divide by 4; LevelShape rounds the smaller ones up to whole blocks.
    if (FormatBlockBytes(d.format) && (d.width % 4 != 0 || d.height % 4 != 0)) return refuse();
    if (!FormatBlockBytes(d.format) && FormatBytesPerPixel(d.format) == 0) return refuse();
    if ((d.bindFlags & bind::kRenderTarget) && !(support & support::kRenderTarget)) return refuse();
    if ((d.bindFlags & bind::kDepthStencil) &&
        (!(support & support::kDepthStencil) || (d.bindFlags & bind::kRenderTarget)))
      return refuse();
    // These bindings belong to buffers, so one such flag refuses the texture.
    if (d.bindFlags &
        (bind::kVertexBuffer | bind::kIndexBuffer | bind::kConstantBuffer | bind::kStreamOutput))
      return refuse();
    // Initial data covers everything or nothing: a texture of 3 levels and 2 slices takes 6
    // entries or none, in the store's order of slice, then level.
    const size_t subresources = size_t(d.mipLevels) * d.arraySize;
    if (!initial.empty() && initial.size() != subresources) return refuse();
    for (const SubresourceData& s : initial)
      if (!s.bytes) return refuse();
    if (!UsageFits(d.usage, d.bindFlags, d.cpuAccessFlags, !initial.empty())) return refuse();
    if (!initial.empty() && d.sample.count > 1) return refuse();
    if (removed()) return Note(*tally_, "CreateTexture2D", Status::kDeviceRemoved, detail);
    if (TakeFault(Fault::kGpuOutOfMemory))
      return Note(*tally_, "CreateTexture2D", Status::kOutOfMemory, detail);
    auto texture = std::make_shared<RecTexture>(tally_, d);
    for (size_t i = 0; i < initial.size(); ++i) {
      std::vector<uint8_t>& bytes = texture->store.subresources[i];
      const uint32_t pitch = texture->store.pitches[i];
      // Taken from the kept size so that it is right for compressed formats too: with a pitch of
      // 32, a level of 128 bytes has 4 rows of blocks. A level of one row needs no valid pitch
      // from the caller, since only offset 0 is read.
      const uint32_t rows = pitch ? uint32_t(bytes.size() / pitch) : 0;
      // Rows are read at the caller's pitch, each one as long as the level's.
      if (initial[i].rowPitch < pitch && rows > 1) return refuse();
      for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(
            bytes.data() + size_t(row) * pitch,
            static_cast<const uint8_t*>(initial[i].bytes) + size_t(row) * initial[i].rowPitch,
            pitch);
    }
    *out = texture;
    return Note(*tally_, "CreateTexture2D", Status::kOk, detail);
  }

  Status CreateView(ViewKind kind, const std::shared_ptr<Resource>& resource, const ViewDesc* given,
                    std::shared_ptr<View>* out) override {
    static const char* const kNames[] = {"CreateRenderTargetView", "CreateDepthStencilView",
                                         "CreateShaderResourceView"};
    // The remainder keeps the index inside the table for a kind outside the enumeration.
    const char* call = kNames[uint32_t(kind) % 3];
    if (out) out->reset();
    if (!out || !resource || !StoreOf(*resource)) return Note(*tally_, call, Status::kInvalidArg);
    ViewDesc d;
    // The flag the resource must have been created with; a view cannot add a use the resource was
    // not made for.
    const uint32_t needed = kind == ViewKind::kRenderTarget   ? bind::kRenderTarget
                            : kind == ViewKind::kDepthStencil ? bind::kDepthStencil
                                                              : bind::kShaderResource;
    // A buffer has no format of its own, so a view of one needs a description with a format. Depth
    // views of buffers are refused.
    if (auto* b = dynamic_cast<const Buffer*>(resource.get())) {
      const BufferDesc bd = b->GetDesc();
      if (!(bd.bindFlags & needed) || kind == ViewKind::kDepthStencil || !given ||
          given->format == 0)
        return Note(*tally_, call, Status::kInvalidArg);
      d = *given;
      // Set whatever the caller wrote, so GetDesc on a buffer view reports dimension 1.
      d.dimension = 1;
      const uint32_t bpp = FormatBytesPerPixel(d.format);
      if (!bpp || d.elementCount == 0 ||
          uint64_t(d.firstElement + d.elementCount) * bpp > bd.byteWidth)
        return Note(*tally_, call, Status::kInvalidArg);
    } else {
      // The cast holds because StoreOf above accepted the resource and it is not a buffer.
      const Texture2DDesc td = static_cast<const Texture2D&>(*resource).GetDesc();
      if (!(td.bindFlags & needed)) return Note(*tally_, call, Status::kInvalidArg, "unbound");
      const bool ms = td.sample.count > 1;
      const bool cube = (td.miscFlags & misc::kTextureCube) != 0;
      if (given) {
        d = *given;
      } else {
        // Without a description the view takes the texture's own format, and a typeless one gives
        // no way to read the bits.
        if (IsTypeless(td.format)) return Note(*tally_, call, Status::kInvalidArg, "typeless");
        d.format = td.format;
        d.mipLevels = td.mipLevels;
        d.arraySize = td.arraySize;
        const bool array = td.arraySize > 1;
        switch (kind) {
          case ViewKind::kRenderTarget:
            d.dimension = ms ? (array ? dim::kRtTexture2DMSArray : dim::kRtTexture2DMS)
                             : (array ? dim::kRtTexture2DArray : dim::kRtTexture2D);
            break;
          case ViewKind::kDepthStencil:
            d.dimension = ms ? (array ? dim::kDsTexture2DMSArray : dim::kDsTexture2DMS)
                             : (array ? dim::kDsTexture2DArray : dim::kDsTexture2D);
            break;
          case ViewKind::kShaderResource:
            // A cube texture of exactly six slices is seen as a cube by default; one of 12 slices
            // is seen as a 2D array.
            d.dimension = cube && td.arraySize == 6 ? dim::kSrTextureCube
                          : ms ? (array ? dim::kSrTexture2DMSArray : dim::kSrTexture2DMS)
                               : (array ? dim::kSrTexture2DArray : dim::kSrTexture2D);
            break;
        }
      }
      // Run on the default description as well as on a given one, so both meet the same rules.
      if (!ViewFits(kind, d, td)) return Note(*tally_, call, Status::kInvalidArg, "desc");
    }
    if (removed()) return Note(*tally_, call, Status::kDeviceRemoved);
    *out = std::make_shared<RecView>(tally_, kind, d, resource);
    return Note(*tally_, call, Status::kOk);
  }

  // Records the colour and leaves the kept bytes alone, so SubresourceBytes does not show a clear.
  Status ClearRenderTargetView(const View& view, const float rgba[4]) override {
    if (view.GetKind() != ViewKind::kRenderTarget || !rgba)
      return Note(*tally_, "ClearRenderTargetView", Status::kInvalidArg);
    return Note(*tally_, "ClearRenderTargetView", Status::kOk, [&] {
      char text[80];
      std::snprintf(text, sizeof text, "%.3f %.3f %.3f %.3f", rgba[0], rgba[1], rgba[2], rgba[3]);
      return std::string(text);
    });
  }
  Status ClearDepthStencilView(const View& view, uint32_t flags, float depth,
                               uint8_t stencil) override {
    // At least one of the two flags is needed and no other. The depth test is written as a negated
    // range so that NaN, which fails both comparisons, is refused too.
    if (view.GetKind() != ViewKind::kDepthStencil || flags == 0 ||
        (flags & ~(clear::kDepth | clear::kStencil)) || !(depth >= 0.0f && depth <= 1.0f))
      return Note(*tally_, "ClearDepthStencilView", Status::kInvalidArg);
    return Note(*tally_, "ClearDepthStencilView", Status::kOk, [&] {
      char text[64];
      std::snprintf(text, sizeof text, "%u %.3f %u", flags, depth, unsigned(stencil));
      return std::string(text);
    });
  }

  // Gives a pointer straight into the kept bytes and marks the subresource as mapped until Unmap.
  // The bytes are not cleared for a discarding map, so what was written before can still be read
  // there.
  Status Map(Resource& resource, uint32_t sub, MapKind kind, Mapped* out) override {
    Store* store = StoreOf(resource);
    // Mapping the same subresource twice is refused, while different subresources of one resource
    // may be mapped together.
    if (!out || !store || sub >= store->subresources.size() || store->mapped.count(sub))
      return Note(*tally_, "Map", Status::kInvalidArg);
    uint32_t cpuAccess = 0, bindFlags = 0;
    const Usage usage = UsageOf(resource, &cpuAccess, &bindFlags);
    bool ok = false;
    // The writes of kWriteDiscard and kWriteNoOverwrite are for dynamic resources, the other three
    // kinds for staging ones with the matching access. A number outside the enumeration leaves
    // `ok` false.
    switch (kind) {
      case MapKind::kWriteDiscard:
        ok = usage == Usage::kDynamic;
        break;
      case MapKind::kWriteNoOverwrite:
        // Only buffers of vertices or indices may be written beside a draw.
        ok = usage == Usage::kDynamic && resource.GetKind() == Resource::Kind::kBuffer &&
             (bindFlags & (bind::kVertexBuffer | bind::kIndexBuffer));
        break;
      case MapKind::kRead:
        ok = usage == Usage::kStaging && (cpuAccess & cpu::kRead);
        break;
      case MapKind::kWrite:
        ok = usage == Usage::kStaging && (cpuAccess & cpu::kWrite);
        break;
      case MapKind::kReadWrite:
        ok = usage == Usage::kStaging && (cpuAccess & cpu::kRead) && (cpuAccess & cpu::kWrite);
        break;
    }
    if (!ok) return Note(*tally_, "Map", Status::kInvalidArg);
    if (removed()) return Note(*tally_, "Map", Status::kDeviceRemoved);
    // Has to follow the last check: a refused map that left its mark would block later maps,
    // copies and updates.
    store->mapped.insert(sub);
    out->bytes = store->subresources[sub].data();
    out->rowPitch = store->pitches[sub];
    return Note(*tally_, "Map", Status::kOk);
  }
  // Erasing reports whether the mark was there, so an Unmap without its Map is refused. Removal is
  // not tested, so what was mapped before it can still be released.
  Status Unmap(Resource& resource, uint32_t sub) override {
    Store* store = StoreOf(resource);
    if (!store || !store->mapped.erase(sub)) return Note(*tally_, "Unmap", Status::kInvalidArg);
    return Note(*tally_, "Unmap", Status::kOk);
  }

  Status CopyResource(Resource& destination, const Resource& source) override {
    Store* to = StoreOf(destination);
    const Store* from = StoreOf(source);
    // Refuses a copy onto itself and any copy while a subresource of either side is mapped, so the
    // bytes behind a mapped pointer are never replaced.
    if (!to || !from || to == from || destination.GetKind() != source.GetKind() ||
        !to->mapped.empty() || !from->mapped.empty())
      return Note(*tally_, "CopyResource", Status::kInvalidArg);
    uint32_t cpuAccess = 0, bindFlags = 0;
    if (UsageOf(destination, &cpuAccess, &bindFlags) == Usage::kImmutable)
      return Note(*tally_, "CopyResource", Status::kInvalidArg);
    bool same = false;
    if (auto* b = dynamic_cast<const Buffer*>(&source)) {
      same = b->GetDesc().byteWidth == static_cast<const Buffer&>(destination).GetDesc().byteWidth;
    } else {
      const Texture2DDesc a = static_cast<const Texture2D&>(source).GetDesc();
      const Texture2DDesc b2 = static_cast<const Texture2D&>(destination).GetDesc();
      // Formats need not be equal, just alike in bytes per pixel and per block, so a typeless
      // texture can be copied to a typed one of the same size.
      same = a.width == b2.width && a.height == b2.height && a.mipLevels == b2.mipLevels &&
             a.arraySize == b2.arraySize && a.sample.count == b2.sample.count &&
             FormatBytesPerPixel(a.format) == FormatBytesPerPixel(b2.format) &&
             FormatBlockBytes(a.format) == FormatBlockBytes(b2.format);
    }
    if (!same) return Note(*tally_, "CopyResource", Status::kInvalidArg);
    // Pitches and mapped marks stay as they are: the shapes are equal, so the pitches already
    // agree, and neither side has anything mapped.
    to->subresources = from->subresources;
    return Note(*tally_, "CopyResource", Status::kOk);
  }

  // Writes a whole subresource, since there is no box to narrow it. Only default usage qualifies:
  // dynamic and staging resources are written through Map, and immutable ones not at all.
  Status UpdateSubresource(Resource& destination, uint32_t sub, const void* bytes,
                           uint32_t rowPitch, uint32_t) override {
    Store* store = StoreOf(destination);
    uint32_t cpuAccess = 0, bindFlags = 0;
    if (!store || !bytes || sub >= store->subresources.size() || store->mapped.count(sub) ||
        UsageOf(destination, &cpuAccess, &bindFlags) != Usage::kDefault ||
        (bindFlags & bind::kDepthStencil))
      return Note(*tally_, "UpdateSubresource", Status::kInvalidArg);
    if (auto* t = dynamic_cast<const Texture2D*>(&destination); t && t->GetDesc().sample.count > 1)
      return Note(*tally_, "UpdateSubresource", Status::kInvalidArg);
    std::vector<uint8_t>& to = store->subresources[sub];
    const uint32_t pitch = store->pitches[sub];
    // A buffer comes out as one row of its full length, so its update copies all of it and the
    // caller's row pitch is not looked at.
    const uint32_t rows = pitch ? uint32_t(to.size() / pitch) : 0;
    if (rowPitch < pitch && rows > 1)
      return Note(*tally_, "UpdateSubresource", Status::kInvalidArg);
    for (uint32_t row = 0; row < rows; ++row)
      std::memcpy(to.data() + size_t(row) * pitch,
                  static_cast<const uint8_t*>(bytes) + size_t(row) * rowPitch, pitch);
    return Note(*tally_, "UpdateSubresource", Status::kOk, [&] { return std::to_string(sub); });
  }

  // Checks and counts the views but keeps none of them, so binding a target does not keep it
  // alive. Null entries are allowed and left out of the count in the record.
  Status SetRenderTargets(std::span<const View* const> colour, const View* depth) override {
    if (colour.size() > 8 || (depth && depth->GetKind() != ViewKind::kDepthStencil))
      return Note(*tally_, "SetRenderTargets", Status::kInvalidArg);
    uint32_t bound = 0;
    for (const View* v : colour) {
      if (v && v->GetKind() != ViewKind::kRenderTarget)
        return Note(*tally_, "SetRenderTargets", Status::kInvalidArg);
      bound += v != nullptr;
    }
    return Note(*tally_, "SetRenderTargets", Status::kOk,
                [&] { return std::to_string(bound) + (depth ? " depth" : ""); });
  }
  Status SetViewports(std::span<const Viewport> viewports) override {
    // An empty list is accepted; the viewports are written to the record and not kept.
    if (viewports.size() > 16) return Note(*tally_, "SetViewports", Status::kInvalidArg);
    return Note(*tally_, "SetViewports", Status::kOk, [&] {
      std::string detail;
      for (const Viewport& v : viewports) {
        char one[64];
        std::snprintf(one, sizeof one, "%s%d,%d %ux%u", detail.empty() ? "" : " ", v.topLeftX,
                      v.topLeftY, v.width, v.height);
        detail += one;
      }
      return detail;
    });
  }
  Status CreateInputLayout(std::span<const InputElementDesc> elements, const void* signature,
                           size_t length, std::shared_ptr<InputLayout>* out) override {
    if (out) out->reset();
    const auto detail = [&] { return std::to_string(elements.size()); };
    std::vector<InputElementDesc> laid;
    std::vector<SignatureParameter> inputs;
    // LayOut runs before the signature is read, and `laid` holds the explicit offsets that the
    // finished layout will carry.
    if (!out || !LayOut(elements, &laid) || !ReadInputSignature(signature, length, &inputs))
      return Note(*tally_, "CreateInputLayout", Status::kInvalidArg, detail);
    for (const SignatureParameter& p : inputs) {
      if (p.systemValue != 0) continue;  // made by the run-time, not read from a buffer
      // Each input the program reads needs an element with the same name and index. Elements that
      // no input asks for are let through.
      const auto fed = std::find_if(laid.begin(), laid.end(), [&](const InputElementDesc& e) {
        return e.semanticIndex == p.semanticIndex && SameSemantic(e.semanticName, p.semanticName);
      });
      // The refusal names the first input left without a source, such as "3 NORMAL0 unfed" for a
      // layout of 3 elements.
      if (fed == laid.end() || !Feeds(FormatComponentType(fed->format), p.componentType))
        return Note(*tally_, "CreateInputLayout", Status::kInvalidArg, [&] {
          return detail() + " " + p.semanticName + std::to_string(p.semanticIndex) + " unfed";
        });
    }
    if (removed()) return Note(*tally_, "CreateInputLayout", Status::kDeviceRemoved, detail);
    *out = std::make_shared<RecLayout>(tally_, std::move(laid));
    return Note(*tally_, "CreateInputLayout", Status::kOk, detail);
  }
  // This and the three methods after it differ only in the cache they use; MakeState does the
  // checking, sharing and counting.
  Status CreateBlendState(const BlendDesc& d, std::shared_ptr<BlendState>* out) override {
    return MakeState(d, blends_, "CreateBlendState", out);
  }
  Status CreateDepthStencilState(const DepthStencilDesc& d,
                                 std::shared_ptr<DepthStencilState>* out) override {
    return MakeState(d, depthStencils_, "CreateDepthStencilState", out);
  }
  Status CreateRasterizerState(const RasterizerDesc& d,
                               std::shared_ptr<RasterizerState>* out) override {
    return MakeState(d, rasterizers_, "CreateRasterizerState", out);
  }
  Status CreateSamplerState(const SamplerDesc& d, std::shared_ptr<SamplerState>* out) override {
    return MakeState(d, samplers_, "CreateSamplerState", out);
  }
  // A null state stands for the default one, and a null factor is recorded as 1.0 in all four
  // channels.
  Status SetBlendState(const std::shared_ptr<BlendState>& state, const float factor[4],
                       uint32_t sampleMask) override {
    if (state && !Mine(*state)) return Note(*tally_, "SetBlendState", Status::kInvalidArg);
    // Held by shared pointer, so a bound state stays alive after the caller lets go of it.
    boundBlend_ = state;
    return Note(*tally_, "SetBlendState", Status::kOk, [&] {
      char text[80];
      std::snprintf(text, sizeof text, "%s %.3f %.3f %.3f %.3f %#x", state ? "state" : "default",
                    factor ? factor[0] : 1.0f, factor ? factor[1] : 1.0f, factor ? factor[2] : 1.0f,
                    factor ? factor[3] : 1.0f, sampleMask);
      return std::string(text);
    });
  }
  Status SetDepthStencilState(const std::shared_ptr<DepthStencilState>& state,
                              uint32_t stencilRef) override {
    if (state && !Mine(*state)) return Note(*tally_, "SetDepthStencilState", Status::kInvalidArg);
    boundDepthStencil_ = state;
    return Note(*tally_, "SetDepthStencilState", Status::kOk, [&] {
      return std::string(state ? "state " : "default ") + std::to_string(stencilRef);
    });
  }
  Status SetRasterizerState(const std::shared_ptr<RasterizerState>& state) override {
    if (state && !Mine(*state)) return Note(*tally_, "SetRasterizerState", Status::kInvalidArg);
    boundRasterizer_ = state;
    return Note(*tally_, "SetRasterizerState", Status::kOk, state ? "state" : "default");
  }
  Status SetSamplers(ShaderStage stage, uint32_t first,
                     std::span<const std::shared_ptr<SamplerState>> samplers) override {
    // All samplers are looked at before Bind stores the first, so one foreign object leaves every
    // slot as it was.
    for (const auto& sampler : samplers)
      if (sampler && !Mine(*sampler)) return Note(*tally_, "SetSamplers", Status::kInvalidArg);
    return Bind(stage, first, samplers, boundSamplers_, kSamplerSlots, "SetSamplers");
  }
  Status SetShaderResources(ShaderStage stage, uint32_t first,
                            std::span<const std::shared_ptr<View>> views) override {
    // Needs the view to be of the shader-resource kind and made by the recording run-time; null
    // entries pass and clear their slots.
    for (const auto& view : views)
      if (view &&
          (view->GetKind() != ViewKind::kShaderResource || !dynamic_cast<RecView*>(view.get())))
        return Note(*tally_, "SetShaderResources", Status::kInvalidArg);
    return Bind(stage, first, views, boundViews_, kResourceSlots, "SetShaderResources");
  }
  Status SetConstantBuffers(ShaderStage stage, uint32_t first,
                            std::span<const std::shared_ptr<Buffer>> buffers) override {
    // The buffer must have been created with the constant-buffer flag, which CreateBuffer allows
    // only on its own.
    for (const auto& buffer : buffers)
      if (buffer && (!dynamic_cast<RecBuffer*>(buffer.get()) ||
                     !(buffer->GetDesc().bindFlags & bind::kConstantBuffer)))
        return Note(*tally_, "SetConstantBuffers", Status::kInvalidArg);
    return Bind(stage, first, buffers, boundBuffers_, kConstantBufferSlots, "SetConstantBuffers");
  }
  Status CreateVertexShader(const void* code, size_t length,
                            std::shared_ptr<Shader>* out) override {
    return MakeShader(code, length, ShaderStage::kVertex, {}, 0, "CreateVertexShader", out);
  }
  Status CreateGeometryShader(const void* code, size_t length,
                              std::shared_ptr<Shader>* out) override {
    return MakeShader(code, length, ShaderStage::kGeometry, {}, 0, "CreateGeometryShader", out);
  }
  Status CreateGeometryShaderWithStreamOutput(const void* code, size_t length,
                                              std::span<const StreamOutputEntry> entries,
                                              uint32_t stride,
                                              std::shared_ptr<Shader>* out) override {
    // MakeShader would clear `*out`, but these refusals return before it runs, so they clear it
    // themselves.
    if (entries.empty() || entries.size() > 64 || stride == 0 || stride > 2048) {
      if (out) out->reset();
      return Note(*tally_, "CreateGeometryShaderWithStreamOutput", Status::kInvalidArg);
    }
    for (const StreamOutputEntry& e : entries)
      if (e.outputSlot != 0 || e.startComponent + e.componentCount > 4 || e.componentCount == 0) {
        if (out) out->reset();
        return Note(*tally_, "CreateGeometryShaderWithStreamOutput", Status::kInvalidArg);
      }
    return MakeShader(code, length, ShaderStage::kGeometry, entries, stride,
                      "CreateGeometryShaderWithStreamOutput", out);
  }
  Status CreatePixelShader(const void* code, size_t length, std::shared_ptr<Shader>* out) override {
    return MakeShader(code, length, ShaderStage::kPixel, {}, 0, "CreatePixelShader", out);
  }
  Status SetShader(ShaderStage stage, const std::shared_ptr<Shader>& shader) override {
    const uint32_t s = uint32_t(stage);
    // The stage indexes an array of three, so it is tested before use. The program must also have
    // been made for that same stage; null takes the current one away.
    if (s > 2 ||
        (shader && (!dynamic_cast<RecShader*>(shader.get()) || shader->GetStage() != stage)))
      return Note(*tally_, "SetShader", Status::kInvalidArg);
    boundShaders_[s] = shader;
    return Note(*tally_, "SetShader", Status::kOk,
                [&] { return std::to_string(s) + (shader ? " program" : " none"); });
  }
  Status SetInputLayout(const std::shared_ptr<InputLayout>& layout) override {
    if (layout && !dynamic_cast<RecLayout*>(layout.get()))
      return Note(*tally_, "SetInputLayout", Status::kInvalidArg);
    boundLayout_ = layout;
    return Note(*tally_, "SetInputLayout", Status::kOk, layout ? "layout" : "none");
  }
  Status SetVertexBuffers(uint32_t first, std::span<const std::shared_ptr<Buffer>> buffers,
                          std::span<const uint32_t> strides,
                          std::span<const uint32_t> offsets) override {
    // The three lists run in parallel and must be equally long. Subtracting `first` only after it
    // is known to be below the slot count keeps the difference from wrapping.
    if (first >= kInputSlots || buffers.size() > kInputSlots - first ||
        strides.size() != buffers.size() || offsets.size() != buffers.size())
      return Note(*tally_, "SetVertexBuffers", Status::kInvalidArg);
    for (const auto& b : buffers)
      if (b &&
          (!dynamic_cast<RecBuffer*>(b.get()) || !(b->GetDesc().bindFlags & bind::kVertexBuffer)))
        return Note(*tally_, "SetVertexBuffers", Status::kInvalidArg);
    // Slots outside the given range keep what they had; a null buffer empties its own slot.
    for (size_t i = 0; i < buffers.size(); ++i)
      vertexBuffers_[first + i] = {buffers[i], strides[i], offsets[i]};
    return Note(*tally_, "SetVertexBuffers", Status::kOk, [&] {
      std::string text = std::to_string(first) + " " + std::to_string(buffers.size());
      for (size_t i = 0; i < buffers.size(); ++i)
        text += " " + std::to_string(strides[i]) + "/" + std::to_string(offsets[i]);
      return text;
    });
  }
  Status SetIndexBuffer(const std::shared_ptr<Buffer>& buffer, Format format,
                        uint32_t offset) override {
    // Format and offset are checked only with a buffer present, so unbinding works with any
    // values. Offsets must fall on a whole index: multiples of 2 for format 57, of 4 for format
    // 42.
    if (buffer && (!dynamic_cast<RecBuffer*>(buffer.get()) ||
                   !(buffer->GetDesc().bindFlags & bind::kIndexBuffer) ||
                   (format != 57 && format != 42) || offset % (format == 57 ? 2 : 4) != 0))
      return Note(*tally_, "SetIndexBuffer", Status::kInvalidArg);
    indexBuffer_ = {buffer, format, offset};
    return Note(*tally_, "SetIndexBuffer", Status::kOk, [&] {
      return std::string(buffer ? "buffer " : "none ") + std::to_string(format) + " " +
             std::to_string(offset);
    });
  }
  Status SetPrimitiveTopology(uint32_t t) override {
    if (t < topology::kPointList || t > topology::kTriangleStrip)
      return Note(*tally_, "SetPrimitiveTopology", Status::kInvalidArg);
    topology_ = t;
    return Note(*tally_, "SetPrimitiveTopology", Status::kOk, [&] { return std::to_string(t); });
  }
  Status Draw(uint32_t vertexCount, uint32_t startVertex) override {
    const auto detail = [&] {
      return std::to_string(vertexCount) + " " + std::to_string(startVertex);
    };
    if (removed()) return Note(*tally_, "Draw", Status::kDeviceRemoved, detail);
    // The sum is made in 64 bits so that it cannot wrap. Starting at vertex 3 with 6 vertices
    // means vertices below 9 must be readable.
    if (!CanDraw(uint64_t(startVertex) + vertexCount))
      return Note(*tally_, "Draw", Status::kInvalidArg, detail);
    ++draws_;
    return Note(*tally_, "Draw", Status::kOk, detail);
  }
  // Reads the indices from the kept bytes to learn which vertices the draw would touch, so the
  // cost of the check grows with the index count.
  Status DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override {
    const auto detail = [&] {
      return std::to_string(indexCount) + " " + std::to_string(startIndex) + " " +
             std::to_string(baseVertex);
    };
    if (removed()) return Note(*tally_, "DrawIndexed", Status::kDeviceRemoved, detail);
    const IndexBinding& ib = indexBuffer_;
    const uint32_t size = ib.format == 57 ? 2 : 4;
    bool fits = ib.buffer != nullptr;
    uint64_t most = 0;  // one past the highest vertex read
    if (fits) {
      // First makes sure the indices lie inside their buffer: offset 4, start 3 and count 6 with
      // 2-byte indices end at 4 + 9 * 2 = 22 bytes. The loop below relies on this.
      const uint64_t end = ib.offset + (uint64_t(startIndex) + indexCount) * size;
      fits = end <= ib.buffer->GetDesc().byteWidth;
      const Store* store = fits ? StoreOf(*ib.buffer) : nullptr;
      for (uint32_t i = 0; store && i < indexCount; ++i) {
        const uint8_t* p = store->subresources[0].data() + ib.offset + (startIndex + i) * size;
        // Put together byte by byte, low byte first, so the result depends neither on alignment
        // nor on the host's byte order.
        const uint32_t index = size == 2
                                   ? uint32_t(p[0] | p[1] << 8)
                                   : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
        // Signed and 64 bits wide because `baseVertex` may be negative: index 2 with a base of -3
        // gives -1, and the draw is refused.
        const int64_t vertex = int64_t(index) + baseVertex;
        if (vertex < 0) fits = false;
        // With indices 0, 1, 3 and a base of 10 the highest vertex is 13, so `most` ends as 14. A
        // draw of no indices leaves it 0, and CanDraw then checks the bindings alone.
        most = std::max<uint64_t>(most, uint64_t(std::max<int64_t>(vertex, 0)) + 1);
      }
    }
    if (!fits || !CanDraw(most)) return Note(*tally_, "DrawIndexed", Status::kInvalidArg, detail);
    ++draws_;
    return Note(*tally_, "DrawIndexed", Status::kOk, detail);
  }
  Status GetDeviceRemovedReason() const override { return tally_->removed; }

 private:
  bool removed() const { return tally_->removed != Status::kOk; }
  static bool ViewFits(ViewKind kind, const ViewDesc& d, const Texture2DDesc& td) {
    // The view's format has to be typed even when the texture's is not.
    if (d.format == 0 || d.format >= kFormatCount || IsTypeless(d.format)) return false;
    // A view may see a typeless resource as one of its typed formats: same size.
    if (d.format != td.format && (!IsTypeless(td.format) ||
                                  FormatBytesPerPixel(d.format) != FormatBytesPerPixel(td.format) ||
                                  FormatBlockBytes(d.format) != FormatBlockBytes(td.format)))
      return false;
    const bool ms = td.sample.count > 1;
    const bool cube = (td.miscFlags & misc::kTextureCube) != 0;
    const bool slicesFit = d.arraySize >= 1 && d.firstArraySlice + d.arraySize <= td.arraySize;
    // Render and depth views see a single level, so only its number is checked; shader views see a
    // run of levels and use `levelsFit` instead.
    const bool mipFits = d.mostDetailedMip < td.mipLevels;
    switch (kind) {
      case ViewKind::kRenderTarget:
        switch (d.dimension) {
          case dim::kRtTexture2D:
            return !ms && mipFits;
          case dim::kRtTexture2DArray:
            return !ms && mipFits && slicesFit;
          // A multisampled texture has just one level, so the level number is not looked at.
          case dim::kRtTexture2DMS:
            return ms;
          case dim::kRtTexture2DMSArray:
            return ms && slicesFit;
        }
        return false;
      case ViewKind::kDepthStencil:
        // A format the texture accepts is not enough here: the view's own format must be one of
        // the depth formats.
        if (!IsDepth(d.format)) return false;
        switch (d.dimension) {
          case dim::kDsTexture2D:
            return !ms && mipFits;
          case dim::kDsTexture2DArray:
            return !ms && mipFits && slicesFit;
          case dim::kDsTexture2DMS:
            return ms;
          case dim::kDsTexture2DMSArray:
            return ms && slicesFit;
        }
        return false;
      case ViewKind::kShaderResource: {
        const bool levelsFit = d.mipLevels >= 1 && d.mostDetailedMip + d.mipLevels <= td.mipLevels;
        switch (d.dimension) {
          case dim::kSrTexture2D:
            return !ms && levelsFit;
          case dim::kSrTexture2DArray:
            return !ms && levelsFit && slicesFit;
          case dim::kSrTexture2DMS:
            return ms;
          case dim::kSrTexture2DMSArray:
            return ms && slicesFit;
          // A cube view needs a cube texture of exactly six slices, the same condition CreateView
          // uses to choose it by default.
          case dim::kSrTextureCube:
            return cube && !ms && levelsFit && td.arraySize == 6;
        }
        return false;
      }
    }
    return false;
  }

  // Every object made, by its description's bytes, and the last one asked
  // for (a draw loop asks for the same one again and again).
  template <typename Desc>
  struct Cache {
    // Owns each state until the device goes, so states stay in the live count even after callers
    // drop them.
    std::unordered_map<std::string, std::shared_ptr<StateObject<Desc>>> made;
    // Means something only while `last` is set.
    Desc lastDesc;
    std::shared_ptr<StateObject<Desc>> last;
  };
  template <typename Desc>
  Status MakeState(const Desc& d, Cache<Desc>& cache, const char* call,
                   std::shared_ptr<StateObject<Desc>>* out) {
    // Hands out one shared object for each distinct description, as found by its key. A repeated
    // request is still a counted call, but it makes nothing.
    if (!out) return Note(*tally_, call, Status::kInvalidArg);
    if (removed()) {
      out->reset();
      return Note(*tally_, call, Status::kDeviceRemoved);
    }
    // The description last asked for already passed Fits, so this path skips both that check and
    // building the key.
    if (cache.last && cache.lastDesc == d) {
      *out = cache.last;
      return Note(*tally_, call, Status::kOk);
    }
    out->reset();
    if (!Fits(d)) return Note(*tally_, call, Status::kInvalidArg);
    std::string key = KeyOf(d);
    auto it = cache.made.find(key);
    if (it == cache.made.end()) {
      // Asked only when a new object is really needed; a description already in the cache cannot
      // run out of memory.
      if (TakeFault(Fault::kGpuOutOfMemory)) return Note(*tally_, call, Status::kOutOfMemory);
      it = cache.made.emplace(std::move(key), std::make_shared<RecState<Desc>>(tally_, d)).first;
      ++madeStates_;
    }
    // Remembered after success only, so a refused description can never be served by the quick
    // path above.
    cache.lastDesc = d;
    cache.last = it->second;
    *out = it->second;
    return Note(*tally_, call, Status::kOk);
  }
  template <typename Desc>
  bool Mine(const StateObject<Desc>& state) const {
    // Goes by the concrete type, so a state object from another back end is refused.
    return dynamic_cast<const RecState<Desc>*>(&state) != nullptr;
  }
  template <typename T>
  Status Bind(ShaderStage stage, uint32_t first, std::span<const std::shared_ptr<T>> objects,
              std::vector<std::shared_ptr<T>> (&bound)[3], uint32_t slots, const char* call) {
    const uint32_t s = uint32_t(stage);
    if (s > 2 || first >= slots || objects.size() > slots - first)
      return Note(*tally_, call, Status::kInvalidArg);
    // Grown to full size on the first use of a stage, so each later index below `slots` is valid.
    if (bound[s].size() < slots) bound[s].resize(slots);
    uint32_t set = 0;
    // Three objects from slot 2 fill slots 2, 3 and 4 and leave the rest alone. Null objects clear
    // their slot and are left out of `set`.
    for (size_t i = 0; i < objects.size(); ++i) {
      bound[s][first + i] = objects[i];
      set += objects[i] != nullptr;
    }
    return Note(*tally_, call, Status::kOk, [&] {
      return std::to_string(s) + " " + std::to_string(first) + " " +
             std::to_string(objects.size()) + " set=" + std::to_string(set);
    });
  }

  // The code has to read back whole and be for the stage whose Create call was made. The
  // stream-output entries and stride serve only the record line.
  Status MakeShader(const void* code, size_t length, ShaderStage stage,
                    std::span<const StreamOutputEntry> entries, uint32_t stride, const char* call,
                    std::shared_ptr<Shader>* out) {
    if (out) out->reset();
    ProgramCode read;
    if (!out || !ReadProgramCode(code, length, &read) || read.reflection.stage != stage)
      return Note(*tally_, call, Status::kInvalidArg);
    if (removed()) return Note(*tally_, call, Status::kDeviceRemoved);
    *out = std::make_shared<RecShader>(tally_, stage);
    return Note(*tally_, call, Status::kOk, [&] {
      return std::to_string(length) + (entries.empty() ? std::string()
                                                       : " out " + std::to_string(entries.size()) +
                                                             "/" + std::to_string(stride));
    });
  }
  // A draw reading vertices below `vertices` finds its program, layout,
  // topology and every buffer slot the layout reads long enough.
  bool CanDraw(uint64_t vertices) const {
    // A program for stage 0, a layout and a topology are required; the other two stages may be
    // empty.
    if (!boundShaders_[0] || !boundLayout_ || !topology_) return false;
    for (const InputElementDesc& e : boundLayout_->GetElements()) {
      // Per-instance data does not advance with the vertex number, so the vertex range says
      // nothing about it.
      if (e.inputSlotClass != 0) continue;
      const VertexBinding& vb = vertexBuffers_[e.inputSlot];
      if (!vb.buffer) return false;
      // Keeps `vertices - 1` from wrapping. It stands after the test for a missing buffer, so even
      // an empty draw needs its buffers bound.
      if (vertices == 0) continue;
      // The last vertex has to reach the end of this element, not a full stride: 4 vertices of
      // stride 20 with an 8-byte element at 12 need 3 * 20 + 12 + 8 = 80 bytes.
      const uint64_t end = vb.offset + (vertices - 1) * vb.stride + e.alignedByteOffset +
                           FormatBytesPerPixel(e.format);
      if (end > vb.buffer->GetDesc().byteWidth) return false;
    }
    return true;
  }

 public:
  // Counts objects really made, not calls; StateObjectsMade reads it from outside the class.
  uint32_t madeStates_ = 0;

 private:
  DriverType type_;
  std::shared_ptr<Tally> tally_;
  Cache<BlendDesc> blends_;
  Cache<DepthStencilDesc> depthStencils_;
  Cache<RasterizerDesc> rasterizers_;
  Cache<SamplerDesc> samplers_;
  std::shared_ptr<BlendState> boundBlend_;
  std::shared_ptr<DepthStencilState> boundDepthStencil_;
  std::shared_ptr<RasterizerState> boundRasterizer_;
  // One list for each stage, empty until Bind first uses that stage. What is bound here stays
  // alive and in the live count until it is replaced or the device goes.
  std::vector<std::shared_ptr<SamplerState>> boundSamplers_[3];
  std::vector<std::shared_ptr<View>> boundViews_[3];
  std::vector<std::shared_ptr<Buffer>> boundBuffers_[3];
  std::shared_ptr<Shader> boundShaders_[3];
  std::shared_ptr<InputLayout> boundLayout_;
  struct VertexBinding {
    std::shared_ptr<Buffer> buffer;
    uint32_t stride = 0, offset = 0;
  };
  VertexBinding vertexBuffers_[kInputSlots];
  struct IndexBinding {
    std::shared_ptr<Buffer> buffer;
    Format format = 57;
    uint32_t offset = 0;
  };
  IndexBinding indexBuffer_;
  // Zero means none was set, which CanDraw refuses; SetPrimitiveTopology never stores a value
  // below the point list.
  uint32_t topology_ = 0;

 public:
  // Accepted draws of both kinds; refused ones do not reach it.
  uint64_t draws_ = 0;
};

class RecOutput final : public Output {
 public:
  explicit RecOutput(record::OutputSetup setup) : setup_(std::move(setup)) {}
  Status GetDesc(OutputDesc* out) const override {
    if (!out || setup_.descFails) return Status::kFail;
    *out = {};
    out->deviceName = setup_.name;
    // The left and top edges keep their defaults; the size matches the largest entry of kModes.
    out->right = 1280, out->bottom = 720;
    return Status::kOk;
  }
  // Meant to be called twice: with null `modes` it gives the number, then with an array it fills
  // in up to `*count` modes. A format that is not offered has 0 modes and is no error.
  Status GetDisplayModeList(Format format, uint32_t, uint32_t* count,
                            ModeDesc* modes) const override {
    if (!count) return Status::kInvalidArg;
    if (setup_.listResult != Status::kOk) return setup_.listResult;
    const bool offered = std::find(setup_.modeFormats.begin(), setup_.modeFormats.end(), format) !=
                         setup_.modeFormats.end();
    const uint32_t have = offered ? kModeCount : 0;
    if (!modes) {
      *count = have;
      return Status::kOk;
    }
    // A short array is filled as far as it goes: with room for 2 of the 4 modes, 2 are written,
    // `*count` becomes 2 and the answer is kMoreData.
    const uint32_t n = std::min(*count, have);
    for (uint32_t i = 0; i < n; ++i) {
      modes[i] = kModes[i];
      modes[i].format = format;
    }
    *count = n;
    return n < have ? Status::kMoreData : Status::kOk;
  }
  Status FindClosestMatchingMode(const ModeDesc& wanted, ModeDesc* out) const override {
    if (!out || setup_.modeFormats.empty()) return Status::kNotFound;
    // A wanted format of 0 leaves the choice to the output, which takes the first format it
    // offers.
    const Format format = wanted.format ? wanted.format : setup_.modeFormats.front();
    if (std::find(setup_.modeFormats.begin(), setup_.modeFormats.end(), format) ==
        setup_.modeFormats.end())
      return Status::kNotFound;
    // Nearest by area when a size is asked, else the first.
    const ModeDesc* best = &kModes[0];
    if (wanted.width && wanted.height) {
      uint64_t bestGap = UINT64_MAX;
      for (const ModeDesc& m : kModes) {
        const int64_t dw = int64_t(m.width) - wanted.width, dh = int64_t(m.height) - wanted.height;
        // The gap is the squared distance between the two sizes. For 1000x700, 1024x768 is 24² +
        // 68² = 5200 away and 1280x720 is 78800, so the first is chosen. On a tie the earlier mode
        // stays.
        const uint64_t gap = uint64_t(dw * dw + dh * dh);
        if (gap < bestGap) bestGap = gap, best = &m;
      }
    }
    *out = *best;
    out->format = format;
    return Status::kOk;
  }

 private:
  record::OutputSetup setup_;
};

// Keeps its own copy of the setup, so changing the machine later does not alter an adapter already
// handed out.
class RecAdapter final : public Adapter {
 public:
  explicit RecAdapter(record::AdapterSetup setup) : setup_(std::move(setup)) {}
  Status GetDesc(AdapterDesc* out) const override {
    if (!out || setup_.descFails) return Status::kFail;
    *out = {};
    out->description = setup_.description;
    out->videoMemory = 256u << 20;
    return Status::kOk;
  }
  Status EnumOutputs(uint32_t index, std::shared_ptr<Output>* out) const override {
    if (!out) return Status::kInvalidArg;
    out->reset();
    // Outputs are made afresh on each call, so asking twice for the same index gives two separate
    // objects.
    if (index >= setup_.outputs.size()) return Status::kNotFound;
    *out = std::make_shared<RecOutput>(setup_.outputs[index]);
    return Status::kOk;
  }
  // Asked by CreateDevice; an adapter without hardware can still be listed and described.
  bool hardware() const { return setup_.hardware; }

 private:
  record::AdapterSetup setup_;
};

// Keeps one texture whatever the buffer count says, and writes to the tally of the device it was
// made on. The chain is not itself in the live count, but its texture is.
class RecSwapChain final : public SwapChain {
 public:
  RecSwapChain(const SwapChainDesc& desc, std::shared_ptr<Tally> tally)
      : desc_(desc), tally_(std::move(tally)) {
    MakeBuffers();
  }
  Status GetDesc(SwapChainDesc* out) const override {
    if (!out) return Status::kInvalidArg;
    *out = desc_;
    return Status::kOk;
  }
  Status GetBuffer(uint32_t index, std::shared_ptr<Texture2D>* out) override {
    if (!out) return Status::kInvalidArg;
    out->reset();
    // Only buffer 0 can be drawn to under the discard effect.
    if (index != 0) return Status::kInvalidArg;
    *out = buffer_;
    return Status::kOk;
  }
  Status Present(uint32_t syncInterval, uint32_t flags) override {
    // The order decides the answer: bad arguments come before a removed device, and removal before
    // a hidden window.
    if (syncInterval > 4 || (flags & ~present::kTest))
      return Note(*tally_, "Present", Status::kInvalidArg);
    if (tally_->removed != Status::kOk) return Note(*tally_, "Present", Status::kDeviceRemoved);
    if (occluded) return Note(*tally_, "Present", Status::kOccluded, "occluded");
    // A test present asks about the state without showing anything, so it is recorded but not
    // added to `presents`.
    if (!(flags & present::kTest)) ++presents;
    return Note(*tally_, "Present", Status::kOk, flags & present::kTest ? "test" : "");
  }
  Status ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format,
                       uint32_t flags) override {
    // The chain's own reference is the one allowed. A caller still holding the buffer, or a view
    // of it, must let go first, or it would be left with a texture the chain no longer uses.
    if (buffer_.use_count() > 1 || count > 8 ||
        (format != 0 && !(SupportOf(format) & support::kDisplay)))
      return Note(*tally_, "ResizeBuffers", Status::kInvalidArg);
    // Zero keeps the old value for these four, while `flags` is replaced each time. The new
    // texture starts as zeros, so the old contents are gone.
    if (count) desc_.bufferCount = count;
    if (width) desc_.mode.width = width;
    if (height) desc_.mode.height = height;
    if (format) desc_.mode.format = format;
    desc_.flags = flags;
    MakeBuffers();
    return Note(*tally_, "ResizeBuffers", Status::kOk);
  }
  // Only remembers the flag for GetFullscreenState; the output asked for is ignored and no mode
  // changes.
  Status SetFullscreenState(bool fullscreen, const Output*) override {
    fullscreen_ = fullscreen;
    return Note(*tally_, "SetFullscreenState", Status::kOk, fullscreen ? "1" : "0");
  }
  Status GetFullscreenState(bool* fullscreen) const override {
    if (!fullscreen) return Status::kInvalidArg;
    *fullscreen = fullscreen_;
    return Status::kOk;
  }
  bool occluded = false;
  uint32_t presents = 0;

 private:
  void MakeBuffers() {
    Texture2DDesc t;
    t.width = desc_.mode.width;
    t.height = desc_.mode.height;
    t.format = desc_.mode.format;
    t.sample = desc_.sample;
    // The buffer can always be rendered to; usage bit 0x10 makes it readable by programs as well.
    t.bindFlags = bind::kRenderTarget | ((desc_.bufferUsage & 0x10) ? bind::kShaderResource : 0);
    // Built directly and not through CreateTexture2D, so it adds no such call to the record and
    // cannot meet an injected fault.
    buffer_ = std::make_shared<RecTexture>(tally_, t);
  }
  SwapChainDesc desc_;
  std::shared_ptr<Tally> tally_;
  std::shared_ptr<RecTexture> buffer_;
  bool fullscreen_ = false;
};

class RecFactory final : public Factory {
 public:
  Status EnumAdapters(uint32_t index, std::shared_ptr<Adapter>* out) const override {
    if (!out) return Status::kInvalidArg;
    out->reset();
    // Read at each call, so a factory made earlier sees adapters set later.
    const Machine& m = TheMachine();
    if (index >= m.adapters.size()) return m.listEnd;
    *out = std::make_shared<RecAdapter>(m.adapters[index]);
    return Status::kOk;
  }
  Status CreateSwapChain(Device& device, const SwapChainDesc& given,
                         std::shared_ptr<SwapChain>* out) override {
    if (!out) return Status::kInvalidArg;
    out->reset();
    // A device of another back end has no tally to write to, so this refusal and the ones above
    // leave no record.
    auto* rec = dynamic_cast<RecDevice*>(&device);
    if (!rec) return Status::kInvalidArg;
    SwapChainDesc d = given;
    // Offscreen chains have no window to take a size from.
    if (d.mode.width == 0) d.mode.width = 640;
    if (d.mode.height == 0) d.mode.height = 480;
    uint32_t levels = 0;
    // The quality test comes after the multisample query because that query fills `levels`.
    const bool ok =
        d.bufferCount >= 1 && d.bufferCount <= 8 && d.mode.width <= 8192 && d.mode.height <= 8192 &&
        (SupportOf(d.mode.format) & support::kDisplay) &&
        rec->CheckMultisampleQualityLevels(d.mode.format, d.sample.count, &levels) == Status::kOk &&
        d.sample.quality < levels && (d.bufferUsage & 0x20);
    if (!ok) return Note(rec->tally(), "CreateSwapChain", Status::kInvalidArg);
    if (rec->GetDeviceRemovedReason() != Status::kOk)
      return Note(rec->tally(), "CreateSwapChain", Status::kDeviceRemoved);
    const auto detail = [&] {
      char text[48];
      std::snprintf(text, sizeof text, "%ux%u format=%u", d.mode.width, d.mode.height,
                    d.mode.format);
      return std::string(text);
    };
    *out = std::make_shared<RecSwapChain>(d, rec->shared_tally());
    return Note(rec->tally(), "CreateSwapChain", Status::kOk, detail);
  }
  Status MakeWindowAssociation(uintptr_t, uint32_t) override { return Status::kOk; }
};

class RecLibrary final : public Library {
 public:
  bool HasEntry(const std::string& name) const override {
    // Looks at the machine as it is now, so an entry can go missing from a library already loaded.
    return TheMachine().missingEntries.count(name) == 0;
  }
  Status CreateFactory(std::shared_ptr<Factory>* out) override {
    if (!out) return Status::kInvalidArg;
    out->reset();
    if (!HasEntry("CreateDXGIFactory")) return Status::kNotImplemented;
    *out = std::make_shared<RecFactory>();
    return Status::kOk;
  }
  Status CreateDevice(const Adapter* adapter, DriverType type, uint32_t,
                      std::shared_ptr<Device>* out) override {
    if (!out) return Status::kInvalidArg;
    out->reset();
    if (!HasEntry("D3D10CreateDevice")) return Status::kNotImplemented;
    // A reference device needs no adapter and ignores one if given. Every other type without an
    // adapter is unsupported, and with an adapter only the hardware type is accepted.
    if (type == DriverType::kReference || !adapter) {
      if (type != DriverType::kReference || !TheMachine().reference) return Status::kUnsupported;
    } else {
      auto* rec = dynamic_cast<const RecAdapter*>(adapter);
      if (!rec || type != DriverType::kHardware) return Status::kInvalidArg;
      if (!rec->hardware()) return Status::kUnsupported;
    }
    if (TakeFault(Fault::kGpuOutOfMemory)) return Status::kOutOfMemory;
    *out = std::make_shared<RecDevice>(type);
    return Status::kOk;
  }
};

}  // namespace

std::shared_ptr<Library> LoadRecordingLibrary(const std::string& name, std::string* why) {
  // Only names marked as missing fail; any other name gives a working library.
  if (TheMachine().missingLibraries.count(name)) {
    if (why) *why = "no library '" + name + "'";
    return nullptr;
  }
  return std::make_shared<RecLibrary>();
}

namespace checked {

// Goes past the library, so neither the machine's settings nor an injected fault can stop it.
std::shared_ptr<Device> CreateDevice(DriverType type) { return std::make_shared<RecDevice>(type); }
Status CreateSwapChain(Device& device, const SwapChainDesc& desc, std::shared_ptr<SwapChain>* out) {
  // The factory holds no state, so a temporary one is enough, and the chain does not refer back to
  // it.
  return RecFactory().CreateSwapChain(device, desc, out);
}
// Works without a Map and adds nothing to the record. The pointer leads into the resource's own
// store, so it must not be used after the resource is gone.
uint8_t* Bytes(Resource& resource, uint32_t subresource, uint32_t* rowPitch, size_t* size) {
  Store* store = StoreOf(resource);
  if (!store || subresource >= store->subresources.size()) return nullptr;
  if (rowPitch) *rowPitch = store->pitches[subresource];
  if (size) *size = store->subresources[subresource].size();
  return store->subresources[subresource].data();
}
uint32_t SubresourceCount(const Resource& resource) {
  const Store* store = StoreOf(resource);
  return store ? uint32_t(store->subresources.size()) : 0;
}
void SetOccluded(SwapChain& chain, bool occluded) { record::SetOccluded(chain, occluded); }

}  // namespace checked

namespace record {

void SetAdapters(const std::vector<AdapterSetup>& adapters) { TheMachine().adapters = adapters; }
void SetReferenceAvailable(bool available) { TheMachine().reference = available; }
void SetAdapterListEnd(Status end) { TheMachine().listEnd = end; }
void SetLibraryMissing(const std::string& name, bool missing) {
  if (missing)
    TheMachine().missingLibraries.insert(name);
  else
    TheMachine().missingLibraries.erase(name);
}
void SetEntryMissing(const std::string& entry, bool missing) {
  if (missing)
    TheMachine().missingEntries.insert(entry);
  else
    TheMachine().missingEntries.erase(entry);
}
// Devices made earlier keep their record, their text setting and any removal; only the machine and
// the default for new devices go back.
void Reset() {
  TheMachine() = Machine{};
  g_textKept = true;
}
void SetCallTextKept(bool kept) { g_textKept = kept; }

namespace {
// Null for a device of another back end, which the functions below turn into an empty text or
// zero.
const Tally* TallyOf(const Device& device) {
  auto* rec = dynamic_cast<const RecDevice*>(&device);
  return rec ? &rec->tally() : nullptr;
}
}  // namespace

std::string CallText(const Device& device) {
  const Tally* t = TallyOf(device);
  return t ? t->text : std::string();
}
uint64_t CallCount(const Device& device, const std::string& call) {
  const Tally* t = TallyOf(device);
  if (!t) return 0;
  uint64_t total = 0;
  for (const auto& [name, count] : t->counts)
    if (call == name) total += count;
  return total;
}
uint64_t TotalCalls(const Device& device) {
  const Tally* t = TallyOf(device);
  if (!t) return 0;
  uint64_t total = 0;
  for (const auto& [name, count] : t->counts) total += count;
  return total;
}
uint64_t RefusedCalls(const Device& device) {
  const Tally* t = TallyOf(device);
  return t ? t->refused : 0;
}
uint32_t LiveObjects(const Device& device) {
  const Tally* t = TallyOf(device);
  return t ? t->live : 0;
}
uint32_t StateObjectsMade(const Device& device) {
  auto* rec = dynamic_cast<const RecDevice*>(&device);
  return rec ? rec->madeStates_ : 0;
}
uint64_t DrawCount(const Device& device) {
  auto* rec = dynamic_cast<const RecDevice*>(&device);
  return rec ? rec->draws_ : 0;
}
void RemoveDevice(Device& device, Status reason) {
  // From here on creating objects, mapping, drawing and presenting answer kDeviceRemoved, while
  // GetDeviceRemovedReason gives `reason` itself. A reason of kOk puts the device back to work.
  if (auto* rec = dynamic_cast<RecDevice*>(&device)) rec->tally().removed = reason;
}
void SetOccluded(SwapChain& chain, bool occluded) {
  if (auto* rec = dynamic_cast<RecSwapChain*>(&chain)) rec->occluded = occluded;
}
uint32_t PresentCount(const SwapChain& chain) {
  auto* rec = dynamic_cast<const RecSwapChain*>(&chain);
  return rec ? rec->presents : 0;
}
std::vector<uint8_t> SubresourceBytes(const Resource& resource, uint32_t subresource) {
  const Store* store = StoreOf(resource);
  if (!store || subresource >= store->subresources.size()) return {};
  // Returns a copy, so later writes by the device do not change what the caller compares.
  return store->subresources[subresource];
}

}  // namespace record
}  // namespace plat::gpu::rt
