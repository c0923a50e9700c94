// Stands in for the effects not split into classes yet (effect definitions,
// impact rings, post-process, markers) until they are built: records each call
// from start-up, the game update, the frame and shutdown, and keeps the
// post-process zoom.
#pragma once
#include <cstdint>

struct RwCamera;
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
