#pragma once
// Accumulators that hold geometry back and draw it farthest first: the
// back-to-front accumulator sorts everything it is given; the alpha
// accumulator draws opaque geometry at once and sorts only the blended.
#include <cstdint>
#include <vector>

#include "engine/core/ni_culling_process.h"

// Sorts everything registered by depth along the view direction and draws
// it farthest first when the pass finishes. The sort arrays keep their
// largest size, so a steady scene allocates nothing per pass.
class NiBackToFrontAccumulator : public NiAccumulator {
  NiDeclareRTTI;

 public:
  NiBackToFrontAccumulator() = default;
  ~NiBackToFrontAccumulator() override;
  NiBackToFrontAccumulator(const NiBackToFrontAccumulator&) = delete;
  NiBackToFrontAccumulator& operator=(const NiBackToFrontAccumulator&) = delete;

  // Appends the array's objects to the end of the held list.
  void RegisterObjectArray(NiVisibleArray& array) override;
  void FinishAccumulating() override;
  NiObject* CreateClone(NiCloningContext& context) override;
  // Fills the sort arrays from the held list and orders them by depth.
  virtual void Sort();

  // Sorts depths ascending over [low, high], moving the objects with them:
  // a median-of-three quicksort that recurses left and loops right.
  static void SortByDepth(NiGeometry** items, float* depths, int32_t low, int32_t high);

  uint32_t GetHeldCount() const { return uint32_t(m_kFront.size() + m_kItems.size()); }
  uint32_t GetSortedCount() const { return m_iNumItems; }
  uint32_t GetMaxItems() const { return m_iMaxItems; }
  NiGeometry* GetSortedObject(uint32_t i) const {
    return i < m_iNumItems ? m_ppkItems[i] : nullptr;
  }
  float GetSortedDepth(uint32_t i) const { return i < m_iNumItems ? m_pfDepths[i] : 0.0f; }

 protected:
  void CopyMembers(NiBackToFrontAccumulator* clone, NiCloningContext& context);
  // Holds the geometry at the front of the list.
  void Hold(NiGeometry& geometry) { m_kFront.push_back(&geometry); }
  void HoldAtEnd(NiGeometry& geometry) { m_kItems.push_back(&geometry); }
  virtual float Depth(const NiGeometry& geometry) const;

  // The held list is m_kFront read backwards, then m_kItems: both keep
  // their capacity across passes.
  std::vector<NiGeometry*> m_kFront;
  std::vector<NiGeometry*> m_kItems;
  uint32_t m_iNumItems = 0;
  uint32_t m_iMaxItems = 0;
  NiGeometry** m_ppkItems = nullptr;
  float* m_pfDepths = nullptr;
  int32_t m_iCurrItem = 0;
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
