#pragma once
// The screen post-process: full-screen passes over the drawn scene once a
// frame, after the world and before the HUD. Other code only sets requests;
// the chain decides each frame which passes run, in which order and with
// which constants: the area's glow, depth of field outdoors, tints and
// monochrome, heat shimmer, zoom blur, wobble and the accumulated motion
// blur. Per-area glow comes from "Config/effects.dat". Main thread only.
#include <cstdint>
#include <memory>
#include <string>

namespace plat::fx {
class Effect;
class StateManager;
}  // namespace plat::fx
namespace plat::gpu {
class Device;
struct Image;
}  // namespace plat::gpu
class NiRenderer;
class NiRenderedTexture;
class NiTexture;
struct RwRasterImage;
struct ScreenFxTargets;

enum ScreenFxEffect : int32_t {
  kScrFxCombine = 0,
  kScrFxGlow = 1,
  kScrFxLuminance = 2,
  kScrFxModulate = 3,
  kScrFxDepthOfField = 4,
  kScrFxHeatHaze = 5,
  kScrFxGaussianBlur = 6,
  kScrFxBloom = 7,
  kScrFxOutOfFocus = 8,
  kScrFxMotionBlur = 9,
  kScrFxMonochrome = 10,
  kScrFxWobble = 11,
  kScrFxPassThru = 12,
  kScrFxEffects = 13,
};

// The effect file names, by index.
extern const char* const kScreenFxEffectNames[kScrFxEffects];

struct AreaGlowSetting {
  bool enabled = false;
  bool raw = false;
  int32_t threshold = 0, strength = 0, scale = 0, reserved = 0;
};

// What other code asks for; the chain reads it each frame.
struct ScreenFxRequests {
  bool glowOn = true;
  uint8_t glowThreshold = 230, glowStrength = 80, bloomScale = 4, reserved = 1;
  bool depthOfFieldOn = true;
  int32_t depthOfFieldStrength = 120;
  bool playerBlurOn = false;
  float playerBlurFactor = 1.0f;
  bool zoomBlurOn = false;
  int32_t zoomBlurStrength = 0;
  bool dizzyOn = false;
  float dizzyAmount = 0.0f;
  uint8_t dizzyTint[3] = {190, 255, 210};
  bool heatOn = false;
  float heatAlpha = 1.0f;
  uint8_t heatTint[3] = {255, 130, 0};
  bool monochromeOn = false;
  uint8_t monochromeColour[4] = {255, 255, 255, 255};
  bool mudOn = false;
  int32_t mudCountdown = 0;
  int32_t filterMode = 0;
  uint8_t filterColour[4] = {255, 255, 255, 255};
  bool historyInvalid = false;
};

// What one frame's chain reads of the world around it.
struct ScreenFxFrame {
  int32_t area = 0;
  bool exterior = true;
  bool mirrorActive = false;
  bool photoShown = false;
  // The time cycle's glow threshold and strength bytes, and its filter.
  uint8_t cycleThreshold = 255, cycleStrength = 255;
  int32_t filterMode = 0;
  uint8_t filterColour[4] = {255, 255, 255, 255};
  float seconds = 0.0f;
  int32_t width = 640, height = 480;
  // The device texture of the screen copy the passes read (0: none, and
  // nothing is drawn).
  uint32_t sceneTexture = 0;
};

// One pass the chain ran: the effect, the technique (null: the default) and
// the pass's own constants: named floats, or one named four-float colour.
struct ScreenFxPass {
  int32_t effect = 0;
  const char* technique = nullptr;
  const char* names[4] = {};
  float values[4] = {};
  int32_t valueCount = 0;
  bool colour = false;
  // Textures the pass reads besides the scene (device textures, 0 none).
  const char* textureNames[2] = {};
  uint32_t textures[2] = {};
  int32_t textureCount = 0;
};

// The half-size blur's 13 sample offsets and weights (four floats each) for
// a target of w x h.
void ComputeGaussianTables(int32_t w, int32_t h, float offsets[13][4], float weights[13][4]);
// The bloom's n sample offsets (four floats each) across a quarter-size
// target of `size` texels, along x or y; n is at most kMaxBloomSamples.
constexpr int32_t kMaxBloomSamples = 64;
int32_t ComputeBloomKernel(int32_t n, int32_t size, bool horizontal, float* out);

class CScreenFX {
 public:
  static constexpr int32_t kAreas = 64;
  static constexpr int32_t kMaxFramePasses = 24;
  static constexpr uint32_t kMaxFileBytes = 1u << 16;

  // Resolves an area name to its code (-1: unknown).
  using AreaLookup = int32_t (*)(const char* name);

  // Reads the area settings text: answers the records kept. Lines that do
  // not read and areas that are not known are skipped with a log line.
  int32_t ReadAreaSettings(const char* text, uint32_t size, AreaLookup lookup);
  // The file; false (with one log line) when it cannot be read, leaving
  // every area without glow.
  bool LoadAreaSettings(const char* path, AreaLookup lookup);
  const AreaGlowSetting& Area(int32_t code) const;
  void ClearAreaSettings();

  void ResetRequests();
  ScreenFxRequests& Requests() { return requests_; }
  const ScreenFxRequests& Requests() const { return requests_; }
  // The history is also let go when a frame's area differs from the last.
  void InvalidateMotionBlurHistory() { requests_.historyInvalid = true; }

  // The effect that draws an index's passes; null: its passes draw nothing.
  void SetEffect(int32_t index, plat::fx::Effect* effect);
  plat::fx::Effect* GetEffect(int32_t index) const;
  // Loads each effect still missing from its compiled file
  // "<compiled folder>/<name>.fxb", compiled first from "<folder>/<name>.fxl"
  // (its includes from the same folder, each cut at kMaxIncludeBytes) when
  // there is none, onto the device. Nothing without the folder; an effect
  // that cannot be compiled, read or made keeps no handle, with one log
  // line. Answers the effects held.
  int32_t LoadMissingEffects(const char* folder, plat::gpu::Device* device,
                             plat::fx::StateManager* states);
  // The source compiled into its compiled file, the folder made when
  // missing; false (one log line) when it does not compile.
  bool CompileEffect(int32_t index);
  // The compiled file read into the index's effect, compiled once first
  // when missing; the old effect goes first, and stays gone on failure.
  bool LoadEffectBinary(int32_t index);
  // Every effect compiled from its source again and loaded.
  int32_t ReloadAllEffects();
  // Where compiled effects are written and read.
  void SetCompiledFolder(const char* folder) { compiledFolder_ = folder ? folder : ""; }
  const std::string& CompiledFolder() const { return compiledFolder_; }
  static constexpr const char* kCompiledFolder = "ShaderBinaries";
  // The effects read let go of their device and state manager, then go.
  void ReleaseEffects();
  static constexpr uint32_t kMaxIncludeBytes = 32767;
  static constexpr uint32_t kMaxEffectBytes = 1u << 20;

  CScreenFX();
  ~CScreenFX();
  CScreenFX(const CScreenFX&) = delete;
  CScreenFX& operator=(const CScreenFX&) = delete;

  // The passes' own targets on the device renderer, w x h the screen's:
  // the half-size texture with its group, glow A and B (quarter size) with
  // B's group, the history texture and the accumulation group over the
  // back buffer. False, with none kept, when one cannot be made. Without
  // them the passes draw into whatever is bound.
  bool CreateTargets(NiRenderer* renderer, int32_t width, int32_t height);
  // The photo's texture and group: the fraction sx x sy of w x h, each side
  // rounded up to a multiple of 8.
  bool CreatePhotoTarget(NiRenderer* renderer, int32_t width, int32_t height, float sx, float sy);
  void ReleaseTargets();
  bool HasTargets() const;
  NiRenderedTexture* PhotoTexture() const;
  // The part uvRect (u0, v0, u1, v1) of the screen copy drawn over the
  // whole photo texture; the screen target is bound again after. False
  // when there is no photo target, pass-through effect or frame.
  bool RenderSceneToPhoto(const float uvRect[4]);
  // The photo target's pixels as last drawn; false without one.
  bool ReadPhoto(plat::gpu::Image* out) const;

  // The scene's start: the zoom masks "zoommask" and "zoommask2" of the
  // "particle" dictionary, held, and the two small rasters (16 x 16 and
  // 8 x 2); no pass reads them yet. Made again at each scene, let go by
  // ReleaseSceneResources and Reset.
  void InitForScene();
  void ReleaseSceneResources();
  NiTexture* ZoomMask(int32_t i) const { return i >= 0 && i < 2 ? zoomMasks_[i] : nullptr; }
  RwRasterImage* SmallRaster(int32_t i) const { return i >= 0 && i < 2 ? rasters_[i] : nullptr; }

  // The frame's chain.
  void Render(const ScreenFxFrame& frame);

  int32_t FramePassCount() const { return framePasses_; }
  const ScreenFxPass& FramePass(int32_t i) const { return frame_[i]; }
  // Passes run and drawn since the last reset.
  uint64_t PassesRun() const { return passesRun_; }
  uint64_t PassesDrawn() const { return passesDrawn_; }

  // Back to start: requests, areas, effects and counts.
  void Reset();

 private:
  // Records the pass and draws it through its effect, when it has one.
  void RunPass(const ScreenFxPass& pass, int32_t columns = 1, int32_t rows = 1);
  void BlurScene();
  void Glow(int32_t threshold, int32_t strength, int32_t scale);
  void DepthOfField(int32_t strength);
  void OutOfFocus(int32_t strength);
  void Modulate(const uint8_t colour[4]);
  void Monochrome(const uint8_t colour[4]);
  void HeatHaze(bool strong);
  void Wobble(float a, float b);
  void MotionBlur(int32_t strength);
  void UpdateGlow(const ScreenFxFrame& frame);
  // Target steps, taken only while the targets exist and a scene texture
  // is given.
  bool Targeting() const;
  void EndTarget();
  void BindHalf();
  void BindGlowB();
  void BindAccumulation();
  void ToScreen();
  void RefreshScreen();

  AreaGlowSetting areas_[kAreas];
  ScreenFxRequests requests_;
  void ReleaseEffect(int32_t index);
  std::string SourcePath(int32_t index) const;
  std::string CompiledPath(int32_t index) const;
  plat::fx::Effect* effects_[kScrFxEffects] = {};
  std::unique_ptr<plat::fx::Effect> owned_[kScrFxEffects];
  std::string sourceFolder_;
  std::string compiledFolder_ = kCompiledFolder;
  plat::gpu::Device* device_ = nullptr;
  plat::fx::StateManager* states_ = nullptr;
  std::unique_ptr<ScreenFxTargets> targets_;
  ScreenFxPass frame_[kMaxFramePasses];
  int32_t framePasses_ = 0;
  bool halfBlurDone_ = false;
  // The part of the scene a pass's grid covers (null: all of it).
  const float* uvRect_ = nullptr;
  float seconds_ = 0.0f;
  int32_t width_ = 640, height_ = 480;
  int32_t lastArea_ = -1;
  uint32_t sceneTexture_ = 0;
  // The screen copy's device texture as the frame gave it.
  uint32_t screenCopy_ = 0;
  uint64_t passesRun_ = 0;
  uint64_t passesDrawn_ = 0;
  NiTexture* zoomMasks_[2] = {};
  RwRasterImage* rasters_[2] = {};
};

extern CScreenFX g_screenFx;
