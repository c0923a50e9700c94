#pragma once
// Projected shadows: a rectangle laid flat at a position (a vehicle's dark
// blob, a lamp's light pool) is clipped against the collision triangles of
// the buildings below it into polygons, kept while its owner moves less
// than a tolerance, and drawn every frame just above the surfaces as one
// textured batch per blend type and texture. Fixed pools: 20 shadows,
// 380 polygons; nothing is allocated per frame.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CSector;
class NiTexture;
struct PtrNode;

class CShadows {
 public:
  static constexpr int32_t kShadowSlots = 20;
  static constexpr int32_t kPolygonPool = 380;
  static constexpr int32_t kPolygonVertices = 7;
  static constexpr int32_t kFanIndices = 24;
  // Blend types: 1 alpha-blended, 2 additive, 3 darkening.
  static constexpr uint8_t kTypeAlpha = 1;
  static constexpr uint8_t kTypeAdditive = 2;
  static constexpr uint8_t kTypeDarken = 3;

  struct Polygon {
    CVector vertices[kPolygonVertices];
    Polygon* next = nullptr;
    uint16_t count = 0;
    uint8_t u[kPolygonVertices] = {};
    uint8_t v[kPolygonVertices] = {};
  };
  struct Shadow {
    uintptr_t id = 0;
    Polygon* polygons = nullptr;
    uint32_t storedMs = 0;
    CVector position;
    float frontX = 0.0f, frontY = 0.0f;
    float sideX = 0.0f, sideY = 0.0f;
    float depth = 0.0f;
    float textureScale = 1.0f;
    NiTexture* texture = nullptr;
    int16_t intensity = 0;
    uint8_t type = 0;
    uint8_t red = 0, green = 0, blue = 0;
    bool refreshed = false;
    bool drawn = false;
    bool keepFiveSeconds = false;
  };
  // What the clipping of one shadow reads.
  struct Params {
    CVector position;
    float frontX, frontY, sideX, sideY;
    float depth;
    float textureScale;
    float minX, maxX, minY, maxY;
  };

  // Looks up the textures in the "particle" dictionary (none missing is
  // fatal: a shadow without one draws untextured), fills the fan indices,
  // frees every slot and threads the polygon pool.
  static void Init();
  // Gives back the look-ups' references; the game calls it as it shuts down.
  static void ReleaseTextures();
  // The vehicles' entry: within 27 units of the camera and in view.
  static void StoreShadowForVehicle(const CEntity* vehicle, int32_t index, NiTexture* texture,
                                    const CVector& position, float frontX, float frontY,
                                    float sideX, float sideY, uint8_t red, uint8_t green,
                                    uint8_t blue);
  // False when the shadow has no polygons.
  static bool StoreProjectedShadow(uintptr_t id, uint8_t type, NiTexture* texture,
                                   const CVector& position, float frontX, float frontY, float sideX,
                                   float sideY, int16_t intensity, uint8_t red, uint8_t green,
                                   uint8_t blue, float depth, float textureScale,
                                   float drawDistance, bool keepFiveSeconds, float moveTolerance);
  static void GeneratePolygons(int32_t slot);
  static void CastOnSectorList(PtrNode* list, const Params& params, Polygon** out);
  static void CastOnEntity(CEntity* entity, const Params& params, Polygon** out);
  static void FreePolygons(int32_t slot);
  // Once a frame: shadows not stored again this frame go (a kept one 5 s
  // after its last store).
  static void UpdateProjectedShadows();
  // Asks the vehicle service for each vehicle's body shadow and stores it.
  static void StoreVehicleShadows();
  static void RenderProjectedShadows();

  static const Shadow& GetShadow(int32_t slot);
  static int32_t FreePolygonCount();
  static int32_t PolygonCount(int32_t slot);
  // Clippings run since the reset (a polygon set built anew).
  static uint32_t GetGenerations();
  static NiTexture* VehicleTexture();
  static NiTexture* HeadlightTexture();
  // Shadows drawn by the last render.
  static int32_t GetLastDrawn();
  static void Reset();
};
