/*
 * Passes the name of each call to plat::RecordCall and ignores the paths and the camera it is
 * given, so nothing is loaded or drawn here; the one value kept is the zoom, which goes from
 * SetPostProcessZoom through g_zoom to GetPostProcessZoom.
 */
#include "fx/fx_services.h"

#include "platform/call_record.h"

namespace {
int g_zoom = 0;
}
int GetPostProcessZoom() { return g_zoom; }

void LoadEffectTextures(const char*) { plat::RecordCall("LoadEffectTextures"); }
void DefinitionCountLoader(const char*) { plat::RecordCall("DefinitionCountLoader"); }
void StoreLoader(const char*) { plat::RecordCall("StoreLoader"); }
void EffectDefinitionLoader(const char*) { plat::RecordCall("EffectDefinitionLoader"); }
void FinishEffectSetup() { plat::RecordCall("FinishEffectSetup"); }
void LoadCollisionStepEffects(const char*) { plat::RecordCall("LoadCollisionStepEffects"); }
void RenderEffectPrimitives(RwCamera*) { plat::RecordCall("RenderEffectPrimitives"); }
void ResetImpactRings() { plat::RecordCall("ResetImpactRings"); }
void ResetPostProcessDefaults() { plat::RecordCall("ResetPostProcessDefaults"); }
void ApplyPostProcess() { plat::RecordCall("ApplyPostProcess"); }
void ReleaseScreenEffects() { plat::RecordCall("ReleaseScreenEffects"); }
void PrepareScreenEffectSlots() { plat::RecordCall("PrepareScreenEffectSlots"); }
void CreatePostEffectTarget() { plat::RecordCall("CreatePostEffectTarget"); }
void LoadZoomMasks() { plat::RecordCall("LoadZoomMasks"); }
void LoadInfoMarkerTextures() { plat::RecordCall("LoadInfoMarkerTextures"); }
void RenderInfoMarkers() { plat::RecordCall("RenderInfoMarkers"); }
void UpdateGlowMarkers() { plat::RecordCall("UpdateGlowMarkers"); }
void SetPostProcessZoom(int level) {
  plat::RecordCall("SetPostProcessZoom");
  // Negative levels are stored as 0, so a reader never has to handle them: -2 reads back as 0 and
  // 3 as 3.
  g_zoom = level > 0 ? level : 0;
}
