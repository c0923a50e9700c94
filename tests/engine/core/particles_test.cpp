/*
 * Tests particle data and the NiParticles object that draws it. Helpers build a row of particles
 * along x in memory and the matching record bytes, so loaded files can be checked against known
 * values and saved files against exact bytes. The cases cover values missing from a record, the
 * older rotation form, removal by swapping, consistency and equality. Arrays passed to the data
 * are handed over, so no case frees them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_particles.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using ParticlesTest = EngineTest;

// Copies the values into a block from the engine's allocator, for the particle data to take over.
// The elements are assigned into raw memory without being constructed, so T must be a plain value
// type. Call sites with a braced list spell out `Array<float>`, because T cannot be deduced from
// such a list.
template <typename T>
T* Array(const std::vector<T>& values) {
  auto* out = static_cast<T*>(NiMemAlloc(sizeof(T) * values.size()));
  for (size_t i = 0; i < values.size(); ++i) out[i] = values[i];
  return out;
}

// n particles at (i, 0, 0).
NiParticlesData* Particles(uint16_t n) {
  // Returned without an owner: the caller has to put it into a smart pointer or hand it to a
  // NiParticles.
  auto* data = new NiParticlesData;
  std::vector<NiPoint3> at;
  for (uint16_t i = 0; i < n; ++i) at.emplace_back(float(i), 0.0f, 0.0f);
  data->Replace(n, Array(at), nullptr, nullptr, nullptr, 0, 0);
  return data;
}

// Two particles at x = 0 and 1 under the geometry-data part of `version`
// (group 0, positions, the bound, consistency), then the particle fields.
NifBytes ParticleHead(uint32_t version, const NiBound& bound) {
  NifBytes b;
  b.U32(0).U16(2).U8(0).U8(0).U8(1);
  b.F32(0).F32(0).F32(0).F32(1).F32(0).F32(0);
  b.U16(0).U8(0).F32(bound.m_kCenter.x).F32(bound.m_kCenter.y).F32(bound.m_kCenter.z);
  b.F32(bound.m_fRadius).U8(0).U16(NiGeometryData::VOLATILE);
  if (version >= NifVersion(10, 3, 0, 7)) b.U32(kNifNullLink);
  return b;
}

TEST_F(ParticlesTest, MissingRadiiAndSizesLoadAsOneAndSaveBackAsPresent) {
  NiParticlesDataPtr two = Particles(2);
  // Taken from live data with the same two positions, so the bound in the hand-written bytes
  // equals the one the engine computes.
  const NiBound bound = two->GetBound();
  NifBytes b = ParticleHead(NifVersion(20, 3, 0, 9), bound);
  // No radii, two active particles, no sizes, then three more absent arrays: quaternions, angles
  // and axes.
  b.U8(0).U16(2).U8(0).U8(0).U8(0).U8(0);
  NifFileSpec spec;
  spec.classes = {"NiParticlesData"};
  spec.objects = {{0, b.Bytes()}};
  spec.top = {0};
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  auto* data = NiDynamicCast<NiParticlesData>(loaded.Get());
  ASSERT_NE(data, nullptr);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(data->GetRadii()[i], 1.0f);
    EXPECT_EQ(data->GetSizes()[i], 1.0f);
  }
  EXPECT_EQ(data->GetConsistency(), NiGeometryData::VOLATILE);
  NifBytes saved = ParticleHead(NifVersion(20, 3, 0, 9), bound);
  // The defaults filled in while loading are now real arrays, so the radius and size flags turn to
  // 1, each followed by two values of 1.0. The saved file therefore differs from the one that was
  // read.
  saved.U8(1).F32(1).F32(1).U16(2).U8(1).F32(1).F32(1).U8(0).U8(0).U8(0);
  spec.objects = {{0, saved.Bytes()}};
  EXPECT_EQ(SaveScene(data), BuildNifFile(spec));
}

TEST_F(ParticlesTest, OldQuaternionRotationsBecomeAnglesAndAxes) {
  NiParticlesDataPtr two = Particles(2);
  NifFileSpec spec;
  spec.version = NifVersion(10, 2, 0, 0);
  // The header states the version as text too, so it has to change together with `spec.version`.
  spec.headerLine = "Zuridoze File Format, Version 10.2.0.0";
  spec.classes = {"NiParticlesData"};
  NifBytes b = ParticleHead(spec.version, two->GetBound());
  // No radii, two active particles, no sizes, but quaternions present. They are stored with w
  // first.
  b.U8(0).U16(2).U8(0).U8(1);
  // A half turn about z, then none.
  b.F32(0).F32(0).F32(0).F32(1).F32(1).F32(0).F32(0).F32(0);
  spec.objects = {{0, b.Bytes()}};
  spec.top = {0};
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  auto* data = NiDynamicCast<NiParticlesData>(loaded.Get());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetRotations(), nullptr);
  ASSERT_NE(data->GetRotationAngles(), nullptr);
  ASSERT_NE(data->GetRotationAxes(), nullptr);
  // For the quaternion (0, 0, 0, 1) the angle is 2 * acos(0), which is pi, and the axis is z.
  EXPECT_NEAR(data->GetRotationAngles()[0], float(M_PI), 1e-5f);
  EXPECT_NEAR(data->GetRotationAxes()[0].z, 1.0f, 1e-5f);
  // Only the angle is checked for the second particle, as a turn of zero has no definite axis.
  EXPECT_NEAR(data->GetRotationAngles()[1], 0.0f, 1e-5f);
  // Saved at the current version: no quaternions, angles and axes instead.
  NiObjectPtr again = LoadScene(SaveScene(data));
  auto* back = NiDynamicCast<NiParticlesData>(again.Get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetRotations(), nullptr);
  EXPECT_TRUE(back->IsEqualTo(data));
}

TEST_F(ParticlesTest, RemovingAParticleMovesTheLastActiveOneIntoItsSlot) {
  NiParticlesDataPtr data = Particles(5);
  // Each array has its own offset, so a value tells both its array and its first slot: 14 is the
  // radius of particle 4.
  data->SetRadii(Array<float>({10, 11, 12, 13, 14}));
  data->SetSizes(Array<float>({20, 21, 22, 23, 24}));
  std::vector<NiQuaternion> turns;
  for (int i = 0; i < 5; ++i) turns.emplace_back(1.0f, float(i), 0.0f, 0.0f);
  data->SetRotations(Array(turns));
  // Particle 4 is copied into slot 2 in every array, giving x 4, radius 14, size 24 and quaternion
  // x 4. The order of particles is not kept, so an index held across a removal may mean another
  // particle.
  data->RemoveParticle(2);
  EXPECT_EQ(data->GetActiveVertexCount(), 4u);
  EXPECT_EQ(data->GetVertices()[2].x, 4.0f);
  EXPECT_EQ(data->GetRadii()[2], 14.0f);
  EXPECT_EQ(data->GetSizes()[2], 24.0f);
  EXPECT_EQ(data->GetRotations()[2].m_fX, 4.0f);
  data->RemoveParticle(3);  // the last active one: only the count drops
  EXPECT_EQ(data->GetActiveVertexCount(), 3u);
  // The slot is no longer active, but its storage remains and still holds the old position.
  EXPECT_EQ(data->GetVertices()[3].x, 3.0f);
  data->RemoveParticle(7);  // outside the active ones: refused
  EXPECT_EQ(data->GetActiveVertexCount(), 3u);
  // Clamped to the five particles there is room for.
  data->SetActiveVertexCount(500);
  EXPECT_EQ(data->GetActiveVertexCount(), 5u);
}

TEST_F(ParticlesTest, ParticlesStayVolatileAndDrawThroughTheParticleOperation) {
  NiParticlesData* data = Particles(3);
  data->SetRadii(Array<float>({1, 2, 3}));
  data->SetSizes(Array<float>({1, 1, 1}));
  NiParticlesPtr p = new NiParticles(data);
  // The request for STATIC is ignored: particle data stays VOLATILE.
  p->SetDataConsistency(NiGeometryData::STATIC);
  EXPECT_EQ(p->GetModelData()->GetConsistency(), NiGeometryData::VOLATILE);
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  p->UpdateProperties();
  p->RenderImmediate(renderer);
  bool drawn = false;
  for (const NiHeadlessRenderer::Call& c : renderer->GetCalls())
    drawn = drawn || (c.kind == NiHeadlessRenderer::CALL_DRAW_POINTS && c.object == p.Get());
  EXPECT_TRUE(drawn);
  NiObjectPtr back = LoadScene(SaveScene(p));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(p));
}

TEST_F(ParticlesTest, EqualityFollowsThePresenceRulesAndNeverMatchesNaN) {
  NiParticlesDataPtr a = Particles(2), b = Particles(2);
  a->SetRadii(Array<float>({1, 2}));
  EXPECT_FALSE(a->IsEqualTo(b));
  b->SetRadii(Array<float>({1, 2}));
  EXPECT_TRUE(a->IsEqualTo(b));
  // Angles count only when the first object has them.
  b->SetRotationAngles(Array<float>({0, 0}));
  EXPECT_TRUE(a->IsEqualTo(b));
  // The comparison is not symmetric: here `b` has angles that `a` lacks, so the same pair that
  // matched above fails the other way round.
  EXPECT_FALSE(b->IsEqualTo(a));
  // Clears the angles again, so that NaN is the only reason left for the next comparison to fail.
  b->SetRotationAngles(nullptr);
  b->SetRadii(Array<float>({1, NAN}));
  a->SetRadii(Array<float>({1, NAN}));
  // Both arrays hold the same bits, but NaN is unequal to itself, so a comparison by value never
  // matches them.
  EXPECT_FALSE(a->IsEqualTo(b));
}

}  // namespace
