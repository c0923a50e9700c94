#pragma once
// What tests read from a recording device: its frames' calls as text (one
// line per call, the same bytes on every run) and its call counts; and the
// switch that leaves the text out for a long run. Loss and
// out-of-memory are armed through platform/faults.h (kGpuDeviceLost,
// kGpuOutOfMemory). Null or another back end's device gives empty answers.
#include <cstdint>
#include <string>

#include "platform/gpu.h"

namespace plat::gpu::record {

// The calls since the last present, and those of the last presented frame.
std::string CurrentFrame(const Device& device);
std::string LastFrame(const Device& device);
// Calls of one name ("DrawPrimitive") since creation, and of every name.
uint64_t CallCount(const Device& device, const std::string& call);
uint64_t TotalCalls(const Device& device);
// A running hash of every call since creation, the same whether the device
// writes text or not.
uint64_t CallsHash(const Device& device);
// Calls the device refused after its checks (each recorded as "<call>
// invalid"); they count under no call's name.
uint64_t RefusedCalls(const Device& device);

}  // namespace plat::gpu::record

namespace plat::gpu {
// Whether recording devices made from now on write each call as text (on by
// default, for tests and dumps). Off, their frame texts stay empty and a call
// costs a count and a hash: a long run spends nothing on text nobody reads.
void SetCallTextKept(bool on);
}  // namespace plat::gpu
