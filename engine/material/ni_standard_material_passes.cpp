// The standard material's passes: one pass per descriptor, its texture
// coordinates, and the fallbacks that rewrite passes whose programs failed.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_shader_constant_names.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/material/ni_gpu_program_descriptor.h"
#include "engine/material/ni_standard_material.h"

namespace {

using VD = NiStandardVertexProgramDescriptor;
using PD = NiStandardPixelProgramDescriptor;

// Reads a field of `width` bits starting at bit `shift` of one descriptor word. The field must lie
// inside that word and be narrower than 32 bits. For example, word 1, shift 4, width 4 takes bits
// 4-7, the material's point light count.
uint32_t Bits(const NiMaterialDescriptor& d, int word, int shift, int width) {
  return (d.m_aulWords[word] >> shift) & ((1u << width) - 1u);
}

// The vertex and pixel descriptors of one pass, edited together because many options need a
// matching bit on both sides: an output of the vertex program and its use in the pixel program.
struct Programs {
  VD v;
  PD p;
};

// Copies a pass's raw words into typed descriptors. The result is a detached copy, so edits to it
// have no effect on the pass until Store runs. Descriptor names are not checked here.
Programs Load(const NiRenderPassDescriptor& pass) {
  Programs out;
  for (int i = 0; i < 4; ++i) {
    out.v.m_aulDWords[i] = pass.m_kVertexDesc.m_aulWords[i];
    out.p.m_aulDWords[i] = pass.m_kPixelDesc.m_aulWords[i];
  }
  return out;
}

// Writes both descriptors back, along with their names. MapTextureTransform compares the pixel
// name before it decodes the words, so a pass stored without it would get no texture transforms.
// Blend state and object offsets are left alone.
void Store(const Programs& in, NiRenderPassDescriptor& pass) {
  pass.m_kVertexDesc.m_kName = "NiStandardVertexProgramDescriptor";
  pass.m_kPixelDesc.m_kName = "NiStandardPixelProgramDescriptor";
  for (int i = 0; i < 4; ++i) {
    pass.m_kVertexDesc.m_aulWords[i] = in.v.m_aulDWords[i];
    pass.m_kPixelDesc.m_aulWords[i] = in.p.m_aulDWords[i];
  }
}

// Map kinds 0-15 in sampler order.
constexpr uint32_t kKindCount = 16;
// Values index kPixelMapField and the bit table in MaterialHasKind, so the three must keep the
// same order. Kinds 8-12 are the custom maps and 13-15 the decals.
enum : uint32_t { K_PARALLAX = 0, K_BASE, K_NORMAL, K_DARK, K_DETAIL, K_BUMP, K_GLOSS, K_GLOW };
// Only kinds 0-12 have a field of their own. The decals share DECALMAPCOUNT, which is why loops
// over this table stop at 13.
constexpr PD::Field kPixelMapField[13] = {
    PD::PARALLAXMAPCOUNT, PD::BASEMAPCOUNT,     PD::NORMALMAPCOUNT,   PD::DARKMAPCOUNT,
    PD::DETAILMAPCOUNT,   PD::BUMPMAPCOUNT,     PD::GLOSSMAPCOUNT,    PD::GLOWMAPCOUNT,
    PD::CUSTOMMAP00COUNT, PD::CUSTOMMAP01COUNT, PD::CUSTOMMAP02COUNT, PD::CUSTOMMAP03COUNT,
    PD::CUSTOMMAP04COUNT};

// Tells whether the material has a map of this kind. The flags are not contiguous: bits 18-19 of
// word 0 hold the normal map type and 25-27 the environment map type, and kind 12 has spilled into
// word 1, so its -1 entry is never read. Decals are a count: with 2 decals, kinds 13 and 14 are
// present and 15 is not.
bool MaterialHasKind(const NiMaterialDescriptor& d, uint32_t kind) {
  static const int kBit[13] = {15, 16, 17, 20, 21, 22, 23, 24, 28, 29, 30, 31, -1};
  if (kind < 12) return Bits(d, 0, kBit[kind], 1) != 0;
  if (kind == 12) return Bits(d, 1, 0, 1) != 0;
  return kind - 13 < Bits(d, 1, 1, 2);
}

// The same question asked of a pass, which may have lost maps to a fallback. It must number kinds
// exactly as MaterialHasKind does, since RebuildCoordinates compares the two.
bool PassHasKind(const PD& p, uint32_t kind) {
  if (kind < 13) return p.Get(kPixelMapField[kind]) != 0;
  return kind - 13 < p.Get(PD::DECALMAPCOUNT);
}

// The pass's coordinates rebuilt for the maps it still has, each reading
// the set and transform the material gave it.
void RebuildCoordinates(const NiMaterialDescriptor& d, NiRenderPassDescriptor& pass) {
  // Works from what is stored in the pass, so a caller that drops maps has to Store its change
  // before calling this, and must not Store an older copy afterwards.
  Programs pr = Load(pass);
  uint32_t sets[12] = {}, slot = 0, count = 0;
  bool transforms[12] = {};
  for (uint32_t kind = 0; kind < kKindCount && slot < 12; ++kind) {
    if (!MaterialHasKind(d, kind)) continue;
    uint32_t set = 0;
    bool transform = false;
    // The slot advances for every map the material has, even one this pass has dropped, because
    // slots are numbered by the material. With parallax, base and dark maps and parallax dropped,
    // base still reads slot 1 and dark slot 2, though they are now the pass's maps 0 and 1.
    NiStandardMaterialDescriptorGetTextureSlot(d, slot++, set, transform);
    if (!PassHasKind(pr.p, kind)) continue;
    sets[count] = set;
    transforms[count++] = transform;
  }
  NiStandardMaterial::AssignTextureCoordinates(sets, transforms, count, pass);
}

// Rounds up, so a single light still yields 1 and can be moved to the new pass.
uint32_t CeilHalf(uint32_t n) { return (n + 1) / 2; }

// Room for the new pass after `p`: later passes move one place down.
void InsertCopyAfter(NiRenderPassDescriptor* passes, uint32_t& count, uint32_t p) {
  // Runs from the end so that no pass is overwritten before it has been moved. The caller must
  // already have checked that the array has room for one more.
  for (uint32_t i = count; i > p + 1; --i) passes[i] = passes[i - 1];
  passes[p + 1] = passes[p];
  // The copy starts without offsets of its own and without the reset flag. If it kept the flag
  // from pass 0, GetMaxObjectOffset would stop its backward walk here and miss the offsets of
  // earlier passes.
  passes[p + 1].m_kObjectOffsets.clear();
  passes[p + 1].m_bResetObjectOffsets = false;
  ++count;
}

// Turns on blending for an added pass. With keepSource the pass is flagged to use the previous
// source blend mode and its own source field is left untouched; otherwise that field is set to 0.
void BlendOnto(NiRenderPassDescriptor& pass, bool keepSource) {
  pass.m_bAlphaOverride = true;
  pass.m_bAlphaBlend = true;
  pass.m_bUsePreviousSrcBlendMode = keepSource;
  if (!keepSource) pass.m_uiSrcBlendMode = 0;
  pass.m_uiDestBlendMode = 0;
}

// Splits the lights of pass p (pixel or vertex counts) over a new pass.
bool SplitLights(uint32_t errors, uint32_t errorBit, uint32_t p, NiRenderPassDescriptor* passes,
                 uint32_t capacity, uint32_t& count, bool perPixel) {
  // Nothing has been modified at any of the early returns, so false means the passes are as they
  // were. The capacity test also refuses when just one free place is left: with capacity 4, a
  // third pass is the last one that can be added.
  if (!(errors & errorBit) || p >= count || count >= capacity - 1) return false;
  Programs pr = Load(passes[p]);
  // A pass is split only by the variant that matches its lighting: per-pixel counts live in the
  // pixel descriptor and per-vertex counts in the vertex descriptor.
  if (perPixel == (pr.p.Get(PD::PERVERTEXLIGHTING) != 0)) return false;
  uint32_t counts[3];  // point, directional, spot
  if (perPixel) {
    counts[0] = pr.p.Get(PD::POINTLIGHTCOUNT);
    counts[1] = pr.p.Get(PD::DIRLIGHTCOUNT);
    counts[2] = pr.p.Get(PD::SPOTLIGHTCOUNT);
  } else {
    counts[0] = pr.v.Get(VD::POINTLIGHTCOUNT);
    counts[1] = pr.v.Get(VD::DIRLIGHTCOUNT);
    counts[2] = pr.v.Get(VD::SPOTLIGHTCOUNT);
  }
  const uint32_t n = counts[0] + counts[1] + counts[2];
  // One light can still be split off if the pass also applies ambient, leaving an ambient-only
  // pass behind. One light without ambient has nothing to be separated from, and splitting it
  // would only leave an empty pass.
  if (n == 0 || (n == 1 && !pr.p.Get(PD::APPLYAMBIENT))) return false;
  uint32_t moved[3] = {};
  // Half of the lights, rounded up, go to the new pass. Each kind gives up at most half of its
  // own, rounded up, and those halves always add up to at least k, so k reaches 0 in the loop.
  uint32_t k = CeilHalf(n);
  // Pixel passes give up spots, then directionals, then points; vertex
  // passes spots, then points, then directionals.
  const int order[2][3] = {{2, 1, 0}, {2, 0, 1}};
  for (int kind : order[perPixel ? 0 : 1]) {
    // With 3 points, 1 directional and 2 spots per pixel, k starts at 3: one spot, one directional
    // and one point move, leaving 2 points and 1 spot.
    moved[kind] = std::min(CeilHalf(counts[kind]), k);
    k -= moved[kind];
  }
  // Has to come before the reference below is taken and before either Store, since it shifts the
  // later passes and fills the new place with a copy of pass p.
  InsertCopyAfter(passes, count, p);
  NiRenderPassDescriptor& added = passes[p + 1];
  Programs kept = pr, split = pr;
  const uint32_t left[3] = {counts[0] - moved[0], counts[1] - moved[1], counts[2] - moved[2]};
  if (perPixel) {
    kept.p.Set(PD::POINTLIGHTCOUNT, left[0]);
    kept.p.Set(PD::DIRLIGHTCOUNT, left[1]);
    kept.p.Set(PD::SPOTLIGHTCOUNT, left[2]);
    split.p.Set(PD::POINTLIGHTCOUNT, moved[0]);
    split.p.Set(PD::DIRLIGHTCOUNT, moved[1]);
    split.p.Set(PD::SPOTLIGHTCOUNT, moved[2]);
    // Shadow bits follow their lights (points, directionals, spots in
    // list order), numbered afresh in each pass.
    const uint32_t bits = pr.p.Get(PD::SHADOWMAPFORLIGHT);
    // `index` runs over the lights of the old pass, while keptIndex and splitIndex count those of
    // each new one. With 2 points and 1 directional and bits 101, one point stays and the rest
    // move: the kept mask becomes 1 and the split mask 10, as the directional is now light 1 of
    // its pass.
    uint32_t keptBits = 0, splitBits = 0, keptIndex = 0, splitIndex = 0, index = 0;
    for (int kind = 0; kind < 3; ++kind)
      for (uint32_t i = 0; i < counts[kind]; ++i, ++index) {
        const bool on = ((bits >> index) & 1u) != 0;
        if (i < left[kind])
          keptBits |= uint32_t(on) << keptIndex++;
        else
          splitBits |= uint32_t(on) << splitIndex++;
      }
    kept.p.Set(PD::SHADOWMAPFORLIGHT, keptBits);
    split.p.Set(PD::SHADOWMAPFORLIGHT, splitBits);
  } else {
    kept.v.Set(VD::POINTLIGHTCOUNT, left[0]);
    kept.v.Set(VD::DIRLIGHTCOUNT, left[1]);
    kept.v.Set(VD::SPOTLIGHTCOUNT, left[2]);
    split.v.Set(VD::POINTLIGHTCOUNT, moved[0]);
    split.v.Set(VD::DIRLIGHTCOUNT, moved[1]);
    split.v.Set(VD::SPOTLIGHTCOUNT, moved[2]);
  }
  // The new pass is blended over the first, so ambient and emissive stay with the kept pass;
  // otherwise they would be added twice.
  split.p.Set(PD::APPLYAMBIENT, 0);
  split.p.Set(PD::APPLYEMISSIVE, 0);
  Store(kept, passes[p]);
  Store(split, added);
  BlendOnto(added, true);
  // Object type numbers in the order of `counts`: 2 for point, 3 for directional, 4 for spot.
  const uint32_t objectTypes[3] = {2, 3, 4};
  for (int kind : {2, 1, 0}) {
    if (!moved[kind]) continue;
    // Tells the new pass where its lights begin in the object list of their kind: after those of
    // earlier passes and after the ones pass p keeps. Four points split 2 and 2 give offset 2;
    // splitting that second pass again leaves it 1 light and gives the third pass 2 + 1 = 3.
    NiObjectOffset offset;
    offset.m_uiProgramType = perPixel ? 1 : 0;
    offset.m_uiObjectType = objectTypes[kind];
    offset.m_uiOffset =
        NiStandardMaterial::GetMaxObjectOffset(objectTypes[kind], passes, p + 1) + left[kind];
    added.m_kObjectOffsets.push_back(offset);
  }
  return true;
}

}  // namespace

// Largest offset recorded for an object type in the first passCount passes, counting back to the
// nearest pass that resets offsets. Returns 0 when none is recorded.
uint32_t NiStandardMaterial::GetMaxObjectOffset(uint32_t objectType,
                                                const NiRenderPassDescriptor* passes,
                                                uint32_t passCount) {
  uint32_t best = 0;
  for (uint32_t i = passCount; i-- > 0;) {
    for (const NiObjectOffset& o : passes[i].m_kObjectOffsets)
      if (o.m_uiObjectType == objectType) best = std::max(best, o.m_uiOffset);
    // Tested after the pass's own offsets have been read, so those of the resetting pass still
    // count.
    if (passes[i].m_bResetObjectOffsets) break;
  }
  return best;
}

void NiStandardMaterial::AssignTextureCoordinates(const uint32_t* sets, const bool* transforms,
                                                  uint32_t count, NiRenderPassDescriptor& pass) {
  // Gives each map, in pass order, a vertex output to read its coordinates from. Untransformed
  // maps on the same set share one output; each transformed map gets its own. Maps with sets 0, 1,
  // 0, the last one transformed, use outputs 0, 1 and 2, and OUTPUTUVCOUNT becomes 3.
  Programs pr = Load(pass);
  // Clears everything first, because the pass may have had more maps before a fallback and stale
  // entries would otherwise survive.
  for (uint32_t o = 0; o < VD::kOutputUVs; ++o) pr.v.SetOutputUVUsage(o, 0, 0);
  for (uint32_t i = 0; i < PD::kUVMaps; ++i) pr.p.SetUVSetForMap(i, 0);
  // Plain maps share an output per input set, numbered in set order.
  bool used[8] = {};
  for (uint32_t i = 0; i < count; ++i)
    if (!transforms[i]) used[sets[i] & 7] = true;
  uint32_t outputOfSet[8] = {}, outputs = 0;
  for (uint32_t set = 0; set < 8; ++set)
    if (used[set]) {
      outputOfSet[set] = outputs;
      pr.v.SetOutputUVUsage(outputs++, set, 0);
    }
  for (uint32_t i = 0; i < count && i < PD::kUVMaps; ++i) {
    uint32_t output = outputOfSet[sets[i] & 7];
    if (transforms[i]) {
      // Transformed outputs are numbered after all the shared ones. MapTextureTransform relies on
      // a transformed map having an output to itself, as it finds the map through that number.
      output = outputs;
      pr.v.SetOutputUVUsage(outputs++, sets[i] & 7, 1);
    }
    pr.p.SetUVSetForMap(i, output);
  }
  pr.v.Set(VD::OUTPUTUVCOUNT, outputs);
  Store(pr, pass);
}

uint32_t NiStandardMaterial::GenerateShaderDescArray(const NiMaterialDescriptor& d,
                                                     NiRenderPassDescriptor* passes,
                                                     uint32_t capacity, uint32_t& passCount) {
  // Fills passes[0] from the material descriptor and returns 0. On a missing array, zero capacity
  // or a descriptor of another name it returns 8 with passCount at 0. More passes appear only
  // through the fallbacks.
  passCount = 0;
  if (!passes || capacity == 0 || !d.m_kName.Exists() ||
      std::string(d.m_kName.c_str()) != "NiStandardMaterialDescriptor")
    return 8;
  NiRenderPassDescriptor& pass = passes[0];
  pass.m_kObjectOffsets.clear();
  Programs pr;
  auto m = [&](int word, int shift, int width) { return Bits(d, word, shift, width); };
  const uint32_t apply = m(0, 9, 1), specular = m(0, 4, 1), perVertex = m(1, 3, 1);
  const uint32_t points = m(1, 4, 4), spots = m(1, 8, 4), dirs = m(1, 12, 4);
  const uint32_t shadowBits = m(1, 16, 8);
  // 1. Copied fields.
  pr.p.Set(PD::APPLYMODE, apply);
  pr.p.Set(PD::NORMALMAPTYPE, m(0, 18, 2));
  for (uint32_t kind = 0; kind < 13; ++kind)
    pr.p.Set(kPixelMapField[kind], MaterialHasKind(d, kind) ? 1 : 0);
  // The decal count is copied whole, since kinds 13-15 have no fields of their own for the loop
  // above to set.
  pr.p.Set(PD::DECALMAPCOUNT, m(1, 1, 2));
  pr.p.Set(PD::PROJLIGHTMAPCOUNT, m(1, 24, 2));
  pr.p.Set(PD::PROJLIGHTMAPTYPES, m(1, 26, 3));
  pr.p.Set(PD::PROJLIGHTMAPCLIPPED, m(1, 29, 3));
  pr.p.Set(PD::PROJSHADOWMAPCOUNT, m(2, 0, 2));
  pr.p.Set(PD::PROJSHADOWMAPTYPES, m(2, 2, 3));
  pr.p.Set(PD::PROJSHADOWMAPCLIPPED, m(2, 5, 3));
  pr.p.Set(PD::SPECULAR, specular);
  pr.p.Set(PD::AMBDIFFEMISSIVE, m(0, 6, 2));
  pr.p.Set(PD::LIGHTINGMODE, m(0, 8, 1));
  pr.p.Set(PD::PERVERTEXLIGHTING, perVertex);
  pr.p.Set(PD::FOGENABLED, m(0, 10, 2) != 0);
  pr.p.Set(PD::ALPHATEST, m(3, 30, 1));
  // 2. Shadows.
  NiShadowManager* shadows = NiShadowManager::GetShadowManager();
  // Without an active shadow manager the technique field is not written. With one, an empty
  // technique slot is stored as ID 0.
  if (shadows && shadows->GetActive()) {
    pr.p.Set(PD::SHADOWMAPFORLIGHT, shadowBits);
    const NiShadowTechnique* technique = shadows->GetActiveShadowTechniqueSlot(m(3, 28, 2));
    pr.p.Set(PD::SHADOWTECHNIQUE, technique ? technique->GetTechniqueID() : 0);
  }
  // 3. Lighting.
  const uint32_t n = points + spots + dirs;
  // Without the apply mode, neither program receives light counts. Otherwise the counts go to
  // exactly one of them, and SplitLights later reads them from that same side.
  if (!apply) {
    pr.v.Set(VD::SPECULAR, 0);
    pr.v.Set(VD::VERTEXLIGHTSONLY, 1);
  } else if (perVertex) {
    pr.v.Set(VD::POINTLIGHTCOUNT, points);
    pr.v.Set(VD::SPOTLIGHTCOUNT, spots);
    pr.v.Set(VD::DIRLIGHTCOUNT, dirs);
    pr.v.Set(VD::SPECULAR, specular);
    pr.v.Set(VD::VERTEXLIGHTSONLY, 1);
  } else {
    pr.p.Set(PD::POINTLIGHTCOUNT, points);
    pr.p.Set(PD::SPOTLIGHTCOUNT, spots);
    pr.p.Set(PD::DIRLIGHTCOUNT, dirs);
    pr.p.Set(PD::SHADOWMAPFORLIGHT, shadowBits);
    pr.p.Set(PD::APPLYAMBIENT, 1);
    pr.p.Set(PD::APPLYEMISSIVE, 1);
    if (specular) {
      pr.v.Set(VD::OUTPUTWORLDVIEW, 1);
      pr.p.Set(PD::WORLDVIEW, 1);
    }
    // Lights evaluated per pixel need the surface position and normal there. With no lights at
    // all, the pass is marked as lit per vertex instead, which also makes the per-pixel split
    // decline it.
    if (n > 0) {
      pr.v.Set(VD::OUTPUTWORLDPOS, 1);
      pr.v.Set(VD::OUTPUTWORLDNBT, 1);
      pr.p.Set(PD::WORLDPOSITION, 1);
      pr.p.Set(PD::WORLDNORMAL, 1);
      pr.v.Set(VD::VERTEXLIGHTSONLY, 0);
    } else {
      pr.v.Set(VD::VERTEXLIGHTSONLY, 1);
      pr.p.Set(PD::PERVERTEXLIGHTING, 1);
    }
  }
  // 4. Vertex inputs.
  pr.v.Set(VD::TRANSFORM, m(0, 0, 2));
  pr.v.Set(VD::NORMAL, m(0, 2, 2));
  pr.v.Set(VD::FOGTYPE, m(0, 10, 2));
  pr.v.Set(VD::VERTEXCOLORS, m(0, 5, 1));
  pr.v.Set(VD::PROJLIGHTMAPCOUNT, m(1, 24, 2));
  pr.v.Set(VD::PROJSHADOWMAPCOUNT, m(2, 0, 2));
  // 5. Environment map.
  const uint32_t env = m(0, 25, 3);
  // With a normal map the reflection has to follow the per-pixel normal, so the environment type
  // moves to the pixel program and the vertex program's is cleared. Types 3 and 5 also make the
  // pixel program read the world view vector.
  if (MaterialHasKind(d, K_NORMAL)) {
    pr.v.Set(VD::OUTPUTWORLDNBT, 1);
    pr.p.Set(PD::WORLDNBT, 1);
    pr.v.Set(VD::ENVMAPTYPE, 0);
    pr.p.Set(PD::ENVMAPTYPE, env);
    pr.v.Set(VD::OUTPUTWORLDVIEW, 1);
    if (env == 3 || env == 5) pr.p.Set(PD::WORLDVIEW, 1);
  } else {
    pr.v.Set(VD::ENVMAPTYPE, env);
    pr.p.Set(PD::ENVMAPTYPE, env);
  }
  // 6. Parallax.
  if (MaterialHasKind(d, K_PARALLAX)) {
    // DropParallaxMap undoes these bits, except those that lights or a normal map still need, so a
    // change here needs a matching one there.
    pr.v.Set(VD::OUTPUTTANGENTVIEW, 1);
    pr.v.Set(VD::OUTPUTWORLDNBT, 1);
    pr.p.Set(PD::WORLDNBT, 1);
  }
  // 7. Clipped projections need the world position.
  if (m(1, 29, 3) || m(2, 5, 3)) {
    pr.v.Set(VD::OUTPUTWORLDPOS, 1);
    pr.p.Set(PD::WORLDPOSITION, 1);
  }
  // 9. Colour modes.
  pr.v.Set(VD::APPLYMODE, apply);
  pr.v.Set(VD::LIGHTINGMODE, m(0, 8, 1));
  pr.v.Set(VD::AMBDIFFEMISSIVE, m(0, 6, 2));
  // Must precede step 8: RebuildCoordinates loads the pass, adds the coordinates and stores it
  // again. Storing `pr` after that would wipe them out.
  Store(pr, pass);
  // 8. Texture coordinates.
  RebuildCoordinates(d, pass);
  pass.m_bUsesRendererState = true;
  // Marks the first pass as the start of light numbering, where GetMaxObjectOffset ends its walk.
  pass.m_bResetObjectOffsets = true;
  passCount = 1;
  return 0;
}

bool NiStandardMaterial::DropShadowMaps(const NiMaterialDescriptor&, uint32_t errors,
                                        uint32_t failed, NiRenderPassDescriptor* passes, uint32_t,
                                        uint32_t& count, uint32_t&) {
  // Acts only on error bit 1 and returns true only if the pass really changed. A pass whose mask
  // is already 0 is refused, so the same step can't succeed twice on it.
  if (!(errors & 1) || failed >= count) return false;
  Programs pr = Load(passes[failed]);
  if (pr.p.Get(PD::SHADOWMAPFORLIGHT) == 0) return false;
  pr.p.Set(PD::SHADOWMAPFORLIGHT, 0);
  Store(pr, passes[failed]);
  return true;
}

bool NiStandardMaterial::DropParallaxMap(const NiMaterialDescriptor& d, uint32_t errors,
                                         uint32_t failed, NiRenderPassDescriptor* passes, uint32_t,
                                         uint32_t& count, uint32_t&) {
  // Accepts error bit 1 or 4, because parallax costs work in both programs: the map lookup in one
  // and the tangent view output in the other.
  if (!(errors & 5) || failed >= count) return false;
  Programs pr = Load(passes[failed]);
  if (!pr.p.Get(PD::PARALLAXMAPCOUNT)) return false;
  pr.p.Set(PD::PARALLAXMAPCOUNT, 0);
  pr.v.Set(VD::OUTPUTTANGENTVIEW, 0);
  const bool lit =
      !pr.p.Get(PD::PERVERTEXLIGHTING) &&
      pr.p.Get(PD::POINTLIGHTCOUNT) + pr.p.Get(PD::SPOTLIGHTCOUNT) + pr.p.Get(PD::DIRLIGHTCOUNT) >
          0;
  // Per-pixel lights and normal maps also use the world normal basis, so it goes only when neither
  // is left.
  if (!lit && !pr.p.Get(PD::NORMALMAPCOUNT)) {
    pr.v.Set(VD::OUTPUTWORLDNBT, 0);
    pr.p.Set(PD::WORLDNORMAL, 0);
    pr.p.Set(PD::WORLDNBT, 0);
  }
  Store(pr, passes[failed]);
  // Parallax is the first map in sampler order, so without it each remaining map moves down one
  // place and its coordinates have to be assigned again.
  RebuildCoordinates(d, passes[failed]);
  return true;
}

bool NiStandardMaterial::SplitPerPixelLights(const NiMaterialDescriptor&, uint32_t errors,
                                             uint32_t failed, NiRenderPassDescriptor* passes,
                                             uint32_t capacity, uint32_t& count, uint32_t&) {
  return SplitLights(errors, 1, failed, passes, capacity, count, true);
}

bool NiStandardMaterial::SplitPerVertexLights(const NiMaterialDescriptor&, uint32_t errors,
                                              uint32_t failed, NiRenderPassDescriptor* passes,
                                              uint32_t capacity, uint32_t& count, uint32_t&) {
  return SplitLights(errors, 4, failed, passes, capacity, count, false);
}

bool NiStandardMaterial::SplitTexturePass(const NiMaterialDescriptor& d, uint32_t errors,
                                          uint32_t failed, NiRenderPassDescriptor* passes,
                                          uint32_t capacity, uint32_t& count, uint32_t&) {
  // Splits off the glow and environment terms, and needs at least one of them to be present. The
  // kept pass ends up with neither, so it can't be split this way a second time.
  if (!(errors & 5) || failed >= count || count >= capacity - 1) return false;
  const Programs pr = Load(passes[failed]);
  const uint32_t env = pr.p.Get(PD::ENVMAPTYPE);
  if (!pr.p.Get(PD::GLOWMAPCOUNT) && env == 0) return false;
  InsertCopyAfter(passes, count, failed);
  const bool specular = pr.p.Get(PD::SPECULAR) != 0;
  const bool perPixelLights =
      pr.p.Get(PD::POINTLIGHTCOUNT) + pr.p.Get(PD::SPOTLIGHTCOUNT) + pr.p.Get(PD::DIRLIGHTCOUNT) >
      0;
  // The pass that failed keeps everything but bump, glow and the
  // environment map (and gloss, which only the specular term reads).
  Programs kept = pr;
  kept.v.Set(VD::ENVMAPTYPE, 0);
  kept.p.Set(PD::ENVMAPTYPE, 0);
  kept.p.Set(PD::BUMPMAPCOUNT, 0);
  kept.p.Set(PD::GLOWMAPCOUNT, 0);
  if (!specular) kept.p.Set(PD::GLOSSMAPCOUNT, 0);
  // Once the environment map has gone, only per-pixel specular still needs the view vector.
  if (!(specular && !pr.p.Get(PD::PERVERTEXLIGHTING))) {
    kept.v.Set(VD::OUTPUTWORLDVIEW, 0);
    kept.p.Set(PD::WORLDVIEW, 0);
  }
  if (pr.p.Get(PD::PERVERTEXLIGHTING) && !perPixelLights) {
    kept.v.Set(VD::OUTPUTWORLDPOS, 0);
    kept.p.Set(PD::WORLDPOSITION, 0);
  }
  Store(kept, passes[failed]);
  // The kept pass may have lost its bump, glow and gloss maps, so the maps after them have new
  // sampler places.
  RebuildCoordinates(d, passes[failed]);
  // The new pass adds the glow, bump and environment terms.
  Programs added = pr;
  // These terms are already drawn by the kept pass and would be added twice if the blended pass
  // repeated them.
  for (PD::Field f :
       {PD::DARKMAPCOUNT, PD::DETAILMAPCOUNT, PD::DECALMAPCOUNT, PD::PROJLIGHTMAPCOUNT,
        PD::PROJSHADOWMAPCOUNT, PD::SHADOWMAPFORLIGHT, PD::POINTLIGHTCOUNT, PD::SPOTLIGHTCOUNT,
        PD::DIRLIGHTCOUNT, PD::APPLYAMBIENT, PD::APPLYEMISSIVE, PD::WORLDPOSITION})
    added.p.Set(f, 0);
  added.v.Set(VD::PROJLIGHTMAPCOUNT, 0);
  added.v.Set(VD::PROJSHADOWMAPCOUNT, 0);
  added.v.Set(VD::OUTPUTWORLDPOS, 0);
  // The base map stays for its alpha alone; its colour has already been drawn by the kept pass.
  if (added.p.Get(PD::BASEMAPCOUNT)) added.p.Set(PD::BASEMAPALPHAONLY, 1);
  NiRenderPassDescriptor& pass = passes[failed + 1];
  Store(added, pass);
  // Its coordinates come from parallax, base, normal, bump, gloss and glow
  // only; custom maps keep their bits but get none here.
  {
    // The custom map bits are hidden while coordinates are rebuilt, then put back. This doesn't
    // shift the other maps, because custom maps come after them in sampler order and the decals
    // are already cleared. The custom maps' own entries stay at the 0 set by the reset in
    // AssignTextureCoordinates.
    Programs only = added;
    for (uint32_t kind = 8; kind < 13; ++kind) only.p.Set(kPixelMapField[kind], 0);
    Store(only, pass);
    RebuildCoordinates(d, pass);
    Programs rebuilt = Load(pass);
    for (uint32_t kind = 8; kind < 13; ++kind)
      rebuilt.p.Set(kPixelMapField[kind], added.p.Get(kPixelMapField[kind]));
    Store(rebuilt, pass);
  }
  BlendOnto(pass, true);
  // BlendOnto doesn't touch the source mode when asked to keep the source, so the value copied
  // from the failed pass is replaced here.
  pass.m_uiSrcBlendMode = 0;
  return true;
}

bool NiStandardMaterial::DropShadowsThenSplitLights(const NiMaterialDescriptor& d, uint32_t errors,
                                                    uint32_t failed, NiRenderPassDescriptor* passes,
                                                    uint32_t capacity, uint32_t& count,
                                                    uint32_t& state) {
  // The caller holds `state` between calls, and each call does one step. It advances even if the
  // drop finds nothing to do, so the next call goes on to the split either way.
  if (state == 0) {
    state = 1;
    return DropShadowMaps(d, errors, failed, passes, capacity, count, state);
  }
  return SplitPerPixelLights(d, errors, failed, passes, capacity, count, state);
}

bool NiStandardMaterial::DropShadowsThenSplitTexturePass(const NiMaterialDescriptor& d,
                                                         uint32_t errors, uint32_t failed,
                                                         NiRenderPassDescriptor* passes,
                                                         uint32_t capacity, uint32_t& count,
                                                         uint32_t& state) {
  if (state == 0) {
    state = 1;
    return DropShadowMaps(d, errors, failed, passes, capacity, count, state);
  }
  return SplitTexturePass(d, errors, failed, passes, capacity, count, state);
}

bool NiStandardMaterial::DropParallaxThenSplitLights(const NiMaterialDescriptor& d, uint32_t errors,
                                                     uint32_t failed,
                                                     NiRenderPassDescriptor* passes,
                                                     uint32_t capacity, uint32_t& count,
                                                     uint32_t& state) {
  if (state == 0) {
    state = 1;
    return DropParallaxMap(d, errors, failed, passes, capacity, count, state);
  }
  return SplitPerPixelLights(d, errors, failed, passes, capacity, count, state);
}

bool NiStandardMaterial::DropShadowsParallaxThenSplitLights(const NiMaterialDescriptor& d,
                                                            uint32_t errors, uint32_t failed,
                                                            NiRenderPassDescriptor* passes,
                                                            uint32_t capacity, uint32_t& count,
                                                            uint32_t& state) {
  // Three stages: state 0 drops shadows, 1 drops parallax, and 2 and above split the lights, which
  // can be repeated because the state no longer changes.
  if (state == 0) {
    state = 1;
    return DropShadowMaps(d, errors, failed, passes, capacity, count, state);
  }
  if (state == 1) {
    state = 2;
    return DropParallaxMap(d, errors, failed, passes, capacity, count, state);
  }
  return SplitPerPixelLights(d, errors, failed, passes, capacity, count, state);
}

// Each combined fallback is registered after the simple ones it is built from, so the steps that
// give up less come first. Keep that order when adding another.
void NiStandardMaterial::AddDefaultFallbacks() {
  AddFallbackFunction(&SplitPerPixelLights);
  AddFallbackFunction(&DropShadowMaps);
  AddFallbackFunction(&DropShadowsThenSplitLights);
  AddFallbackFunction(&SplitPerVertexLights);
  AddFallbackFunction(&SplitTexturePass);
  AddFallbackFunction(&DropShadowsThenSplitTexturePass);
  AddFallbackFunction(&DropParallaxMap);
  AddFallbackFunction(&DropParallaxThenSplitLights);
  AddFallbackFunction(&DropShadowsParallaxThenSplitLights);
}

int NiStandardMaterial::MapTextureTransform(NiShaderConstantMap& map,
                                            const NiMaterialResource& uniform,
                                            const NiMaterialDescriptor& pixel) const {
  // Returns -1 when the uniform is not a texture transform, 0 when it is one but can't be mapped,
  // and 1 when an entry was added. The semantic is compared without regard to case.
  if (uniform.GetSource() != 2 || !uniform.GetSemantic().Exists() ||
      strcasecmp(uniform.GetSemantic().c_str(), "TexTransform") != 0)
    return -1;
  if (!pixel.m_kName.Exists() ||
      std::strcmp(pixel.m_kName.c_str(), "NiStandardPixelProgramDescriptor") != 0)
    return 0;
  PD p;
  for (int i = 0; i < 4; ++i) p.m_aulDWords[i] = pixel.m_aulWords[i];
  uint32_t sampler = 0;
  for (uint32_t kind = 0; kind < kKindCount; ++kind) {
    if (!PassHasKind(p, kind)) continue;
    // The sampler number advances for each map the pass has, matched or not, which mirrors the
    // order used by AssignTextureCoordinates. If base uses output 0 and a transformed dark map
    // output 1, a uniform with extra data 1 skips base and finds dark at sampler 1.
    if (p.GetUVSetForMap(sampler++) != int(uniform.GetExtraData())) continue;
    const NiStandardMapKind found = GetMapKind(kind);
    uint32_t id = 0, registers = 0;
    // The first map on the output decides the result: if its kind has no transform name, or the
    // name is unknown to the predefined constants, the search ends here without trying later maps.
    if (!found.transform ||
        !NiShaderConstantNames::LookUpPredefinedMapping(found.transform, id, registers))
      return 0;
    return map.AddPredefinedEntry(found.transform, found.index, 0, uniform.GetVariable().c_str()) ==
                   0
               ? 1
               : 0;
  }
  return 0;
}
