#pragma once
// The carnival stalls' and the lawn mowing's streamed dictionaries in the
// demo archive: the baseball icon, the ball toss's and the gallery's inline
// pictures, and the lawn's grass and flowers, all the demo's own; and the
// lawn's sound bank "LwnMwr".
#include <string>
#include <vector>

#include "tools/lib/demo_stream_archive.h"

std::vector<DemoStreamItem> DemoFairgroundDictionaries();

constexpr const char* kDemoLawnBank = "LwnMwr";
// The lawn's bank under root/audio/xact; false, with a log line, when it cannot be written.
bool WriteDemoLawnBank(const std::string& root);
