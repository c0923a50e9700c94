#pragma once
// Nodes that change how a subtree is updated and culled: the switch node
// shows one child chosen by index (and may skip updating the others, bringing
// a child up to date once it is shown), the sort-adjust node marks the
// geometry culled below it as not to be sorted.
#include <cstdint>
#include <vector>

#include "engine/core/ni_node.h"

class NiSwitchNode : public NiNode {
  NiDeclareRTTI;

 public:
  enum : uint16_t {
    UPDATE_ONLY_ACTIVE = 0x0001,
    UPDATE_CONTROLLERS = 0x0002,  // the argument of the last downward pass
  };

  NiSwitchNode();
  static NiObject* CreateObject() { return new NiSwitchNode; }

  int32_t GetIndex() const { return m_iIndex; }
  void SetIndex(int32_t index) { m_iIndex = index; }
  NiAVObject* GetActiveChild() const { return m_iIndex < 0 ? nullptr : GetAt(uint32_t(m_iIndex)); }
  bool GetUpdateOnlyActiveChild() const { return (m_usSwitchFlags & UPDATE_ONLY_ACTIVE) != 0; }
  void SetUpdateOnlyActiveChild(bool on) { SetSwitchBit(UPDATE_ONLY_ACTIVE, on); }
  uint16_t GetSwitchFlags() const { return m_usSwitchFlags; }
  float GetLastUpdateTime() const { return m_fSavedTime; }
  uint32_t GetUpdateCounter() const { return m_uiRevID; }
  // The counter value at which child i was last updated (0 for none).
  uint32_t GetChildStamp(uint32_t i) const {
    return i < m_kChildRevID.size() ? m_kChildRevID[i] : 0;
  }
  // Runs child i's downward pass at the last update time when its stamp is
  // stale; true when it did.
  bool BringChildUpToDate(uint32_t i);

  void UpdateControllers(float time) override;
  void UpdateNodeBound() override;
  void UpdateDownwardPass(float time, bool updateControllers) override;
  void UpdateSelectedDownwardPass(float time) override;
  void UpdateRigidDownwardPass(float time) override;
  void UpdateWorldBound() override;
  void OnVisible(NiCullingProcess& process) override;
  void AttachChild(NiAVObject* child, bool firstFreeSlot = false) override;
  NiAVObjectPtr DetachChild(NiAVObject* child) override;
  NiAVObjectPtr DetachChildAt(uint32_t index) override;
  NiAVObjectPtr SetAt(uint32_t index, NiAVObject* child) override;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  void CopyMembers(NiSwitchNode* clone, NiCloningContext& context);
  void SetSwitchBit(uint16_t bit, bool on) {
    m_usSwitchFlags = on ? uint16_t(m_usSwitchFlags | bit) : uint16_t(m_usSwitchFlags & ~bit);
  }
  void SetChildStamp(uint32_t i, uint32_t stamp);
  // The selective passes; `rigid` gives the active child the rigid pass.
  void UpdateSelectedActive(float time, bool rigid);
  void ForgetStamp(uint32_t i);
  // An index naming no child any more becomes -1.
  void DropStaleIndex();

  uint16_t m_usSwitchFlags = UPDATE_ONLY_ACTIVE | UPDATE_CONTROLLERS;
  int32_t m_iIndex = -1;
  float m_fSavedTime = 0.0f;
  uint32_t m_uiRevID = 1;
  std::vector<uint32_t> m_kChildRevID;
};
using NiSwitchNodePtr = NiPointer<NiSwitchNode>;

class NiSortAdjustNode : public NiNode {
  NiDeclareRTTI;

 public:
  enum SortingMode : int32_t { SORTING_INHERIT = 0, SORTING_OFF = 1 };

  NiSortAdjustNode() = default;
  static NiObject* CreateObject() { return new NiSortAdjustNode; }

  int32_t GetSortingMode() const { return m_eSortingMode; }
  void SetSortingMode(int32_t mode) { m_eSortingMode = mode; }

  void OnVisible(NiCullingProcess& process) override;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;

 private:
  int32_t m_eSortingMode = SORTING_INHERIT;
};
using NiSortAdjustNodePtr = NiPointer<NiSortAdjustNode>;
