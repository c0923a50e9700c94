// Stands in for the render camera until it is built: keeps its size, clip
// planes, fog distance, projection and whether it is rendering; records its
// creation, destruction, rendering and near-plane changes.
#pragma once
#include <cstdint>

struct RwCamera {
  int32_t width = 0;
  int32_t height = 0;
  float farClip = 0.0f;
  float nearClip = 0.0f;
  float fogDistance = 0.0f;
  float tanHalfAngle = 0.0f;
  float aspect = 0.0f;
  uint8_t rendering = 0;

  static bool BeginRendering(RwCamera* camera);
  static void EndRendering(RwCamera* camera);
  static void SetNearClipPlane(RwCamera* camera, float distance);
};

// The main camera, created by the once-only initialisation.
extern RwCamera* g_pMainCamera;
RwCamera* CreateMainCamera(int width, int height, bool withDepth);
void DestroyCamera(RwCamera* camera);
