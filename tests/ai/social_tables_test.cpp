/*
 * Reads the social tables back through their accessors and compares them with rows typed by hand:
 * emotions by mood, feelings between factions, mood shifts by action, action sets and reactions.
 * The tests share no state and need no world, as each accessor is a plain lookup on its arguments.
 * Besides the rows they pin down what happens at the edges, where an index is either held to the
 * nearest entry or answered with a neutral value.
 */
#include "ai/social/social_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace social;

// Rows typed again by hand, to be read back against the tables the code uses.
TEST(SocialTables, EmotionNumbersAndNames) {
  const char* names[] = {"Aggressive", "Annoyed",     "Unfriendly", "Dismissive", "VScared",
                         "Scared",     "Intimidated", "Friendly",   "VFriendly"};
  for (int32_t e = 0; e < kEmotionCount; ++e) EXPECT_EQ(std::string(EmotionName(e)), names[e]);
  // Nine is the first number past the last emotion, and it yields a name rather than a read beyond
  // the table.
  EXPECT_EQ(std::string(EmotionName(9)), "INVALID");
  EXPECT_EQ(kVFriendly, 8);
  EXPECT_EQ(kDismissive, 3);
}

// One aggression level across all likings. cells[0] belongs to kMoodMin, so in the row for
// aggression 0 a liking of 0 reads cells[5], which is 3, kDismissive.
struct GridRow {
  int32_t aggression;
  int8_t cells[kMoodSpan];
};
TEST(SocialTables, MoodGridRows) {
  const GridRow rows[] = {{-5, {4, 4, 4, 4, 4, 4, 4, 4, 6, 7, 8}},
                          {-2, {5, 5, 5, 6, 6, 6, 6, 7, 7, 8, 8}},
                          {0, {1, 1, 2, 2, 3, 3, 3, 7, 7, 8, 8}},
                          {3, {0, 0, 0, 0, 1, 1, 2, 3, 7, 7, 8}},
                          {5, {0, 0, 0, 0, 0, 0, 1, 2, 3, 7, 8}}};
  for (const GridRow& r : rows)
    for (int32_t l = kMoodMin; l <= kMoodMax; ++l)
      EXPECT_EQ(EmotionFromMood(r.aggression, l), r.cells[l - kMoodMin])
          << r.aggression << "," << l;
  // Moods beyond the grid read its edge.
  EXPECT_EQ(EmotionFromMood(9, -9), kAggressive);
  // The axes are held to the grid separately: aggression -9 reads the row of -5 and liking 9 its
  // last cell, 8.
  EXPECT_EQ(EmotionFromMood(-9, 9), kVFriendly);
}

struct NearestCase {
  int32_t emotion, aggression, liking, wantA, wantL;
};
// From mood (0,0) both (2,-3) and (3,-2) are two steps off on one axis and three on the other. The
// one with the lower aggression is returned, so the order of the search is part of the result.
TEST(SocialTables, NearestMoodTakesTheFirstOfEquals) {
  const NearestCase cases[] = {{kAggressive, 0, 0, 2, -3},  // (2,-3) and (3,-2) tie
                               {kFriendly, 5, -5, 1, 1},
                               {kDismissive, 0, 0, 0, 0},  // the mood's own cell
                               {kVFriendly, 0, 0, 0, 4}};
  for (const NearestCase& c : cases) {
    // 99 lies outside the grid, so an output that is not written makes the case fail.
    int32_t a = 99, l = 99;
    ASSERT_TRUE(NearestMoodOf(c.emotion, c.aggression, c.liking, &a, &l));
    EXPECT_EQ(a, c.wantA) << c.emotion;
    EXPECT_EQ(l, c.wantL) << c.emotion;
  }
  EXPECT_FALSE(NearestMoodOf(12, 0, 0, nullptr, nullptr));
}

// How one faction feels about the others, indexed by the other faction. The direction matters: row
// 1 holds aggression -3 towards 11, while row 11 holds 4 towards 1. Empty braces stand for a row
// of zeros.
struct FactionRow {
  int32_t faction;
  int8_t aggression[kSocialFactionCount];
  int8_t liking[kSocialFactionCount];
};
TEST(SocialTables, FactionRows) {
  const FactionRow rows[] = {
      {1,
       {-3, 1, -3, -2, -2, -1, 0, -1, -1, 0, 0, -3, -1, -2, 0},
       {0, 2, -3, -2, -2, -1, 1, 1, 2, 1, 1, -2, 1, 0, 0}},
      {7,
       {0, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0},
       {1, 1, 1, -1, 0, 1, 1, 2, 2, 2, 2, 1, 1, 0, 0}},
      {11,
       {-1, 4, -1, 0, 0, 0, 2, -1, -1, -1, 0, 0, 1, 1, 0},
       {-1, -1, 1, 0, 0, 0, -1, 0, -1, 0, 0, 0, -1, 0, 0}},
      {13, {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
      {14, {}, {}},
  };
  for (const FactionRow& r : rows)
    for (int32_t t = 0; t < kSocialFactionCount; ++t) {
      EXPECT_EQ(FactionAggression(r.faction, t), r.aggression[t]) << r.faction << "," << t;
      EXPECT_EQ(FactionLiking(r.faction, t), r.liking[t]) << r.faction << "," << t;
    }
  // A faction outside the table on either side counts as neutral: -1 lies below the first, and 15
  // is one past the last.
  EXPECT_EQ(FactionAggression(-1, 0), 0);
  EXPECT_EQ(FactionLiking(0, 15), 0);
}

// Entry n - 1 is the shift when the action is done for the nth time, so a second AngryShove adds 2
// to aggression and takes 3 from liking.
struct ShiftRow {
  int32_t action;
  const char* name;
  int8_t aggression[5];
  int8_t liking[5];
};
TEST(SocialTables, ActionNumbersAndShifts) {
  const ShiftRow rows[] = {{0, "AngryShove", {1, 2, 3, 3, 4}, {-2, -3, -3, -3, -3}},
                           {6, "HumiliateAttack", {1, 2, 3, 4, 5}, {-2, -3, -3, -3, -3}},
                           {10, "ReactCower", {-1, -1, -1, -1, -1}, {1, 1, 0, 0, 0}},
                           {15, "Praise", {0, 0, 0, 0, 0}, {2, 2, 1, 1, 1}},
                           {20, "Tattle", {1, 1, 2, 2, 3}, {-1, -1, -2, -2, -3}},
                           {22, "Apology", {-1, -2, -2, -2, -2}, {1, 2, 2, 2, 2}},
                           {24, "WantGift", {}, {}},
                           {25, "None", {}, {}}};
  for (const ShiftRow& r : rows) {
    EXPECT_EQ(std::string(SocialActionName(r.action)), r.name);
    for (int32_t n = 1; n <= 5; ++n) {
      EXPECT_EQ(AggressionShift(r.action, n), r.aggression[n - 1]) << r.name << n;
      EXPECT_EQ(LikingShift(r.action, n), r.liking[n - 1]) << r.name << n;
    }
    // Seven times counts as five.
    EXPECT_EQ(AggressionShift(r.action, 7), r.aggression[4]);
    // Counting starts at one, so a count of zero shifts nothing; it must not be taken for the
    // first entry.
    EXPECT_EQ(AggressionShift(r.action, 0), 0);
  }
}

// The sets overlap and do not cover every action: kBringItOn is both hostile and rude, while kFlee
// and kNoAction belong to none of the four.
TEST(SocialTables, ActionSets) {
  struct SetCase {
    int32_t action;
    bool hostile, rude, physical, mild;
  };
  const SetCase cases[] = {
      {kAngryShove, true, false, true, false},      {kBringItOn, true, true, false, false},
      {kInsultLevel3, true, true, false, false},    {kLaugh, false, true, false, true},
      {kDismissArmShrug, false, true, false, true}, {kLostTemper, true, false, true, false},
      {kWantGift, false, false, false, true},       {kFlee, false, false, false, false},
      {kNoAction, false, false, false, false}};
  for (const SetCase& c : cases) {
    EXPECT_EQ(IsHostileAction(c.action), c.hostile) << c.action;
    EXPECT_EQ(IsRudeAction(c.action), c.rude) << c.action;
    EXPECT_EQ(IsPhysicalAction(c.action), c.physical) << c.action;
    EXPECT_EQ(IsMildAction(c.action), c.mild) << c.action;
  }
  // Indexed by faction: faction 1 has the highest threshold, 7, and the last one has 0.
  const int8_t tempers[] = {3, 7, 3, 3, 3, 4, 5, 3, 3, 3, 3, 3, 4, 3, 0};
  for (int32_t f = 0; f < kSocialFactionCount; ++f) EXPECT_EQ(TemperThreshold(f), tempers[f]);
}

struct ReactionRow {
  int32_t table, emotion;
  int8_t actions[kReactionColumns];
};
TEST(SocialTables, ReactionRows) {
  const ReactionRow rows[] = {{0, 2, {1, 1, 7, 7, 7, 7, 7, 9, 9, 9}},
                              {0, 8, {16, 16, 16, 16, 15, 15, 15, 15, 15, 15}},
                              {1, 3, {1, 1, 7, 7, 7, 9, 9, 9, 3, 3}},
                              {1, 5, {10, 11, 11, 11, 11, 11, 11, 13, 13, 13}},
                              {2, 4, {11, 11, 11, 11, 11, 11, 11, 11, 13, 13}},
                              {2, 7, {13, 13, 13, 13, 13, 3, 3, 3, 3, 3}}};
  for (const ReactionRow& r : rows)
    for (int32_t c = 0; c < kReactionColumns; ++c)
      EXPECT_EQ(ReactionAction(r.table, r.emotion, c), r.actions[c]) << r.table << r.emotion << c;
  // Table 3 and emotion 9 are each one past the end, and both give kNoAction.
  EXPECT_EQ(ReactionAction(3, 0, 0), kNoAction);
  EXPECT_EQ(ReactionAction(0, 9, 0), kNoAction);
}

TEST(SocialTables, ColumnDraws) {
  struct DrawCase {
    int32_t lower, upper, r, want;
  };
  // The draw r runs from 0 to 32767. Between 2 and 9, 16384 is about half way: 2 + 3.5 = 5.5, cut
  // to 5. The very top of the range lands one below upper, so 9,9 gives 8. The result is held to
  // columns 0 to 9, which turns 0,0 at the top into 0 and 0,100 into 9.
  const DrawCase cases[] = {{9, 9, 0, 9}, {9, 9, 32766, 9}, {9, 9, 32767, 8}, {0, 0, 32767, 0},
                            {0, 9, 0, 0}, {0, 9, 32767, 8}, {2, 9, 16384, 5}, {0, 100, 32767, 9}};
  for (const DrawCase& c : cases)
    EXPECT_EQ(ReactionColumn(c.lower, c.upper, c.r), c.want)
        << c.lower << "," << c.upper << "," << c.r;
}

}  // namespace
