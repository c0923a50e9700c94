#pragma once
// What a component asks of the asset manager: the file and, per kind, what
// is wanted from it; the handler that serves a request is chosen by the
// parameters' class, and the result comes back in the same object.
#include <cstdint>

#include "engine/core/ni_av_object.h"
#include "engine/core/ni_class_record.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_memory.h"

class NiActorManager;
class NiControllerSequence;

class NiExternalAssetParams : public NiMemObject {
 public:
  static NiClassRecord ms_RTTI;
  NiExternalAssetParams() = default;
  NiExternalAssetParams(const NiExternalAssetParams&) = delete;
  NiExternalAssetParams& operator=(const NiExternalAssetParams&) = delete;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  virtual ~NiExternalAssetParams() = default;
  bool IsKindOf(const NiClassRecord* record) const { return GetClassRecord()->IsKindOf(record); }

  // A data name under the data root in the engine's standard form
  // (backslashes, none doubled, no forward slash, nothing above the root);
  // anything else is refused and the path stays as it was.
  bool SetAssetPath(const NiFixedString& path);
  NiFixedString GetAssetPath() const { return m_kAssetPath; }
  static bool IsAcceptablePath(const char* path);

 private:
  NiFixedString m_kAssetPath;
};

// One controller sequence out of a KF file.
class NiParamsKF : public NiExternalAssetParams {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  NiParamsKF();
  ~NiParamsKF() override;
  void SetSequenceIndex(uint32_t index) { m_uiSequenceIndex = index; }
  uint32_t GetSequenceIndex() const { return m_uiSequenceIndex; }
  bool SetSequence(NiControllerSequence* sequence);
  bool GetSequence(NiControllerSequence*& sequence) const;

 private:
  uint32_t m_uiSequenceIndex = 0;
  NiControllerSequence* m_pkSequence = nullptr;  // counted
};

// An actor built from a KFM file; the actor manager is not counted here:
// whoever reads it takes its reference.
class NiParamsKFM : public NiExternalAssetParams {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  explicit NiParamsKFM(bool accumulate = false) : m_bAccumulateTransforms(accumulate) {}
  void SetAccumulateTransforms(bool accumulate) { m_bAccumulateTransforms = accumulate; }
  bool GetAccumulateTransforms() const { return m_bAccumulateTransforms; }
  void SetActorManager(NiActorManager* actor) { m_pkActorManager = actor; }
  NiActorManager* GetActorManager() const { return m_pkActorManager; }

 private:
  bool m_bAccumulateTransforms;
  NiActorManager* m_pkActorManager = nullptr;
};

// The scene root of a NIF file.
class NiParamsNIF : public NiExternalAssetParams {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  void SetSceneRoot(NiAVObject* root) { m_spSceneRoot = root; }
  bool GetSceneRoot(NiAVObject*& root) const {
    if (!m_spSceneRoot) return false;
    root = m_spSceneRoot;
    return true;
  }

 private:
  NiPointer<NiAVObject> m_spSceneRoot;
};
