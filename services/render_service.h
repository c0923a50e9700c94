#pragma once
// What the rest of the game asks of the game's render layer and its render objects (`render/`,
// `render/objects`). Its provider: render/render_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class NiAVObject;
class NiDX9RenderStateManager;
class RwClumpModel;

// A vertex of gameplay's immediate-mode geometry (the window glows): position, colour (alpha on
// the immediate layer's 0..128 scale is opaque at 128) and texture coordinates.
struct ImmediateVertex {
  float x = 0, y = 0, z = 0;
  uint8_t r = 0, g = 0, b = 0, a = 0;
  float u = 0, v = 0;
};

class RenderService {
 public:
  virtual ~RenderService() = default;

  // Gameplay's glows and screen pictures ask, of the immediate-mode layer (the render states and
  // the raster are set through the render objects first):
  // One indexed triangle list drawn at once.
  virtual void DrawImmediateTriangles(const ImmediateVertex* /*vertices*/, int32_t /*count*/,
                                      const uint16_t* /*indices*/, int32_t /*indexCount*/) {}
  // A textured box on the 640 x 480 virtual screen, texture coordinates (0, 0) to (1, 1).
  virtual void DrawScreenPicture(float /*x0*/, float /*y0*/, float /*x1*/, float /*y1*/,
                                 NiTexture* /*texture*/, const uint8_t (&/*rgba*/)[4]) {}

  // The ped-state conditions ask: the dictionary's slot exists, is in use and holds a loaded
  // dictionary.
  virtual bool TxdLoaded(HashID /*name*/) { return false; }

  // The mounting conditions ask: the active mirror (false for none), its facing value and box.
  virtual bool ActiveMirror(float* /*facing*/, CVector* /*boxMin*/, CVector* /*boxMax*/) {
    return false;
  }
  // The story's persistent entities ask:
  // One visibility scan with the loading flag set, so the visible models are
  // requested.
  virtual void ScanWhileLoading() {}
  // The world's entities ask:
  // Whether an entity's model is lit (lamps, coins, lit objects beyond projectiles).
  virtual bool IsLitModel(const CEntity* /*entity*/) { return false; }
  // Each drawn entity's pre-render step: its model's light effects register their coronas and
  // point lights.
  virtual void ProcessLightEffects(CEntity* /*entity*/) {}
  // A ped's, vehicle's or weapon's lighting set-up just before it draws: the frame's point
  // lights that reach the place.
  virtual void SetupEntityLighting(const CVector& /*position*/) {}
  // The first-person weapon pass asks: whether drawing is switched off this frame, and the
  // depth buffer cleared for a pass drawn over the world.
  virtual bool RenderingSuppressed() { return false; }
  virtual void ClearDepthBuffer() {}
  // A ped goes: the world markers that follow it let it go.
  virtual void ForgetMarkerOwner(const CEntity* /*entity*/) {}
  // A thrown item lying at rest asks for its marker this frame.
  virtual void RequestThrownItemMarker(int32_t /*model*/, const CVector& /*at*/) {}

  // The rides ask:
  // Lights the coaster's atomics from its animated model's root (unanswered, it keeps the
  // lighting it set up).
  virtual void LightCoaster(CEntity* /*coaster*/) {}

  // Prop-anims ask of the screen effects:
  virtual void UpdateDormTVScreen(CPropAnim* /*prop*/) {}

  // The ped model records ask of the texture store:
  // The dictionary slot with that name key in any language; false: unknown (the record keeps
  // its own).
  virtual bool TxdSlotAnyLanguage(HashID /*key*/, int32_t& /*slot*/) { return false; }

  // The streamed-model conversion asks:
  // The current dictionary's texture palette; null: the scene reader keeps its own.
  virtual NiTexturePalette* TexturePalette() { return nullptr; }
  // Builds the template from the scene's root node (null: from nothing) and gives it to the model
  // record: whether the model took it in `taken`; false while no one builds templates (the record
  // gets an empty one, as streaming gives).
  virtual bool GiveModelTemplate(int32_t /*model*/, NiObject* /*root*/, int32_t /*category*/,
                                 const char* /*shortName*/, bool& /*taken*/) {
    return false;
  }

  // A level file asks of the texture store and the sky:
  // The image path the level's dictionaries are read from.
  virtual void SetImagePath(const char* /*path*/) {}
  // A dictionary file loaded with its textures added to the level's list.
  virtual void AddTexDictionary(const char* /*name*/) {}
  virtual void LoadSkyDome(const char* /*modelPath*/) {}

  // Vehicles and the weather ask: one particle of the older particle system, of a kind of
  // PARTICLE.CFG, coloured 0xRRGGBBAA (alpha 0: the kind's colour).
  virtual void AddParticle(int32_t /*kind*/, const CVector& /*point*/, const CVector& /*velocity*/,
                           float /*size*/, uint32_t /*colour*/, int16_t /*spin*/,
                           uint8_t /*frame*/) {}

  // The immediate-mode render states ask: the renderer's state cache the
  // device states go through (none without a device renderer).
  virtual NiDX9RenderStateManager* RenderStateCache() { return nullptr; }

  // The texture store asks:
  // Video memory the renderer may use, in bytes (unlimited while no one says).
  virtual int64_t VideoMemoryBudget() { return INT32_MAX; }

  // The game clock asks:
  // The sky's night factor follows the new time.
  virtual void RecomputeNightFactor() {}
  // The tags on props ask: 1 at night, 0 by day, ramping at dusk and dawn.
  virtual float NightFactor() { return 0.0f; }

  // The mission commands ask:
  // Locks the frame pacing to 30 frames a second, or frees it.
  virtual void LockFps30(bool /*on*/) {}

  // The missions ask of the texture store:
  // A mission's texture dictionary by file, its slot named by the file's base name and holding
  // one reference while the mission keeps it; -1 when it is not loaded.
  virtual int32_t LoadMissionDictionary(const char* /*file*/) { return -1; }
  virtual void ReleaseMissionDictionary(int32_t /*slot*/) {}
  // A texture of a dictionary slot by name; null when absent.
  virtual NiTexture* FindDictionaryTexture(int32_t /*slot*/, const char* /*name*/) {
    return nullptr;
  }

  // An atomic's default render callback asks the application and its render states:
  // Bakes the immediate-mode z states into the object's geometry.
  virtual void BakeZState(NiAVObject* /*object*/) {}
  // Hands the object to the lit-object scene root for this frame.
  virtual void AddLitObject(NiAVObject* /*object*/) {}
  // True while the mirror's view is being built.
  virtual bool MirrorViewBeingBuilt() { return false; }

  // The world's entity drawing asks, before a clump is drawn: its skeleton's
  // joints into its skinned geometry's bone palettes and its object.
  virtual void ApplySkeletonToClump(RwClumpModel* /*clump*/) {}
  // The clothing builder asks, as it dresses a live model: the skinned
  // geometry below `object` maps its bones by name onto the clump's skeleton.
  virtual void BindSkinsToClump(NiAVObject* /*object*/, RwClumpModel* /*clump*/) {}
};

namespace svc {
inline RenderService& Render() { return ServiceSlot<RenderService>::Get(); }
}  // namespace svc
