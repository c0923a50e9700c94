#pragma once
// Blends a geometry's vertex positions from morph targets, one weight
// interpolator per target. The update only marks that a blend is due; the
// blend itself waits for the geometry to be drawn, so geometry that is
// culled is never morphed and two updates between draws blend once.
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/animation/ni_interp_controller.h"
#include "engine/animation/ni_morph_data.h"

class NiGeometry;

class NiGeomMorpherController : public NiInterpController {
  NiDeclareRTTI;

 public:
  struct InterpItem {
    NiPointer<NiInterpolator> m_spInterpolator;
    float m_fWeight = 0.0f;
  };
  enum : uint16_t { UPDATE_NORMALS_MASK = 0x0001 };
  // Weights of smaller magnitude add nothing.
  static constexpr float WEIGHT_EPSILON = 0.001f;

  NiGeomMorpherController() = default;
  explicit NiGeomMorpherController(NiMorphData* data) { SetMorphData(data, false); }
  ~NiGeomMorpherController() override;
  static NiObject* CreateObject();

  NiMorphData* GetMorphData() const { return m_spMorphData; }
  void SetMorphData(NiMorphData* data, bool refreshBound = true);
  void AllocateInterpolatorItems();
  uint16_t GetMorpherFlags() const { return m_uMorpherFlags; }
  void SetMorpherFlags(uint16_t flags) { m_uMorpherFlags = flags; }
  bool GetAlwaysUpdate() const { return m_bAlwaysUpdate; }
  void SetAlwaysUpdate(bool on) { m_bAlwaysUpdate = on; }
  bool GetNeedsBlend() const { return m_bNeedsBlend; }
  float GetWeight(uint16_t i) const { return i < m_akItems.size() ? m_akItems[i].m_fWeight : 0.0f; }
  void SetWeight(uint16_t i, float w) {
    if (i < m_akItems.size()) m_akItems[i].m_fWeight = w;
  }
  // Blends applied since construction.
  uint32_t GetBlendCount() const { return m_uiBlendCount; }

  virtual NiPoint3* GetTargetVertices() const;
  virtual void UpdateTargetBound();

  void Update(float time) override;
  void BeforeDraw() override;
  void SetTarget(NiObjectNET* target) override;
  bool IsVertexController() const override { return true; }
  bool TargetIsRequiredType() const override;

  uint16_t GetInterpolatorCount() const override;
  const char* GetInterpolatorID(uint16_t index) const override;
  uint16_t GetInterpolatorIndex(const char* id) const override;
  NiInterpolator* GetInterpolator(uint16_t index) const override;
  void SetInterpolator(NiInterpolator* interpolator, uint16_t index) override;
  void RecomputeKeyTimeRange() override;
  NiInterpolator* MakePoseInterpolator(uint16_t index) override;
  void CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t index) override;
  NiBlendInterpolator* MakeBlendInterpolator(uint16_t index, bool managerControlled,
                                             bool accumulate, float weightThreshold,
                                             uint8_t arraySize) override;
  void EnsureKeysAtRangeEnds(float start, float end) override;
  bool AcceptsInterpolator(const NiInterpolator* interpolator, uint16_t index) const override;

  NiObject* CreateClone(NiCloningContext& context) override;
  void ProcessClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;

 private:
  NiGeometry* GetGeometry() const;
  void BlendTargets();

  uint16_t m_uMorpherFlags = 0;
  NiPointer<NiMorphData> m_spMorphData;
  std::vector<InterpItem> m_akItems;
  bool m_bNeedsBlend = false;
  bool m_bAlwaysUpdate = false;
  uint32_t m_uiBlendCount = 0;
  // Streamed weights of the newest records, set once the items exist.
  std::vector<float> m_afLoadedWeights;
};
using NiGeomMorpherControllerPtr = NiPointer<NiGeomMorpherController>;

// A unit of work for a task manager. None exists here, so nothing submits
// tasks; the pool still hands them out.
class NiTask : public NiObject {
  NiDeclareRTTI;

 public:
  virtual void Execute() = 0;
  virtual bool CanExecute() { return true; }
  virtual bool Finish() { return m_uiStatus == 3 || m_uiStatus == 4; }
  uint32_t GetStatus() const { return m_uiStatus; }

 protected:
  uint32_t m_uiStatus = 0;
};

// Applies one controller's pending blend.
class NiGeomMorpherUpdateTask : public NiTask {
  NiDeclareRTTI;

 public:
  void SetController(NiGeomMorpherController* controller);
  NiGeomMorpherController* GetController() const { return m_spController; }
  void Execute() override;
  bool Finish() override;

 private:
  NiPointer<NiGeomMorpherController> m_spController;
  NiPointer<NiObjectNET> m_spTarget;
};

class NiGeomMorpherTaskPool {
 public:
  static void Create();
  static void Destroy();
  static bool Exists();
  // Null when the pool is not made.
  static NiGeomMorpherUpdateTask* Acquire();
  static void Release(NiGeomMorpherUpdateTask* task);
  static uint32_t GetFreeCount();
  static uint32_t GetGrowSize();

 private:
  void AddBlock(uint32_t count);

  std::recursive_mutex m_kLock;
  std::vector<std::vector<NiPointer<NiGeomMorpherUpdateTask>>> m_kBlocks;
  std::vector<NiGeomMorpherUpdateTask*> m_kFree;
  uint32_t m_uiGrowSize = 8;
};

// The stream loaders of the morph data and the morpher controller.
void NiRegisterMorphLoaders();
