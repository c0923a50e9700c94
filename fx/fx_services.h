// Stands in for the effects subsystem until it is built: records each call
// from start-up, the game update, the frame and shutdown.
#pragma once
#include <cstdint>

struct RwCamera;
enum class EffectPass { k2D, k3D };

class EffectSystem {
 public:
  static void Create();
  static void Shutdown();
};

class EffectManager {
 public:
  static void Update();
  static void Reset();
  static void Render(EffectPass);
};

void LoadEffectTextures(const char*);
void DefinitionCountLoader(const char*);
void StoreLoader(const char*);
void EffectDefinitionLoader(const char*);
void FinishEffectSetup();
void LoadCollisionStepEffects(const char*);
void RenderEffectPrimitives(RwCamera*);
void ResetImpactRings();
void ResetPostProcessDefaults();
void ApplyPostProcess();
void ReleaseScreenEffects();
void PrepareScreenEffectSlots();
void CreatePostEffectTarget();
void LoadZoomMasks();
void LoadInfoMarkerTextures();
void RenderInfoMarkers();
void UpdateGlowMarkers();
void SetPostProcessZoom(int);

// The first-person zoom level the post-process effects were last given (0
// none).
int GetPostProcessZoom();
