// The immediate-mode render states, addressed by number 1 to 30: some go to
// the device through the renderer's state cache, the rest are only kept for
// the drawing code that reads them; states 14 to 16 drive the layer's one
// fog property. Main thread only.
#pragma once
#include <cstdint>

#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shade_property.h"
#include "engine/core/ni_texturing_property.h"

class NiAVObject;
class NiTexture;

// 1, or 0 for the unsupported states 5 and 13; other unknown numbers are
// ignored and answer 1.
int RwGetRenderState(int state, int* out);
int RwSetRenderState(int state, int value);

// Render states by number.
constexpr int kRsRaster = 1;
constexpr int kRsTextureMode = 2;  // addressing for both U and V
constexpr int kRsTextureAddressU = 3;
constexpr int kRsTextureAddressV = 4;
constexpr int kRsZTest = 6;
constexpr int kRsState7 = 7;  // shading: 2 smooth
constexpr int kRsZWrite = 8;
constexpr int kRsTextureFilterMode = 9;
constexpr int kRsSrcBlend = 10;
constexpr int kRsDestBlend = 11;
constexpr int kRsVertexAlpha = 12;  // alpha blending on or off
constexpr int kRsFog = 14;
constexpr int kRsFogColour = 15;  // 0x00BBGGRR
constexpr int kRsFogType = 16;
constexpr int kRsCullMode = 20;
constexpr int kRsStencilEnable = 21;
constexpr int kRsStencilFail = 22;
constexpr int kRsStencilWriteMask = 28;
constexpr int kRsAlphaTestFunction = 29;
constexpr int kRsAlphaTestRef = 30;
// The clear mask of the screen render target the game draws to.
constexpr int kScreenRenderTarget = 7;
// Overlays: depth test and write off, vertex alpha on, blend 5/6.
void SetOverlayRenderStates();
void RwSetTextureStageState(int state, int value);
// The layer's fog property (made on first use: off, depth 1, the engine's
// default colour).
NiFogProperty* GetRenderStateFog();
// A texture, render target or depth buffer as the immediate layer sees it.
// Types: 1 (format 8), 2, 4 (a texture; format 5), 5 (format 5).
struct RwRasterImage {
  RwRasterImage* parent = nullptr;
  uint8_t* lock = nullptr;  // the pixels while locked
  int32_t reserved = 0;
  int32_t width = 0, height = 0;
  int32_t depth = 32;  // bits per pixel
  int32_t stride = 0;
  int16_t offsetX = 0, offsetY = 0;
  uint8_t type = 0, flags = 0, privateFlags = 0, format = 0;
  uint8_t* pixels = nullptr;
  int32_t width2 = 0, height2 = 0, stride2 = 0;
  NiTexture* texture = nullptr;  // the owning texture or none
};
constexpr int32_t kRasterDynamicFlag = 0x100;
constexpr int32_t kRasterDynamicFlagToo = 0x400;
// A raster of type flags & 7; a texture raster with a dynamic flag gets a
// dynamic texture of its size as its owner (one reference held), and lives
// in that texture's extra data. Null when the dynamic texture cannot be made.
RwRasterImage* RwCreateRaster(int32_t width, int32_t height, int32_t depth, int32_t flags);
// The texture's one raster, made on first use (the texture holds it, not
// counted); none for no texture.
RwRasterImage* RwGetTextureRaster(NiTexture* texture);
// 1. A raster with an owner lets the owner's reference go (the record goes
// with the texture); one without is freed.
int RwDestroyRaster(RwRasterImage* raster);
// Only rasters owned by a dynamic texture lock: the pixels (and the row
// pitch) or null.
uint8_t* RwRasterLock(RwRasterImage* raster, int32_t* pitch);
RwRasterImage* RwRasterUnlock(RwRasterImage* raster);

// State 1 as a raster: a pointer does not fit the states' integers here, so
// the current raster is set and read beside them.
void RwSetRenderStateRaster(RwRasterImage* raster);
RwRasterImage* RwGetRenderStateRaster();

// The first geometry of a depth-first walk (the object itself when it is
// one); none without.
NiAVObject* FindFirstGeometry(NiAVObject* object);

// The properties an immediate-mode object carries, brought up to date from
// the kept render states before each draw.
class RwRenderStateProperties : public NiRefObject {
 public:
  // Alpha (blending off, factors 6 and 7), fog (off, depth 1), smooth
  // shading, stencil (reference 0, full mask), texturing with a base map,
  // z-buffer (test and write); attached to the object when one is given.
  static RwRenderStateProperties* Create(NiAVObject* object);
  // Each property replaces the object's own of its kind.
  void AttachTo(NiAVObject* object);
  void AttachToFirstGeometry(NiAVObject* object);
  // All but the texturing property: the object keeps its own textures.
  void AttachKeepingTexturing(NiAVObject* object);
  void Update();

  NiAlphaProperty* GetAlpha() const { return m_spAlpha; }
  NiFogProperty* GetFog() const { return m_spFog; }
  NiShadeProperty* GetShade() const { return m_spShade; }
  NiStencilProperty* GetStencil() const { return m_spStencil; }
  NiTexturingProperty* GetTexturing() const { return m_spTexturing; }
  NiZBufferProperty* GetZBuffer() const { return m_spZBuffer; }

 private:
  NiPointer<NiAlphaProperty> m_spAlpha;
  NiPointer<NiFogProperty> m_spFog;
  NiPointer<NiShadeProperty> m_spShade;
  NiPointer<NiStencilProperty> m_spStencil;
  NiPointer<NiTexturingProperty> m_spTexturing;
  NiPointer<NiZBufferProperty> m_spZBuffer;
};

// Every state back to its initial value; the fog property let go.
void ResetRenderStatesState();
