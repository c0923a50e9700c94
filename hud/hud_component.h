#pragma once
// The base every HUD element shares: visibility, lock and flashing, the draw
// mode, the two anchors that place it on the 640 x 480 virtual screen, and
// the factory that makes the component of each kind.
#include <cstdint>

#include "acttree/core/type_id.h"
#include "app/core/binary_table.h"
#include "hud/hud_kinds.h"
#include "render/colour_rgba.h"

enum HUDAnchorH : int32_t { kHudAnchorLeft = 0, kHudAnchorCentreH = 1, kHudAnchorRight = 2 };
enum HUDAnchorV : int32_t { kHudAnchorTop = 0, kHudAnchorCentreV = 1, kHudAnchorBottom = 2 };

struct HUDPoint {
  float x = 0.0f, y = 0.0f;
};
struct HUDRect {
  float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
};

class HUDComponent : public IArchivableBin {
 public:
  HUDComponent() = default;
  ~HUDComponent() override = default;
  HUDComponent(const HUDComponent&) = delete;
  HUDComponent& operator=(const HUDComponent&) = delete;

  void LoadBinary(HtbArchive&) override {}
  void SaveBinary() override {}
  virtual bool IsA(TypeId type) const;
  virtual bool IsVisible() const { return visible; }
  virtual void SetVisible(bool show);
  void ShowWithValue(int mode);
  virtual void Reset();
  virtual void Render() = 0;
  void RenderModeZero() { drawMode = 1; }
  void RenderModeTwo() { drawMode = 1; }
  virtual void Open() {}
  virtual void Close() {}

  // Once a frame: the flash phases, the lock and the draw mode decide.
  void Draw();
  void SetAnchors(const char* horizontalName, const char* verticalName);
  static int GetJustificationIndex(const char* name);
  void ApplyTextJustify(int width) const;
  // A record position through the anchors and the screen factors.
  HUDPoint ConvertPoint(float x, float y) const;
  // A record rectangle scaled by the screen factors and aligned by the
  // anchors; an unknown anchor puts it off screen.
  HUDRect ConvertRect(float x, float y, float width, float height) const;

  static TypeId GetTypeId();

  int32_t drawMode = 1;
  bool visible = false;
  int32_t anchorH = kHudAnchorLeft;
  int32_t anchorV = kHudAnchorTop;
  bool flashing = false;
  bool locked = false;
  uint32_t flashStart = 0;
  float scale = 1.0f;
};

HUDComponent* CreateHUDComponent(int kind);
const char* GetHUDComponentKindName(int kind);

// The time a flash counts from: real time while a tutorial pause holds.
uint32_t HUDFlashClockMs();

// Little-endian fields of a HUD record.
namespace hudrec {
int16_t I16(const uint8_t* record, uint32_t offset);
CColourRGBA Colour(const uint8_t* record, uint32_t offset);
// An 8-byte zero-padded name field, always terminated.
void Name8(const uint8_t* record, uint32_t offset, char out[9]);
// The record of `size` bytes, or null (with a log line) when the file ends
// before it.
const uint8_t* Record(const HtbArchive& archive, uint32_t size, const char* what);
}  // namespace hudrec
