#pragma once
// The bookkeeping every graphics back end shares: resources with their memory
// copies, states, constant registers, bindings, the checks a strict driver
// makes, loss and reset. As the recording back end it also writes each call
// as one text line with no address in it and fills cleared targets; the
// OpenGL back end keeps one with recording off and does the drawing itself.
// Internal to the back ends (platform/gpu_record.cpp, platform/gpu_gl).
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "platform/faults.h"
#include "platform/gpu.h"
#include "platform/same_bits.h"

namespace plat::gpu::keep {

inline constexpr char kBlobMagic[4] = {'R', 'P', 'R', 'G'};

// A 64-bit hash of bytes, eight at a time in four independent lanes; the
// words are read little-endian, so the value is the same on every build.
// Short runs (call arguments, matrices) take this alone.
inline uint64_t HashShortBytes(const uint8_t* p, size_t n) {
  constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;
  auto word = [](const uint8_t* at) {
    uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&w, at, 8);
    } else {
      for (int i = 7; i >= 0; --i) w = w << 8 | at[i];
    }
    return w;
  };
  // Each lane its own named value: kept in an array, the lanes were packed
  // two to a vector register, where a 64-bit product takes three multiplies.
  uint64_t lane0 = 0x243F6A8885A308D3ull, lane1 = 0x13198A2E03707344ull,
           lane2 = 0xA4093822299F31D0ull, lane3 = 0x082EFA98EC4E6C89ull;
  // A product carries a bit only upward: the shift brings the top bits back
  // down, or a sign flipped in one word would hash as the same flip in the
  // lane's next word.
  auto mix = [](uint64_t lane, uint64_t w) {
    const uint64_t v = (lane ^ w) * kPrime;
    return v ^ (v >> 31);
  };
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    lane0 = mix(lane0, word(p + i));
    lane1 = mix(lane1, word(p + i + 8));
    lane2 = mix(lane2, word(p + i + 16));
    lane3 = mix(lane3, word(p + i + 24));
  }
  for (; i + 8 <= n; i += 8) lane0 = mix(lane0, word(p + i));
  uint64_t tail = 0;
  for (size_t k = 0; i + k < n; ++k) tail |= uint64_t(p[i + k]) << (8 * k);
  uint64_t h = (lane0 ^ tail) * kPrime;
  h = (h ^ (lane1 >> 29) ^ lane1) * kPrime;
  h = (h ^ (lane2 >> 29) ^ lane2) * kPrime;
  h = (h ^ (lane3 >> 29) ^ lane3) * kPrime;
  h = (h ^ uint64_t(n)) * kPrime;
  return h ^ (h >> 32);
}

// Long runs (buffer and texture contents) are hashed in stripes of sixteen
// words, each word in its own lane. A lane adds the product of its word's
// halves, the word first mixed with a key that moves on every stripe (so
// where a word sits counts), and its neighbour's word (so a word whose half
// is zero still counts). With no chain of multiplies between stripes the
// lanes run as wide vectors where the processor has them, near the speed of
// a copy; every way of running gives the same value.
inline constexpr size_t kWideHashLanes = 16;
inline constexpr size_t kWideHashStripe = kWideHashLanes * 8;
inline constexpr size_t kWideHashMinimum = 2 * kWideHashStripe;
inline constexpr uint64_t kWideHashStep = 0x9E3779B97F4A7C15ull;
inline constexpr std::array<uint64_t, kWideHashLanes> kWideHashKeys = [] {
  std::array<uint64_t, kWideHashLanes> keys{};
  uint64_t x = 0x452821E638D01377ull;
  for (uint64_t& k : keys) {  // splitmix64
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    k = z ^ (z >> 31);
  }
  return keys;
}();

// The stripes one lane at a time: what every build can run.
inline void WideHashStripesPortable(const uint8_t* p, size_t stripes,
                                    uint64_t acc[kWideHashLanes]) {
  uint64_t words[kWideHashLanes];
  for (size_t s = 0; s < stripes; ++s, p += kWideHashStripe) {
    for (size_t j = 0; j < kWideHashLanes; ++j) {
      uint64_t w = 0;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, p + 8 * j, 8);
      } else {
        for (int b = 7; b >= 0; --b) w = w << 8 | p[8 * j + size_t(b)];
      }
      words[j] = w;
    }
    const uint64_t move = uint64_t(s) * kWideHashStep;
    for (size_t j = 0; j < kWideHashLanes; ++j) {
      const uint64_t d = words[j] ^ (kWideHashKeys[j] + move);
      acc[j] += (d & 0xFFFFFFFFull) * (d >> 32) + words[j ^ 1];
    }
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same stripes four lanes to an instruction. Every accumulator and key
// is its own named vector, so they stay in registers: an array of them is
// kept in memory by the compiler, and each stripe then waits on a store. A
// lane's neighbour words are summed apart and added once at the end, which
// is the same sum without a shuffle in every stripe.
#define GAME_AVX2 __attribute__((target("avx2"), always_inline))
GAME_AVX2 inline __m256i WideHashLoad(const void* at) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}
GAME_AVX2 inline void WideHashStripeAvx2(__m256i w, __m256i step, __m256i& a, __m256i& n,
                                         __m256i& k) {
  const __m256i d = _mm256_xor_si256(w, k);
  a = _mm256_add_epi64(a, _mm256_mul_epu32(d, _mm256_srli_epi64(d, 32)));
  n = _mm256_add_epi64(n, w);
  k = _mm256_add_epi64(k, step);
}
// 0x4E swaps the two words of each 16-byte half: every lane's neighbour.
GAME_AVX2 inline void WideHashStoreAvx2(uint64_t* at, __m256i a, __m256i n) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                      _mm256_add_epi64(a, _mm256_shuffle_epi32(n, 0x4E)));
}
#undef GAME_AVX2
__attribute__((target("avx2"))) inline void WideHashStripesAvx2(const uint8_t* p, size_t stripes,
                                                                uint64_t acc[kWideHashLanes]) {
  __m256i a0 = WideHashLoad(acc), a1 = WideHashLoad(acc + 4), a2 = WideHashLoad(acc + 8),
          a3 = WideHashLoad(acc + 12);
  const uint64_t* keys = kWideHashKeys.data();
  __m256i k0 = WideHashLoad(keys), k1 = WideHashLoad(keys + 4), k2 = WideHashLoad(keys + 8),
          k3 = WideHashLoad(keys + 12);
  __m256i n0 = _mm256_setzero_si256(), n1 = n0, n2 = n0, n3 = n0;
  const __m256i step = _mm256_set1_epi64x(int64_t(kWideHashStep));
  for (size_t s = 0; s < stripes; ++s, p += kWideHashStripe) {
    WideHashStripeAvx2(WideHashLoad(p), step, a0, n0, k0);
    WideHashStripeAvx2(WideHashLoad(p + 32), step, a1, n1, k1);
    WideHashStripeAvx2(WideHashLoad(p + 64), step, a2, n2, k2);
    WideHashStripeAvx2(WideHashLoad(p + 96), step, a3, n3, k3);
  }
  WideHashStoreAvx2(acc, a0, n0);
  WideHashStoreAvx2(acc + 4, a1, n1);
  WideHashStoreAvx2(acc + 8, a2, n2);
  WideHashStoreAvx2(acc + 12, a3, n3);
}
inline bool WideHashHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// `wide` false runs the stripes one lane at a time, as a build without
// vector instructions would (tests compare the two).
inline uint64_t HashBytes(const uint8_t* p, size_t n, bool wide = true) {
  if (n < kWideHashMinimum) return HashShortBytes(p, n);
  const size_t stripes = n / kWideHashStripe;
  uint64_t acc[kWideHashLanes] = {};
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (wide && WideHashHasAvx2())
    WideHashStripesAvx2(p, stripes, acc);
  else
    WideHashStripesPortable(p, stripes, acc);
#else
  (void)wide;
  WideHashStripesPortable(p, stripes, acc);
#endif
  const size_t done = stripes * kWideHashStripe;
  uint64_t h = HashShortBytes(p + done, n - done);
  for (uint64_t a : acc) {
    a = (a ^ (a >> 29)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ a ^ (a >> 32)) * kWideHashStep;
  }
  h = (h ^ uint64_t(n)) * kWideHashStep;
  return h ^ (h >> 32);
}

// The hashes of short runs sent again and again: the same objects' registers
// and matrices come back every frame, in turn. A run is kept with its bytes
// and hash, found by its length and its first, middle and last words, and
// the same bytes again take the kept hash; any other run is hashed.
template <size_t kPlaces, size_t kMostBytes>
class KeptHashes {
 public:
  uint64_t Hash(const uint8_t* p, size_t n) {
    if (n < 8 || n > kMostBytes) return HashBytes(p, n);
    uint64_t first, middle, last;
    std::memcpy(&first, p, 8);
    std::memcpy(&middle, p + (n / 2 & ~size_t(7)), 8);
    std::memcpy(&last, p + n - 8, 8);
    const uint64_t key =
        ((((uint64_t(n) ^ first) * kWideHashStep) ^ middle) * kWideHashStep ^ last) * kWideHashStep;
    // Made at the first run, so a device that sends none carries none.
    if (places_.empty()) places_.resize(kPlaces);
    Place& kept = places_[size_t(key >> 32) % kPlaces];
    if (kept.bytes == n && std::memcmp(kept.data, p, n) == 0) return kept.hash;
    kept.bytes = uint32_t(n);
    kept.hash = HashBytes(p, n);
    std::memcpy(kept.data, p, n);
    return kept.hash;
  }

 private:
  struct Place {
    uint32_t bytes = 0;  // none kept while 0
    uint64_t hash = 0;
    uint8_t data[kMostBytes];
  };
  std::vector<Place> places_;
};

// A shader-model 3 adapter with hardware vertex processing: where every
// back end's capabilities start.
inline Caps ShaderModel3Caps() {
  Caps c;
  c.vertexShaderVersion = 0x300;
  c.pixelShaderVersion = 0x300;
  c.hardwareVertexProcessing = true;
  c.pureDevice = true;
  c.compressedTextures = true;
  c.nonPowerOfTwoTextures = true;
  c.maxTextureWidth = c.maxTextureHeight = 4096;
  c.maxTextureAspectRatio = 4096;
  c.maxTextureStages = 8;
  c.maxSimultaneousTextures = 8;
  c.maxStreams = kStreamCount;
  c.maxVertexShaderConstants = 256;
  c.maxPixelShaderConstants = 224;
  c.maxActiveLights = 8;
  c.maxVertexBlendMatrices = 4;
  c.maxPrimitiveCount = 0xFFFFF;
  c.maxVertexIndex = 0xFFFFFF;
  c.simultaneousRenderTargets = 4;
  c.projectedTextures = true;
  c.dynamicTextures = true;
  c.maxPixelShader30InstructionSlots = 512;
  return c;
}

// The limits a shader-model-2 adapter brings to any back end's caps.
inline Caps ShaderModel2Limits(Caps c) {
  c.vertexShaderVersion = c.pixelShaderVersion = 0x200;
  c.maxPixelShaderConstants = 32;
  c.maxPixelShader30InstructionSlots = 0;
  c.simultaneousRenderTargets = 1;
  c.nonPowerOfTwoTextures = false;
  return c;
}

// The display modes a system without a real display offers, and its desktop.
inline constexpr uint32_t kOffscreenModes[][2] = {
    {640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
inline constexpr uint32_t kOffscreenModeCount = 5;
// The memory a kept device and its recording adapter report: 256 MiB of
// video memory, twice that for textures with the shared memory.
inline constexpr uint64_t kKeptVideoMemory = 256ull << 20;
inline constexpr uint64_t kKeptTextureMemory = 512ull << 20;
inline Result OffscreenMode(uint32_t modes, Format format, uint32_t index, DisplayMode* out) {
  if (!out || index >= modes) return Result::kInvalidCall;
  *out = {kOffscreenModes[index][0], kOffscreenModes[index][1], 60, format};
  return Result::kOk;
}
inline Result OffscreenDesktop(uint32_t adapter, DisplayMode* out) {
  if (adapter != 0 || !out) return Result::kInvalidCall;
  *out = {1280, 720, 60, fmt::kX8R8G8B8};
  return Result::kOk;
}

enum class Kind : uint8_t {
  kVertexBuffer,
  kIndexBuffer,
  kDeclaration,
  kTexture,
  kSurface,
  kProgram
};

// The levels a texture keeps a locked rectangle for.
inline constexpr uint32_t kRectLockedLevels = 16;

struct Resource {
  Kind kind = Kind::kVertexBuffer;
  Pool pool = Pool::kManaged;
  bool internal = false;  // the back buffer and its depth buffer
  uint32_t usage = 0;
  Format format = fmt::kUnknown;
  uint32_t width = 0, height = 0;
  std::vector<std::vector<uint8_t>> levels;  // buffer bytes (one level) or texture levels
  std::vector<VertexElement> elements;
  std::vector<Handle> levelSurfaces;  // a texture's surfaces, made on first ask
  Handle texture = 0;                 // a texture level's surface: its texture and level
  uint32_t level = 0;
  uint32_t multiSample = 0;
  uint32_t lockedLevels = 0;      // bit per level
  uint32_t rectLockedLevels = 0;  // bit per level locked by a rectangle
  // Those levels' rectangles, made on the first such lock: most textures
  // are locked whole, and a smaller entry is quicker to make and move.
  std::vector<Rect> lockRects;
  uint32_t lockOffset = 0, lockBytes = 0;  // a buffer's locked range
  uint32_t faces = 1;                      // 6 for a cube texture: levels face by face
  bool locked = false;
  // Every pixel of a surface's own bytes holds `fillValue` (set by a whole
  // clear or copy, dropped whenever the bytes are handed out for writing or
  // the texture level under a texture's surface is locked).
  bool filled = false;
  uint32_t fillValue = 0;
  // A surface's own bytes not made yet: this many, every pixel `fillValue`
  // (`filled` holds). Targets only cleared are never made, so they cost no
  // memory touched and no clear copies.
  size_t unmade = 0;
  Stage stage = Stage::kVertex;
  uint32_t version = 0;
};

// Writes one 4-byte value over `pixels` pixels: the first is written, then
// the filled part is copied onto the rest in doubling runs, so a whole-target
// clear costs a few block copies instead of a store per pixel.
inline void FillPixels(uint8_t* p, size_t pixels, uint32_t value) {
  if (pixels == 0) return;
  std::memcpy(p, &value, 4);
  for (size_t done = 1; done < pixels;) {
    const size_t n = std::min(done, pixels - done);
    std::memcpy(p + done * 4, p, n * 4);
    done += n;
  }
}

// The few conversions the call lines use, written as printf writes them
// without its general machinery: %u %d %08x (4-byte integers), %zu and
// %016 PRIx64 (8-byte integers), %.9g, %s. Anything else, a null text or a
// line that does not fit answers kNotQuick and printf writes the line.
struct FormatArg {
  enum Kind : uint8_t { kInt4, kInt8, kReal, kText, kOther } kind = kOther;
  uint64_t bits = 0;
  double real = 0;
  const char* text = nullptr;
};
template <typename T>
FormatArg ArgOf([[maybe_unused]] T v) {
  FormatArg a;
  if constexpr (std::is_floating_point_v<T>) {
    a.kind = FormatArg::kReal;
    a.real = double(v);
  } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
    a.kind = FormatArg::kText;
    a.text = v;
  } else if constexpr (std::is_integral_v<T> && (sizeof(T) == 4 || sizeof(T) == 8)) {
    a.kind = sizeof(T) == 4 ? FormatArg::kInt4 : FormatArg::kInt8;
    a.bits = std::is_signed_v<T> ? uint64_t(int64_t(v)) : uint64_t(v);
  }
  return a;
}
inline constexpr size_t kNotQuick = ~size_t(0);
inline size_t QuickFormat(char* out, size_t room, const char* format, const FormatArg* args,
                          size_t count) {
  char* at = out;
  char* const end = out + room - 1;  // the last byte stays for the terminator printf keeps
  size_t next = 0;
  auto hex = [&](uint64_t v, int width) {
    if (end - at < width) return false;
    for (int i = width; i-- > 0; v >>= 4) at[i] = "0123456789abcdef"[v & 15];
    at += width;
    return v == 0;
  };
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      if (at == end) return kNotQuick;
      *at++ = *f;
      continue;
    }
    if (next == count) return kNotQuick;
    const FormatArg& a = args[next++];
    const std::string_view rest(f + 1);
    bool ok = false;
    if (rest.starts_with("u") && a.kind == FormatArg::kInt4) {
      ok = (at = std::to_chars(at, end, uint32_t(a.bits)).ptr) != end;
      f += 1;
    } else if (rest.starts_with("d") && a.kind == FormatArg::kInt4) {
      ok = (at = std::to_chars(at, end, int32_t(uint32_t(a.bits))).ptr) != end;
      f += 1;
    } else if (rest.starts_with("zu") && a.kind == FormatArg::kInt8) {
      ok = (at = std::to_chars(at, end, a.bits).ptr) != end;
      f += 2;
    } else if (rest.starts_with("08x") && a.kind == FormatArg::kInt4) {
      ok = hex(uint32_t(a.bits), 8);
      f += 3;
    } else if (rest.starts_with(std::string_view("016" PRIx64)) && a.kind == FormatArg::kInt8) {
      ok = hex(a.bits, 16);
      f += std::string_view("016" PRIx64).size();
    } else if (rest.starts_with(".9g") && a.kind == FormatArg::kReal) {
      ok = (at = std::to_chars(at, end, a.real, std::chars_format::general, 9).ptr) != end;
      f += 3;
    } else if (rest.starts_with("s") && a.kind == FormatArg::kText && a.text) {
      const size_t length = std::strlen(a.text);
      ok = length < size_t(end - at);
      if (ok) at = std::copy_n(a.text, length, at);
      f += 1;
    }
    if (!ok) return kNotQuick;
  }
  return next == count ? size_t(at - out) : kNotQuick;
}

class Keeper final : public Device {
 public:
  Keeper(const Caps& caps, VertexProcessing processing, const PresentParams& params,
         bool recording = true, bool keepText = true)
      : recording_(recording), keepText_(recording && keepText), caps_(caps), params_(params) {
    if (processing == VertexProcessing::kSoftware) caps_.vertexShaderVersion = 0x300;
    if (keepText_) keptMatrices_.resize(512);
    Line("CreateDevice %u %u %ux%u", unsigned(caps.kind), unsigned(processing), Width(), Height());
    MakeDefaultTargets();
    ResetStates();
  }

  const Caps& GetCaps() const override { return caps_; }
  uint64_t AvailableTextureMemory() const override { return kKeptTextureMemory; }

  Result TestCooperativeLevel() override {
    Note("TestCooperativeLevel");
    if (state_ == Life::kOk && TakeFault(Fault::kGpuDeviceLost)) state_ = Life::kLost;
    if (state_ == Life::kLost) {
      // Lost for as long as the fault stays armed; the check after that
      // finds it ready for a reset.
      if (!TakeFault(Fault::kGpuDeviceLost)) state_ = Life::kResettable;
      return Result::kDeviceLost;
    }
    return state_ == Life::kResettable ? Result::kDeviceNotReset : Result::kOk;
  }

  Result Reset(const PresentParams& params) override {
    Line("Reset %ux%u", params.width, params.height);
    for (const auto& [h, r] : resources_)
      if (r.pool == Pool::kDefault && !r.internal) return Refused();
    if (state_ == Life::kLost) return Result::kDeviceLost;
    params_ = params;
    ForgetFound();
    for (Handle h : {backBuffer_, depth_}) resources_.erase(h);
    MakeDefaultTargets();
    ResetStates();
    state_ = Life::kOk;
    inScene_ = false;
    return Result::kOk;
  }

  const PresentParams& Params() const override { return params_; }

  Result SetRenderState(uint32_t state, uint32_t value) override {
    Line("SetRenderState %u %u", state, value);
    if (state >= rs::kCount) return Refused();
    renderStates_[state] = value;
    return Result::kOk;
  }
  uint32_t GetRenderState(uint32_t state) const override {
    return state < rs::kCount ? renderStates_[state] : 0;
  }
  Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override {
    Line("SetTextureStageState %u %u %u", stage, state, value);
    if (stage >= caps_.maxTextureStages || state >= kTextureStageStateCount) return Refused();
    stageStates_[stage][state] = value;
    return Result::kOk;
  }
  uint32_t GetTextureStageState(uint32_t stage, uint32_t state) const override {
    return stage < stageStates_.size() && state < kTextureStageStateCount
               ? stageStates_[stage][state]
               : 0;
  }
  Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override {
    Line("SetSamplerState %u %u %u", sampler, state, value);
    if (sampler >= kSamplerCount || state >= ss::kCount) return Refused();
    samplerStates_[sampler][state] = value;
    return Result::kOk;
  }
  uint32_t GetSamplerState(uint32_t sampler, uint32_t state) const override {
    return sampler < kSamplerCount && state < ss::kCount ? samplerStates_[sampler][state] : 0;
  }
  Result SetTransform(Transform which, const float matrix[16]) override {
    if (!matrix) return Fail("SetTransform");
    const int slot = TransformSlot(which);
    if (slot < 0) return Fail("SetTransform");
    if (recording_) RecordTransform(which, slot, matrix);
    std::memcpy(transforms_[slot].data(), matrix, sizeof(float) * 16);
    return Result::kOk;
  }

  Result SetLight(uint32_t index, const Light& l) override {
    const float numbers[] = {
        l.diffuse[0],   l.diffuse[1],   l.diffuse[2],   l.diffuse[3],  l.specular[0],
        l.specular[1],  l.specular[2],  l.specular[3],  l.ambient[0],  l.ambient[1],
        l.ambient[2],   l.ambient[3],   l.position[0],  l.position[1], l.position[2],
        l.direction[0], l.direction[1], l.direction[2], l.range,       l.falloff,
        l.attenuation0, l.attenuation1, l.attenuation2, l.theta,       l.phi};
    LineWithNumbers(
        "SetLight %u %u %s", HashBytes(reinterpret_cast<const uint8_t*>(numbers), sizeof numbers),
        [&]() -> const std::string& { return Floats(numbers, 25); }, index, l.type);
    if (index >= kLightCount || l.type < light::kPoint || l.type > light::kDirectional)
      return Refused();
    lights_[index] = l;
    return Result::kOk;
  }
  Result LightEnable(uint32_t index, bool enable) override {
    Line("LightEnable %u %u", index, enable ? 1u : 0u);
    if (index >= kLightCount) return Refused();
    lightsOn_[index] = enable;
    return Result::kOk;
  }
  Result SetMaterial(const Material& m) override {
    const float numbers[] = {
        m.diffuse[0],  m.diffuse[1],  m.diffuse[2],  m.diffuse[3],  m.ambient[0],  m.ambient[1],
        m.ambient[2],  m.ambient[3],  m.specular[0], m.specular[1], m.specular[2], m.specular[3],
        m.emissive[0], m.emissive[1], m.emissive[2], m.emissive[3], m.power};
    LineWithNumbers("SetMaterial %s",
                    HashBytes(reinterpret_cast<const uint8_t*>(numbers), sizeof numbers),
                    [&]() -> const std::string& { return Floats(numbers, 17); });
    material_ = m;
    return Result::kOk;
  }

  Result SetConstants(ConstFile file, uint32_t start, const void* values, uint32_t count) override {
    const uint32_t f = uint32_t(file);
    if (f >= kConstFileCount || !values || start + uint64_t(count) > fileRegisters_[f])
      return Fail("SetConstants");
    const uint32_t width = IsBool(file) ? 1 : 4;
    const size_t bytes = size_t(count) * width * 4;
    int32_t* registers = &constants_[f][start * width];
    if (!recording_) {
      std::memcpy(registers, values, bytes);
      return Result::kOk;
    }
    LineWithNumbers(
        "SetConstants %u %u %u %s", ConstantsHash(registers, values, bytes),
        [&]() -> const std::string& {
          return IsFloat(file) ? Floats(static_cast<const float*>(values), count * width)
                               : Ints(static_cast<const int32_t*>(values), count * width);
        },
        f, start, count);
    return Result::kOk;
  }
  // Copies a range of registers in and answers the hash of its bytes. Draws
  // send the same registers over and over, most from the first register, so
  // the ranges are kept by their bytes, not by where they go: the vertex and
  // pixel files are often sent the same bytes one after the other.
  uint64_t ConstantsHash(int32_t* registers, const void* values, size_t bytes) {
    std::memcpy(registers, values, bytes);
    return keptConstants_.Hash(static_cast<const uint8_t*>(values), bytes);
  }
  // A frame sends some fifty ranges of up to 27 registers.
  KeptHashes<256, 32 * 16> keptConstants_;
  // Each file's register count, asked once rather than at every call.
  static std::array<uint32_t, kConstFileCount> FileRegisters() {
    std::array<uint32_t, kConstFileCount> n{};
    for (uint32_t f = 0; f < kConstFileCount; ++f) n[f] = ConstFileRegisters(ConstFile(f));
    return n;
  }
  const std::array<uint32_t, kConstFileCount> fileRegisters_ = FileRegisters();

  Result GetConstants(ConstFile file, uint32_t start, void* values, uint32_t count) const override {
    const uint32_t f = uint32_t(file);
    if (f >= kConstFileCount || !values || start + uint64_t(count) > fileRegisters_[f])
      return Result::kInvalidCall;
    const uint32_t width = IsBool(file) ? 1 : 4;
    std::memcpy(values, &constants_[f][start * width], size_t(count) * width * 4);
    return Result::kOk;
  }

  Result CreateVertexBuffer(uint32_t bytes, uint32_t usage, Pool pool, Handle* out) override {
    Line("CreateVertexBuffer %u %u %u", bytes, usage, unsigned(pool));
    if (!out || bytes == 0) return Refused();
    return AddBuffer(Kind::kVertexBuffer, bytes, usage, fmt::kUnknown, pool, out);
  }
  Result CreateIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool,
                           Handle* out) override {
    Line("CreateIndexBuffer %u %u %u %u", bytes, usage, format, unsigned(pool));
    if (!out || bytes == 0 || (format != fmt::kIndex16 && format != fmt::kIndex32))
      return Refused();
    return AddBuffer(Kind::kIndexBuffer, bytes, usage, format, pool, out);
  }
  Result LockBuffer(Handle buffer, uint32_t offset, uint32_t bytes, uint32_t flags,
                    void** out) override {
    Line("LockBuffer %u %u %u %u", buffer, offset, bytes, flags);
    Resource* r = Find(buffer);
    if (!out || !r || (r->kind != Kind::kVertexBuffer && r->kind != Kind::kIndexBuffer) ||
        r->locked)
      return Refused();
    auto& data = r->levels[0];
    if (bytes == 0) bytes = uint32_t(data.size()) - std::min<uint32_t>(offset, data.size());
    if (uint64_t(offset) + bytes > data.size()) return Refused();
    r->locked = true;
    r->lockOffset = offset;
    r->lockBytes = bytes;
    *out = data.data() + offset;
    return Result::kOk;
  }
  Result UnlockBuffer(Handle buffer) override {
    Resource* r = Find(buffer);
    if (!r || !r->locked || r->kind == Kind::kTexture) return Fail("UnlockBuffer");
    r->locked = false;
    // The hash is the recording's alone: a drawing back end skips it. Only
    // the locked range can have changed, so only it is hashed: packing many
    // meshes into one buffer would otherwise hash the whole buffer each time.
    uploaded_ += r->lockBytes;
    if (recording_)
      Line("UnlockBuffer %u %016" PRIx64, buffer,
           UploadHash(buffer, r->levels[0].data() + r->lockOffset, r->lockBytes));
    return Result::kOk;
  }
  // The hash of a buffer's uploaded bytes. The 2D layer fills its few
  // buffers with the same quads and indices frame after frame: the bytes
  // last hashed are kept with their hash, by their buffer, size and first
  // and last words, and the same bytes again take the kept hash.
  // Some fifty uploads a frame, the largest a 3,120-byte one sent the same
  // each frame: 512 places of 4 KiB keep them all with few pushed out.
  static constexpr size_t kKeptUploads = 512;
  static constexpr size_t kKeptUploadBytes = 4096;
  struct KeptUpload {
    Handle buffer = 0;
    uint32_t bytes = 0;  // none kept while 0
    uint64_t hash = 0;
    uint8_t data[kKeptUploadBytes];
  };
  uint64_t UploadHash(Handle buffer, const uint8_t* p, uint32_t n) {
    if (n < 8 || n > kKeptUploadBytes) return HashBytes(p, n);
    uint64_t first, last;
    std::memcpy(&first, p, 8);
    std::memcpy(&last, p + n - 8, 8);
    const uint64_t key = ((uint64_t(buffer) << 32 | n) ^ first ^ (last << 1)) * kWideHashStep;
    if (keptUploads_.empty()) keptUploads_.resize(kKeptUploads);
    KeptUpload& kept = keptUploads_[size_t(key >> 55) % kKeptUploads];
    if (kept.bytes == n && kept.buffer == buffer && std::memcmp(kept.data, p, n) == 0)
      return kept.hash;
    kept.buffer = buffer;
    kept.bytes = n;
    kept.hash = HashBytes(p, n);
    std::memcpy(kept.data, p, n);
    return kept.hash;
  }
  // Made at the first upload, so a device that uploads nothing carries none.
  std::vector<KeptUpload> keptUploads_;
  Result SetStreamSource(uint32_t stream, Handle buffer, uint32_t offset,
                         uint32_t stride) override {
    Line("SetStreamSource %u %u %u %u", stream, buffer, offset, stride);
    if (stream >= kStreamCount || (buffer && !Is(buffer, Kind::kVertexBuffer))) return Refused();
    streams_[stream] = {buffer, offset, stride};
    return Result::kOk;
  }
  Result SetIndices(Handle buffer) override {
    Line("SetIndices %u", buffer);
    if (buffer && !Is(buffer, Kind::kIndexBuffer)) return Refused();
    indices_ = buffer;
    return Result::kOk;
  }

  Result CreateVertexDeclaration(std::span<const VertexElement> elements, Handle* out) override {
    std::string text;
    Resource r;
    r.kind = Kind::kDeclaration;
    for (const VertexElement& e : elements) {
      if (e.type == decl::kUnused) break;
      char buf[64];
      std::snprintf(buf, sizeof buf, " %u:%u:%u:%u:%u:%u", e.stream, e.offset, e.type, e.method,
                    e.usage, e.usageIndex);
      text += buf;
      if (e.stream >= kStreamCount || ElementSize(e.type) == 0)
        return Fail("CreateVertexDeclaration");
      r.elements.push_back(e);
    }
    Line("CreateVertexDeclaration%s", text.c_str());
    if (!out || r.elements.empty()) return Refused();
    r.pool = Pool::kManaged;
    return Add(std::move(r), out);
  }
  Result SetVertexDeclaration(Handle declaration) override {
    Line("SetVertexDeclaration %u", declaration);
    if (declaration && !Is(declaration, Kind::kDeclaration)) return Refused();
    declaration_ = declaration;
    return Result::kOk;
  }

  Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                       Format format, Pool pool, Handle* out) override {
    Line("CreateTexture %ux%u %u %u %u %u", width, height, levels, usage, format, unsigned(pool));
    return MakeTexture(width, height, levels, usage, format, pool, 1, out);
  }
  Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                           Handle* out) override {
    Line("CreateCubeTexture %u %u %u %u %u", edge, levels, usage, format, unsigned(pool));
    return MakeTexture(edge, edge, levels, usage, format, pool, 6, out);
  }
  Result MakeTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                     Format format, Pool pool, uint32_t faces, Handle* out) {
    if (!out || width == 0 || height == 0 || width > caps_.maxTextureWidth ||
        height > caps_.maxTextureHeight)
      return Refused();
    if (IsCompressedFormat(format) && !caps_.compressedTextures) return Refused();
    if (!IsCompressedFormat(format) && BytesPerPixel(format) == 0) return Refused();
    if ((usage & usage::kRenderTarget) && pool != Pool::kDefault) return Refused();
    uint32_t full = 1;
    for (uint32_t w = width, h = height; w > 1 || h > 1;
         w = std::max(1u, w / 2), h = std::max(1u, h / 2))
      ++full;
    if (levels == 0 || levels > full) levels = full;
    std::map<Handle, Resource>::node_type node = TakeEntry();
    Resource& r = node.mapped();
    r.kind = Kind::kTexture;
    r.usage = usage;
    r.pool = pool;
    r.format = format;
    r.width = width;
    r.height = height;
    r.faces = faces;
    r.levels.reserve(size_t(faces) * levels);
    const bool target = (usage & (usage::kRenderTarget | usage::kDepthStencil)) != 0;
    for (uint32_t f = 0; f < faces; ++f)
      for (uint32_t l = 0; l < levels; ++l) {
        const uint32_t w = std::max(1u, width >> l), h = std::max(1u, height >> l);
        const size_t bytes = size_t(LevelPitch(format, w)) * LevelRows(format, h);
        r.levels.push_back(target ? std::vector<uint8_t>(bytes) : SpareLevel(bytes));
      }
    r.levelSurfaces.assign(r.levels.size(), 0);
    if (OutOfMemory()) {
      r = Resource{};
      spareEntries_[spareEntryCount_++] = std::move(node);
      return Result::kOutOfMemory;
    }
    *out = Insert(std::move(node));
    return Result::kOk;
  }
  Result LockTexture(Handle texture, uint32_t level, const Rect* rect, uint32_t flags,
                     LockedRect* out) override {
    Line("LockTexture %u %u %u", texture, level, flags);
    Resource* r = Find(texture);
    if (!out || !r || r->kind != Kind::kTexture || r->faces != 1 || level >= r->levels.size() ||
        (r->lockedLevels & (1u << level)) ||
        (r->pool == Pool::kDefault && !(caps_.dynamicTextures && (r->usage & usage::kDynamic))))
      return Refused();
    const uint32_t w = std::max(1u, r->width >> level);
    const uint32_t pitch = LevelPitch(r->format, w);
    size_t offset = 0;
    if (rect) {
      const uint32_t h = std::max(1u, r->height >> level);
      if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(w) ||
          rect->bottom > int32_t(h) || rect->left >= rect->right || rect->top >= rect->bottom)
        return Refused();
      const uint32_t bpp = BytesPerPixel(r->format);
      if (bpp == 0) return Refused();  // compressed levels lock whole
      offset = size_t(rect->top) * pitch + size_t(rect->left) * bpp;
    }
    r->lockedLevels |= 1u << level;
    // Only a rectangle's rows can change; past the rectangles kept the
    // level counts as locked whole.
    r->rectLockedLevels &= ~(1u << level);
    if (rect && level < kRectLockedLevels) {
      if (r->lockRects.empty()) r->lockRects.resize(kRectLockedLevels);
      r->rectLockedLevels |= 1u << level;
      r->lockRects[level] = *rect;
    }
    // The level's surface no longer holds one value everywhere.
    if (Resource* surface = r->levelSurfaces[level] ? Find(r->levelSurfaces[level]) : nullptr)
      surface->filled = false;
    out->bits = r->levels[level].data() + offset;
    out->pitch = pitch;
    return Result::kOk;
  }
  Result UnlockTexture(Handle texture, uint32_t level) override {
    Resource* r = Find(texture);
    if (!r || r->kind != Kind::kTexture || level >= r->levels.size() ||
        !(r->lockedLevels & (1u << level)))
      return Fail("UnlockTexture");
    r->lockedLevels &= ~(1u << level);
    const std::vector<uint8_t>& bytes = r->levels[level];
    if (!(r->rectLockedLevels & (1u << level))) {
      uploaded_ += bytes.size();
      if (recording_)
        Line("UnlockTexture %u %u %016" PRIx64, texture, level,
             HashBytes(bytes.data(), bytes.size()));
      return Result::kOk;
    }
    // A rectangle sends and hashes its own rows alone: a small change to a
    // large level costs what it changed.
    r->rectLockedLevels &= ~(1u << level);
    const Rect& rect = r->lockRects[level];
    const uint32_t pitch = LevelPitch(r->format, std::max(1u, r->width >> level));
    const size_t bpp = BytesPerPixel(r->format);
    const size_t rowBytes = size_t(rect.right - rect.left) * bpp;
    const size_t rows = size_t(rect.bottom - rect.top);
    const uint8_t* first = bytes.data() + size_t(rect.top) * pitch + size_t(rect.left) * bpp;
    uploaded_ += rowBytes * rows;
    if (!recording_) return Result::kOk;
    uint64_t h;
    if (rowBytes == pitch) {  // whole rows: one run
      h = HashBytes(first, rowBytes * rows);
    } else {
      h = 0x84222325CBF29CE4ull;
      for (size_t row = 0; row < rows; ++row)
        h = (h ^ HashBytes(first + row * pitch, rowBytes)) * 0x9E3779B97F4A7C15ull;
    }
    Line("UnlockTexture %u %u %016" PRIx64, texture, level, h);
    return Result::kOk;
  }
  Result GetSurfaceLevel(Handle texture, uint32_t level, Handle* out) override {
    Line("GetSurfaceLevel %u %u", texture, level);
    Resource* r = Find(texture);
    if (!out || !r || r->kind != Kind::kTexture || r->faces != 1 || level >= r->levels.size())
      return Refused();
    return LevelSurface(texture, level, level, out);
  }
  Result GetCubeMapSurface(Handle cube, uint32_t face, uint32_t level, Handle* out) override {
    Line("GetCubeMapSurface %u %u %u", cube, face, level);
    Resource* r = Find(cube);
    if (!out || !r || r->kind != Kind::kTexture || r->faces != 6 || face >= 6) return Refused();
    const uint32_t count = uint32_t(r->levels.size()) / 6;
    if (level >= count) return Refused();
    return LevelSurface(cube, face * count + level, level, out);
  }
  // The surface of one entry of a texture's level list, made on first ask.
  Result LevelSurface(Handle texture, uint32_t index, uint32_t level, Handle* out) {
    Resource* r = Find(texture);
    if (!r->levelSurfaces[index]) {
      // A texture uploaded level by level then costs no allocation per level.
      std::map<Handle, Resource>::node_type node = TakeEntry();
      Resource& s = node.mapped();
      s.kind = Kind::kSurface;
      s.pool = r->pool;
      s.internal = true;  // lives and dies with its texture
      s.usage = r->usage;
      s.format = r->format;
      s.width = std::max(1u, r->width >> level);
      s.height = std::max(1u, r->height >> level);
      s.texture = texture;
      s.level = index;
      r->levelSurfaces[index] = Insert(std::move(node));
    }
    *out = r->levelSurfaces[index];
    return Result::kOk;
  }
  // Entries of surfaces and textures let go are kept for the next ones, each
  // as a new entry with its lists emptied but their room kept, so a texture
  // made and released again costs no allocation for its entry.
  std::map<Handle, Resource>::node_type TakeEntry() {
    if (spareEntryCount_) return std::move(spareEntries_[--spareEntryCount_]);
    return std::map<Handle, Resource>{{0, Resource{}}}.extract(0);
  }
  void KeepEntry(std::map<Handle, Resource>::iterator it) {
    if (spareEntryCount_ == kSpareEntries) {
      resources_.erase(it);
      return;
    }
    auto node = resources_.extract(it);
    Resource& r = node.mapped();
    std::vector<std::vector<uint8_t>> levels = std::move(r.levels);
    std::vector<Handle> surfaces = std::move(r.levelSurfaces);
    std::vector<Rect> rects = std::move(r.lockRects);
    levels.clear();
    surfaces.clear();
    rects.clear();
    r = Resource{};
    r.levels = std::move(levels);
    r.levelSurfaces = std::move(surfaces);
    r.lockRects = std::move(rects);
    spareEntries_[spareEntryCount_++] = std::move(node);
  }
  // Handles only grow: a new entry goes last.
  Handle Insert(std::map<Handle, Resource>::node_type node) {
    const Handle h = next_++;
    node.key() = h;
    resources_.insert(resources_.end(), std::move(node));
    return h;
  }
  Result CreateRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                            Handle* out) override {
    Line("CreateRenderTarget %ux%u %u %u", width, height, format, multiSample);
    if (!out || !width || !height || BytesPerPixel(format) == 0 || IsDepthFormat(format))
      return Refused();
    Resource s = SurfaceOf(width, height, format, usage::kRenderTarget);
    s.multiSample = multiSample;
    return Add(std::move(s), out);
  }
  Result CreateDepthStencil(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                            Handle* out) override {
    Line("CreateDepthStencil %ux%u %u %u", width, height, format, multiSample);
    if (!out || !width || !height || !IsDepthFormat(format)) return Refused();
    Resource s = SurfaceOf(width, height, format, usage::kDepthStencil);
    s.multiSample = multiSample;
    return Add(std::move(s), out);
  }
  Handle BackBuffer() const override { return backBuffer_; }
  Handle DepthStencilSurface() const override { return depth_; }
  Result GetSurfaceDesc(Handle surface, SurfaceDesc* out) const override {
    const Resource* r = Find(surface);
    if (!out || !r || r->kind != Kind::kSurface) return Result::kInvalidCall;
    *out = {r->width, r->height, r->format, r->usage, r->multiSample};
    return Result::kOk;
  }
  Result SetRenderTarget(uint32_t index, Handle surface) override {
    Line("SetRenderTarget %u %u", index, surface);
    if (index >= caps_.simultaneousRenderTargets || (index == 0 && !surface)) return Refused();
    if (surface) {
      const Resource* r = Find(surface);
      if (!r || r->kind != Kind::kSurface || !(r->usage & usage::kRenderTarget)) return Refused();
    }
    targets_[index] = surface;
    if (index == 0) {
      const Resource* r = Find(surface);
      scissor_ = {0, 0, int32_t(r->width), int32_t(r->height)};
    }
    return Result::kOk;
  }
  Result SetDepthStencil(Handle surface) override {
    Line("SetDepthStencil %u", surface);
    if (surface) {
      const Resource* r = Find(surface);
      if (!r || r->kind != Kind::kSurface || !IsDepthFormat(r->format)) return Refused();
    }
    depthTarget_ = surface;
    return Result::kOk;
  }
  Result SetTexture(uint32_t sampler, Handle texture) override {
    Line("SetTexture %u %u", sampler, texture);
    if (sampler >= kSamplerCount || (texture && !Is(texture, Kind::kTexture))) return Refused();
    textures_[sampler] = texture;
    return Result::kOk;
  }
  // Nearest texels between surfaces of one pixel size; depth surfaces and
  // rectangles off a surface are refused.
  Result StretchRect(Handle source, const Rect* sourceRect, Handle destination,
                     const Rect* destRect, uint32_t filter) override {
    Line("StretchRect %u %u %u", source, destination, filter);
    Resource* src = Find(source);
    Resource* dst = Find(destination);
    if (!src || !dst || src->kind != Kind::kSurface || dst->kind != Kind::kSurface ||
        IsDepthFormat(src->format) || IsDepthFormat(dst->format) ||
        BytesPerPixel(src->format) == 0 || BytesPerPixel(src->format) != BytesPerPixel(dst->format))
      return Refused();
    const Rect whole[2] = {{0, 0, int32_t(src->width), int32_t(src->height)},
                           {0, 0, int32_t(dst->width), int32_t(dst->height)}};
    const Rect s = sourceRect ? *sourceRect : whole[0];
    const Rect d = destRect ? *destRect : whole[1];
    auto inside = [](const Rect& r, const Resource& on) {
      return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
             r.right <= int32_t(on.width) && r.bottom <= int32_t(on.height);
    };
    if (!inside(s, *src) || !inside(d, *dst)) return Refused();
    if (!recording_) return Result::kOk;
    const uint32_t bpp = BytesPerPixel(src->format);
    const int64_t sw = s.right - s.left, sh = s.bottom - s.top;
    const int64_t dw = d.right - d.left, dh = d.bottom - d.top;
    // A source holding one value everywhere (a target only cleared, as the
    // headless screen is each frame) fills the rectangle, and a whole
    // destination keeps its bytes unmade.
    if (src->filled && bpp == 4) {
      const uint32_t value = src->fillValue;
      const bool whole =
          d.left == 0 && d.top == 0 && dw == int64_t(dst->width) && dh == int64_t(dst->height);
      if (whole && dst->unmade) {
        dst->fillValue = value;
      } else if (!(whole && dst->filled && dst->fillValue == value)) {
        std::vector<uint8_t>& to = Pixels(*dst);
        for (int64_t y = 0; y < dh; ++y) {
          const size_t put = (size_t(d.top + y) * dst->width + size_t(d.left)) * 4;
          if (put + size_t(dw) * 4 <= to.size()) FillPixels(&to[put], size_t(dw), value);
        }
        dst->filled = whole;
        dst->fillValue = value;
      }
      return Result::kOk;
    }
    // The two may be one surface: then the source is copied first, into room
    // kept so steady frames that copy the screen do not allocate.
    const std::vector<uint8_t>* read = &Bytes(*src);
    if (src == dst) {
      stretchFrom_.assign(read->begin(), read->end());
      read = &stretchFrom_;
    }
    const std::vector<uint8_t>& from = *read;
    std::vector<uint8_t>& to = Pixels(*dst);
    if (sw == dw && sh == dh) {
      const size_t row = size_t(dw) * bpp;
      for (int64_t y = 0; y < dh; ++y) {
        const size_t at = (size_t(s.top + y) * src->width + size_t(s.left)) * bpp;
        const size_t put = (size_t(d.top + y) * dst->width + size_t(d.left)) * bpp;
        if (at + row <= from.size() && put + row <= to.size())
          std::memcpy(&to[put], &from[at], row);
      }
      return Result::kOk;
    }
    for (int64_t y = 0; y < dh; ++y)
      for (int64_t x = 0; x < dw; ++x) {
        const int64_t sx = s.left + x * sw / dw, sy = s.top + y * sh / dh;
        const size_t at = (size_t(sy) * src->width + size_t(sx)) * bpp;
        const size_t put = (size_t(d.top + y) * dst->width + size_t(d.left + x)) * bpp;
        if (at + bpp <= from.size() && put + bpp <= to.size())
          std::memcpy(&to[put], &from[at], bpp);
      }
    return Result::kOk;
  }
  Result ReadBack(Handle surface, Image* out) override {
    Line("ReadBack %u", surface);
    const Resource* r = Find(surface);
    if (!out || !r || r->kind != Kind::kSurface || IsDepthFormat(r->format) ||
        (r->format != fmt::kA8R8G8B8 && r->format != fmt::kX8R8G8B8))
      return Refused();
    if (r->unmade >= size_t(r->width) * r->height * 4) {
      // One value everywhere: B, G, R, A bytes turned into R, G, B, A ones.
      const uint32_t v = r->fillValue;
      const uint32_t a = r->format == fmt::kX8R8G8B8 ? 255u : v >> 24;
      out->width = r->width;
      out->height = r->height;
      out->rgba.resize(size_t(r->width) * r->height * 4);
      FillPixels(out->rgba.data(), size_t(r->width) * r->height,
                 ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16) | (a << 24));
      return Result::kOk;
    }
    const std::vector<uint8_t>& px = Pixels(*r);
    if (px.size() < size_t(r->width) * r->height * 4) return Refused();
    out->width = r->width;
    out->height = r->height;
    out->rgba.resize(size_t(r->width) * r->height * 4);
    for (size_t i = 0; i < size_t(r->width) * r->height; ++i) {
      // Stored as B, G, R, A bytes.
      out->rgba[i * 4 + 0] = px[i * 4 + 2];
      out->rgba[i * 4 + 1] = px[i * 4 + 1];
      out->rgba[i * 4 + 2] = px[i * 4 + 0];
      out->rgba[i * 4 + 3] = r->format == fmt::kX8R8G8B8 ? 255 : px[i * 4 + 3];
    }
    return Result::kOk;
  }

  Result CompileProgram(const ProgramText& text, std::vector<uint8_t>* blob,
                        std::string* errors) override {
    Line("CompileProgram %s %s %016" PRIx64, text.profile.c_str(), text.entry.c_str(),
         HashBytes(reinterpret_cast<const uint8_t*>(text.text.data()), text.text.size()));
    Stage stage;
    uint32_t version;
    if (!blob || !ParseProfile(text.profile, &stage, &version)) {
      if (errors) *errors = "unknown profile \"" + text.profile + "\"";
      return Refused();
    }
    if (version > StageVersion(stage)) {
      if (errors) *errors = "profile " + text.profile + " is above the device's";
      return Result::kNotAvailable;
    }
    // No compiler here: the entry must at least be a function of the text.
    if (text.entry.empty() || text.text.find(text.entry + "(") == std::string::npos) {
      if (errors) *errors = "entry point \"" + text.entry + "\" not found";
      return Result::kCompileFailed;
    }
    blob->assign(kBlobMagic, kBlobMagic + 4);
    blob->push_back(uint8_t(stage));
    blob->push_back(uint8_t(version >> 8));
    blob->push_back(uint8_t(version));
    blob->insert(blob->end(), text.text.begin(), text.text.end());
    return Result::kOk;
  }
  Result CreateProgram(std::span<const uint8_t> blob, Handle* out) override {
    Line("CreateProgram %zu %016" PRIx64, blob.size(), HashBytes(blob.data(), blob.size()));
    if (!out || blob.size() < 7 || std::memcmp(blob.data(), kBlobMagic, 4) != 0 || blob[4] > 1)
      return Refused();
    Resource r;
    r.kind = Kind::kProgram;
    r.stage = Stage(blob[4]);
    r.version = uint32_t(blob[5]) << 8 | blob[6];
    if (r.version > StageVersion(r.stage)) return Result::kNotAvailable;
    return Add(std::move(r), out);
  }
  // A program another back end compiled: kept by stage and version.
  Result AdoptProgram(Stage stage, uint32_t version, Handle* out) {
    Line("AdoptProgram %u %u", unsigned(stage), version);
    if (!out || version > StageVersion(stage)) return Result::kNotAvailable;
    Resource r;
    r.kind = Kind::kProgram;
    r.stage = stage;
    r.version = version;
    return Add(std::move(r), out);
  }
  Result SetProgram(Stage stage, Handle program) override {
    Line("SetProgram %u %u", unsigned(stage), program);
    if (program) {
      const Resource* r = Find(program);
      if (!r || r->kind != Kind::kProgram || r->stage != stage) return Refused();
    }
    programs_[stage == Stage::kPixel] = program;
    return Result::kOk;
  }

  Result BeginScene() override {
    Line("BeginScene");
    if (inScene_) return Refused();
    inScene_ = true;
    return Result::kOk;
  }
  Result EndScene() override {
    Line("EndScene");
    if (!inScene_) return Refused();
    inScene_ = false;
    return Result::kOk;
  }
  Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override {
    Line("Clear %u %08x %.9g %u", flags, argb, double(z), stencil);
    if (flags == 0 || (flags & ~7u)) return Refused();
    if (state_ != Life::kOk) return Result::kDeviceLost;
    if ((flags & clear::kTarget) && recording_) {
      Resource* r = Find(targets_[0]);
      // A surface already holding this value everywhere is left as it is:
      // steady frames clear to one colour and draw nothing into the bytes.
      if (r && r->unmade) {
        r->fillValue = argb;
      } else if (r && !(r->filled && r->fillValue == argb)) {
        std::vector<uint8_t>& px = Pixels(*r);
        FillPixels(px.data(), px.size() / 4, argb);
        r->filled = true;
        r->fillValue = argb;
      }
    }
    return Result::kOk;
  }
  Result ClearRect(const Rect& rect, uint32_t flags, uint32_t argb, float z,
                   uint32_t stencil) override {
    Line("ClearRect %d %d %d %d %u %08x %.9g %u", rect.left, rect.top, rect.right, rect.bottom,
         flags, argb, double(z), stencil);
    if (flags == 0 || (flags & ~7u)) return Refused();
    if (state_ != Life::kOk) return Result::kDeviceLost;
    Resource* r = Find(targets_[0]);
    if ((flags & clear::kTarget) && recording_ && r && BytesPerPixel(r->format) == 4) {
      std::vector<uint8_t>& px = Pixels(*r);
      const int32_t x0 = std::max(rect.left, 0), y0 = std::max(rect.top, 0);
      const int32_t x1 = std::min(rect.right, int32_t(r->width));
      const int32_t y1 = std::min(rect.bottom, int32_t(r->height));
      for (int32_t y = y0; y < y1 && x0 < x1; ++y) {
        const size_t at = (size_t(y) * r->width + size_t(x0)) * 4;
        if (at >= px.size()) break;
        FillPixels(&px[at], std::min(size_t(x1 - x0), (px.size() - at) / 4), argb);
      }
    }
    return Result::kOk;
  }
  Result SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override {
    Line("SetViewport %u %u %u %u", x, y, width, height);
    if (!width || !height) return Refused();
    viewport_ = {x, y, width, height};
    return Result::kOk;
  }
  Result DrawPrimitive(Primitive kind, uint32_t startVertex, uint32_t primitives) override {
    Line("DrawPrimitive %u %u %u", unsigned(kind), startVertex, primitives);
    if (Result r = DrawReady(); r != Result::kOk) return r;
    const uint32_t needed = PrimitiveVertexCount(kind, primitives);
    if (needed == 0 || !StreamsHold(uint64_t(startVertex) + needed)) return Refused();
    return Result::kOk;
  }
  Result DrawIndexedPrimitive(Primitive kind, int32_t baseVertex, uint32_t minIndex,
                              uint32_t vertices, uint32_t startIndex,
                              uint32_t primitives) override {
    Line("DrawIndexedPrimitive %u %d %u %u %u %u", unsigned(kind), baseVertex, minIndex, vertices,
         startIndex, primitives);
    if (Result r = DrawReady(); r != Result::kOk) return r;
    const Resource* ib = Find(indices_);
    const uint32_t needed = PrimitiveVertexCount(kind, primitives);
    if (!ib || needed == 0 || baseVertex < 0) return Refused();
    const uint32_t indexBytes = ib->format == fmt::kIndex32 ? 4 : 2;
    if ((uint64_t(startIndex) + needed) * indexBytes > ib->levels[0].size()) return Refused();
    if (!StreamsHold(uint64_t(baseVertex) + minIndex + vertices)) return Refused();
    return Result::kOk;
  }
  Result DrawPrimitiveFromMemory(Primitive kind, uint32_t primitives, const void* vertices,
                                 uint32_t stride) override {
    const uint32_t needed = PrimitiveVertexCount(kind, primitives);
    const uint64_t hash = vertices && recording_ ? HashBytes(static_cast<const uint8_t*>(vertices),
                                                             size_t(needed) * stride)
                                                 : 0;
    Line("DrawPrimitiveFromMemory %u %u %u %016" PRIx64, unsigned(kind), primitives, stride, hash);
    if (Result r = DrawReady(); r != Result::kOk) return r;
    if (!vertices || needed == 0 || stride == 0) return Refused();
    return Result::kOk;
  }
  Result Present() override {
    Line("Present");
    if (state_ == Life::kOk && TakeFault(Fault::kGpuDeviceLost)) state_ = Life::kLost;
    lastFrame_.swap(frame_);
    frame_.clear();
    if (state_ != Life::kOk) return Result::kDeviceLost;
    return inScene_ ? Result::kInvalidCall : Result::kOk;
  }

  Result Release(Handle resource) override {
    Line("Release %u", resource);
    auto it = resources_.find(resource);
    if (it == resources_.end() || it->second.internal) return Refused();
    Forget(resource);
    for (Handle s : it->second.levelSurfaces) {
      if (!s) continue;
      Forget(s);
      if (auto at = resources_.find(s); at != resources_.end()) KeepEntry(at);
    }
    const Kind kind = it->second.kind;
    if (kind == Kind::kTexture &&
        !(it->second.usage & (usage::kRenderTarget | usage::kDepthStencil)))
      for (auto& level : it->second.levels) KeepSpare(std::move(level));
    if (kind == Kind::kVertexBuffer || kind == Kind::kIndexBuffer)
      KeepSpareBuffer(it);
    else if (kind == Kind::kTexture || kind == Kind::kSurface)
      KeepEntry(it);
    else
      resources_.erase(it);
    return Result::kOk;
  }
  uint32_t LiveResources() const override {
    uint32_t n = 0;
    for (const auto& [h, r] : resources_) n += r.internal ? 0 : 1;
    return n;
  }

  // Whether calls are written and counted, and clears fill their target.
  const bool recording_;
  // Whether each call is also written as a line of text (tests and dumps
  // read it); without it a call costs a count and a hash.
  const bool keepText_;
  std::string frame_, lastFrame_;
  std::map<std::string, uint64_t, std::less<>> counts_;  // asked by view: no key made per call
  uint64_t total_ = 0;
  uint64_t callsHash_ = 1469598103934665603ull;  // every call, text kept or not

  // Read by the back end that keeps this one.
  enum class Life : uint8_t { kOk, kLost, kResettable };
  struct Stream {
    Handle buffer = 0;
    uint32_t offset = 0, stride = 0;
  };

  static bool IsBool(ConstFile f) {
    return f == ConstFile::kVertexBool || f == ConstFile::kPixelBool;
  }
  static bool IsFloat(ConstFile f) {
    return f == ConstFile::kVertexFloat || f == ConstFile::kPixelFloat;
  }
  static uint32_t LevelPitch(Format f, uint32_t w) {
    if (IsCompressedFormat(f)) return std::max(1u, (w + 3) / 4) * (f == fmt::kDxt1 ? 8 : 16);
    return w * BytesPerPixel(f);
  }
  static uint32_t LevelRows(Format f, uint32_t h) {
    return IsCompressedFormat(f) ? std::max(1u, (h + 3) / 4) : h;
  }
  uint32_t Width() const { return params_.width ? params_.width : 640; }
  uint32_t Height() const { return params_.height ? params_.height : 480; }
  uint32_t StageVersion(Stage s) const {
    return s == Stage::kVertex ? caps_.vertexShaderVersion : caps_.pixelShaderVersion;
  }

  // Into one buffer per thread that keeps its capacity, so steady frames do
  // not allocate for their record; the text lives until the next call.
  // Each number as "%.9g" writes it; to_chars gives the same text without
  // the format parsing and multi-precision digits of the C library's printf.
  static const std::string& Floats(const float* v, uint32_t n) {
    thread_local std::string s;
    s.clear();
    char buf[32];
    for (uint32_t i = 0; i < n; ++i) {
      char* at = buf;
      if (i) *at++ = ' ';
      at = std::to_chars(at, buf + sizeof buf, double(v[i]), std::chars_format::general, 9).ptr;
      s.append(buf, size_t(at - buf));
    }
    return s;
  }
  static const std::string& Ints(const int32_t* v, uint32_t n) {
    thread_local std::string s;
    s.clear();
    char buf[16];
    for (uint32_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, i ? " %d" : "%d", v[i]);
      s += buf;
    }
    return s;
  }

  // "SetTransform <which> <16 numbers>", the line Write would make. The
  // numbers' text of recently set matrices is kept by their bits: the view,
  // the projection and every still object set the same matrix each frame.
  void RecordTransform(Transform which, int slot, const float matrix[16]) {
    Note(kTransformFormat, unsigned(which), TransformHash(slot, matrix));
    if (keepText_) [[unlikely]]
      WriteTransform(which, slot, matrix);
  }
  [[gnu::noinline]] void WriteTransform(Transform which, int slot, const float matrix[16]) {
    uint32_t words[16];
    std::memcpy(words, matrix, sizeof words);
    thread_local std::string line;
    if (line.capacity() < kTransformLineRoom) line.reserve(kTransformLineRoom);
    char head[32] = "SetTransform ";
    char* at = std::to_chars(head + 13, head + sizeof head - 1, unsigned(which)).ptr;
    *at++ = ' ';
    line.assign(head, size_t(at - head));
    uint64_t h = 1469598103934665603ull;
    for (uint32_t w : words) h = (h ^ w) * 1099511628211ull;
    KeptMatrix& kept = keptMatrices_[size_t(h >> 40) % keptMatrices_.size()];
    if (slot < 0 || !kept.valid || std::memcmp(kept.bits, words, sizeof words) != 0) {
      const std::string& text = Floats(matrix, 16);
      if (slot < 0 || text.size() > sizeof kept.text) {
        line += text;
        Text(line);
        return;
      }
      std::memcpy(kept.bits, words, sizeof words);
      std::memcpy(kept.text, text.data(), text.size());
      kept.length = uint16_t(text.size());
      kept.valid = true;
    }
    line.append(kept.text, kept.length);
    Text(line);
  }
  // The hash of a matrix's bits, kept by slot: the cameras set the same view
  // and projection many times a frame. The world slot takes each object's
  // matrix in turn, so a matrix new to its slot is looked for by its bits.
  uint64_t TransformHash(int slot, const float matrix[16]) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(matrix);
    if (slot < 0 || size_t(slot) >= hashedTransforms_.size())
      return keptTransforms_.Hash(bytes, 16 * sizeof(float));
    HashedTransform& kept = hashedTransforms_[size_t(slot)];
    if (!kept.valid || !SameMatrixBits(kept.bits, matrix)) {
      std::memcpy(kept.bits, matrix, sizeof kept.bits);
      kept.hash = keptTransforms_.Hash(bytes, sizeof kept.bits);
      kept.valid = true;
    }
    return kept.hash;
  }
  KeptHashes<64, 16 * sizeof(uint32_t)> keptTransforms_;
  // Keeps one finished line.
  void Text(std::string_view line) {
    frame_ += line;
    frame_ += '\n';
  }
  struct KeptCounter {
    const char* format = nullptr;
    uint64_t* counter = nullptr;  // a node of counts_, which never loses one
    uint64_t formatHash = 0;
  };
  // Counts one call under its name and answers its format's hash. The name
  // is the format's first word, or the first argument's when the format
  // starts with it. A format that names its call has its counter and the hash
  // of its text kept by the format's address, so steady frames look nothing up.
  // A format whose place is taken goes to the next free one, and no kept
  // format is ever pushed out: hot formats that share a place (their
  // addresses lie where the linker put them) would otherwise push each other
  // out at every call. Only the look at the first place goes inline.
  static constexpr size_t kCounterProbes = 16;
  [[gnu::always_inline]] uint64_t Count(const char* format, const char* firstText) {
    const size_t at = CounterPlace(format);
    const KeptCounter& kept = keptCounters_[at];
    if (kept.format != format) [[unlikely]]
      return CountFurther(format, firstText, at);
    return CountKept(kept);
  }
  static size_t CounterPlace(const char* format) {
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(format)) * 0x9E3779B97F4A7C15ull) >> 32) %
           kCounterPlaces;
  }
  [[gnu::always_inline]] uint64_t CountKept(const KeptCounter& kept) {
    uint64_t* counter = kept.counter;
    ++*counter;
    lastCounter_ = counter;
    ++total_;
    return kept.formatHash;
  }
  // The places after the first, up to the first free one: places are only
  // ever filled, so a format is never kept past a free place.
  [[gnu::noinline]] uint64_t CountFurther(const char* format, const char* firstText, size_t at) {
    for (size_t i = 0; i < kCounterProbes; ++i) {
      const KeptCounter& kept = keptCounters_[(at + i) % kCounterPlaces];
      if (kept.format == format) return CountKept(kept);
      if (!kept.format) break;
    }
    return CountByName(format, firstText, at);
  }
  [[gnu::noinline]] uint64_t CountByName(const char* format, const char* firstText, size_t at) {
    const uint64_t formatHash =
        HashBytes(reinterpret_cast<const uint8_t*>(format), std::strlen(format));
    std::string_view name(format, std::strcspn(format, " %"));
    const bool named = !name.empty();
    if (!named && firstText) {
      name = firstText;
      name = name.substr(0, name.find(' '));
    }
    auto it = counts_.find(name);
    if (it == counts_.end()) it = counts_.emplace(std::string(name), 0).first;
    uint64_t* counter = &it->second;
    // With every probed place taken the format is counted by name each time.
    if (named)
      for (size_t i = 0; i < kCounterProbes; ++i) {
        KeptCounter& free = keptCounters_[(at + i) % kCounterPlaces];
        if (free.format) continue;
        free = {format, counter, formatHash};
        break;
      }
    ++*counter;
    lastCounter_ = counter;
    ++total_;
    return formatHash;
  }
  static uint64_t ArgBits(const FormatArg& a) {
    uint64_t v = a.bits;
    if (a.kind == FormatArg::kReal) std::memcpy(&v, &a.real, sizeof v);
    if (a.kind == FormatArg::kText)
      v = a.text ? HashBytes(reinterpret_cast<const uint8_t*>(a.text), std::strlen(a.text)) : 1;
    return v;
  }
  // Counts one call and folds it into the calls' hash.
  void Tally(const char* format, const FormatArg* args, size_t count) {
    const char* firstText = count && args[0].kind == FormatArg::kText ? args[0].text : nullptr;
    uint64_t h = (callsHash_ ^ Count(format, firstText)) * 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < count; ++i) h = (h ^ ArgBits(args[i])) * 0x9E3779B97F4A7C15ull;
    callsHash_ = h ^ (h >> 29);
  }
  // Tally of the arguments themselves: each one's kind is known here, so no
  // list is built when no text is written.
  template <typename First, typename... A>
  static const char* FirstText([[maybe_unused]] First first, A...) {
    if constexpr (std::is_same_v<First, const char*> || std::is_same_v<First, char*>)
      return first;
    else
      return nullptr;
  }
  template <typename... A>
  void TallyArgs(const char* format, A... args) {
    const char* firstText = nullptr;
    if constexpr (sizeof...(A) > 0) firstText = FirstText(args...);
    uint64_t h = (callsHash_ ^ Count(format, firstText)) * 0x9E3779B97F4A7C15ull;
    ((h = (h ^ ArgBits(ArgOf(args))) * 0x9E3779B97F4A7C15ull), ...);
    callsHash_ = h ^ (h >> 29);
  }
  // Some fifty formats are sent each frame: in 4,096 places few share one.
  static constexpr size_t kCounterPlaces = 4096;
  std::array<KeptCounter, kCounterPlaces> keptCounters_{};
  static constexpr const char* kTransformFormat = "SetTransform %u %016" PRIx64;
  // Sixteen numbers of at most 15 characters with spaces between.
  static constexpr size_t kTransformTextRoom = 256;
  static constexpr size_t kTransformLineRoom = kTransformTextRoom + 32;
  struct KeptMatrix {
    uint32_t bits[16];
    uint16_t length;
    bool valid;
    char text[kTransformTextRoom];
  };
  // Made with a device that writes text, so steady frames never allocate for it.
  std::vector<KeptMatrix> keptMatrices_;

  // Counts and hashes one call without writing it.
  template <typename... A>
  void Note(const char* format, A... args) {
    if (!recording_) return;
    TallyArgs(format, args...);
  }
  // Records one call: its name (the format's first word) counts it, and its
  // line is written when the device keeps text.
  template <typename... A>
  void Line(const char* format, A... args) {
    if (!recording_) return;
    TallyArgs(format, args...);
    if (keepText_) [[unlikely]]
      WriteLine(format, args...);
  }
  // Out of line, so a call that only counts saves none of the registers
  // the text needs.
  template <typename... A>
  [[gnu::noinline]] void WriteLine(const char* format, A... args) {
    const FormatArg list[] = {ArgOf(args)..., FormatArg{}};
    Write(format, list, args...);
  }
  // The line of a call whose arguments carry numbers written out: the count
  // and hash take `payload` (the numbers' bytes hashed) in place of the text,
  // so they are the same with text kept or not, and the text is made only
  // when kept.
  template <typename MakeText, typename... A>
  void LineWithNumbers(const char* format, uint64_t payload, MakeText text, A... args) {
    if (!recording_) return;
    TallyArgs(format, args..., payload);
    if (!keepText_) return;
    const std::string& numbers = text();
    const FormatArg written[] = {ArgOf(args)..., ArgOf(numbers.c_str())};
    Write(format, written, args..., numbers.c_str());
  }
  template <typename... A>
  void Write(const char* format, const FormatArg* list, A... args) {
    char buf[256];
    int n;
    if constexpr (sizeof...(A) == 0) {
      n = std::snprintf(buf, sizeof buf, "%s", format);
    } else {
      const size_t quick = QuickFormat(buf, sizeof buf, format, list, sizeof...(A));
      if (quick != kNotQuick) {
        Text(std::string_view(buf, quick));
        return;
      }
      n = std::snprintf(buf, sizeof buf, format, args...);
    }
    // Short lines go from the stack buffer straight into the frame, so a
    // steady frame's record reuses the capacity it already has.
    thread_local std::string longLine;
    std::string_view line(buf, n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof buf - 1));
    if (n >= int(sizeof buf)) {  // long constant lists and matrices
      longLine.assign(size_t(n) + 1, '\0');
      if constexpr (sizeof...(A) > 0)
        std::snprintf(longLine.data(), longLine.size(), format, args...);
      longLine.pop_back();
      line = longLine;
    }
    Text(line);
  }
  // A refused call: its line says so, and it counts as refused, never under
  // its own name, so a count of done calls holds none that failed.
  Result Fail(const char* call) {
    ++refused_;
    if (recording_) {
      frame_ += call;
      frame_ += " invalid\n";
      ++total_;
    }
    return Result::kInvalidCall;
  }
  // A call refused after its line was written: it leaves its name's count
  // and counts as refused.
  Result Refused() {
    ++refused_;
    if (lastCounter_ && *lastCounter_) --*lastCounter_;
    lastCounter_ = nullptr;
    return Result::kInvalidCall;
  }
  uint64_t* lastCounter_ = nullptr;  // the count of the call whose line came last
  uint64_t refused_ = 0;
  uint64_t uploaded_ = 0;
  uint64_t UploadedBytes() const override { return uploaded_; }
  Result SetScissorRect(const Rect& rect) override {
    Line("SetScissorRect %d %d %d %d", rect.left, rect.top, rect.right, rect.bottom);
    if (rect.left < 0 || rect.top < 0 || rect.left > rect.right || rect.top > rect.bottom)
      return Fail("SetScissorRect");
    scissor_ = rect;
    return Result::kOk;
  }
  Rect scissor_;

  // Texture levels let go, kept for the next texture of the same sizes: a
  // texture's upload then writes its storage once, with no zero fill first.
  // What a level holds before its lock is the last texture's, the same in
  // every run of the same calls.
  static constexpr size_t kSpareLevels = 64;
  static constexpr size_t kSpareBytes = size_t(64) << 20;
  std::vector<uint8_t> SpareLevel(size_t bytes) {
    for (size_t i = spareLevels_.size(); i-- > 0;) {
      if (spareLevels_[i].size() != bytes) continue;
      std::vector<uint8_t> level = std::move(spareLevels_[i]);
      spareLevels_.erase(spareLevels_.begin() + std::ptrdiff_t(i));
      spareBytes_ -= bytes;
      return level;
    }
    return std::vector<uint8_t>(bytes);
  }
  void KeepSpare(std::vector<uint8_t> level) {
    if (level.empty() || level.size() > kSpareBytes) return;
    while (!spareLevels_.empty() &&
           (spareLevels_.size() >= kSpareLevels || spareBytes_ + level.size() > kSpareBytes)) {
      spareBytes_ -= spareLevels_.front().size();
      spareLevels_.erase(spareLevels_.begin());
    }
    spareBytes_ += level.size();
    spareLevels_.push_back(std::move(level));
  }
  std::vector<std::vector<uint8_t>> spareLevels_;
  size_t spareBytes_ = 0;

  bool OutOfMemory() {
    if (!TakeFault(Fault::kGpuOutOfMemory)) return false;
    if (keepText_) frame_ += "  -> out of memory\n";
    return true;
  }
  Result Add(Resource r, Handle* out) {
    if (OutOfMemory()) return Result::kOutOfMemory;
    const Handle h = next_++;
    resources_.emplace_hint(resources_.end(), h, std::move(r));
    *out = h;
    return Result::kOk;
  }
  static size_t SpareRoom(const std::map<Handle, Resource>::node_type& node) {
    const auto& levels = node.mapped().levels;
    return levels.empty() ? 0 : levels[0].capacity();
  }
  // A buffer let go is kept for the next one that fits. With every spare
  // taken the smallest gives way to a larger one, so geometry whose size
  // changes from frame to frame soon finds a spare big enough.
  void KeepSpareBuffer(std::map<Handle, Resource>::iterator it) {
    if (spareBufferCount_ < kSpareBuffers) {
      spareBuffers_[spareBufferCount_++] = resources_.extract(it);
      return;
    }
    size_t smallest = 0;
    for (size_t i = 1; i < spareBufferCount_; ++i)
      if (SpareRoom(spareBuffers_[i]) < SpareRoom(spareBuffers_[smallest])) smallest = i;
    const size_t room = it->second.levels.empty() ? 0 : it->second.levels[0].capacity();
    if (room > SpareRoom(spareBuffers_[smallest]))
      spareBuffers_[smallest] = resources_.extract(it);
    else
      resources_.erase(it);
  }
  // A new buffer, zeroed. It takes the entry and bytes of a buffer let go
  // when one holds enough (the smallest such), so geometry refilled every
  // frame into a fresh buffer costs no allocation once warm. When none holds
  // enough the largest gives its entry and grows, to twice its room at
  // least: geometry that grows a little each frame then grows its storage
  // now and then, not every frame.
  Result AddBuffer(Kind kind, uint32_t bytes, uint32_t usage, Format format, Pool pool,
                   Handle* out) {
    size_t pick = spareBufferCount_;
    size_t pickBytes = 0;
    size_t largest = spareBufferCount_;
    for (size_t i = 0; i < spareBufferCount_; ++i) {
      const size_t room = SpareRoom(spareBuffers_[i]);
      if (room >= bytes && (pick == spareBufferCount_ || room < pickBytes)) {
        pick = i;
        pickBytes = room;
      }
      if (largest == spareBufferCount_ || room > SpareRoom(spareBuffers_[largest])) largest = i;
    }
    bool grow = false;
    if (pick == spareBufferCount_ && largest != spareBufferCount_ &&
        SpareRoom(spareBuffers_[largest]) > 0) {
      pick = largest;
      grow = true;
    }
    if (pick == spareBufferCount_) {
      Resource r;
      r.kind = kind;
      r.usage = usage;
      r.pool = pool;
      r.format = format;
      r.levels.resize(1);
      r.levels[0].resize(bytes);
      return Add(std::move(r), out);
    }
    if (OutOfMemory()) return Result::kOutOfMemory;
    auto node = std::move(spareBuffers_[pick]);
    spareBuffers_[pick] = std::move(spareBuffers_[--spareBufferCount_]);
    std::vector<std::vector<uint8_t>> levels = std::move(node.mapped().levels);
    node.mapped() = Resource{};
    levels.resize(1);
    if (grow) levels[0].reserve(std::max<size_t>(bytes, 2 * levels[0].capacity()));
    levels[0].assign(bytes, 0);
    Resource& r = node.mapped();
    r.kind = kind;
    r.usage = usage;
    r.pool = pool;
    r.format = format;
    r.levels = std::move(levels);
    const Handle h = next_++;
    node.key() = h;
    resources_.insert(std::move(node));
    *out = h;
    return Result::kOk;
  }
  // A draw finds its streams, indices, textures and programs: the last ones
  // found are kept by handle (entries stay put while others come and go; an
  // entry is forgotten when it leaves). With the few hundred resources a
  // frame uses spread over a few thousand handles, 128 places left a frame
  // some forty look-ups in the map; 1024 leave a few.
  // Only the kept place goes inline: nearly every call that names a
  // resource finds it there. No place is ever kept for handle 0, and a free
  // place holds 0 with no resource, so handle 0 finds none there as in the map.
  Resource* Find(Handle h) const {
    const Found& f = found_[h % found_.size()];
    if (f.handle == h) return f.resource;
    return FindAndKeep(h);
  }
  [[gnu::noinline]] Resource* FindAndKeep(Handle h) const {
    Found& f = found_[h % found_.size()];
    auto it = resources_.find(h);
    if (it == resources_.end()) return nullptr;
    auto* r = const_cast<Resource*>(&it->second);
    f = {h, r};
    return r;
  }
  void ForgetFound() { found_.fill(Found{}); }
  // Only the entry that leaves can be kept under its handle.
  void Forget(Handle h) {
    Found& f = found_[h % found_.size()];
    if (f.handle == h) f = Found{};
  }
  struct Found {
    Handle handle = 0;
    Resource* resource = nullptr;
  };
  mutable std::array<Found, 1024> found_{};
  bool Is(Handle h, Kind k) const {
    const Resource* r = Find(h);
    return r && r->kind == k;
  }
  Resource SurfaceOf(uint32_t w, uint32_t h, Format f, uint32_t use) const {
    Resource s;
    s.kind = Kind::kSurface;
    s.pool = Pool::kDefault;
    s.usage = use;
    s.format = f;
    s.width = w;
    s.height = h;
    // Only a recording keeper holds the pixels; a drawing back end has its
    // own. They are made zero on first need.
    if (recording_) {
      s.unmade = size_t(w) * h * BytesPerPixel(f);
      s.filled = s.unmade != 0;
    }
    return s;
  }
  // The bytes of a surface, made on first need.
  std::vector<uint8_t>& Bytes(Resource& r) {
    if (r.texture) return Find(r.texture)->levels[r.level];
    if (r.levels.empty()) r.levels.emplace_back(r.unmade);
    if (r.unmade) {
      if (r.fillValue) FillPixels(r.levels[0].data(), r.unmade / 4, r.fillValue);
      r.unmade = 0;
    }
    return r.levels[0];
  }
  std::vector<uint8_t> stretchFrom_;
  std::vector<uint8_t>& Pixels(Resource& r) {
    std::vector<uint8_t>& px = Bytes(r);
    r.filled = false;  // the caller may write
    return px;
  }
  // Only for a surface with nothing unmade.
  const std::vector<uint8_t>& Pixels(const Resource& r) const {
    static const std::vector<uint8_t> kNone;
    if (r.texture) return Find(r.texture)->levels[r.level];
    return r.levels.empty() ? kNone : r.levels[0];
  }

  void MakeDefaultTargets() {
    Resource bb = SurfaceOf(Width(), Height(), params_.backBufferFormat, usage::kRenderTarget);
    bb.internal = true;
    bb.multiSample = params_.multiSample;
    backBuffer_ = next_++;
    resources_[backBuffer_] = std::move(bb);
    depth_ = 0;
    if (params_.depthStencil) {
      Resource d = SurfaceOf(Width(), Height(), params_.depthFormat, usage::kDepthStencil);
      d.internal = true;
      d.multiSample = params_.multiSample;
      depth_ = next_++;
      resources_[depth_] = std::move(d);
    }
    viewport_ = {0, 0, Width(), Height()};
    scissor_ = {0, 0, int32_t(Width()), int32_t(Height())};
  }
  void ResetStates() {
    renderStates_.fill(0);
    renderStates_[rs::kZEnable] = params_.depthStencil ? 1 : 0;
    renderStates_[rs::kFillMode] = 3;
    renderStates_[rs::kZWriteEnable] = 1;
    renderStates_[rs::kSrcBlend] = blend::kOne;
    renderStates_[rs::kDestBlend] = blend::kZero;
    renderStates_[rs::kCullMode] = cull::kCounterClockwise;
    renderStates_[rs::kZFunc] = cmp::kLessEqual;
    renderStates_[rs::kAlphaFunc] = cmp::kAlways;
    renderStates_[rs::kLighting] = 1;
    renderStates_[rs::kColorWriteEnable] = 0xF;
    renderStates_[rs::kBlendOp] = 1;
    renderStates_[rs::kTextureFactor] = 0xFFFFFFFF;
    renderStates_[rs::kColorVertex] = 1;
    renderStates_[rs::kLocalViewer] = 1;
    renderStates_[rs::kDiffuseMaterialSource] = mcs::kColor1;
    renderStates_[rs::kSpecularMaterialSource] = mcs::kColor2;
    renderStates_[rs::kStencilFunc] = renderStates_[rs::kCcwStencilFunc] = cmp::kAlways;
    for (uint32_t op : {rs::kStencilFail, rs::kStencilZFail, rs::kStencilPass, rs::kCcwStencilFail,
                        rs::kCcwStencilZFail, rs::kCcwStencilPass})
      renderStates_[op] = stencilop::kKeep;
    renderStates_[rs::kStencilMask] = renderStates_[rs::kStencilWriteMask] = 0xFFFFFFFF;
    for (uint32_t i = 0; i < 3; ++i) renderStates_[rs::kColorWriteEnable1 + i] = 0xF;
    const auto bits = [](float f) {
      uint32_t b;
      std::memcpy(&b, &f, 4);
      return b;
    };
    renderStates_[rs::kPointSize] = renderStates_[rs::kPointSizeMin] = bits(1.0f);
    renderStates_[rs::kPointSizeMax] = bits(64.0f);
    renderStates_[rs::kPointScaleA] = bits(1.0f);
    for (auto& s : samplerStates_) {
      s.fill(0);
      s[ss::kAddressU] = s[ss::kAddressV] = s[ss::kAddressW] = address::kWrap;
      s[ss::kMagFilter] = s[ss::kMinFilter] = filter::kPoint;
    }
    for (uint32_t i = 0; i < stageStates_.size(); ++i) {
      auto& s = stageStates_[i];
      s.fill(0);
      s[tss::kColorOp] = s[tss::kAlphaOp] = tss::kDisable;
      s[tss::kColorArg1] = s[tss::kAlphaArg1] = ta::kTexture;
      s[tss::kColorArg2] = s[tss::kAlphaArg2] = ta::kCurrent;
      s[tss::kColorArg0] = s[tss::kAlphaArg0] = s[tss::kResultArg] = ta::kCurrent;
      s[tss::kTexCoordIndex] = i;
    }
    // The first stage modulates its texture with the diffuse colour.
    stageStates_[0][tss::kColorOp] = tss::kModulate;
    stageStates_[0][tss::kAlphaOp] = tss::kSelectArg1;
    for (auto& m : transforms_) m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    lights_.fill(Light{});
    lightsOn_.fill(false);
    material_ = Material{};
    for (auto& c : constants_) c.fill(0);
    streams_.fill({});
    textures_.fill(0);
    targets_.fill(0);
    targets_[0] = backBuffer_;
    depthTarget_ = depth_;
    indices_ = declaration_ = 0;
    programs_[0] = programs_[1] = 0;
  }
  Result DrawReady() {
    if (state_ != Life::kOk) return Result::kDeviceLost;
    if (!inScene_ || !declaration_) return Refused();
    return Result::kOk;
  }
  // Every stream the declaration reads holds `vertices` vertices.
  bool StreamsHold(uint64_t vertices) const {
    const Resource* d = Find(declaration_);
    if (!d) return false;
    // Up to 2^32 vertices no end below can wrap, so a stream holds all its
    // elements when it holds the one that ends last: each stream is checked
    // once, by the extents kept for the declaration (whose elements never
    // change, and whose handle is never used again).
    if (vertices == 0 || vertices > (uint64_t(1) << 32)) return EachElementFits(*d, vertices);
    const StreamExtents& kept = ExtentsOf(declaration_, *d);
    for (uint32_t i = 0; i < kept.count; ++i) {
      const StreamExtent& x = kept.streams[i];
      const Stream& s = streams_[x.stream];
      const Resource* vb = Find(s.buffer);
      if (!vb || s.stride == 0) return false;
      const uint64_t end = s.offset + (vertices - 1) * s.stride + x.extent;
      if (end > vb->levels[0].size()) return false;
    }
    return true;
  }
  // The plain rule, element by element.
  bool EachElementFits(const Resource& d, uint64_t vertices) const {
    for (const VertexElement& e : d.elements) {
      const Stream& s = streams_[e.stream];
      const Resource* vb = Find(s.buffer);
      if (!vb || s.stride == 0) return false;
      const uint64_t end = s.offset + (vertices - 1) * s.stride + e.offset + ElementSize(e.type);
      if (end > vb->levels[0].size()) return false;
    }
    return true;
  }
  struct StreamExtent {
    uint32_t stream = 0, extent = 0;
  };
  // Each stream a declaration reads, with where its last element ends.
  struct StreamExtents {
    Handle declaration = 0;  // 0: none kept
    uint32_t count = 0;
    std::array<StreamExtent, kStreamCount> streams{};
  };
  const StreamExtents& ExtentsOf(Handle declaration, const Resource& d) const {
    StreamExtents& kept = extents_[declaration % extents_.size()];
    if (kept.declaration == declaration) return kept;
    kept.count = 0;
    for (const VertexElement& e : d.elements) {
      const uint32_t end = uint32_t(e.offset) + ElementSize(e.type);
      uint32_t i = 0;
      while (i < kept.count && kept.streams[i].stream != e.stream) ++i;
      if (i == kept.count) kept.streams[kept.count++] = {e.stream, end};
      kept.streams[i].extent = std::max(kept.streams[i].extent, end);
    }
    kept.declaration = declaration;
    return kept;
  }
  // A frame draws with a dozen declarations in turn, whose handles lie
  // where they fell among the other resources: sixteen places let them push
  // each other out every frame.
  mutable std::array<StreamExtents, 64> extents_{};

  Caps caps_;
  PresentParams params_;
  Life state_ = Life::kOk;
  bool inScene_ = false;
  Handle next_ = 1;
  Handle backBuffer_ = 0, depth_ = 0;
  std::map<Handle, Resource> resources_;
  static constexpr size_t kSpareEntries = 64;
  std::array<std::map<Handle, Resource>::node_type, kSpareEntries> spareEntries_;
  size_t spareEntryCount_ = 0;
  static constexpr size_t kSpareBuffers = 16;
  std::array<std::map<Handle, Resource>::node_type, kSpareBuffers> spareBuffers_;
  size_t spareBufferCount_ = 0;
  std::array<uint32_t, rs::kCount> renderStates_{};
  std::array<std::array<uint32_t, kTextureStageStateCount>, 8> stageStates_{};
  std::array<std::array<uint32_t, ss::kCount>, kSamplerCount> samplerStates_{};
  std::array<std::array<int32_t, 256 * 4>, kConstFileCount> constants_{};
  std::array<Stream, kStreamCount> streams_{};
  std::array<Handle, kSamplerCount> textures_{};
  std::array<Handle, 4> targets_{};
  std::array<uint32_t, 4> viewport_{};
  // World, view, projection, worlds 1 to 3 and the texture stages', rows
  // first as they were set (slots by TransformSlot).
  std::array<std::array<float, 16>, 6 + kTextureTransforms> transforms_{};
  struct HashedTransform {
    float bits[16];  // compared and copied as bits only
    uint64_t hash;
    bool valid;
  };
  std::array<HashedTransform, 6 + kTextureTransforms> hashedTransforms_{};
  std::array<Light, kLightCount> lights_{};
  std::array<bool, kLightCount> lightsOn_{};
  Material material_;
  static int TransformSlot(Transform t) {
    const uint32_t n = uint32_t(t);
    if (n == uint32_t(Transform::kWorld)) return 0;
    if (n == uint32_t(Transform::kView)) return 1;
    if (n == uint32_t(Transform::kProjection)) return 2;
    if (n >= uint32_t(Transform::kWorld1) && n <= uint32_t(Transform::kWorld3))
      return int(3 + n - uint32_t(Transform::kWorld1));
    if (n >= uint32_t(Transform::kTexture0) &&
        n < uint32_t(Transform::kTexture0) + kTextureTransforms)
      return int(6 + n - uint32_t(Transform::kTexture0));
    return -1;
  }
  static constexpr int kWorldSlots[kBlendMatrices] = {0, 3, 4, 5};
  static constexpr int kTextureSlot0 = 6;
  Handle depthTarget_ = 0, indices_ = 0, declaration_ = 0;
  Handle programs_[2] = {0, 0};
};

}  // namespace plat::gpu::keep
