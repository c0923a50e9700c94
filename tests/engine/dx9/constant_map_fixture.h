/*
 * Lets tests see what a constant map hands to a program. Set runs the map over the fixture's
 * program and draw arguments; the map calls the program's overrides, which append a ConstantWrite
 * for each accepted call. Tests then read writes, Last or arrayData, or set refuse to make both
 * overrides fail without recording.
 */
#pragma once
// The constant-map tests: a program that keeps what each constant write
// handed it (entry, value, count) instead of writing registers, and a
// geometry with extra data to read from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_d3d_shader_constant_map.h"
#include "engine/dx9/ni_d3d_shader_program.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace dx9_test {

using MapEntry = NiD3DShaderConstantMapEntry;

// For a single write, f and i hold the same bytes read as floats and as integers. Array writes
// leave both zero and fill in elements, registersPerElement and remap.
struct ConstantWrite {
  std::string key;
  float f[16] = {};
  int32_t i[16] = {};
  uint32_t count = 0;
  uint32_t elements = 0;
  uint32_t registersPerElement = 0;
  // Only the address is kept, so it is good no longer than the caller's table.
  const uint16_t* remap = nullptr;
  bool array = false;
};

class RecordingProgram : public NiD3DVertexShader {
 public:
  RecordingProgram() : NiD3DVertexShader(nullptr) {}
  bool SetShaderConstant(MapEntry* entry, const void* data, uint32_t count) override {
    if (refuse) return false;
    ConstantWrite w;
    w.key = entry->m_kKey.Exists() ? entry->m_kKey.c_str() : "";
    // A null value falls back to the entry's default; if that is null too, the record keeps its
    // zeros.
    const void* from = data ? data : entry->m_pvDefaultData;
    const uint32_t type = entry->GetAttributeType();
    // The source must hold this many bytes: 64 for types 8, 9 and 13, 4 for type 1, and 16
    // otherwise.
    const size_t bytes = (type == 8 || type == 9 || type == 13) ? 64 : 16;
    if (from) {
      std::memcpy(w.f, from, type == 1 ? 4 : bytes);
      std::memcpy(w.i, from, type == 1 ? 4 : bytes);
    }
    w.count = count;
    writes.push_back(w);
    return true;
  }
  bool SetShaderConstantArray(MapEntry* entry, const void* data, uint32_t count,
                              uint32_t registersPerElement, const uint16_t* remap) override {
    if (refuse) return false;
    ConstantWrite w;
    w.key = entry->m_kKey.Exists() ? entry->m_kKey.c_str() : "";
    w.array = true;
    w.elements = count;
    w.registersPerElement = registersPerElement;
    w.remap = remap;
    const float* f = static_cast<const float*>(data);
    // Two elements of three registers copy 2 * 3 * 4 = 24 floats. With a remap table the length is
    // zero and arrayData ends up empty.
    arrayData.assign(f, f + size_t(count) * registersPerElement * 4 * (remap ? 0 : 1));
    writes.push_back(w);
    return true;
  }
  bool RecreateRendererData() override { return true; }
  // The pointer goes stale with the next recorded write, because the vector may move.
  const ConstantWrite* Last() const { return writes.empty() ? nullptr : &writes.back(); }

  std::vector<ConstantWrite> writes;
  std::vector<float> arrayData;
  bool refuse = false;
};

class ConstantMapTest : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    program_ = new RecordingProgram;
    map_ = new NiD3DShaderConstantMap(nullptr, 0);
    shape_ = NewShape();
    args_.geometry = shape_;
  }
  void TearDown() override {
    map_ = nullptr;
    program_ = nullptr;
    shape_ = nullptr;
    Dx9Test::TearDown();
  }
  static NiTriShape* NewShape() {
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    data->Replace(3, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr,
                  nullptr, 0, 0);
    data->ReplaceTriangles(1, EngineArray<uint16_t>({0, 1, 2}));
    return new NiTriShape(data);
  }
  uint32_t Set(bool global = false) { return map_->SetShaderConstants(program_, args_, global); }

  NiPointer<RecordingProgram> program_;
  NiD3DShaderConstantMapPtr map_;
  NiPointer<NiTriShape> shape_;
  NiD3DShaderConstantMap::DrawArgs args_;
};

}  // namespace dx9_test
