#pragma once
// An ordered record of named calls. Services that stand in for subsystems not
// built yet note each call here so tests can check start-up, per-frame and
// shutdown orders. Thread-safe; the order is the order of the calls.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
void RecordCall(std::string_view name);
// The recorded names, oldest first. Only the latest million are kept.
std::vector<std::string> RecordedCalls();
void ClearRecordedCalls();
// Every call since the last clear, however many were kept: the count and a
// running 64-bit hash of the names in order.
uint64_t RecordedCallCount();
uint64_t RecordedCallsHash();
// Recording is on by default; long runs may switch it off.
void SetCallRecording(bool on);
// Names are kept by default, for tests to read. The program's own run keeps
// only the count and the hash, so a call costs the same at any point of a run.
void SetCallNamesKept(bool on);
}  // namespace plat
