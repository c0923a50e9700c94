#pragma once
// Levels of detail of a skinned character, switched on its root node: each
// level stops the bones of the groups below it from being animated and
// updated, and shows only its own shapes, each with the skin instance that
// fits the remaining bones.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/ni_time_controller.h"

class NiAVObject;
class NiGeometry;
class NiSkinInstance;

// The level every bone LOD controller is moved to on its update; -1 = none.
int32_t NiGetBoneLODGlobalLevel();
void NiSetBoneLODGlobalLevel(int32_t level);

class NiBoneLODController : public NiTimeController {
  NiDeclareRTTI;

 public:
  struct SkinShape {
    NiGeometry* m_pkShape = nullptr;  // the scene graph holds it
    NiPointer<NiSkinInstance> m_spSkinInstance;
  };
  // Null entries are groups a caller left empty; loading makes every entry.
  using NodeGroup = std::unique_ptr<std::vector<NiAVObject*>>;
  using ShapeGroup = std::unique_ptr<std::vector<SkinShape>>;

  NiBoneLODController() = default;
  ~NiBoneLODController() override;
  static NiObject* CreateObject();

  int32_t GetLOD() const { return m_iLOD; }
  uint32_t GetNumberOfLODs() const { return m_uiNumLODs; }
  void SetNumberOfLODs(uint32_t count) { m_uiNumLODs = count; }
  // False, with nothing changed, for an unchanged or out-of-range level.
  bool SetLOD(int32_t level);

  // Building: group k's bones and shapes; the shape list names every shape
  // the controller hides and shows.
  void AddBone(uint32_t group, NiAVObject* bone);
  void AddSkinShape(uint32_t group, NiGeometry* shape, NiSkinInstance* skin);
  void AddShape(NiGeometry* shape) { m_kShapes.push_back(shape); }
  const std::vector<NodeGroup>& GetNodeGroups() const { return m_kNodeGroups; }
  const std::vector<ShapeGroup>& GetSkinShapeGroups() const { return m_kSkinShapeGroups; }
  const std::vector<NiGeometry*>& GetShapes() const { return m_kShapes; }
  void ClearGroups();

  // Applies the process-wide level; the time is not used.
  void Update(float time) override;
  bool TargetIsRequiredType() const override;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void PostLinkFromStream(NiStream& stream) override;
  void ForgetUncountedLink(const NiObject* gone) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void ProcessClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // Sets the level again from scratch, after loading or cloning.
  void ReapplyLOD();

  int32_t m_iLOD = -1;
  uint32_t m_uiNumLODs = 0;
  std::vector<NodeGroup> m_kNodeGroups;
  std::vector<ShapeGroup> m_kSkinShapeGroups;
  std::vector<NiGeometry*> m_kShapes;
  // Set while comparing, so a bone whose subtree holds this controller does
  // not bring the comparison back here.
  mutable bool m_bComparing = false;
};

void NiRegisterBoneLODControllerLoader();
