#pragma once
// The demo's darts, keep-ups and lock pictures and sounds: the reticle, the
// stuck dart's shadow and tallies (MG_Darts), the stick prompts (MG_KpUps),
// the padlock's dial, body, shackle and arrow (MG_Lock), the banks "Darts"
// and "LckPick", and the score number's text, all the demo's own.
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/demo_stream_archive.h"

class TextTableBuilder;

constexpr const char* kDemoDartsBank = "Darts";
constexpr const char* kDemoLockBank = "LckPick";

std::vector<DemoStreamItem> DemoDartsLockDictionaries();
void AddDemoDartsLockTexts(TextTableBuilder* table);
// Both banks under root/audio/xact; false, with a log line, when they cannot be written.
bool WriteDemoDartsLockBanks(const std::string& root);
// A bank of short tones, one named sound each, the demo's stand-in for a
// minigame's recorded sounds.
std::vector<uint8_t> DemoToneBank(const char* waves,
                                  const std::vector<std::pair<const char*, double>>& sounds);
