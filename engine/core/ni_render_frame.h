/*
 * Runs drawing work through three nested levels, each with optional pre and post callbacks.
 * Control passes down by calls: the frame runs its active steps, a click step hands its click list
 * to RenderClicks, and a click's Render leads to PerformRendering with a frame id. Views use that
 * id to tell whether their cached geometry still belongs to the frame being drawn. The lists keep
 * what is appended alive, while callback data and processor data are plain pointers that must stay
 * valid for as long as they are set.
 */
#pragma once
// A frame drawn as an ordered list of render steps; click steps hold render
// clicks, each drawing into one render-target group; view clicks draw what
// their render views gather through a camera and a culling process.
#include <cstdint>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_renderer.h"

class NiRenderClick;
class NiRenderStep;
class NiGeometry;

// An ordered list of held references.
template <typename T>
class NiRefList {
 public:
  uint32_t GetSize() const { return m_kItems.size(); }
  // An index past the end gives null instead of reading outside the vector, so callers can probe
  // without asking for the size first. An entry that was itself added as null looks the same to
  // them.
  T* GetAt(uint32_t i) const { return i < m_kItems.size() ? m_kItems[i].Get() : nullptr; }
  // The stored NiPointer takes a reference, so the caller may let go of its own. Nothing checks
  // for duplicates: an item appended twice sits in the list twice.
  void AddTail(T* item) { m_kItems.push_back(item); }
  void RemoveAll() { m_kItems.clear(); }

 private:
  NiVector<NiPointer<T>> m_kItems;
};

class NiRenderFrame : public NiRefObject {
 public:
  using PreCallback = bool (*)(NiRenderFrame* frame, void* data);
  using PostCallback = void (*)(NiRenderFrame* frame, void* data);

  NiRenderFrame() : m_kName("Render Frame") {}
  // Returns the list itself, not a copy, so edits made through it change the frame at once.
  NiRefList<NiRenderStep>& GetRenderSteps() { return m_kSteps; }
  void AppendRenderStep(NiRenderStep* step) { m_kSteps.AddTail(step); }
  // Callback and data are set as a pair, each call replacing the earlier one. Passing a null
  // function turns the hook off.
  void SetPreProcessingCallback(PreCallback f, void* data) { m_pfnPre = f, m_pvPreData = data; }
  void SetPostProcessingCallback(PostCallback f, void* data) { m_pfnPost = f, m_pvPostData = data; }
  const NiFixedString& GetName() const { return m_kName; }
  void SetName(const NiFixedString& name) { m_kName = name; }

  void Draw();
  void Display();
  // The parts of Draw, for an application that runs the frame inside its own
  // renderer frame: false from the pre-processing callback ends the frame.
  bool CallPreProcessing() { return !m_pfnPre || m_pfnPre(this, m_pvPreData); }
  // Safe to call with no callback set. An application that runs the parts of Draw itself calls
  // this after RenderSteps to keep the same order.
  void CallPostProcessing() {
    if (m_pfnPost) m_pfnPost(this, m_pvPostData);
  }
  // Each active step in order, with its own callbacks.
  void RenderSteps();
  // Objects drawn by the frame's steps in the last Draw.
  uint32_t GetNumObjectsDrawn() const;

 private:
  NiRefList<NiRenderStep> m_kSteps;
  PreCallback m_pfnPre = nullptr;
  void* m_pvPreData = nullptr;
  PostCallback m_pfnPost = nullptr;
  void* m_pvPostData = nullptr;
  NiFixedString m_kName;
};
using NiRenderFramePtr = NiPointer<NiRenderFrame>;

class NiRenderStep : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  using PreCallback = bool (*)(NiRenderStep* step, void* data);
  using PostCallback = void (*)(NiRenderStep* step, void* data);

  NiRenderStep() : m_kName("Render Step") {}
  // Steps differ in where their target is kept, so both target calls are left to the derived
  // class; the bool lets it report that the group could not be set.
  virtual bool SetOutputRenderTargetGroup(NiRenderTargetGroup* group) = 0;
  virtual NiRenderTargetGroup* GetOutputRenderTargetGroup() = 0;
  virtual uint32_t GetNumObjectsDrawn() const = 0;
  virtual float GetCullTime() const = 0;
  virtual float GetRenderTime() const = 0;
  virtual void Render() = 0;

  bool GetActive() const { return m_bActive; }
  // Switches the step off without taking it out of the frame's list, so its position in the order
  // is kept for when it is switched on again.
  void SetActive(bool on) { m_bActive = on; }
  void SetPreProcessingCallback(PreCallback f, void* data) { m_pfnPre = f, m_pvPreData = data; }
  void SetPostProcessingCallback(PostCallback f, void* data) { m_pfnPost = f, m_pvPostData = data; }
  const NiFixedString& GetName() const { return m_kName; }
  void SetName(const NiFixedString& name) { m_kName = name; }

 protected:
  // The callbacks have setters but no getters; friendship is what lets the frame reach them when
  // it runs the step.
  friend class NiRenderFrame;
  PreCallback m_pfnPre = nullptr;
  PostCallback m_pfnPost = nullptr;
  void* m_pvPreData = nullptr;
  void* m_pvPostData = nullptr;
  NiFixedString m_kName;
  bool m_bActive = true;
};

class NiClickRenderStep : public NiRenderStep {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  virtual NiRefList<NiRenderClick>& GetRenderClicks() = 0;
  // Takes the list as an argument instead of asking for it, so an override can wrap the drawing of
  // whichever clicks it is given. The count and the two times below are where the results are
  // reported from.
  virtual void RenderClicks(NiRefList<NiRenderClick>& clicks);

  bool SetOutputRenderTargetGroup(NiRenderTargetGroup* group) override;
  NiRenderTargetGroup* GetOutputRenderTargetGroup() override;
  uint32_t GetNumObjectsDrawn() const override { return m_uiNumObjectsDrawn; }
  float GetCullTime() const override { return m_fCullTime; }
  float GetRenderTime() const override { return m_fRenderTime; }
  // A derived step only has to supply its clicks: the list it returns goes straight to
  // RenderClicks.
  void Render() override { RenderClicks(GetRenderClicks()); }

 protected:
  uint32_t m_uiNumObjectsDrawn = 0;
  float m_fCullTime = 0.0f;
  float m_fRenderTime = 0.0f;
};

class NiDefaultClickRenderStep : public NiClickRenderStep {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  NiRefList<NiRenderClick>& GetRenderClicks() override { return m_kClicks; }
  void AppendRenderClick(NiRenderClick* click) { m_kClicks.AddTail(click); }

 private:
  NiRefList<NiRenderClick> m_kClicks;
};

class NiRenderClickValidator : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  // Decides per click and per frame, given the same frame id that rendering receives, so an answer
  // can depend on what was already done in that frame.
  virtual bool ValidateClick(NiRenderClick* click, uint32_t frameID) = 0;
};

class NiRenderClick : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  using PreCallback = bool (*)(NiRenderClick* click, void* data);
  using PostCallback = void (*)(NiRenderClick* click, void* data);
  // Separate bits of one word, combined with OR. A new click starts with ACTIVE |
  // USE_RENDERER_BG_COLOR, which is 0x1 | 0x2 = 0x3.
  enum : uint32_t { ACTIVE = 0x1, USE_RENDERER_BG_COLOR = 0x2, PERSIST_BG_COLOR = 0x4 };

  NiRenderClick() : m_kName("Render Click") {}
  virtual uint32_t GetNumObjectsDrawn() const = 0;
  virtual float GetCullTime() const = 0;
  virtual float GetRenderTime() const = 0;
  virtual void PerformRendering(uint32_t frameID) = 0;

  // Binds and clears the target, then draws between the callbacks.
  void Render(uint32_t frameID);

  bool GetActive() const { return (m_uiFlags & ACTIVE) != 0; }
  // Touches only the ACTIVE bit: switching off a click with flags 0x3 leaves 0x2, so the
  // background colour choice survives.
  void SetActive(bool on) { m_uiFlags = on ? (m_uiFlags | ACTIVE) : (m_uiFlags & ~ACTIVE); }
  uint32_t GetFlags() const { return m_uiFlags; }
  // Replaces the whole word, ACTIVE included. SetFlags(PERSIST_BG_COLOR) stores 0x4 and so also
  // makes the click inactive; combine with GetFlags to keep the other bits.
  void SetFlags(uint32_t flags) { m_uiFlags = flags; }
  NiRenderClickValidator* GetValidator() const { return m_spValidator; }
  void SetValidator(NiRenderClickValidator* v) { m_spValidator = v; }
  NiRenderTargetGroup* GetRenderTargetGroup() const { return m_spRenderTargetGroup; }
  void SetRenderTargetGroup(NiRenderTargetGroup* g) { m_spRenderTargetGroup = g; }
  const NiRect& GetViewport() const { return m_kViewport; }
  void SetViewport(const NiRect& r) { m_kViewport = r; }
  uint32_t GetClearAllBuffers() const { return m_uiClearFlags; }
  void SetClearFlags(uint32_t flags) { m_uiClearFlags = flags; }
  const NiColorA& GetBackgroundColor() const { return m_kBackgroundColor; }
  void SetBackgroundColor(const NiColorA& c) { m_kBackgroundColor = c; }
  void SetPreProcessingCallback(PreCallback f, void* data) { m_pfnPre = f, m_pvPreData = data; }
  void SetPostProcessingCallback(PostCallback f, void* data) { m_pfnPost = f, m_pvPostData = data; }
  const NiFixedString& GetName() const { return m_kName; }
  void SetName(const NiFixedString& name) { m_kName = name; }

 protected:
  uint32_t m_uiFlags = ACTIVE | USE_RENDERER_BG_COLOR;
  NiPointer<NiRenderClickValidator> m_spValidator;
  NiRenderTargetGroupPtr m_spRenderTargetGroup;
  NiRect m_kViewport;
  PreCallback m_pfnPre = nullptr;
  void* m_pvPreData = nullptr;
  PostCallback m_pfnPost = nullptr;
  void* m_pvPostData = nullptr;
  // Starts at 0, so a new click asks for no buffer to be cleared until SetClearFlags is called.
  uint32_t m_uiClearFlags = 0;
  NiColorA m_kBackgroundColor;
  NiFixedString m_kName;
};
using NiRenderClickPtr = NiPointer<NiRenderClick>;

class NiRenderView : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }

  NiRenderView() : m_kCachedPVGeometry(16, 16), m_kName("Render View") {}
  virtual void SetCameraData(const NiRect& viewport) = 0;
  // Gathers only when the frame differs from the last one (or is ~0).
  NiVisibleArray& GetPVGeometry(uint32_t frameID);
  const NiFixedString& GetName() const { return m_kName; }
  void SetName(const NiFixedString& name) { m_kName = name; }

 protected:
  // The gathering step a derived view supplies. It is protected because callers are meant to go
  // through GetPVGeometry, which decides whether gathering is needed at all.
  virtual void CalculatePVGeometry() = 0;
  // The cached list names geometry without holding it: whenever what the
  // view gathers from changes, the list goes and the next ask gathers anew.
  void ForgetPVGeometry() {
    m_kCachedPVGeometry.RemoveAll();
    // The reset id matters as much as the emptied list: with the old id left in place, a second
    // ask in the same frame would take the empty list for a valid cache.
    m_uiLastFrameID = 0xFFFFFFFFu;
  }
  NiVisibleArray m_kCachedPVGeometry;
  uint32_t m_uiLastFrameID = 0xFFFFFFFFu;
  NiFixedString m_kName;
};
using NiRenderViewPtr = NiPointer<NiRenderView>;

class Ni3DRenderView : public NiRenderView {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  Ni3DRenderView(NiCamera* camera = nullptr, NiCullingProcess* culler = nullptr)
      : m_spCamera(camera), m_spCullingProcess(culler) {}
  void SetCamera(NiCamera* c) { m_spCamera = c; }
  NiCamera* GetCamera() const { return m_spCamera; }
  void SetCullingProcess(NiCullingProcess* p) { m_spCullingProcess = p; }
  void AppendScene(NiAVObject* scene) {
    // The list holds the scene, but the cached geometry does not hold its objects, hence the reset
    // right after each change of the list.
    m_kScenes.AddTail(scene);
    ForgetPVGeometry();
  }
  void RemoveAllScenes() {
    // Dropping these references may destroy the scenes, and with them geometry the cache still
    // points at. The cache has to be emptied before anyone reads it again.
    m_kScenes.RemoveAll();
    ForgetPVGeometry();
  }
  // Read only: scenes change through the calls above, which drop the cache.
  const NiRefList<NiAVObject>& GetScenes() const { return m_kScenes; }
  void SetAlwaysUseCameraViewport(bool on) { m_bAlwaysUseCameraViewport = on; }

  void SetCameraData(const NiRect& viewport) override;

 protected:
  void CalculatePVGeometry() override;

 private:
  void AddGeometryDirectly(NiAVObject* object);

  NiCameraPtr m_spCamera;
  NiCullingProcessPtr m_spCullingProcess;
  NiRefList<NiAVObject> m_kScenes;
  bool m_bAlwaysUseCameraViewport = true;
};

class NiRenderListProcessor : public NiRefObject {
 public:
  // Reads the gathered list through a const pointer and puts its result in a separate output, so a
  // view's cached list can be used again by another click in the same frame.
  virtual void PreProcessList(const NiVisibleArray* input, NiVisibleArray& output, void* data);
  // Empty by default, so a processor that has nothing to undo after drawing overrides only
  // PreProcessList.
  virtual void PostProcessList(NiVisibleArray&, void*) {}
  // The process-wide processor of view clicks that have none.
  static NiRenderListProcessor* GetDefault();
  static void ReleaseDefault();
};

class NiMaterialSwapProcessor : public NiRenderListProcessor {
 public:
  NiMaterialSwapProcessor(NiMaterial* material = nullptr, uint32_t extra = 0)
      : m_pkMaterial(material), m_uiExtra(extra) {}
  void PreProcessList(const NiVisibleArray* input, NiVisibleArray& output, void* data) override;

 private:
  // A plain pointer that keeps nothing alive: the material must exist for as long as this
  // processor is in use.
  NiMaterial* m_pkMaterial;
  uint32_t m_uiExtra;
};

class NiViewRenderClick : public NiRenderClick {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  NiViewRenderClick() : m_kProcessorOutput(0, 4) {}
  void AppendRenderView(NiRenderView* view) { m_kViews.AddTail(view); }
  NiRefList<NiRenderView>& GetRenderViews() { return m_kViews; }
  void SetProcessor(NiRenderListProcessor* p) { m_spProcessor = p; }
  void SetProcessorData(void* data) { m_pvProcessorData = data; }

  uint32_t GetNumObjectsDrawn() const override { return m_uiNumObjectsDrawn; }
  float GetCullTime() const override { return m_fCullTime; }
  float GetRenderTime() const override { return m_fRenderTime; }
  void PerformRendering(uint32_t frameID) override;

 protected:
  NiRefList<NiRenderView> m_kViews;
  // Null until SetProcessor is called; such a click uses the default processor.
  NiPointer<NiRenderListProcessor> m_spProcessor;
  void* m_pvProcessorData = nullptr;
  NiVisibleArray m_kProcessorOutput;
  uint32_t m_uiNumObjectsDrawn = 0;
  float m_fCullTime = 0.0f;
  float m_fRenderTime = 0.0f;
};
using NiViewRenderClickPtr = NiPointer<NiViewRenderClick>;

class NiShadowGenerator;

// Draws a shadow map's casters for the generator that owns the map. The
// pending bit marks a map that needs drawing; drawing clears it.
class NiShadowRenderClick : public NiViewRenderClick {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  enum : uint8_t { FORCE_RENDER = 0x08, RENDER_PENDING = 0x10 };

  NiShadowRenderClick() {
    // Without clearing this bit the renderer's background colour would be used in place of the
    // white set below. The flags go from 0x3 to 0x1, so the click stays active.
    m_uiFlags &= ~USE_RENDERER_BG_COLOR;
    m_kBackgroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
  }
  uint8_t GetShadowFlags() const { return m_ucShadowFlags; }
  // Overwrites both bits: SetShadowFlags(FORCE_RENDER) on a new click turns 0x10 into 0x08 and so
  // drops the pending mark. OR in the current flags to keep it.
  void SetShadowFlags(uint8_t flags) { m_ucShadowFlags = flags; }
  NiShadowGenerator* GetGenerator() const { return m_pkGenerator; }
  void SetGenerator(NiShadowGenerator* generator) { m_pkGenerator = generator; }
  void PerformRendering(uint32_t frameID) override {
    NiViewRenderClick::PerformRendering(frameID);
    // Cleared only after the base class has drawn. The mask is 0xEF, so 0x18 becomes 0x08:
    // FORCE_RENDER stays set from frame to frame while the pending mark lasts for one drawing.
    m_ucShadowFlags &= uint8_t(~RENDER_PENDING);
  }
  // Shadow maps the frames' steps have drawn since start.
  static uint32_t GetMapsWritten() { return ms_uiMapsWritten; }

 private:
  // The counter has only a public getter; friendship lets the click step add to it.
  friend class NiClickRenderStep;
  static uint32_t ms_uiMapsWritten;
  // A new map has no contents yet, so it starts out marked as needing a drawing.
  uint8_t m_ucShadowFlags = RENDER_PENDING;
  // Not a held reference: the click does not keep its generator alive, and the pointer is good
  // only while something else does.
  NiShadowGenerator* m_pkGenerator = nullptr;
};
