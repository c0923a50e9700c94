#pragma once
// Tracks made by their registered names, and a table row of a kind's record
// size and defaults.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acttree/core/registry.h"
#include "acttree/core/track.h"
#include "acttree/registered_kinds.h"
#include "app/core/name_hash.h"

template <class T>
std::unique_ptr<T> MadeTrack(const char* name) {
  gTrackRegistry.Clear();
  RegisterTrackTypes();
  TrackOrCondition* made = gTrackRegistry.CreateTrack(ComputeNameHash(name));
  gTrackRegistry.Clear();
  auto* t = dynamic_cast<T*>(made);
  if (!t) delete made;
  return std::unique_ptr<T>(t);
}

struct TrackRecordCase {
  const char* name;
  uint32_t size;
  std::vector<std::pair<uint32_t, float>> floats;
  std::vector<std::pair<uint32_t, int32_t>> words;
};

inline std::string TrackRecordName(const ::testing::TestParamInfo<TrackRecordCase>& i) {
  return i.param.name;
}

// Made by name, at its size, keep-node-alive off, with the row's defaults.
inline void ExpectTrackRecord(const TrackRecordCase& c) {
  auto t = MadeTrack<Track>(c.name);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), c.size);
  EXPECT_EQ(t->Image().Get<uint8_t>(kTrackKeepAliveOffset), 0);
  EXPECT_FLOAT_EQ(t->EndTime(), -1.0f);
  for (const auto& [offset, v] : c.floats)
    EXPECT_FLOAT_EQ(t->Image().Get<float>(offset), v) << offset;
  for (const auto& [offset, v] : c.words) EXPECT_EQ(t->Image().Get<int32_t>(offset), v) << offset;
}
