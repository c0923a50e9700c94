#pragma once
// The sound engine's own bank layouts (little-endian), read by the engine
// and written by tools/lib/sound_bank_writer.
//
// Wave bank: "ZWB1"; name (32 bytes, zero-terminated); wave count (uint32);
// then per wave 16 bytes: data offset from the bank's start (uint32, even),
// frame count (uint32), frames per second (uint32, 1,000..192,000), format
// (uint32, 1 = mono 16-bit); the samples lie anywhere inside the bank.
//
// Sound bank: "ZSB1"; the name of its wave bank (32 bytes); cue count
// (uint32); then per cue 84 bytes: name (80 bytes, zero-terminated), wave
// index (uint16), loop count (uint8: 0 once, 255 forever), one spare byte.
#include <cstdint>

namespace plat::sound {
constexpr char kWaveBankMagic[4] = {'Z', 'W', 'B', '1'};
constexpr char kSoundBankMagic[4] = {'Z', 'S', 'B', '1'};
constexpr uint32_t kBankHeaderSize = 40;
constexpr uint32_t kBankNameOffset = 4;
constexpr uint32_t kBankCountOffset = 36;
constexpr uint32_t kWaveEntrySize = 16;
constexpr uint32_t kCueEntrySize = 84;
constexpr uint32_t kCueWaveIndexOffset = 80;
constexpr uint32_t kCueLoopCountOffset = 82;
constexpr uint32_t kWaveFormatMono16 = 1;
constexpr uint32_t kMinWaveRate = 1000;
constexpr uint32_t kMaxWaveRate = 192000;
}  // namespace plat::sound
