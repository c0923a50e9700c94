/*
 * Builds model files in memory, loads them through AM_Model and AM_Manager, and checks the fields
 * and result codes that come back. The golden byte string and GoldenSpec describe the same file,
 * so once the writer is shown to agree with the bytes, the other load tests can vary a copy of the
 * spec. The socket tests then look up sockets by index and by name across a model and its
 * hierarchy, which share one run of indices. The last tests cover socket offsets: angles to
 * quaternion and back, and the older record layout.
 */
#include "anim/am_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "tests/anim/anim_test_support.h"
#include "tools/lib/anim_writers.h"

namespace {

// A model with one socket offset "Hand" on joint 3 and one joint
// translation, written out field by field from the file's table.
const char* const kGoldenModel =
    "14ae873f"                             // version 1.06
    "44332211"                             // name key
    "07000000"                             // header value
    "482e485844 00*59 "                    // "H.HXD" in 64 bytes
    "55000000"                             // hierarchy key
    "01000000"                             // one socket offset
    "0000803f 00000040 0000003f"           // position 1, 2, 0.5
    "0000803f 00000000 00000000 00000000"  // rotation w 1
    "00*32 "                               // unused
    "03000000"                             // joint 3
    "48616e64 00*28 "                      // "Hand"
    "01000000"                             // one joint translation
    "0000803e 00000000 000080bf"           // 0.25, 0, -1
    "00000040";                            // trailing 2.0

// Must describe the same file as kGoldenModel, so a change to one needs the same change in the
// other. Version and socket rotation are left at the spec's defaults, which the byte comparison
// pins to 1.06 and w 1.
MxdSpec GoldenSpec() {
  MxdSpec s;
  // Stored low byte first, so this appears as 44332211 in the golden bytes.
  s.nameKey = 0x11223344;
  s.headerValue = 7;
  s.hierarchyFile = "H.HXD";
  s.hierarchyKey = 0x55;
  MxdSocketSpec hand;
  hand.position = {1.0f, 2.0f, 0.5f};
  hand.joint = 3;
  hand.name = "Hand";
  s.sockets.push_back(hand);
  s.jointTranslations.push_back({0.25f, 0.0f, -1.0f});
  s.trailing = 2.0f;
  return s;
}

TEST(ModelFile, WriterMatchesTheBytesWrittenByHand) {
  EXPECT_EQ(WriteMxd(GoldenSpec()), Hex(kGoldenModel));
}

// A model list of one model without hierarchy, written out by hand: the
// count, the 64-byte name, the model's bytes.
TEST(ModelList, WriterMatchesTheBytesWrittenByHandAndTheListLoads) {
  const std::string model =
      "14ae873f 44332211 00000000"  // version 1.06, name key, header value
      "00*64 "                      // no hierarchy file
      "00000000 00000000"           // no hierarchy key, no socket offsets
      "00000000";                   // no joint translations
  // The name field is three letters plus 61 zero bytes, which makes the full 64.
  const std::vector<uint8_t> list = Hex("01000000 42415400*61 " + model);  // "BAT"
  MxdSpec spec;
  spec.nameKey = 0x11223344;
  EXPECT_EQ(WriteModelList({{"BAT", WriteMxd(spec)}}), list);
  ResetAnimationState();
  std::vector<uint8_t> bytes = list;
  MemoryStream ms(bytes);
  EXPECT_TRUE(AM_Manager::ReadModelList(ms.stream, "hand-written"));
  ASSERT_EQ(AM_Manager::ModelsInUse(), 1);
  // A list that claims more models than it holds stops at its end.
  std::vector<uint8_t> shortList = Hex("05000000 42415400*61 " + model);
  // The count says 5 but the bytes end after one model. The read still succeeds and keeps that
  // model, so the number in use goes from 1 to 2.
  MemoryStream ms2(shortList);
  EXPECT_TRUE(AM_Manager::ReadModelList(ms2.stream, "short"));
  EXPECT_EQ(AM_Manager::ModelsInUse(), 2);
  ResetAnimationState();
}

TEST(ModelFile, LoadsEveryFieldOfTheHandWrittenBytes) {
  std::vector<uint8_t> bytes = Hex(kGoldenModel);
  MemoryStream ms(bytes);
  AM_Model m;
  // Sized like the 64-byte name field in the file. Callers that don't need the name pass null
  // instead.
  char hierarchyName[64] = {};
  ASSERT_EQ(m.Load("peds\\ped01", ms.stream, hierarchyName), 0);
  EXPECT_EQ(m.nameKey, 0x11223344);
  EXPECT_EQ(m.headerValue, 7u);
  EXPECT_STREQ(hierarchyName, "H.HXD");
  EXPECT_EQ(m.hierarchyKey, 0x55);
  EXPECT_STREQ(m.name, "peds\\ped01");
  ASSERT_EQ(m.socketOffsetCount, 1u);
  const AM_SocketOffSet& s = m.socketOffsets[0];
  EXPECT_EQ(s.nameKey, ComputeNameHash("Hand"));
  EXPECT_EQ(s.jointIndex, 3);
  EXPECT_EQ(s.GetOffsetPosition().y, 2.0f);
  EXPECT_EQ(s.GetOffsetRotation().w, 1.0f);
  ASSERT_EQ(m.jointTranslationCount, 1u);
  EXPECT_EQ(m.jointTranslations[0].z, -1.0f);
  EXPECT_EQ(m.trailingValue, 2.0f);
}

struct VersionCase {
  const char* name;
  float version;
  int result;
};
class ModelVersion : public testing::TestWithParam<VersionCase> {};

// The cases lie on both sides of 1.06, so a reader that took 1.06 as a minimum or a maximum would
// fail one of them.
TEST_P(ModelVersion, OnlyOnePointZeroSixIsAccepted) {
  MxdSpec spec = GoldenSpec();
  spec.version = GetParam().version;
  std::vector<uint8_t> bytes = WriteMxd(spec);
  MemoryStream ms(bytes);
  AM_Model m;
  const int result = m.Load("m", ms.stream, nullptr);
  EXPECT_EQ(result, GetParam().result);
  // A refused version leaves the stream already closed, so ms has to give it up before its own
  // cleanup runs.
  if (result != 0) ms.Take();  // the reader closed it
}
// The case names use an underscore because gtest accepts only letters, digits and underscores in a
// parameter name.
INSTANTIATE_TEST_SUITE_P(Versions, ModelVersion,
                         testing::Values(VersionCase{"v1_05", 1.05f, 10},
                                         VersionCase{"v1_06", 1.06f, 0},
                                         VersionCase{"v1_07", 1.07f, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModelFile, NoStreamIs29) {
  AM_Model m;
  EXPECT_EQ(m.Load("m", nullptr, nullptr), 29);
}

TEST(ModelFile, ZeroJointTranslationsEndTheRead) {
  MxdSpec spec = GoldenSpec();
  spec.jointTranslations.clear();
  std::vector<uint8_t> bytes = WriteMxd(spec);
  // The writer ends the file after a zero count, so this word is appended by hand. As a float it
  // is 2.0, so a reader that ran on would leave 2 in trailingValue instead of 0.
  PutU32(bytes, 0x40000000);  // a trailing word that must not be read
  MemoryStream ms(bytes);
  AM_Model m;
  ASSERT_EQ(m.Load("m", ms.stream, nullptr), 0);
  EXPECT_EQ(m.jointTranslationCount, 0u);
  EXPECT_EQ(m.jointTranslations, nullptr);
  EXPECT_EQ(m.trailingValue, 0.0f);
}

TEST(ModelFile, MoreThan32SocketOffsetsAreRefused) {
  MxdSpec spec = GoldenSpec();
  spec.sockets.assign(33, spec.sockets[0]);
  std::vector<uint8_t> bytes = WriteMxd(spec);
  MemoryStream ms(bytes);
  AM_Model m;
  EXPECT_EQ(m.Load("m", ms.stream, nullptr), 31);
  // The refused count must not stay behind in the model, where later look-ups would take it as the
  // size of the socket array.
  EXPECT_EQ(m.socketOffsetCount, 0u);
}

// A hierarchy of three joints for the socket look-ups.
struct SocketFixture : testing::Test {
  AM_Hierarchy h;
  AM_Model m;
  void SetUp() override {
    h.jointCount = 3;
    // The joint order matters to the index checks below: Root is 0, Hand is 1 and Head is 2.
    h.jointSockets = new AM_Socket[3]{
        {ComputeNameHash("Root"), 0}, {ComputeNameHash("Hand"), 1}, {ComputeNameHash("Head"), 2}};
    m.hierarchy = &h;
    m.socketOffsetCount = 1;
    m.socketOffsets = new AM_SocketOffSet[1];
    // Same name and same joint as the hierarchy's own "Hand", so the returned pointer is what
    // tells the two apart.
    m.socketOffsets[0].nameKey = ComputeNameHash("Hand");
    m.socketOffsets[0].jointIndex = 1;
  }
  // h belongs to the fixture, so the link is cut before the model is destroyed and its cleanup
  // cannot reach the hierarchy.
  void TearDown() override { m.hierarchy = nullptr; }
};

// With one own socket, index 0 is that socket and index i from 1 on is joint i - 1. Three joints
// make 3 the last valid index; 4 and -1 give null.
TEST_F(SocketFixture, IndicesRunOverOwnSocketsThenJoints) {
  EXPECT_EQ(GetModelSocket(&m, 0), &m.socketOffsets[0]);
  EXPECT_EQ(GetModelSocket(&m, 1), &h.jointSockets[0]);
  EXPECT_EQ(GetModelSocket(&m, 3), &h.jointSockets[2]);
  EXPECT_EQ(GetModelSocket(&m, 4), nullptr);
  EXPECT_EQ(GetModelSocket(&m, -1), nullptr);
}

TEST_F(SocketFixture, OwnSocketWinsOverAJointOfTheSameName) {
  // 99 is a value no look-up here can return, so it shows whether the index was written. A failed
  // search must leave it alone.
  int32_t index = 99;
  EXPECT_EQ(FindModelSocket(&m, ComputeNameHash("Hand"), &index), &m.socketOffsets[0]);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(FindModelSocket(&m, ComputeNameHash("Head"), &index), &h.jointSockets[2]);
  // Head is joint 2, moved up by the one own socket in front of it.
  EXPECT_EQ(index, 3);
  index = 99;
  EXPECT_EQ(FindModelSocket(&m, ComputeNameHash("Tail"), &index), nullptr);
  EXPECT_EQ(index, 99);
}

TEST_F(SocketFixture, WithoutOwnSocketsJointIndicesAreUnchanged) {
  // The array stays allocated; the count alone decides whether own sockets take part. Hand is then
  // found on the joint, at its plain joint index 1.
  m.socketOffsetCount = 0;
  int32_t index = -5;
  EXPECT_EQ(GetModelSocket(&m, 0), &h.jointSockets[0]);
  EXPECT_EQ(FindModelSocket(&m, ComputeNameHash("Hand"), &index), &h.jointSockets[1]);
  EXPECT_EQ(index, 1);
}

TEST(Socket, PlainSocketHasNoOffsetAndIgnoresAngles) {
  AM_Socket s(1, 0);
  s.SetOffsetAngles(10, 20, 30);
  // Starting from 1 proves that the call writes zeros rather than leaving its arguments untouched.
  float x = 1, y = 1, z = 1;
  s.GetOffsetAngles(&x, &y, &z);
  EXPECT_EQ(x + y + z, 0.0f);
  EXPECT_EQ(s.GetOffsetRotation().w, 1.0f);
}

TEST(Socket, OffsetAnglesComeBackInZeroTo360) {
  AM_SocketOffSet s;
  float x = -1, y = -1, z = -1;
  s.GetOffsetAngles(&x, &y, &z);
  EXPECT_EQ(x + y + z, 0.0f);
  // For -90 the three inputs are -90, -45 and 90. The loop checks just the range, 0 up to but not
  // including 360; the round-trip test checks values.
  for (float angle : {-90.0f, -10.0f, 45.0f, 300.0f}) {
    s.SetOffsetAngles(angle, angle * 0.5f, -angle);
    s.GetOffsetAngles(&x, &y, &z);
    for (float v : {x, y, z}) {
      EXPECT_GE(v, 0.0f) << angle;
      EXPECT_LT(v, 360.0f) << angle;
    }
  }
}

// Angles set are the angles read back, each about its own axis, negative
// ones plus 360.
TEST(Socket, OffsetAnglesRoundTrip) {
  struct Case {
    float in[3];
    float out[3];
  };
  const Case cases[] = {
      {{0, 0, -90}, {0, 0, 270}},   {{-60, 0, 0}, {300, 0, 0}},       {{0, 30, 0}, {0, 30, 0}},
      {{10, 20, 30}, {10, 20, 30}}, {{-45, 60, 200}, {315, 60, 200}}, {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    AM_SocketOffSet s;
    s.SetOffsetAngles(c.in[0], c.in[1], c.in[2]);
    float out[3];
    s.GetOffsetAngles(&out[0], &out[1], &out[2]);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(out[i], c.out[i], 1e-3f)
          << c.in[0] << " " << c.in[1] << " " << c.in[2] << " #" << i;
  }
  // An angle about x turns y towards z.
  AM_SocketOffSet s;
  s.SetOffsetAngles(90, 0, 0);
  // A turn of 90 degrees puts the sine of half the angle, sin 45 = sqrt(0.5), on the x part and
  // nothing on y and z.
  const AM_Quat& q = s.GetOffsetRotation();
  EXPECT_NEAR(q.x, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(q.y + q.z, 0.0f, 1e-6f);
}

// This record takes 60 bytes: position 12, angles 12, joint 4, name 32. The 1.06 record takes 96,
// with a 16-byte quaternion and 32 unused bytes, so the version passed to Read decides where the
// joint and name are found.
TEST(Socket, OlderRecordsCarryEulerAnglesAndNoPadding) {
  std::vector<uint8_t> bytes =
      Hex("0000803f 00000000 00000000"  // position
          "00000000 00000000 0000b442"  // angles 0, 0, 90 degrees
          "02000000 4a61770000*28 ");   // joint 2, "Jaw"
  MemoryStream ms(bytes);
  AM_SocketOffSet s;
  ASSERT_TRUE(s.Read(ms.stream, 1.0f));
  EXPECT_EQ(s.jointIndex, 2);
  EXPECT_EQ(s.nameKey, ComputeNameHash("Jaw"));
  // 90 degrees gives w = cos 45. The sign is dropped because a quaternion and its negative are the
  // same rotation.
  EXPECT_NEAR(std::fabs(s.offsetRotation.w), std::sqrt(0.5f), 1e-5f);
}

}  // namespace
