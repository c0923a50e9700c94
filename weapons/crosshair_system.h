#pragma once
// The main crosshair, the two flat markers under peds and the slit sight of
// the prop the player operates. Images come from the "CrosshairButes" sets
// under "Weapons" / "Crosshairs" and the "HUDElems" dictionary.
//
// Each draw builds its vertices into the frame's batches below (which the
// tests read) and hands them to the 2D and immediate-mode 3D renderers.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/name_hash.h"
#include "app/core/vector.h"

class NiTexture;
class LaidOutButes;

struct CrosshairSprite {
  bool visible = false;
  CVector position;
  CVector normal;
  bool screenMode = false;
  bool fixedSize = false;
  bool billboard = false;
  uint8_t colour[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  uint8_t brightness = 0;
  float size = 0.0f;
  float angle = 0.0f;
  float spin = 0.0f;
  NiTexture* texture = nullptr;
};

// One drawn quad: screen corners (z 0) or world corners, with their
// texture coordinates, in the order the draw emits them.
struct CrosshairQuad {
  CVector corner[4];
  float u[4] = {}, v[4] = {};
  uint32_t argb = 0;
  const NiTexture* texture = nullptr;
  bool world = false;  // a billboard: z-test on, indexed (0, 1, 2) (0, 2, 3)
};

struct ReticleVertex {
  CVector position;
  uint32_t argb = 0;
};

constexpr int32_t kCrosshairStyleSlots = 10;
constexpr int32_t kReticleMaxVertices = 324;
// Offsets of the fields read in a "CrosshairButes" set.
namespace crosshair_butes {
constexpr uint32_t kTextureName = 24;
constexpr uint32_t kSize = 28;
constexpr uint32_t kOffTargetColour = 32;  // four 32-bit values
constexpr uint32_t kOnTargetColour = 48;
constexpr uint32_t kStyleSlot = 64;
}  // namespace crosshair_butes

struct CrosshairState {
  NiTexture* styleTextures[kCrosshairStyleSlots] = {};
  char styleMasks[kCrosshairStyleSlots][100] = {};
  int32_t styleCount = 0;
  NiTexture* markerTexture = nullptr;
  HashID reticleSocket = static_cast<HashID>(-1);
  int32_t reticleType = -1;
  bool reticleEnabled = false;
  int32_t style = 0;
  CrosshairSprite sprites[3];  // the main crosshair, marker 0, marker 1
  // This frame's batches.
  CrosshairQuad quads[3];
  int32_t quadCount = 0;
  ReticleVertex reticle[kReticleMaxVertices];
  int32_t reticleVertexCount = 0;
  uint32_t framesDrawn = 0;  // frames the main crosshair was drawn
};

class CrosshairSystem {
 public:
  static void Initialise();
  static void Shutdown();
  static void SetStyle(int32_t slot);
  static void Show(float size, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  static void ShowAt(float x, float y, float z, float size, uint8_t r, uint8_t g, uint8_t b,
                     uint8_t a);
  static void Hide();
  static void ShowMarker(int32_t marker, float x, float y, float z, float nx, float ny, float nz,
                         float spin, float size);
  static void HideMarker(int32_t marker);
  static void SetMarkerColour(int32_t marker, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                              uint8_t brightness);
  static void SetReticle(bool enabled, int32_t type, HashID socket);
  static void Draw();
  static void DrawReticle();

  // The sight of a type at a socket transform, turned half a turn about the
  // vertical through the socket; the vertex count (0 for an unknown type).
  static int32_t BuildSlitReticle(int32_t type, const CMatrix& socket, ReticleVertex* out,
                                  int32_t capacity);
  // The quad of one sprite; false when nothing is drawn (hidden, or off screen).
  static bool BuildSpriteQuad(CrosshairSprite& sprite, const NiTexture* texture,
                              CrosshairQuad& out);

  static CrosshairState& State();
  // Back to the start (the state reset, after the shut-down released the
  // textures).
  static void ResetState();
  static uint64_t HashState(uint64_t h);
};
