// The speech events scripts name, and what no script can name.
#include "audio/speech/speech_event_names.h"

#include <gtest/gtest.h>

#include <cstring>

#include "audio/audio_provider.h"
#include "audio/speech/speech_events.h"
#include "audio/speech/speech_lib.h"

namespace {

// Sends each name through the free function and through the provider, which must agree. The whole
// name has to match: BUMP_RUD is one letter short and "BUMP_RUDE " has a trailing space, so both
// give -1, as do the empty and null names.
TEST(SpeechEventNamesTest, NamesFindTheirEventsWithoutCase) {
  struct Case {
    const char* name;
    int32_t event;
  } cases[] = {
      {"ALLY_ABOUT_TO_LEAVE", 0},
      {"ally_chatter", speech_event::kAllyChatter},
      {"Bump_Rude_Jock", speech_event::kBumpRudeJock},
      {"CARNIE_FUNHOUSE_ATTRACT", speech_event::kCarnivalFirst},
      {"YEARBOOK", kSpeechEvents - 1},
      {"NUM_SPEECH_EVENTS", -1},
      {"num_speech_events", -1},
      {"BUMP_RUD", -1},
      {"BUMP_RUDE ", -1},
      {"", -1},
      {nullptr, -1},
  };
  AudioProvider audio;
  for (const Case& c : cases) {
    EXPECT_EQ(SpeechEventNumberOf(c.name), c.event) << (c.name ? c.name : "(null)");
    EXPECT_EQ(audio.SpeechEventNumber(c.name), c.event) << (c.name ? c.name : "(null)");
  }
}

// Every known name leads back to its own place, and the places are in the
// table's alphabetical order.
TEST(SpeechEventNamesTest, EachNameIsAtItsOwnPlaceInOrder) {
  const char* previous = nullptr;
  int named = 0;
  // Runs two places past either end, where the name must be null.
  for (int32_t e = -2; e < kSpeechEvents + 2; ++e) {
    const char* name = SpeechEventName(e);
    if (e < 0 || e >= kSpeechEvents) {
      EXPECT_EQ(name, nullptr) << e;
      continue;
    }
    // An event may have no name, so the order is checked against the last named event and not the
    // direct neighbour.
    if (!name) continue;
    ++named;
    EXPECT_EQ(SpeechEventNumberOf(name), e) << name;
    if (previous) EXPECT_LT(std::strcmp(previous, name), 0) << previous << " " << name;
    previous = name;
  }
  // Keeps a nearly empty table from passing the loop with hardly a comparison made.
  EXPECT_GT(named, 100);
}

}  // namespace
