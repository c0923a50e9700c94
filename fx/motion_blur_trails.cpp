/*
 * Draws fading ribbons from pairs of points held in a fixed pool of trails.
 * MotionBlurPrimitive::Update takes a trail from the pool, sets its colour, alpha and texture
 * offset and feeds it points. CMotionBlurTrails::Update thins and ages the trails and counts down
 * the released ones; Render turns each live trail into quads in a shared buffer, flushed when the
 * texture changes. Callers hold an id and not a pointer, so calls for a trail that was dropped or
 * replaced find nothing and do nothing.
 */
#include "fx/motion_blur_trails.h"

#include <algorithm>
#include <cmath>

#include "app/core/catmull_rom.h"
#include "fx/effect_texture_table.h"
#include "fx/particle_renderer.h"
#include "fx/particle_system.h"
#include "render/objects/render_states.h"
#include "render/renderer_frame.h"

CMotionBlurTrails g_motionBlurTrails;

namespace {
CVector Normalised(const CVector& v) {
  // A vector of length zero comes back unchanged instead of being divided by zero.
  const float length = v.Magnitude();
  return length > 0.0f ? v * (1.0f / length) : v;
}
RwRasterImage* TableRaster(int index) {
  NiTexture* texture = g_effectTextureTable.TextureAt(index);
  return texture ? RwGetTextureRaster(texture) : nullptr;
}
}  // namespace

void MotionBlurTrail::Pair(int i, CVector* outA, CVector* outB) const {
  // Pair 0 is the oldest. Until the ring is full the pairs lie in order from slot 0; after that
  // the oldest is at head. With capacity 4 and head 1, pair 3 is in slot 0.
  const int slot = pairCount < capacity ? i : (head + i) % capacity;
  *outA = a[slot];
  *outB = b[slot];
  if (!Absolute()) {
    *outA += reference;
    *outB += reference;
  }
}

int32_t CMotionBlurTrails::Add(int32_t capacity, float thinningControl, const uint8_t colour[4],
                               int32_t importance) {
  int chosen = -1;
  for (int i = 0; i < kTrails && chosen < 0; ++i)
    if (trails_[i].free) chosen = i;
  if (chosen < 0) {
    // A full pool does not refuse a new trail. Slot 0 is the starting choice and the loop can move
    // on to older trails, so a live trail is overwritten and its id is no longer found.
    chosen = 0;
    for (int i = 0; i < kTrails; ++i)
      if (trails_[i].age > trails_[chosen].age && importance >= trails_[chosen].importance)
        chosen = i;
  }
  MotionBlurTrail& t = trails_[chosen];
  t.id = ++serial_;
  // Maps the control from 0..1 to 0.97..1: 0.5 gives 0.985, and 1 gives exactly 1, which makes
  // Update skip the thinning.
  t.thinning = 0.97f + (1.0f - 0.97f) * thinningControl;
  t.u0 = 0.0f;
  t.subdivisions = 0;
  t.alphaMultiplier = 1.0f;
  t.flags = 1;
  t.pairCount = 0;
  t.head = 0;
  t.age = 0;
  t.releaseCountdown = -1;
  // The ring has room for 31 pairs; a trail needs at least one.
  t.capacity = std::clamp(capacity, 1, static_cast<int32_t>(MotionBlurTrail::kMaxPairs));
  t.importance = importance;
  for (int c = 0; c < 4; ++c) t.colour[c] = colour[c];
  // This is null until the first Render has looked the default up; Render uses the default for any
  // trail whose texture is null.
  t.texture = defaultTexture_;
  t.free = 0;
  inUse_ = 1;
  return t.id;
}

MotionBlurTrail* CMotionBlurTrails::Find(int32_t id) {
  for (MotionBlurTrail& t : trails_)
    if (!t.free && t.id == id) return &t;
  return nullptr;
}

void CMotionBlurTrails::SetReference(int32_t id, const CVector& position) {
  if (MotionBlurTrail* t = Find(id)) {
    // From here on AppendPair stores points relative to the reference and Pair adds it back, so
    // moving the reference carries the whole trail along. Set it before the first pair, as pairs
    // already stored are not converted.
    t->flags &= static_cast<uint8_t>(~1);
    t->reference = position;
  }
}
void CMotionBlurTrails::SetAlphaMultiplier(int32_t id, float value) {
  if (MotionBlurTrail* t = Find(id)) t->alphaMultiplier = value;
}
void CMotionBlurTrails::SetTextureOffset(int32_t id, float value) {
  if (MotionBlurTrail* t = Find(id)) t->u0 = value;
}
void CMotionBlurTrails::SetColour(int32_t id, const uint8_t colour[4]) {
  if (MotionBlurTrail* t = Find(id))
    for (int c = 0; c < 4; ++c) t->colour[c] = colour[c];
}
void CMotionBlurTrails::SetSubdivisions(int32_t id, int32_t n) {
  if (MotionBlurTrail* t = Find(id)) t->subdivisions = n;
}
void CMotionBlurTrails::SetTexture(int32_t id, int32_t slot) {
  if (MotionBlurTrail* t = Find(id)) t->texture = TableRaster(slot);
}

void CMotionBlurTrails::ReleaseTrail(int32_t id) {
  MotionBlurTrail* t = Find(id);
  // Only the first call starts the countdown; repeated calls do not prolong it. The trail is freed
  // in the second Update after this and can still be found until then.
  if (t && t->releaseCountdown == -1) t->releaseCountdown = 2;
}

void CMotionBlurTrails::DropTrail(int32_t id) {
  // Frees the trail at once, without the fading of ReleaseTrail; the next Add may take its slot.
  if (MotionBlurTrail* t = Find(id)) t->free = 1;
}

void CMotionBlurTrails::AppendPair(int32_t id, const CVector& a, const CVector& b) {
  MotionBlurTrail* t = Find(id);
  if (!t) return;
  const CVector shift = t->Absolute() ? CVector() : t->reference;
  int slot;
  if (t->pairCount < t->capacity) {
    slot = t->pairCount++;
  } else {
    // The ring is full: the new pair replaces the oldest, and head moves on to the next oldest.
    slot = t->head;
    t->head = (t->head + 1) % t->capacity;
  }
  t->a[slot] = a - shift;
  t->b[slot] = b - shift;
}

void CMotionBlurTrails::AddPoint(int32_t id, const CVector& centre, float width) {
  MotionBlurTrail* t = Find(id);
  if (!t) return;
  if (t->pairCount == 0) {
    // The first point has no direction yet, so both rails start at the centre and the ribbon opens
    // from a point.
    AppendPair(id, centre, centre);
    return;
  }
  CVector newestA, newestB;
  t->Pair(t->pairCount - 1, &newestA, &newestB);
  const CVector m = (newestA + newestB) * 0.5f;
  const CVector dir = m - centre;
  if (dir.Magnitude() < 0.01f) {
    // A point closer than 0.01 gives no usable direction, so the newest pair is repeated. The ring
    // still moves on, and a trail that stands still shrinks as its old pairs are replaced.
    AppendPair(id, newestA, newestB);
    return;
  }
  const CVector x = Normalised(dir);
  // The side vector is at right angles to both the movement and the line to the camera, so the
  // ribbon turns its face to the viewer. The width is applied to each side: 0.5 gives a ribbon 1
  // unit across.
  const CVector y = Normalised(CrossProduct(x, centre - g_particleRenderer.CameraPosition()));
  AppendPair(id, centre + y * width, centre - y * width);
}

void CMotionBlurTrails::Update() {
  inUse_ = 0;
  for (MotionBlurTrail& t : trails_) {
    if (t.free) continue;
    const float m = t.thinning;
    if (m != 1.0f) {
      const int n = std::min(t.pairCount, t.capacity);
      for (int i = 0; i < n; ++i) {
        // Draws the two rails together a little in each update. The second line already uses the
        // moved a: with m = 0.97, a = 0 and b = 1 become 0.03 and 0.9709, so the gap shrinks to
        // 0.9409. The order in the ring does not matter, as each slot is treated alike.
        t.a[i] = t.b[i] * (1.0f - m) + t.a[i] * m;
        t.b[i] = t.a[i] * (1.0f - m) + t.b[i] * m;
      }
    }
    // Raised before the countdown is tested, so it can stay 1 for the update that frees the last
    // trail; Render then finds no trail to draw.
    inUse_ = 1;
    ++t.age;
    if (t.releaseCountdown > 0 && --t.releaseCountdown == 0) t.free = 1;
  }
}

int32_t CMotionBlurTrails::InUse() const {
  int32_t n = 0;
  for (const MotionBlurTrail& t : trails_) n += t.free ? 0 : 1;
  return n;
}

void CMotionBlurTrails::Flush() {
  if (indexCount_ > 0) {
    RwIm3DBeginBatch(vertices_, static_cast<uint32_t>(vertexCount_), nullptr, kIm3DTextured);
    RwIm3DDrawIndexed(kIm3DTriList, indices_, static_cast<uint32_t>(indexCount_), 0);
    RwIm3DEndBatch();
  }
  vertexCount_ = 0;
  indexCount_ = 0;
}

void CMotionBlurTrails::BuildStrip(const MotionBlurTrail& trail) {
  const int n = trail.pairCount;
  // A trail shows nothing until it has three pairs.
  if (n < 3) return;
  CVector railA[MotionBlurTrail::kMaxPairs], railB[MotionBlurTrail::kMaxPairs];
  for (int i = 0; i < n; ++i) trail.Pair(i, &railA[i], &railB[i]);
  // The strip's work arrays hold 128 pairs: fewer subdivisions when more
  // would not fit.
  int s = std::max(trail.subdivisions, 0);
  // n pairs with s subdivisions make (n - 1) * s + 1 strip pairs. For 31 pairs the limit is 127 /
  // 30 = 4, which makes 121; with 5 it would be 151.
  if (s > 0) s = std::min(s, (kStripPairs - 1) / (n - 1));
  CVector stripA[kStripPairs], stripB[kStripPairs];
  int pairs = 0;
  if (s > 0) {
    for (int i = 0; i + 1 < n; ++i) {
      // At the ends of the trail the end point itself stands in for the neighbour the spline needs
      // beyond it.
      const int p0 = std::max(i - 1, 0), p3 = std::min(i + 2, n - 1);
      for (int k = 0; k < s; ++k) {
        const float u = static_cast<float>(k) / static_cast<float>(s);
        stripA[pairs] = CatmullRomPoint(railA[p0], railA[i], railA[i + 1], railA[p3], u);
        stripB[pairs] = CatmullRomPoint(railB[p0], railB[i], railB[i + 1], railB[p3], u);
        ++pairs;
      }
    }
    // u stays below 1 in the loop, so the last point is added by hand.
    stripA[pairs] = railA[n - 1];
    stripB[pairs] = railB[n - 1];
    ++pairs;
  } else {
    for (int i = 0; i < n; ++i) {
      stripA[i] = railA[i];
      stripB[i] = railB[i];
    }
    pairs = n;
  }
  const int k = pairs - 1;
  // Alpha climbs from 0 at the oldest pair by a whole step per quad. The step is truncated: alpha
  // 255 over 10 quads gives 25 and ends at 250. With more quads than alpha levels the step is 0
  // and the trail is invisible.
  float stepF = std::trunc(trail.alphaMultiplier * static_cast<float>(trail.colour[3]) /
                           static_cast<float>(k));
  // A released trail is drawn at full strength while the countdown is 2 and at half strength when
  // it is 1.
  if (trail.releaseCountdown > 0) stepF *= static_cast<float>(trail.releaseCountdown) * 0.5f;
  const uint8_t step = static_cast<uint8_t>(static_cast<int32_t>(stepF));
  const float olderU = trail.u0 == 0.0f ? 0.0f : trail.u0 + 1.0f;
  const float newerU = trail.u0 == 0.0f ? 1.0f : trail.u0;
  uint8_t alpha = 0;
  for (int i = 0; i < k; ++i) {
    // When the shared buffer is full, the rest of this trail, its newer part, is left out. The
    // quads already built stay for the next Flush.
    if (vertexCount_ + 4 > static_cast<int32_t>(sizeof vertices_ / sizeof vertices_[0])) return;
    const uint8_t next = static_cast<uint8_t>(alpha + step);
    const CVector* corner[4] = {&stripA[i], &stripB[i], &stripB[i + 1], &stripA[i + 1]};
    const float u[4] = {olderU, olderU, newerU, newerU};
    const float v[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const uint8_t a[4] = {alpha, alpha, next, next};
    RwIm3DVertex* out = &vertices_[vertexCount_];
    for (int c = 0; c < 4; ++c) {
      out[c] = RwIm3DVertex{};
      out[c].x = corner[c]->x;
      out[c].y = corner[c]->y;
      out[c].z = corner[c]->z;
      out[c].colour[0] = trail.colour[2];
      out[c].colour[1] = trail.colour[1];
      out[c].colour[2] = trail.colour[0];
      out[c].colour[3] = a[c];
      out[c].u = u[c];
      out[c].v = v[c];
    }
    // Indices count from the start of the shared buffer, so several trails can go out in one draw.
    const uint16_t base = static_cast<uint16_t>(vertexCount_);
    const uint16_t quad[6] = {
        base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
        base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
    for (int c = 0; c < 6; ++c) indices_[indexCount_ + c] = quad[c];
    vertexCount_ += 4;
    indexCount_ += 6;
    ++quadsDrawn_;
    alpha = next;
  }
}

void CMotionBlurTrails::Render() {
  const uint32_t frame = GetRendererFrameCount();
  // Draws at most once per renderer frame, however often it is called. Reset sets lastFrame_ to
  // 0xFFFFFFFF so that frame 0 is not taken for one already drawn.
  if (frame == lastFrame_ || !inUse_) return;
  lastFrame_ = frame;
  // Looked up once, even when no raster comes back; Reset allows another try.
  if (!defaultLooked_) {
    defaultLooked_ = true;
    defaultTexture_ = TableRaster(g_effectTextureTable.Register("blur") / 2);
  }
  // These states are not put back at the end, so whatever is drawn next must set its own.
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderState(kRsState7, 2);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsFog, 0);
  RwSetRenderState(kRsTextureMode, 1);
  RwSetRenderState(kRsTextureFilterMode, 2);
  RwSetRenderState(kRsCullMode, 1);
  RwRasterImage* current = defaultTexture_;
  RwSetRenderStateRaster(current);
  for (const MotionBlurTrail& t : trails_) {
    if (t.free) continue;
    RwRasterImage* texture = t.texture ? t.texture : defaultTexture_;
    if (texture != current) {
      // The quads collected so far belong to the old texture and must go out before the raster
      // changes.
      Flush();
      current = texture;
      RwSetRenderStateRaster(current);
    }
    BuildStrip(t);
  }
  Flush();
}

void CMotionBlurTrails::Reset() {
  for (MotionBlurTrail& t : trails_) t = MotionBlurTrail{};
  serial_ = 1;
  inUse_ = 0;
  defaultTexture_ = nullptr;
  defaultLooked_ = false;
  lastFrame_ = 0xFFFFFFFFu;
  vertexCount_ = 0;
  indexCount_ = 0;
  quadsDrawn_ = 0;
}

// --- The motion-blur primitive ----------------------------------------------------------

bool MotionBlurPrimitive::Start(const MotionBlurDefinition* def) {
  definition = def;
  trail = -1;
  textureOffset = 0.0f;
  runFlags = 0;
  // All five are marked as without an instance first, so if one of them fails to instantiate, End
  // can still release the whole set.
  point = width = textureSpeed = colour = alpha = kNoCurveInstance;
  const ValueOverTimeField fields[5] = {def->point, def->width, def->textureSpeed, def->colour,
                                        def->alpha};
  ValueOverTime* values[5] = {&point, &width, &textureSpeed, &colour, &alpha};
  for (int i = 0; i < 5; ++i)
    if (!value_over_time::Instantiate(values[i], fields[i])) return false;
  EffectPrimitive::Start();
  // A scrolling texture starts at a random offset, so trails started together do not scroll in
  // step. A texture that stands still at time 0 keeps offset 0.
  if (value_over_time::Evaluate1(&textureSpeed, 0.0f) != 0.0f)
    textureOffset = g_effectRandom.NextFloat();
  lastPoint.SetNow();
  return true;
}

void MotionBlurPrimitive::Update(const EffectPlacement& placement) {
  const MotionBlurDefinition* def = Definition();
  CMotionBlurTrails& trails = g_motionBlurTrails;
  if (owner && owner->Has(kInstanceFadedOut)) {
    // The trail is released and not dropped, so it fades out, and the id is forgotten. If the
    // effect shows again, a new trail is added.
    trails.ReleaseTrail(trail);
    trail = -1;
    return;
  }
  const bool fromKeys = (def->flags & 1) != 0;
  if (fromKeys) {
    // In this mode the whole ribbon is built anew from the curve's keys at the current placement,
    // so the one from the last update goes first.
    trails.DropTrail(trail);
    trail = -1;
  }
  const float t = start.Elapsed() - def->StartTime;
  float rgb[3] = {};
  value_over_time::Evaluate(&colour, rgb, t);
  uint8_t bytes[4];
  for (int c = 0; c < 3; ++c)
    bytes[c] = static_cast<uint8_t>(static_cast<int32_t>(255.0f * rgb[c]));
  bytes[3] =
      static_cast<uint8_t>(static_cast<int32_t>(255.0f * value_over_time::Evaluate1(&alpha, t)));
  if (trail == -1) {
    const int importance = owner && owner->definition ? owner->definition->Importance() : 0;
    trail = trails.Add(def->capacity, def->thinning, bytes, importance);
    if (trail != -1) {
      // The reference is twice the table index: 14 means entry 7.
      trails.SetTexture(trail, def->textureReference / 2);
      if (def->subdivisions > 0) trails.SetSubdivisions(trail, def->subdivisions);
    }
  }
  if (trail == -1) return;
  float factor = 1.0f;
  const EffectDefinition* effect = owner ? owner->definition : nullptr;
  // With limits 20 and 60, distance 30 gives 1 - 10 / 40 = 0.75. When both limits are equal, the
  // last case gives 0 instead of dividing by zero.
  if (owner && effect && owner->detail == 0.0f) {
    const float d = Distance3D(g_particleRenderer.CameraPosition(), placement.translation);
    const float low = effect->LowDetailDistance, fade = effect->FadeDistance;
    if (d < low)
      factor = 1.0f;
    else if (d > fade)
      factor = 0.0f;
    else
      factor = fade > low ? 1.0f - (d - low) / (fade - low) : 0.0f;
  }
  trails.SetAlphaMultiplier(trail, factor);
  trails.SetColour(trail, bytes);
  trails.SetTextureOffset(trail, textureOffset);
  textureOffset += value_over_time::Evaluate1(&textureSpeed, t);
  // Wraps the offset back by one whole texture: 0.9 plus 0.3 becomes 0.2.
  if (textureOffset > 1.0f) textureOffset -= 1.0f;

  if (fromKeys) {
    const InterpolatorDefinition* curve = value_over_time::GetCurve(point);
    if (!curve) return;
    const InterpolatorDefinition* widths = value_over_time::GetCurve(width);
    // Widths are matched to points by key number, so this needs equal key counts. Otherwise each
    // point gets the width at time 0.
    const bool keyedWidth = widths && widths->GetKeyCount() == curve->GetKeyCount();
    const float width0 = value_over_time::Evaluate1(&width, 0.0f);
    for (int i = 0; i < curve->GetKeyCount(); ++i) {
      float time = 0.0f, p[8] = {};
      curve->GetKey(i, &time, p);
      float w = width0;
      if (keyedWidth) {
        float wk[8] = {};
        widths->GetKey(i, &time, wk);
        w = wk[0];
      }
      // The keys go in from first to last. If the curve has more keys than the trail's capacity,
      // the ring keeps only the last ones.
      trails.AddPoint(trail, placement.Apply(CVector(p[0], p[1], p[2])), w);
    }
    return;
  }
  // Without an interval a point is added in each update. With one, the updates in between still
  // set colour, alpha and offset but add no point.
  if (def->pointInterval > 0.0f) {
    if (lastPoint.Elapsed() < def->pointInterval) return;
    lastPoint.SetNow();
  }
  float p[3] = {};
  value_over_time::Evaluate(&point, p, t);
  trails.AddPoint(trail, placement.Apply(CVector(p[0], p[1], p[2])),
                  value_over_time::Evaluate1(&width, t));
}

void MotionBlurPrimitive::End() {
  // The ribbon disappears at once here, unlike the release for a faded-out owner.
  if (trail != -1) g_motionBlurTrails.DropTrail(trail);
  trail = -1;
  Finish();
  value_over_time::Release(&point);
  value_over_time::Release(&width);
  value_over_time::Release(&textureSpeed);
  value_over_time::Release(&colour);
  value_over_time::Release(&alpha);
}
