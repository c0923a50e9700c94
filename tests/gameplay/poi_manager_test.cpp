/*
 * Follows points of interest from world-data text into the store, then through peds taking and
 * leaving them, activation by period and distance, and the scripted and dynamic kinds that the
 * manager owns. Tests mostly load spots, set the population facts, the camera and the player's
 * position, and then call the manager or a POI directly. A POI knows its peds and a ped knows its
 * POI, so both sides are checked when either one goes. The store, the manager, the groups and the
 * ped links are shared state, which the fixture clears before and after each test.
 */
#include "gameplay/poi_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/ai_provider.h"
#include "ai/population/ped_group.h"
#include "app/core/text_archive.h"
#include "peds/ped.h"
#include "tests/support/log_lines.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/world_data_writer.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"
#include "world/region/dat_manager.h"

namespace {

// The tag under which Load files its lists. Deleting by this tag removes them, and any other tag
// leaves them alone.
constexpr uint8_t kTag = 3;

// The AI's own POI rules and groups, with the population's distances and the
// school period the test sets.
struct TestAI : AIProvider {
  // Copied out on each question, so a test can change the period or suppress events between two
  // calls.
  POIPopulationFacts facts;
  bool POIFacts(POIPopulationFacts* out) override {
    *out = facts;
    return true;
  }
  bool POIGroupsEnabled() override { return true; }
};

struct TestCamera : CameraService {
  // A fade hides a spot as well as being out of view does, so the two flags are tried separately.
  bool fading = false;
  bool visible = true;
  bool IsFading() override { return fading; }
  bool IsSphereVisible(const CVector&, float) override { return visible; }
};

struct TestPeds : PedService {
  CVector player;
  bool PlayerPosition(CVector& out) override {
    out = player;
    return true;
  }
  // "JOCK" is the one faction name known here; any other gives -1.
  int32_t FindFaction(const char* name) override { return std::string(name) == "JOCK" ? 2 : -1; }
};

class POIManagerTest : public WorldTest {
 protected:
  TestAI ai_;
  TestCamera camera_;
  TestPeds peds_;
  // Installed when the fixture is constructed, before SetUp, and removed before the fakes above
  // are destroyed.
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<CameraService> cameraGuard_{&camera_};
  ScopedService<PedService> pedsGuard_{&peds_};

  void SetUp() override {
    WorldTest::SetUp();
    DATManager::Initialise();
    // The store, the links and the groups are emptied before the manager is created, so it starts
    // without POIs from an earlier test.
    CPOIStore::ResetState();
    ClearPedPOILinks();
    ReleasePOIGroups();
    CPOIManager::Create();
    // With these distances an event may start at 20 units but not at 30, at 5 only when it can't
    // be seen, and it is let go past 40. The last value is the period; 3 is one that LUNCH covers.
    ai_.facts = POIPopulationFacts{40.0f, 10.0f, 30.0f, 3.0f, false, 3};
  }
  // The POIs go first, so deleting the peds afterwards finds no slots to empty. The peds in turn
  // go before the world they were made in.
  void TearDown() override {
    CPOIManager::Destroy();
    CPOIStore::ResetState();
    for (CPed* p : peds) delete p;
    peds.clear();
    ClearPedPOILinks();
    ReleasePOIGroups();
    DATManager::Shutdown();
    WorldTest::TearDown();
  }

  // Writes the lists as world-data text and reads them back, so the tests use the real loader and
  // not hand-filled POIs.
  static void Load(const std::vector<DatPOIListSpec>& lists) {
    DatFileSpec spec;
    spec.poiLists = lists;
    const std::string text = WriteDatText(spec);
    TextFileArchive archive(reinterpret_cast<const uint8_t*>(text.data()),
                            static_cast<uint32_t>(text.size()));
    int32_t value = 0;
    // These four counts stand before NPOIS in the text. Their values are dropped; reading them
    // brings the archive to the POI section.
    for (const char* key : {"NPATHS", "NPOINTS", "NTRIGGERS", "NPERIMETERS"})
      archive.ReadInt(&value, key);
    int32_t count = 0;
    // A fatal failure here leaves only this function, not the test that called it, which then goes
    // on with an empty store.
    ASSERT_TRUE(archive.ReadInt(&count, "NPOIS"));
    // The last argument is the script the lists belong to. Deleting for another script, such as 7,
    // leaves them in place.
    CPOIStore::LoadDatLists(archive, count, kTag, -2);
  }
  // Open in the LUNCH periods only. A max of 0 puts no limit on the spot beyond its ten slots.
  static DatPOISpec Spot(const char* type, float x, float y, int32_t max = 0) {
    DatPOISpec p;
    p.type = type;
    p.position[0] = x;
    p.position[1] = y;
    p.max = max;
    p.periods = {"LUNCH"};
    return p;
  }
  // One list of the spots; their store indices in order.
  static std::vector<int32_t> LoadSpots(const std::vector<DatPOISpec>& spots) {
    Load({DatPOIListSpec{"Spots", 0, spots}});
    // Collects whatever the store holds, not just the new spots, so the store must be empty before
    // the call for the indices to match the spots.
    std::vector<int32_t> out;
    for (int32_t i = 0; i < CPOIStore::kPoiCapacity; ++i)
      if (CPOIStore::GetPoi(i)) out.push_back(i);
    return out;
  }
  // The fixture owns the ped. A test that deletes one itself must first take it out of peds, or
  // TearDown deletes it a second time.
  CPed* Ped(float x = 0.0f, float y = 0.0f, int32_t faction = 6) {
    auto* p = new CPed(-1, kPedCreatedAmbient);
    p->SetPositionXYZ(x, y, 0.0f);
    p->facts.Faction = faction;
    peds.push_back(p);
    return p;
  }
  std::vector<CPed*> peds;
};

// The walks over every POI stop at the slot end: no POI may lie at or above
// it as POIs come and go.
TEST_F(POIManagerTest, NoPoiLiesAtOrAboveTheSlotEnd) {
  // Looks at the slots a walk would skip; a POI there would be missed by the searches and the
  // update.
  const auto noneAbove = [] {
    for (int32_t i = CPOIStore::PoiSlotEnd(); i < CPOIStore::kPoiCapacity; ++i)
      if (CPOIStore::GetPoi(i)) return false;
    return true;
  };
  EXPECT_EQ(CPOIStore::PoiSlotEnd(), 0);
  Load({DatPOIListSpec{"A", 0, {Spot("Hang_Out", 1, 1), Spot("Hang_Out", 2, 2)}},
        DatPOIListSpec{"B", 0, {Spot("Spectator", 3, 3), Spot("Hang_Out", 4, 4)}}});
  EXPECT_EQ(CPOIStore::PoiSlotEnd(), 4);
  EXPECT_TRUE(noneAbove());
  // After a deletion only the rule itself is checked, not an exact end. The end may lie above the
  // last POI, which costs a longer walk, but not below one.
  CPOIStore::DeleteDatLists(kTag, true, -2);
  EXPECT_EQ(CPOIStore::GetPoiCount(), 0);
  EXPECT_TRUE(noneAbove());
  Load({DatPOIListSpec{"C", 0, {Spot("Hang_Out", 1, 1)}}});
  EXPECT_EQ(CPOIStore::GetPoiCount(), 1);
  EXPECT_TRUE(noneAbove());
  CPOIStore::ResetState();
  EXPECT_EQ(CPOIStore::PoiSlotEnd(), 0);
}

// The same for the lists: the searches and the update walk only the list
// slots below the list end.
TEST_F(POIManagerTest, NoListLiesAtOrAboveTheListEnd) {
  // The same check over the list slots, from the list end up to the capacity.
  const auto noneAbove = [] {
    for (int32_t i = CPOIStore::ListSlotEnd(); i < CPOIStore::kListCapacity; ++i)
      if (CPOIStore::GetList(i)) return false;
    return true;
  };
  EXPECT_EQ(CPOIStore::ListSlotEnd(), 0);
  Load({DatPOIListSpec{"A", 0, {Spot("Hang_Out", 1, 1)}},
        DatPOIListSpec{"B", 0, {Spot("Spectator", 3, 3)}},
        DatPOIListSpec{"C", 0, {Spot("Hang_Out", 4, 4)}}});
  // One slot per list, however many POIs each holds.
  EXPECT_EQ(CPOIStore::ListSlotEnd(), 3);
  EXPECT_TRUE(noneAbove());
  CPOIStore::DeleteDatLists(kTag, true, -2);
  EXPECT_EQ(CPOIStore::GetListCount(), 0);
  EXPECT_TRUE(noneAbove());
  Load({DatPOIListSpec{"D", 0, {Spot("Hang_Out", 1, 1)}}});
  EXPECT_EQ(CPOIStore::GetListCount(), 1);
  EXPECT_TRUE(noneAbove());
  // A search and a name look-up still find the POI of the one list.
  CPed* ped = Ped(1.0f, 1.0f);
  EXPECT_TRUE(CPOIManager::FindPOIForPed(ped, 5.0f));
  // The name belongs to the list, not to a POI, so this look-up has to reach the list slots after
  // they were emptied and used again.
  EXPECT_GE(CPOIManager::FindPOIByName(ComputeNameHash("D")), 0);
  CPOIStore::ResetState();
  EXPECT_EQ(CPOIStore::ListSlotEnd(), 0);
}

TEST_F(POIManagerTest, WorldDataListsReadEveryKeyAndKeepDefaultsForMissingOnes) {
  DatPOISpec full;
  full.gender = "Male";
  full.name = "Bench1";
  full.type = "Sitting_Spot";
  full.pedType = "JOCK";
  full.max = 3;
  full.position[0] = 4.0f, full.position[1] = 5.0f, full.position[2] = 1.0f;
  full.heading = 90.0f;
  full.periods = {"TOOTIRED", "MORNING", "LUNCH"};
  full.useRadius = true;
  full.radius = 6.5f;
  full.ignorePopulation = true;
  full.overrideLimit = 300;
  // Sets only a maximum, so the other fields show the loader's defaults. The negative maximum is
  // stored as 0.
  DatPOISpec bare;
  bare.max = -4;
  // Names that are not in the tables give -1, which stays distinct from the defaults of a missing
  // key (type 16, gender 0).
  DatPOISpec odd;
  odd.type = "Nap";
  odd.gender = "Robot";
  Load({DatPOIListSpec{"Benches", 0, {full, bare, odd}}, DatPOIListSpec{"Nothing", 0, {}}});

  EXPECT_EQ(CPOIStore::GetListCount(), 1);  // the empty list is dropped again
  ASSERT_EQ(CPOIStore::GetPoiCount(), 3);
  const CStaticPOI* a = CPOIStore::GetPoi(0);
  const CStaticPOI* b = CPOIStore::GetPoi(1);
  const CStaticPOI* c = CPOIStore::GetPoi(2);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->gender, 1);
  EXPECT_EQ(a->nameKey, ComputeNameHash("Bench1"));
  EXPECT_EQ(a->type, 0);
  EXPECT_EQ(a->pedType, 2);
  EXPECT_EQ(a->maximum, 3);
  EXPECT_FLOAT_EQ(a->GetPosition().y, 5.0f);
  // The heading is 90 degrees in the text and is kept in radians, about 1.5708.
  EXPECT_NEAR(a->facing, 1.5707964f, 1e-5f);
  // Three names set five entries: LUNCH covers 3 and 4, and the other two names together give 0, 1
  // and 11.
  const bool periods[12] = {true,  true,  false, true,  true,  false,
                            false, false, false, false, false, true};
  for (int32_t p = 0; p < 12; ++p) EXPECT_EQ(a->periods[p], periods[p]) << p;
  EXPECT_TRUE(a->useRadius);
  EXPECT_FLOAT_EQ(a->radius, 6.5f);
  EXPECT_TRUE(a->ignorePopulation);
  // The limit is kept in one byte, so 300 becomes 44.
  EXPECT_EQ(a->overrideLimit, 300 & 0xFF);
  EXPECT_EQ(a->ipl, 255);

  EXPECT_EQ(b->type, 16);
  EXPECT_EQ(b->pedType, 12);
  EXPECT_EQ(b->gender, 0);
  EXPECT_EQ(b->maximum, 0);
  EXPECT_EQ(c->type, -1);  // names outside their tables
  EXPECT_EQ(c->gender, -1);

  // A list's name leads to its first POI, and so does that POI's own name. An unknown name gives
  // -1, because 0 is a valid index.
  EXPECT_EQ(CPOIManager::FindPOIByName(ComputeNameHash("Benches")), 0);
  EXPECT_EQ(CPOIManager::FindPOIByName(ComputeNameHash("Bench1")), 0);
  EXPECT_EQ(CPOIManager::FindPOIByName(ComputeNameHash("Nobody")), -1);

  // Neither a different tag nor, in the next deletion, a different script removes anything. Both
  // have to match before the lists go.
  CPOIStore::DeleteDatLists(kTag + 1, true, -2);
  EXPECT_EQ(CPOIStore::GetPoiCount(), 3);
  CPOIStore::DeleteDatLists(kTag, false, 7);  // another script's file: kept
  EXPECT_EQ(CPOIStore::GetPoiCount(), 3);
  CPOIStore::DeleteDatLists(kTag, false, -2);
  EXPECT_EQ(CPOIStore::GetPoiCount(), 0);
  EXPECT_EQ(CPOIStore::GetListCount(), 0);
}

TEST_F(POIManagerTest, ACountPastThePOIsThereEndsTheListWithOneLine) {
  // Written by hand: the writer never claims more POIs than it writes.
  const std::string text =
      "NPOIS 1\nPOI\n\tBEGIN\n\t\tNAME \"Huge\"\n\t\tAREACODE 0\n"
      "\t\tNPOIPOINTS 2000000000\n\t\tTYPE \"Spectator\"\n"
      "\t\tPOIPOINT 1.000000, 2.000000, 3.000000\n\tEND\n";
  TextFileArchive archive(reinterpret_cast<const uint8_t*>(text.data()),
                          static_cast<uint32_t>(text.size()));
  int32_t count = 0;
  ASSERT_TRUE(archive.ReadInt(&count, "NPOIS"));
  // Drops earlier lines, so the message looked for below can only come from this load.
  plat::ClearLog();
  CPOIStore::LoadDatLists(archive, count, kTag, -2);
  EXPECT_EQ(CPOIStore::GetListCount(), 1);
  // The claimed count is no more than an upper limit. Reading stops at END after one POI, and that
  // POI is kept with its type and position.
  ASSERT_EQ(CPOIStore::GetPoiCount(), 1);
  EXPECT_EQ(CPOIStore::GetPoi(0)->type, 1);
  EXPECT_FLOAT_EQ(CPOIStore::GetPoi(0)->GetPosition().z, 3.0f);
  EXPECT_TRUE(LogMentions("holds 1 of its 2000000000"));
}

TEST_F(POIManagerTest, MaxLimitsTheSlotsAndZeroMeansAllTen) {
  struct Case {
    int32_t max, taken;
  };
  std::vector<CPed*> crowd;
  // Twelve peds are more than the ten slots, so even the unlimited cases have to refuse two.
  for (int32_t i = 0; i < 12; ++i) crowd.push_back(Ped());
  for (const Case& c : {Case{0, 10}, Case{3, 3}, Case{1, 1}, Case{10, 10}}) {
    const std::vector<int32_t> idx = LoadSpots({Spot("Hang_Out", 0, 0, c.max)});
    CPOI* poi = CPOIManager::GetPOI(idx[0]);
    int32_t taken = 0;
    for (CPed* p : crowd) taken += poi->AddPed(p, true) ? 1 : 0;
    EXPECT_EQ(taken, c.taken) << c.max;
    EXPECT_TRUE(poi->IsFull());
    EXPECT_EQ(poi->CountOccupied(), c.taken);
    // Resets the store while peds still stand on the POI. Their links must go with it, both to
    // avoid dangling pointers and because the same crowd is used for the next case.
    CPOIStore::ResetState();
    for (CPed* p : peds) EXPECT_EQ(GetPedPOI(p), nullptr);
  }
}

TEST_F(POIManagerTest, APedOnASittingSpotMayTakeASpectatorButNoSecondSittingSpot) {
  // No maximum is given, so each spot has free slots throughout and a refusal comes from the
  // rules, not from a full POI.
  const std::vector<int32_t> idx =
      LoadSpots({Spot("Sitting_Spot", 0, 0), Spot("Sitting_Spot", 1, 0), Spot("Spectator", 2, 0)});
  CPed* ped = Ped();
  CPOI* first = CPOIManager::GetPOI(idx[0]);
  CPOI* second = CPOIManager::GetPOI(idx[1]);
  CPOI* spectator = CPOIManager::GetPOI(idx[2]);
  EXPECT_TRUE(first->CanPedUse(ped));
  ASSERT_TRUE(first->AddPed(ped, true));
  EXPECT_EQ(GetPedPOI(ped), first);
  EXPECT_FALSE(first->CanPedUse(ped));  // it already uses this one
  EXPECT_FALSE(second->CanPedUse(ped));
  EXPECT_TRUE(spectator->CanPedUse(ped));
  EXPECT_FALSE(first->CanPedUse(nullptr));

  // A faction of its own takes only its own.
  first->pedType = 2;
  // The spot held the default ped type until now and accepted a ped of faction 6. With type 2 it
  // turns away faction 3 and takes faction 2.
  EXPECT_FALSE(first->CanPedUse(Ped(0, 0, 3)));
  EXPECT_TRUE(first->CanPedUse(Ped(0, 0, 2)));

  // Leaving clears both sides, the ped's link and the slot, which frees the ped for the second
  // sitting spot.
  first->RemovePed(ped);
  EXPECT_EQ(GetPedPOI(ped), nullptr);
  EXPECT_EQ(first->CountOccupied(), 0);
  EXPECT_TRUE(second->CanPedUse(ped));
}

TEST_F(POIManagerTest, APedFindsAUsableSpotWithinTheRadiusAndHeightOnly) {
  const std::vector<int32_t> idx = LoadSpots({Spot("Sitting_Spot", 5, 0), Spot("Scenario", 1, 0)});
  // The nearest spot is 15 units away, beyond the radius of 8.
  CPed* far = Ped(20, 0);
  EXPECT_FALSE(CPOIManager::FindPOIForPed(far, 8.0f));
  CPed* high = Ped(5, 0);
  // Directly above the sitting spot, so only the height difference of 10 can rule it out.
  high->SetPositionXYZ(5, 0, 10);
  EXPECT_FALSE(CPOIManager::FindPOIForPed(high, 8.0f));
  // The scenario is 1 unit away and the sitting spot 3, so the search has to pass over the nearer
  // POI.
  CPed* near = Ped(2, 0);
  ASSERT_TRUE(CPOIManager::FindPOIForPed(near, 8.0f));  // the scenario is never a passer-by's
  EXPECT_EQ(GetPedPOI(near), CPOIManager::GetPOI(idx[0]));
  // Starts at a value no type has, since the expected type is 0 and a call that wrote nothing
  // could otherwise go unnoticed.
  int32_t type = -5;
  EXPECT_TRUE(svc::AI().CurrentPOIType(near, &type));
  EXPECT_EQ(type, 0);
  EXPECT_TRUE(svc::AI().PedHasPOI(near));
  svc::AI().ReleasePedPOI(near);
  EXPECT_FALSE(svc::AI().PedHasPOI(near));
}

// One condition changes at a time. At 20 units, periods 3 and 4 pass and 5 fails; 30 units is too
// far even in the right period. At 5 units the spot must be hidden, either by being out of view or
// by a fade.
TEST_F(POIManagerTest, ActivationNeedsThePeriodAndTheDistanceAndCloseByOutOfSight) {
  const std::vector<int32_t> idx = LoadSpots({Spot("Brawl", 0, 0)});
  const auto* poi = static_cast<CStaticPOI*>(CPOIManager::GetPOI(idx[0]));
  struct Case {
    float distance;
    int32_t period;
    bool fading, visible, can;
  };
  for (const Case& c : {Case{20, 3, false, true, true}, Case{20, 4, false, true, true},
                        Case{20, 5, false, true, false}, Case{30, 3, false, true, false},
                        Case{5, 3, false, true, false}, Case{5, 3, false, false, true},
                        Case{5, 3, true, true, true}}) {
    ai_.facts.period = c.period;
    camera_.fading = c.fading;
    camera_.visible = c.visible;
    EXPECT_EQ(CPOIManager::CanActivate(*poi, CVector(c.distance, 0, 0)), c.can)
        << c.distance << " " << c.period << " " << c.fading << c.visible;
  }
  // Goes back to a period that passes at 20 units, so the refusal can only come from the
  // suppressed events.
  ai_.facts.period = 3;
  ai_.facts.eventsSuppressed = true;
  EXPECT_FALSE(CPOIManager::CanActivate(*poi, CVector(20, 0, 0)));
}

// The release distance is 40, so 39 and 41 lie on either side of it. Users do not hold a Brawl
// open, but they do hold a Scenario open at 41; an empty Scenario goes like any other event.
TEST_F(POIManagerTest, AnEventGoesOffPastTheReleaseDistanceUnlessAScenarioHasPeds) {
  struct Case {
    const char* type;
    bool occupied;
    float player;
    bool stays;
  };
  CPed* user = Ped();
  for (const Case& c : {Case{"Brawl", false, 39, true}, Case{"Brawl", false, 41, false},
                        Case{"Brawl", true, 41, false}, Case{"Scenario", true, 41, true},
                        Case{"Scenario", false, 41, false}}) {
    const std::vector<int32_t> idx = LoadSpots({Spot(c.type, 0, 0)});
    CPOI* poi = CPOIManager::GetPOI(idx[0]);
    // Switches the event on directly, without the activation rules, so only the release is under
    // test.
    poi->SetActive(true);

    if (c.occupied) ASSERT_TRUE(poi->AddPed(user, false));
    peds_.player = CVector(c.player, 0, 0);
    CPOIManager::Update(0.02f);
    EXPECT_EQ(poi->active, c.stays) << c.type << " " << c.occupied << " " << c.player;
    EXPECT_EQ(CPOIManager::CountActive(), c.stays ? 1 : 0);
    if (!c.stays) EXPECT_EQ(GetPedPOI(user), nullptr);  // switching off lets the peds go
    // Clears the store so that LoadSpots finds one POI in the next case, and frees the shared ped
    // where the event stayed on.
    CPOIStore::ResetState();
  }
}

TEST_F(POIManagerTest, ScriptsActivateEventsNearThePlayerAndAScenarioBecomesTheScriptedPOI) {
  // Type 4 is the Brawl and type 3 the Scenario. Both lie 20 units from the player, a distance at
  // which events may start.
  const std::vector<int32_t> idx = LoadSpots({Spot("Brawl", 20, 0), Spot("Scenario", 0, 20)});
  peds_.player = CVector(0, 0, 0);
  EXPECT_EQ(CPOIManager::ActivateScriptedPOINear(7), -1);  // no wall event here
  EXPECT_EQ(CPOIManager::ActivateScriptedPOINear(4), idx[0]);
  EXPECT_TRUE(CPOIManager::GetPOI(idx[0])->active);
  EXPECT_EQ(CPOIManager::ActivateScriptedPOINear(4), -1);  // already running

  CPOI* scripted = CPOIManager::GetPOI(CPOIManager::kScriptedIndex);
  ASSERT_EQ(scripted, CPOIManager::ScriptedPOI());
  // A Scenario is copied into the one scripted POI, so the result is kScriptedIndex and not the
  // index of the loaded spot. The copy takes its position and type and gets a group.
  EXPECT_EQ(CPOIManager::ActivateScriptedPOINear(3), CPOIManager::kScriptedIndex);
  EXPECT_TRUE(CPOIManager::IsScriptedPOIInUse());
  EXPECT_EQ(scripted->type, 3);
  EXPECT_FLOAT_EQ(scripted->GetPosition().y, 20.0f);
  EXPECT_TRUE(scripted->hasGroup);
  EXPECT_EQ(CPOIManager::IndexOf(scripted), CPOIManager::kScriptedIndex);
  EXPECT_TRUE(CPOIManager::IsValidPOI(scripted));
  // A copy in use is not replaced.
  EXPECT_FALSE(CPOIManager::SetScriptedPOI(static_cast<CStaticPOI*>(CPOIManager::GetPOI(idx[0]))));

  // A ped arrives: the scripted POI switches on; once it is empty again it is let go.
  CPed* actor = Ped(0, 20);
  CPed* brawler = Ped(20, 0);
  // Put on the loaded Scenario first, then moved to the scripted copy. The two share a place and a
  // type, yet only the copy counts as the script's point.
  ASSERT_TRUE(CPOIManager::GetPOI(idx[1])->AddPed(actor, false));
  EXPECT_FALSE(ai_.UsesScenarioPoint(actor));  // the scenario's own spot is not the script's
  CPOIManager::GetPOI(idx[1])->RemovePed(actor);
  ASSERT_TRUE(scripted->AddPed(actor, false));
  ASSERT_TRUE(CPOIManager::GetPOI(idx[0])->AddPed(brawler, false));
  EXPECT_TRUE(ai_.UsesScenarioPoint(actor));
  EXPECT_FALSE(ai_.UsesScenarioPoint(brawler));
  EXPECT_FALSE(ai_.UsesScenarioPoint(nullptr));
  // Being in use and being active are separate states. The copy is reserved from the script's call
  // on, and this update makes it active once a ped is there.
  CPOIManager::Update(0.02f);
  EXPECT_TRUE(scripted->active);
  // Removing the ped does not release the copy at once; the next Update finds it empty and drops
  // both the reservation and the group.
  scripted->RemovePed(actor);
  EXPECT_FALSE(ai_.UsesScenarioPoint(actor));
  CPOIManager::Update(0.02f);
  EXPECT_FALSE(CPOIManager::IsScriptedPOIInUse());
  EXPECT_FALSE(scripted->hasGroup);
}

TEST_F(POIManagerTest, DynamicPOIsAgeWhileAlmostEmptyAndTwentyAtMost) {
  // Created with one second to live, and active with its group from the start, without an
  // activation step.
  CDynamicPOI* poi = CPOIManager::CreateDynamicPOI(1.0f, CVector(3, 4, 0), 0.5f);
  ASSERT_NE(poi, nullptr);
  EXPECT_TRUE(poi->active);
  EXPECT_TRUE(poi->hasGroup);
  EXPECT_FLOAT_EQ(poi->facing, 0.5f);
  EXPECT_EQ(CPOIManager::CountDynamic(), 1);
  CPed* a = Ped(3, 4);
  CPed* b = Ped(3, 4);
  ASSERT_TRUE(poi->AddPed(a, false));
  ASSERT_TRUE(poi->AddPed(b, false));
  EXPECT_EQ(CPOIManager::FindDynamicPOIWithGroupMember(a), poi);
  EXPECT_TRUE(svc::AI().HasDynamicPOI(b));
  // The step is five times the lifetime, so the POI survives only because its clock stands still
  // while two peds are members.
  CPOIManager::Update(5.0f);  // two members: it keeps its time
  EXPECT_FLOAT_EQ(poi->lifetime, 1.0f);
  // With one member left the time runs: 1.0 - 0.6 leaves 0.4, and the next 0.6 ends it. From then
  // on poi must not be read, so the checks go through the counts and the ped's link.
  poi->RemovePed(b);
  CPOIManager::Update(0.6f);
  EXPECT_NEAR(poi->lifetime, 0.4f, 1e-5f);
  CPOIManager::Update(0.6f);
  EXPECT_EQ(CPOIManager::CountDynamic(), 0);
  EXPECT_EQ(GetPedPOI(a), nullptr);
  EXPECT_EQ(CountDynamicPOIs(), 0);

  // The expired POI's place must be free again for the full capacity to be reached here. One more
  // request gives null and a log line.
  for (int32_t i = 0; i < CPOIManager::kDynamicCapacity; ++i)
    ASSERT_NE(CPOIManager::CreateDynamicPOI(9.0f, CVector(0, 0, 0), 0.0f), nullptr) << i;
  plat::ClearLog();
  EXPECT_EQ(CPOIManager::CreateDynamicPOI(9.0f, CVector(0, 0, 0), 0.0f), nullptr);
  EXPECT_TRUE(LogMentions("dynamic POI"));
}

TEST_F(POIManagerTest, PedsForgetPOIsThatGoAndPOIsForgetPedsThatGo) {
  const std::vector<int32_t> idx = LoadSpots({Spot("Hang_Out", 0, 0), Spot("Spectator", 1, 0)});
  CPed* stays = Ped();
  CPed* goes = Ped();
  CPOI* hangOut = CPOIManager::GetPOI(idx[0]);
  ASSERT_TRUE(hangOut->AddPed(stays, true));
  ASSERT_TRUE(CPOIManager::GetPOI(idx[1])->AddPed(goes, true));
  // goes was the second ped made, hence begin() + 1. It leaves the list before the delete because
  // TearDown deletes what is still in it.
  peds.erase(peds.begin() + 1);
  delete goes;
  // Deleting the ped emptied its slot without a RemovePed call, leaving one link for the other
  // ped.
  EXPECT_EQ(CPOIManager::GetPOI(idx[1])->CountOccupied(), 0);
  EXPECT_EQ(CountPedPOILinks(), 1);
  // The opposite direction: the POI goes while its ped lives on, and the ped's link must be
  // cleared with it.
  CPOIStore::DeleteDatLists(kTag, true, -2);
  EXPECT_EQ(GetPedPOI(stays), nullptr);
  EXPECT_EQ(CountPedPOILinks(), 0);
}

}  // namespace
