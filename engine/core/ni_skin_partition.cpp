/*
 * Splits a skinned mesh into partitions whose triangles need no more than a given number of bones,
 * and loads, saves and compares the result. The build gathers influences per vertex, drops the
 * weakest until each triangle and vertex fits its limit, collects the triangles' bone sets and
 * merges them greedily, then hands out triangles and writes each partition's arrays. The steps
 * depend on their order: the sets are taken from the trimmed influences, so trimming must be over
 * before the first set is made. Set helpers expect ascending bone lists without duplicates.
 */
#include "engine/core/ni_skin_partition.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "engine/core/ni_renderer.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_tri_shape.h"
#include "platform/log.h"

NiImplementRTTI(NiSkinPartition, NiObject);

// The renderer is told while the partition records still exist, since their m_pkBuffData pointers
// go away with the members after this body.
NiSkinPartition::~NiSkinPartition() { NiRenderer::PurgeSkinPartition(this); }

namespace {

struct Influence {
  uint32_t bone;
  float weight;
};
using InfluenceList = std::vector<Influence>;
using BoneSet = std::vector<uint32_t>;  // ascending

void Normalize(InfluenceList& list) {
  float sum = 0.0f;
  for (const Influence& i : list) sum += i.weight;
  // An empty list or one of zero weights stays as it is, which avoids a division by zero.
  if (sum == 0.0f) return;
  for (Influence& i : list) i.weight /= sum;
}

// Bone to largest weight over one triangle's vertices, 37 buckets keyed by
// bone modulo 37, new keys at the front of their bucket.
class BoneUnion {
 public:
  void Clear() {
    for (auto& b : buckets_) b.clear();
    size_ = 0;
  }
  void Add(const Influence& in) {
    auto& bucket = buckets_[in.bone % 37];
    for (Influence& e : bucket)
      if (e.bone == in.bone) {
        e.weight = std::max(e.weight, in.weight);
        return;
      }
    // Inserting at the front decides ties in Weakest. Bones 3 and 40 share bucket 3; if 40 came
    // second it is met first, so at equal weights 40 is the one returned.
    bucket.insert(bucket.begin(), in);
    ++size_;
  }
  uint32_t Size() const { return size_; }
  // The first strictly smallest weight, buckets in order, each from the front.
  uint32_t Weakest() const {
    bool found = false;
    Influence best{0, 0.0f};
    for (const auto& bucket : buckets_)
      for (const Influence& e : bucket)
        if (!found || e.weight < best.weight) {
          best = e;
          found = true;
        }
    return best.bone;
  }

 private:
  std::array<std::vector<Influence>, 37> buckets_;
  uint32_t size_ = 0;
};

bool SameBones(const InfluenceList& a, const InfluenceList& b) {
  // Lists are compared in order, which works because they are filled by ascending bone and removal
  // keeps that order. The sort by weight comes after the last use.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].bone != b[i].bone) return false;
  return true;
}

// Removes the bone; false when that empties the list.
bool RemoveBone(InfluenceList& list, uint32_t bone) {
  auto at =
      std::find_if(list.begin(), list.end(), [bone](const Influence& i) { return i.bone == bone; });
  // A bone the list never had counts as success, so the caller can try it on vertices it does not
  // influence.
  if (at == list.end()) return true;
  list.erase(at);
  if (list.empty()) return false;
  // The remaining weights are scaled back to a sum of one: 0.5, 0.3 and 0.2 without the last
  // become 0.625 and 0.375.
  Normalize(list);
  return true;
}

bool IsSubset(const BoneSet& small, const BoneSet& big) {
  return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

size_t SharedCount(const BoneSet& a, const BoneSet& b) {
  size_t n = 0;
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] == b[j]) {
      ++n;
      ++i;
      ++j;
    } else if (a[i] < b[j]) {
      ++i;
    } else {
      ++j;
    }
  }
  return n;
}

BoneSet Union(const BoneSet& a, const BoneSet& b) {
  BoneSet u;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(u));
  return u;
}

// Palette slot of a bone in an ascending set (halving the range each step).
uint32_t SlotOf(const BoneSet& set, uint32_t bone) {
  // The bone must be in the set, as otherwise the result is merely where it would be inserted. In
  // {2, 5, 9}, bone 5 has slot 1.
  return uint32_t(std::lower_bound(set.begin(), set.end(), bone) - set.begin());
}

}  // namespace

bool NiSkinPartition::MakePartitions(const NiTriBasedGeomData& mesh, const NiSkinData& skin,
                                     uint32_t maxP, uint32_t maxV, bool identityBoneIndices) {
  if (maxP == 0 || maxV == 0 || maxV > 255) {
    plat::Log("skin partitions: limits of %u bones per partition and %u per vertex refused", maxP,
              maxV);
    return false;
  }
  const uint32_t vertexCount = mesh.GetVertexCount();
  const uint32_t triCount = mesh.GetTriangleCount();
  std::vector<InfluenceList> infl(vertexCount);
  // Going through the bones in ascending order leaves each vertex's list ascending too, which
  // SameBones relies on.
  for (uint32_t b = 0; b < skin.GetBoneCount(); ++b)
    for (const NiSkinData::BoneVertData& w : skin.GetBone(b).m_kWeights)
      if (w.m_usVert < vertexCount) infl[w.m_usVert].push_back({b, w.m_fWeight});
  for (InfluenceList& list : infl) Normalize(list);

  std::vector<std::array<uint16_t, 3>> tris(triCount);
  for (uint32_t t = 0; t < triCount; ++t) {
    mesh.GetTriangleIndices(uint16_t(t), tris[t][0], tris[t][1], tris[t][2]);
    // With 100 vertices, a triangle 3, 200, 250 becomes 3, 0, 0. That makes it degenerate, and the
    // later passes skip it.
    for (uint16_t& v : tris[t])
      if (v >= vertexCount) v = 0;  // a corrupt index cannot reach past the vertices
  }
  auto degenerate = [](const std::array<uint16_t, 3>& t) {
    return t[0] == t[1] || t[1] == t[2] || t[0] == t[2];
  };

  // Vertices at equal positions are neighbours in this order.
  std::vector<uint32_t> order(vertexCount), rank(vertexCount);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&mesh](uint32_t a, uint32_t b) {
    return mesh.CompareVertices(uint16_t(a), uint16_t(b), 1) < 0;
  });
  // The inverse of order: if order is 2, 0, 1, then rank[2] is 0, rank[0] is 1 and rank[1] is 2.
  // It lets the twin search start at a vertex's own place.
  for (uint32_t i = 0; i < vertexCount; ++i) rank[order[i]] = i;
  auto samePlace = [&mesh](uint32_t a, uint32_t b) {
    return mesh.CompareVertices(uint16_t(a), uint16_t(b), 1) == 0;
  };

  BoneUnion bones;
  auto fill = [&](const std::array<uint16_t, 3>& t) {
    bones.Clear();
    for (uint16_t v : t)
      for (const Influence& in : infl[v]) bones.Add(in);
  };
  // Influences are only ever removed here, so a triangle already brought within maxP stays there
  // while later ones are trimmed.
  for (const auto& t : tris) {
    if (degenerate(t)) continue;
    fill(t);
    if (bones.Size() <= maxP) continue;
    const uint32_t removals = bones.Size() - maxP;
    // Six bones against a limit of four take two rounds. The union is refilled after each, because
    // removal rescales the weights that the next choice compares.
    for (uint32_t r = 0; r < removals; ++r) {
      const uint32_t weakest = bones.Weakest();
      for (uint16_t v : t) {
        // Copied before the removal, since twins are matched against the bone list the vertex had
        // until now.
        const InfluenceList before = infl[v];
        if (!RemoveBone(infl[v], weakest)) return false;
        // The same bone leaves the vertex's twins: same place, same bones.
        for (int dir = -1; dir <= 1; dir += 2)
          for (int64_t i = int64_t(rank[v]) + dir; i >= 0 && i < int64_t(vertexCount); i += dir) {
            const uint32_t twin = order[size_t(i)];
            // Equal positions are contiguous in order, so the first different one ends the search
            // in this direction.
            if (!samePlace(twin, v)) break;
            if (SameBones(infl[twin], before) && !RemoveBone(infl[twin], weakest)) return false;
          }
      }
      fill(t);
    }
  }

  // Keeps the maxV heaviest influences; at equal weights the stable sort favours the lower bone
  // index. This can only shrink a triangle's bone set, so the limit per triangle still holds.
  for (InfluenceList& list : infl) {
    if (list.size() <= maxV) continue;
    std::stable_sort(list.begin(), list.end(),
                     [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    list.resize(maxV);
    Normalize(list);
  }

  auto triSet = [&](const std::array<uint16_t, 3>& t) {
    BoneSet s;
    for (uint16_t v : t)
      for (const Influence& in : infl[v]) s.push_back(in.bone);
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    return s;
  };
  std::vector<BoneSet> sets;
  // Keeps only sets that are not contained in another: {1, 2} is dropped when {1, 2, 3} arrives,
  // and is not added if it comes later.
  for (const auto& t : tris) {
    if (degenerate(t)) continue;
    BoneSet s = triSet(t);
    if (std::any_of(sets.begin(), sets.end(), [&](const BoneSet& e) { return IsSubset(s, e); }))
      continue;
    sets.erase(
        std::remove_if(sets.begin(), sets.end(), [&](const BoneSet& e) { return IsSubset(e, s); }),
        sets.end());
    sets.push_back(std::move(s));
  }

  // Each round joins the pair sharing the most bones among those whose union fits, the earliest
  // pair winning ties. Every join removes a set, so the loop ends.
  for (;;) {
    size_t bi = 0, bj = 0, bestShared = 0;
    bool found = false;
    for (size_t i = 0; i < sets.size(); ++i)
      for (size_t j = i + 1; j < sets.size(); ++j) {
        const size_t shared = SharedCount(sets[i], sets[j]);
        // The union's size without building it: {1, 2, 3} and {2, 3, 4} share two, giving 3 + 3 -
        // 2 = 4, which fits a limit of 4.
        if (sets[i].size() + sets[j].size() - shared > maxP) continue;
        if (!found || shared > bestShared) {
          found = true;
          bestShared = shared;
          bi = i;
          bj = j;
        }
      }
    if (!found) break;
    sets[bi] = Union(sets[bi], sets[bj]);
    sets.erase(sets.begin() + std::ptrdiff_t(bj));
    const BoneSet merged = sets[bi];
    // The grown set may now contain others. Walking backwards keeps the unvisited indices valid,
    // and bi moves down when a set before it goes.
    for (size_t k = sets.size(); k-- > 0;)
      if (k != bi && IsSubset(sets[k], merged)) {
        sets.erase(sets.begin() + std::ptrdiff_t(k));
        if (k < bi) --bi;
      }
  }

  std::vector<std::vector<uint32_t>> assigned(sets.size());
  for (uint32_t t = 0; t < triCount; ++t) {
    if (degenerate(tris[t])) continue;
    const BoneSet s = triSet(tris[t]);
    size_t target = sets.size();
    // Sets that already have triangles are tried first and an unused one is opened only if none
    // fits, which keeps the number of partitions down.
    for (size_t k = 0; k < sets.size() && target == sets.size(); ++k)
      if (!assigned[k].empty() && IsSubset(s, sets[k])) target = k;
    for (size_t k = 0; k < sets.size() && target == sets.size(); ++k)
      if (assigned[k].empty() && IsSubset(s, sets[k])) target = k;
    if (target < sets.size()) assigned[target].push_back(t);
  }

  std::vector<Partition> made;
  for (size_t k = 0; k < sets.size(); ++k) {
    if (assigned[k].empty()) continue;
    const BoneSet& set = sets[k];
    Partition p;
    std::vector<uint16_t> vertexMap, triList;
    // Maps mesh vertices to partition vertices in order of first use: triangles 7, 9, 8 and 8, 9,
    // 12 give the map 7, 9, 8, 12 and the indices 0, 1, 2, 2, 1, 3.
    std::vector<int32_t> local(vertexCount, -1);
    for (uint32_t t : assigned[k])
      for (uint16_t v : tris[t]) {
        if (local[v] < 0) {
          local[v] = int32_t(vertexMap.size());
          vertexMap.push_back(v);
        }
        triList.push_back(uint16_t(local[v]));
      }
    // The palette is padded to at least maxV entries: bones {2, 5} with maxV 4 are stored as 2, 5,
    // 0, 0.
    const uint32_t boneCount = std::max<uint32_t>(uint32_t(set.size()), maxV);
    p.m_usVertices = uint16_t(vertexMap.size());
    p.m_usTriangles = uint16_t(assigned[k].size());
    p.m_usBones = uint16_t(boneCount);
    p.m_pusBones.assign(boneCount, 0);
    for (size_t i = 0; i < set.size(); ++i) p.m_pusBones[i] = uint16_t(set[i]);
    std::vector<float> weights;
    std::vector<uint8_t> palette;
    if (maxP != maxV) {
      p.m_usBonesPerVertex = uint16_t(maxV);
      for (uint16_t v : vertexMap) {
        std::vector<Influence> slots;
        for (const Influence& in : infl[v]) slots.push_back({SlotOf(set, in.bone), in.weight});
        while (slots.size() < maxV) slots.push_back({0, 0.0f});
        // Writes the heaviest slot first. For the set {2, 5, 9}, maxV 4 and a vertex with bone 5
        // at 0.3 and bone 9 at 0.7, the weights are 0.7, 0.3, 0, 0 and the indices 2, 1, 0, 0.
        while (!slots.empty()) {
          auto best = slots.begin();
          for (auto at = slots.begin(); at != slots.end(); ++at)
            if (at->weight > best->weight) best = at;
          weights.push_back(best->weight);
          palette.push_back(uint8_t(best->bone));
          slots.erase(best);
        }
      }
      p.m_pucBonePalette.Set(std::move(palette));
    } else {
      p.m_usBonesPerVertex = uint16_t(boneCount);
      for (uint16_t v : vertexMap) {
        // With equal limits a weight's position is its palette slot, so indices are optional. The
        // same vertex gets the row 0, 0.3, 0.7, 0.
        std::vector<float> row(boneCount, 0.0f);
        // Padding slots repeat bone 0 but carry no weight of their own.
        for (const Influence& in : infl[v]) row[SlotOf(set, in.bone)] = in.weight;
        weights.insert(weights.end(), row.begin(), row.end());
        if (identityBoneIndices)
          for (uint32_t s = 0; s < boneCount; ++s) palette.push_back(uint8_t(s));
      }
      if (identityBoneIndices) p.m_pucBonePalette.Set(std::move(palette));
    }
    p.m_pfWeights.Set(std::move(weights));
    p.m_pusVertexMap.Set(std::move(vertexMap));
    p.m_pusTriList.Set(std::move(triList));
    made.push_back(std::move(p));
  }
  // Replaced only on success; a false return above leaves the earlier partitions in place.
  m_kPartitions = std::move(made);
  return true;
}

// --- Streaming --------------------------------------------------------------------

namespace {
// The stream holds a flag and the values but no length, so count has to come from the partition's
// own counts. A refused count leaves the array present but empty.
template <typename T>
void LoadArray(NiStream& stream, NiSkinPartition::Array<T>& a, uint32_t count) {
  a.present = stream.LoadBool();
  a.values.clear();
  if (!a.present) return;
  if (!stream.CheckCount(count, sizeof(T))) return;
  a.values.resize(count);
  stream.LoadValues(a.values.data(), count);
}
template <typename T>
void SaveArray(NiStream& stream, const NiSkinPartition::Array<T>& a) {
  stream.SaveBool(a.present);
  if (a.present) stream.SaveValues(a.values.data(), uint32_t(a.values.size()));
}
}  // namespace

void NiSkinPartition::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  uint32_t count = 0;
  stream.LoadValue(count);
  // A partition takes at least its five counts and four flags.
  if (!stream.CheckCount(count, 14)) count = 0;
  m_kPartitions.assign(count, Partition{});
  for (Partition& p : m_kPartitions) {
    stream.LoadValue(p.m_usVertices);
    stream.LoadValue(p.m_usTriangles);
    stream.LoadValue(p.m_usBones);
    stream.LoadValue(p.m_usStrips);
    stream.LoadValue(p.m_usBonesPerVertex);
    if (!stream.CheckCount(p.m_usBones, 2)) return;
    p.m_pusBones.resize(p.m_usBones);
    stream.LoadValues(p.m_pusBones.data(), p.m_usBones);
    // Widened before multiplying, as 20000 vertices with 4 bones already give 80000 entries, more
    // than 16 bits hold.
    const uint32_t perVertex = uint32_t(p.m_usVertices) * p.m_usBonesPerVertex;
    LoadArray(stream, p.m_pusVertexMap, p.m_usVertices);
    LoadArray(stream, p.m_pfWeights, perVertex);
    uint32_t indices = 3u * p.m_usTriangles;
    if (p.m_usStrips) {
      if (!stream.CheckCount(p.m_usStrips, 2)) return;
      p.m_pusStripLengths.resize(p.m_usStrips);
      stream.LoadValues(p.m_pusStripLengths.data(), p.m_usStrips);
      // Strips replace the triangle count as the measure: lengths 5 and 4 mean 9 indices.
      indices = 0;
      for (uint16_t n : p.m_pusStripLengths) indices += n;
    }
    LoadArray(stream, p.m_pusTriList, indices);
    LoadArray(stream, p.m_pucBonePalette, perVertex);
  }
}

// The field order mirrors LoadFromStream. Array lengths are not written, so the counts must agree
// with the arrays or the reader loses its place.
void NiSkinPartition::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveValue(uint32_t(m_kPartitions.size()));
  for (const Partition& p : m_kPartitions) {
    stream.SaveValue(p.m_usVertices);
    stream.SaveValue(p.m_usTriangles);
    stream.SaveValue(p.m_usBones);
    stream.SaveValue(p.m_usStrips);
    stream.SaveValue(p.m_usBonesPerVertex);
    stream.SaveValues(p.m_pusBones.data(), uint32_t(p.m_pusBones.size()));
    SaveArray(stream, p.m_pusVertexMap);
    SaveArray(stream, p.m_pfWeights);
    if (p.m_usStrips)
      stream.SaveValues(p.m_pusStripLengths.data(), uint32_t(p.m_pusStripLengths.size()));
    SaveArray(stream, p.m_pusTriList);
    SaveArray(stream, p.m_pucBonePalette);
  }
}

// Compares stored data only; m_pkBuffData belongs to the renderer and is left out.
bool NiSkinPartition::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiSkinPartition*>(other);
  if (m_kPartitions.size() != o->m_kPartitions.size()) return false;
  for (size_t i = 0; i < m_kPartitions.size(); ++i) {
    const Partition &a = m_kPartitions[i], &b = o->m_kPartitions[i];
    if (a.m_usVertices != b.m_usVertices || a.m_usTriangles != b.m_usTriangles ||
        a.m_usBones != b.m_usBones || a.m_usStrips != b.m_usStrips ||
        a.m_usBonesPerVertex != b.m_usBonesPerVertex || a.m_pusBones != b.m_pusBones ||
        !(a.m_pusVertexMap == b.m_pusVertexMap) || !(a.m_pfWeights == b.m_pfWeights) ||
        a.m_pusStripLengths != b.m_pusStripLengths || !(a.m_pusTriList == b.m_pusTriList) ||
        !(a.m_pucBonePalette == b.m_pucBonePalette))
      return false;
  }
  return true;
}
