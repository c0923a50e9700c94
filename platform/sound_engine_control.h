#pragma once
// Test controls of the sound engine: the loopback output that renders to
// memory, and what the recording back end keeps.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound_engine.h"

namespace plat::sound {

// Engines made from now on render through an OpenAL loopback device of 2 or
// 6 channels at the rate given. False when OpenAL offers no loopback.
bool UseLoopbackOutput(int channels, int rate);
// Back to the recording back end for engines made from now on.
void UseRecordingOutput();
// Renders `frames` interleaved float frames of a loopback engine; false for
// an engine of another output.
bool RenderLoopback(Engine* engine, float* out, uint32_t frames);

// A live cue as the engine keeps it.
struct CueRecord {
  std::string name;
  uint32_t state = 0;
  float volumeDb = 0.0f;
  float semitones = 0.0f;
  uint32_t destinations = 0;
  float levels[kMaxMatrixDestinations] = {};  // source 0 of each destination
  double position = 0.0;                      // frames into the current pass
  uint32_t pass = 0;
  float send = 0.0f;  // the send as a fraction of the dry levels
};
std::vector<CueRecord> LiveCues(Engine* engine);
// Cues that started playing, over the engine's life.
uint64_t CuesStarted(Engine* engine);
// Bytes the streamed wave banks have read from their files, over the program's life.
uint64_t StreamedBytesRead();
// The output's channel count; 0 without one.
int OutputChannels(Engine* engine);
// The reverb preset the engine was last given (-1 before any).
int32_t ReverbPreset(Engine* engine);
// The output makes the cues' sends heard as a room.
bool OutputHasReverb(Engine* engine);
// The name of the output the engine plays through.
std::string OutputName(Engine* engine);
// Destroys a cue as the engine would of its own accord (its notice is sent).
void DestroyCueFromEngine(Engine* engine, Cue* cue);

}  // namespace plat::sound
