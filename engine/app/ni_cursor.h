#pragma once
// The engine-drawn mouse cursor: a textured square in screen space whose hot
// spot sits at a position kept inside a rectangle, shown while its count is
// above zero. The system cursor takes its image from an atlas of sixteen
// 32 x 32 cells chosen by a cursor type; one exists per process.
#include <cstdint>

#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_screen_elements.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_viewer_strings.h"

class NiCursor : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;
  struct Rect {
    int32_t m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
  };

  explicit NiCursor(NiRenderer* renderer);
  ~NiCursor() override;
  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  bool IsKindOf(const NiClassRecord* record) const;

  virtual void GetViewerStrings(NiViewerStringsArray* strings) const;
  // The new show count.
  virtual int32_t Show(bool show);
  virtual bool SetPosition(int32_t x, int32_t y);
  virtual bool Move(int32_t dx, int32_t dy);
  virtual void Draw();
  virtual void SetFlags(uint32_t flags) { m_uiFlags = flags; }
  virtual bool SetImage(const char* fileName);
  virtual bool UpdatePosition();

  void SetRect(const Rect& rect) { m_kRect = rect; }
  const Rect& GetRect() const { return m_kRect; }
  void SetRenderTargetGroup(NiRenderTargetGroup* group) { m_pkRenderTarget = group; }
  int32_t GetX() const { return m_iX; }
  int32_t GetY() const { return m_iY; }
  int32_t GetShowCount() const { return m_iShowCount; }
  uint32_t GetFlags() const { return m_uiFlags; }
  uint32_t GetHotSpotX() const { return m_uiHotSpotX; }
  uint32_t GetHotSpotY() const { return m_uiHotSpotY; }
  uint32_t GetImageWidth() const { return m_uiImageWidth; }
  uint32_t GetImageHeight() const { return m_uiImageHeight; }
  NiSourceTexture* GetTexture() const { return m_spTexture; }
  NiScreenElements* GetScreenElements() const { return m_spElements; }
  NiTexturingProperty* GetTexturingProperty() const { return m_spTexturing; }
  NiAlphaProperty* GetAlphaProperty() const { return m_spAlpha; }
  NiZBufferProperty* GetZBufferProperty() const { return m_spZBuffer; }

  // The UI manager's hover test reads the position through this.
  static bool PositionOf(NiRefObject* cursor, int32_t& x, int32_t& y);

 protected:
  // The target's size in pixels (the renderer's default target without one).
  void GetTargetSize(float& width, float& height) const;

  NiPointer<NiRenderer> m_spRenderer;
  uint32_t m_uiFlags = 0;
  uint32_t m_uiHotSpotX = 0, m_uiHotSpotY = 0;
  uint32_t m_uiImageWidth = 0, m_uiImageHeight = 0;
  NiPointer<NiAlphaProperty> m_spAlpha;
  NiSourceTexturePtr m_spTexture;
  NiPointer<NiTexturingProperty> m_spTexturing;
  NiPointer<NiZBufferProperty> m_spZBuffer;
  NiScreenElementsPtr m_spElements;
  int32_t m_iX = 0, m_iY = 0;
  int32_t m_iShowCount = 0;
  NiRenderTargetGroup* m_pkRenderTarget = nullptr;
  Rect m_kRect;
};
using NiCursorPtr = NiPointer<NiCursor>;

class NiSystemCursor : public NiCursor {
 public:
  static NiClassRecord ms_RTTI;
  static constexpr uint32_t kTypeCount = 16;
  static constexpr uint32_t kCellSize = 32;
  static constexpr const char* kDefaultImage = "SystemCursors.tga";

  ~NiSystemCursor() override;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  void GetViewerStrings(NiViewerStringsArray* strings) const override;
  virtual bool UpdateTextureCoords();

  // The process's cursor: made once; a later call hands back the one made.
  static NiSystemCursor* Create(NiRenderer* renderer, const Rect& rect, uint32_t flags,
                                uint32_t type, const char* imageFile = nullptr,
                                NiRenderTargetGroup* group = nullptr);
  static void Destroy();
  static NiSystemCursor* Get();
  // The previous type; a type past the table is refused (kept as it is).
  uint32_t SetType(uint32_t type);
  uint32_t GetType() const { return m_uiType; }
  uint32_t GetAtlasX() const { return m_uiAtlasX; }
  uint32_t GetAtlasY() const { return m_uiAtlasY; }

 private:
  explicit NiSystemCursor(NiRenderer* renderer);
  uint32_t m_uiType = 13;
  uint32_t m_uiAtlasX = 160, m_uiAtlasY = 32;
};
using NiSystemCursorPtr = NiPointer<NiSystemCursor>;
