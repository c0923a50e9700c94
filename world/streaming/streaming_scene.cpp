// Stands in for scene loading and region streaming until they are built:
// the wheel, big-building and restart sweeps, the streaming dump and the IPL
// bounding-box pass record each call. Until the world's own requesters land
// (the streamed script list, the collision and IPL stores around the player),
// the start of a game asks for every archived item of the non-model kinds,
// so the reader and the converters run during the first frames.
#include "platform/call_record.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"

void CStreaming::RequestWheelModels() { plat::RecordCall("CStreaming::RequestWheelModels"); }
void CStreaming::RequestBigBuildings() { plat::RecordCall("CStreaming::RequestBigBuildings"); }
void CStreaming::RestartCleanUp() { plat::RecordCall("CStreaming::RestartCleanUp"); }
void CStreaming::DumpStreamingInfo(const char*) {
  plat::RecordCall("CStreaming::DumpStreamingInfo");
}
void CStreaming::LoadCdDirectoryIPBFiles() {
  plat::RecordCall("CStreaming::LoadCdDirectoryIPBFiles");
}

void CStreaming::RequestStartOfGameItems() {
  for (int32_t id = kStreamFirstTxd; id < kStreamIdEnd; ++id) {
    const StreamingKind kind = GetStreamingKind(id);
    // Start-up itself reads every animation group and lip-sync file; the
    // collision store asks for collision around the player.
    if (kind == StreamingKind::AnimGroup || kind == StreamingKind::LipSync ||
        kind == StreamingKind::Collision)
      continue;
    const CStreamingInfo* info = GetInfo(id);
    if (info && info->size != 0 && info->loadState == STREAMSTATE_NOTLOADED)
      RequestModel(id, STREAMFLAGS_FORCE);
  }
}
