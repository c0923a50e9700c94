/*
 * Covers the lights and texture effects from creation to saved form: their links to nodes, how
 * their records differ between file versions, and how they reach geometry. Nodes and effects list
 * each other, and UpdateEffects turns those links into an effect state that the shapes read. The
 * effect list does not keep an effect alive, so the tests hold effects by pointer or attach them
 * as children too. Lists put the newest entry at the front, which explains the indices used
 * throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_texture_effect.h"
#include "tests/engine/core/description_lines.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

class DynamicEffectTest : public EngineTest {};

// An unnamed scene-object part with identity placement and no links, as a
// file of the given version lays it out.
void AVObjectPart(NifBytes& b, uint32_t version) {
  if (version <= NifVersion(10, 1, 0, 113)) b.U32(0);  // the object's group
  if (version >= NifVersion(20, 1, 0, 1))
    b.U32(kNifNullLink);
  else
    b.U32(0);  // an empty inline name
  b.U32(0).U32(kNifNullLink);
  b.U16(0);
  b.F32(0).F32(0).F32(0);
  // The indices 0, 4 and 8 are the diagonal of the 3x3 matrix, which makes it the identity.
  for (int i = 0; i < 9; ++i) b.F32(i % 4 == 0 ? 1.0f : 0.0f);
  b.F32(1);
  b.U32(0).U32(kNifNullLink);
}

// Wraps one record as a complete file with that object as its only root. The header text and the
// numeric version come from the same value, so they cannot disagree.
std::vector<uint8_t> OneObjectFile(const char* cls, uint32_t version, const NifBytes& body) {
  NifFileSpec spec;
  spec.version = version;
  char header[64];
  std::snprintf(header, sizeof(header), "Zuridoze File Format, Version %u.%u.%u.%u", version >> 24,
                (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
  spec.headerLine = header;
  spec.classes = {cls};
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  return BuildNifFile(spec);
}

// A node with one of each effect class, two leaving out a child node.
NiNodePtr LitScene() {
  NiNodePtr root = new NiNode;
  root->SetName("root");
  auto* a = new NiNode;
  a->SetName("a");
  auto* b = new NiNode;
  b->SetName("b");
  root->AttachChild(a);
  root->AttachChild(b);
  auto* ambient = new NiAmbientLight;
  ambient->SetAmbientColor({0.25f, 0.5f, 0.75f});
  auto* dir = new NiDirectionalLight;
  dir->SetDimmer(0.5f);
  auto* point = new NiPointLight;
  point->SetQuadraticAttenuation(0.125f);
  // Attached as a, then b, so the list reads b, a.
  point->AttachUnaffectedNode(a);
  point->AttachUnaffectedNode(b);
  auto* spot = new NiSpotLight;
  spot->SetSpotAngle(30.0f);
  spot->SetInnerSpotAngle(10.0f);
  spot->SetSpotExponent(2.0f);
  spot->SetSwitch(false);
  auto* tex = new NiTextureEffect;
  tex->SetTextureType(NiTextureEffect::ENVIRONMENT_MAP);
  tex->SetTextureCoordGen(NiTextureEffect::SPHERE_MAP);
  tex->SetClippingPlaneEnable(true);
  tex->SetModelClippingPlane(NiPlane(NiPoint3(0, 1, 0), 2.0f));
  // This order fixes where each effect ends up in the root's list: texture 0, spot 1, point 2,
  // directional 3, ambient 4. Tests that index the list rely on it.
  for (NiDynamicEffect* e :
       std::initializer_list<NiDynamicEffect*>{ambient, dir, point, spot, tex}) {
    // Being a child is what keeps the effect alive after this function returns; the effect list
    // alone holds no reference.
    root->AttachChild(e);
    root->AttachEffect(e);
  }
  return root;
}

TEST_F(DynamicEffectTest, NewLightsAndTheirTypes) {
  NiPointer<NiAmbientLight> ambient = new NiAmbientLight;
  NiPointer<NiDirectionalLight> dir = new NiDirectionalLight;
  NiPointer<NiPointLight> point = new NiPointLight;
  NiPointer<NiSpotLight> spot = new NiSpotLight;
  NiPointer<NiTextureEffect> tex = new NiTextureEffect;
  EXPECT_EQ(ambient->GetEffectType(), 0);
  EXPECT_EQ(dir->GetEffectType(), 3);
  EXPECT_EQ(point->GetEffectType(), 2);
  EXPECT_EQ(spot->GetEffectType(), 4);
  EXPECT_EQ(tex->GetEffectType(), 8);
  EXPECT_TRUE(point->GetSwitch());
  EXPECT_EQ(point->GetDimmer(), 1.0f);
  EXPECT_EQ(point->GetLinearAttenuation(), 1.0f);
  EXPECT_EQ(spot->GetSpotExponent(), 1.0f);
  // The cosine of a zero inner angle.
  EXPECT_EQ(spot->GetCosInnerSpotAngle(), 1.0f);
  // The value described as WRAP_S_WRAP_T.
  EXPECT_EQ(tex->GetTextureClamp(), 3u);
  // Each effect gets its own number.
  EXPECT_NE(point->GetIndex(), spot->GetIndex());
  // Numbers are handed out in order of creation, and the spot light is made directly after the
  // point light. Creating another effect between them would break this.
  EXPECT_EQ(spot->GetIndex(), point->GetIndex() + 1);
}

TEST_F(DynamicEffectTest, AShadowGeneratorSwitchesALightToItsShadowForm) {
  struct Case {
    const char* what;
    NiDynamicEffect* effect;
    uint8_t with, without;
  };
  // These pointers own the effects; the cases below only borrow them.
  NiDynamicEffectPtr keep[3] = {new NiPointLight, new NiSpotLight, new NiTextureEffect};
  const Case cases[] = {
      {"point", keep[0], 5, 2}, {"spot", keep[1], 7, 4}, {"texture", keep[2], 8, 8}};
  NiPointer<NiShadowGenerator> generator = new NiShadowGenerator;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The type depends on whether a generator is set at the moment. A point light goes from 2 to 5
    // and back, a spot light from 4 to 7 and back, while a texture effect stays at 8 throughout.
    c.effect->SetShadowGenerator(generator);
    EXPECT_EQ(c.effect->GetEffectType(), c.with);
    c.effect->SetShadowGenerator(nullptr);
    EXPECT_EQ(c.effect->GetEffectType(), c.without);
  }
}

TEST_F(DynamicEffectTest, NodeAndEffectListsMirrorEachOther) {
  NiNodePtr node = new NiNode;
  NiDynamicEffectPtr light = new NiPointLight;
  node->AttachEffect(light);
  // The link already exists from the node's side. Making it again from either side must not add a
  // second entry to either list.
  light->AttachAffectedNode(node);
  node->AttachEffect(light);
  ASSERT_EQ(node->GetEffectList().size(), 1u);
  ASSERT_EQ(light->GetAffectedNodeList().size(), 1u);
  // Detaching on the light's side also clears the node's list.
  light->DetachAffectedNode(node);
  EXPECT_TRUE(node->GetEffectList().empty());
  node->AttachEffect(light);
  {
    NiNodePtr other = new NiNode;
    light->AttachAffectedNode(other);
    EXPECT_EQ(light->GetAffectedNodeList().size(), 2u);
  }
  // A node that goes away leaves the effect's list.
  EXPECT_EQ(light->GetAffectedNodeList().size(), 1u);
  // This was the last reference, so the light is destroyed although the node still lists it. It
  // has to take itself off that list, or the node would keep a dangling pointer.
  light = nullptr;
  EXPECT_TRUE(node->GetEffectList().empty());
}

TEST_F(DynamicEffectTest, ASceneWithEffectsReadsAndSavesTheSameBytes) {
  NiNodePtr root = LitScene();
  const std::vector<uint8_t> first = SaveScene(root);
  NiObjectPtr back = LoadScene(first);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(root));
  // Equal bytes after a second save show that list order and links survived, beyond what the
  // comparison of objects covers.
  EXPECT_EQ(SaveScene(back), first);
  auto* node = NiDynamicCast<NiNode>(back.Get());
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->GetEffectList().size(), 5u);
  // The list keeps the attach order: head is the last attached.
  EXPECT_NE(NiDynamicCast<NiTextureEffect>(node->GetEffectList()[0]), nullptr);
  auto* point = NiDynamicCast<NiPointLight>(node->GetEffectList()[2]);
  ASSERT_NE(point, nullptr);
  // Both left-out nodes return in list order, b before a. Reading them by plain attachment in file
  // order would turn the list around.
  ASSERT_EQ(point->GetUnaffectedNodeList().size(), 2u);
  EXPECT_TRUE(point->GetUnaffectedNodeList()[0]->GetName().Equals("b"));
  EXPECT_TRUE(point->GetUnaffectedNodeList()[1]->GetName().Equals("a"));
  // The one affected node is the root, which lists this light among its effects.
  EXPECT_EQ(point->GetAffectedNodeList().size(), 1u);
  auto* spot = NiDynamicCast<NiSpotLight>(node->GetEffectList()[1]);
  ASSERT_NE(spot, nullptr);
  EXPECT_FALSE(spot->GetSwitch());
  EXPECT_FLOAT_EQ(spot->GetCosOuterSpotAngle(), std::cos(30.0f * 3.14159265f / 180.0f));
}

TEST_F(DynamicEffectTest, SpotLightInnerAngleArrivedWithItsVersion) {
  struct Case {
    const char* what;
    uint32_t version;
    bool hasInner;
    float inner;
  };
  // The two versions lie on either side of the change. Without the field the inner angle loads as
  // 0, and its cosine as 1.
  const Case cases[] = {{"20.2.0.4", NifVersion(20, 2, 0, 4), false, 0.0f},
                        {"20.2.0.5", NifVersion(20, 2, 0, 5), true, 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NifBytes b;
    AVObjectPart(b, c.version);
    b.U8(1).U32(0);                           // switch, no unaffected nodes
    b.F32(1);                                 // dimmer
    for (int i = 0; i < 9; ++i) b.F32(0.5f);  // colours
    b.F32(0).F32(1).F32(0);                   // attenuation
    b.F32(40);                                // outer angle
    if (c.hasInner) b.F32(c.inner);           // inner angle
    // The exponent follows the optional field, so it shows whether the reader stayed in step:
    // taking an inner angle from the older record would use up this 3 and leave nothing for the
    // exponent.
    b.F32(3);                                 // exponent
    NiObjectPtr o = LoadScene(OneObjectFile("NiSpotLight", c.version, b));
    auto* spot = NiDynamicCast<NiSpotLight>(o.Get());
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->GetInnerSpotAngle(), c.inner);
    EXPECT_FLOAT_EQ(spot->GetCosInnerSpotAngle(), std::cos(c.inner * 3.14159265f / 180.0f));
    EXPECT_EQ(spot->GetSpotExponent(), 3.0f);
    EXPECT_EQ(spot->GetRevisionID(), 3u);
  }
}

TEST_F(DynamicEffectTest, OlderFilesKeepTheSwitchOnAndTextureEffectsSkipTwoWords) {
  struct Case {
    const char* what;
    uint32_t version;
    bool switchField, oldWords;
  };
  // The three versions separate two independent changes: the switch byte is absent only in the
  // first, and the two old words are gone only in the last.
  const Case cases[] = {{"10.1.0.101", NifVersion(10, 1, 0, 101), false, true},
                        {"10.3.0.3", NifVersion(10, 3, 0, 3), true, true},
                        {"10.3.0.4", NifVersion(10, 3, 0, 4), true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NifBytes b;
    AVObjectPart(b, c.version);
    // Written as off, so a light that is still on can only mean that the field was not in the
    // record.
    if (c.switchField) b.U8(0);
    b.U32(0);
    for (int i = 0; i < 9; ++i) b.F32(i % 4 == 0 ? 2.0f : 0.0f);
    b.F32(1).F32(2).F32(3);
    b.U32(1).U32(2).U32(NiTextureEffect::FOG_MAP).U32(NiTextureEffect::WORLD_PERSPECTIVE);
    b.U32(kNifNullLink);
    // The clipping switch, then the plane: normal (0, 0, 1) and constant 4.
    b.U8(1).F32(0).F32(0).F32(1).F32(4);
    // Two 16-bit words that only the older versions have. The values differ from zero and are not
    // expected back anywhere.
    if (c.oldWords) b.U16(7).U16(8);
    NiObjectPtr o = LoadScene(OneObjectFile("NiTextureEffect", c.version, b));
    auto* tex = NiDynamicCast<NiTextureEffect>(o.Get());
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->GetSwitch(), !c.switchField);
    EXPECT_EQ(tex->GetTextureType(), uint32_t(NiTextureEffect::FOG_MAP));
    EXPECT_EQ(tex->GetModelClippingPlane(), NiPlane(NiPoint3(0, 0, 1), 4.0f));
    EXPECT_EQ(tex->GetModelProjectionTranslation(), NiPoint3(1, 2, 3));
  }
}

TEST_F(DynamicEffectTest, TextureEffectWorldProjectionByCoordinateMode) {
  NiNodePtr parent = new NiNode;
  parent->SetScale(2.0f);
  parent->SetTranslate({4, 0, 0});
  NiPointer<NiTextureEffect> tex = new NiTextureEffect;
  parent->AttachChild(tex);
  NiMatrix3 model;
  model.MakeZRotation(0.5f);
  tex->SetModelProjectionMatrix(model);
  tex->SetModelProjectionTranslation({1, 1, 1});
  tex->SetModelClippingPlane(NiPlane(NiPoint3(1, 0, 0), 3.0f));
  // Parallel: (model x R^T) / s, translation model - M t.
  parent->Update(0.0f);
  // The parent has no rotation, so only its scale of 2 is left to divide by. Halving is exact in
  // floating point, which allows the comparison without a tolerance.
  const NiMatrix3 half = model * 0.5f;
  EXPECT_EQ(tex->GetWorldProjectionMatrix(), half);
  const NiPoint3 expected = NiPoint3(1, 1, 1) - half * NiPoint3(4, 0, 0);
  EXPECT_EQ(tex->GetWorldProjectionTranslation(), expected);
  // The plane follows whether or not clipping is on.
  EXPECT_EQ(tex->GetWorldClippingPlane(), NiPlane(NiPoint3(1, 0, 0), 4.0f + 3.0f * 2.0f));
  // Sphere map ignores the model projection.
  tex->SetTextureCoordGen(NiTextureEffect::SPHERE_MAP);
  // Read after the mode change, so that the difference counts the update alone.
  const uint32_t rev = tex->GetRevisionID();
  parent->Update(0.0f);
  // The rows and this offset bring a range of -1 to 1 into 0 to 1: the first coordinate is 0.5 * z
  // + 0.5, the second -0.5 * y + 0.5, which also flips it.
  EXPECT_EQ(tex->GetWorldProjectionTranslation(), NiPoint3(0.5f, 0.5f, 0.0f));
  EXPECT_EQ(tex->GetWorldProjectionMatrix().GetRow(0), NiPoint3(0, 0, 0.5f));
  EXPECT_EQ(tex->GetWorldProjectionMatrix().GetRow(1), NiPoint3(0, -0.5f, 0));
  EXPECT_EQ(tex->GetRevisionID(), rev + 1);
  // Cube maps: no scale, no translation.
  tex->SetTextureCoordGen(NiTextureEffect::DIFFUSE_CUBE_MAP);
  parent->Update(0.0f);
  // The model matrix comes through whole, not halved as in the parallel case.
  EXPECT_EQ(tex->GetWorldProjectionMatrix(), model);
  EXPECT_EQ(tex->GetWorldProjectionTranslation(), NiPoint3(0, 0, 0));
}

TEST_F(DynamicEffectTest, SpotLightFollowsItsWorldRotation) {
  NiNodePtr parent = new NiNode;
  NiMatrix3 r;
  r.MakeZRotation(1.5707964f);
  parent->SetRotate(r);
  NiPointer<NiSpotLight> spot = new NiSpotLight;
  parent->AttachChild(spot);
  const uint32_t rev = spot->GetRevisionID();
  parent->Update(0.0f);
  // Compared exactly, since the direction is the first column of the world rotation and not a
  // separate calculation.
  EXPECT_EQ(spot->GetWorldDirection(), spot->GetWorldTransform().m_Rotate.GetColumn(0));
  // A single update moves a spot light's revision by two.
  EXPECT_EQ(spot->GetRevisionID(), rev + 2);
}

TEST_F(DynamicEffectTest, EffectsReachTheSubtreeLessTheNodesTheyLeaveOut) {
  NiNodePtr root = new NiNode;
  auto* lit = new NiNode;
  auto* dark = new NiNode;
  NiTriShape* inLit = MakeBoxShape({0, 0, 0}, 1);
  NiTriShape* inDark = MakeBoxShape({0, 0, 0}, 1);
  lit->AttachChild(inLit);
  dark->AttachChild(inDark);
  root->AttachChild(lit);
  root->AttachChild(dark);
  NiPointer<NiPointLight> light = new NiPointLight;
  NiPointer<NiTextureEffect> fog = new NiTextureEffect;
  fog->SetTextureType(NiTextureEffect::FOG_MAP);
  // Attached as effects but not as children, so the two pointers above are what keep them alive.
  root->AttachEffect(light);
  root->AttachEffect(fog);
  light->AttachUnaffectedNode(dark);
  fog->AttachUnaffectedNode(dark);
  // Linking alone does not reach the shapes. This call walks down from the root and hands out the
  // states, so the exclusions have to be in place before it.
  root->UpdateEffects();
  ASSERT_NE(inLit->GetEffectState(), nullptr);
  EXPECT_EQ(inLit->GetEffectState()->GetLights().size(), 1u);
  // A fog map has a slot of its own and does not count among the lights.
  EXPECT_EQ(inLit->GetEffectState()->GetFogMap(), fog.Get());
  EXPECT_TRUE(inLit->GetEffectState()->HasTextureEffects());
  // A left-out branch still gets a state, only an empty one, so callers see no lights instead of a
  // null pointer.
  ASSERT_NE(inDark->GetEffectState(), nullptr);
  EXPECT_TRUE(inDark->GetEffectState()->GetLights().empty());
  EXPECT_EQ(inDark->GetEffectState()->GetFogMap(), nullptr);
  EXPECT_FALSE(inDark->GetEffectState()->HasTextureEffects());
  // Gathering upward from a leaf sees the same.
  inDark->UpdateEffects();
  EXPECT_TRUE(inDark->GetEffectState()->GetLights().empty());
  inLit->UpdateEffects();
  EXPECT_EQ(inLit->GetEffectState()->GetLights().size(), 1u);
}

// A light taken down and another put up: the top node refills the state it
// keeps for its subtree in place. The box keeps the old light until the next
// effect update; with nothing below holding the state, taking a light down
// lets it go at once.
TEST_F(DynamicEffectTest, ATopNodeRefillsItsKeptStateWhenItsLightsChange) {
  NiNodePtr root = new NiNode;
  NiTriShape* box = MakeBoxShape({0, 0, 0}, 1);
  root->AttachChild(box);
  NiPointer<NiPointLight> first = new NiPointLight, second = new NiPointLight;
  root->AttachEffect(first);
  root->UpdateEffects();
  // Kept as a bare address to compare with later; it adds no reference.
  const NiDynamicEffectState* kept = box->GetEffectState();
  ASSERT_NE(kept, nullptr);
  // The link is gone at once, but the box still shares the state built earlier, and that state
  // holds the light.
  first->DetachAffectedNode(root);
  ASSERT_EQ(box->GetEffectState()->GetLights().size(), 1u);
  EXPECT_EQ(box->GetEffectState()->GetLights()[0].Get(), first.Get());
  root->AttachEffect(second);
  root->UpdateEffects();
  // The same object with new contents: whoever holds the state sees the change without being given
  // another one.
  EXPECT_EQ(box->GetEffectState(), kept);
  ASSERT_EQ(kept->GetLights().size(), 1u);
  EXPECT_EQ(kept->GetLights()[0].Get(), second.Get());
  EXPECT_EQ(first->GetRefCount(), 1u) << "only this test holds it";
  // Removing the box leaves the root as the state's sole holder. Only then does detaching the
  // light drop the state's reference immediately, where before it waited for the next update.
  root->DetachChild(box);
  second->DetachAffectedNode(root);
  EXPECT_EQ(second->GetRefCount(), 1u) << "only this test holds it";
  root->AttachEffect(first);
  root->UpdateEffects();
  // One reference is this test's and the other belongs to the state the root keeps. The root's
  // effect list adds none.
  EXPECT_EQ(first->GetRefCount(), 2u);
}

TEST_F(DynamicEffectTest, EffectStateSortsEffectsByKind) {
  NiPointer<NiDynamicEffectState> state = new NiDynamicEffectState;
  NiDynamicEffectPtr light = new NiDirectionalLight;
  NiPointer<NiTextureEffect> kinds[4];
  for (uint32_t k = 0; k < 4; ++k) {
    kinds[k] = new NiTextureEffect;
    // The loop index serves as the type: 0 is a projected light, 1 a projected shadow, 2 an
    // environment map and 3 a fog map. The first two are gathered in lists, the other two have one
    // slot each.
    kinds[k]->SetTextureType(k);
  }
  // A null effect is accepted and ignored; the copy's count of one light below confirms that
  // nothing was added.
  state->AddEffect(nullptr);
  state->AddEffect(light);
  // A light alone does not count as a texture effect.
  EXPECT_FALSE(state->HasTextureEffects());
  for (auto& k : kinds) state->AddEffect(k);
  EXPECT_EQ(state->GetProjLights().size(), 1u);
  EXPECT_EQ(state->GetProjShadows().size(), 1u);
  EXPECT_EQ(state->GetEnvironmentMap(), kinds[2].Get());
  EXPECT_EQ(state->GetFogMap(), kinds[3].Get());
  // Copied before the removals, so emptying the original shows that the copy has lists and slots
  // of its own.
  NiPointer<NiDynamicEffectState> copy = state->Copy();
  for (auto& k : kinds) state->RemoveEffect(k);
  EXPECT_FALSE(state->HasTextureEffects());
  EXPECT_TRUE(copy->HasTextureEffects());
  EXPECT_EQ(copy->GetLights().size(), 1u);
}

TEST_F(DynamicEffectTest, CloningByCopyMode) {
  struct Case {
    const char* what;
    NiCloningContext::CopyType mode;
    size_t outsideAffected;  // nodes outside the cloned part the clone still affects
  };
  // The light affects the cloned part and one node outside it. An exact copy affects only the
  // part's clone, giving 1; a unique copy also joins the outside node, giving 2.
  const Case cases[] = {{"exact drops outside nodes", NiCloningContext::COPY_EXACT, 0},
                        {"unique keeps them", NiCloningContext::COPY_UNIQUE, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NiNodePtr outside = new NiNode;
    NiNodePtr part = new NiNode;
    NiPointer<NiPointLight> light = new NiPointLight;
    light->SetDimmer(0.25f);
    part->AttachChild(light);
    part->AttachEffect(light);
    outside->AttachEffect(light);
    NiCloningContext context;
    context.m_eCopyType = c.mode;
    NiObjectPtr clone = part->Clone(context);
    auto* node = NiDynamicCast<NiNode>(clone.Get());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetEffectList().size(), 1u);
    auto* lightClone = NiDynamicCast<NiPointLight>(node->GetEffectList()[0]);
    ASSERT_NE(lightClone, nullptr);
    // The cloned node must list the cloned light, not the one it was made from.
    EXPECT_NE(lightClone, light.Get());
    EXPECT_EQ(lightClone->GetDimmer(), 0.25f);
    EXPECT_EQ(lightClone->GetAffectedNodeList().size(), 1 + c.outsideAffected);
    // Seen from the outside node: the original light stays listed in both modes, and the unique
    // mode adds the clone beside it.
    EXPECT_EQ(outside->GetEffectList().size(), 1 + c.outsideAffected);
  }
}

TEST_F(DynamicEffectTest, Descriptions) {
  NiNodePtr root = LitScene();
  NiNode* node = root;
  // Index 2 is the point light, because the newest of the five effects stands at 0.
  const auto lights = DescriptionLines(node->GetEffectList()[2]);
  EXPECT_TRUE(HasLine(lights, "--- NiDynamicEffect ---"));
  EXPECT_TRUE(HasLine(lights, "--- NiPointLight ---"));
  EXPECT_TRUE(HasLine(lights, "m_fAtten2 = 0.125"));
  // LitScene sets no ambient colour on the point light, so this is the default.
  EXPECT_TRUE(HasLine(lights, "m_kAmb = (1.000,1.000,1.000)"));
  const auto ambient = DescriptionLines(node->GetEffectList()[4]);
  EXPECT_TRUE(HasLine(ambient, "--- NiAmbientLight ---"));
  EXPECT_TRUE(HasLine(ambient, "m_kAmb = (0.250,0.500,0.750)"));
  const auto tex = DescriptionLines(node->GetEffectList()[0]);
  EXPECT_TRUE(HasLine(tex, "m_eTextureMode = ENVIRONMENT_MAP"));
  EXPECT_TRUE(HasLine(tex, "m_eCoordMode = SPHERE_MAP"));
  EXPECT_TRUE(HasLine(tex, "m_eClamp = WRAP_S_WRAP_T"));
  EXPECT_TRUE(HasLine(tex, "m_bPlaneEnable = true"));
  EXPECT_TRUE(HasLine(tex, "(0,1,0), 2"));
  int effectLines = 0;
  // A search limited to position 0 asks whether the line starts with the prefix, and each match
  // adds one to the count.
  for (const std::string& l : DescriptionLines(node)) effectLines += l.rfind("effect[", 0) == 0;
  EXPECT_EQ(effectLines, 5);
}

TEST_F(DynamicEffectTest, TextureTypeNames) {
  const char* names[] = {"ProjectedLight", "ProjectedShadow", "EnvironmentMap", "FogMap"};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(NiTextureEffect::GetTypeNameFromIndex(i).Equals(names[i]));
    // Starts at a value that is no type index, so the lookup has to write the result itself.
    uint32_t index = 99;
    EXPECT_TRUE(NiTextureEffect::GetTypeIndexFromName(NiFixedString(names[i]), index));
    EXPECT_EQ(index, i);
  }
  uint32_t index = 99;
  EXPECT_FALSE(NiTextureEffect::GetTypeIndexFromName(NiFixedString("Decal"), index));
  // A failed lookup leaves the caller's variable untouched.
  EXPECT_EQ(index, 99u);
}

}  // namespace
