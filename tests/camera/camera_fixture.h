#pragma once
// A world with one followed test ped, flat ground at z = 0 and optional
// walls, given to the cameras as planes in place of the world's collision;
// the game clock steps 20 ms a frame. The camera tree is the demo's: a
// pending request carries itself out.
#include <gtest/gtest.h>

#include <vector>

#include "acttree/controller/camera_tracks.h"
#include "acttree/nodes/action_tree_loader.h"
#include "app/core/frame_timer.h"
#include "camera/camera_manager.h"
#include "camera/camera_provider.h"
#include "camera/camera_world.h"
#include "camera/follow_camera.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/demo_act_trees.h"

struct CameraTestPlane {
  CVector point;
  CVector normal;  // unit, pointing out of the solid side
};

inline std::vector<CameraTestPlane>& CameraTestPlanes() {
  static std::vector<CameraTestPlane> planes;
  return planes;
}

struct CameraTestPed {
  CEntity* entity = nullptr;
  CameraPedState state;
  int32_t alpha = 255;
};

inline CameraTestPed& CameraTestPedRecord() {
  static CameraTestPed ped;
  return ped;
}

// The peds as the cameras ask them: the record's one ped is the player, read
// with its state; its alpha is kept.
struct CameraTestPeds : PedService {
  bool ReadCameraPedState(const CEntity* e, CameraPedState& out) override {
    if (e != CameraTestPedRecord().entity) return false;
    out = CameraTestPedRecord().state;
    return true;
  }
  CEntity* PlayerPedEntity() override { return CameraTestPedRecord().entity; }
  void SetCameraPedAlpha(CEntity*, int32_t alpha) override { CameraTestPedRecord().alpha = alpha; }
  // Kind 3 names the player; the ped stands for itself.
  CPed* PedFromScriptHandle(int32_t, int32_t kind) override {
    return kind == 3 ? reinterpret_cast<CPed*>(CameraTestPedRecord().entity) : nullptr;
  }
  CEntity* PedEntity(CPed* ped) override { return reinterpret_cast<CEntity*>(ped); }
};

inline bool PlaneSweep(const CVector& start, const CVector& end, float radius,
                       const CameraIgnoreList&, float* fraction) {
  float best = 2.0f;
  for (const CameraTestPlane& p : CameraTestPlanes()) {
    const float d0 = DotProduct(start - p.point, p.normal) - radius;
    const float d1 = DotProduct(end - p.point, p.normal) - radius;
    if (d0 >= 0.0f && d1 < 0.0f) best = std::fmin(best, d0 / (d0 - d1));
  }
  if (best > 1.0f) return false;
  *fraction = best;
  return true;
}

inline int32_t PlaneContacts(const CVector& centre, float radius, const CameraIgnoreList&,
                             CameraContact* out, int32_t max, int32_t* entityContacts) {
  int32_t n = 0;
  for (const CameraTestPlane& p : CameraTestPlanes()) {
    const float s = DotProduct(centre - p.point, p.normal);
    if (s >= radius || n >= max) continue;
    out[n].point = centre - s * p.normal;
    out[n].normal = p.normal;
    out[n].separation = s;
    ++n;
  }
  *entityContacts = 0;
  return n;
}

// A capsule against the planes: the axis crossing a plane is a contact of
// depth 0 where it crosses; otherwise the end nearer the plane within the
// radius reaches into it.
inline int32_t PlaneCapsule(const CVector& start, const CVector& end, float radius,
                            const CameraIgnoreList&, CameraCapsuleContact* out, int32_t max) {
  int32_t n = 0;
  for (const CameraTestPlane& p : CameraTestPlanes()) {
    if (n >= max) break;
    const float d0 = DotProduct(start - p.point, p.normal);
    const float d1 = DotProduct(end - p.point, p.normal);
    if ((d0 >= 0.0f) != (d1 >= 0.0f)) {
      out[n].point = start + (d0 / (d0 - d1)) * (end - start);
      out[n].normal = p.normal;
      out[n++].depth = 0.0f;
    } else if (std::fmin(d0, d1) < radius) {
      const float d = std::fmin(d0, d1);
      out[n].point = (d0 < d1 ? start : end) - d * p.normal;
      out[n].normal = p.normal;
      out[n++].depth = radius - d;
    }
  }
  return n;
}

inline bool PlaneLine(const CVector& start, const CVector& end, const CameraIgnoreList&,
                      CVector* hit) {
  float best = 2.0f;
  for (const CameraTestPlane& p : CameraTestPlanes()) {
    const float d0 = DotProduct(start - p.point, p.normal);
    const float d1 = DotProduct(end - p.point, p.normal);
    // A line crossing the surface either way hits it.
    if ((d0 >= 0.0f) != (d1 >= 0.0f)) best = std::fmin(best, d0 / (d0 - d1));
  }
  if (best > 1.0f) return false;
  if (hit) *hit = start + best * (end - start);
  return true;
}

class CameraTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    savedQueries_ = GetCameraCollisionQueries();
    CameraTestPlanes().clear();
    CameraTestPlanes().push_back({CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 1.0f)});
    CameraCollisionQueries queries;
    queries.sweepSphere = PlaneSweep;
    queries.sphereContacts = PlaneContacts;
    queries.lineHit = PlaneLine;
    queries.capsuleContacts = PlaneCapsule;
    SetCameraCollisionQueries(queries);
    CameraTestPedRecord() = CameraTestPed{};
    StartTreeSystemWithoutArchive();
    const std::vector<uint8_t> tree = CameraActionsTree();
    ASSERT_NE(LoadActionTreeFromBuffer(static_cast<uint32_t>(tree.size()), tree.data(), nullptr),
              nullptr);
    CFrameTimer::m_gameTimeMs = 1000;
    CFrameTimer::m_timeStep = 1.0f;
    ped_ = new TestPed;
    ASSERT_NE(ped_, nullptr);
    CameraTestPedRecord().entity = ped_;
    Place(CVector(0.0f, 0.0f, 1.0f), 0.0f);
    ConstructCameraManager();
    TheCamera.Reset();
  }
  void TearDown() override {
    ResetCameraState();
    ShutdownActionTrees();
    delete ped_;
    CameraTestPedRecord() = CameraTestPed{};
    CameraTestPlanes().clear();
    SetCameraCollisionQueries(savedQueries_);
    WorldTest::TearDown();
  }

  // The ped at a point, facing a heading (0 along +y, counter-clockwise).
  void Place(const CVector& at, float heading) {
    ped_->SetHeading(heading);
    ped_->SetPositionXYZ(at.x, at.y, at.z);
  }
  void Frame() {
    CFrameTimer::m_gameTimeMs += 20;
    TheCamera.Process();
  }
  FollowCameraController3& Follow() { return *TheCamera.GetFollowCamera(); }
  CVector CameraAt() const { return TheCamera.GetCameraTransform().position; }

  TestPed* ped_ = nullptr;

 private:
  CameraCollisionQueries savedQueries_;
  // The area reads outdoors, the shell's neutral answer.
  ScopedService<ShellService> noShell_;
  ScopedProvider<CameraService, CameraProvider> camera_;
  // The peds are the test's one ped.
  CameraTestPeds peds_;
  ScopedService<PedService> pedGuard_{&peds_};
};
