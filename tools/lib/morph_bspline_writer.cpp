#include "tools/lib/morph_bspline_writer.h"

#include "tools/lib/nif_bytes_builder.h"

namespace {
void ObjectPart(NifBytes& b, uint32_t version) {
  if (version <= NifVersion(10, 1, 0, 113)) b.U32(0);  // group
}

void Name(NifBytes& b, const std::string& name, uint32_t version,
          std::vector<std::string>& strings) {
  if (version > NifVersion(20, 1, 0, 0)) {
    // An empty name is the null index and leaves the table as it was.
    if (name.empty()) {
      b.U32(0xFFFFFFFFu);
      return;
    }
    uint32_t index = 0;
    while (index < strings.size() && strings[index] != name) ++index;
    if (index == strings.size()) strings.push_back(name);
    b.U32(index);
    return;
  }
  b.SizedText(name);
}
}  // namespace

std::vector<uint8_t> WriteMorphDataRecord(const MorphDataSpec& spec, uint32_t version,
                                          std::vector<std::string>& strings) {
  NifBytes b;
  ObjectPart(b, version);
  b.U32(uint32_t(spec.targets.size())).U32(spec.vertsPerTarget).U8(spec.relative ? 1 : 0);
  for (const MorphTargetSpec& t : spec.targets) {
    if (version >= NifVersion(10, 1, 0, 104)) {
      Name(b, t.name, version, strings);
      if (version < NifVersion(20, 1, 0, 3)) b.F32(t.legacyWeight);
    } else {
      b.U32(uint32_t(t.legacyKeys.size())).U32(t.legacyKeyType);
      for (const auto& [time, weight] : t.legacyKeys) b.F32(time).F32(weight);
    }
    // The vertex count stands once, ahead of the targets, so each target must fill exactly that
    // many: missing vertices become zeros and surplus ones are dropped.
    for (uint32_t k = 0; k < spec.vertsPerTarget; ++k) {
      const std::array<float, 3> v = k < t.vertices.size() ? t.vertices[k] : std::array<float, 3>{};
      b.F32(v[0]).F32(v[1]).F32(v[2]);
    }
  }
  return b.Bytes();
}

std::vector<uint8_t> WriteBSplineDataRecord(const std::vector<float>& floats,
                                            const std::vector<int16_t>& compact, uint32_t version) {
  NifBytes b;
  ObjectPart(b, version);
  b.U32(uint32_t(floats.size()));
  for (float f : floats) b.F32(f);
  b.U32(uint32_t(compact.size()));
  for (int16_t s : compact) b.U16(uint16_t(s));
  return b.Bytes();
}

std::vector<uint8_t> WriteBSplineBasisRecord(uint32_t controlPoints, uint32_t version) {
  NifBytes b;
  ObjectPart(b, version);
  b.U32(controlPoints);
  return b.Bytes();
}

std::vector<uint8_t> WriteBSplineInterpolatorRecord(const BSplineInterpolatorSpec& spec,
                                                    uint32_t version) {
  NifBytes b;
  ObjectPart(b, version);
  b.F32(spec.start).F32(spec.end).U32(spec.dataLink).U32(spec.basisLink);
  // The transform's pose is translation, rotation, scale (32 bytes); files
  // before 10.1.0.110 add three validity bytes after it.
  for (float f : spec.value) b.F32(f);
  // A value of eight floats is what marks the transform here; other sizes get no validity bytes.
  if (spec.value.size() == 8 && version < NifVersion(10, 1, 0, 110)) b.U8(1).U8(1).U8(1);
  for (uint32_t h : spec.handles) b.U32(h);
  for (float f : spec.ranges) b.F32(f);
  return b.Bytes();
}

std::vector<uint8_t> WriteGeomMorpherRecord(const GeomMorpherSpec& spec, uint32_t version) {
  NifBytes b;
  ObjectPart(b, version);
  b.U32(0xFFFFFFFFu).U16(spec.controllerFlags).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f);
  b.U32(spec.targetLink);
  if (version >= NifVersion(10, 1, 0, 104) && version <= NifVersion(10, 1, 0, 108)) b.U8(0);
  b.U16(spec.morpherFlags).U32(spec.dataLink).U8(spec.alwaysUpdate ? 1 : 0);
  if (version < NifVersion(10, 1, 0, 104)) return b.Bytes();
  b.U32(uint32_t(spec.items.size()));
  if (version < NifVersion(20, 1, 0, 3)) {
    for (const auto& item : spec.items) b.U32(item.first);
    return b.Bytes();
  }
  for (const auto& [link, weight] : spec.items) b.U32(link).F32(weight);
  return b.Bytes();
}
