// The collision file reader over arbitrary bytes. Input that starts with a
// chunk tag is read as a whole file (first load, then a reload) into a small
// model table; anything else is one chunk body whose versions are its first
// two bytes. Every model that loads is then queried: tree walks, line and
// sphere tests, sweeps and a model pair against a built-in model.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/log.h"
#include "world/collision/builtin_col_models.h"
#include "world/queries/col_file.h"
#include "world/collision/col_model_pair.h"
#include "world/collision/col_model_queries.h"
#include "world/collision/col_tree.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

namespace {

// Loads collision data from the input and runs every model that results through the query code,
// trapping on a triangle index out of range or on a grid answer that differs from the tree's. A
// leading chunk tag sends the bytes through the two file loaders into registered models; otherwise
// a single body is read into a temporary model. Both routes end in Exercise, which calls the grid
// comparison when the model has a grid. These names are registered at consecutive indices, so a
// file chunk can find its model by name.
const char* const kNames[] = {"demo_box", "demo_shed", "demo_yard", "fuzz_a", "fuzz_b"};
// The five names take 600 to 604. The entry point lists those numbers literally, so both places
// must change together.
constexpr int32_t kFirstIndex = 600;

// Straight-down lines over the grid's extent answer as the tree walk does.
void VerticalLinesAgree(const CColModel& model, CColTree& tree) {
  CColVerticalGrid* const grid = tree.grid;
  const CMatrix identity;
  for (int k = 0; k < 25; ++k) {
    // k walks a five by five lattice that includes the edges: k = 7 gives column 2 and row 1,
    // halfway along x and a quarter along y.
    const float x = grid->minX + (grid->maxX - grid->minX) * static_cast<float>(k % 5) * 0.25f;
    const float y = grid->minY + (grid->maxY - grid->minY) * static_cast<float>(k / 5) * 0.25f;
    const CColLine line({x, y, 50.0f}, {x, y, -50.0f});
    bool any[2], hit[2];
    float fraction[2];
    CColContact contact[2];
    for (int pass = 0; pass < 2; ++pass) {
      // The first pass uses the grid; the second hides it, so the same query has to walk the tree.
      tree.grid = pass ? nullptr : grid;
      any[pass] = TestLineOfSightModel(line, identity, model, 0, false);
      fraction[pass] = 1.0f;
      hit[pass] =
          ProcessLineOfSightModel(line, identity, model, contact[pass], fraction[pass], 0, false);
    }
    // The grid must be put back before the next line, or its first pass would run without it too.
    tree.grid = grid;
    // Fractions and points are compared bit for bit, so even a last-digit rounding difference
    // traps.
    if (any[0] != any[1] || hit[0] != hit[1] ||
        std::memcmp(&fraction[0], &fraction[1], sizeof(float)) != 0 ||
        std::memcmp(&contact[0].point, &contact[1].point, sizeof(CVector)) != 0)
      __builtin_trap();
  }
}

void Exercise(const CColModel& model) {
  const CColData* d = model.data;
  if (!d) return;
  if (d->tree) {
    const CVector probes[] = {{0, 0, 0}, {3, -2, 1}, {-20, 15, 4}};
    // NextTriangle takes no query argument, so the running query is shared state and each one is
    // walked to its end before another starts.
    for (const CVector& p : probes)
      for (bool flat : {false, true})
        for (uint16_t i = CColTree::StartSphereQuery(d->tree, p, 6.0f, flat);
             i != kColTreeNoTriangle; i = CColTree::NextTriangle())
          if (i >= d->numTriangles) __builtin_trap();
    for (uint16_t i = CColTree::StartLineQuery(d->tree, CColLine({-30, -30, 20}, {30, 30, -5}));
         i != kColTreeNoTriangle; i = CColTree::NextTriangle())
      if (i >= d->numTriangles) __builtin_trap();
  }
  if (d->tree && d->tree->grid) VerticalLinesAgree(model, *d->tree);
  CMatrix m;
  m.SetRotationZ(0.3f);
  m.position = CVector(2, -1, 0.5f);
  // The second line has equal ends, to cover a zero-length direction.
  const CColLine lines[] = {CColLine({-30, 0, 10}, {30, 1, -10}), CColLine({1, 1, 1}, {1, 1, 1})};
  for (const CColLine& line : lines) {
    for (uint32_t flags : {0u, 0x40u, 0x100u, 0x200u}) {
      TestLineOfSightModel(line, m, model, flags, true);
      CColContact c;
      float f = 1.0f;
      ProcessLineOfSightModel(line, m, model, c, f, flags, false);
      CColTriangleHit hit;
      // The call above takes f by reference and may have changed it, so the search starts again
      // from the full line.
      f = 1.0f;
      if (ProcessLineOfSightModelWithTriangle(line, m, model, c, f, flags, 1 | 2 | 8, &hit)) {
        CVector out;
        hit.ProbeVertical(CVector(0, 0, 10), -10, out);
      }
    }
  }
  CColContact sweep;
  float fraction = 1.0f;
  SweepSphereModel({-10, -10, 5}, {10, 10, -2}, 0.7f, m, model, sweep, fraction, 0, 1 | 2 | 8,
                   true);
  CVector below[2];
  d->GetBoundsBelowHeight(1.0f, below[0], below[1]);
  if (const CColModel* ped = GetBuiltInColModel(kColModelPed)) {
    CColContact contacts[kColMaxContacts];
    CColContact lineContacts[kColMaxLines];
    // Eight ones are written out; if kColMaxLines grew past eight, the remaining fractions would
    // start at 0 instead of 1.
    float lineFractions[kColMaxLines] = {1, 1, 1, 1, 1, 1, 1, 1};
    int32_t count = 0;
    CMatrix at;
    at.position = CVector(0.5f, 0.5f, 0);
    ProcessColModels(at, *ped, m, model, contacts, kColMaxContacts, lineContacts, lineFractions,
                     count);
    // The same pair with the roles swapped, since the two models are not handled alike.
    ProcessColModels(m, model, at, *ped, contacts, kColMaxContacts, lineContacts, lineFractions,
                     count);
    CMatrix end = at;
    end.position = CVector(-3, 2, 1);
    CColHitRecord rec;
    CollideColModelsOptions options;
    options.reportInsideBox = true;
    // The built-in model moves from at to end while the loaded one stands still; the next call
    // swaps their roles.
    CollideColModels(at, end, *ped, m, m, model, nullptr, options, &rec);
    CollideColModels(m, m, model, at, end, *ped, nullptr, options, &rec);
  }
}

uint32_t Le32(const uint8_t* p) {
  // Little-endian: bytes 1, 2, 3, 4 give 0x04030201. The cast keeps the top byte from being
  // shifted into the sign bit of an int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    CModelInfo::Initialise();
    for (int32_t i = 0; i < 5; ++i) CModelInfo::AddSimpleModel(kFirstIndex + i, kNames[i]);
    CModelInfo::AddSimpleModel(20, "fuzz_low");
    CColModel::InitialiseBuiltInModels();
    return true;
  }();
  (void)once;
  // An exact-size copy, so any read past the input is caught.
  std::vector<uint8_t> bytes(data, data + size);
  // Input shorter than four bytes gets tag 0 instead of being read past its end.
  const uint32_t tag = size >= 4 ? Le32(bytes.data()) : 0;
  if (tag == kColTagColl || tag == kColTagCol2 || tag == kColTagCol3 || tag == kColTagPath) {
    LoadCollisionFileFirst(bytes.data(), bytes.size(), 3);
    LoadCollisionFileAgain(bytes.data(), bytes.size(), 3);
    for (int32_t index : {20, 600, 601, 602, 603, 604, 700}) {
      CBaseModelInfo* info = CModelInfo::GetModelInfo(index);
      if (!info || !info->colModel) continue;
      Exercise(*info->colModel);
      // Detaches the model so that the next input does not find this one's collision data.
      info->SetColModel(nullptr, false);
    }
  } else if (size >= 2) {
    std::unique_ptr<CColModel> model(new CColModel);
    // Each version is reduced to 0 to 4, so a byte of 7 means 2. The body starts at the third
    // byte: 10 input bytes leave 8.
    if (ReadCollisionBody(bytes.data() + 2, *model, static_cast<uint32_t>(size - 2), bytes[0] % 5,
                          bytes[1] % 5))
      Exercise(*model);
  }
  plat::ClearLog();
  return 0;
}
