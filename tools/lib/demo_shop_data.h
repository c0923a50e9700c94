#pragma once
// The clothing store's screen dictionary: the four button pictures the store's
// screen draws while it is open.
#include <vector>

#include "tools/lib/demo_stream_archive.h"

std::vector<DemoStreamItem> DemoShopDictionaries();
