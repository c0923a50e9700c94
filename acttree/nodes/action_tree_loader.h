#pragma once
// The action-tree archive ("Act\Act.DIR" / "Act\Act.IMG"), start-up and
// shutdown of the tree system, loading trees by name or from a streamed
// buffer, and unloading.
#include <cstdint>

#include "acttree/nodes/action_node.h"

class CDirectory;
class ActionNodeBankWithCompressedData;

constexpr int kActDirectoryCapacity = 800;
constexpr uint32_t kActPreloadBytes = 3215360;  // 0x311000
constexpr int kActPreloadCount = 68;
extern const char* const kActPreloadList[kActPreloadCount];

extern CDirectory* gActDirectory;

void InitialiseActionTrees();
void ReadActTreeDirectory();
void PreloadActionTrees();
ActionNodeBankWithCompressedData* LoadActionTreeFile(const char* path, ActionNode* parentReference);
ActionNodeBankWithCompressedData* LoadActionTreeFromBuffer(uint32_t size, const void* buffer,
                                                           ActionNode* parent);
void UnloadActionTree(const char* path);
void DeleteActionTree(ActionNode* node);
void DeleteTopTreeUnlessContains(ActionNode* node, ActionNode* keepA, ActionNode* keepB);
// Takes a streamed tree off the Global bank and frees it, given its root or a
// node inside it; the streaming slot forgets it. False for anything else (a
// preloaded tree stays: trees and props found it by path).
bool UnlinkActionTreeBank(ActionNode* bank);
void ShutdownActionTrees();
// The state reset: no archive copy, no header fill, no streamed roots.
void ResetActionTreeLoaderState();

namespace CompressedActionTree {
// Null when the tree is streamed (it arrives later) or cannot be read.
ActionNodeBankWithCompressedData* load(const char* path);
}  // namespace CompressedActionTree

// The shared work buffer's fill level used by tree headers (0 when idle).
uint32_t ActTreeHeaderFillLevel();
