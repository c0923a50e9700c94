/*
 * Checks the model records behind CModelInfo: how they are named, loaded, counted, copied and shut
 * down. Most tests add a record by index, give it a name, dictionary or animation file, hand it an
 * atomic or clump, and then compare reference counts and live-object counts before and after
 * unloading. Descriptions, object butes and animation groups come from fakes that have to be in
 * place before the record is added or the name is set, because the lookup happens then. The table,
 * the texture store and the live counts are shared state, so the balance checks rely on copies
 * being destroyed by the test that made them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/anim_records.h"
#include "gameplay/chapter_info.h"
#include "render/objects/am_hierarchy.h"
#include "tests/world/models/model_test_support.h"
#include "world/collision/col_model.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {

using ModelClassTest = ModelTableTest;

// The hash ignores case: tests here find "Egg" under "egg" and the frame "hand" under "HAND".
HashID Key(const char* name) { return ComputeNameHash(name); }

TEST_F(ModelClassTest, SetNameOfNullLeavesTheKeyAndButesAlone) {
  ObjectButes butes;
  // The butes and models are registered ahead of the Add calls, which look them up by name while
  // making the record.
  AddFakeButes(HashIDPath{Key("Weapons"), Key("Info"), Key("bat")}, Key("ObjectButes"), &butes);
  LoadTestModel("models\\objects\\bat", {});
  LoadTestModel("models\\vehicles\\bmx", {"Seat"});
  CWeaponModelInfo* weapon = CModelInfo::AddWeaponModel(10, "bat");
  CSimpleModelInfo* simple = CModelInfo::AddSimpleModel(11, "bench");
  CVehicleModelInfo* bike = CModelInfo::AddVehicleModel(12, "bmx", false);
  ASSERT_EQ(weapon->objectButes, &butes);
  AM_Model* const description = weapon->amModel;
  ASSERT_NE(description, nullptr);
  ASSERT_NE(bike->amModel, nullptr);
  // The description is bound to the loaded clump; losing it would leave the
  // binding behind when the clump goes.
  weapon->SetClump(RwClumpModel::Create("bat"), false);
  for (CBaseModelInfo* model : std::vector<CBaseModelInfo*>{weapon, simple, bike}) {
    const HashID key = model->nameKey;
    ObjectButes* before = model->objectButes;
    // A null name is a no-op: key and butes stay, and so does the description checked after the
    // loop.
    model->SetName(nullptr);
    EXPECT_EQ(model->nameKey, key);
    EXPECT_EQ(model->objectButes, before);
  }
  EXPECT_EQ(weapon->amModel, description);
  EXPECT_NE(bike->amModel, nullptr);
  weapon->DeleteRwObject();
  // Unloading clears the description's link through the record's amModel, which is why a null name
  // must not drop that pointer while a clump is loaded.
  EXPECT_EQ(description->renderObject, nullptr);
  EXPECT_FALSE(simple->IsName(nullptr));
}

TEST_F(ModelClassTest, ObjectButesAreSoughtUnderWeaponsThenItemsThenOtherPickups) {
  ObjectButes weapons, items, pickups;
  const HashID type = Key("ObjectButes");
  const HashID name = Key("egg");
  struct Case {
    bool inWeapons, inItems, inPickups;
    // Each row takes away the place that won the row before, so the expected result moves down the
    // search order and ends at null.
    ObjectButes* expected;
  } cases[] = {
      {true, true, true, &weapons},
      {false, true, true, &items},
      {false, false, true, &pickups},
      {false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    // Clears the last row's butes; otherwise a place switched off in this row would still answer.
    ClearFakeButes();
    if (c.inWeapons) AddFakeButes(HashIDPath{Key("Weapons"), Key("Info"), name}, type, &weapons);
    if (c.inItems) AddFakeButes(HashIDPath{Key("Items"), name}, type, &items);
    if (c.inPickups) AddFakeButes(HashIDPath{Key("OtherPickups"), name}, type, &pickups);
    // Starts the table afresh so that index 1 can be added again and its butes are looked up anew.
    CModelInfo::Initialise();
    EXPECT_EQ(CModelInfo::AddSimpleModel(1, "Egg")->objectButes, c.expected);
  }
}

TEST_F(ModelClassTest, SetAnimFileIgnoresNullInAnyCase) {
  MakeAnimGroups({"Weapons", "Bikes"});
  CWeaponModelInfo* weapon = CModelInfo::AddWeaponModel(10, "bat");
  weapon->SetAnimFile("BIKES");
  // Group indices start at 22700 in the order given, so "Weapons" is 22700 and "Bikes" 22701; the
  // name matches without regard to case.
  EXPECT_EQ(weapon->GetAnimFileIndex(), 22701);
  for (const char* none : {"NULL", "null", "Null", static_cast<const char*>(nullptr)}) {
    // A null pointer and the word "null" both mean "leave the setting as it is".
    weapon->SetAnimFile(none);
    EXPECT_EQ(weapon->GetAnimFileIndex(), 22701);
  }
  weapon->SetAnimFile("unknown");
  // An unknown name differs from null: it drops the earlier index and leaves -1.
  EXPECT_EQ(weapon->GetAnimFileIndex(), -1);
  // The base kind has no animation file at all.
  CSimpleModelInfo* simple = CModelInfo::AddSimpleModel(11, "bench");
  simple->SetAnimFile("Weapons");
  EXPECT_EQ(simple->GetAnimFileIndex(), -1);
}

TEST_F(ModelClassTest, AddRefThenRemoveRefLeavesTextureAndAnimationGroupCountsAsTheyWere) {
  AM_Hierarchy* package = MakeAnimGroups({"a", "b", "c", "d", "e"});
  CPedModelInfo* ped = CModelInfo::AddPedModel(10, "nerd", true);
  ped->SetTexDictionary("nerd");
  // Resolves to 22700, the first group. With the three set directly below, the ped holds groups 0,
  // 1 and 3, the last one twice.
  ped->SetAnimFile("a");
  ped->animGroup1 = 22701;
  ped->animGroup2 = 22703;
  // Group 2 is named twice: it is held twice.
  ped->animGroup3 = 22703;
  const int slot = ped->txdSlot;
  ASSERT_GE(slot, 0);
  CTxdStore::AddSlotRef(slot);  // someone else's reference
  package->groups[4].refCount = 7;
  // Snapshot of the dictionary's count followed by one count for each group, so a reference that
  // went astray anywhere in the package shows up.
  const auto counts = [&] {
    std::vector<int> c{CTxdStore::GetNumRefs(slot)};
    for (uint32_t g = 0; g < package->groupCount; ++g) c.push_back(package->groups[g].refCount);
    return c;
  };
  const std::vector<int> before = counts();
  EXPECT_EQ(ped->AddRef(), 1);
  EXPECT_EQ(ped->AddRef(), 2);
  // After two AddRefs the dictionary has 1 + 2 = 3, groups a and b have 2, c has none, d has 2 * 2
  // = 4, and e keeps the 7 it was given.
  EXPECT_EQ(counts(), (std::vector<int>{3, 2, 2, 0, 4, 7}));
  EXPECT_EQ(ped->RemoveRef(), 1);
  EXPECT_EQ(ped->RemoveRef(), 0);
  // The foreign reference and the 7 on group e are still there: a model gives back just what it
  // took.
  EXPECT_EQ(counts(), before);
  // One release too many is refused and changes nothing.
  EXPECT_EQ(ped->RemoveRef(), 0);
  EXPECT_TRUE(LogMentions("RemoveRef without a reference"));
  EXPECT_EQ(counts(), before);
}

TEST_F(ModelClassTest, SharedInstanceFlagGivesEveryEntityTheTemplate) {
  CSimpleModelInfo* shared = CModelInfo::AddSimpleModel(1, "tree");
  CSimpleModelInfo* copied = CModelInfo::AddSimpleModel(2, "rock");
  // Without a loaded atomic there is nothing to share or copy, so the result is null.
  EXPECT_EQ(shared->CreateInstance(), nullptr);  // not loaded
  shared->SetAtomic(RwMeshInstance::Create());
  copied->SetAtomic(RwMeshInstance::Create());
  shared->flags = kModelFlagSharedInstance;
  // Sets of pointers: four calls that return the same object collapse to one entry, four separate
  // copies stay four.
  std::set<RwBaseObject*> sharedInstances, copies;
  for (int i = 0; i < 4; ++i) {
    sharedInstances.insert(shared->CreateInstance());
    copies.insert(copied->CreateInstance());
  }
  EXPECT_EQ(sharedInstances, std::set<RwBaseObject*>{shared->atomic});
  EXPECT_EQ(copies.size(), 4u);
  EXPECT_EQ(copies.count(copied->atomic), 0u);
  // Two templates and four copies; the shared model added none.
  EXPECT_EQ(RwMeshInstance::LiveCount(), 2 + 4);
  // Copies belong to the caller. Those from the shared model must not be destroyed this way, as
  // they are the template itself.
  for (RwBaseObject* copy : copies) RwMeshInstance::Destroy(static_cast<RwMeshInstance*>(copy));
  EXPECT_EQ(RwMeshInstance::LiveCount(), 2);
}

TEST_F(ModelClassTest, AtomicForDistanceIsNullAtExactlyTheScaledDistance) {
  CSimpleModelInfo* model = CModelInfo::AddSimpleModel(1, "fence");
  model->SetAtomic(RwMeshInstance::Create());
  model->SetLodDistance(100.0f);
  // These multipliers and their products with 100 are exact in binary, so the limit can be
  // compared with ==. With 1.25 the limit is 125: 125 and 126 give null, the next float below 125
  // gives the atomic.
  for (float multiplier : {1.0f, 2.0f, 0.5f, 1.25f}) {
    SCOPED_TRACE(multiplier);
    TheCamera.lodDistanceMultiplier = multiplier;
    const float scaled = 100.0f * multiplier;
    EXPECT_EQ(model->GetLodDistance(), scaled);
    EXPECT_EQ(model->GetAtomicForDistance(scaled), nullptr);
    EXPECT_EQ(model->GetAtomicForDistance(scaled + 1.0f), nullptr);
    EXPECT_EQ(model->GetAtomicForDistance(std::nextafter(scaled, 0.0f)), model->atomic);
    EXPECT_EQ(model->GetAtomicForDistance(0.0f), model->atomic);
  }
}

TEST_F(ModelClassTest, LoadingAndUnloadingTheAtomicHoldsTheDictionary) {
  CSimpleModelInfo* model = CModelInfo::AddSimpleModel(1, "fence");
  model->SetTexDictionary("fences");
  const int slot = model->txdSlot;
  model->SetAtomic(RwMeshInstance::Create());
  // Loading the atomic, not naming the dictionary, is what takes the reference.
  EXPECT_EQ(CTxdStore::GetNumRefs(slot), 1);
  EXPECT_EQ(model->GetRwObject(), model->atomic);
  // A second load replaces the first without leaking it or its reference.
  model->SetAtomic(RwMeshInstance::Create());
  EXPECT_EQ(RwMeshInstance::LiveCount(), 1);
  EXPECT_EQ(CTxdStore::GetNumRefs(slot), 1);
  model->DeleteRwObject();
  EXPECT_EQ(model->atomic, nullptr);
  EXPECT_EQ(CTxdStore::GetNumRefs(slot), 0);
  EXPECT_EQ(RwMeshInstance::LiveCount(), 0);
  model->DeleteRwObject();  // nothing loaded: nothing happens
  EXPECT_EQ(CTxdStore::GetNumRefs(slot), 0);
}

TEST_F(ModelClassTest, TextureDictionaryIsFoundOrAdded) {
  // The slot is made first, so that "GENERIC" has to find it regardless of case instead of adding
  // a second one.
  const int existing = CTxdStore::FindOrAddSlot("generic");
  CSimpleModelInfo* a = CModelInfo::AddSimpleModel(1, "a");
  CSimpleModelInfo* b = CModelInfo::AddSimpleModel(2, "b");
  a->SetTexDictionary("GENERIC");
  EXPECT_EQ(a->txdSlot, existing);
  b->SetTexDictionary("school");
  EXPECT_GE(b->txdSlot, 0);
  EXPECT_NE(b->txdSlot, existing);
  EXPECT_EQ(CTxdStore::FindSlot("school"), b->txdSlot);
  // Null leaves the slot as it was, the same rule as for names and animation files.
  b->SetTexDictionary(nullptr);
  EXPECT_EQ(CTxdStore::FindSlot("school"), b->txdSlot);
}

// A clump: root "body" > "arm" > "hand"; root > "leg"; atomics on arm and leg.
RwClumpModel* MakeClump(bool skinned) {
  // The name goes to the root frame, which makes four frames for each clump; the frame counts in
  // the tests below depend on that.
  RwClumpModel* clump = RwClumpModel::Create("body");
  RwTransformFrame* arm = RwTransformFrame::Create("arm");
  RwTransformFrame* hand = RwTransformFrame::Create("hand");
  RwTransformFrame* leg = RwTransformFrame::Create("leg");
  RwTransformFrame::AddChild(clump->frame, arm);
  RwTransformFrame::AddChild(arm, hand);
  RwTransformFrame::AddChild(clump->frame, leg);
  RwClumpModel::CreateAtomic(clump, arm);
  RwClumpModel::CreateAtomic(clump, leg);
  if (skinned) {
    clump->hasSkin = 1;
    // The skin sits on the deepest frame, which has no atomic, so it has to be searched for
    // through the tree; pointing the atomics at it is left to SetClump.
    hand->skin = new RwSkin;
  }
  return clump;
}

TEST_F(ModelClassTest, SetClumpLinksTheSkinAndBindsTheDescriptionAsTheKindSays) {
  LoadTestModel("models\\objects\\bat", {});
  LoadTestModel("models\\accssory\\cap", {"LeftHand", "RightHand"});
  LoadTestModel("models\\peds\\nerd", {});
  struct Case {
    // The description is bound in SetClump, so each of these models needs one registered above
    // under its kind's folder.
    CClumpModelInfo* model;
    bool bindSkin;  // what the kind passes on, whatever it is asked
  };
  const Case cases[] = {
      {CModelInfo::AddWeaponModel(1, "bat"), false},
      {CModelInfo::AddAccessoryModel(2, "cap"), true},
      {CModelInfo::AddPedModel(3, "nerd", false), true},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.model->amModel, nullptr);
    RwClumpModel* clump = MakeClump(true);
    // Asks for the opposite of what the kind does: the weapon is asked to bind the skin and must
    // not, the accessory and the ped are asked not to and must.
    c.model->SetClump(clump, !c.bindSkin);
    EXPECT_EQ(c.model->GetRwObject(), clump);
    RwSkin* skin = RwClumpModel::FindSkin(clump);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->flags, 0x3000u);
    // Both atomics sit on other frames than the skin, yet each must point at it after loading.
    for (RwMeshInstance* atomic : clump->atomics) EXPECT_EQ(atomic->skin, skin);
    EXPECT_EQ(c.model->amModel->renderObject, clump);
    EXPECT_EQ((c.model->amModel->stateFlags & kModelSkinBound) != 0, c.bindSkin);
    c.model->DeleteRwObject();
    // The unload has to clear this link, or the description would keep pointing at a destroyed
    // clump.
    EXPECT_EQ(c.model->amModel->renderObject, nullptr);
  }
  EXPECT_EQ(RwClumpModel::LiveCount(), 0);
  EXPECT_EQ(RwTransformFrame::LiveCount(), 0);
}

TEST_F(ModelClassTest, APedsClumpGivesItsBodyTenSpheresOnTheSkeletonsJoints) {
  LoadTestModel("models\\peds\\nerd", {});
  CPedModelInfo* ped = CModelInfo::AddPedModel(3, "nerd", false);
  ASSERT_NE(ped, nullptr);
  // The clump stands at (5, 0, 0); joint i sits 0.1 * i above the skeleton's frame.
  RwClumpModel* clump = RwClumpModel::Create("body");
  // The offset of 5 is there to be left out: the spheres must come out relative to the clump, so
  // their x is checked against the definition alone.
  RwTransformFrame::GetMatrix(clump->frame).translation = CVector(5.0f, 0.0f, 0.0f);
  RwTransformFrame* root = RwTransformFrame::Create("root");
  RwTransformFrame::AddChild(clump->frame, root);
  constexpr int32_t kJoints = 12;  // too few for the elbows and knees
  rw::AM_Hierarchy* skeleton = rw::AM_Hierarchy::Create(kJoints, nullptr, nullptr, 0, 0);
  ASSERT_NE(skeleton, nullptr);
  for (int32_t i = 0; i < kJoints; ++i) {
    RwTransformFrame* joint = RwTransformFrame::Create("joint");
    RwTransformFrame::GetMatrix(joint).translation = CVector(0.0f, 0.0f, 0.1f * i);
    RwTransformFrame::AddChild(root, joint);
    // The skeleton's node i leads to joint i; the sphere definitions use this index to find the
    // frame they hang on.
    skeleton->nodes[i].frame = joint;
  }
  RwTransformFrame::SetHierarchy(root, skeleton);
  // The matrices above were written in place, so the tree is marked dirty to have world positions
  // worked out again before SetClump uses them.
  RwTransformFrame::MarkDirty(clump->frame);
  ped->SetClump(clump, false);
  ASSERT_NE(ped->pedColModel, nullptr);
  const CColData* data = ped->pedColModel->data;
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->numSpheres, kPedColSphereCount);
  for (int32_t i = 0; i < kPedColSphereCount; ++i) {
    const PedColSphereDef& d = kPedColSpheres[i];
    const CColSphere& s = data->spheres[i];
    SCOPED_TRACE(i);
    // A joint the skeleton has gets a real sphere: on joint 3 the centre's z is 0.3 plus the
    // definition's own z. A joint number of 12 or more has no node, and its sphere keeps its place
    // in the array with radius 0 and the missing surface, so sphere numbers do not shift.
    if (d.joint < kJoints) {
      EXPECT_NEAR(s.centre.x, d.x, 1e-5f);
      EXPECT_NEAR(s.centre.z, 0.1f * d.joint + d.z, 1e-5f);
      EXPECT_FLOAT_EQ(s.radius, d.radius);
      EXPECT_EQ(s.surface, kPedColSurface);
    } else {
      EXPECT_EQ(s.radius, 0.0f);
      EXPECT_EQ(s.surface, kPedColMissingSurface);
    }
  }
  // A ped of the model without a collision file of its own collides with them.
  EXPECT_EQ(ped->colModel, nullptr);
  ped->DeleteRwObject();
  // The spheres are built from the clump, so they go when it is unloaded.
  EXPECT_EQ(ped->pedColModel, nullptr);
  EXPECT_EQ(RwClumpModel::LiveCount(), 0);
  // The skeleton was attached to a frame of the clump and is destroyed along with it.
  EXPECT_EQ(rw::AM_Hierarchy::LiveCount(), 0);
}

TEST_F(ModelClassTest, ClumpLoadAndUnloadHoldAndReleaseDictionaryAndGroups) {
  AM_Hierarchy* package = MakeAnimGroups({"Veh", "Bike"});
  CVehicleModelInfo* bike = CModelInfo::AddVehicleModel(5, "bmx", false);
  bike->SetTexDictionary("bmx");
  bike->SetAnimFile("Bike");
  // Group 0 is "Veh"; SetAnimFile has already chosen "Bike", group 1. Loading the clump must hold
  // both.
  bike->animGroup = 22700;
  bike->SetClump(MakeClump(false), false);
  EXPECT_EQ(CTxdStore::GetNumRefs(bike->txdSlot), 1);
  EXPECT_EQ(package->groups[0].refCount, 1);
  EXPECT_EQ(package->groups[1].refCount, 1);
  // Unloading by index gives back the dictionary and both groups; the model keeps its slot number,
  // which the next line still uses.
  CModelInfo::DeleteRwObject(5);
  EXPECT_EQ(bike->clump, nullptr);
  EXPECT_EQ(CTxdStore::GetNumRefs(bike->txdSlot), 0);
  EXPECT_EQ(package->groups[0].refCount, 0);
  EXPECT_EQ(package->groups[1].refCount, 0);
  EXPECT_EQ(RwClumpModel::LiveCount(), 0);
}

TEST_F(ModelClassTest, ClumpInstancesAreClonesAndTakeTheGivenTransform) {
  CClothModelInfo* cloth = CModelInfo::AddClothModel(7, "scarf");
  RwTransform transform;
  transform.translation = CVector(1.0f, 2.0f, 3.0f);
  // Scale and one rotation cell are changed too, so that a copy taking the translation alone would
  // fail.
  transform.scale = 2.0f;
  transform.rotation[0][1] = 0.5f;
  // As with atomics, nothing can be made before the template is loaded, with or without a
  // transform.
  EXPECT_EQ(cloth->CreateInstance(), nullptr);
  EXPECT_EQ(cloth->CreateInstanceAtMatrix(transform), nullptr);
  cloth->SetClump(MakeClump(true), false);
  auto* a = static_cast<RwClumpModel*>(cloth->CreateInstance());
  auto* b = static_cast<RwClumpModel*>(cloth->CreateInstanceAtMatrix(transform));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, cloth->clump);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->atomics.size(), 2u);
  // The template and two copies have four frames each, so the whole tree is cloned and not shared.
  EXPECT_EQ(RwTransformFrame::LiveCount(), 3 * 4);
  EXPECT_EQ(b->frame->transform.translation.z, 3.0f);
  EXPECT_EQ(b->frame->transform.scale, 2.0f);
  EXPECT_EQ(b->frame->transform.rotation[0][1], 0.5f);
  // The given transform went to the copy's root frame; the template keeps its scale of 1.
  EXPECT_EQ(cloth->clump->frame->transform.scale, 1.0f);
  // The copy's skin is its own.
  EXPECT_NE(RwClumpModel::FindSkin(a), RwClumpModel::FindSkin(cloth->clump));
  EXPECT_EQ(a->atomics[0]->skin, RwClumpModel::FindSkin(a));
  // The caller owns the instances; afterwards the template is the one clump left.
  RwClumpModel::Destroy(a);
  RwClumpModel::Destroy(b);
  EXPECT_EQ(RwClumpModel::LiveCount(), 1);
}

TEST_F(ModelClassTest, FramesAreFoundByNameOnlyWithoutAnIdAndByIdAlways) {
  CClothModelInfo* cloth = CModelInfo::AddClothModel(7, "scarf");
  RwClumpModel* clump = MakeClump(false);
  cloth->SetClump(clump, false);
  RwTransformFrame* root = clump->frame;
  RwTransformFrame* arm = root->children[0];
  RwTransformFrame* hand = arm->children[0];
  RwTransformFrame* leg = root->children[1];
  // A second "hand" under the leg: depth first finds the arm's first.
  RwTransformFrame* hand2 = RwTransformFrame::Create("hand");
  // Makes the name "hand" ambiguous, which the search order and the id records below both depend
  // on.
  RwTransformFrame::AddChild(leg, hand2);
  EXPECT_EQ(CClumpModelInfo::FindFrameByName(root, Key("HAND")), hand);
  EXPECT_EQ(CClumpModelInfo::FindFrameByName(root, Key("body")), root);
  EXPECT_EQ(CClumpModelInfo::FindFrameByName(root, Key("nothing")), nullptr);

  // Records are applied in order, each to the first frame of that name still without an id, up to
  // the null name that ends the list. The first "hand" record takes the arm's frame, the second
  // the leg's.
  const FrameIdRecord ids[] = {
      {"hand", 3, 0}, {"leg", 4, 0},   {"arm", 9, 0x1},  // flag bit 0: no id
      {"hand", 5, 0}, {nullptr, 0, 0},
  };
  cloth->SetFrameIds(ids);
  EXPECT_EQ(hand->hierarchyId, 3);
  EXPECT_EQ(hand2->hierarchyId, 5);  // the first "hand" has an id now
  EXPECT_EQ(leg->hierarchyId, 4);
  EXPECT_EQ(arm->hierarchyId, kNoFrameId);
  // Both hands now have ids, so a search by name no longer finds either.
  EXPECT_EQ(CClumpModelInfo::FindFrameByName(root, Key("hand")), nullptr);
  EXPECT_EQ(CClumpModelInfo::GetFrameFromId(clump, 5), hand2);
  EXPECT_EQ(CClumpModelInfo::GetFrameFromId(clump, 4), leg);
  EXPECT_EQ(CClumpModelInfo::GetFrameFromId(clump, 8), nullptr);

  // Five entries cover ids 0 to 4, so id 5 is the first that falls outside.
  RwTransformFrame* array[5] = {};
  CClumpModelInfo::FillFrameArray(clump, array, 5);
  EXPECT_EQ(array[0], nullptr);
  // The id is the index: hand has 3 and leg has 4.
  EXPECT_EQ(array[3], hand);
  EXPECT_EQ(array[4], leg);
  // Id 5 does not fit: logged, nothing written past the end.
  EXPECT_TRUE(LogMentions("does not fit"));
}

TEST_F(ModelClassTest, DescriptionSocketsOrMinusOne) {
  // A socket's number is its place in this list, so LeftHand is 1 and RightHand 2 here. The folder
  // has to be spelled as the accessory kind looks it up.
  LoadTestModel("models\\accssory\\cap", {"Top", "LeftHand", "RightHand"});
  LoadTestModel("models\\vehicles\\bmx", {"Seat"});
  LoadTestModel("models\\peds\\nerd", {"dummy", "Pelvis", "RightHand"});
  CAccessoryModelInfo* cap = CModelInfo::AddAccessoryModel(1, "cap");
  CAccessoryModelInfo* hat = CModelInfo::AddAccessoryModel(2, "hat");
  EXPECT_EQ(cap->socketLeftHand, 1);
  EXPECT_EQ(cap->socketRightHand, 2);
  // No description is registered for "hat", and its sockets stay at -1, since 0 would be a real
  // socket.
  EXPECT_EQ(hat->amModel, nullptr);
  EXPECT_EQ(hat->socketLeftHand, -1);
  EXPECT_EQ(hat->socketRightHand, -1);
  // Bikes load their description; cars get the base naming only.
  CVehicleModelInfo* bmx = CModelInfo::AddVehicleModel(3, "bmx", false);
  CVehicleModelInfo* car = CModelInfo::AddVehicleModel(4, "bmx", true);
  EXPECT_EQ(bmx->seatSocket, 0);
  EXPECT_EQ(car->amModel, nullptr);
  EXPECT_EQ(car->seatSocket, -1);
  CPedModelInfo* nerd = CModelInfo::AddPedModel(5, "nerd", false);
  // The slots in sockets follow the ped kind's own order, not the description's: slot 0 is
  // RightHand, which is third in the list above and so has number 2.
  EXPECT_EQ(nerd->sockets[0], 2);   // RightHand
  EXPECT_EQ(nerd->sockets[1], -1);  // LeftHand
  EXPECT_EQ(nerd->sockets[4], 1);   // Pelvis
  EXPECT_EQ(nerd->sockets[5], 0);   // dummy
  // With the last argument true the description is not loaded, although one is registered under
  // this name.
  CPedModelInfo* plain = CModelInfo::AddPedModel(6, "nerd", true);
  EXPECT_EQ(plain->amModel, nullptr);
  EXPECT_EQ(plain->sockets[0], -1);
  // A cutscene model keeps its own name key and loads from the cutscene folder.
  nerd->SetNameFrom(nullptr, true);
  EXPECT_EQ(nerd->amModel, nullptr);
  EXPECT_EQ(nerd->nameKey, Key("nerd"));
}

// Cutscene models are renamed while their clump is still loaded and only then
// unloaded: the description they had must not stay bound to the clump that goes.
TEST_F(ModelClassTest, RenamingALoadedModelUntiesTheDescriptionItHad) {
  LoadTestModel("models\\peds\\nerd", {"RightHand"});
  LoadTestModel("Cuts\\Models\\nerdcut", {"RightHand"});
  LoadTestModel("models\\objects\\bat", {});
  LoadTestModel("models\\objects\\bat2", {});
  struct Case {
    const char* what;
    CClumpModelInfo* model;
    // Stored as a function because the cases differ in the call: SetNameFrom for the peds, SetName
    // for the weapon.
    std::function<void()> rename;
    bool describedAfter;
  };
  CPedModelInfo* toCutscene = CModelInfo::AddPedModel(1, "nerd", false);
  CPedModelInfo* toNothing = CModelInfo::AddPedModel(2, "nerd", false);
  CPedModelInfo* toUnknown = CModelInfo::AddPedModel(3, "nerd", false);
  CWeaponModelInfo* weapon = CModelInfo::AddWeaponModel(4, "bat");
  const Case cases[] = {
      {"cutscene name", toCutscene, [&] { toCutscene->SetNameFrom("nerdcut", true); }, true},
      {"no cutscene name", toNothing, [&] { toNothing->SetNameFrom(nullptr, true); }, false},
      {"name without description", toUnknown, [&] { toUnknown->SetNameFrom("nosuch", true); },
       false},
      {"weapon renamed", weapon, [&] { weapon->SetName("bat2"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Kept aside because the rename replaces the model's own pointer, while the link to check is
    // the one in the old description.
    AM_Model* const old = c.model->amModel;
    ASSERT_NE(old, nullptr);
    RwClumpModel* clump = RwClumpModel::Create("body");
    c.model->SetClump(clump, false);
    ASSERT_EQ(old->renderObject, clump);
    c.rename();
    // Must hold before the unload: from here on the model no longer knows the old description and
    // could not untie it.
    EXPECT_EQ(old->renderObject, nullptr);
    EXPECT_EQ(c.model->amModel != nullptr, c.describedAfter);
    // True in each case: a renamed model has either the new name's description or none.
    EXPECT_NE(c.model->amModel, old);
    c.model->DeleteRwObject();
    // Unloading after the rename must not tie the old description again.
    EXPECT_EQ(old->renderObject, nullptr);
  }
  EXPECT_EQ(RwClumpModel::LiveCount(), 0);
}

TEST_F(ModelClassTest, TimeModelHoursFallBackToTheSeason) {
  CTimeModelInfo* model = CModelInfo::AddTimeModel(1, "lamp");
  // -1 means there is no other model.
  EXPECT_EQ(model->GetOtherModel(), -1);
  // Closing hour for seasons 0 to 3; the opening hour is 7 in each of them.
  const int32_t off[] = {20, 20, 19, 21};
  for (int32_t season = 0; season < 4; ++season) {
    CChapterInfo::s_season = season;
    EXPECT_EQ(model->GetTimeOn(), 7);
    EXPECT_EQ(model->GetTimeOff(), off[season]);
  }
  model->timeOn = 22;
  model->timeOff = 5;
  // The season is still 3, where the fallback would give 7 and 21, so 22 and 5 show that hours set
  // on the record win. An off hour below the on hour is kept as it is.
  EXPECT_EQ(model->GetTimeOn(), 22);
  EXPECT_EQ(model->GetTimeOff(), 5);
}

TEST_F(ModelClassTest, EffectsChainFrontFirstAndGoWithTheModel) {
  CSimpleModelInfo* model = CModelInfo::AddSimpleModel(1, "lamp");
  EXPECT_EQ(model->GetFirstEffect(), nullptr);
  C2dEffect* a = CModelInfo::New2dEffect();
  C2dEffect* b = CModelInfo::New2dEffect();
  // The textures are there to show that they are released with the effects; the two effects use
  // different places of the array.
  a->textures[0] = RwTexture::Create("corona");
  b->textures[1] = RwTexture::Create("shad");
  model->AddEffect(a);
  model->AddEffect(b);
  // Adding goes to the front, so the chain reads b, a. Links are indices into the store, not
  // pointers, and -1 ends the chain.
  EXPECT_EQ(model->GetFirstEffect(), b);
  EXPECT_EQ(CModelInfo::Get2dEffect(b->next), a);
  EXPECT_EQ(a->next, -1);
  // A record from outside the store is refused.
  C2dEffect stray;
  // A record on the stack has no index in the store and so cannot be linked; the chain stays as it
  // was.
  model->AddEffect(&stray);
  EXPECT_TRUE(LogMentions("outside the 2D-effect store"));
  EXPECT_EQ(model->GetFirstEffect(), b);
  model->Shutdown();
  EXPECT_EQ(model->firstEffect, -1);
  // Both effects went back to the store, which means the whole chain was walked and not just its
  // head.
  EXPECT_EQ(CModelInfo::Get2dEffectStoreCount(), 0);
  EXPECT_EQ(RwTexture::LiveCount(), 0);
}

TEST_F(ModelClassTest, FirstEffectIsNullWhenItsSlotWasFreed) {
  CSimpleModelInfo* model = CModelInfo::AddSimpleModel(1, "lamp");
  C2dEffect* a = CModelInfo::New2dEffect();
  model->AddEffect(a);
  // Frees the slot behind the model's back: firstEffect still names it, and the lookup has to
  // notice that the slot is empty.
  CModelInfo::Free2dEffect(a);
  EXPECT_EQ(model->GetFirstEffect(), nullptr);
}

TEST_F(ModelClassTest, ShutdownEmptiesTheRecordButKeepsItsName) {
  ScopedPoolsForTest pools;
  CPAnimModelInfo* prop = CModelInfo::AddPAnimModel(1, "door");
  prop->SetTexDictionary("doors");
  prop->objectDataIndex = 12;
  prop->SetClump(MakeClump(false), false);
  CColModel* shared = new CColModel;
  // The second argument says whether the record owns the collision model: false here, so Shutdown
  // leaves it alive; true for the wall below, so Shutdown frees it.
  prop->SetColModel(shared, false);
  prop->Shutdown();
  EXPECT_EQ(prop->clump, nullptr);
  EXPECT_EQ(prop->txdSlot, -1);
  EXPECT_EQ(prop->objectDataIndex, -1);
  // A collision model the record does not own is not freed.
  EXPECT_EQ(LiveColModels(), 1);
  EXPECT_EQ(prop->nameKey, Key("door"));
  delete shared;
  // Cleared so that the record holds no pointer to the deleted object when the table is emptied
  // later.
  prop->colModel = nullptr;

  CSimpleModelInfo* simple = CModelInfo::AddSimpleModel(2, "wall");
  simple->SetColModel(new CColModel, true);
  simple->Shutdown();
  EXPECT_EQ(simple->colModel, nullptr);
  EXPECT_EQ(LiveColModels(), 0);
}

TEST_F(ModelClassTest, ClumpRecordsAreCountedWhileTheyLive) {
  // Counts are compared with this starting value, so records that already exist do not matter.
  const int32_t before = CClumpModelInfo::GetLiveCount();
  {
    CClumpModelInfo a;
    CPedModelInfo b;
    // The ped counts as well, being a clump record by inheritance, and each record counts once.
    EXPECT_EQ(CClumpModelInfo::GetLiveCount(), before + 2);
    EXPECT_EQ(a.kind, kModelInfoClump);
    EXPECT_EQ(b.kind, kModelInfoPed);
  }
  // The block has ended, so both destructors have run and taken their records off the count.
  EXPECT_EQ(CClumpModelInfo::GetLiveCount(), before);
  // Prop-anim records live in a pool: adding and shutting down balance too.
  CModelInfo::AddPAnimModel(1, "door");
  EXPECT_EQ(CClumpModelInfo::GetLiveCount(), before + 1);
  CModelInfo::ShutDown();
  EXPECT_EQ(CClumpModelInfo::GetLiveCount(), before);
}

TEST_F(ModelClassTest, FreshRecordsHoldTheirDefaults) {
  CSimpleModelInfo* simple = CModelInfo::AddSimpleModel(1, "a");
  CWeaponModelInfo* weapon = CModelInfo::AddWeaponModel(2, "b");
  // One atomic kind and one clump kind, to check that the common fields start out alike in both.
  for (CBaseModelInfo* m : std::vector<CBaseModelInfo*>{simple, weapon}) {
    EXPECT_EQ(m->areaIndex, 255);
    EXPECT_EQ(m->chapterMask, 255);
    // The index fields start at -1 because 0 is a valid slot.
    EXPECT_EQ(m->firstEffect, -1);
    EXPECT_EQ(m->objectDataIndex, -1);
    EXPECT_EQ(m->txdSlot, -1);
    EXPECT_EQ(m->refCount, 0);
    EXPECT_EQ(m->colModel, nullptr);
    EXPECT_EQ(m->GetActionTreeIndex(), -1);
  }
  EXPECT_EQ(simple->flags, 0u);
  // Draw distance and the extra animation group are checked on the weapon alone, through its own
  // type.
  EXPECT_EQ(weapon->drawDistance, 30.0f);
  EXPECT_EQ(weapon->GetExtraAnimGroup1(), -1);
  EXPECT_EQ(CModelInfo::AddPAnimModel(3, "c")->GetActionTreeIndex(), -1);
}

}  // namespace
