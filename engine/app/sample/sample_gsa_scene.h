#pragma once
// The sample's scene file of entities: the demo tree's GSA file loaded
// through the entity library's "GSA" format, its entities updated each
// frame, and a render click that draws them through the file's own camera
// entity over the whole window.
#include <cstdint>
#include <vector>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_render_frame.h"
#include "engine/entity/ni_asset_handlers.h"
#include "engine/entity/ni_scene.h"

class NiSampleGsaScene {
 public:
  static constexpr const char* kFile = "scenes\\demo.gsa";

  NiSampleGsaScene();
  ~NiSampleGsaScene();
  NiSampleGsaScene(const NiSampleGsaScene&) = delete;
  NiSampleGsaScene& operator=(const NiSampleGsaScene&) = delete;

  // False (the reader has reported why) when the file does not load.
  bool Load();
  void Update(float time);
  uint32_t GetEntityCount() const;
  uint32_t GetComponentCount() const;
  uint32_t GetSelectionSetCount() const;
  uint32_t GetReportCount() const { return m_uiReports; }
  // The first entity whose scene root is a camera; null before loading.
  NiCamera* GetCamera() const;
  // Where an entity of the file stands (by name), or false.
  bool GetTranslation(const char* entity, NiPoint3& at) const;
  // Every entity's visible objects, seen through the camera entity.
  void GatherVisible(NiCullingProcess& culler);
  // Clears the window and draws the entities; null before loading.
  NiRenderClick* GetRenderClick() const { return m_spClick; }

 private:
  struct Reporter : NiEntityErrorReporter {
    uint32_t* count = nullptr;
    void ReportError(const NiFixedString& message, const NiFixedString& description,
                     const NiFixedString& entity, const NiFixedString& property) override;
  };

  NiDefaultAssetManager* m_pkAssets = nullptr;
  std::vector<NiScenePtr> m_kScenes;
  NiPointer<NiRenderClick> m_spClick;
  NiPointer<NiRenderView> m_spView;
  Reporter m_kReporter;
  uint32_t m_uiReports = 0;
};
