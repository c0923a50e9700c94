#pragma once
// An ordered record of named calls. Services that stand in for subsystems not
// built yet note each call here so tests can check start-up, per-frame and
// shutdown orders.
#include <string>
#include <string_view>
#include <vector>

namespace plat {
void RecordCall(std::string_view name);
std::vector<std::string> RecordedCalls();
void ClearRecordedCalls();
// Recording is on by default; long runs may switch it off.
void SetCallRecording(bool on);
}  // namespace plat
