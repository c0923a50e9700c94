#pragma once
// Accumulators that hold geometry back and draw it farthest first: the
// back-to-front accumulator sorts everything it is given; the alpha
// accumulator draws opaque geometry at once and sorts only the blended.
#include <cstdint>
#include <vector>

#include "engine/core/ni_culling_process.h"

// The least form the alpha accumulator needs of its parent: the held list,
// the depth sort and the drawing at finish.
class NiBackToFrontAccumulator : public NiAccumulator {
  NiDeclareRTTI;

 public:
  NiBackToFrontAccumulator() = default;
  ~NiBackToFrontAccumulator() override;

  void RegisterObjectArray(NiVisibleArray& array) override;
  void FinishAccumulating() override;
  // Fills the sort arrays from the held list and orders them by depth.
  virtual void Sort();

  uint32_t GetHeldCount() const { return uint32_t(m_kItems.size()); }
  uint32_t GetSortedCount() const { return m_iNumItems; }
  uint32_t GetMaxItems() const { return m_iMaxItems; }
  NiGeometry* GetSortedObject(uint32_t i) const {
    return i < m_iNumItems ? m_ppkItems[i] : nullptr;
  }
  float GetSortedDepth(uint32_t i) const { return i < m_iNumItems ? m_pfDepths[i] : 0.0f; }

 protected:
  void CopyMembers(NiBackToFrontAccumulator* clone, NiCloningContext& context);
  // Holds the geometry at the front of the list.
  void Hold(NiGeometry& geometry) { m_kItems.push_back(&geometry); }
  virtual float Depth(const NiGeometry& geometry) const;

  // Registration order; the list's front is the last one held.
  std::vector<NiGeometry*> m_kItems;
  uint32_t m_iNumItems = 0;
  uint32_t m_iMaxItems = 0;
  NiGeometry** m_ppkItems = nullptr;
  float* m_pfDepths = nullptr;
};

class NiAlphaAccumulator : public NiBackToFrontAccumulator {
  NiDeclareRTTI;

 public:
  NiAlphaAccumulator() = default;
  static NiObject* CreateObject() { return new NiAlphaAccumulator; }

  bool GetObserveNoSortHint() const { return m_bObserveNoSortHint; }
  void SetObserveNoSortHint(bool on) { m_bObserveNoSortHint = on; }
  bool GetSortByClosestPoint() const { return m_bSortByClosestPoint; }
  void SetSortByClosestPoint(bool on) { m_bSortByClosestPoint = on; }

  void RegisterObjectArray(NiVisibleArray& array) override;
  NiObject* CreateClone(NiCloningContext& context) override;

 protected:
  float Depth(const NiGeometry& geometry) const override;

 private:
  bool m_bObserveNoSortHint = true;
  bool m_bSortByClosestPoint = false;
};
using NiAlphaAccumulatorPtr = NiPointer<NiAlphaAccumulator>;
