#pragma once
// Between the command layer and its bank and cue objects, and for tests.
#include <cstdint>

#include "audio/xact/qmxact_objects.h"
#include "platform/sound_engine.h"

void QMXact_AcquireEngineCue(plat::sound::Cue* cue);
// Destroys the engine cue at count 0, with the releasing-cue marker set.
void QMXact_ReleaseEngineCue(plat::sound::Cue* cue);
void QMXact_AcquireEngineSoundBank(plat::sound::SoundBank* bank);
void QMXact_ReleaseEngineSoundBank(plat::sound::SoundBank* bank);
void QMXact_AcquireEngineWaveBank(plat::sound::WaveBank* bank);
void QMXact_ReleaseEngineWaveBank(plat::sound::WaveBank* bank);
// Takes the cue out of the cue map and erases its status record.
void QMXact_ForgetCue(QMXact_Cue* cue);
// The reverb send factor of the current type while reverb is available and
// enabled, else 0.
float QMXact_ReverbSendFactor();
void QMXact_CountCuePlayed();

QMXact_Cue* QMXact_FindCue(int32_t id);
QMXact_SoundBank* QMXact_FindSoundBank(int32_t id);
plat::sound::Engine* QMXact_Engine();
// Nothing in the layer makes reverb available; tests may.
void QMXact_SetReverbAvailable(bool available);
bool QMXact_IsReverbEnabled();
int32_t QMXact_GetReverbType();
