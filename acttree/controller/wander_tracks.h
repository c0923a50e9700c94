#pragma once
// Ambient movement: a walker goes from sidewalk node to sidewalk node, a
// rider from road node to road node keeping to the right-hand lane and
// reacting to its target when it is close. Each move is handed to the ped's
// movement order; the path network and the walkable mesh answer the rest.
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"
#include "app/core/vector.h"

struct ActionContext;
class CPed;

// A node of the path network, owned by the network.
struct PathNodeView {
  CVector position;
  float width = 0.0f;  // units
  uint8_t flags = 0;   // low four bits: links; 0x20 and 0x40 end a walk
  bool road = false;
};

class CirculateTrack : public Track {
 public:
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

  virtual bool AdvanceNode();
  virtual bool IssueMove(const CVector& point) = 0;
  virtual bool UsesSidewalkNodes() const = 0;
  virtual bool GetSteerPoint(CVector& out);
  virtual void GetNodePoint(CVector& out, const void* node) const;
  virtual void SetNextNode(const void* node);
  virtual float GetMoveSpeed() const = 0;

  const void* FromNode() const { return m_from; }
  const void* ToNode() const { return m_to; }
  uint8_t Failures() const { return Image().Get<uint8_t>(offsetof(CirculateTrackImage, failures)); }

 protected:
  explicit CirculateTrack(uint32_t size);
  bool PickNodes();
  CPed* Ped() const;
  CVector PedPosition() const;
  void SetRadius(float r) { Image().Set<float>(offsetof(CirculateTrackImage, arrivalRadius), r); }
  float Radius() const { return Image().Get<float>(offsetof(CirculateTrackImage, arrivalRadius)); }
  // GetNodePoint for a node whose view the caller has just read.
  virtual void NodePoint(CVector& out, const void* node, const PathNodeView& view) const = 0;
  void Fail();
  void ClearFailures() { Image().Set<uint8_t>(offsetof(CirculateTrackImage, failures), 0); }

  ActionContext* m_context = nullptr;
  const void* m_from = nullptr;
  const void* m_to = nullptr;
};

class WanderTrack : public CirculateTrack {
 public:
  WanderTrack();
  bool Start(ActionContext* context) override;
  bool IssueMove(const CVector& point) override;
  bool UsesSidewalkNodes() const override { return true; }
  float GetMoveSpeed() const override;

 protected:
  void NodePoint(CVector& out, const void* node, const PathNodeView& view) const override;

 private:
  // The turn and spread of a node point from the ped's own number, kept
  // while the number stays: a node point is asked twice a frame.
  mutable bool m_spreadKept = false;
  mutable uint16_t m_spreadNumber = 0;
  mutable float m_spreadRoot = 0.0f;
  mutable float m_spreadCos = 0.0f;
  mutable float m_spreadSin = 0.0f;
};

class RideAroundTrack : public CirculateTrack {
 public:
  RideAroundTrack();
  bool Start(ActionContext* context) override;
  bool IssueMove(const CVector& point) override;
  bool UsesSidewalkNodes() const override { return false; }
  void SetNextNode(const void* node) override;
  float GetMoveSpeed() const override;

 protected:
  void NodePoint(CVector& out, const void* node, const PathNodeView& view) const override;

 private:
  const void* m_beforeFrom = nullptr;
};
