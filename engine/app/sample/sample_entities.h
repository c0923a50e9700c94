#pragma once
// The sample's entities, built in code: a base with a transformation and
// general properties whose scene is the engine scene's model (loaded
// through the "NIF" handler), a follower that takes its place from a named
// node of that model, and one holding the demo actor (through the "KFM"
// handler). Nothing is built while the entity library is stopped.
#include <cstdint>

#include "engine/core/ni_av_object.h"
#include "engine/entity/ni_asset_handlers.h"
#include "engine/entity/ni_general_entity.h"

class NiActorManager;

class NiSampleEntities {
 public:
  static constexpr const char* kSceneAsset = "models\\demo_scene.nif";
  static constexpr const char* kActorAsset = "models\\demo_actor.kfm";
  static constexpr const char* kAttachmentPoint = "demo_mover";

  NiSampleEntities();
  ~NiSampleEntities();
  NiSampleEntities(const NiSampleEntities&) = delete;
  NiSampleEntities& operator=(const NiSampleEntities&) = delete;

  // False (logged) when an asset could not be had; what was built stays.
  bool Build();
  // The model and the actor advance to the time, then every entity updates.
  void Update(float time);

  uint32_t GetEntityCount() const;
  uint32_t GetComponentCount() const;
  void CountAssets(uint32_t& loaded, uint32_t& clones) const;
  // Where the follower stands now.
  NiPoint3 GetFollowerTranslation() const;
  uint32_t GetReportCount() const { return m_uiReports; }

 private:
  struct Reporter : NiEntityErrorReporter {
    uint32_t* count = nullptr;
    void ReportError(const NiFixedString& message, const NiFixedString& description,
                     const NiFixedString& entity, const NiFixedString& property) override;
  };

  NiDefaultAssetManager* m_pkAssets = nullptr;
  NiPointer<NiAVObject> m_spScene;
  NiPointer<NiActorManager> m_spActor;
  NiInterfacePtr<NiEntityInterface> m_aspEntities[3];
  Reporter m_kReporter;
  uint32_t m_uiReports = 0;
};
