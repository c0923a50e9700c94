#pragma once
// What lies between a camera and its target: every contact of a capsule
// with the collision around it, and the nearest entity a sphere touches when
// swept from one point to another.
#include <cstdint>

#include "app/core/matrix.h"
#include "world/collision/col_model.h"

class CEntity;

struct CColCapsule {
  CVector centre;
  CVector direction;  // unit, start to end
  CVector start;
  CVector end;
  float length = 0.0f;
  float radius = 0.0f;
  void Set(const CVector& a, const CVector& b, float r);
  // Contact at `point` measured from the nearest point of the segment: the
  // normal points away from the axis, the depth is the distance from it.
  static void MakeContact(const CColCapsule& capsule, const CVector& point, CColContact& contact);
};

// The axis-aligned box a model-space capsule's triangles are culled by.
struct CapsuleCullBox {
  CVector min;
  CVector max;
};

bool ProcessSpherePushOut(const CVector& a, float ra, const CVector& b, float rb,
                          CColContact& contact);
bool ProcessCapsuleSphere(const CColCapsule& capsule, const CSphere& sphere, CColContact& contact);
bool ProcessCapsuleBox(const CColCapsule& capsule, const CColBox& box, const CMatrix& matrix,
                       CColContact& contact);
bool ProcessCapsuleTriangle(const CColCapsule& capsule, const CVector& a, const CVector& b,
                            const CVector& c, const CapsuleCullBox& cull, CColContact& contact);
void ClosestPointSegmentBox(const CVector& start, const CVector& end, const CVector& boxCentre,
                            const CVector axes[3], const CVector& size, CVector& segmentPoint,
                            CVector& boxPoint);
// Writes at most `capacity` contacts; returns how many.
int32_t ProcessCapsuleModel(const CColCapsule& capsule, const CEntity* entity,
                            const CColModel& model, const CMatrix& matrix, CColContact* contacts,
                            int32_t capacity);

class CapsuleQuery {
 public:
  CColCapsule capsule;
  uint32_t flags = 0;
  CVector sphereCentre;
  float sphereRadius = 0.0f;
  CColContact* contacts = nullptr;
  int32_t found = 0;
  int32_t capacity = 0;
  CEntity** entities = nullptr;
  int32_t entityCapacity = 0;
  int32_t entityCount = 0;

  CapsuleQuery(const CColCapsule& capsule, uint32_t flags, CColContact* contacts, int32_t capacity);
  int32_t Run();

 private:
  void Scan(CEntity* entity);
};

class SegmentSweepQuery {
 public:
  using RejectFn = bool (*)(CEntity* entity);
  CEntity* leaveOut = nullptr;
  CVector start;
  CVector end;
  float radius = 0.0f;
  uint32_t flags = 0;
  CVector sphereCentre;
  float sphereRadius = 0.0f;
  CColContact* contact = nullptr;
  uint32_t hit = 0;
  float bestFraction = 0.0f;
  uint8_t ignoreInvisible = 0;
  uint8_t pedPose = 0;
  RejectFn reject = nullptr;

  SegmentSweepQuery(const CVector& start, const CVector& end, float radius, uint32_t flags,
                    CColContact* contact, RejectFn reject, bool ignoreInvisible, bool pedPose,
                    CEntity* leaveOut);
  uint32_t Run();

 private:
  void Scan(CEntity* entity);
};
