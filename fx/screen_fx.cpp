/*
 * Runs the full-screen effects over a finished frame, as the frame's data and the stored requests
 * ask. Render settles the requests and calls one method per effect; each builds small pass
 * records, binds a target and hands them to RunPass, which sets the effect's parameters and draws
 * a grid. Passes sample sceneTexture_, usually the screen copy, and intermediate pictures live in
 * half-size and quarter-size textures. Effects, targets and scene resources are obtained
 * separately beforehand; a missing effect or scene texture makes a pass draw nothing. Area glow
 * settings are parsed from text and feed the glow requests.
 */
#include "fx/screen_fx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/file_mgr.h"
#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_file.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_texture.h"
#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_texture_data.h"
#include "fx/effect_primitives.h"
#include "platform/effect.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "render/effect_compile.h"
#include "render/im2d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "render/renderer_frame.h"

CScreenFX g_screenFx;

// A texture has a group here when passes draw into it. glowA and history have none because they
// are filled by copies and then sampled. accumulation is the reverse: a group over the default
// back buffer with no texture of its own, so drawing to it overwrites the picture on the back
// buffer.
struct ScreenFxTargets {
  NiRenderedTexturePtr half, glowA, glowB, history, photo;
  NiRenderTargetGroupPtr halfGroup, glowBGroup, accumulation, photoGroup;
};

// The index is the effect number used throughout, and the name also forms the source and compiled
// file names. Reordering an entry without its constant would load the wrong effect into that slot.
const char* const kScreenFxEffectNames[kScrFxEffects] = {
    "ScrFX_Combine",      "ScrFX_Glow",       "ScrFX_Luminance",    "ScrFX_Modulate",
    "ScrFX_DepthOfField", "ScrFX_HeatHaze",   "ScrFX_GaussianBlur", "ScrFX_Bloom",
    "ScrFX_OutOfFocus",   "ScrFX_MotionBlur", "ScrFX_Monochrome",   "ScrFX_Wobble",
    "ScrFX_PassThru",
};

namespace {

constexpr const char* kDefaultTechnique = "DefaultTechnique";
constexpr const char* kAccumulate = "AccumulateTechnique";

// The technique is held as a bare pointer and RunPass keeps a copy of the pass in frame_, so pass
// string literals or other storage that outlives the frame. Null selects the default technique.
ScreenFxPass MakePass(int32_t effect, const char* technique = nullptr) {
  ScreenFxPass pass;
  pass.effect = effect;
  pass.technique = technique;
  return pass;
}

// A pass has room for four values; a fifth is dropped silently.
void AddValue(ScreenFxPass& pass, const char* name, float value) {
  if (pass.valueCount >= 4) return;
  pass.names[pass.valueCount] = name;
  pass.values[pass.valueCount++] = value;
}

// The four values form one vector under a single name, and the colour flag tells RunPass to send
// them that way instead of as four floats. A byte of 128 becomes about 0.502.
ScreenFxPass ColourPass(int32_t effect, const uint8_t colour[4]) {
  ScreenFxPass pass = MakePass(effect);
  pass.colour = true;
  pass.names[0] = "gColor";
  for (int i = 0; i < 4; ++i) pass.values[i] = colour[i] / 255.0f;
  pass.valueCount = 4;
  return pass;
}

// Zero is accepted as a texture and still takes one of the two slots, so RunPass sets that
// parameter to no texture.
void AddTexture(ScreenFxPass& pass, const char* name, uint32_t texture) {
  if (pass.textureCount >= 2) return;
  pass.textureNames[pass.textureCount] = name;
  pass.textures[pass.textureCount++] = texture;
}

NiRenderedTexture* MakeTexture(NiRenderer* renderer, int32_t width, int32_t height) {
  NiTexture::FormatPrefs prefs;
  prefs.m_eAlphaFmt = 2;
  prefs.m_eMipMapped = 2;
  // The floor of 1 also stops a negative size from turning into a huge unsigned one.
  return NiRenderedTexture::Create(static_cast<uint32_t>(std::max(width, 1)),
                                   static_cast<uint32_t>(std::max(height, 1)), renderer, prefs,
                                   256);
}

NiRenderTargetGroup* MakeGroup(NiRenderer* renderer, NiRenderedTexture* texture) {
  return texture ? NiRenderTargetGroup::Create(texture->GetBuffer(), renderer, false, false)
                 : nullptr;
}

// The cast is unchecked and relies on the texture belonging to the device renderer, which
// CreateTargets verifies before it makes any. Zero stands for no texture.
uint32_t DeviceTexture(const NiRenderedTexture* texture) {
  auto* data = texture ? static_cast<NiDX9TextureData*>(texture->GetRendererData()) : nullptr;
  return data ? data->GetD3DTexture() : 0;
}

// Rounds up to a whole number first, then to a multiple of 8: 300.2 becomes 301, then 308 / 8 =
// 38, giving 304. The smallest result is 8.
int32_t RoundUpTo8(float v) {
  const float up = std::ceil(std::clamp(v, 1.0f, 16384.0f));
  return (static_cast<int32_t>(up) + 7) / 8 * 8;
}

// Clamps before narrowing, so 300 gives 255 rather than wrapping to 44. The 64-bit overload takes
// the products from UpdateGlow without cutting them first.
uint8_t Byte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
uint8_t Byte(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// Truncated toward zero inside 0..limit; NaN is 0.
int32_t Truncate(float v, int32_t limit) {
  // Written as a negated test because every comparison with NaN is false, which sends NaN here
  // too.
  if (!(v > 0.0f)) return 0;
  // The limit is tested before the cast, since converting a float outside the integer's range is
  // undefined.
  return v >= static_cast<float>(limit) ? limit : static_cast<int32_t>(v);
}

// A data file whole, at most `limit` bytes of it; false when it cannot be read.
bool ReadData(const std::string& path, uint32_t limit, std::string* out) {
  const int64_t size = FileGetSize(path.c_str());
  if (size < 0) return false;
  // The spare byte keeps the buffer non-empty for an empty file, so there is a valid pointer to
  // read into.
  std::vector<char> bytes(static_cast<size_t>(size) + 1);
  const int32_t read =
      FileLoadWhole(path.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), "rb");
  if (read < 0) return false;
  // A longer file is cut to the limit and still counts as read; the caller gets no sign of it.
  out->assign(bytes.data(), std::min(static_cast<uint32_t>(read), limit));
  return true;
}

// Includes come from the effects' own folder through the file layer, which
// keeps every name inside the data root.
class FolderInclude : public plat::fx::IncludeHandler {
 public:
  explicit FolderInclude(const char* folder) : folder_(folder) {}
  bool Open(const std::string& name, std::string* bytes) override {
    return ReadData(folder_ + "/" + name, CScreenFX::kMaxIncludeBytes, bytes);
  }

 private:
  std::string folder_;
};

}  // namespace

// Fills the 13 taps of a 5 by 5 grid that lie within two steps of the centre, counted along the
// axes (1 + 3 + 5 + 3 + 1). Offsets are in texture coordinates, so a step is one texel of a w by h
// image. A size of zero or less counts as 1 to avoid dividing by zero.
void ComputeGaussianTables(int32_t w, int32_t h, float offsets[13][4], float weights[13][4]) {
  const float fw = w > 0 ? static_cast<float>(w) : 1.0f;
  const float fh = h > 0 ? static_cast<float>(h) : 1.0f;
  const float root = std::sqrt(2.0f * 3.14159265358979f);
  int n = 0;
  float sum = 0.0f;
  for (int x = -2; x <= 2; ++x) {
    for (int y = -2; y <= 2; ++y) {
      if (std::abs(x) + std::abs(y) > 2) continue;
      offsets[n][0] = x / fw;
      offsets[n][1] = y / fh;
      offsets[n][2] = offsets[n][3] = 0.0f;
      const float g = std::exp(-(x * x + y * y) / 2.0f) / root;
      for (int c = 0; c < 4; ++c) weights[n][c] = g;
      sum += g;
      ++n;
    }
  }
  // Scales the weights to add up to 1, so the blur keeps the picture's brightness. The raw values,
  // without the common root, add up to about 5.439, which leaves the centre about 0.184. The root
  // cancels out here.
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) weights[i][c] /= sum;
}

// Writes n four-float vectors with the offset in x or y and returns the clamped n, so out needs
// room for kMaxBloomSamples vectors at most. Samples are centred on n / 2: n = 5 gives -2 to 2
// texels, while n = 4 gives -2 to 1. With size 160, one texel is 0.00625.
int32_t ComputeBloomKernel(int32_t n, int32_t size, bool horizontal, float* out) {
  n = std::clamp(n, 0, kMaxBloomSamples);
  const float texels = size > 0 ? static_cast<float>(size) : 1.0f;
  for (int32_t i = 0; i < n; ++i) {
    float* v = out + 4 * i;
    v[0] = v[1] = v[2] = v[3] = 0.0f;
    v[horizontal ? 0 : 1] = static_cast<float>(i - n / 2) / texels;
  }
  return n;
}

// Merges lines into the table without clearing it, so a repeated area takes its last line. The
// return value counts accepted lines, and such a repeat counts twice. Bad lines are skipped and
// reported once in total, not one by one.
int32_t CScreenFX::ReadAreaSettings(const char* text, uint32_t size, AreaLookup lookup) {
  if (!text) return 0;
  const auto* data = reinterpret_cast<const uint8_t*>(text);
  uint32_t position = 0;
  char line[256];
  int32_t kept = 0, unreadable = 0, unknown = 0;
  char firstUnknown[64] = {};
  while (ReadLineFromMemory(data, size, &position, line, sizeof line)) {
    // The %s in the scan stops at white space only, so a comma directly after the name would
    // otherwise be swallowed into it.
    for (char* c = line; *c; ++c)
      if (*c == ',') *c = ' ';
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0' || *p == '#') continue;
    char name[64] = {};
    int32_t enabled = 0, threshold = 0, strength = 0, scale = 0, reserved = 0, raw = 0;
    // All seven fields must convert; a short line is rejected whole, so no area is left half set.
    // The width 63 leaves room for the terminator in name.
    if (std::sscanf(p, "%63s %d %d %d %d %d %d", name, &enabled, &threshold, &strength, &scale,
                    &reserved, &raw) != 7) {
      ++unreadable;
      continue;
    }
    const int32_t code = lookup ? lookup(name) : -1;
    // A missing lookup gives -1 and lands here as well, so every name then counts as unknown.
    if (code < 0 || code >= kAreas) {
      if (unknown++ == 0) std::snprintf(firstUnknown, sizeof firstUnknown, "%s", name);
      continue;
    }
    AreaGlowSetting& a = areas_[code];
    a.enabled = enabled != 0;
    a.raw = raw != 0;
    a.threshold = threshold;
    a.strength = strength;
    a.scale = scale;
    a.reserved = reserved;
    ++kept;
  }
  if (unreadable)
    plat::Log(
        "effects: %d lines of the area glow settings do not read as an area's glow and "
        "are skipped",
        static_cast<int>(unreadable));
  if (unknown)
    plat::Log(
        "effects: the area glow settings name %d unknown areas (the first '%s'); "
        "they are skipped",
        static_cast<int>(unknown), firstUnknown);
  return kept;
}

bool CScreenFX::LoadAreaSettings(const char* path, AreaLookup lookup) {
  // Cleared before the file is looked at, so any failure below leaves all areas without glow
  // instead of keeping the previous settings.
  ClearAreaSettings();
  const int64_t size = path ? FileGetSize(path) : -1;
  if (size < 0) {
    plat::Log("effects: the area glow file '%s' cannot be read; no area glows", path ? path : "");
    return false;
  }
  if (size > kMaxFileBytes) {
    plat::Log("effects: the area glow file '%s' is larger than %u bytes; no area glows", path,
              kMaxFileBytes);
    return false;
  }
  std::vector<char> bytes(static_cast<size_t>(size) + 1);
  const int32_t read = FileLoadWhole(path, bytes.data(), static_cast<uint32_t>(bytes.size()), "rb");
  if (read < 0) {
    plat::Log("effects: the area glow file '%s' cannot be read; no area glows", path);
    return false;
  }
  ReadAreaSettings(bytes.data(), static_cast<uint32_t>(read), lookup);
  return true;
}

// Returns a reference in every case: a code out of range gets a shared default entry, so callers
// need no null test.
const AreaGlowSetting& CScreenFX::Area(int32_t code) const {
  static const AreaGlowSetting kNone;
  return code >= 0 && code < kAreas ? areas_[code] : kNone;
}

void CScreenFX::ClearAreaSettings() {
  for (AreaGlowSetting& a : areas_) a = AreaGlowSetting{};
}

void CScreenFX::ResetRequests() { requests_ = ScreenFxRequests{}; }

// Stores a borrowed pointer that the caller must keep alive. An effect loaded earlier for this
// slot stays in owned_ until it is released.
void CScreenFX::SetEffect(int32_t index, plat::fx::Effect* effect) {
  if (index >= 0 && index < kScrFxEffects) effects_[index] = effect;
}

plat::fx::Effect* CScreenFX::GetEffect(int32_t index) const {
  return index >= 0 && index < kScrFxEffects ? effects_[index] : nullptr;
}

// Constructor and destructor are defined here, where ScreenFxTargets is a complete type, because
// destroying targets_ needs its full definition.
CScreenFX::CScreenFX() = default;
CScreenFX::~CScreenFX() {
  ReleaseEffects();
  ReleaseTargets();
  ReleaseSceneResources();
}

// Can be called again for another scene, since it first gives back what the last call took. A
// missing dictionary or mask leaves that mask null.
void CScreenFX::InitForScene() {
  ReleaseSceneResources();
  const int slot = CTxdStore::FindSlot("particle");
  if (TexDictionary* particle = slot >= 0 ? CTxdStore::GetDictionary(slot) : nullptr) {
    CTxdStore::SaveCurrent();
    CTxdStore::MakeCurrent(slot);
    const char* const kNames[2] = {"zoommask", "zoommask2"};
    for (int i = 0; i < 2; ++i) {
      zoomMasks_[i] = particle->FindTexture(kNames[i]);
      // The reference taken here is what keeps the mask alive independently of the dictionary;
      // ReleaseSceneResources drops it.
      if (zoomMasks_[i]) zoomMasks_[i]->IncRefCount();
    }
    CTxdStore::RestoreCurrent();
  }
  constexpr int32_t kSmallRasterFlags = 0x504;
  rasters_[0] = RwCreateRaster(16, 16, 32, kSmallRasterFlags);
  rasters_[1] = RwCreateRaster(8, 2, 32, kSmallRasterFlags);
}

// Nulls each pointer after giving it up, so a second call, as from Reset and then the destructor,
// does nothing.
void CScreenFX::ReleaseSceneResources() {
  for (NiTexture*& mask : zoomMasks_) {
    if (mask) mask->DecRefCount();
    mask = nullptr;
  }
  for (RwRasterImage*& raster : rasters_) {
    if (raster) RwDestroyRaster(raster);
    raster = nullptr;
  }
}

bool CScreenFX::CreateTargets(NiRenderer* renderer, int32_t width, int32_t height) {
  // These handles carry the photo and its group across the reset, so a change of screen size does
  // not lose the photo. If creation fails they are the last holders here, and the photo goes with
  // the other targets.
  NiRenderedTexturePtr photo = targets_ ? targets_->photo : nullptr;
  NiRenderTargetGroupPtr photoGroup = targets_ ? targets_->photoGroup : nullptr;
  targets_.reset();
  // The pass runner hands the effects device textures of the device renderer.
  if (!NiDynamicCast<NiDX9Renderer>(renderer) || width < 4 || height < 4) return false;
  // Built aside and moved into targets_ only once complete, so HasTargets never reports a partial
  // set.
  auto t = std::make_unique<ScreenFxTargets>();
  t->half = MakeTexture(renderer, width / 2, height / 2);
  t->halfGroup = MakeGroup(renderer, t->half);
  t->glowA = MakeTexture(renderer, width / 4, height / 4);
  t->glowB = MakeTexture(renderer, width / 4, height / 4);
  t->glowBGroup = MakeGroup(renderer, t->glowB);
  t->history = MakeTexture(renderer, width, height);
  if (Ni2DBuffer* back = renderer->GetDefaultBackBuffer())
    t->accumulation = NiRenderTargetGroup::Create(back, renderer, true, false);
  if (!t->halfGroup || !t->glowA || !t->glowBGroup || !t->history || !t->accumulation) {
    plat::Log("effects: the post-process targets cannot be made at %dx%d; no pass draws",
              static_cast<int>(width), static_cast<int>(height));
    return false;
  }
  t->photo = photo;
  t->photoGroup = photoGroup;
  targets_ = std::move(t);
  return true;
}

bool CScreenFX::CreatePhotoTarget(NiRenderer* renderer, int32_t width, int32_t height, float sx,
                                  float sy) {
  if (!targets_ || !NiDynamicCast<NiDX9Renderer>(renderer)) return false;
  // The old group goes before the texture whose buffer it was made from. From here texture and
  // group are either both set or both null.
  targets_->photoGroup = nullptr;
  targets_->photo = MakeTexture(renderer, RoundUpTo8(static_cast<float>(width) * sx),
                                RoundUpTo8(static_cast<float>(height) * sy));
  targets_->photoGroup = MakeGroup(renderer, targets_->photo);
  if (!targets_->photoGroup) targets_->photo = nullptr;
  return targets_->photo != nullptr;
}

void CScreenFX::ReleaseTargets() { targets_.reset(); }

bool CScreenFX::HasTargets() const { return targets_ != nullptr; }

NiRenderedTexture* CScreenFX::PhotoTexture() const {
  return targets_ ? targets_->photo.Get() : nullptr;
}

// Draws the part of the screen copy given by uvRect into the photo. The screen target must be in
// use on entry; once past the first checks, it is bound again on every way out.
bool CScreenFX::RenderSceneToPhoto(const float uvRect[4]) {
  NiRenderer* renderer = GetFrameRenderer();
  const uint32_t copy = DeviceTexture(GetScreenCopyTexture());
  if (!targets_ || !targets_->photoGroup || !uvRect || !renderer || !copy ||
      !GetEffect(kScrFxPassThru) || !IsRenderTargetInUse())
    return false;
  EndScreenRenderTarget();
  // The photo group's own size: binding it with a clear sets the viewport.
  if (!BeginRenderTarget(targets_->photoGroup, NiRenderer::CLEAR_ALL)) {
    // Without this the caller would continue with no target bound.
    BeginScreenRenderTarget(0);
    return false;
  }
  sceneTexture_ = copy;
  uvRect_ = uvRect;
  // RunPass returns nothing, so whether it drew is read from the counter.
  const uint64_t drawn = passesDrawn_;
  RunPass(MakePass(kScrFxPassThru));
  uvRect_ = nullptr;
  EndScreenRenderTarget();
  BeginScreenRenderTarget(0);
  return passesDrawn_ > drawn;
}

bool CScreenFX::ReadPhoto(plat::gpu::Image* out) const {
  NiRenderedTexture* photo = PhotoTexture();
  Ni2DBuffer* buffer = photo ? photo->GetBuffer() : nullptr;
  auto* data = buffer ? static_cast<NiDX92DBufferData*>(buffer->GetRendererData()) : nullptr;
  auto* renderer = NiDynamicCast<NiDX9Renderer>(GetFrameRenderer());
  plat::gpu::Device* device = renderer ? renderer->GetD3DDevice() : nullptr;
  if (!out || !data || !device || !data->GetSurface()) return false;
  return device->ReadBack(data->GetSurface(), out) == plat::gpu::Result::kOk;
}

// Fills only the empty slots and returns how many effects are held, including those set from
// outside. The device and state manager given here go to effects loaded from now on; ones already
// held keep theirs.
int32_t CScreenFX::LoadMissingEffects(const char* folder, plat::gpu::Device* device,
                                      plat::fx::StateManager* states) {
  if (!folder || !plat::ResolveDataPath(folder)) return 0;
  sourceFolder_ = folder;
  device_ = device;
  states_ = states;
  int32_t held = 0;
  for (int32_t i = 0; i < kScrFxEffects; ++i)
    if (effects_[i] || LoadEffectBinary(i)) ++held;
  return held;
}

std::string CScreenFX::SourcePath(int32_t index) const {
  return sourceFolder_ + "/" + kScreenFxEffectNames[index] + ".fxl";
}

std::string CScreenFX::CompiledPath(int32_t index) const {
  return compiledFolder_ + "/" + kScreenFxEffectNames[index] + ".fxb";
}

bool CScreenFX::CompileEffect(int32_t index) {
  if (index < 0 || index >= kScrFxEffects || sourceFolder_.empty()) return false;
  if (!NiFile::CreateDirectoryRecursive(compiledFolder_.c_str())) {
    plat::Log("effects: the compiled effect folder '%s' cannot be made", compiledFolder_.c_str());
    return false;
  }
  FolderInclude include(sourceFolder_.c_str());
  return CompileEffectFile(SourcePath(index).c_str(), CompiledPath(index).c_str(), &include,
                           nullptr);
}

// Frees the slot first, so a failed load leaves it empty. An existing compiled file is used as it
// is, without comparing it to the source; the source is compiled only when there is none.
// ReloadAllEffects is the way to pick up an edited source.
bool CScreenFX::LoadEffectBinary(int32_t index) {
  if (index < 0 || index >= kScrFxEffects) return false;
  ReleaseEffect(index);
  const std::string path = CompiledPath(index);
  // A source that does not compile has said why.
  if (FileGetSize(path.c_str()) < 0 && !CompileEffect(index)) return false;
  std::string bytes;
  if (!ReadData(path, kMaxEffectBytes, &bytes)) {
    plat::Log("effects: the post-process effect '%s' cannot be read; its passes draw nothing",
              path.c_str());
    return false;
  }
  std::string errors;
  std::unique_ptr<plat::fx::Effect> effect =
      plat::fx::CreateEffect(bytes, nullptr, nullptr, &errors);
  if (!effect) {
    plat::Log("effects: the post-process effect '%s' does not read (%s); its passes draw nothing",
              path.c_str(), errors.substr(0, 160).c_str());
    return false;
  }
  effect->SetDevice(device_);
  effect->SetStateManager(states_);
  // The plain pointer is taken before the move, which empties the local.
  effects_[index] = effect.get();
  owned_[index] = std::move(effect);
  return true;
}

int32_t CScreenFX::ReloadAllEffects() {
  int32_t held = 0;
  for (int32_t i = 0; i < kScrFxEffects; ++i) {
    ReleaseEffect(i);
    // The result is not tested: after a failed compile the load still tries whatever compiled file
    // is at the path.
    CompileEffect(i);
    if (LoadEffectBinary(i)) ++held;
  }
  return held;
}

// Expects a valid index. An effect set from outside is only forgotten, never deleted. If one has
// replaced a loaded effect in effects_, the loaded one is freed and the outside one stays.
void CScreenFX::ReleaseEffect(int32_t index) {
  if (!owned_[index]) {
    effects_[index] = nullptr;
    return;
  }
  if (effects_[index] == owned_[index].get()) effects_[index] = nullptr;
  owned_[index]->SetStateManager(nullptr);
  owned_[index]->SetDevice(nullptr);
  owned_[index].reset();
}

void CScreenFX::ReleaseEffects() {
  for (int32_t i = 0; i < kScrFxEffects; ++i)
    if (owned_[i]) ReleaseEffect(i);
}

void CScreenFX::Reset() {
  ClearAreaSettings();
  ResetRequests();
  ReleaseEffects();
  sourceFolder_.clear();
  device_ = nullptr;
  states_ = nullptr;
  ReleaseTargets();
  ReleaseSceneResources();
  // ReleaseEffects skips slots without an owned effect, so borrowed pointers are dropped here.
  for (plat::fx::Effect*& e : effects_) e = nullptr;
  framePasses_ = 0;
  halfBlurDone_ = false;
  seconds_ = 0.0f;
  width_ = 640;
  height_ = 480;
  lastArea_ = -1;
  sceneTexture_ = screenCopy_ = 0;
  uvRect_ = nullptr;
  passesRun_ = passesDrawn_ = 0;
}

// Sets up and draws one pass into whatever target is bound, sampling sceneTexture_; binding is the
// caller's part. The technique and gSceneTexture are required, and their absence ends the pass
// undrawn. The other parameters are set only where the effect has them.
void CScreenFX::RunPass(const ScreenFxPass& pass, int32_t columns, int32_t rows) {
  // Recorded before any check, so frame_ and passesRun_ cover passes that draw nothing, while
  // passesDrawn_ counts only those that drew.
  if (framePasses_ < kMaxFramePasses) frame_[framePasses_++] = pass;
  ++passesRun_;
  plat::fx::Effect* effect = GetEffect(pass.effect);
  if (!effect || !sceneTexture_) return;
  const plat::fx::Handle technique =
      effect->GetTechniqueByName(pass.technique ? pass.technique : kDefaultTechnique);
  if (!technique || !effect->SetTechnique(technique)) return;
  const plat::fx::Handle scene = effect->GetParameterByName("gSceneTexture");
  if (!scene || !effect->SetTexture(scene, sceneTexture_)) return;
  if (const plat::fx::Handle time = effect->GetParameterByName("gTime"))
    effect->SetFloat(time, seconds_);
  if (pass.colour) {
    if (const plat::fx::Handle h = effect->GetParameterByName(pass.names[0]))
      effect->SetVector(h, pass.values);
  } else {
    for (int32_t i = 0; i < pass.valueCount; ++i)
      if (const plat::fx::Handle h = effect->GetParameterByName(pass.names[i]))
        effect->SetFloat(h, pass.values[i]);
  }
  for (int32_t i = 0; i < pass.textureCount; ++i)
    if (const plat::fx::Handle h = effect->GetParameterByName(pass.textureNames[i]))
      effect->SetTexture(h, pass.textures[i]);
  if (pass.effect == kScrFxGaussianBlur) {
    // The tables follow the target's size alone: made again only when it changes.
    static struct {
      int32_t w = 0, h = 0;
      bool made = false;
      float offsets[13][4], weights[13][4];
    } tables;
    // A 640 by 480 frame gives tables for 320 by 240, the size of the half target this blur draws
    // into.
    if (!tables.made || tables.w != width_ / 2 || tables.h != height_ / 2) {
      tables.w = width_ / 2;
      tables.h = height_ / 2;
      ComputeGaussianTables(tables.w, tables.h, tables.offsets, tables.weights);
      tables.made = true;
    }
    const auto& offsets = tables.offsets;
    const auto& weights = tables.weights;
    if (const plat::fx::Handle h = effect->GetParameterByName("gSceneTextureSampleOffsets"))
      effect->SetVectorArray(h, &offsets[0][0], 13);
    if (const plat::fx::Handle h = effect->GetParameterByName("gGaussianWeights"))
      effect->SetVectorArray(h, &weights[0][0], 13);
  }
  if (pass.effect == kScrFxBloom && pass.technique) {
    const bool horizontal = std::strcmp(pass.technique, "BloomHorizontalTechnique") == 0;
    // Stays 0 when the effect does not give its sample count, and then no kernel is sent.
    // ComputeBloomKernel clamps the count, which keeps it within the local array.
    int32_t n = 0;
    if (const plat::fx::Handle h = effect->GetParameterByName("BLUR_SAMPLES"))
      effect->GetInt(h, &n);
    float kernel[kMaxBloomSamples * 4];
    n = ComputeBloomKernel(n, horizontal ? width_ / 4 : height_ / 4, horizontal, kernel);
    const plat::fx::Handle h =
        effect->GetParameterByName(horizontal ? "gHorizontalKernel" : "gVerticalKernel");
    if (h && n > 0) effect->SetVectorArray(h, kernel, static_cast<uint32_t>(n));
  }
  if (pass.effect == kScrFxDepthOfField) {
    const float pixel[4] = {1.0f / static_cast<float>(std::max(width_, 1)),
                            1.0f / static_cast<float>(std::max(height_, 1)), 0.0f, 0.0f};
    if (const plat::fx::Handle h = effect->GetParameterByName("gSceneTexturePixelSize"))
      effect->SetVector(h, pixel);
  }
  uint32_t passes = 0;
  // Parameters have to be set before this point or be followed by CommitChanges. A successful
  // Begin must be matched by End, and each BeginPass by EndPass.
  if (!effect->Begin(&passes, 0)) return;
  bool drew = false;
  for (uint32_t p = 0; p < passes; ++p) {
    if (!effect->BeginPass(p)) continue;
    effect->CommitChanges();
    // uvRect_ is set only while RenderSceneToPhoto runs and points to its caller's array, so it is
    // cleared right after that pass.
    if (uvRect_)
      Im2DDrawGrid(columns, rows, uvRect_);
    else
      Im2DDrawFullScreenGrid(columns, rows);
    effect->EndPass();
    drew = true;
  }
  effect->End();
  if (drew) ++passesDrawn_;
}

// Targets are switched only with both a full set of targets and a screen copy. Otherwise the
// binding helpers do nothing, though the effect methods still hand their passes to RunPass to be
// recorded.
bool CScreenFX::Targeting() const { return targets_ && screenCopy_ != 0; }

void CScreenFX::EndTarget() {
  if (Targeting()) EndScreenRenderTarget();
}

void CScreenFX::BindHalf() {
  if (Targeting()) BeginRenderTarget(targets_->halfGroup, NiRenderer::CLEAR_ALL);
}

void CScreenFX::BindGlowB() {
  if (!Targeting()) return;
  // A clear of nothing still sets the viewport to the group's size.
  BeginRenderTarget(targets_->glowBGroup, 0);
}

void CScreenFX::BindAccumulation() {
  if (Targeting()) BeginRenderTarget(targets_->accumulation, 0);
}

// Goes back to the back buffer without clearing it, so the next pass draws over the picture
// already there.
void CScreenFX::ToScreen() {
  if (!Targeting()) return;
  EndScreenRenderTarget();
  BeginRenderTarget(GetBackBufferRenderTargetGroup(), 0);
}

// Ends and restarts the screen target after an effect, so that the next effect samples the result
// through the screen copy.
void CScreenFX::RefreshScreen() {
  if (!Targeting()) return;
  EndScreenRenderTarget();
  BeginScreenRenderTarget(0);
}

// Leaves the half target bound, so callers follow with ToScreen. The flag lets depth of field, out
// of focus and wobble share one blur per frame; a later one reuses it even if passes have changed
// the screen since.
void CScreenFX::BlurScene() {
  EndTarget();
  sceneTexture_ = screenCopy_;
  BindHalf();
  RunPass(MakePass(kScrFxGaussianBlur));
  halfBlurDone_ = true;
}

// Keeps the bright parts, blurs them across and then down at quarter size, and adds them over the
// scene. Every step draws into glowB and reads glowA, because a texture cannot be sampled while it
// is the target; the copy between steps moves the result across. The handle a stays valid, as the
// copies change only the contents.
void CScreenFX::Glow(int32_t threshold, int32_t strength, int32_t scale) {
  const bool targeting = Targeting();
  const uint32_t a = targeting ? DeviceTexture(targets_->glowA) : 0;
  auto copyBIntoA = [&] {
    if (targeting) CopyTargetToTexture(targets_->glowBGroup, targets_->glowA);
  };
  EndTarget();
  BindGlowB();
  sceneTexture_ = screenCopy_;
  ScreenFxPass bright = MakePass(kScrFxLuminance);
  AddValue(bright, "gGlowThreshold", threshold / 255.0f);
  RunPass(bright);

  EndTarget();
  copyBIntoA();
  BindGlowB();
  // Both bloom passes read the small picture; the combine pass needs the full scene, so
  // sceneTexture_ is set back before it.
  if (targeting) sceneTexture_ = a;
  ScreenFxPass horizontal = MakePass(kScrFxBloom, "BloomHorizontalTechnique");
  AddValue(horizontal, "gBloomScale", scale * 0.5f);
  RunPass(horizontal);

  EndTarget();
  copyBIntoA();
  BindGlowB();
  RunPass(MakePass(kScrFxBloom, "BloomVerticalTechnique"));

  EndTarget();
  copyBIntoA();
  ToScreen();
  sceneTexture_ = screenCopy_;
  ScreenFxPass combine = MakePass(kScrFxCombine);
  AddValue(combine, "gGlowStrength", strength / 255.0f);
  AddTexture(combine, "gGlowTexture", a);
  RunPass(combine);
  RefreshScreen();
}

// Strength 255 maps to 1.0 here, whereas OutOfFocus reaches 1.0 at 128.
void CScreenFX::DepthOfField(int32_t strength) {
  if (!halfBlurDone_) BlurScene();
  ToScreen();
  ScreenFxPass pass = MakePass(kScrFxDepthOfField);
  AddValue(pass, "gBlurStrength", strength / 255.0f);
  AddTexture(pass, "gBlurTexture", targets_ ? DeviceTexture(targets_->half) : 0);
  RunPass(pass);
  RefreshScreen();
}

void CScreenFX::OutOfFocus(int32_t strength) {
  if (!halfBlurDone_) BlurScene();
  ToScreen();
  ScreenFxPass pass = MakePass(kScrFxOutOfFocus);
  AddValue(pass, "gBlurStrength", strength / 128.0f);
  AddTexture(pass, "gBlurTexture", targets_ ? DeviceTexture(targets_->half) : 0);
  AddTexture(pass, "gBlurMaskTexture", 0);
  RunPass(pass);
  RefreshScreen();
}

// Has no ToScreen of its own: it draws into the target already bound, which must be the screen.
// Each effect ends in RefreshScreen, which keeps that true for the next one.
void CScreenFX::Modulate(const uint8_t colour[4]) {
  RunPass(ColourPass(kScrFxModulate, colour));
  RefreshScreen();
}

void CScreenFX::Monochrome(const uint8_t colour[4]) {
  ToScreen();
  RunPass(ColourPass(kScrFxMonochrome, colour));
  RefreshScreen();
}

void CScreenFX::HeatHaze(bool strong) {
  ScreenFxPass pass = MakePass(kScrFxHeatHaze);
  AddValue(pass, "gHeatIntensity", strong ? 0.01f : 0.005f);
  RunPass(pass);
  RefreshScreen();
}

void CScreenFX::Wobble(float a, float b) {
  if (!halfBlurDone_) BlurScene();
  ToScreen();
  ScreenFxPass pass = MakePass(kScrFxWobble);
  AddValue(pass, "gWobbleSpeed", a / 600.0f);
  AddValue(pass, "gWobbleStrength", b / 1.5f);
  AddTexture(pass, "gBlurTexture", targets_ ? DeviceTexture(targets_->half) : 0);
  // The other passes here leave the grid size at its default.
  RunPass(pass, 17, 10);
  RefreshScreen();
}

// Mixes the scene with the history in the back buffer, saves that mix as the new history, then
// restores the scene and draws the history over it. A strength of 100 gives 0.5.
void CScreenFX::MotionBlur(int32_t strength) {
  const bool targeting = Targeting();
  const uint32_t history = targeting ? DeviceTexture(targets_->history) : 0;
  auto keepHistory = [&] {
    if (targeting) CopyTargetToTexture(targets_->accumulation, targets_->history);
  };
  EndTarget();
  if (requests_.historyInvalid) {
    // The history starts from this frame's image.
    BindAccumulation();
    ScreenFxPass seed = MakePass(kScrFxMotionBlur, kAccumulate);
    AddValue(seed, "gMotionBlurStrength", 0.0f);
    AddTexture(seed, "gMotionBlurTexture", history);
    RunPass(seed);
    EndTarget();
    keepHistory();
    requests_.historyInvalid = false;
  }
  BindAccumulation();
  ScreenFxPass accumulate = MakePass(kScrFxMotionBlur, kAccumulate);
  AddValue(accumulate, "gMotionBlurStrength", strength / 200.0f);
  AddTexture(accumulate, "gMotionBlurTexture", history);
  RunPass(accumulate);
  EndTarget();
  keepHistory();
  ToScreen();
  // The accumulate pass drew over the back buffer, so the scene is put back from the screen copy
  // before the history is shown.
  if (targeting) Im2DDrawFullScreenTexture(screenCopy_);
  ScreenFxPass show = MakePass(kScrFxMotionBlur, kDefaultTechnique);
  AddTexture(show, "gMotionBlurTexture", history);
  RunPass(show);
  RefreshScreen();
}

// Overwrites glowOn every frame from the area's setting. With the area disabled or out of range,
// the numbers stay as last stored.
void CScreenFX::UpdateGlow(const ScreenFxFrame& frame) {
  ScreenFxRequests& r = requests_;
  const int32_t a = frame.area;
  int64_t threshold = r.glowThreshold, strength = r.glowStrength, scale = r.bloomScale,
          reserved = r.reserved;
  if (a < 0 || a >= kAreas) {
    r.glowOn = false;
  } else {
    const AreaGlowSetting& s = areas_[a];
    r.glowOn = s.enabled;
    if (s.enabled) {
      // Unless the area is raw, its value is scaled by the cycle's: 200 with a cycle value of 128
      // gives 25600 / 255 = 100. The 64-bit product cannot overflow before Byte clamps it.
      threshold = s.raw ? s.threshold : int64_t{s.threshold} * frame.cycleThreshold / 255;
      strength = s.raw ? s.strength : int64_t{s.strength} * frame.cycleStrength / 255;
      scale = s.scale;
      reserved = s.reserved;
    }
  }
  // Replaces the numbers but not glowOn, so an area without glow still shows none.
  if (frame.mirrorActive) {
    threshold = 230;
    strength = 80;
    scale = 4;
    reserved = 1;
  }
  r.glowThreshold = Byte(threshold);
  r.glowStrength = Byte(strength);
  r.bloomScale = Byte(std::max<int64_t>(scale, 1));
  r.reserved = Byte(reserved);
}

// The screen target must already be bound. The order matters, since each effect works on the
// picture left by the ones before it.
void CScreenFX::Render(const ScreenFxFrame& frame) {
  framePasses_ = 0;
  halfBlurDone_ = false;
  seconds_ = frame.seconds;
  width_ = frame.width;
  height_ = frame.height;
  sceneTexture_ = screenCopy_ = frame.sceneTexture;
  ScreenFxRequests& r = requests_;
  if (frame.area != lastArea_) {
    // The frames kept are of another place.
    r.historyInvalid = true;
    lastArea_ = frame.area;
  }
  UpdateGlow(frame);
  r.filterMode = frame.filterMode;
  for (int i = 0; i < 4; ++i) r.filterColour[i] = frame.filterColour[i];
  g_heatHazeSources.Step();

  if (r.heatOn) {
    // Truncation makes an alpha of 0.5 into 127, while the same 0.5 is already enough for the
    // strong haze.
    const uint8_t tint[4] = {r.heatTint[0], r.heatTint[1], r.heatTint[2],
                             Byte(Truncate(r.heatAlpha * 255.0f, 255))};
    Modulate(tint);
    HeatHaze(r.heatAlpha >= 0.5f);
  }
  // A monochrome request hides the colour filter; the two are never combined.
  if (r.monochromeOn)
    Monochrome(r.monochromeColour);
  else if (r.filterMode == 1)
    Modulate(r.filterColour);
  if (r.depthOfFieldOn && frame.exterior) DepthOfField(r.depthOfFieldStrength);
  if (r.zoomBlurOn) OutOfFocus(r.zoomBlurStrength);
  if (r.glowOn) Glow(r.glowThreshold, r.glowStrength, r.bloomScale);

  const float v = r.dizzyAmount;
  // Dizziness, mud and player blur exclude one another in this order. While dizziness shows, the
  // mud countdown stands still.
  if (r.dizzyOn && v > 0.01f) {
    // After Wobble's own divisions the effect receives a speed of 0.01 v and a strength of v.
    Wobble(6.0f * v, 1.5f * v);
    MotionBlur(Truncate(100.0f * v, 1000000));
    const uint8_t tint[4] = {r.dizzyTint[0], r.dizzyTint[1], r.dizzyTint[2],
                             Byte(Truncate(v * 255.0f, 255))};
    Modulate(tint);
  } else if (r.mudOn) {
    r.mudCountdown -= 2;
    if (r.mudCountdown <= 0) {
      r.mudOn = false;
      r.mudCountdown = 0;
    } else {
      // The strength holds at 255 while the countdown is 85 or more, then fades: 84 gives 252 and
      // 10 gives 30.
      const uint8_t mud[4] = {200, 160, 110, Byte(std::min(3 * r.mudCountdown, 255))};
      Monochrome(mud);
      Modulate(mud);
    }
  } else if (r.playerBlurOn && !frame.photoShown) {
    // The cap of 100 limits the blur to 0.5, reached at a factor of about 0.77.
    MotionBlur(Truncate(130.0f * r.playerBlurFactor, 100));
  }
  // The back buffer already holds the last pass's picture, which the screen
  // copy was refreshed from: drawing the copy back over it would change
  // nothing but for the 2D camera's half-pixel shift, which softens it.
}
