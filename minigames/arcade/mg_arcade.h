#pragma once
// The arcade cabinets' game: a small 2D sprite engine whose games are
// written in script. One screen holds layers in creation order, each a fixed
// block of 200 sprites; the engine moves them, tests the pairs of a layer
// for overlap and calls the script back; the rules live in the scripts.
#include <cstdint>

#include "minigames/framework/high_scores.h"
#include "minigames/framework/minigame.h"
#include "render/colour_rgba.h"

class NiTexture;
struct RwRasterImage;

constexpr int32_t kArcadeSprites = 200;
constexpr int32_t kArcadeTextures = 200;
constexpr int32_t kArcadeSounds = 200;
constexpr int32_t kArcadeTexts = 32;
constexpr int32_t kArcadeKeySize = 16;
constexpr int32_t kArcadeNoiseSize = 64;

// A script function the arcade calls with numbers. The script side fills it
// and lets it go; a call whose script is gone does nothing.
struct ArcadeCallback {
  // asItsScript: the function's own script is current during the call.
  void (*call)(void* data, const float* args, int32_t count, bool asItsScript) = nullptr;
  void (*release)(void* data) = nullptr;
  void* data = nullptr;

  bool IsSet() const { return call != nullptr; }
  void Call(const float* args, int32_t count, bool asItsScript) const;
  // Lets the data go and holds nothing after.
  void Release();
};

struct MGArcadeSprite {
  float scaleX = 1.0f, scaleY = 1.0f;
  float width = 16.0f, height = 16.0f;
  float offsetX = 0.0f, offsetY = 0.0f;
  float posX = 0.0f, posY = 0.0f;
  float velX = 0.0f, velY = 0.0f;
  float accX = 0.0f, accY = 0.0f;
  // A height of 0 collides as a circle of diameter collX.
  float collX = 16.0f, collY = 0.0f;
  float rotation = 0.0f, rotSpeed = 0.0f;
  float scaleSpeedX = 0.0f, scaleSpeedY = 0.0f;
  CColourRGBA colour{128, 128, 128, 255};
  int32_t texture = -1;
  uint8_t visible = 0, flipX = 0, flipY = 0, additive = 0;
  ArcadeCallback update;
  ArcadeCallback collision;
  int32_t font = 0;
  char textKey[kArcadeKeySize] = {};
  int32_t textParamCount = 0;
  float textParams[2] = {0.0f, 0.0f};
  int8_t scoreGame = -1;
  uint8_t scorePlace = 0;
  int8_t scoreChar = -1;

  bool IsText() const { return textKey[0] != 0 || scoreGame >= 0; }
  // Size, with the offset centring it and a box collision shape of that size.
  void SetSize(float w, float h);
  void Integrate(float dt);
};

// Centre-and-shape overlap in layer units: two circles by their radii,
// anything else as two boxes (a circle as the square around it); touching
// counts. Rotation and the layer's scale play no part.
bool ArcadeSpritesOverlap(const MGArcadeSprite& a, const MGArcadeSprite& b);

struct MGArcadeLayer {
  int32_t id = 0;
  MGArcadeLayer* next = nullptr;
  MGArcadeSprite sprites[kArcadeSprites];
  int32_t count = 0;
  float scaleX = 1.0f, scaleY = 1.0f;
  float width = 640.0f, height = 480.0f;
  float offsetX = 0.0f, offsetY = 0.0f;
  float posX = 0.0f, posY = 0.0f;
  CColourRGBA colour{128, 128, 128, 255};
  int32_t texture = -1;
  ArcadeCallback update;

  ~MGArcadeLayer();
  // The next sprite made live: its index, -1 when all 200 are.
  int32_t AddSprite();
  // Sprites 0..199 (live or not); null outside.
  MGArcadeSprite* Sprite(int32_t index);
  // Motion, the overlap calls and the update calls of every live sprite,
  // then the layer's own call.
  void Update(float dt);
};

struct MGArcadeText {
  char key[kArcadeKeySize] = {};
  float x = 0.0f, y = 0.0f;
  int32_t paramCount = 0;
  float params[2] = {0.0f, 0.0f};
};

class MGArcadeScreen {
 public:
  MGArcadeScreen() = default;
  ~MGArcadeScreen();
  MGArcadeScreen(const MGArcadeScreen&) = delete;
  MGArcadeScreen& operator=(const MGArcadeScreen&) = delete;

  // The layout from the display's 2D scale: in 16:9 the 640 units fill 480
  // pixels between 80-pixel borders.
  void Layout();
  // Appends the layer (taking it) and gives it its id: 0 first, then one
  // past the largest.
  int32_t AddLayer(MGArcadeLayer* layer);
  MGArcadeLayer* FindLayer(int32_t id) const;
  int32_t LayerCount() const;
  // False (nothing queued) once this frame holds 32.
  bool QueueText(float x, float y, const char* key, float p1, float p2);
  void Update(float dt);
  void FreeLayers();

  CColourRGBA background{0, 0, 0, 255};
  CColourRGBA border{128, 128, 128, 255};
  int32_t leftBorder = -1, rightBorder = -1;
  MGArcadeLayer* layers = nullptr;
  float pixelsX = 1.0f, pixelsY = 1.0f;
  float centreX = 320.0f, centreY = 240.0f;
  float width = 640.0f, height = 480.0f;
  float left = 0.0f, top = 0.0f, right = 640.0f, bottom = 480.0f;
  ArcadeCallback update;
  int16_t font = 0;
  float fontScale = 1.0f;
  int32_t textCount = 0;
  MGArcadeText texts[kArcadeTexts];
};

// Where a layer's position lands in virtual-screen pixels and its pixels
// per layer unit, from the screen's layout.
struct ArcadeLayerFrame {
  float originX = 0.0f, originY = 0.0f;
  float pixelsX = 1.0f, pixelsY = 1.0f;
};
ArcadeLayerFrame ArcadeLayerFrameOf(const MGArcadeScreen& screen, const MGArcadeLayer& layer);

class MGArcade : public Minigame {
 public:
  MGArcade();
  ~MGArcade() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;

  // A second load lets the first set go.
  void LoadTextures(const char* name);
  int32_t GetTextureId(const char* name, const char* maskName);
  void LoadSounds(const char* name);
  int32_t GetSoundId(const char* name);
  // The table's texture, null for -1 or an index it does not hold.
  NiTexture* ArcadeTexture(int32_t index) const;
  int32_t ArcadeSoundAt(int32_t index) const;

  void ReleaseArcadeTextures();
  void ReleaseArcadeSounds();

  MGArcadeScreen screen;
  uint8_t rasterEffect = 0;
  uint8_t cancelConfirm = 0;
  int32_t arcadeTextureCount = 0;
  int32_t arcadeTextureSlot = -1;
  int32_t arcadeTextureCapacity = kArcadeTextures;
  NiTexture** arcadeTextures = nullptr;
  int32_t arcadeSoundCount = 0;
  int32_t arcadeSoundBank = 0;
  int32_t arcadeSoundCapacity = kArcadeSounds;
  int32_t* arcadeSounds = nullptr;

 private:
  void RenderScreen();
  void RenderLayer(const MGArcadeLayer& layer);
  void RenderSprite(const MGArcadeSprite& sprite, float ox, float oy, float lsx, float lsy);
  void RenderTexts();
  void RenderBorders();
  void RenderNoise();
  void FreeTablesAndRaster();

  // The manual bank held for the sound table, -1 for none.
  int32_t heldBank_ = -1;
  bool ambiencesStopped_ = false;
};

// The high-score name a score-name sprite shows (one letter of it when it
// names a letter); empty when the table has no such entry.
void ArcadeScoreNameText(const MGArcadeSprite& sprite, char16_t out[kHighScoreInitials + 1]);
// A texture-dictionary or bank name that stays inside its folder: no
// separators, drive marks or "..".
bool ArcadeAssetNameSafe(const char* name);

// The noise raster while an arcade game runs (null otherwise).
RwRasterImage* ArcadeNoiseRaster();
