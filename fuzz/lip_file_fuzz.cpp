// The lip file reader over arbitrary bytes: a file the table takes keeps every
// line's samples inside its block, and playing each line reads only them.
#include <cstdint>
#include <cstring>

#include "platform/log.h"
#include "story/speech/lip_sync_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::SetLogMuted(true);
  CLipSyncTable::Reset();
  if (!CLipSyncTable::RegisterLipFile(7, data, size)) return 0;
  CLipSyncTable::ShowEvent(0, 7, true);
  const CLipSyncTable::View* v = CLipSyncTable::GetView(0);
  for (uint16_t i = 0; i < v->lineCount && i < 64; ++i) {
    const LipLineRecord& line = v->lines[i];
    for (int32_t e : {-1000, 0, 70, 333, 100000}) {
      const float value = LipSampleValue(line, v->samples + line.sampleOffset, e);
      if (!(value >= 0.0f && value <= 1.0001f)) __builtin_trap();
    }
    const uint32_t h = CLipSyncTable::StartLip(0, line.line, nullptr);
    CLipSyncTable::StopLip(h, nullptr);
  }
  CLipSyncTable::Reset();
  return 0;
}
