// The handling table: the writer against hand-written bytes, the derived values of the
// edge cases, line kinds and name matching, and the refusals of bad files.
#include "vehicles/handling_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/temp_data_root.h"
#include "tools/lib/handling_writer.h"

namespace {

// Feeds handling text through the loader and checks the records that come out. Most tests build
// the text with `WriteHandlingTable`, so writer and loader are tested against each other, while
// one table written by hand pins the format itself. `Load` does the parsing for them on one shared
// table, and the expected values repeat the loader's conversions in plain arithmetic. The last
// fixture adds a temporary data folder and the log, to test refused lines and files.
constexpr float kKmh = (1000.0f / 3600.0f) / 50.0f;

// Loads `text` into a fresh table.
HandlingManager& Load(const std::string& text, bool* ok = nullptr) {
  // There is a single table, so every call wipes what the one before it loaded, and references
  // returned earlier show the new contents. Finish the checks on one load before starting the
  // next.
  static HandlingManager manager;
  // Zeroing first lets the tests read 0 as "this line stored nothing". The cast to `void*` tells
  // the compiler that overwriting the object's raw bytes is intended.
  std::memset(static_cast<void*>(&manager), 0, sizeof(manager));
  const bool loaded = manager.LoadHandlingText(text.c_str(), static_cast<uint32_t>(text.size()));
  if (ok) *ok = loaded;
  // The table is returned even when the load failed; callers that care must pass `ok`.
  return manager;
}

HandlingPlainLine Plain(const std::string& name) {
  HandlingPlainLine p;
  p.name = name;
  return p;
}

TEST(HandlingWriter, MatchesHandWrittenBytes) {
  HandlingPlainLine car = Plain("SEDAN");
  car.mass = 1500.0f;
  car.gearCount = 5;
  car.topSpeedKmh = 150.0f;
  car.driveType = '4';
  car.flags = 0x10008;
  HandlingBikeLine bike{"BIKE", {}};
  // Every value is different, so a token stored in the wrong slot shows up below.
  for (int i = 0; i < 22; ++i) bike.values[i] = static_cast<float>(i) + 0.5f;
  // Flags are written in hexadecimal without a prefix: 0x10008 appears as 10008.
  const std::string hand =
      ";name mass w l h cx cy cz buoy v9 trac t11 gears top acc drive engine brake\r\n"
      "SEDAN 1500 2 4 1.5 0 0 0 80 1 1 0.8 5 150 20 4 P 8 0.5 0 35 1 0.1 0 1 0 0.1 -0.15 0.5 0.5 "
      "10008 0 0 0\r\n"
      "! BIKE 0.5 1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5 9.5 10.5 11.5 12.5 13.5 14.5 15.5 16.5 17.5 "
      "18.5 19.5 20.5 21.5\r\n"
      ";the end\r\n";
  EXPECT_EQ(WriteHandlingTable({car}, {bike}), hand);

  bool ok = false;
  HandlingManager& m = Load(hand, &ok);
  ASSERT_TRUE(ok);
  const HandlingRecord& r = m.records[0];
  EXPECT_EQ(r.id, 0);
  EXPECT_FLOAT_EQ(r.mass, 1500.0f);
  EXPECT_FLOAT_EQ(r.inverseMass, 1.0f / 1500.0f);
  EXPECT_EQ(r.buoyancyPercentage, 80);
  // A percentage of 80 gives 1500 * 0.008 * 100 / 80 = 15, so a smaller percentage means more
  // buoyancy.
  EXPECT_FLOAT_EQ(r.buoyancy, 1500.0f * 0.008f * 100.0f / 80.0f);
  EXPECT_FLOAT_EQ(r.brakingDeceleration, 8.0f * 0.0004f);
  EXPECT_FLOAT_EQ(r.collisionDamageFactor, 2000.0f / 1500.0f);
  EXPECT_EQ(r.flags, 0x10008u);
  // The gear table gets only the low bits of the line's flags: 0x10008 leaves 0x08.
  EXPECT_EQ(r.gearTable.flags, 0x08);
  EXPECT_EQ(r.gearTable.gearCount, 5);
  EXPECT_EQ(r.gearTable.driveType, '4');
  EXPECT_EQ(r.gearTable.engineType, 'P');
  EXPECT_FLOAT_EQ(r.wheelTravelLower, -0.15f);
  EXPECT_FLOAT_EQ(r.traction29, 0.5f);
  // The writer's defaults give the tyres grip and the springs force.
  EXPECT_FLOAT_EQ(r.value9, 1.0f);
  EXPECT_FLOAT_EQ(r.value21, 1.0f);
  EXPECT_FLOAT_EQ(r.value22, 0.1f);
  const BikeHandlingRecord* b = m.GetBikeRecord(85);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->id, 85);
  EXPECT_FLOAT_EQ(b->values[0], 0.5f);
  // Angles are given in degrees. Values 4, 10 and 11 are kept as sines and value 5 as radians,
  // while the others checked here stay as written. A value's token number is its index plus 2,
  // since the `!` and the name come first.
  EXPECT_FLOAT_EQ(b->values[4], std::sin(4.5f * 3.14159265f / 180.0f));    // token 6
  EXPECT_FLOAT_EQ(b->values[5], 5.5f * 3.14159265f / 180.0f);              // token 7
  EXPECT_FLOAT_EQ(b->values[10], std::sin(10.5f * 3.14159265f / 180.0f));  // token 12
  EXPECT_FLOAT_EQ(b->values[11], std::sin(11.5f * 3.14159265f / 180.0f));  // token 13
  EXPECT_FLOAT_EQ(b->values[21], 21.5f);
}

TEST(HandlingNames, TableHoldsTheFixedIdsAndNoNameBeginsAnother) {
  const std::pair<int, const char*> fixed[] = {{43, "GOLFCART"}, {66, "ARCADE1"}, {68, "ARCADE3"},
                                               {85, "BIKE"},     {88, "BMXRACE"}, {95, "SKATEBRD"},
                                               {97, "DIRTBIKE"}};
  for (const auto& [id, name] : fixed) EXPECT_STREQ(kHandlingNames[id], name) << id;
  // Plain lines are matched by prefix, so if one name began another, a line could land on the
  // wrong record. Both orders of each pair are tried, which catches duplicates too.
  for (int i = 0; i < kHandlingIdCount; ++i)
    for (int j = 0; j < kHandlingIdCount; ++j)
      if (i != j)
        EXPECT_NE(std::strncmp(kHandlingNames[j], kHandlingNames[i], strlen(kHandlingNames[i])), 0)
            << kHandlingNames[i] << " begins " << kHandlingNames[j];
}

TEST(HandlingNames, PlainLinesMatchByPrefixDefinitionsExactly) {
  EXPECT_EQ(HandlingManager::GetHandlingId("BIKE"), 85);
  // 120 is the answer for no match: the exact lookup refuses the longer name that the prefix
  // search accepts as BIKE.
  EXPECT_EQ(HandlingManager::GetHandlingId("BIKEXYZ"), 120);
  EXPECT_EQ(HandlingManager::FindIdByPrefix("BIKEXYZ", kHandlingNames, 14, 120), 85);
  // The whole table name must begin the line's name; a shortened name matches nothing.
  EXPECT_EQ(HandlingManager::FindIdByPrefix("BIK", kHandlingNames, 14, 120), 120);
  HandlingPlainLine line = Plain("BIKEXYZ");
  line.mass = 77.0f;
  HandlingManager& m = Load(WriteHandlingTable({line}, {}));
  EXPECT_FLOAT_EQ(m.records[85].mass, 77.0f);
  EXPECT_EQ(m.records[85].id, 85);
}

HandlingPlainLine With(const char* name, float mass, float width, float length, float height,
                       float topKmh, char drive = 'R', int gears = 4) {
  HandlingPlainLine p = Plain(name);
  p.mass = mass;
  p.width = width;
  p.length = length;
  p.height = height;
  p.topSpeedKmh = topKmh;
  p.driveType = drive;
  p.gearCount = gears;
  return p;
}

float TopSpeed(const HandlingRecord& r) { return r.gearTable.topSpeed; }
float Reverse(const HandlingRecord& r) { return r.gearTable.reverseTopSpeed; }
float Acceleration(const HandlingRecord& r) { return r.gearTable.acceleration; }

TEST(HandlingDerived, EdgeCasesOfTheConversions) {
  struct Case {
    const char* what;
    HandlingPlainLine line;
    // Picks the one field of the record that the case is about, so a single loop can check them
    // all.
    float (*read)(const HandlingRecord&);
    float expected;
  };
  // A lambda without captures converts to the plain function pointer that `read` needs.
  auto turn = [](const HandlingRecord& r) { return r.turnMass; };
  // Height 0 means no drag: the speed search stops after its first 0.01.
  const Case cases[] = {
      {"turn mass 8 becomes 40", With("SEDAN", 48, 1, 1, 0, 100), turn, 40.0f},
      {"turn mass 10 stays", With("SEDAN", 60, 1, 1, 0, 100), turn, 10.0f},
      {"no drag loses one search step", With("SEDAN", 1000, 2, 4, 0, 100), TopSpeed,
       100.0f * kKmh - 0.01f},
      {"reverse of top speed 0.4", With("SEDAN", 1000, 2, 4, 0, 0.41f / kKmh), Reverse, -0.14f},
      {"reverse of top speed 1.0 is held at -0.2", With("SEDAN", 1000, 2, 4, 0, 1.01f / kKmh),
       Reverse, -0.2f},
      {"a two-wheeler reverses at -0.1", With("BMXRACE", 80, 1, 2, 0, 60), Reverse, -0.1f},
      {"drive '4' keeps a quarter", With("SEDAN", 1000, 2, 4, 0, 100, '4'), Acceleration,
       20.0f * 0.4f * 0.0004f * 0.25f},
      {"other drives keep a half", With("SEDAN", 1000, 2, 4, 0, 100, 'F'), Acceleration,
       20.0f * 0.4f * 0.0004f * 0.5f},
  };
  for (const Case& c : cases) {
    HandlingManager& m = Load(WriteHandlingTable({c.line}, {}));
    // The record is looked up by name because one case uses BMXRACE, which is not record 0.
    const int id = HandlingManager::GetHandlingId(c.line.name.c_str());
    EXPECT_NEAR(c.read(m.records[id]), c.expected, 1e-5f) << c.what;
  }
}

TEST(HandlingDerived, DragLowersTheTopSpeedToWhatTheEngineReaches) {
  HandlingManager& m = Load(WriteHandlingTable({With("SEDAN", 1000, 2, 4, 1.5f, 200)}, {}));
  const HandlingRecord& r = m.records[0];
  const float v = r.gearTable.topSpeed;
  // Drag grows with width times height and falls with mass: here 0.5 * 2 * 1.5 / 1000 = 0.0015.
  const float k = 0.5f * 2.0f * 1.5f / 1000.0f;
  const float a = 20.0f * 0.4f * 0.0004f / 6.0f;
  // 200 km/h is 1.111 in the table's units. The search comes down from there in steps of 0.01 and
  // ends near 0.70, where drag takes about 0.00052 per step, just under the engine's 0.00053.
  EXPECT_LT(v, 200.0f * kKmh);
  EXPECT_LE(v - v / (1 + k * v * v), a);
  // One search step faster, drag must outweigh the engine; otherwise the search went down too far.
  const float before = v + 0.01f;
  EXPECT_GT(before - before / (1 + k * before * before), a);
}

TEST(HandlingGears, FourGearTable) {
  HandlingManager& m = Load(WriteHandlingTable({With("SEDAN", 1000, 2, 4, 0, 100)}, {}));
  const HandlingGearTable& g = m.records[0].gearTable;
  const float v = g.topSpeed;
  // Fractions of the top speed. Each gear covers a quarter and changes up 0.0125 before its top,
  // except the last, which has no gear above it. Gear 2 changes down at 0.105, well below the
  // 0.2375 where gear 1 changes up, so a steady speed between them does not make the gears flip
  // back and forth.
  const float tops[] = {0.25f, 0.5f, 0.75f, 1.0f};
  const float ups[] = {0.2375f, 0.4875f, 0.7375f, 1.0f};
  const float downs[] = {-0.01f / v, 0.105f, 0.355f, 0.605f};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(g.gears[i].topSpeed, tops[i - 1] * v, 1e-6f) << i;
    EXPECT_NEAR(g.gears[i].changeUpSpeed, ups[i - 1] * v, 1e-6f) << i;
    EXPECT_NEAR(g.gears[i].changeDownSpeed, downs[i - 1] * v, 1e-6f) << i;
  }
  // Slots past the gear count stay zero, and slot 0 holds the reverse gear.
  EXPECT_FLOAT_EQ(g.gears[5].topSpeed, 0.0f);
  EXPECT_FLOAT_EQ(g.gears[0].topSpeed, g.reverseTopSpeed);
  EXPECT_FLOAT_EQ(g.gears[0].changeDownSpeed, g.reverseTopSpeed);
  EXPECT_FLOAT_EQ(g.gears[0].changeUpSpeed, -0.01f);
}

TEST(HandlingLines, EndLineCommentsBoatsAndShortLines) {
  HandlingPlainLine sedan = With("SEDAN", 1000, 2, 4, 0, 100);
  std::string text = WriteHandlingTable({sedan}, {});
  // Lines past the end line are not read; the end line with a trailing blank is a comment.
  text += "COUPE 900\r\n";
  // The early end line has a blank after it, so reading goes on to the TAXI line; the real end
  // line comes later, and COUPE after it must stay at 0.
  const std::string early = ";the end \r\nTAXI 1200\r\n" + text;
  HandlingManager& m = Load(early);
  EXPECT_FLOAT_EQ(m.records[3].mass, 1200.0f);
  EXPECT_FLOAT_EQ(m.records[1].mass, 0.0f);

  // A boat line for a name outside the boats lands on id 100; tokens 9-14 follow token 15.
  std::string boats = "% SEDAN 1 2 3 4 5 6 7 8 9 10 11 12 13 14 99\r\n% BOAT03 5\r\n;the end\r\n";
  HandlingManager& b = Load(boats);
  // Value 7 comes from the last of the fourteen numbers, and 8 to 13 move up behind it. The 99 is
  // one token too many and is ignored.
  const float expected[] = {1, 2, 3, 4, 5, 6, 7, 14, 8, 9, 10, 11, 12, 13};
  for (int i = 0; i < 14; ++i) EXPECT_FLOAT_EQ(b.GetBoatRecord(100)->values[i], expected[i]) << i;
  EXPECT_EQ(b.GetBoatRecord(103)->id, 103);
  EXPECT_FLOAT_EQ(b.GetBoatRecord(103)->values[0], 5.0f);

  // A line with fewer tokens leaves the rest as it was; '$' lines are read and ignored.
  HandlingManager& s = Load("$ 1 2 3\r\nTAXI 1200 2 4\r\n;the end\r\n");
  // The line ends after mass, width and length, so length is the last field set and height keeps
  // the zero from `Load`.
  EXPECT_FLOAT_EQ(s.records[3].length, 4.0f);
  EXPECT_FLOAT_EQ(s.records[3].height, 0.0f);
  EXPECT_EQ(s.records[3].gearTable.gearCount, 0);
}

class HandlingRefusal : public TempDataRootTest {};

TEST_F(HandlingRefusal, BadLinesAreRefusedWithOneLogLine) {
  const std::string good = "TAXI 1200\r\n";
  struct Case {
    const char* what;
    std::string text;
    const char* log;
    bool loaded;
  };
  // Only the missing end line fails the whole load. The other faults cost just the line they are
  // on, and the load still reports success.
  const Case cases[] = {
      {"no end line", good, "no ';the end' line", false},
      {"a car name on a '!' line", good + "! SEDAN 1 2 3\r\n;the end\r\n", "is no two-wheeler",
       true},
      {"an unknown name", good + "ZEPPELIN 5\r\n;the end\r\n", "is not a handling name", true},
      {"six gears", good + "SEDAN 1 2 3 4 0 0 0 50 0 1 1 6 100\r\n;the end\r\n", "6 gears", true},
      {"a top speed past reason", good + "SEDAN 1 2 3 4 0 0 0 50 0 1 1 4 1e30\r\n;the end\r\n",
       "out of range", true},
  };
  for (const Case& c : cases) {
    // The log is emptied for each case, so the count below covers this load alone.
    plat::ClearLog();
    bool ok = false;
    HandlingManager& m = Load(c.text, &ok);
    EXPECT_EQ(ok, c.loaded) << c.what;
    EXPECT_TRUE(LogMentions(c.log)) << c.what;
    EXPECT_EQ(plat::LogLineCount(), 1u) << c.what;
    // TAXI is a good line in every case: it survives a bad neighbour, but nothing is stored when
    // the end line is missing.
    EXPECT_FLOAT_EQ(m.records[3].mass, c.loaded ? 1200.0f : 0.0f) << c.what;
    // A refused SEDAN line must not leave even its valid first numbers behind; its mass of 1 would
    // show here.
    EXPECT_FLOAT_EQ(m.records[0].mass, 0.0f) << c.what;
  }
}

TEST_F(HandlingRefusal, MissingAndOversizedFilesLeaveTheTableAlone) {
  HandlingManager& m = Load("");
  EXPECT_FALSE(m.LoadHandlingData());
  EXPECT_TRUE(LogMentions("HANDLING.CFG: not found"));

  std::string big = WriteHandlingTable({Plain("SEDAN")}, {});
  // The semicolons only lengthen the leading comment line, so the table would still be readable;
  // its size alone is the reason for refusing it.
  big.insert(0, std::string(kHandlingFileCapacity, ';'));
  Put("Config/HANDLING.CFG", big);
  EXPECT_FALSE(m.LoadHandlingData());
  EXPECT_TRUE(LogMentions("more than the 114687"));
  EXPECT_FLOAT_EQ(m.records[0].mass, 0.0f);

  Put("Config/handling.cfg", WriteHandlingTable({Plain("SEDAN")}, {}));
  // With the upper-case file gone, the load can succeed only by finding the lower-case name.
  std::filesystem::remove(std::filesystem::path(root_) / "Config/HANDLING.CFG");
  EXPECT_TRUE(m.LoadHandlingData());
  EXPECT_FLOAT_EQ(m.records[0].mass, 1000.0f);
}

}  // namespace
