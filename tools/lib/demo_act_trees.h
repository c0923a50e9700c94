#pragma once
// The demo world's action-tree archive, "Act/Act.DIR" with "Act/Act.IMG":
// a few compiled trees named from the start-up preload list.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The trees, in archive order: {archive name, file bytes}.
std::vector<std::pair<std::string, std::vector<uint8_t>>> DemoActTrees();

// Writes the archive pair under `dataRoot`. False when a file cannot be written.
bool BuildDemoActArchive(const std::string& dataRoot);
