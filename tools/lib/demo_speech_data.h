#pragma once
// The demo's speech: the line a civilian greets the player with, in the speech playlist
// (audio\PLAYLIST\Speech.bin), the speech database's packages for the greetings in every
// voice, a lip file per greeting event naming where its line lies, and the lines' subtitles.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/demo_stream_archive.h"

class TextTableBuilder;

// The greetings the civilian's handler may choose: "GREET" and the player's clothing remarks.
constexpr int32_t kDemoGreetFirstEvent = 135;
constexpr int32_t kDemoGreetLastEvent = 144;
// The sample number every voice's greeting line carries.
constexpr uint16_t kDemoGreetSample = 1;
constexpr const char* kDemoGreetStream = "SP_Greet.rsm";
constexpr float kDemoGreetSeconds = 1.2f;

// Speech.bin's bytes and where the greeting's header lies in it.
std::vector<uint8_t> DemoSpeechPlaylist(uint32_t* greetHeaderOffset);
// "lipfile_<event>.lip" for each greeting event.
std::vector<DemoStreamItem> DemoSpeechLipFiles();
void AddDemoSpeechTexts(TextTableBuilder* table);
// Speech.bin under root/audio/PLAYLIST and SpeechDB.bin under root/Audio/CONFIG; false, with a
// log line, when they cannot be written.
bool WriteDemoSpeech(const std::string& root);
