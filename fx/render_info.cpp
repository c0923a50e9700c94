/*
 * Holds the changing look of particles: colour and size, rectangle, rotation and texture
 * coordinates. Create takes an element from the store by the definition's kind and Init fills it,
 * after which Update works out the current values for a local time. The stored kind takes the
 * place of virtual calls: Init, Update and Release switch on it and cast to the matching type, so
 * it must always agree with the element that was taken. FreeList releases a whole list at the end.
 */
#include "fx/render_info.h"

#include <cmath>

#include "fx/effect_element_store.h"
#include "fx/particle_system.h"

namespace {
constexpr float kPi = 3.1415927f;

// Expects 0 to 1 and truncates, so 0.5 gives 127. Only the low 8 bits are kept: 1.1 makes 280,
// which comes out as 24.
uint8_t ToByte(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v * 255.0f) & 0xFF); }

FxElementKind KindOfDefinition(const FxDefinition* def) {
  return static_cast<FxElementKind>(GetDefinitionRuntimeKind(def));
}
}  // namespace

void UVRenderInfo::ShowFrame(int f) {
  const int n = static_cast<const UVDefinition*>(definition)->FrameCount();
  // Up to 4 frames sit in a 2 by 2 grid, more in a 3 by 3 one, counted along the rows. Frame 5 of
  // 9 is column 2, row 1, so u runs from 0.667 to 1 and v from 0.333 to 0.667.
  const int g = n > 4 ? 3 : 2;
  const float cell = 1.0f / static_cast<float>(g);
  const float uLeft = static_cast<float>(f % g) / static_cast<float>(g);
  const float uRight = uLeft + cell;
  const float vLow = static_cast<float>(f / g) / static_cast<float>(g);
  const float vHigh = vLow + cell;
  // The corner order matches the renderer's default coordinates; another order would turn or
  // mirror the picture on the quad.
  const float corners[4][2] = {{uLeft, vHigh}, {uLeft, vLow}, {uRight, vLow}, {uRight, vHigh}};
  for (int c = 0; c < 4; ++c) {
    uv[c][0] = corners[c][0];
    uv[c][1] = corners[c][1];
  }
}

bool RenderInfo::Init(const FxDefinition* def) {
  definition = def;
  // Must be set before anything else, because Release and Update find the right type through it.
  kind = GetDefinitionRuntimeKind(def);
  bool ok = true;
  switch (static_cast<FxElementKind>(kind)) {
    case FxElementKind::ColorSize: {
      auto* self = static_cast<ColorAndSizeRenderInfo*>(this);
      const auto* d = static_cast<const ColorSizeDefinition*>(def);
      ok = value_over_time::Instantiate(&self->Color, d->Color) &&
           value_over_time::Instantiate(&self->Alpha, d->Alpha) &&
           value_over_time::Instantiate(&self->Size, d->Size);
      const float m = d->minimumBrightness;
      // Picks a brightness between the minimum and 1 once per info, so all particles sharing the
      // info share it. A minimum of 0.6 and a random 0.5 give 0.8.
      self->brightness = m + g_effectRandom.NextFloat() * (1.0f - m);
      break;
    }
    case FxElementKind::Rectangle2d: {
      auto* self = static_cast<Rectangle2dRenderInfo*>(this);
      const auto* d = static_cast<const Rectangle2dDefinition*>(def);
      ok = value_over_time::Instantiate(&self->TopLeft, d->TopLeft) &&
           value_over_time::Instantiate(&self->BottomRight, d->BottomRight);
      const float m = d->minimumScale;
      self->scale = m + g_effectRandom.NextFloat() * (1.0f - m);
      break;
    }
    case FxElementKind::Rotation: {
      auto* self = static_cast<RotationRenderInfo*>(this);
      const auto* d = static_cast<const RotationDefinition*>(def);
      ok = value_over_time::Instantiate(&self->RotationAngleDelta, d->RotationAngleDelta);
      // Flag bit 0 starts at a random angle on the full circle, otherwise at zero.
      self->angle = (d->flags & 1) ? g_effectRandom.NextFloat() * 2.0f * kPi : 0.0f;
      break;
    }
    case FxElementKind::UV: {
      auto* self = static_cast<UVRenderInfo*>(this);
      const auto* d = static_cast<const UVDefinition*>(def);
      self->frame = 0;
      const int n = d->FrameCount();
      // Type 0 animates the corners themselves and is the one type that needs values; the others
      // pick frames from the grid.
      if (d->LoopingType() == 0) {
        ok = value_over_time::Instantiate(&self->corners[0], d->TopLeft) &&
             value_over_time::Instantiate(&self->corners[1], d->BottomLeft) &&
             value_over_time::Instantiate(&self->corners[2], d->BottomRight) &&
             value_over_time::Instantiate(&self->corners[3], d->TopRight);
      } else if (d->LoopingType() == 3) {
        // Type 3 chooses its frame here and keeps it, since Update has no case for it. With 9
        // frames a random 0.5 gives frame 4.
        self->frame = static_cast<uint8_t>(static_cast<int>(g_effectRandom.NextFloat() * n) & 15);
        self->ShowFrame(self->frame);
      }
      break;
    }
    default:
      // Nothing has been instantiated for an unknown kind, so there is nothing to release.
      return false;
  }
  if (!ok) {
    Release();
    return false;
  }
  // Gives the info valid values before its first regular update. It counts as an update: a
  // rotation already turns once and a frame sequence moves on.
  Update(0.0f);
  return true;
}

void RenderInfo::Update(float t) {
  switch (static_cast<FxElementKind>(kind)) {
    case FxElementKind::ColorSize: {
      auto* self = static_cast<ColorAndSizeRenderInfo*>(this);
      float rgb[3] = {};
      value_over_time::Evaluate(&self->Color, rgb, t);
      self->size = value_over_time::Evaluate1(&self->Size, t);
      // Brightness dims the colour but leaves alpha alone.
      for (int c = 0; c < 3; ++c) self->colour[c] = ToByte(rgb[c] * self->brightness);
      self->colour[3] = ToByte(value_over_time::Evaluate1(&self->Alpha, t));
      break;
    }
    case FxElementKind::Rectangle2d: {
      auto* self = static_cast<Rectangle2dRenderInfo*>(this);
      float v[2] = {};
      value_over_time::Evaluate(&self->TopLeft, v, t);
      self->topLeft[0] = v[0] * self->scale;
      self->topLeft[1] = v[1] * self->scale;
      value_over_time::Evaluate(&self->BottomRight, v, t);
      self->bottomRight[0] = v[0] * self->scale;
      self->bottomRight[1] = v[1] * self->scale;
      break;
    }
    case FxElementKind::Rotation: {
      auto* self = static_cast<RotationRenderInfo*>(this);
      // The delta is in degrees per 1/15 s; one update adds 0.0667 of it.
      self->angle +=
          value_over_time::Evaluate1(&self->RotationAngleDelta, t) * kPi / 180.0f * 0.0667f;
      // The angle builds up from call to call, so it depends on how often Update runs and not on t
      // alone. A delta of 30 turns it by about 2 degrees per call.
      self->sinAngle = std::sin(self->angle);
      self->cosAngle = std::cos(self->angle);
      break;
    }
    case FxElementKind::UV: {
      auto* self = static_cast<UVRenderInfo*>(this);
      const auto* d = static_cast<const UVDefinition*>(definition);
      const int n = d->FrameCount();
      switch (d->LoopingType()) {
        case 0:
          for (int c = 0; c < 4; ++c) value_over_time::Evaluate(&self->corners[c], self->uv[c], t);
          break;
        case 1:
          // Shows the frame and then advances, so playback speed follows the number of updates.
          // After the last frame it starts again at 0.
          self->ShowFrame(self->frame);
          self->frame = static_cast<uint8_t>(self->frame + 1 >= n ? 0 : self->frame + 1);
          break;
        case 2:
          self->ShowFrame(self->frame);
          // Stops on the last frame instead of starting over.
          if (self->frame + 1 < n) ++self->frame;
          break;
        case 4:
          // Picks a new random frame at every update, and the same one may come up twice running.
          self->frame = static_cast<uint8_t>(static_cast<int>(g_effectRandom.NextFloat() * n) & 15);
          self->ShowFrame(self->frame);
          break;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
}

void RenderInfo::Release() {
  // Gives back only the values; the element itself is still the caller's to return to the store.
  switch (static_cast<FxElementKind>(kind)) {
    case FxElementKind::ColorSize: {
      auto* self = static_cast<ColorAndSizeRenderInfo*>(this);
      value_over_time::Release(&self->Color);
      value_over_time::Release(&self->Alpha);
      value_over_time::Release(&self->Size);
      break;
    }
    case FxElementKind::Rectangle2d: {
      auto* self = static_cast<Rectangle2dRenderInfo*>(this);
      value_over_time::Release(&self->TopLeft);
      value_over_time::Release(&self->BottomRight);
      break;
    }
    case FxElementKind::Rotation:
      value_over_time::Release(&static_cast<RotationRenderInfo*>(this)->RotationAngleDelta);
      break;
    case FxElementKind::UV:
      for (ValueOverTime& corner : static_cast<UVRenderInfo*>(this)->corners)
        value_over_time::Release(&corner);
      break;
    default:
      break;
  }
}

RenderInfo* RenderInfo::Create(const FxDefinition* def) {
  RenderInfo* info = nullptr;
  // Init reads the kind from the same definition, so the type taken here is the type it casts to.
  switch (KindOfDefinition(def)) {
    case FxElementKind::ColorSize:
      info = g_effectElementStore.TakeAs<ColorAndSizeRenderInfo>(FxElementKind::ColorSize);
      break;
    case FxElementKind::Rectangle2d:
      info = g_effectElementStore.TakeAs<Rectangle2dRenderInfo>(FxElementKind::Rectangle2d);
      break;
    case FxElementKind::Rotation:
      info = g_effectElementStore.TakeAs<RotationRenderInfo>(FxElementKind::Rotation);
      break;
    case FxElementKind::UV:
      info = g_effectElementStore.TakeAs<UVRenderInfo>(FxElementKind::UV);
      break;
    default:
      return nullptr;
  }
  if (!info) return nullptr;
  if (!info->Init(def)) {
    // Init has already released its values on failure, so only the element goes back.
    g_effectElementStore.Return(info);
    return nullptr;
  }
  return info;
}

void RenderInfo::FreeList(RenderInfo** list) {
  while (RenderInfo* info = *list) {
    *list = info->next;
    // The list head has already moved past this info, so its link is no longer needed. The loop
    // ends with the caller's pointer null, and an empty list is left as it is.
    info->Release();
    g_effectElementStore.Return(info);
  }
}
