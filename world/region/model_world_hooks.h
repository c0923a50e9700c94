#pragma once
// Fills what the placement loaders and entities ask of model records:
// occlusion volumes and prop-anim sockets.
void InstallModelWorldHooks();
