// Which service members still get the null provider's answer in the wired
// game, against the one list that may hold them (app/null_services.txt).
#include "app/service_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/game_wiring.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"

namespace {

// The first word of a line is the member's name, and the rest of the line is ignored, so a reason
// can follow it. A file that can't be opened fails the test but still returns an empty set, so the
// caller then reports each null member as unlisted.
std::set<std::string> ListedNullMembers() {
  std::ifstream in(GAME_TEST_SOURCE_DIR "/app/null_services.txt");
  EXPECT_TRUE(in.good()) << "app/null_services.txt not found";
  std::set<std::string> listed;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    // A blank line yields no word, so the extraction fails first and first[0] is not looked at.
    if (!(words >> first) || first[0] == '#') continue;
    listed.insert(first);
  }
  return listed;
}

std::set<std::string> NullMembers() {
  std::set<std::string> nulls;
  for (const ServiceMemberState& m : ServiceMemberStates()) {
    if (!m.provided) nulls.insert(m.name);
  }
  return nulls;
}

// Checked both ways, so the list can neither miss a null member nor keep one that has since been
// provided.
TEST(ServiceReportTest, TheWiredGameLeavesNullOnlyTheListedMembers) {
  WireGame();
  const std::set<std::string> listed = ListedNullMembers();
  const std::set<std::string> nulls = NullMembers();
  for (const std::string& m : nulls) {
    EXPECT_TRUE(listed.count(m)) << m << " gets the null answer: provide it, or list it";
  }
  for (const std::string& m : listed) {
    EXPECT_TRUE(nulls.count(m)) << m << " is provided now (or gone): take it off the list";
  }
}

TEST(ServiceReportTest, CountsEveryMemberOnceAndTheProvidedOnes) {
  WireGame();
  const ServiceMemberCount count = CountProvidedServiceMembers();
  EXPECT_EQ(count.total, ServiceMemberStates().size());
  // NullMembers is a set, so this holds only while no two unprovided members share a name: two
  // entries with one name would make the difference one larger than the set.
  EXPECT_EQ(count.total - count.provided, NullMembers().size());
  EXPECT_GT(count.provided, 0u);
}

// A member's answer is read from the object in the slot: neutral slots
// answer nothing, a fake answers what it overrides, overloads count once.
struct FakeCamera : CameraService {
  bool FirstPersonActive() override { return true; }
};
struct FakePeds : PedService {
  bool BodyPartSphere(CPed*, int32_t, CVector*, float*) override { return true; }
};

TEST(ServiceReportTest, ReadsTheObjectInTheSlot) {
  ScopedService<CameraService> neutral;
  ScopedService<PedService> neutralPeds;
  for (const ServiceMemberState& m : ServiceMemberStates()) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (m.name.rfind("CameraService::", 0) == 0 || m.name.rfind("PedService::", 0) == 0) {
      EXPECT_FALSE(m.provided) << m.name;
    }
  }
  // Declared before the scope that points to it, so it is destroyed after that scope ends.
  FakeCamera fake;
  ScopedService<CameraService> faked(&fake);
  int provided = 0;
  for (const ServiceMemberState& m : ServiceMemberStates()) {
    if (m.name.rfind("CameraService::", 0) != 0) continue;
    provided += m.provided;
    EXPECT_EQ(m.provided, m.name == "CameraService::FirstPersonActive") << m.name;
  }
  // The loop alone would also pass if no member had the expected name; the sum shows that exactly
  // one was found.
  EXPECT_EQ(provided, 1);

  FakePeds peds;
  ScopedService<PedService> fakedPeds(&peds);
  for (const ServiceMemberState& m : ServiceMemberStates()) {
    if (m.name.rfind("PedService::", 0) != 0) continue;
    EXPECT_EQ(m.provided, m.name == "PedService::BodyPartSphere") << m.name;
  }
}

}  // namespace
