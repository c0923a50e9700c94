/*
 * Checks the controllers that animate visibility, material and light colours, texture transforms
 * and flipped textures. Most tests attach a controller to a target, give it an interpolator with a
 * constant value, update it at a time not used before and then read the target directly. Many also
 * read the value back through the controller, which should return what was stored, after clamping.
 * The later tests build older file records byte by byte to check how they are converted on load,
 * and pass a whole scene through save, load and clone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/ni_animation_key.h"
#include "engine/animation/ni_key_data.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_property_controllers.h"
#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_texture_transform.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"
#include "tools/lib/sequence_scene.h"

namespace {

class PropertyControllersTest : public EngineTest {};

TEST_F(PropertyControllersTest, VisibilityFollowsTheBool) {
  NiPointer<NiNode> node = new NiNode;
  auto* vis = new NiVisController;
  vis->SetTarget(node);
  vis->SetBeginKeyTime(0);  // two updates at two different key times
  vis->SetEndKeyTime(10);
  EXPECT_TRUE(vis->TargetIsRequiredType());
  for (bool shown : {false, true}) {
    vis->SetInterpolator(new NiBoolInterpolator(shown));
    // The bool doubles as the time, giving 1 for hidden and 2 for shown, so the second update is
    // not a repeat of the first.
    vis->Update(float(shown) + 1.0f);
    // The flag has the opposite sense of the animated value: APP_CULLED is set when the object is
    // not shown.
    EXPECT_EQ((node->GetFlags() & NiAVObject::APP_CULLED) != 0, !shown);
    // Starts as the opposite of the expected answer, so a read that does nothing fails.
    bool read = !shown;
    vis->GetTargetBoolValue(read);
    EXPECT_EQ(read, shown);
  }
  NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
  EXPECT_FALSE(vis->AcceptsTarget(material));
}

TEST_F(PropertyControllersTest, MaterialAlphaAndColours) {
  NiPointer<NiNode> node = new NiNode;
  auto* material = new NiMaterialProperty;
  node->AddProperty(material);
  auto* alpha = new NiAlphaController;
  alpha->SetTarget(material);
  alpha->SetInterpolator(new NiFloatInterpolator(0.25f));
  // Writing to the property must raise this counter by one per update; anything that compares
  // revisions relies on it to notice the change.
  uint32_t revision = material->GetRevisionID();
  alpha->Update(1);
  EXPECT_EQ(material->m_fAlpha, 0.25f);
  EXPECT_EQ(material->GetRevisionID(), revision + 1);

  struct Case {
    uint16_t field;
    const char* id;
    // A pointer to member lets one loop check whichever colour the field number selects.
    NiColor NiMaterialProperty::*colour;
  };
  const Case cases[] = {{0, "AMB", &NiMaterialProperty::m_amb},
                        {1, "DIFF", &NiMaterialProperty::m_diff},
                        {2, "SPEC", &NiMaterialProperty::m_spec},
                        {3, "SELF_ILLUM", &NiMaterialProperty::m_emit}};
  float time = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    NiPointer<NiMaterialColorController> colour = new NiMaterialColorController;
    colour->SetField(c.field);
    colour->SetTarget(material);
    // The first two components lie outside 0 to 1, so the stored colour must be the clamped (1, 0,
    // 0.5), and reading it back gives the clamped value too.
    colour->SetInterpolator(new NiPoint3Interpolator(NiPoint3(1.5f, -0.2f, 0.5f)));
    EXPECT_STREQ(colour->GetControllerID(), c.id);
    revision = material->GetRevisionID();
    // The time goes on rising across the cases, so each update gets one of its own.
    colour->Update(time++);
    const NiColor& got = material->*c.colour;
    EXPECT_EQ(got.r, 1.0f);
    EXPECT_EQ(got.g, 0.0f);
    EXPECT_EQ(got.b, 0.5f);
    EXPECT_EQ(material->GetRevisionID(), revision + 1);
    NiPoint3 read;
    colour->GetTargetPoint3Value(read);
    EXPECT_EQ(read, NiPoint3(1, 0, 0.5f));
    // Takes the controller off the shared material before the next case. The smart pointer keeps
    // it alive until the end of the loop body.
    material->RemoveController(colour);
  }
  // No colour selected: nothing read, nothing written, no id.
  NiPointer<NiMaterialColorController> none = new NiMaterialColorController;
  // The selectable fields are 0 to 3, so 5 matches none of the colours.
  none->SetField(5);
  none->SetTarget(material);
  none->SetInterpolator(new NiPoint3Interpolator(NiPoint3(1, 1, 1)));
  revision = material->GetRevisionID();
  none->Update(10);
  EXPECT_EQ(material->GetRevisionID(), revision);
  EXPECT_EQ(none->GetControllerID(), nullptr);
  NiPoint3 read(9, 9, 9);
  none->GetTargetPoint3Value(read);
  // The output is set to zero here, not left at its 9s. The float read of a dimmer controller
  // without a light, tested further down, leaves its argument alone.
  EXPECT_EQ(read, NiPoint3(0, 0, 0));
  material->RemoveController(none);
}

TEST_F(PropertyControllersTest, LightColourAndDimmer) {
  // Ambient and diffuse exclude each other; specular goes with diffuse.
  struct Case {
    bool ambient;
    const char* id;
    NiLightColor amb, diff, spec;
  };
  // The value called set is (1.5, -0.2, 0.5) after clamping, so the light colours are limited to 0
  // to 1 just as the material ones are.
  const NiLightColor black{0, 0, 0}, set{1, 0, 0.5f};
  const Case cases[] = {{true, "Ambient", set, black, black}, {false, "Diffuse", black, set, set}};
  float time = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    NiPointer<NiPointLight> light = new NiPointLight;
    // A grey ambient at the start makes the diffuse case meaningful: the controller must actively
    // turn it black.
    light->SetAmbientColor({0.3f, 0.3f, 0.3f});
    NiPointer<NiLightColorController> colour = new NiLightColorController;
    colour->SetAmbient(c.ambient);
    EXPECT_STREQ(colour->GetControllerID(), c.id);
    colour->SetTarget(light);
    EXPECT_TRUE(colour->TargetIsRequiredType());
    colour->SetInterpolator(new NiPoint3Interpolator(NiPoint3(1.5f, -0.2f, 0.5f)));
    const uint32_t revision = light->GetRevisionID();
    colour->Update(time++);
    EXPECT_EQ(light->GetAmbientColor(), c.amb);
    EXPECT_EQ(light->GetDiffuseColor(), c.diff);
    EXPECT_EQ(light->GetSpecularColor(), c.spec);
    // Ambient, diffuse and specular are all written, also the ones that become black, and each
    // write counts as one revision.
    EXPECT_EQ(light->GetRevisionID(), revision + 3);
    NiPoint3 read;
    colour->GetTargetPoint3Value(read);
    EXPECT_EQ(read, NiPoint3(1, 0, 0.5f));
    light->RemoveController(colour);
  }
  NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
  auto* dimmer = new NiLightDimmerController;
  dimmer->SetTarget(light);
  dimmer->SetInterpolator(new NiFloatInterpolator(0.25f));
  const uint32_t revision = light->GetRevisionID();
  dimmer->Update(1);
  EXPECT_EQ(light->GetDimmer(), 0.25f);
  EXPECT_EQ(light->GetRevisionID(), revision + 1);
  float read = 0;
  dimmer->GetTargetFloatValue(read);
  EXPECT_EQ(read, 0.25f);
  // Only lights are taken; without one nothing is read.
  NiPointer<NiNode> node = new NiNode;
  // Never given a target, so the read below has no light to ask and must leave the 7 in place.
  NiPointer<NiLightDimmerController> loose = new NiLightDimmerController;
  EXPECT_FALSE(loose->AcceptsTarget(node));
  EXPECT_FALSE(NiPointer<NiLightColorController>(new NiLightColorController)->AcceptsTarget(node));
  read = 7;
  loose->GetTargetFloatValue(read);
  EXPECT_EQ(read, 7.0f);
}

TEST_F(PropertyControllersTest, TextureTransformDrivesOneComponent) {
  NiPointer<NiTexturingProperty> textures = new NiTexturingProperty;
  textures->SetBaseMap(new NiTexturingProperty::Map(nullptr, 0));
  struct Case {
    uint32_t op;
    float value;
    NiPoint2 translate, scale;
    float rotate;
  };
  // The rows build on each other because they all act on the same base map. Each controller
  // changes a single component and the earlier ones must survive, so the last row still expects
  // the translation, rotation and U scale set before it. Reordering the rows means working out the
  // expected values again.
  const Case cases[] = {
      {NiTextureTransformController::TT_TRANSLATE_U, 0.25f, {0.25f, 0}, {1, 1}, 0},
      {NiTextureTransformController::TT_TRANSLATE_V, 0.5f, {0.25f, 0.5f}, {1, 1}, 0},
      {NiTextureTransformController::TT_ROTATE, 2, {0.25f, 0.5f}, {1, 1}, 2},
      {NiTextureTransformController::TT_SCALE_U, 3, {0.25f, 0.5f}, {3, 1}, 2},
      {NiTextureTransformController::TT_SCALE_V, 4, {0.25f, 0.5f}, {3, 4}, 2},
  };
  float time = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    // This constructor takes the property and the map directly, so no SetTarget follows. The map
    // index is worked out from the map that was passed in.
    NiPointer<NiTextureTransformController> tt =
        new NiTextureTransformController(textures, textures->GetBaseMap(), c.op);
    EXPECT_FALSE(tt->GetShaderMap());
    EXPECT_EQ(tt->GetMapIndex(), uint32_t(NiTexturingProperty::BASE_INDEX));
    tt->SetInterpolator(new NiFloatInterpolator(c.value));
    tt->Update(time++);
    const NiTextureTransform* made = textures->GetBaseMap()->GetTextureTransform();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTranslate().x, c.translate.x);
    EXPECT_EQ(made->GetTranslate().y, c.translate.y);
    EXPECT_EQ(made->GetScale().x, c.scale.x);
    EXPECT_EQ(made->GetScale().y, c.scale.y);
    EXPECT_EQ(made->GetRotate(), c.rotate);
    // The centre is not driven by any of the operations; 0.5 is simply what the transform comes
    // with.
    EXPECT_EQ(made->GetCenter().x, 0.5f);
    float read = -1;
    tt->GetTargetFloatValue(read);
    EXPECT_EQ(read, c.value);
    textures->RemoveController(tt);
  }
  NiPointer<NiTextureTransformController> shader = new NiTextureTransformController;
  shader->SetMap(true, 2);
  shader->SetOperation(NiTextureTransformController::TT_SCALE_U);
  // The id joins the shader flag, the map index and the operation name: 1 for a shader map, then
  // 2, then TT_SCALE_U.
  EXPECT_STREQ(shader->GetControllerID(), "1-2-TT_SCALE_U");
  shader->SetTarget(textures);
  EXPECT_FALSE(shader->FindMap());  // no shader maps: nothing found, nothing written
  float read = -1;
  shader->GetTargetFloatValue(read);
  EXPECT_EQ(read, -1.0f);
  textures->RemoveController(shader);
}

TEST_F(PropertyControllersTest, FlipPicksOneTextureOfTheList) {
  NiPointer<NiTexturingProperty> textures = new NiTexturingProperty;
  textures->SetBaseMap(new NiTexturingProperty::Map(nullptr, 0));
  NiPointer<NiFlipController> flip = new NiFlipController;
  std::vector<NiPointer<NiTexture>> list;
  for (uint32_t i = 0; i < 4; ++i) {
    list.push_back(new NiSourceTexture);
    flip->SetTextureAt(i, list.back());
  }
  flip->SetTarget(textures);
  struct Case {
    float value;
    uint32_t index;
  };
  // The value is cut toward zero after a small allowance and then wrapped over the four textures.
  // 2.995 therefore counts as 3, 7.2 becomes 7 and wraps to 3, -0.5 becomes 0, and -1.5 becomes -1
  // and wraps to 3. The row with 0 comes last because the check after the loop expects the first
  // texture to be showing.
  for (const Case& c : {Case{2.995f, 3}, Case{7.2f, 3}, Case{-0.5f, 0}, Case{-1.5f, 3},
                        Case{1.2f, 1}, Case{0, 0}}) {
    SCOPED_TRACE(c.value);
    flip->ShowValue(c.value);
    EXPECT_EQ(flip->GetCurrentIndex(), c.index);
    EXPECT_EQ(textures->GetBaseMap()->GetTexture(), list[c.index]);
  }
  // A map that exists nowhere keeps the index and changes no texture.
  flip->SetAffectedMap(1025);
  flip->ShowValue(2);
  EXPECT_EQ(flip->GetCurrentIndex(), 2u);
  // Still the texture from the last row of the loop, although the index has moved on to 2.
  EXPECT_EQ(textures->GetBaseMap()->GetTexture(), list[0]);
  EXPECT_STREQ(flip->GetControllerID(), "1025");
  NiPointer<NiBlendInterpolator> blend = flip->MakeBlendInterpolator(0, true, false, 0, 2);
  // Indices cannot be mixed: averaging 0 and 2 would show texture 1, which neither input asked
  // for. The blend therefore takes the input with the highest weight alone.
  EXPECT_TRUE(blend->GetOnlyUseHighestWeight());
  textures->RemoveController(flip);
}

std::string VersionText(uint32_t v) {
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
         std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

// A time-controller record with no next and no target, starting each record
// with its group for files that old.
void ControllerPart(NifBytes& b, uint32_t version) {
  // The group is one extra number in front of the record. Leaving it out for such a version, or
  // writing it for a newer one, would shift every field after it.
  if (version <= NifVersion(10, 1, 0, 113)) b.U32(0);
  b.S32(-1).U16(NiTimeController::ACTIVE_MASK).F32(1).F32(0).F32(0).F32(1).S32(-1);
}

TEST_F(PropertyControllersTest, OlderRecords) {
  // Texture-transform map indices above 5 moved up by two when the map list
  // grew; the older flip timing becomes step keys.
  struct Case {
    uint32_t version;
    uint32_t stored, loaded;
  };
  // The first two rows sit on either side of the limit: in the older version 6 becomes 8 while 5
  // stays 5. The third shows that a newer file already stores the new numbering, so its 6 must not
  // be moved again.
  for (const Case& c : {Case{NifVersion(20, 1, 0, 0), 6, 8}, Case{NifVersion(20, 1, 0, 0), 5, 5},
                        Case{NifVersion(20, 3, 0, 9), 6, 6}}) {
    NifBytes body;
    ControllerPart(body, c.version);
    body.S32(-1).U8(0).U32(c.stored).U32(NiTextureTransformController::TT_ROTATE);
    NifFileSpec spec;
    spec.version = c.version;
    spec.headerLine = "Zuridoze File Format, Version " + VersionText(c.version);
    spec.classes = {"NiTextureTransformController"};
    spec.objects = {{0, body.Bytes()}};
    spec.top = {0};
    const std::vector<uint8_t> bytes = BuildNifFile(spec);
    NiStream in;
    ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size()))) << in.GetErrorMessage();
    auto* tt = NiDynamicCast<NiTextureTransformController>(in.GetObjectAt(0));
    ASSERT_NE(tt, nullptr);
    EXPECT_EQ(tt->GetMapIndex(), c.loaded) << VersionText(c.version) << " " << c.stored;
    // The operation is stored right behind the map index, so a record read at the wrong offset
    // would show up here.
    EXPECT_EQ(tt->GetOperation(), uint32_t(NiTextureTransformController::TT_ROTATE));
  }

  const uint32_t old = NifVersion(10, 1, 0, 103);
  NifBytes flip;
  ControllerPart(flip, old);
  // Old timing layout: a start of 0, a step of 0.5 seconds and three textures, each an empty link.
  // Empty links still count, so the loaded list has three entries and the end time becomes 3 * 0.5
  // = 1.5.
  flip.U32(0).F32(0).F32(0.5f).U32(3).S32(-1).S32(-1).S32(-1);
  NifFileSpec spec;
  spec.version = old;
  spec.headerLine = "Zuridoze File Format, Version " + VersionText(old);
  spec.classes = {"NiFlipController"};
  spec.objects = {{0, flip.Bytes()}};
  spec.top = {0};
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size()))) << in.GetErrorMessage();
  auto* loaded = NiDynamicCast<NiFlipController>(in.GetObjectAt(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetTextureCount(), 3u);
  EXPECT_EQ(loaded->GetBeginKeyTime(), 0.0f);
  EXPECT_EQ(loaded->GetEndKeyTime(), 1.5f);
  auto* interp = NiDynamicCast<NiFloatInterpolator>(loaded->GetInterpolator());
  ASSERT_NE(interp, nullptr);
  // Step keys hold their value until the next one: index 1 from 0.5, index 2 from 1.0. At the end
  // time 1.5 the last index remains, as there is no fourth texture to move to. 1.25 is asked after
  // 1.5 so that a step back in time is covered as well.
  const float times[] = {0, 0.5f, 1.0f, 1.5f, 1.25f};
  const float values[] = {0, 1, 2, 2, 2};
  for (int i = 0; i < 5; ++i) {
    float v = -1;
    ASSERT_TRUE(interp->UpdateFloat(times[i], nullptr, v));
    EXPECT_EQ(v, values[i]) << times[i];
  }
}

TEST_F(PropertyControllersTest, RecordsSaveLoadAndClone) {
  NiObjectPtr node = LoadScene(BuildPropertyControllerSceneBytes());
  ASSERT_NE(node, nullptr);
  // Starts from a scene that was itself loaded from bytes, so this compares one load with the save
  // and load that follow it.
  NiObjectPtr loaded = LoadScene(SaveScene(node));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(node));
  NiObjectPtr copy = node->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsEqualTo(node));
  for (NiObject* o : {loaded.Get(), copy.Get()}) {
    auto* n = NiDynamicCast<NiAVObject>(o);
    ASSERT_NE(n, nullptr);
    // Equality alone does not show that the controllers still work. At time 1 the visibility
    // animation must hide the node, which requires that the loaded and cloned controllers act on
    // their own copy.
    n->Update(1);
    EXPECT_TRUE(n->GetFlags() & NiAVObject::APP_CULLED);
  }
}

}  // namespace
