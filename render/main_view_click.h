#pragma once
// The click that draws the world each frame: the sky pass, the world culled
// by the game's own culling process into the sorting accumulator, the
// render-last and render-close roots, and, after the application's frame,
// the pass of objects very close to the camera. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_frame.h"
#include "render/zelko_mirror.h"

// Collects geometry between start and finish and draws it sorted by the
// game's flag chain, then by distance from the eye.
class QmZelkoAccumulator : public NiAccumulator {
  NiDeclareRTTI;

 public:
  QmZelkoAccumulator() = default;
  void StartAccumulating(const NiCamera* camera) override;
  void FinishAccumulating() override;
  void RegisterObjectArray(NiVisibleArray& array) override;
  // Appends every entry; answers the number appended.
  uint32_t RegisterGeometry(NiGeometry* const* entries, uint32_t count);
  void Append(NiGeometry* geometry);

  uint32_t GetCount() const { return uint32_t(m_kItems.size()); }
  uint32_t GetNonNullCount() const { return m_uiNonNull; }
  NiGeometry* GetAt(uint32_t i) const { return i < m_kItems.size() ? m_kItems[i] : nullptr; }
  // Geometry drawn by the last finish.
  uint32_t GetDrawnCount() const { return m_uiDrawn; }
  // Orders the held geometry as the finish draws it, from this eye point.
  void Sort(const NiPoint3& eye);

 private:
  std::vector<NiGeometry*> m_kItems;
  uint32_t m_uiNonNull = 0;
  uint32_t m_uiDrawn = 0;
};
using QmZelkoAccumulatorPtr = NiPointer<QmZelkoAccumulator>;

// The sort: negative when a is drawn before b, 0 when they compare equal.
int CompareForDrawing(const NiGeometry* a, const NiGeometry* b, const NiPoint3& eye);

class QmZelkoCullingProcess : public NiCullingProcess {
 public:
  explicit QmZelkoCullingProcess(NiVisibleArray* visibleSet) : NiCullingProcess(visibleSet) {}
  // The engine's per-object entry (the shadow system's): accepted when no
  // plane is active or none of the active ones has the bound wholly behind
  // it; planes the bound is wholly in front of are dropped for the subtree.
  void TestObject(NiAVObject* object) override;
  // Culls the root against the camera's frustum into the accumulator, the
  // close objects into closeArray when one is given. Nothing without a
  // camera, root or accumulator.
  void Cull(NiCamera* camera, NiAVObject* root, QmZelkoAccumulator* accumulator,
            std::vector<NiGeometry*>* closeArray);
  // Geometry a special node's own visibility step hands over (a billboard
  // turned to the camera, a switch's chosen child) is filed like the rest.
  void AppendObject(NiGeometry& geometry) override;
  bool PassesFrustum(const NiAVObject* object) const;
  bool PassesClose(const NiAVObject* object) const;

 private:
  void Walk(NiAVObject* object, QmZelkoAccumulator* accumulator,
            std::vector<NiGeometry*>* closeArray);
  void File(NiGeometry* geometry, QmZelkoAccumulator* accumulator,
            std::vector<NiGeometry*>* closeArray);
  QmZelkoAccumulator* m_pkAccumulator = nullptr;
  std::vector<NiGeometry*>* m_pkClose = nullptr;
};
using QmZelkoCullingProcessPtr = NiPointer<QmZelkoCullingProcess>;

// True while the mirror's view of the world is being culled.
bool IsMirrorPass();
// Set while a reflected view (the mirror's, or a shadow generator that asks)
// is drawn: the effect shaders' own flag, under which they cull by the
// geometry's reversed table.
bool CullReverseFlag();
void SetCullReverseFlag(bool on);

class QmZelkoMainViewRenderClick : public NiRenderClick {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  QmZelkoMainViewRenderClick();
  // Geometry the last frame's passes drew (the world, the roots drawn at
  // once and the close objects), so the frame's statistics keep counting.
  uint32_t GetNumObjectsDrawn() const override { return m_uiDrawn; }
  float GetCullTime() const override { return 0.0f; }
  float GetRenderTime() const override { return 0.0f; }
  // The sky, the mirror's view when one is active, then the world.
  void PerformRendering(uint32_t frameID) override;
  // The close-object pass, with a near plane of 0.05.
  void DrawCloseObjects();

  void SetCamera(NiCamera* camera) { m_spCamera = camera; }
  NiCamera* GetCamera() const { return m_spCamera; }
  void SetCullingProcess(QmZelkoCullingProcess* process) { m_spCuller = process; }
  QmZelkoCullingProcess* GetCullingProcess() const { return m_spCuller; }
  void SetAccumulator(QmZelkoAccumulator* accumulator) { m_spAccumulator = accumulator; }
  QmZelkoAccumulator* GetAccumulator() const { return m_spAccumulator; }
  void SetSceneRoot(NiNode* root) { m_spScene = root; }
  NiNode* GetSceneRoot() const { return m_spScene; }
  void SetCloudsRoot(NiNode* root) { m_spClouds = root; }
  NiNode* GetCloudsRoot() const { return m_spClouds; }
  void SetRenderLastRoot(NiNode* root) { m_spRenderLast = root; }
  NiNode* GetRenderLastRoot() const { return m_spRenderLast; }
  void SetRenderCloseRoot(NiNode* root) { m_spRenderClose = root; }
  NiNode* GetRenderCloseRoot() const { return m_spRenderClose; }
  const std::vector<NiGeometry*>& GetCloseObjects() const { return m_kClose; }
  void SetMirror(QmZelkoMirror* mirror) { m_spMirror = mirror; }
  QmZelkoMirror* GetMirror() const { return m_spMirror; }

 private:
  void SkyPass();
  void WorldPass(NiCamera* camera, bool mirrorPass);

  QmZelkoCullingProcessPtr m_spCuller;
  NiCameraPtr m_spCamera;
  NiNodePtr m_spClouds;
  NiNodePtr m_spScene;
  NiNodePtr m_spRenderLast;
  NiNodePtr m_spRenderClose;
  QmZelkoAccumulatorPtr m_spAccumulator;
  QmZelkoMirrorPtr m_spMirror;
  std::vector<NiGeometry*> m_kClose;
  uint32_t m_uiDrawn = 0;
};
using QmZelkoMainViewRenderClickPtr = NiPointer<QmZelkoMainViewRenderClick>;
