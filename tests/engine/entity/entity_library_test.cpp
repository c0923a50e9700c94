/*
 * Covers starting and stopping the entity library and the tables that live between the two: class
 * creators found by name, asset handlers found by asset type, and the list of property type names.
 * The library is state shared by the whole process, so the test that shuts it down also starts it
 * again before it ends. The test of registry ownership works on a NiFactoryRegistry of its own and
 * leaves the shared ones alone.
 */
#include <gtest/gtest.h>

#include "engine/core/ni_init.h"
#include "engine/entity/ni_asset_handlers.h"
#include "engine/entity/ni_entity_library.h"
#include "engine/entity/ni_general_component.h"
#include "engine/entity/ni_general_entity.h"
#include "engine/entity/ni_inherited_transformation_component.h"
#include "engine/entity/ni_transformation_component.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

using EntityLibraryTest = EntityTest;

TEST_F(EntityLibraryTest, TheEngineStartUpStartedTheLibraryAndInitTwiceAddsNothing) {
  ASSERT_TRUE(NiEntityLibraryIsInitialised());
  NiFactoryRegistry* classes = GetEntityCompFactory();
  ASSERT_NE(classes, nullptr);
  // Registering a known name again leaves the count as it was, so this number only exposes added
  // names; the pointer comparison after the second init exposes a registry that was rebuilt.
  const uint32_t count = classes->GetCreateFunctionCount();
  NiEntityLibraryInit();
  EXPECT_EQ(GetEntityCompFactory(), classes);
  EXPECT_EQ(classes->GetCreateFunctionCount(), count);
}

TEST_F(EntityLibraryTest, ShutdownBeforeInitDoesNothingAndStopsTheRegistries) {
  NiEntityLibraryShutdown();
  EXPECT_FALSE(NiEntityLibraryIsInitialised());
  EXPECT_EQ(GetEntityCompFactory(), nullptr);
  EXPECT_EQ(GetExternalAssetHandlerFactory(), nullptr);
  // The type names live only between init and shutdown: index 0 gives a string that does not exist
  // here, and "Float" again after the next init.
  EXPECT_FALSE(NiEntityProperty::GetTypeName(0).Exists());
  NiEntityLibraryShutdown();  // nothing to undo
  // Puts the shared state back, because the first test expects to find the library running.
  NiEntityLibraryInit();
  EXPECT_TRUE(NiEntityLibraryIsInitialised());
  EXPECT_TRUE(NiEntityProperty::GetTypeName(0).Equals("Float"));
}

struct ClassCase {
  const char* name;
  const char* interfaceType;
};

TEST_F(EntityLibraryTest, EveryBuiltClassIsMadeByItsOwnNameAndNoOtherCase) {
  for (const ClassCase& c : {ClassCase{"NiGeneralComponent", "Component Interface"},
                             ClassCase{"NiInheritedTransformationComponent", "Component Interface"},
                             ClassCase{"NiTransformationComponent", "Component Interface"},
                             ClassCase{"NiGeneralEntity", "Entity Interface"}}) {
    SCOPED_TRACE(c.name);
    Held<NiEntityPropertyInterface> made = NiCreateEntityObject(c.name);
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_TRUE(made->GetClassName().Equals(c.name));
    EXPECT_TRUE(made->GetInterfaceType().Equals(c.interfaceType));
    std::string lower(c.name);
    // The cast matters because std::tolower is undefined for a negative char value.
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // Each name in the table has capitals, so the lowered text is a different key and must find no
    // creator.
    EXPECT_EQ(NiCreateEntityObject(lower.c_str()), nullptr);
  }
  EXPECT_EQ(NiCreateEntityObject("NoSuchComponent"), nullptr);
}

TEST_F(EntityLibraryTest, TheHandlerRegistryAnswersEachAssetTypeWithItsHandler) {
  NiFactoryRegistry* handlers = GetExternalAssetHandlerFactory();
  ASSERT_NE(handlers, nullptr);
  for (const char* type : {"KF", "NIF", "KFM"}) {
    SCOPED_TRACE(type);
    NiFactoryRegistry::CreateFunction create = nullptr;
    ASSERT_TRUE(handlers->GetCreateFunction(type, create));
    // Creators return untyped pointers, so this cast is right only while the registry holds
    // nothing but asset handlers.
    NiPointer<NiAssetHandler> made = static_cast<NiAssetHandler*>(create());
    EXPECT_TRUE(made->GetAssetType().Equals(type));
    auto* shared = static_cast<NiAssetHandler*>(handlers->GetSharedInstance(type));
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->GetAssetType().Equals(type));
  }
  NiFactoryRegistry::CreateFunction create = nullptr;
  // "NIF" is registered, yet "nif" is not found: asset types are matched with their case.
  EXPECT_FALSE(handlers->GetCreateFunction("nif", create));
}

// Serves twice: as the counter of releases and as the address by which MakeSomething is told from
// MakeNothing.
int g_released = 0;
void CountRelease(void*) { ++g_released; }
void* MakeNothing() { return nullptr; }
void* MakeSomething() { return &g_released; }

TEST_F(EntityLibraryTest, ARegistryReleasesEachSharedInstanceOnceAndKeepsTheLastCreator) {
  g_released = 0;
  {
    // The inner scope drops the only reference to the registry, which is the moment the release
    // callbacks run; checking the counter inside the scope would be too early.
    NiPointer<NiFactoryRegistry> registry = new NiFactoryRegistry;
    int a = 0, b = 0;
    registry->RegisterSharedInstance("a", &a, &CountRelease);
    registry->RegisterSharedInstance("b", &b, &CountRelease);
    registry->RegisterCreateFunction("x", &MakeNothing);
    registry->RegisterCreateFunction("x", &MakeSomething);
    NiFactoryRegistry::CreateFunction create = nullptr;
    ASSERT_TRUE(registry->GetCreateFunction("x", create));
    EXPECT_EQ(create(), &g_released);
    // The second creator for "x" replaced the first one, so one entry is left and it is the later
    // one that answers.
    EXPECT_EQ(registry->GetCreateFunctionCount(), 1u);
  }
  EXPECT_EQ(g_released, 2);
}

TEST_F(EntityLibraryTest, TheTypeTableNamesFifteenTypesInIndexOrder) {
  const char* const expected[] = {
      "Float",          "Boolean",     "Integer",      "Unsigned Integer", "Short",
      "Unsigned Short", "String",      "Point2",       "Point3",           "Quaternion",
      "Matrix3",        "Color (RGB)", "Color (RGBA)", "NiObject Pointer", "Entity Pointer"};
  ASSERT_EQ(NiEntityProperty::TYPE_COUNT, 15u);
  for (uint32_t i = 0; i < 15; ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_STREQ(NiEntityProperty::GetTypeText(i), expected[i]);
    EXPECT_TRUE(NiEntityProperty::GetTypeName(i).Equals(expected[i]));
    EXPECT_EQ(NiEntityProperty::FindType(NiFixedString(expected[i])), i);
  }
  // An unknown name gives TYPE_COUNT, one past the last index 14, so callers must compare with it
  // before they use the result as an index.
  EXPECT_EQ(NiEntityProperty::FindType(NiFixedString("Blob")), NiEntityProperty::TYPE_COUNT);
  EXPECT_TRUE(NiComponentInterfaceType().Equals("Component Interface"));
  EXPECT_TRUE(NiEntityInterfaceType().Equals("Entity Interface"));
}

}  // namespace
