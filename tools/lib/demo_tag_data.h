#pragma once
// The yard's tag spot: the tag's dictionary, the spot's tree, whose
// "Tagged" node sprays the tag and fills it in, and the spot's
// animated-model description, whose "TagLocation" socket is where the tag
// shows.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/demo_stream_archive.h"

// The tag's dictionary, as the spot's tree names it.
constexpr const char* kDemoTagName = "DemoTag";
// The spot's tree as the prop attributes name it, and the node it starts in.
constexpr const char* kDemoTagTreeFile = "/Act/Props/DemoTag.act";
constexpr const char* kDemoTagBank = "/Global/DemoTag";
// The socket's height over the spot's foot, and the seconds the spray takes.
constexpr float kDemoTagSocketHeight = 1.1f;
constexpr float kDemoTagSpraySeconds = 1.0f;
// The seconds the tag stands before its node lets it go.
constexpr float kDemoTagSeconds = 300.0f;

std::vector<DemoStreamItem> DemoTagDictionaries();
// "DemoTag.cat": the spot rests "Untagged" until "Tagged" is played on it.
std::pair<std::string, std::vector<uint8_t>> DemoTagTree();
// "models/wprops/PXTAGSML.MXD" under root; false, with a log line, when it cannot be written.
bool WriteDemoTagDescription(const std::string& root);
