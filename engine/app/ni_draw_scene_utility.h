#pragma once
// Immediate drawing: cull a scene into a visible array, then hand the array
// to the renderer's accumulator (or draw it at once); the accumulator
// processor that does the same for a view click's list; the 2D view of
// screen elements; the click that draws screen textures; and the expansion
// of compact 16-bit values.
#include <cstdint>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_screen_texture.h"

class NiScreenElements;

// The renderer's accumulator (its sorter) that immediate drawing hands
// visible geometry to; none draws each object at once. Kept for the current
// renderer only: another renderer has none until one is set for it.
NiAccumulator* NiGetRendererSorter();
void NiSetRendererSorter(NiAccumulator* sorter);
// Lets the current renderer draw a screen texture's rectangles (the device
// renderer does; others draw nothing).
void NiRenderScreenTexture(NiRenderer* renderer, NiScreenTexture* texture);

// The number of objects the cull added (all of them with reset, which
// empties the array first); 0 without a renderer, camera or scene.
uint32_t CullSceneIntoArray(NiCamera* camera, NiAVObject* scene, NiCullingProcess& culler,
                            NiVisibleArray& visible, bool reset = true);
// Starts the renderer's accumulator on the camera, submits the array and
// finishes; without an accumulator the objects are drawn in array order.
// The array's count; 0 without a renderer or camera.
uint32_t DrawVisibleObjects(NiCamera* camera, NiVisibleArray& visible);
// Registers the array with the renderer's accumulator, or draws it at once.
uint32_t SubmitVisibleObjects(NiVisibleArray& visible);

// output[i] = offset + halfRange * value[i] / 32767.
void ExpandCompactValues(const int16_t* values, uint32_t unused, float offset, float halfRange,
                         float* output, uint32_t count);

// Hands a view click's list to an accumulator in place of drawing it.
class NiAccumulatorProcessor : public NiRenderListProcessor {
 public:
  static NiClassRecord ms_RTTI;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }

  explicit NiAccumulatorProcessor(NiAccumulator* accumulator = nullptr, bool finish = true)
      : m_spAccumulator(accumulator), m_bFinish(finish) {}
  NiAccumulator* GetAccumulator() const { return m_spAccumulator; }
  void SetAccumulator(NiAccumulator* accumulator) { m_spAccumulator = accumulator; }
  NiCamera* GetCamera() const { return m_spCamera; }
  void SetCamera(NiCamera* camera) { m_spCamera = camera; }
  bool GetFinish() const { return m_bFinish; }
  void SetFinish(bool finish) { m_bFinish = finish; }

  // Copies the input to the output; with an accumulator registers it there
  // and empties the output, so the click itself draws nothing.
  void PreProcessList(const NiVisibleArray* input, NiVisibleArray& output, void* data) override;

 private:
  NiPointer<NiAccumulator> m_spAccumulator;
  NiCameraPtr m_spCamera;
  bool m_bFinish;
};
using NiAccumulatorProcessorPtr = NiPointer<NiAccumulatorProcessor>;

// A view of screen elements, drawn in list order through the screen-space
// camera.
class Ni2DRenderView : public NiRenderView {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  void AppendScreenElement(NiGeometry* element) { m_kScreenElements.AddTail(element); }
  void RemoveAllScreenElements() { m_kScreenElements.RemoveAll(); }
  // Drops every entry of the element; false when it was not in the list.
  bool RemoveScreenElement(NiGeometry* element);
  bool HasScreenElement(const NiGeometry* element) const;
  NiRefList<NiGeometry>& GetScreenElements() { return m_kScreenElements; }

  void SetCameraData(const NiRect& viewport) override;
  // Appends every screen element to the view's array.
  void GatherGeometry() { CalculatePVGeometry(); }

 protected:
  void CalculatePVGeometry() override;

 private:
  NiRefList<NiGeometry> m_kScreenElements;
};
using Ni2DRenderViewPtr = NiPointer<Ni2DRenderView>;

// True when screen-space drawing may set its camera now: the renderer is in
// a frame and has a target bound (or draws a frame of its own).
bool NiScreenSpaceDrawingReady(const NiRenderer& renderer);

class NiScreenTextureRenderClick : public NiRenderClick {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  void AppendScreenTexture(NiScreenTexture* texture) { m_kScreenTextures.AddTail(texture); }
  void RemoveAllScreenTextures() { m_kScreenTextures.RemoveAll(); }
  NiRefList<NiScreenTexture>& GetScreenTextures() { return m_kScreenTextures; }

  uint32_t GetNumObjectsDrawn() const override { return m_uiNumObjectsDrawn; }
  float GetCullTime() const override { return 0.0f; }
  float GetRenderTime() const override { return m_fRenderTime; }
  void PerformRendering(uint32_t frameID) override;

 private:
  NiRefList<NiScreenTexture> m_kScreenTextures;
  uint32_t m_uiNumObjectsDrawn = 0;
  float m_fRenderTime = 0.0f;
};
using NiScreenTextureRenderClickPtr = NiPointer<NiScreenTextureRenderClick>;
