/*
 * Checks the reading, writing and editing of actor files, in binary and text form. A specification
 * struct goes through the writer, the bytes go through the reader, and the resulting object is
 * queried for sequences, transitions and layer groups. One binary file is also spelled out by
 * hand, so the writer and the reader are each held to fixed bytes and cannot share a mistake
 * unnoticed. Tables of cases cover path rules by version and the result code for each kind of bad
 * input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/ni_kfm_file.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/kfm_writer.h"

namespace {

class KfmFileTest : public EngineTest {
 protected:
  // No file is opened. The path only says where the bytes would have come from, and its folder
  // becomes the prefix of the model and sequence paths.
  NiKFMFile::Result Read(NiKFMFile& kfm, const std::vector<uint8_t>& bytes,
                         const char* path = "Data\\Actors\\hero.kfm") {
    return kfm.ReadBuffer(bytes.data(), uint32_t(bytes.size()), path);
  }
  static std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
  }
};

// Writes the low byte first by shifting, so the result does not depend on the byte order of the
// machine: 0x01020304 becomes 04 03 02 01.
void U32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void F32(std::vector<uint8_t>& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  U32(b, v);
}
// The length comes first and no terminator follows: "end" takes seven bytes, a 3 in four bytes and
// then three letters.
void Text(std::vector<uint8_t>& b, const char* s) {
  U32(b, uint32_t(std::strlen(s)));
  b.insert(b.end(), s, s + std::strlen(s));
}

// A 2.2.0.0 binary file written out field by field.
std::vector<uint8_t> HandWritten() {
  // The b before the line break marks the binary form; text files end the version without it.
  const std::string header = ";Zuridoze KFM File Version 2.2.0.0b\n";
  std::vector<uint8_t> b(header.begin(), header.end());
  b.push_back(1);  // little-endian
  Text(b, "hero.nif");
  Text(b, "Root");
  U32(b, 1);
  U32(b, 2);
  // The durations of the default sync and default non-sync transitions, in that order.
  F32(b, 0.25f);
  F32(b, 0.5f);
  U32(b, 2);  // sequences
  // A sequence is its ID, file name, animation index and transition count, followed by the
  // transitions themselves.
  U32(b, 7);
  Text(b, "walk.kf");
  U32(b, 1);
  U32(b, 2);  // transitions
  U32(b, 8);
  U32(b, 0);  // blend
  F32(b, 0.5f);
  // The count of text key pairs, then the two texts of the one pair. The 0 after them is the count
  // of chain steps.
  U32(b, 1);
  Text(b, "end");
  Text(b, "start");
  U32(b, 0);
  U32(b, 9);
  // A transition of this type ends here: no duration and no lists follow, because the shared
  // default supplies them.
  U32(b, 5);  // the default non-sync transition
  U32(b, 8);
  Text(b, "idle.kf");
  U32(b, 0);
  U32(b, 0);
  U32(b, 1);  // layer groups
  U32(b, 3);
  Text(b, "upper");
  // The member count, then one member: sequence 8, priority 2, weight 0.75, two further floats,
  // and sequence 7 to synchronize with.
  U32(b, 1);
  U32(b, 8);
  U32(b, 2);
  F32(b, 0.75f);
  F32(b, 0.1f);
  F32(b, 0.2f);
  U32(b, 7);
  return b;
}

// Describes the same content as HandWritten, so a change to one needs the same change in the
// other. The 0.25 given for the transition from 7 to 9 leaves no trace in the bytes, as its type 5
// stores no duration.
KfmSpec HandSpec() {
  KfmSpec spec;
  spec.modelPath = "hero.nif";
  spec.modelRoot = "Root";
  spec.defaultNonSyncDuration = 0.5f;
  spec.sequences = {
      {7, "walk.kf", 1, {{8, 0, 0.5f, {{"end", "start"}}, {}}, {9, 5, 0.25f, {}, {}}}},
      {8, "idle.kf", 0, {}}};
  spec.layerGroups = {{3, "upper", {{8, 2, 0.75f, 0.1f, 0.2f, 7}}}};
  return spec;
}

TEST_F(KfmFileTest, BinaryFileMatchesHandWrittenBytes) {
  EXPECT_EQ(WriteKfmBinary(HandSpec()), HandWritten());
  NiKFMFilePtr kfm = new NiKFMFile;
  ASSERT_EQ(Read(*kfm, HandWritten()), NiKFMFile::KFM_SUCCESS);
  EXPECT_STREQ(kfm->GetBaseDirectory(), "Data\\Actors\\");
  EXPECT_STREQ(kfm->GetModelRoot(), "Root");
  EXPECT_STREQ(kfm->GetModelPath(), "Data\\Actors\\hero.nif");
  EXPECT_STREQ(kfm->GetSequenceFilename(7), "Data\\Actors\\walk.kf");
  // An unknown ID gives a null string, not the bare base directory.
  EXPECT_EQ(kfm->GetSequenceFilename(99).c_str(), nullptr);
  EXPECT_EQ(kfm->GetSequenceIDs(), (std::vector<uint32_t>{7, 8}));
  const NiKFMFile::Transition* blend = kfm->GetTransition(7, 8);
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->m_eType, NiKFMFile::BLEND);
  ASSERT_EQ(blend->m_aTextKeyPairs.size(), 1u);
  EXPECT_STREQ(blend->m_aTextKeyPairs[0].m_kDesKey, "start");
  const NiKFMFile::Transition* fade = kfm->GetTransition(7, 9);
  // Compares addresses: the lookup returns the shared default itself, so its duration is the
  // file's 0.5 and not the 0.25 in the specification.
  EXPECT_EQ(fade, &kfm->GetDefaultNonSyncTransition());
  EXPECT_EQ(fade->m_fDuration, 0.5f);
  const NiKFMFile::LayerGroup* group = kfm->GetLayerGroup(3);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->m_aMembers.size(), 1u);
  EXPECT_EQ(group->m_aMembers[0].m_uiSynchronizeSequenceID, 7u);
  // Starts as true to show that it gets written. Sequence 8 exists but has no transitions, which
  // is a successful answer of no; sequence 5 does not exist, which is an error.
  bool allowed = true;
  EXPECT_EQ(kfm->IsTransitionAllowed(8, 7, allowed), NiKFMFile::KFM_SUCCESS);
  EXPECT_FALSE(allowed);
  EXPECT_EQ(kfm->IsTransitionAllowed(5, 7, allowed), NiKFMFile::KFM_SEQUENCE_NOT_FOUND);
}

TEST_F(KfmFileTest, ForeignByteOrderReadsTheSame) {
  NiKFMFilePtr kfm = new NiKFMFile;
  // The last argument makes the writer use the opposite byte order. The checks below reach floats
  // late in the file, where one unswapped count earlier on would already have derailed the
  // reading.
  ASSERT_EQ(Read(*kfm, WriteKfmBinary(HandSpec(), "2.2.0.0", true)), NiKFMFile::KFM_SUCCESS);
  ASSERT_NE(kfm->GetTransition(7, 8), nullptr);
  EXPECT_EQ(kfm->GetTransition(7, 8)->m_fDuration, 0.5f);
  EXPECT_EQ(kfm->GetLayerGroup(3)->m_aMembers[0].m_fWeight, 0.75f);
}

struct PathCase {
  const char* name;
  const char* version;
  const char* written;
  const char* read;
};
// Without this, the test library would print the raw bytes of the struct when a case fails.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
class KfmPaths : public KfmFileTest, public ::testing::WithParamInterface<PathCase> {};

// Files before 2.2.0.0 lose leading separators, except a path of two that
// goes on to name a further folder.
TEST_P(KfmPaths, LeadingSeparatorsByVersion) {
  const PathCase& c = GetParam();
  KfmSpec spec;
  spec.modelPath = c.written;
  spec.sequences = {{1, c.written, 0, {}}};
  NiKFMFilePtr kfm = new NiKFMFile;
  // This path has no folder, so no base directory can be mistaken for part of the stored name.
  ASSERT_EQ(Read(*kfm, WriteKfmBinary(spec, c.version), "hero.kfm"), NiKFMFile::KFM_SUCCESS);
  EXPECT_STREQ(kfm->GetSequence(1)->m_kFilename, c.read);
}
// With two leading separators, \\a.nif ends right after the name and loses both, while
// \\server\a.nif has another separator further on and stays whole. The case with forward slashes
// gets them turned round as well as losing the first.
INSTANTIATE_TEST_SUITE_P(
    Versions, KfmPaths,
    ::testing::Values(PathCase{"OneDropped", "1.2.0.0", "\\a.nif", "a.nif"},
                      PathCase{"TwoDropped", "2.1.0.0", "\\\\a.nif", "a.nif"},
                      PathCase{"ShareKept", "1.2.5.0", "\\\\server\\a.nif", "\\\\server\\a.nif"},
                      PathCase{"SlashesStandardized", "1.2.6.0", "/a/b.nif", "a\\b.nif"},
                      PathCase{"NewestKeepsThem", "2.2.0.0", "\\a.nif", "\\a.nif"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text form: sequences, transitions of both kinds, a chain whose
// steps hand over at their "end" keys, layer groups.
TEST_F(KfmFileTest, TextFormReadsItsTable) {
  KfmSpec spec;
  spec.modelPath = "flag.nif";
  spec.modelRoot = "FlagRoot";
  // The transition from 1 to 3 has type 0 like the blends, yet it is read back as a chain because
  // it has a step.
  spec.sequences = {
      {1, "flag.kf", 0, {{2, 0, 0.3f, {{"end", "start"}}, {}}, {3, 0, 0.2f, {}, {{2, -1}}}}},
      {2, "flag.kf", 1, {{3, 0, 0.4f, {{"end", ""}}, {}}, {1, 1, 0.5f, {}, {}}}},
      {3, "flag.kf", 2, {}}};
  // The members give only a sequence and a priority, so the weight of 1 checked below is a
  // default.
  spec.layerGroups = {{4, "wave", {{1, 3}, {2, -1}}}};
  NiKFMFilePtr kfm = new NiKFMFile;
  ASSERT_EQ(Read(*kfm, Bytes(WriteKfmText(spec))), NiKFMFile::KFM_SUCCESS);
  EXPECT_STREQ(kfm->GetModelRoot(), "FlagRoot");
  EXPECT_EQ(kfm->GetSequence(2)->m_uiAnimIndex, 1u);
  EXPECT_EQ(kfm->GetTransition(2, 1)->m_eType, NiKFMFile::MORPH);
  const NiKFMFile::Transition* chain = kfm->GetTransition(1, 3);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->m_eType, NiKFMFile::CHAIN);
  ASSERT_EQ(chain->m_aChainInfo.size(), 1u);
  EXPECT_EQ(chain->m_aChainInfo[0].m_uiSequenceID, 2u);
  EXPECT_EQ(chain->m_aChainInfo[0].m_fDuration, 0.0f);  // 2 -> 3 blends at "end"
  // An empty second text key comes back as a null string, not as an empty one.
  EXPECT_EQ(kfm->GetTransition(2, 3)->m_aTextKeyPairs[0].m_kDesKey.c_str(), nullptr);
  const NiKFMFile::LayerGroup* group = kfm->GetLayerGroup(4);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->m_aMembers.size(), 2u);
  EXPECT_EQ(group->m_aMembers[1].m_iPriority, -1);
  EXPECT_EQ(group->m_aMembers[1].m_fWeight, 1.0f);
}

// The bytes are a std::string so that a case can contain zeros.
struct BadCase {
  const char* name;
  std::string bytes;
  NiKFMFile::Result result;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
class KfmBad : public KfmFileTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(KfmBad, IsRefusedWithItsCode) {
  NiKFMFilePtr kfm = new NiKFMFile;
  EXPECT_EQ(Read(*kfm, Bytes(GetParam().bytes)), GetParam().result);
}
// The file ends with a float and an integer of four bytes each. Cutting six bytes removes the
// integer and half of the float, so the data stops in the middle of a field.
std::string Truncated() {
  const std::vector<uint8_t> all = HandWritten();
  return std::string(all.begin(), all.begin() + long(all.size() - 6));
}
// LongText announces 0xFFFF characters and then ends. It passes its length, 36 header bytes plus
// 5, because the literal contains zeros and would otherwise be cut at the first. A version newer
// than the reader knows is a bad header, whereas a binary version lacking its b is a parse error.
INSTANTIATE_TEST_SUITE_P(
    Files, KfmBad,
    ::testing::Values(
        BadCase{"NotAnActorFile", "hello\n", NiKFMFile::KFM_BAD_HEADER},
        BadCase{"TooNew", ";Zuridoze KFM File Version 2.3.0.0b\n", NiKFMFile::KFM_BAD_HEADER},
        BadCase{"BinaryVersionWithoutMark", ";Zuridoze KFM File Version 1.2.6.0\n",
                NiKFMFile::KFM_PARSE_ERROR},
        BadCase{"Truncated", Truncated(), NiKFMFile::KFM_PARSE_ERROR},
        BadCase{"LongText",
                std::string(";Zuridoze KFM File Version 2.2.0.0b\n\x01\xff\xff\x00\x00", 41),
                NiKFMFile::KFM_PARSE_ERROR},
        BadCase{"UnknownKeyword", ";Zuridoze KFM File Version 1.0.0.0\nBANANA#1#\n",
                NiKFMFile::KFM_PARSE_ERROR},
        BadCase{"ShortAnimationLine",
                ";Zuridoze KFM File Version 1.0.0.0\nANIMATION#EVENTCODE 1#\n",
                NiKFMFile::KFM_PARSE_ERROR},
        BadCase{"WrongTransitionType",
                ";Zuridoze KFM File Version 1.0.0.0\n\tTRANSITION#EVENTCODE 1#TYPE FADE#DURATION "
                "1#INTERMEDIATEANIMS 0#TEXTKEYPAIRS 0#\n",
                NiKFMFile::KFM_PARSE_ERROR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KfmFileTest, MissingFileCannotBeOpened) {
  NiKFMFilePtr kfm = new NiKFMFile;
  EXPECT_EQ(kfm->ReadFile("no\\such\\actor.kfm"), NiKFMFile::KFM_FILE_OPEN_FAILED);
}

TEST_F(KfmFileTest, EditingKeepsTheRules) {
  NiKFMFilePtr kfm = new NiKFMFile;
  // The order of the calls matters from here on: each one adds just what the previous refusal
  // lacked, first the sequences, then the transition, then the right type.
  EXPECT_EQ(kfm->SetTransition(1, 2, NiKFMFile::BLEND, 1.0f), NiKFMFile::KFM_SEQUENCE_NOT_FOUND);
  kfm->AddSequence(1, "a.kf", 0);
  kfm->AddSequence(2, "b.kf", 0);
  EXPECT_EQ(kfm->AddTextKeyPair(1, 2, "end", "start"), NiKFMFile::KFM_TRANSITION_NOT_FOUND);
  kfm->SetTransition(1, 2, NiKFMFile::MORPH, 1.0f);
  EXPECT_EQ(kfm->AddTextKeyPair(1, 2, "end", "start"), NiKFMFile::KFM_WRONG_TRANSITION_TYPE);
  kfm->SetTransition(1, 2, NiKFMFile::BLEND, 1.0f);
  // A pair with neither text is refused even on a blend.
  EXPECT_EQ(kfm->AddTextKeyPair(1, 2, NiFixedString(), NiFixedString()),
            NiKFMFile::KFM_NO_TEXT_KEYS);
  EXPECT_EQ(kfm->AddChainStep(1, 2, 1, -1.0f), NiKFMFile::KFM_WRONG_TRANSITION_TYPE);
  // The 9 given here is ignored: the pair now answers with the shared default, whose duration
  // stays 0.25.
  kfm->SetTransition(1, 2, NiKFMFile::DEFAULT_SYNC, 9.0f);
  EXPECT_EQ(kfm->GetTransition(1, 2), &kfm->GetDefaultSyncTransition());
  EXPECT_EQ(kfm->GetDefaultSyncTransition().m_fDuration, 0.25f);
  // A chain through a chain back to itself grows past 1,000 entries.
  kfm->SetTransition(1, 2, NiKFMFile::CHAIN, 1.0f);
  kfm->SetTransition(2, 1, NiKFMFile::CHAIN, 1.0f);
  EXPECT_EQ(kfm->AddChainStep(2, 1, 2, 0.0f), NiKFMFile::KFM_SUCCESS);
  EXPECT_EQ(kfm->AddChainStep(1, 2, 1, 0.0f), NiKFMFile::KFM_SUCCESS);
  EXPECT_EQ(kfm->AddChainStep(1, 2, 2, 0.0f), NiKFMFile::KFM_CHAIN_TOO_LONG);
  // The refused step is taken back out, so the chain still holds only the step added before it.
  EXPECT_EQ(kfm->GetTransition(1, 2)->m_aChainInfo.size(), 1u);
  EXPECT_EQ(kfm->AddLayerGroupMember(5, 1, 0, 1, 0, 0, 0), NiKFMFile::KFM_LAYER_GROUP_NOT_FOUND);
}

}  // namespace
