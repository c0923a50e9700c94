/*
 * Checks how a dynamic effect state gathers lights and texture effects, and how a property state
 * fills its slots with shared default properties. The tests build a fresh state, change it through
 * add, remove, set or reset calls, and read the lists, slots and texture flag back. Several steps
 * depend on what earlier steps left in the state, so their order matters. Reference counts are
 * compared with values taken beforehand, because the defaults outlive any one state.
 */
#include <gtest/gtest.h>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_texture_effect.h"
#include "tests/support/engine_scope.h"

namespace {

class EffectStateTest : public EngineTest {};

// Takes the type as a plain integer, so a test can also pass a value such as 4 that neither
// projected list accepts.
NiPointer<NiTextureEffect> TextureEffect(uint32_t type) {
  NiPointer<NiTextureEffect> e = new NiTextureEffect;
  e->SetTextureType(type);
  return e;
}

TEST_F(EffectStateTest, LightsAreKeptByIndexOnce) {
  NiDynamicEffectPtr a = new NiPointLight, b = new NiDirectionalLight, c = new NiAmbientLight;
  // The expected list order rests on indices rising in order of construction, so the test stops
  // here if that does not hold.
  ASSERT_LT(a->GetIndex(), b->GetIndex());
  ASSERT_LT(b->GetIndex(), c->GetIndex());
  NiPointer<NiDynamicEffectState> state = new NiDynamicEffectState;
  // Adding b, a, c and b again must give a, b, c: position follows the index, not the order of the
  // calls, and the second b is dropped.
  state->AddEffect(b);
  state->AddEffect(a);
  state->AddEffect(c);
  state->AddEffect(b);
  ASSERT_EQ(state->GetLights().size(), 3u);
  EXPECT_EQ(state->GetLights()[0].Get(), a.Get());
  EXPECT_EQ(state->GetLights()[1].Get(), b.Get());
  EXPECT_EQ(state->GetLights()[2].Get(), c.Get());
  EXPECT_FALSE(state->HasTextureEffects());
  // Removing the middle light closes the gap, so c moves from position 2 to position 1.
  state->RemoveEffect(b);
  ASSERT_EQ(state->GetLights().size(), 2u);
  EXPECT_EQ(state->GetLights()[1].Get(), c.Get());
}

TEST_F(EffectStateTest, TextureFlagFollowsTheTextureEffects) {
  NiPointer<NiDynamicEffectState> state = new NiDynamicEffectState;
  auto env = TextureEffect(NiTextureEffect::ENVIRONMENT_MAP);
  auto otherEnv = TextureEffect(NiTextureEffect::ENVIRONMENT_MAP);
  auto shadow = TextureEffect(NiTextureEffect::PROJECTED_SHADOW);
  state->AddEffect(env);
  EXPECT_TRUE(state->HasTextureEffects());
  state->RemoveEffect(env);
  EXPECT_FALSE(state->HasTextureEffects());

  // With two kinds of texture effect held, removing one must work the flag out again from what is
  // left rather than just clear it.
  state->AddEffect(env);
  state->AddEffect(shadow);
  state->RemoveEffect(otherEnv);  // not the one held: the slot stays
  EXPECT_EQ(state->GetEnvironmentMap(), env.Get());
  state->RemoveEffect(env);
  EXPECT_TRUE(state->HasTextureEffects());  // the shadow is still there
  state->RemoveEffect(shadow);
  EXPECT_FALSE(state->HasTextureEffects());
}

TEST_F(EffectStateTest, UnknownTextureTypesListNothingButMarkAndRecompute) {
  NiPointer<NiDynamicEffectState> state = new NiDynamicEffectState;
  auto odd = TextureEffect(4);
  state->AddEffect(odd);
  EXPECT_TRUE(state->HasTextureEffects());
  EXPECT_TRUE(state->GetProjLights().empty());
  EXPECT_TRUE(state->GetProjShadows().empty());
  // The effect sits in neither projected list, yet removing it still recomputes the flag, which
  // finds nothing held and becomes false.
  state->RemoveEffect(odd);
  EXPECT_FALSE(state->HasTextureEffects());
}

TEST_F(EffectStateTest, CopiesAreIndependent) {
  NiDynamicEffectPtr a = new NiPointLight, b = new NiPointLight;
  auto lightMap = TextureEffect(NiTextureEffect::PROJECTED_LIGHT);
  NiPointer<NiDynamicEffectState> state = new NiDynamicEffectState;
  // A braced list in a range-for needs one element type, hence the cast of the texture effect
  // pointer to the base class.
  for (NiDynamicEffect* e : {a.Get(), b.Get(), static_cast<NiDynamicEffect*>(lightMap.Get())})
    state->AddEffect(e);
  NiPointer<NiDynamicEffectState> copy = state->Copy();
  ASSERT_EQ(copy->GetLights().size(), 2u);
  EXPECT_EQ(copy->GetLights()[0].Get(), a.Get());
  EXPECT_EQ(copy->GetProjLights().size(), 1u);
  EXPECT_TRUE(copy->HasTextureEffects());
  // Dropping the only handle destroys the copy. The original must keep its two lights and one
  // projected light, which would fail if the two states shared list storage.
  copy = nullptr;
  EXPECT_EQ(state->GetLights().size(), 2u);
  EXPECT_EQ(state->GetProjLights().size(), 1u);
}

TEST_F(EffectStateTest, NewPropertyStatesHoldTheDefaults) {
  NiProperty* alpha = NiPropertyState::GetDefaultProperty(NiProperty::ALPHA);
  NiProperty* zbuffer = NiPropertyState::GetDefaultProperty(NiProperty::ZBUFFER);
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(zbuffer, nullptr);
  // The defaults may already have other holders, so only the change in each count means anything.
  const uint32_t alphaRefs = alpha->GetRefCount();
  const uint32_t zRefs = zbuffer->GetRefCount();
  NiPointer<NiPropertyState> state = new NiPropertyState;
  EXPECT_EQ((*state)[0], alpha);
  EXPECT_EQ((*state)[11], zbuffer);
  EXPECT_EQ(alpha->GetRefCount(), alphaRefs + 1);
  EXPECT_EQ(zbuffer->GetRefCount(), zRefs + 1);

  NiPointer<NiAlphaProperty> mine = new NiAlphaProperty;
  state->SetProperty(mine);
  EXPECT_EQ((*state)[0], mine.Get());
  // Reset puts the shared default back in slot 0 and gives up the state's reference to the
  // replaced property, leaving just the local handle.
  state->Reset();
  EXPECT_EQ((*state)[0], alpha);
  EXPECT_EQ(mine->GetRefCount(), 1u);
  state = nullptr;
  EXPECT_EQ(alpha->GetRefCount(), alphaRefs);
}

}  // namespace
