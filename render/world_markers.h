#pragma once
// What game code marks in the world, asked again every frame: floating
// pointers over targets and pickups, flat icons on the ground, and small
// flickering arrows or boxes drawn through the Im3D scratch batch. A marker
// not asked for in a frame is released at the next draw.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"

class CEntity;
class NiTexture;
class RwClumpModel;
class RwMeshInstance;

struct CWorldMarker {
  CMatrix matrix;
  uint8_t kind = 255;  // 1-18; 255 free
  uint8_t requested = 0;
  uint8_t needsGround = 0;
  int32_t blip = -1;
  uint8_t colour[4] = {0, 0, 0, 0};
  uint32_t startTime = 0;
  float size = 0.0f;
  float distance = 0.0f;  // to the player in the ground plane, at the last request
  int8_t display = -1;    // -1: no blip
  CVector requestedPosition, requestedDirection;
  int16_t tag = -1;
  CEntity* owner = nullptr;
  RwMeshInstance* pointer = nullptr;
};

struct CGroundIcon {
  CMatrix matrix;
  uint8_t colour[4] = {0, 0, 0, 0};
  NiTexture* texture = nullptr;
  float scale = 1.0f;
  float range = 0.0f;
  RwMeshInstance* instance = nullptr;
};

struct MarkerArrow {
  CVector position;
  CVector axes[3];
  float distance = 0.0f;                 // to the camera, set when queued
  uint8_t kind = 0;                      // 1-3 hexagons, 4-11 boxes, 12 a hexagon facing the camera
  uint8_t red = 0, green = 0, blue = 0;  // kind 12's colour
};

class CWorldMarkers {
 public:
  static constexpr int32_t kMarkerCapacity = 35;
  static constexpr int32_t kGroundIconCapacity = 32;
  static constexpr int32_t kIconTextures = 23;
  static constexpr int32_t kArrowCapacity = 32;
  static constexpr float kArrowRange = 60.0f;

  // Every entry free; the pointer, pickup and ground-icon models (once) and
  // the icon textures; the ground icon table emptied.
  static void Init();
  // The entries, models, icon instances and textures given back.
  static void Shutdown();
  static void ShutdownForRestart() { Shutdown(); }

  // The entry that marks the place (or the owner) this frame; none when all
  // 35 are asked for already.
  static CWorldMarker* RequestMarker(uint8_t kind, int8_t display, uint8_t blipFlag,
                                     const CVector& position, float size, const CVector& direction,
                                     int16_t tag, uint8_t red, uint8_t green, uint8_t blue,
                                     CEntity* owner, bool followOwner, int32_t blipColour);
  // A small pointer over a pickup: yellow with no blip for the player's own, else blue with one.
  static CWorldMarker* RequestPickupMarker(const CVector& position, bool ownerIsPlayer,
                                           CEntity* owner);
  // A thrown item lying at rest, this frame: yellow for the bag, blue for the paper roll, no
  // blip; none for any other model.
  static CWorldMarker* RequestThrownItemMarker(int32_t model, const CVector& position);
  static void ForgetEntity(const CEntity* entity);
  // Within 150 in the ground plane of the player (or the player's vehicle).
  static bool IsNearPlayer(const CVector& point);
  static const CWorldMarker& Entry(int32_t i) { return ms_aMarkers[i]; }
  static int32_t MarkersDrawn() { return ms_iMarkersDrawn; }

  // Queues a ground icon; false when 32 are queued.
  static bool QueueGroundIcon(const CMatrix& matrix, const uint8_t rgba[4], NiTexture* texture,
                              float scale, float range);
  // Draws the queued icons within their range and empties the table.
  static void RenderGroundIcons();
  static int32_t GetGroundIconCount() { return ms_iGroundIcons; }
  static NiTexture* IconTexture(int32_t i) {
    return i >= 0 && i < kIconTextures ? ms_apIconTextures[i] : nullptr;
  }

  // Queues an arrow within 60 of the camera while fewer than 32 are queued.
  static bool AddArrow(const MarkerArrow& arrow);
  // Draws the queued arrows (emptying the queue), then, unless arrowsOnly,
  // the markers asked for this frame; the others are released.
  static void Render(bool arrowsOnly);
  static int32_t GetArrowCount();
  // The arrow queue emptied, then as Init (game start and restart).
  static void Reset();

 private:
  static void Release(CWorldMarker& marker);
  static void DrawMarker(CWorldMarker& marker);
  static void DrawPointer(CWorldMarker& marker);

  static CWorldMarker ms_aMarkers[kMarkerCapacity];
  static CGroundIcon ms_aGroundIcons[kGroundIconCapacity];
  static int32_t ms_iGroundIcons;
  static NiTexture* ms_apIconTextures[kIconTextures];
  static RwClumpModel* ms_pPointerModel;
  static RwClumpModel* ms_pPickupModel;
  static RwClumpModel* ms_pGlowBeamModel;
  static int32_t ms_iMarkersDrawn;
};
