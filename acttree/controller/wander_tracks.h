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

// What the circulating tracks ask of the path network, the navigator and the
// ped. Empty entries answer "none": no nodes, so the tracks end.
struct CirculateTrackHooks {
  bool (*node)(const void* node, PathNodeView& out) = nullptr;
  // The nearest node of the class within `range`; with a cone, only nodes
  // whose bearing from `at` lies within `cone` radians of `heading`.
  const void* (*findNearest)(const CVector& at, bool sidewalk, float range, const CVector* heading,
                             float cone) = nullptr;
  int32_t (*linkCount)(const void* node) = nullptr;
  const void* (*link)(const void* node, int32_t i) = nullptr;
  // A random neighbour, not `previous` where there is a choice.
  const void* (*chooseNext)(CPed* ped, const void* node, const void* previous) = nullptr;
  CVector (*laneOffset)(const void* from, const void* to) = nullptr;
  // The walkable mesh: the ped's location is valid (relocating once when
  // asked), and a straight walk with a clearance.
  bool (*locationValid)(CPed* ped, bool relocate) = nullptr;
  bool (*canWalkStraight)(CPed* ped, const CVector& from, const CVector& to,
                          float clearance) = nullptr;
  // The ped's movement order.
  bool (*moveTo)(CPed* ped, const CVector& point, uint32_t flags, float speed,
                 float radius) = nullptr;
  bool (*frameSliceDue)(CPed* ped, int32_t interval) = nullptr;
  void (*vehicleNotify)(CPed* ped) = nullptr;
  // The ped's wander record.
  CVector* (*wanderHeading)(CPed* ped) = nullptr;
  const void** (*wanderResumeNode)(CPed* ped) = nullptr;
  uint16_t (*randomNumber)(CPed* ped) = nullptr;
  bool (*ridesBike)(CPed* ped) = nullptr;
  // The speed of a wander objective; false when the current one is not.
  bool (*wanderObjectiveSpeed)(CPed* ped, float* speed) = nullptr;
  int32_t (*stat)(CPed* ped, int32_t index) = nullptr;
  // The ped's current target when it is a ped: its position, right vector,
  // velocity (its vehicle's when it rides one), whether it sits in an
  // automobile, and this ped's attitude to its type; false without one or
  // when the target is the ped itself.
  bool (*targetPed)(CPed* ped, CVector& position, CVector& right, CVector& velocity,
                    bool& inAutomobile, int32_t& attitude) = nullptr;
  bool (*lineOfSightClear)(const CVector& from, const CVector& to) = nullptr;
  CVector (*playerSpeed)() = nullptr;
};
void SetCirculateTrackHooks(const CirculateTrackHooks& hooks);
const CirculateTrackHooks& GetCirculateTrackHooks();

class CirculateTrack : public Track {
 public:
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

  virtual bool AdvanceNode();
  virtual bool IssueMove(const CVector& point) = 0;
  virtual bool UsesSidewalkNodes() const = 0;
  virtual bool GetSteerPoint(CVector& out);
  virtual void GetNodePoint(CVector& out, const void* node) const = 0;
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
  void GetNodePoint(CVector& out, const void* node) const override;
  float GetMoveSpeed() const override;
};

class RideAroundTrack : public CirculateTrack {
 public:
  RideAroundTrack();
  bool Start(ActionContext* context) override;
  bool IssueMove(const CVector& point) override;
  bool UsesSidewalkNodes() const override { return false; }
  void GetNodePoint(CVector& out, const void* node) const override;
  void SetNextNode(const void* node) override;
  float GetMoveSpeed() const override;

 private:
  const void* m_beforeFrom = nullptr;
};
