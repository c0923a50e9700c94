#include "world/region/world_provider.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

bool WorldProvider::ModelStreamState(int32_t model, int32_t* state) {
  const CStreamingInfo* info = CStreaming::GetInfo(model);
  if (!info) return false;
  if (state) *state = info->loadState;
  return true;
}

bool WorldProvider::ModelLoading(int32_t model) {
  const CStreamingInfo* info = CStreaming::GetInfo(model);
  return info && info->loadState == STREAMSTATE_READING;
}

// A model streaming has no record of can never arrive: it counts as on its
// way, so nothing asks for it again each frame.
bool WorldProvider::IsModelLoadedOrRequested(int32_t model) {
  const CStreamingInfo* info = CStreaming::GetInfo(model);
  return !info || info->loadState != STREAMSTATE_NOTLOADED;
}

void WorldProvider::RequestModel(int32_t model) {
  if (CStreaming::GetInfo(model)) CStreaming::RequestModel(model, 0);
}

// The read-error channel's retry count: the input test refuses the player's
// input from 3,000 on, when the read has stalled.
int32_t WorldProvider::StreamingReadRecordValue() {
  const int32_t channel = GetStreamingReadErrorChannel();
  if (channel < 0 || channel > 1) return -1;
  return GetStreamingChannelRetryCount(channel);
}
