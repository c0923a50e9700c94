#pragma once
// On-screen strip charts drawn over the scene: a framed panel with a title,
// value labels on its right and one line graph per tracked value with a
// coloured legend. Text comes from a small built-in bitmap font through
// screen textures, so trackers need no font file.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/ni_draw_scene_utility.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_screen_texture.h"
#include "engine/core/ni_tri_shape.h"

class NiPixelData;

// The built-in font: a 256 x 128 image of 11 x 21 cells, 23 to a row, for
// the characters '!' (33) to 'z' (122).
namespace NiTrackerFont {
constexpr uint32_t kWidth = 256, kHeight = 128;
constexpr uint32_t kCellWidth = 11, kCellHeight = 21, kCellsPerRow = 23;
constexpr int kFirst = 33, kLast = 122;
// The image as the engine keeps it (RGBA: white, coverage in alpha).
NiPixelData* GetImage();
}  // namespace NiTrackerFont

// What a graph plots: one value per sample.
class NiVisualTrackerSource {
 public:
  virtual ~NiVisualTrackerSource() = default;
  virtual float GetValue() const = 0;
};
class NiFloatSource : public NiVisualTrackerSource {
 public:
  explicit NiFloatSource(const float* value) : m_pfValue(value) {}
  float GetValue() const override { return m_pfValue ? *m_pfValue : 0.0f; }

 private:
  const float* m_pfValue;
};
class NiScaledFloatSource : public NiVisualTrackerSource {
 public:
  NiScaledFloatSource(float scale, const float* value) : m_fScale(scale), m_pfValue(value) {}
  float GetValue() const override { return m_pfValue ? *m_pfValue / m_fScale : 0.0f; }

 private:
  float m_fScale;
  const float* m_pfValue;
};
class NiScaledUnsignedSource : public NiVisualTrackerSource {
 public:
  NiScaledUnsignedSource(float scale, const uint32_t* value) : m_fScale(scale), m_puiValue(value) {}
  float GetValue() const override { return m_puiValue ? float(*m_puiValue) / m_fScale : 0.0f; }

 private:
  float m_fScale;
  const uint32_t* m_puiValue;
};
class NiArrayCountSource : public NiVisualTrackerSource {
 public:
  explicit NiArrayCountSource(const NiVisibleArray* array) : m_pkArray(array) {}
  float GetValue() const override { return m_pkArray ? float(m_pkArray->GetCount()) : 0.0f; }

 private:
  const NiVisibleArray* m_pkArray;
};

// A line of text in the built-in font: a screen texture of one rectangle
// per drawn character, registered in its tracker's screen-texture list.
class NiTrackerText {
 public:
  NiTrackerText(uint32_t capacity, std::vector<NiScreenTexturePtr>* list, const NiColorA& color);
  ~NiTrackerText();
  NiTrackerText(const NiTrackerText&) = delete;
  NiTrackerText& operator=(const NiTrackerText&) = delete;

  void SetPosition(int32_t x, int32_t y);
  // Keeps at most capacity - 1 characters.
  void SetText(const char* text);
  void Rebuild();
  void SetDownward(bool downward) { m_bDownward = downward; }
  const char* GetText() const { return m_kText.c_str(); }
  int32_t GetX() const { return m_iX; }
  int32_t GetY() const { return m_iY; }
  NiScreenTexture* GetScreenTexture() const { return m_spTexture; }

  static uint32_t GetLiveCount() { return ms_uiLive; }
  static constexpr uint32_t kColumns = 40;

 private:
  NiScreenTexturePtr m_spTexture;
  std::vector<NiScreenTexturePtr>* m_pkList;
  NiColorA m_kColor;
  int32_t m_iX = 0, m_iY = 0;
  uint32_t m_uiCapacity;
  std::string m_kText;
  bool m_bDownward = true;
  static uint32_t ms_uiLive;
};

class NiVisualTracker : public NiRefObject {
 public:
  struct Graph;

  NiVisualTracker(float maximum, uint32_t decimals, float left, float right, float top,
                  float bottom, const char* name, bool shown, uint32_t graphCount);
  ~NiVisualTracker() override;

  // Takes the source.
  void AddGraph(NiVisualTrackerSource* source, const char* name, const NiColor& color,
                uint32_t samples, float interval, bool shown);
  void SetShown(bool shown) { m_bShown = shown; }
  bool GetShown() const { return m_bShown; }
  void Update(float time);
  void Draw();

  const char* GetName() const { return m_kName.c_str(); }
  float GetMaximum() const { return m_fMaximum; }
  uint32_t GetGraphCount() const { return uint32_t(m_kGraphs.size()); }
  const Graph& GetGraph(uint32_t i) const { return *m_kGraphs[i]; }
  NiLines* GetFrame() const { return m_spFrame; }
  NiNode* GetNode() const { return m_spNode; }
  const NiTrackerText& GetTitle() const { return *m_pkTitle; }
  const NiTrackerText& GetLabel(uint32_t i) const { return *m_apkLabels[i]; }
  const std::vector<NiScreenTexturePtr>& GetScreenTextures() const { return m_kTextures; }
  // The graph area, relative to the panel's top-left corner.
  float GetAreaLeft() const { return m_fAreaLeft; }
  float GetAreaRight() const { return m_fAreaRight; }
  float GetAreaTop() const { return m_fAreaTop; }
  float GetAreaBottom() const { return m_fAreaBottom; }

  struct Graph {
    Graph(NiVisualTrackerSource* source, const char* name, const NiColor& color, uint32_t samples,
          float interval, bool shown, float maximum, const float area[4],
          std::vector<NiScreenTexturePtr>* textures);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    void Sample(float time);

    NiVisualTrackerSource* m_pkSource;
    bool m_bShown;
    uint32_t m_uiSamples;
    float m_fInterval;
    NiPointer<NiLines> m_spLines;
    NiColor m_kColor;
    float m_fLastSampleTime;
    std::string m_kName;
    float m_fMaximum;
    int32_t m_iLastPoint;
    float m_afArea[4];
    NiTrackerText* m_pkLegend = nullptr;
  };

 private:
  std::vector<Graph*> m_kGraphs;
  // The panel as made; the drawing works from the graph area below.
  [[maybe_unused]] float m_fLeft, m_fRight, m_fTop, m_fBottom;
  float m_fAreaLeft = 0.0f, m_fAreaRight = 0.0f, m_fAreaTop = 0.0f, m_fAreaBottom = 0.0f;
  NiNodePtr m_spNode;
  NiPointer<NiLines> m_spFrame;
  float m_fMaximum;
  bool m_bShown;
  std::string m_kName;
  std::vector<NiScreenTexturePtr> m_kTextures;
  NiTrackerText* m_pkTitle = nullptr;
  NiTrackerText* m_apkLabels[5] = {};
  int32_t m_iLegendX = 0, m_iLegendY = 0;
};
using NiVisualTrackerPtr = NiPointer<NiVisualTracker>;

// Draws its trackers in list order over the frame.
class NiVisualTrackerRenderClick : public NiRenderClick {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  void AppendTracker(NiVisualTracker* tracker) { m_kTrackers.AddTail(tracker); }
  void RemoveAllTrackers() { m_kTrackers.RemoveAll(); }
  NiRefList<NiVisualTracker>& GetTrackers() { return m_kTrackers; }

  uint32_t GetNumObjectsDrawn() const override { return m_uiNumObjectsDrawn; }
  float GetCullTime() const override { return 0.0f; }
  float GetRenderTime() const override { return m_fRenderTime; }
  void PerformRendering(uint32_t frameID) override;

 private:
  NiRefList<NiVisualTracker> m_kTrackers;
  uint32_t m_uiNumObjectsDrawn = 0;
  uint32_t m_uiObjectCounter = 0;
  float m_fRenderTime = 0.0f;
};
