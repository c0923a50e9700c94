/*
 * Checks how a GSA scene text becomes light records. Components with ids, and entities that list
 * those ids, are turned into text by WriteGsaScene; GsaSceneFile::LoadText reads it, and
 * CreateLight joins an entity's listed components into one record. A record's index is its place
 * among the entities that count as lights, so the order of the entities in a scene decides which
 * index a check must use. The later cases hand over broken text or paths and expect a false return
 * and an empty reader.
 */
#include "render/gsa_scene_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/engine_scope.h"
#include "tools/lib/gsa_scene_writer.h"

namespace {

class GsaSceneFileTest : public EngineTest {
 protected:
  // The light type comes first and further properties are appended after it. The -1 is the
  // master's id and means there is none; the shadow test puts a real component id in that place.
  static GsaComponent Light(int id, const char* type, std::vector<GsaProperty> more = {}) {
    GsaComponent c{id, "NiLightComponent", -1, {{"Light Type", "String", type, {}}}};
    for (GsaProperty& p : more) c.properties.push_back(p);
    return c;
  }
  // Every value differs from the identity, so a transform that was not applied shows up. The
  // matrix leaves its single value empty and gives its rows as three separate strings.
  static GsaComponent Place(int id) {
    return {id,
            "NiTransformationComponent",
            -1,
            {{"Translation", "Point3", "1.5, -2, 3", {}},
             {"Scale", "Float", "4", {}},
             {"Rotation", "Matrix3", "", {"0, 1, 0", "-1, 0, 0", "0, 0, 1"}}}};
  }
};

// Given to a point and a spot alike, so the same input shows that only the spot takes the cone
// angle.
const std::vector<GsaProperty> kSpotValues = {{"Dimmer", "Float", "0.5", {}},
                                              {"Color (Diffuse)", "Color (RGB)", "1, 0, 1", {}},
                                              {"Attenuation (Linear)", "Float", "0.25", {}},
                                              {"Spot Angle (Outer)", "Float", "40", {}},
                                              {"Spot Exponent", "Float", "2", {}}};

TEST_F(GsaSceneFileTest, APointAndASpotAreReadWithTheirTransforms) {
  // The bulb lists a transform and a light, the cone a light alone, which puts the defaults for a
  // missing transform under test as well.
  const std::string text = WriteGsaScene(
      {Place(10), Light(11, "Point", kSpotValues), Light(12, "Spot", kSpotValues)},
      {{"NiGeneralEntity", "bulb", 1, {10, 11}}, {"NiGeneralEntity", "cone", 1, {12}}});
  GsaSceneFile file;
  ASSERT_TRUE(file.LoadText(text.c_str(), "t.gsa"));
  ASSERT_EQ(file.GetLightCount(), 2u);
  auto bulb = file.CreateLight(0);
  ASSERT_NE(bulb, nullptr);
  EXPECT_EQ(bulb->kind, GsaLightRecord::kPoint);
  EXPECT_STREQ(bulb->name.c_str(), "bulb");
  EXPECT_FLOAT_EQ(bulb->translation[0], 1.5f);
  EXPECT_FLOAT_EQ(bulb->scale, 4.0f);
  // Rows are stored one after another: element 1 is the second value of "0, 1, 0" and element 3
  // the first of "-1, 0, 0". A transposed read would swap the two signs.
  EXPECT_FLOAT_EQ(bulb->rotation[1], 1.0f) << "row 0";
  EXPECT_FLOAT_EQ(bulb->rotation[3], -1.0f) << "row 1";
  EXPECT_FLOAT_EQ(bulb->diffuse[2], 1.0f);
  EXPECT_FLOAT_EQ(bulb->dimmer, 0.5f);
  EXPECT_FLOAT_EQ(bulb->linearAttenuation, 0.25f);
  EXPECT_EQ(bulb->outerSpotAngle, 0.0f) << "cone values are a spot's";
  auto cone = file.CreateLight(1);
  ASSERT_NE(cone, nullptr);
  EXPECT_EQ(cone->kind, GsaLightRecord::kSpot);
  EXPECT_FLOAT_EQ(cone->outerSpotAngle, 40.0f);
  EXPECT_FLOAT_EQ(cone->spotExponent, 2.0f);
  EXPECT_FLOAT_EQ(cone->scale, 1.0f) << "no transform: identity";
  EXPECT_FLOAT_EQ(cone->rotation[0], 1.0f);
  // An index equal to the count gives null.
  EXPECT_EQ(file.CreateLight(2), nullptr);
}

TEST_F(GsaSceneFileTest, OnlyListedPointAndSpotLightsGiveRecords) {
  // Seven entities, of which three count. Left out are the one whose master is -1, the one of
  // another class, the one listing id 99 that no component has, and the one listing nothing.
  const std::string text = WriteGsaScene(
      {Light(1, "Point"), Light(2, "Ambient"), Light(3, "Directional"), Light(4, "Odd")},
      {{"NiGeneralEntity", "no_master", -1, {1}},
       {"NiOtherEntity", "other_class", 1, {1}},
       {"NiGeneralEntity", "ambient", 1, {2}},
       {"NiGeneralEntity", "sun", 1, {3}},
       {"NiGeneralEntity", "odd", 1, {4}},
       {"NiGeneralEntity", "dangling", 1, {99}},
       {"NiGeneralEntity", "empty", 1, {}}});
  GsaSceneFile file;
  ASSERT_TRUE(file.LoadText(text.c_str(), "t.gsa"));
  ASSERT_EQ(file.GetLightCount(), 3u) << "ambient, sun and odd";
  // Being counted does not promise a record: ambient and directional lights keep their index but
  // give null, so callers must test the pointer even below GetLightCount.
  EXPECT_EQ(file.CreateLight(0), nullptr);
  EXPECT_EQ(file.CreateLight(1), nullptr);
  auto odd = file.CreateLight(2);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->kind, GsaLightRecord::kSpot) << "an unknown type leaves the kind 0";
}

TEST_F(GsaSceneFileTest, AShadowSpotTakesItsMastersSettingsThenItsOwn) {
  // The settings shared through the master. The next component names id 20 as its master, and the
  // entities list only that one, so these values can arrive only through the link.
  const GsaComponent master{20,
                            "NiShadowGeneratorComponent",
                            -1,
                            {{"Cast Shadows", "Boolean", "TRUE", {}},
                             {"Render Backfaces", "Boolean", "TRUE", {}},
                             {"Size Hint", "Unsigned Short", "66048", {}},
                             {"Depth Bias", "Float", "0.5", {}}}};
  const GsaComponent own{21,
                         "NiShadowGeneratorComponent",
                         20,
                         {{"Cast Shadows", "Boolean", "FALSE", {}},
                          {"Shadow Technique", "String", "TRUE", {}},
                          {"Static Shadows", "Mystery", "yes", {}},
                          {"Depth Bias", "Unsigned Short", "7", {}}}};
  const GsaComponent floatHint{
      22, "NiShadowGeneratorComponent", -1, {{"Size Hint", "Float", "512", {}}}};
  const std::string text =
      WriteGsaScene({Light(1, "Spot"), Light(2, "Point"), master, own, floatHint},
                    {{"NiGeneralEntity", "spot", 1, {1, 21}},
                     {"NiGeneralEntity", "point", 1, {2, 21}},
                     {"NiGeneralEntity", "hint", 1, {1, 22}}});
  GsaSceneFile file;
  ASSERT_TRUE(file.LoadText(text.c_str(), "t.gsa"));
  EXPECT_EQ(file.GetShadowCount(), 3u);
  auto spot = file.CreateLight(0);
  ASSERT_NE(spot, nullptr);
  // The light type is still "Spot"; the shadow component listed beside it is what changes the
  // kind.
  EXPECT_EQ(spot->kind, GsaLightRecord::kShadowSpot);
  EXPECT_EQ(spot->castShadows, 0) << "its own FALSE overrides the master";
  EXPECT_EQ(spot->renderBackfaces, 1) << "from the master";
  // The component gives no size hint of its own, so the master's stands: 66048 is 65536 + 512, and
  // the low 16 bits leave 512.
  EXPECT_EQ(spot->sizeHint, 66048 & 0xFFFF) << "the low 16 bits";
  EXPECT_EQ(spot->staticShadows, 1) << "an unknown class reads as a boolean";
  // An override of the wrong class still overrides: the result is neither the master's 0.5 nor the
  // component's own 7.
  EXPECT_EQ(spot->depthBias, 0.0f) << "not a Float: 0";
  auto point = file.CreateLight(1);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->kind, GsaLightRecord::kPoint);
  EXPECT_EQ(point->renderBackfaces, 0) << "points take no shadow settings";
  auto hint = file.CreateLight(2);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->sizeHint, 0) << "a Float size hint reads as 0";
}

struct RefusedCase {
  const char* name;
  const char* text;
};
// googletest finds this by argument lookup and prints the case's name in failures instead of the
// struct's raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
class RefusedGsaTest : public GsaSceneFileTest,
                       public ::testing::WithParamInterface<RefusedCase> {};

// A failed load must leave nothing half read: the count is 0 and index 0 gives null, just as for
// an index past the end.
TEST_P(RefusedGsaTest, LeavesTheReaderEmpty) {
  GsaSceneFile file;
  EXPECT_FALSE(file.LoadText(GetParam().text, "t.gsa"));
  EXPECT_FALSE(file.IsLoaded());
  EXPECT_EQ(file.GetLightCount(), 0u);
  EXPECT_EQ(file.CreateLight(0), nullptr);
}

// Tag names are matched by case, so lower-case "gsa" or "objects" is refused although the XML is
// well formed. In the cut cases \xe6 opens a three-byte UTF-8 character whose remaining bytes
// never come. Whatever follows such an escape in the literal must not be a hex digit, or it would
// be taken into the escape. The case names become test names and must stay unique, using only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedGsaTest,
    ::testing::Values(RefusedCase{"not_xml", "<GSA><OBJECTS>"},
                      RefusedCase{"no_gsa", "<gsa><OBJECTS/></gsa>"},
                      RefusedCase{"no_objects", "<GSA><objects/></GSA>"}, RefusedCase{"empty", ""},
                      // A multi-byte character cut by the text's end.
                      RefusedCase{"cut_character", "<GSA><?xml \xe6\xe6t>\n \xe6"},
                      RefusedCase{"cut_in_name", "<GSA><OBJECTS><\xe6"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(GsaSceneFileTest, NestingDeeperThanTheParserRecursesIsRefused) {
  // The 5,000 tags are nested inside a valid start, so the reader gets past the two outer names
  // before it meets the depth. It has to return false rather than run out of stack.
  std::string text = "<GSA><OBJECTS>";
  for (int i = 0; i < 5000; ++i) text += "<a>";
  GsaSceneFile file;
  EXPECT_FALSE(file.LoadText(text.c_str(), "t.gsa"));
  EXPECT_FALSE(file.IsLoaded());
}

// Null, an empty name and a path to no file all take the same way out, a false return, and none of
// them leaves the reader loaded.
TEST_F(GsaSceneFileTest, AMissingFileOrNameIsRefused) {
  GsaSceneFile file;
  EXPECT_FALSE(file.Load(nullptr));
  EXPECT_FALSE(file.Load(""));
  EXPECT_FALSE(file.Load("Lights/nowhere.gsa"));
  EXPECT_FALSE(file.IsLoaded());
}

}  // namespace
