#include "platform/call_record.h"

#include <mutex>

namespace plat {
namespace {
std::mutex g_mutex;
std::vector<std::string> g_calls;
bool g_on = true;
}  // namespace

void RecordCall(std::string_view name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_on) g_calls.emplace_back(name);
}

std::vector<std::string> RecordedCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_calls;
}

void ClearRecordedCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_calls.clear();
}

void SetCallRecording(bool on) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_on = on;
}
}  // namespace plat
