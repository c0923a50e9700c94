#pragma once
// The yard's notice board, read up close: its card dictionary, the texts the
// card shows, and the board's animated-model description, whose "Sign"
// socket is where the card starts its flight.
#include <string>
#include <vector>

#include "tools/lib/demo_stream_archive.h"

class TextTableBuilder;

// The card's dictionary, as the board's texture is named to the notice board.
constexpr const char* kDemoBoardCard = "DemoBoard";
// The board's one message.
constexpr const char* kDemoBoardMessage = "DEMO_BB_01";
// The socket's height over the board's foot: the middle of its face.
constexpr float kDemoSignSocketHeight = 1.5f;

std::vector<DemoStreamItem> DemoSignDictionaries();
void AddDemoSignTexts(TextTableBuilder* table);
// "models/wprops/PX2DSIGN.MXD" under root; false, with a log line, when it cannot be written.
bool WriteDemoSignDescription(const std::string& root);
