#pragma once
// The demo arcade cabinet's own assets: its texture dictionary
// (TXD/Arcade/Cabinet.nft: the borders, the paddle, the drop and the starry
// back) and its manual sound bank "Cabinet" with the catch's blip. The game
// itself is the script tools/scripts/Demo_Cabinet.lua.
#include <string>

constexpr const char* kDemoCabinetBank = "Cabinet";
constexpr const char* kDemoCabinetCatchSound = "ArcadeCatch";

bool WriteDemoCabinet(const std::string& root);
