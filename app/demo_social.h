#pragma once
// The demo's social phase: the two civilians meet and talk, the first asking
// the second for an exchange every 20 frames; their turns are taken as their
// trees' social nodes would take them. Over its last frames the player runs
// past, raising the alertness, and is put back where it stood.
#include <cstdint>

// The row's first frame and its length.
void StepDemoSocial(uint32_t first, uint32_t frames);
// Exchanges begun, actions played and the alertness (x 100) the run past raised.
struct DemoSocialSummary {
  int32_t begun = 0;
  int32_t played = 0;
  int32_t alertness = 0;
};
DemoSocialSummary DemoSocialCounts();
