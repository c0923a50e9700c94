#pragma once
// Turns the active shadow generators into shadow render clicks each frame:
// keeps the nearest lights active when there are more than allowed, takes
// shadow maps from the manager's pools and places one shadow camera per map.
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_shadow_manager.h"

class NiShadowGenerator;
class NiGeometry;
class NiDynamicEffect;
class NiMaterial;
class NiTexture;
class NiSpotLight;
class NiPointLight;
class NiDirectionalLight;

class NiShadowClickGenerator : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  using GeneratorList = NiShadowManager::GeneratorList;

  explicit NiShadowClickGenerator(const NiFixedString& name) : m_kName(name) {}
  const NiFixedString& GetName() const { return m_kName; }

  virtual bool GenerateRenderClicks(GeneratorList& active) = 0;
  virtual void ReorganizeActiveShadowGenerators(GeneratorList& active, GeneratorList& all) = 0;
  virtual bool PrepareSpotShadowGenerator(NiShadowGenerator* generator) = 0;
  virtual bool PreparePointShadowGenerator(NiShadowGenerator* generator) = 0;
  virtual bool PrepareDirectionalShadowGenerator(NiShadowGenerator* generator) = 0;
  // The one of the three that fits the generator's light; true for others.
  bool PrepareShadowGenerator(NiShadowGenerator* generator);
  // The same for each generator of a lit kind in order; the last one's
  // result, true when none was.
  bool PrepareShadowGenerators(const GeneratorList& generators);

  // The next click of this frame from the pool of screen-filling clicks (the
  // pool grows when it runs out): its quad draws the texture as its base map
  // with the material, into the group. The pool starts over each frame.
  NiViewRenderClick* GetScreenFillingClick(NiTexture* texture, NiRenderTargetGroup* group,
                                           NiMaterial* material);
  uint32_t GetScreenFillingClickCount() const { return uint32_t(m_kScreenFillingClicks.size()); }

 protected:
  NiFixedString m_kName;
  std::vector<NiViewRenderClickPtr> m_kScreenFillingClicks;
  uint32_t m_uiNextPooledClick = 0;
};
using NiShadowClickGeneratorPtr = NiPointer<NiShadowClickGenerator>;

class NiDefaultShadowClickGenerator : public NiShadowClickGenerator {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  NiDefaultShadowClickGenerator();

  bool GenerateRenderClicks(GeneratorList& active) override;
  void ReorganizeActiveShadowGenerators(GeneratorList& active, GeneratorList& all) override;
  bool PrepareSpotShadowGenerator(NiShadowGenerator* generator) override;
  bool PreparePointShadowGenerator(NiShadowGenerator* generator) override;
  bool PrepareDirectionalShadowGenerator(NiShadowGenerator* generator) override;

  virtual bool SetupSpotLightClicks(NiShadowGenerator* generator, NiSpotLight* light, bool update,
                                    bool addToList);
  virtual bool SetupPointLightClicks(NiShadowGenerator* generator, NiPointLight* light, bool update,
                                     bool addToList);
  virtual bool SetupDirectionalLightClicks(NiShadowGenerator* generator, NiDirectionalLight* light,
                                           bool update, bool addToList);
  virtual NiShadowMap* ObtainShadowMap(NiShadowGenerator* generator, uint32_t index, bool flag);
  virtual NiShadowMap* ObtainShadowCubeMap(NiShadowGenerator* generator, uint32_t index, bool flag);

 private:
  // Refills the view's scenes with the generator's casters; the largest
  // (distance + radius) and smallest (distance - radius) from `from`.
  bool GatherCasters(NiShadowGenerator* generator, Ni3DRenderView* view, const NiPoint3& from,
                     float& nearest, float& farthest);
  NiShadowMap* Obtain(NiShadowGenerator* generator, uint32_t index, bool flag, bool cube);
  // The light kind's caster processor on the click, which joins the frame's
  // clicks with `addToList`.
  void UseClick(NiShadowRenderClick* click, uint32_t kind, bool addToList);
  // The technique's filter and preparation for a listed map; the update
  // request is met.
  bool FinishMap(NiShadowGenerator* generator, NiShadowMap* map, bool addToList);

  std::vector<float> m_kDistances;
  std::vector<NiShadowGenerator*> m_kGenerators;
  GeneratorList m_kAll;
  std::vector<NiShadowGenerator*> m_kWalk;
  std::vector<NiGeometry*> m_kCasters;
  std::unordered_map<const NiDynamicEffect*, float> m_kDirectionKeys;
};
