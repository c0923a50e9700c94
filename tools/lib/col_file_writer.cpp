/*
 * Turns collision models into chunk bytes, numbers low byte first. WriteColChunk lays out the body
 * in a fixed order, from version words and name through parts, vertices and faces to the optional
 * tree and walkable blocks, then puts the tag and body size in front. WriteColFile joins such
 * chunks. FitColBounds and AttachColTree derive parts of a model from its geometry, so they run
 * before writing and after that geometry is final.
 */
#include "tools/lib/col_file_writer.h"

#include <cmath>
#include <cstring>

#include "world/queries/col_file.h"
#include "world/collision/col_tree.h"

namespace {

class Out {
 public:
  std::vector<uint8_t> bytes;
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v & 0xFF));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Vec(const CVector& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  void Zero(size_t n) { bytes.insert(bytes.end(), n, 0); }
  // The count occupies one byte of a four-byte word, so a list written through here must stay
  // within 255 entries.
  void CountWord(int32_t count) {
    U8(static_cast<uint8_t>(count));
    Zero(3);
  }
};

void WriteFace(Out& o, const ColFileFace& f, uint32_t versionA, uint32_t versionB, bool longFaces) {
  if (versionA >= 3) {
    o.U16(f.a);
    o.U16(f.b);
    o.U16(f.c);
    o.U8(f.surface);
    // Seven bytes are out by now, so the face ends at 12 bytes when both versions are 3 and at 8
    // otherwise.
    o.Zero(versionB == 3 && versionA == 3 ? 5 : 1);
    return;
  }
  const size_t start = o.bytes.size();
  o.U16(f.a);
  o.Zero(2);
  o.U32(f.b);
  o.U32(f.c);
  o.U8(f.surface);
  // The 13 bytes so far grow to 20 or to 16.
  const bool twenty = versionA == 1 || versionA == 2 || longFaces;
  o.Zero(twenty ? 7 : 3);
  // Offsets 15, 18 and 19 lie in the zeros after the surface byte at 12, so the marks overwrite no
  // face data.
  if (versionA == 0 && longFaces) {
    o.bytes[start + 15] = 1;
    o.bytes[start + 18] = 0xFF;
    o.bytes[start + 19] = 0xFF;
  }
}

}  // namespace

std::vector<uint8_t> WriteColChunk(const ColFileModel& m) {
  Out o;
  if (m.tag == kColTagCol2) {
    o.U32(m.versionA);
  } else if (m.tag == kColTagCol3) {
    o.U16(static_cast<uint16_t>(m.versionA));
    o.U16(static_cast<uint16_t>(m.versionB));
  }
  // The tag decides which version fields count: a COLL model is laid out as version 0 whatever its
  // versionA holds.
  const uint32_t versionA = m.tag == kColTagColl ? 0 : m.versionA;
  const uint32_t versionB = m.tag == kColTagCol3 ? m.versionB : 1;
  char name[kColChunkNameSize] = {};
  // A longer name is cut to the field and a shorter one keeps the zeros behind it; a name that
  // fills the field has no terminator.
  std::memcpy(name, m.name.data(), m.name.size() < sizeof(name) ? m.name.size() : sizeof(name));
  for (char c : name) o.U8(static_cast<uint8_t>(c));
  o.U32(m.modelIndex);

  o.Vec(m.bounds.centre);
  o.F32(m.bounds.radius);
  o.Vec(m.boxMin);
  o.Zero(4);
  o.Vec(m.boxMax);
  o.Zero(4);

  o.CountWord(static_cast<int32_t>(m.spheres.size()));
  for (const CColSphere& s : m.spheres) {
    o.Vec(s.centre);
    o.F32(s.radius);
    o.U8(s.surface);
    o.U8(s.piece);
    o.Zero(2);
  }
  o.CountWord(static_cast<int32_t>(m.lines.size()));
  for (const CColLine& l : m.lines) {
    o.Vec(l.start);
    o.Zero(4);
    o.Vec(l.end);
    o.Zero(4);
  }
  o.CountWord(static_cast<int32_t>(m.boxes.size()));
  for (const CColBox& b : m.boxes) {
    o.Vec(b.min);
    o.Zero(4);
    o.Vec(b.max);
    o.Zero(4);
    o.U8(b.surface);
    o.U8(b.piece);
    o.Zero(2);
  }
  o.U32(static_cast<uint32_t>(m.vertices.size()));
  for (const CVector& v : m.vertices) {
    if (versionA == 0) {
      o.Vec(v);
    } else {
      o.U16(static_cast<uint16_t>(QuantiseColCoordinate(v.x)));
      o.U16(static_cast<uint16_t>(QuantiseColCoordinate(v.y)));
      o.U16(static_cast<uint16_t>(QuantiseColCoordinate(v.z)));
    }
  }
  // Quantised vertices take 6 bytes, so an odd number ends off a four-byte boundary: 3 vertices
  // make 18 bytes, padded to 20.
  if (versionA != 0 && (m.vertices.size() * 6) % 4 != 0) o.Zero(2);
  o.U16(static_cast<uint16_t>(m.faces.size()));
  o.Zero(2);
  for (const ColFileFace& f : m.faces) WriteFace(o, f, versionA, versionB, m.longFaces);
  if (m.tree) {
    o.U32(kColTreeMagic);
    o.Vec(m.tree->min);
    o.Zero(4);
    o.Vec(m.tree->max);
    o.Zero(4);
    o.U32(static_cast<uint32_t>(m.tree->nodeCount));
    o.bytes.insert(o.bytes.end(), m.tree->nodeBytes.begin(), m.tree->nodeBytes.end());
  }
  if (m.walkableKey) {
    o.U32(kColTagWalkable);
    o.U32(*m.walkableKey);
    for (size_t i = 0; i < m.faces.size(); ++i) {
      // One record goes out per face: missing ones are written as default records and surplus ones
      // are dropped.
      const CColWalkableRecord r = i < m.walkable.size() ? m.walkable[i] : CColWalkableRecord();
      for (uint32_t w : r.words) o.U32(w);
    }
  }
  // The header needs the body's size, so the body is built first. The size leaves out the 8 header
  // bytes.
  Out chunk;
  chunk.U32(m.tag);
  chunk.U32(static_cast<uint32_t>(o.bytes.size()));
  chunk.bytes.insert(chunk.bytes.end(), o.bytes.begin(), o.bytes.end());
  return chunk.bytes;
}

std::vector<uint8_t> WriteColPathChunk(uint32_t size) {
  Out o;
  o.U32(kColTagPath);
  o.U32(size);
  for (uint32_t i = 0; i < size; ++i) o.U8(static_cast<uint8_t>(i * 13));
  return o.bytes;
}

std::vector<uint8_t> WriteColFile(const std::vector<ColFileModel>& models, bool padToSector) {
  std::vector<uint8_t> out;
  for (const ColFileModel& m : models) {
    const std::vector<uint8_t> chunk = WriteColChunk(m);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  // Rounds up: 2,049 bytes become 4,096, while 2,048 and 0 stay as they are.
  if (padToSector) out.resize((out.size() + 2047) / 2048 * 2048, 0);
  return out;
}

void FitColBounds(ColFileModel& m) {
  CVector mn(1e30f, 1e30f, 1e30f), mx(-1e30f, -1e30f, -1e30f);
  const auto add = [&](const CVector& p) {
    mn = CVector(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
    mx = CVector(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
  };
  for (const CColSphere& s : m.spheres) {
    const CVector r(s.radius, s.radius, s.radius);
    add(s.centre - r);
    add(s.centre + r);
  }
  for (const CColBox& b : m.boxes) {
    add(b.min);
    add(b.max);
  }
  for (const CVector& v : m.vertices) add(v);
  // With nothing added the corners are still inverted, so both fall back to a default CVector.
  if (mn.x > mx.x) mn = mx = CVector();
  m.boxMin = mn;
  m.boxMax = mx;
  // The radius is half the box's diagonal: a 2 by 2 by 1 box has diagonal 3 and radius 1.5.
  m.bounds.Set((mx - mn).Magnitude() * 0.5f, (mn + mx) * 0.5f);
}

// The boxes must surround the positions after rounding, so the tree is built from decoded copies
// while m.vertices keeps its values. Walkable records pair with faces by index, so fill them after
// this call has reordered the faces. On failure the model is unchanged.
bool AttachColTree(ColFileModel& m, int32_t leafSize) {
  std::vector<CVector> decoded;
  decoded.reserve(m.vertices.size());
  for (const CVector& v : m.vertices) {
    CColVertex q;
    q.Set(v);
    decoded.push_back(q.Get());
  }
  ColTreeBlock block;
  if (!BuildColTree(decoded, m.faces, block, leafSize)) return false;
  m.tree = block;
  return true;
}
