#pragma once
// The answers the render layer gives the rest of the game.
#include "services/render_service.h"

class RenderProvider : public RenderService {
 public:
  // Gameplay's window glows and splash screen ask, of the immediate-mode layer:
  void DrawImmediateTriangles(const ImmediateVertex* vertices, int32_t count,
                              const uint16_t* indices, int32_t indexCount) override;
  void DrawScreenPicture(float x0, float y0, float x1, float y1, NiTexture* texture,
                         const uint8_t (&rgba)[4]) override;
  // The mission commands ask:
  void LockFps30(bool on) override;
  // The missions ask of the texture store:
  int32_t LoadMissionDictionary(const char* file) override;
  void ReleaseMissionDictionary(int32_t slot) override;
  NiTexture* FindDictionaryTexture(int32_t slot, const char* name) override;
  // The ped-state conditions ask: the named dictionary's slot holds a loaded one.
  bool TxdLoaded(HashID name) override;
  // The ped model records ask: the store's language is its variant letter, so
  // any variant of the key will do (-1 when none has it).
  bool TxdSlotAnyLanguage(HashID key, int32_t& slot) override;
  // The streamed-model conversion asks: the store's palette, which finds textures
  // in the current dictionary.
  NiTexturePalette* TexturePalette() override;
  // Builds a clump model's template from the scene's root node; simple and
  // time models keep the loader's own template.
  bool GiveModelTemplate(int32_t model, NiObject* root, int32_t category, const char* shortName,
                         bool& taken) override;
  // The immediate-mode render states ask: the application's renderer's cache.
  NiDX9RenderStateManager* RenderStateCache() override;
  bool RenderingSuppressed() override;
  void ClearDepthBuffer() override;
  // The texture store asks: the video memory the adapter reports.
  int64_t VideoMemoryBudget() override;
  // An atomic's default render callback asks: the immediate-mode depth
  // states baked into the object's geometry.
  void BakeZState(NiAVObject* object) override;
  // The world's entities ask: lamps and the penny and dollar coins are lit.
  bool IsLitModel(const CEntity* entity) override;
  void ProcessLightEffects(CEntity* entity) override;
  void SetupEntityLighting(const CVector& position) override;
  void ForgetMarkerOwner(const CEntity* entity) override;
  void RequestThrownItemMarker(int32_t model, const CVector& at) override;
  // To the application's "Lit Objects" for this frame.
  void AddLitObject(NiAVObject* object) override;
  // The world's entity drawing asks: the clump's skeleton applied.
  void ApplySkeletonToClump(RwClumpModel* clump) override;
  void BindSkinsToClump(NiAVObject* object, RwClumpModel* clump) override;
  // A level file's sky-dome line: the scene file as the next dome layer.
  void LoadSkyDome(const char* modelPath) override;
  void AddParticle(int32_t kind, const CVector& point, const CVector& velocity, float size,
                   uint32_t colour, int16_t spin, uint8_t frame) override;
  // The game clock asks: the sky's night factor follows the new time.
  void RecomputeNightFactor() override;
  float NightFactor() override;
  // The mounting conditions ask: the mirror chosen this frame.
  bool ActiveMirror(float* facing, CVector* boxMin, CVector* boxMax) override;
  // An atomic's default render callback asks: the mirror's view is being built.
  bool MirrorViewBeingBuilt() override;
  // The story's persistent entities ask: one scan, so the visible models are requested.
  void ScanWhileLoading() override;
  // The level files ask of the texture store (render_provider_textures.cpp).
  void SetImagePath(const char* path) override;
  // The level files' dictionaries, gathered into the store's level list.
  void AddTexDictionary(const char* name) override;
};
