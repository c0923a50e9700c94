#pragma once
// The demo's conversation phase: the first civilian steps up beside the
// player and the two talk through the demo's dialog tree, filmed by the
// conversation camera, the leader's mouth following its lip playback; the
// conversation is ended on the phase's last frame if it still runs.
#include <cstdint>

// The demo conversation's tree file, node and the lip event its lines speak.
constexpr const char* kDemoDialogTree = "Act/dialog.act";
constexpr const char* kDemoDialogNode = "/Global/Dialog/DemoChat";
constexpr const char* kDemoDialogEvent = "lipfile_000";

void StepDemoConversation();
// Lines spoken and the widest mouth opening, kept for the summary.
struct DemoConversationSummary {
  int32_t lines = 0;
  float lipPeak = 0.0f;
};
DemoConversationSummary DemoConversationCounts();
void ResetDemoConversationState();
