/*
 * Tests how two placed collision models are brought into contact. ProcessColModels does it in one
 * call, while ListColModelPair and ProcessListedColModels do it in two halves that share the state
 * of the pair listed last, so a listing must come right before its processing. CollideColModels
 * instead moves both models from a start to an end placement and reports one contact, whose depth
 * is a fraction of that move. The helpers build small models in memory, fit their bounds and pass
 * them through ReadModel.
 */
#include "world/collision/col_model_pair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/world/collision/col_test_support.h"
#include "world/collision/collision_tests.h"

namespace {

// Sets only the position and relies on a default CMatrix having no rotation.
CMatrix At(CVector p) {
  CMatrix m;
  m.position = p;
  return m;
}

// Every sphere gets surface 26, which the tests look for as surfaceA. The bounds are fitted last
// because they depend on the spheres.
ColFileModel Spheres(const std::vector<CVector>& centres, float r) {
  ColFileModel f;
  f.tag = kColTagColl;
  for (const CVector& c : centres) {
    CColSphere s;
    s.Set(r, c, 26, 0);
    f.spheres.push_back(s);
  }
  FitColBounds(f);
  return f;
}

// A slab 40 by 40 and one unit thick with its top at z = 0, so the height of a sphere's centre is
// also its distance from the top face. Its surface 3 shows up as surfaceB.
ColFileModel FlatBox() {
  ColFileModel f;
  f.tag = kColTagColl;
  CColBox b;
  b.Set({-20, -20, -1}, {20, 20, 0}, 3);
  f.boxes = {b};
  FitColBounds(f);
  return f;
}

TEST(ProcessColModels, FarApartTouchesNothing) {
  ColModelPtr a = ReadModel(Spheres({{0, 0, 0}}, 1));
  ColModelPtr b = ReadModel(FlatBox());
  CColContact contacts[kColMaxContacts];
  // A marker value: if it survives, a rejected pair wrote neither a contact nor the end mark into
  // the first slot.
  contacts[0].depth = 123.0f;
  CColContact lines[kColMaxLines];
  float fractions[kColMaxLines] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(
      ProcessColModels(At({0, 0, 50}), *a, At({}), *b, contacts, kColMaxContacts, lines, fractions),
      0);
  EXPECT_EQ(contacts[0].depth, 123.0f);
}

TEST(ProcessColModels, TheSharedBestLetsOnlyTheFirstOfEqualSpheresThrough) {
  // Both centres are 0.5 above the slab, so the second sphere is no nearer than the best the first
  // one left and gets no contact.
  ColModelPtr a = ReadModel(Spheres({{-2, 0, 0.5f}, {2, 0, 0.5f}}, 1));
  ColModelPtr b = ReadModel(FlatBox());
  CColContact contacts[kColMaxContacts];
  int32_t count = 0;
  EXPECT_EQ(ProcessColModels(At({0, 0, 0}), *a, At({}), *b, contacts, kColMaxContacts, nullptr,
                             nullptr, count),
            1);
  EXPECT_EQ(count, 1);
  EXPECT_FLOAT_EQ(contacts[0].point.x, -2.0f);
  EXPECT_FLOAT_EQ(contacts[0].normal.z, 1.0f);
  EXPECT_EQ(contacts[0].surfaceB, 3);
  EXPECT_EQ(contacts[0].surfaceA, 26);
  EXPECT_EQ(contacts[1].depth, -1.0f);  // the slot after the last contact
}

TEST(ProcessColModels, TheHalvesTestOnlyThePairListedLast) {
  ColModelPtr a = ReadModel(Spheres({{-2, 0, 0.5f}, {2, 0, 0.5f}}, 1));
  ColModelPtr b = ReadModel(FlatBox());
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(ListColModelPair(At({0, 0, 0}), *a, At({}), *b));
  // A pair turned away after it leaves nothing listed to test.
  EXPECT_FALSE(ListColModelPair(At({0, 0, 50}), *a, At({}), *b));
  // The rejected listing replaced the good one, so processing now must return 0 and leave both the
  // count and the marker alone.
  CColContact contacts[kColMaxContacts];
  contacts[0].depth = 123.0f;
  int32_t count = 0;
  EXPECT_EQ(ProcessListedColModels(contacts, kColMaxContacts, nullptr, nullptr, count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(contacts[0].depth, 123.0f);

  CColContact whole[kColMaxContacts];
  int32_t wholeCount = 0;
  ASSERT_EQ(ProcessColModels(At({0, 0, 0}), *a, At({}), *b, whole, kColMaxContacts, nullptr,
                             nullptr, wholeCount),
            1);
  // Listed again because the earlier listing of this pair was lost to the rejected one. The
  // results are compared exactly, with no tolerance, as both routes must do the same arithmetic.
  ASSERT_TRUE(ListColModelPair(At({0, 0, 0}), *a, At({}), *b));
  EXPECT_EQ(ProcessListedColModels(contacts, kColMaxContacts, nullptr, nullptr, count), 1);
  EXPECT_EQ(count, wholeCount);
  EXPECT_EQ(contacts[0].point.x, whole[0].point.x);
  EXPECT_EQ(contacts[0].normal.z, whole[0].normal.z);
  EXPECT_EQ(contacts[0].depth, whole[0].depth);
  EXPECT_EQ(contacts[0].surfaceA, whole[0].surfaceA);
  EXPECT_EQ(contacts[1].depth, -1.0f);
}

// A sphere that just touches the other model's box on any of its six sides
// is listed, one a float step further out is not, also with the box's model
// turned a quarter about z (so each axis is read through another).
TEST(ProcessColModels, ASphereTouchingTheBoxOnAnySideIsListedAndOneStepOutIsNot) {
  ColModelPtr a = ReadModel(Spheres({{0, 0, 0}}, 1));
  ColModelPtr b = ReadModel(FlatBox());
  ASSERT_TRUE(a && b);
  CMatrix quarter;  // B's x along the world's y
  // A quarter turn made only of 0, 1 and -1, so transforming a point adds no rounding and a
  // difference of one float step survives it. B's (21, 0, -0.5) becomes (0, 21, -0.5) in the
  // world.
  quarter.right = {0, 1, 0};
  quarter.forward = {-1, 0, 0};
  struct Side {
    CVector touching;  // A's position in B's space, sphere touching B's box
    CVector outward;
  };
  // Each position is a face of the slab plus the sphere's radius: 20 + 1 = 21 sideways, 0 + 1 = 1
  // above and -1 - 1 = -2 below. The side cases use z = -0.5, halfway through the slab.
  const Side sides[] = {
      {{21, 0, -0.5f}, {1, 0, 0}},   {{-21, 0, -0.5f}, {-1, 0, 0}}, {{0, 21, -0.5f}, {0, 1, 0}},
      {{0, -21, -0.5f}, {0, -1, 0}}, {{0, 0, 1}, {0, 0, 1}},        {{0, 0, -2}, {0, 0, -1}},
  };
  // Moves v to the next float in the direction of dir, for instance from 21 to about 21.000002,
  // and leaves axes with a zero direction as they are.
  auto beyond = [](float v, float dir) {
    return dir == 0.0f ? v : std::nextafter(v, dir > 0.0f ? 1e9f : -1e9f);
  };
  for (bool turned : {false, true}) {
    const CMatrix atB = turned ? quarter : CMatrix();
    for (const Side& side : sides) {
      const CVector t = side.touching;
      const CVector out(beyond(t.x, side.outward.x), beyond(t.y, side.outward.y),
                        beyond(t.z, side.outward.z));
      // B's space into the world: A placed there by B's matrix.
      EXPECT_TRUE(ListColModelPair(At(TransformPoint(atB, t)), *a, atB, *b))
          << "touching " << t.x << "," << t.y << "," << t.z << (turned ? " turned" : "");
      EXPECT_FALSE(ListColModelPair(At(TransformPoint(atB, out)), *a, atB, *b))
          << "one step out " << out.x << "," << out.y << "," << out.z << (turned ? " turned" : "");
    }
  }
}

// The count of A's spheres listed, which bounds the records the second half
// touches: only those that may meet B, none for a pair turned away.
TEST(ProcessColModels, TheListedSphereCountIsOfThePairListedLast) {
  // The third sphere, at z = 30, stretches the model's bounds but cannot reach the slab, so it
  // must be dropped on its own while the model as a whole passes.
  ColModelPtr a = ReadModel(Spheres({{-2, 0, 0.5f}, {2, 0, 0.5f}, {0, 0, 30}}, 1));
  ColModelPtr b = ReadModel(FlatBox());
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(ListColModelPair(At({0, 0, 0}), *a, At({}), *b));
  EXPECT_EQ(ListedSphereCount(), 2) << "the sphere high above is not listed";
  CColContact contacts[3];
  // Two spheres are listed and the second ties with the first, so slot 0 takes the contact, slot 1
  // the end mark, and slot 2 must stay as it is.
  contacts[2].depth = 123.0f;
  int32_t count = 0;
  EXPECT_EQ(ProcessListedColModels(contacts, 3, nullptr, nullptr, count), 1);
  EXPECT_EQ(contacts[1].depth, -1.0f);
  EXPECT_EQ(contacts[2].depth, 123.0f) << "nothing past the listed spheres and the mark";
  EXPECT_FALSE(ListColModelPair(At({0, 0, 50}), *a, At({}), *b));
  EXPECT_EQ(ListedSphereCount(), 0);
}

// Over many placements, both models turned and moved, the spheres listed
// are those the plain inverse, product and box test take into B's box, and
// their contacts those of the plain transform: for a model of a few spheres
// and one whose spheres are also taken four at a time.
TEST(ProcessColModels, TheSpheresListedAreThoseThePlainTransformPutsInTheBox) {
  const std::vector<CVector> few = {{0, 0, 0.3f}, {0.2f, -0.1f, 1.0f}, {-0.3f, 0.4f, 1.6f}};
  // Ends up with ten spheres, which make two groups of four and two left over, while the three in
  // few never fill a group.
  std::vector<CVector> many = few;
  for (int k = 0; k < 7; ++k) many.push_back({0.1f * k - 0.3f, 0.05f * k, 0.25f * k});
  // The cast gives both pointers the same type, which a braced list in a range-based for needs.
  for (const std::vector<CVector>* centres :
       {&few, static_cast<const std::vector<CVector>*>(&many)}) {
    ColModelPtr a = ReadModel(Spheres(*centres, 0.4f));
    ColModelPtr b = ReadModel(FlatBox());
    ASSERT_TRUE(a && b);
    // The position is assigned last, so it holds whatever the rotation calls do to the matrix.
    auto placed = [](float heading, float tilt, const CVector& at) {
      CMatrix m;
      m.SetRotationZ(heading);
      m.RotateX(tilt);
      m.position = at;
      return m;
    };
    uint32_t seed = 12345;
    // A small generator with a fixed seed, so a failing index can be reproduced. The unsigned
    // product wraps by design, and the upper 24 bits fit a float exactly, giving a factor from 0
    // up to but not including 1.
    auto next = [&seed](float lo, float hi) {
      seed = seed * 1664525u + 1013904223u;
      return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    int32_t listed = 0, turnedAway = 0;
    for (int32_t i = 0; i < 2000; ++i) {
      const CMatrix atB =
          placed(next(-3, 3), next(-0.3f, 0.3f), {next(-5, 5), next(-5, 5), next(-2, 2)});
      // A near one of B's faces, so that some spheres reach in and some do not.
      const CVector local(next(-21.5f, 21.5f), next(-21.5f, 21.5f), next(-2.5f, 1.5f));
      // The local point was drawn in B's space, up to 1.5 beyond each face of the slab, and B's
      // matrix carries it into the world.
      const CMatrix atA = placed(next(-3, 3), next(-0.5f, 0.5f), TransformPoint(atB, local));
      CMatrix invB;
      InvertOrthonormal(atB, invB);
      // Takes a point from A's space to the world and then into B's. The contacts are later
      // compared byte for byte, so the steps here must round just as the tested code does;
      // reordering them could break the test without any real error.
      const CMatrix aToB = atA * invB;
      int32_t inBox = 0;
      // The plain path's contacts: the listed spheres in order, one shared best.
      CColContact plain[kColMaxContacts];
      int32_t plainCount = 0;
      // Starts far above any real distance and is shared by all the spheres, so each contact has
      // to beat the ones before it.
      float best = 1e24f;
      for (int32_t k = 0; k < a->data->numSpheres; ++k) {
        CColSphere s = a->data->spheres[k];
        s.centre = TransformPoint(aToB, s.centre);
        if (!SphereOverlapsBox(s, b->boundingMin, b->boundingMax)) continue;
        ++inBox;
        // The count moves on only when a contact is made, so a refused sphere leaves its slot to
        // the next one.
        if (ProcessSphereBox(s, b->data->boxes[0], plain[plainCount], best)) ++plainCount;
      }
      CSphere bound;
      bound.Set(a->boundingSphere.radius, TransformPoint(aToB, a->boundingSphere.centre));
      const bool boundIn = SphereOverlapsBox(bound, b->boundingMin, b->boundingMax);
      const bool boxListed = SphereOverlapsBox(bound, b->data->boxes[0].min, b->data->boxes[0].max);
      // A pair is listed only if A's bounding sphere meets B's bounds, at least one of A's spheres
      // does too, and B has a box within reach of that bounding sphere.
      const bool want = boundIn && inBox > 0 && boxListed;
      ASSERT_EQ(ListColModelPair(atA, *a, atB, *b), want) << i;
      if (boundIn) ASSERT_EQ(ListedSphereCount(), want ? inBox : 0) << i;
      (want ? listed : turnedAway) += 1;
      if (!want) continue;
      CColContact contacts[kColMaxContacts];
      int32_t count = 0;
      ASSERT_EQ(ProcessListedColModels(contacts, kColMaxContacts, nullptr, nullptr, count),
                plainCount)
          << i;
      for (int32_t k = 0; k < plainCount; ++k) {
        // The plain contacts are in B's space, while the tested ones are in the world. The point
        // takes B's rotation and position, the normal only the rotation.
        const CVector point = TransformPoint(atB, plain[k].point);
        const CVector normal = TransformDirection(atB, plain[k].normal);
        // Stricter than comparing with ==, since it also tells 0 from -0.
        EXPECT_EQ(std::memcmp(&contacts[k].point, &point, sizeof point), 0) << i;
        EXPECT_EQ(std::memcmp(&contacts[k].normal, &normal, sizeof normal), 0) << i;
        EXPECT_EQ(std::memcmp(&contacts[k].depth, &plain[k].depth, sizeof(float)), 0) << i;
      }
    }
    // Guards against an empty test: both outcomes must turn up often enough among the 2000
    // placements.
    EXPECT_GT(listed, 100);
    EXPECT_GT(turnedAway, 100);
  }
}

TEST(ProcessColModels, ManyPossibleContactsStayInsideTheArray) {
  // 60 spheres each nearer the box than the one before: every one beats the
  // shared best, so more than 32 want a slot.
  std::vector<CVector> centres;
  // The centres sink from z = 0.99 to 0.105 while x runs from -15 to 14.5, so all 60 spheres
  // overlap the slab's top, each 0.015 deeper than the one before.
  for (int i = 0; i < 60; ++i) centres.push_back({-15.0f + i * 0.5f, 0, 0.99f - i * 0.015f});
  ColModelPtr a = ReadModel(Spheres(centres, 1));
  ColModelPtr b = ReadModel(FlatBox());
  ASSERT_TRUE(a && b);
  // Starting counts for an empty array, one free slot, a full array and a count already past the
  // end.
  for (int32_t incoming : {0, 31, 32, 40}) {
    // Exactly sized arrays, so ASan sees any write past them.
    std::vector<CColContact> contacts(kColMaxContacts);
    int32_t count = incoming;
    const int32_t added = ProcessColModels(At({}), *a, At({}), *b, contacts.data(), kColMaxContacts,
                                           nullptr, nullptr, count);
    // Clamped at zero, so a starting count of 40 leaves no room rather than -8.
    const int32_t room = incoming < kColMaxContacts ? kColMaxContacts - incoming : 0;
    EXPECT_LE(added, room);
    EXPECT_EQ(count, incoming + added);
    if (incoming == 31) {
      EXPECT_EQ(added, 1);
    }
    if (incoming == 0) {
      EXPECT_EQ(added, 32);
    }
  }
  // A smaller array given with its size.
  std::vector<CColContact> few(5);
  int32_t count = 0;
  // Five contacts fill the array completely, which leaves no slot for the end mark, so none may be
  // written.
  EXPECT_EQ(ProcessColModels(At({}), *a, At({}), *b, few.data(), 5, nullptr, nullptr, count), 5);
}

TEST(ProcessColModels, LinesOfAHitWithTheirOwnContacts) {
  // The sphere's lowest point is 2.8 above the slab, so only the lines can reach it.
  ColFileModel fa = Spheres({{0, 0, 3}}, 0.2f);
  CColLine down;
  down.Set({0, 0, 3}, {0, 0, -3});
  fa.lines.assign(10, down);  // only 8 are handled
  ColModelPtr a = ReadModel(fa);
  ASSERT_TRUE(a);
  // The reader keeps no lines; give the model ten for the test.
  a->data->lines = static_cast<CColLine*>(MemAllocate(sizeof(CColLine) * 10));
  for (int i = 0; i < 10; ++i) a->data->lines[i] = down;
  a->data->numLines = 10;
  ColModelPtr b = ReadModel(FlatBox());
  CColContact lines[kColMaxLines];
  float fractions[kColMaxLines];
  // A fraction of 1 stands for the whole line and a hit lowers it, so the array must be filled
  // before the call.
  for (float& f : fractions) f = 1.0f;
  EXPECT_TRUE(ProcessLinesOfModel(At({}), *a, At({}), *b, lines, fractions));
  // Each line runs from z = 3 to -3 and meets the top at z = 0, after 3 of its 6 units. All eight
  // are lowered, so one line's hit does not shut out the next.
  for (float f : fractions) EXPECT_FLOAT_EQ(f, 0.5f);
  EXPECT_FLOAT_EQ(lines[7].normal.z, 1.0f);
}

TEST(CollideColModels, StillOverlappingSpheresGiveFractionZeroAtTheMidpoint) {
  ColModelPtr a = ReadModel(Spheres({{0, 0, 0}}, 1));
  ColModelPtr b = ReadModel(Spheres({{0, 0, 0}}, 1));
  CColContact c;
  CollideColModelsOptions o;
  // Start and end placements are equal, so nothing moves. The centres are 1 apart against radii
  // adding up to 2, so the spheres overlap from the outset.
  ASSERT_TRUE(CollideColModels(At({0, 0, 0}), At({0, 0, 0}), *a, At({1, 0, 0}), At({1, 0, 0}), *b,
                               &c, o, nullptr));
  EXPECT_EQ(c.depth, 0.0f);
  EXPECT_FLOAT_EQ(c.point.x, 0.5f);
}

TEST(CollideColModels, InsideABoxIsReportedOverANearerContact) {
  ColFileModel fa = Spheres({{0, 0, 0}, {0, 0, 0}}, 0.5f);
  ColModelPtr a = ReadModel(fa);
  ColFileModel fb;
  fb.tag = kColTagColl;
  CColSphere s;
  s.Set(0.5f, {0, 0, 0}, 1, 0);
  fb.spheres = {s};
  CColBox box;
  box.Set({-2, -2, -2}, {2, 2, 2}, 9);
  fb.boxes = {box};
  FitColBounds(fb);
  ColModelPtr b = ReadModel(fb);
  CColContact c;
  CollideColModelsOptions o;
  o.reportInsideBox = true;
  // A's spheres start 0.5 from B's sphere with radii adding up to 1, an overlap that would
  // otherwise count as a hit at fraction 0. They are also inside the box, and with the option set
  // that wins: depth 1, an upward normal and the box's surface 9.
  ASSERT_TRUE(
      CollideColModels(At({0.5f, 0, 0}), At({0.6f, 0, 0}), *a, At({}), At({}), *b, &c, o, nullptr));
  EXPECT_EQ(c.depth, 1.0f);
  EXPECT_EQ(c.normal.z, 1.0f);
  EXPECT_EQ(c.surfaceB, 9);
  // The x of A's sphere at the start placement, not the 0.6 it ends at.
  EXPECT_FLOAT_EQ(c.point.x, 0.5f);
}

TEST(CollideColModels, FirstSphereOnlyAndPieceSpheres) {
  ColFileModel fa = Spheres({{0, 0, 0}, {5, 0, 0}}, 0.5f);
  fa.spheres[0].piece = 3;
  ColModelPtr a = ReadModel(fa);
  ColModelPtr b = ReadModel(Spheres({{5, 0, 0}}, 0.5f));
  CColContact c;
  CollideColModelsOptions o;
  o.firstSphereOnly = true;
  o.skipPieceSpheres = true;
  // Only A's first sphere is considered here, and it lies 5 away from B's with a reach of 1.
  EXPECT_FALSE(CollideColModels(At({}), At({}), *a, At({}), At({}), *b, &c, o, nullptr));
  o.firstSphereOnly = false;
  EXPECT_TRUE(CollideColModels(At({}), At({}), *a, At({}), At({}), *b, &c, o, nullptr));
  // The index of the sphere in A's own list: the second one, which coincides with B's.
  EXPECT_EQ(c.partIndex, 1);
}

TEST(CollideColModels, ASphereSweptDownOntoAMeshGivesAFaceHitRecord) {
  ColFileModel fb;
  fb.tag = kColTagCol3;
  fb.versionA = 3;
  fb.versionB = 3;
  fb.vertices = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
  // Two triangles make a 10 by 10 square at z = 0, split along the diagonal from (-5, -5) to (5,
  // 5). The last number in each is the surface that comes back as surfaceB.
  fb.faces = {{0, 2, 1, 4}, {0, 3, 2, 4}};
  FitColBounds(fb);
  ColModelPtr b = ReadModel(fb);
  ColModelPtr a = ReadModel(Spheres({{0, 0, 0}}, 0.5f));
  CColContact c;
  CColHitRecord hit;
  CollideColModelsOptions o;
  ASSERT_TRUE(
      CollideColModels(At({1, -2, 2}), At({1, -2, -2}), *a, At({}), At({}), *b, &c, o, &hit));
  // The sphere touches when its centre is at z = 0.5, after 1.5 of the 4 units it travels, so the
  // fraction is 0.375.
  EXPECT_NEAR(c.depth, 1.5f / 4.0f, 1e-5f);
  EXPECT_EQ(hit.kind, 1);
  EXPECT_EQ(hit.valid, 1);
  EXPECT_NEAR(hit.normal.z, 1.0f, 1e-5f);
  EXPECT_EQ(c.surfaceB, 4);
}

}  // namespace
