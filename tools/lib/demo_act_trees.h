#pragma once
// The demo world's action-tree archive, "Act/Act.DIR" with "Act/Act.IMG":
// a few compiled trees named from the start-up preload list.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The trees, in archive order: {archive name, file bytes}.
std::vector<std::pair<std::string, std::vector<uint8_t>>> DemoActTrees();

// The camera tree "/Global/Camera/CameraActions": a pending request for a
// slot carries itself out at once.
std::vector<uint8_t> CameraActionsTree();

// The two default prop trees the streaming archive carries, {item name,
// bytes}: "StandardDamage" for damageable props and "Door" with the door
// branches every door's model shares.
std::vector<std::pair<std::string, std::vector<uint8_t>>> DemoPropTrees();

// Writes the archive pair under `dataRoot`. False when a file cannot be written.
bool BuildDemoActArchive(const std::string& dataRoot);
