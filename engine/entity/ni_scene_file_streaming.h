#pragma once
// Scene-file formats: a list of scenes a caller fills before saving or
// takes after loading, and the reporter problems go to.
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"
#include "engine/entity/ni_scene.h"

class NiSceneFileStreaming : public NiRefObject {
 public:
  ~NiSceneFileStreaming() override { RemoveAllScenes(); }

  virtual bool Load(const char* fileName) = 0;
  virtual bool Save(const char* fileName) = 0;
  virtual NiFixedString GetFormat() = 0;
  virtual NiFixedString GetFileDescription() = 0;

  void InsertScene(NiScene* scene) { m_kScenes.emplace_back(scene); }
  uint32_t GetSceneCount() const { return uint32_t(m_kScenes.size()); }
  NiScene* GetSceneAt(uint32_t index) const { return m_kScenes[index]; }
  void RemoveAllScenes() { m_kScenes.clear(); }
  // Not owned; null drops the reports.
  void SetErrorReporter(NiEntityErrorReporter* errors) { m_pkErrors = errors; }
  NiEntityErrorReporter* GetErrorReporter() const { return m_pkErrors; }
  void ReportError(const NiFixedString& message, const NiFixedString& context,
                   const NiFixedString& objectName, const NiFixedString& propertyName);

 private:
  std::vector<NiScenePtr> m_kScenes;
  NiEntityErrorReporter* m_pkErrors = nullptr;
};
