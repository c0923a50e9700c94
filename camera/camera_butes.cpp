/*
 * Supplies the cameras' tuning values from the attribute sets, with the layout table as the
 * fallback when there is no set. Names are hashed into keys or paths for the lookup, and the
 * dynamic_cast turns a set of another class into null. To fill a raw record, a caller runs
 * WriteLayoutDefaults first and CopyButesImage over it.
 */
#include "camera/camera_butes.h"

#include <cstring>

#include "acttree/core/hash_id.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"

namespace {

// Linear scan in which the first field wins when several share an offset.
const ButesField* LayoutField(const ButesLayout* layout, uint32_t offset) {
  if (!layout) return nullptr;
  for (uint32_t i = 0; i < layout->count; ++i)
    if (layout->fields[i].offset == offset) return &layout->fields[i];
  return nullptr;
}

// The cameras ask the player's defaults every frame. The layouts are a fixed
// table, so each offset's default (its first field's, else 0) is found once.
class PlayerDefaults {
 public:
  PlayerDefaults() : layout_(FindButesLayout("PlayerButes")) {
    if (!layout_) return;
    // A single offset of 512 or more rules out the table: byOffset_ stays false and At scans the
    // layout instead.
    for (uint32_t i = 0; i < layout_->count; ++i)
      if (layout_->fields[i].offset >= kOffsets) return;
    // Walking backwards writes the first field of a shared offset last, so the table gives the
    // same answer as LayoutField.
    for (uint32_t i = layout_->count; i-- > 0;)
      value_[layout_->fields[i].offset] = layout_->fields[i].value;
    byOffset_ = true;
  }
  double At(uint32_t offset) const {
    if (byOffset_) return offset < kOffsets ? value_[offset] : 0.0;
    const ButesField* f = LayoutField(layout_, offset);
    return f ? f->value : 0.0;
  }

 private:
  static constexpr uint32_t kOffsets = 512;
  const ButesLayout* layout_;
  bool byOffset_ = false;
  double value_[kOffsets] = {};
};

double PlayerLayoutDefault(uint32_t offset) {
  static const PlayerDefaults defaults;
  return defaults.At(offset);
}

}  // namespace

const LaidOutButes* CameraPlayerButes() {
  return dynamic_cast<const LaidOutButes*>(GetDefaultButes(ButesType::PlayerButes));
}

float PlayerButesF32(uint32_t offset) {
  if (const LaidOutButes* b = CameraPlayerButes()) return b->F32(offset);
  return static_cast<float>(PlayerLayoutDefault(offset));
}

int32_t PlayerButesI32(uint32_t offset) {
  if (const LaidOutButes* b = CameraPlayerButes()) return b->I32(offset);
  return static_cast<int32_t>(PlayerLayoutDefault(offset));
}

const LaidOutButes* FindCameraShot(const char* group, const char* name, const char* type) {
  if (!name || !*name) return nullptr;
  return FindCameraShotKey(group, ComputeNameHash(name), type);
}

const LaidOutButes* FindCameraShotKey(const char* group, HashID name, const char* type) {
  if (!group || name == 0 || !type) return nullptr;
  const HashIDPath path{ComputeNameHash(group), name};
  return dynamic_cast<const LaidOutButes*>(FindButes(path, ComputeNameHash(type)));
}

const LaidOutButes* FindCameraCrosshair(const char* name) {
  if (!name || !*name) return nullptr;
  const HashIDPath path{ComputeNameHash("Weapons"), ComputeNameHash("Crosshairs"),
                        ComputeNameHash(name)};
  return dynamic_cast<const LaidOutButes*>(FindButes(path, ComputeNameHash("CrosshairButes")));
}

const LaidOutButes* DefaultCameraButes(const char* type) {
  return type ? dynamic_cast<const LaidOutButes*>(FindDefaultButes(ComputeNameHash(type)))
              : nullptr;
}

double LayoutDefault(const char* type, uint32_t offset) {
  const ButesField* f = LayoutField(FindButesLayout(type), offset);
  return f ? f->value : 0.0;
}

void WriteLayoutDefaults(const char* type, uint8_t* bytes, uint32_t size) {
  const ButesLayout* layout = FindButesLayout(type);
  if (!layout || !bytes) return;
  for (uint32_t i = 0; i < layout->count; ++i) {
    const ButesField& f = layout->fields[i];
    // A field must fit whole: in a 36-byte record a float at offset 32 is written and one at 34 is
    // skipped. The memcpy spares the byte buffer any alignment requirement.
    if (f.kind == ButesField::F32 && f.offset + 4u <= size) {
      const auto v = static_cast<float>(f.value);
      std::memcpy(bytes + f.offset, &v, sizeof v);
    } else if (f.kind == ButesField::I32 && f.offset + 4u <= size) {
      const auto v = static_cast<int32_t>(f.value);
      std::memcpy(bytes + f.offset, &v, sizeof v);
    } else if (f.kind == ButesField::U8 && f.offset < size) {
      bytes[f.offset] = static_cast<uint8_t>(f.value);
    }
  }
}

bool CopyButesImage(const LaidOutButes& set, uint8_t* bytes, uint32_t size) {
  // All or nothing: a set without data, or with fewer than size bytes, changes nothing, so
  // defaults written earlier survive. A longer image is cut off at size.
  const ObjectImage& image = set.Image();
  if (!image.Data() || image.Size() < size) return false;
  std::memcpy(bytes, image.Data(), size);
  return true;
}
