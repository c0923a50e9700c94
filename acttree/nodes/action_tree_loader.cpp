/*
 * Loads action trees from the Act archive or from streamed buffers, hangs them under the Global
 * bank or a parent reference, and takes them down again. InitialiseActionTrees sets up the bank,
 * the directory and the streaming handler, then preloads a fixed list from a memory copy of the
 * archive's start. A load by path goes through CompressedActionTree::load, which passes names
 * found in the reference pool to streaming and reads the others itself; streamed data comes back
 * through ConvertStreamedTree. g_state ties these paths together with the archive copy, the work
 * buffer's fill level and the root of each streamed slot.
 */
#include "acttree/nodes/action_tree_loader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "acttree/core/registry.h"
#include "acttree/core/track_memory.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "acttree/nodes/compressed_tree.h"
#include "app/core/binary_table.h"
#include "app/core/file_mgr.h"
#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "app/core/archive_dir.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "world/streaming/streaming_kinds.h"

CDirectory* gActDirectory = nullptr;

// Loaded front to back, so this is also the order in which the trees read here join Global's
// children. LoadActionTreeFile swaps the extension for ".cat" before the archive is searched.
const char* const kActPreloadList[kActPreloadCount] = {
    "Act/Globals.act",
    "Act/Missions.act",
    "Act/CameraActions.act",
    "Act/Player.act",
    "Act/PlayerAI.act",
    "Act/Anim/GS_Female_A.act",
    "Act/AI/AI.act",
    "Act/Anim/N_Striker_B.act",
    "Act/Anim/N_Striker_A.act",
    "Act/Anim/N_Ranged_A.act",
    "Act/Anim/J_Striker_A.act",
    "Act/Anim/J_Grappler_A.act",
    "Act/Anim/J_Melee_A.act",
    "Act/Anim/G_Striker_A.act",
    "Act/Anim/G_Grappler_A.act",
    "Act/Anim/G_Melee_A.act",
    "Act/Anim/P_Striker_A.act",
    "Act/Anim/P_Grappler_A.act",
    "Act/Anim/P_Striker_B.act",
    "Act/Anim/DO_Grappler_A.act",
    "Act/Anim/DO_Striker_A.act",
    "Act/Anim/Authority.act",
    "Act/Anim/LE_Orderly_A.act",
    "Act/Anim/TE_Female_A.act",
    "Act/Anim/CV_Male_A.act",
    "Act/Anim/GS_Male_A.act",
    "Act/Anim/GS_Fat_A.act",
    "Act/Anim/B_Striker_A.act",
    "Act/Anim/CV_Female_A.act",
    "Act/Anim/J_Mascot.act",
    "Act/Anim/CV_OLD.act",
    "Act/Anim/AN_RAT.act",
    "Act/AI/AI_Rat.act",
    "Act/Anim/AN_DOG.act",
    "Act/AI/AI_Dog.act",
    "Act/Anim/G_Silas.act",
    "Act/Globals/GlobalActions.act",
    "Act/Globals/SimpleLoco.act",
    "Act/HitTree.act",
    "Act/Weapons.act",
    "Act/Vehicles.act",
    "Act/WProps.act",
    "Act/Anim/Ambient.act",
    "Act/Globals/Cameras.act",
    "Act/Globals/PlayerFacial.act",
    "Act/Globals/NPCFacial.act",
    "Act/Globals/CutScene.act",
    "Act/Weapons/Basketball.act",
    "Act/Weapons/Bat.act",
    "Act/Weapons/BBGun.act",
    "Act/Weapons/Books.act",
    "Act/Weapons/FlashLight.act",
    "Act/Weapons/Gun.act",
    "Act/Weapons/KickMeSign.act",
    "Act/Weapons/JBroom.act",
    "Act/Weapons/NonWeapon.act",
    "Act/Weapons/Shields.act",
    "Act/Weapons/Slasher.act",
    "Act/Weapons/SledgeHammer.act",
    "Act/Weapons/SlingShot.act",
    "Act/Weapons/Spraycan.act",
    "Act/Weapons/SnowShovel.act",
    "Act/Weapons/Thrown.act",
    "Act/Weapons/Umbrella.act",
    "Act/Weapons/WCamera.act",
    "Act/Weapons/WFireExt.act",
    "Act/Weapons/WaterPipe.act",
    "Act/Weapons/KellanShield.act",
};

namespace {
constexpr char kActDirName[] = "Act\\Act.DIR";
constexpr char kActImgName[] = "Act\\Act.IMG";
constexpr size_t kMaxPath = 255;
constexpr size_t kMaxBaseName = 31;
constexpr uint32_t kStreamedTreeFlags = 0x17;

struct State {
  // The archive copy the preload reads from; empty otherwise.
  std::unique_ptr<uint8_t[]> actImage;
  // Bytes really read, which can be fewer than were allocated; ArchiveSource checks its bounds
  // against this.
  uint32_t actImageSize = 0;
  // Kept apart from the size so that an empty copy still counts as set: reads then fail instead of
  // falling back to a file that was never opened.
  bool actImageSet = false;

  // Bytes of the shared work buffer taken by headers of loads still in progress; the next header
  // goes in at this offset.
  uint32_t headerFill = 0;

  // The root each streamed slot loaded. Props register a node of their own
  // as the slot's bank, so removal cannot take the bank to be the tree.
  ActionNode* streamedRoots[kStreamActionTreeCount] = {};

  // Drops the archive copy and forgets the streamed roots; the trees
  // themselves go with the Global bank.
  void Reset() { *this = State{}; }
};
State g_state;

// Compares pointers without following `node`, so it can be asked about a root that may already be
// destroyed.
bool IsTopLevelTree(const ActionNode* node) {
  if (!node || !gGlobalBank) return false;
  for (int i = 0; i < gGlobalBank->GetChildCount(); ++i)
    if (gGlobalBank->GetChild(i) == node) return true;
  return false;
}

// Assembles the value byte by byte, so neither alignment nor host byte order matters: 10 01 00 00
// (hex) gives 0x110, or 272.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Reads from the preload copy when it is set, else from the open archive.
struct ArchiveSource {
  FileHandle file = nullptr;
  bool Read(uint64_t offset, void* out, uint32_t size) const {
    if (g_state.actImageSet) {
      // Subtracting instead of adding keeps the test from wrapping. With 1000 bytes held, offset
      // 990 and size 20, 20 exceeds the remaining 10 and the read is refused.
      if (offset > g_state.actImageSize || size > g_state.actImageSize - offset) return false;
      std::memcpy(out, g_state.actImage.get() + offset, size);
      return true;
    }
    if (!file || !FileSeek(file, static_cast<int64_t>(offset), 0)) return false;
    return FileRead(file, out, size) == size;
  }
};

// --- The streaming converter for the action-tree range ---------------------------------

bool ConvertStreamedTree(int32_t slot, const uint8_t* data, uint32_t size) {
  if (!data) return false;
  if (!gGlobalBank) {
    plat::Log("action tree: streamed tree %d arrived with no Global bank; dropped", slot);
    return false;
  }
  // The slot indexes streamedRoots below, so it is checked before anything is built.
  if (slot < 0 || slot >= kStreamActionTreeCount) {
    plat::Log("action tree: streamed tree slot %d out of range; dropped", slot);
    return false;
  }
  ActionNodeBankWithCompressedData* root = LoadActionTreeFromBuffer(size, data, nullptr);
  if (!root) return false;
  // The root is remembered here as well as in the streaming table, because the table's entry may
  // later be replaced by another node.
  g_state.streamedRoots[slot] = root;
  CStreaming::SetActionTreeBank(slot, root);
  return true;
}

// Prefers the root recorded at conversion. The registered bank is deleted only when no root was
// recorded, and a recorded root that has left Global is not touched.
void RemoveStreamedTree(int32_t slot) {
  auto* bank = static_cast<ActionNode*>(CStreaming::GetActionTreeBank(slot));
  CStreaming::SetActionTreeBank(slot, nullptr);
  if (slot < 0 || slot >= kStreamActionTreeCount) return;
  ActionNode* root = g_state.streamedRoots[slot];
  g_state.streamedRoots[slot] = nullptr;
  // A root something else already took down is no longer among Global's
  // children and is left alone.
  if (IsTopLevelTree(root))
    DeleteActionTree(root);
  else if (!root)
    DeleteActionTree(bank);
}

void InstallStreamedTreeHandler() {
  StreamedKindHandler h;
  h.convert = ConvertStreamedTree;
  h.remove = RemoveStreamedTree;
  SetStreamedKindHandler(StreamingKind::ActionTree, h);
}

// A shared tree, its multi-parent reference or the bank hosting it: other
// trees' references point into it without being known, so it stays.
bool HoldsSharedTree(ActionNode* node) {
  const TypeId multi = ActionNodeMultiParentReference::GetTypeId();
  if (node->IsA(multi)) return true;
  ActionNode* parent = node->GetParent(-1);
  if (parent && parent->IsA(multi)) return true;
  // Looks one level down for the host-bank case; a multi-parent reference nested deeper does not
  // count.
  for (int i = 0; i < node->GetChildCount(); ++i)
    if (ActionNode* child = node->GetChild(i); child && child->IsHeapNode() && child->IsA(multi))
      return true;
  return false;
}

void DestroyTopLevelTrees() {
  if (!gGlobalBank) return;
  SetActionTreesTearingDown(true);
  // Heap children of Global (tree roots and shared-tree hosts) go first.
  gGlobalBank->DeleteChildren();
  SetActionTreesTearingDown(false);
}
}  // namespace

uint32_t ActTreeHeaderFillLevel() { return g_state.headerFill; }

// Leaves gGlobalBank and gActDirectory alone; ShutdownActionTrees frees those.
void ResetActionTreeLoaderState() { g_state.Reset(); }

void InitialiseActionTrees() {
  {
    ScopedMemoryTag tag(MemoryTagName::kActionTree);
    gUnnamedNodeKey = ComputeNameHash("ActionNode");
    // A repeated call keeps the existing bank and the trees under it.
    if (!gGlobalBank) {
      gGlobalBank = new ActionNodeBank;
      gGlobalBank->MarkHeapNode();
      gGlobalBank->SetName(ComputeNameHash("Global"));
    }
    // Must come before the preload: CompressedActionTree::load finds nothing without the
    // directory.
    ReadActTreeDirectory();
    InitialisePathKeys();
    InstallStreamedTreeHandler();
  }
  PreloadActionTrees();
}

void ReadActTreeDirectory() {
  delete gActDirectory;
  gActDirectory = new CDirectory(kActDirectoryCapacity);
  gActDirectory->ReadDirFile(kActDirName);
}

// Copies the start of the archive into memory once, so the listed trees need no file access of
// their own. If the archive cannot be opened, the copy stays unset and each load tries to open the
// file itself.
void PreloadActionTrees() {
  FileHandle file = FileOpen(kActImgName, "rb");
  if (file) {
    FileSeek(file, 0, 2);
    const int64_t fileSize = FileTell(file);
    FileSeek(file, 0, 0);
    // Capped at kActPreloadBytes; while the copy is set, a tree lying beyond the cap fails to
    // read.
    const uint32_t bytes =
        fileSize > 0 ? static_cast<uint32_t>(std::min<int64_t>(fileSize, kActPreloadBytes)) : 0;
    {
      ScopedMemoryTag tag(MemoryTagName::kStreaming);
      g_state.actImage.reset(new uint8_t[bytes ? bytes : 1]);
    }
    g_state.actImageSize = bytes ? FileRead(file, g_state.actImage.get(), bytes) : 0;
    g_state.actImageSet = true;
    FileClose(file);
  }
  for (const char* name : kActPreloadList) {
    // Null is not always a failure: a name in the reference pool is handed to streaming and also
    // returns null, so the script service is not told about it here.
    ActionNode* tree = LoadActionTreeFile(name, nullptr);
    if (tree) svc::Script().TreeBranchLoaded(name, tree, 0);
  }
  // From here on, loads open the archive file again.
  g_state.actImage.reset();
  g_state.actImageSize = 0;
  g_state.actImageSet = false;
}

// With a parent reference the root hangs under it; without one it becomes a child of Global. A
// null return can also mean that streaming took over the request.
ActionNodeBankWithCompressedData* LoadActionTreeFile(const char* path,
                                                     ActionNode* parentReference) {
  if (!path) return nullptr;
  if (!parentReference && !gGlobalBank) {
    plat::Log("LoadActionTreeFile: '%s' has nowhere to go before the tree system starts", path);
    return nullptr;
  }
  ScopedMemoryTag tag(MemoryTagName::kNodeConditions);
  if (*path == '/') ++path;
  const size_t length = std::strlen(path);
  // The last four characters are overwritten below, so a shorter path would write before the
  // buffer, and a longer one than kMaxPath would overrun it.
  if (length < 4 || length > kMaxPath) {
    plat::Log(
        "LoadActionTreeFile: '%s' is not a path of 4 to %zu characters ending in an "
        "extension; not loaded",
        path, kMaxPath);
    return nullptr;
  }
  char copy[kMaxPath + 1];
  std::memcpy(copy, path, length + 1);
  // "Act/Player.act" has 14 characters, so characters 10 to 13 are replaced, giving
  // "Act/Player.cat". The terminator copied above stays in place.
  std::memcpy(copy + length - 4, ".cat", 4);

  if (svc::Shell().LoadingScreenUp()) {
    const char* slash = std::strrchr(path, '\\');
    char message[kMaxPath + 16];
    std::snprintf(message, sizeof(message), "Loading %s", slash ? slash + 1 : path);
    svc::Shell().ShowLoadingStep("Loading the Game", message);
  }

  ActionNodeBankWithCompressedData* root = CompressedActionTree::load(copy);
  if (root) {
    if (!parentReference && gGlobalBank) {
      gGlobalBank->AddChild(root);
      // Only a load under Global moves CurrentTreeKey; a tree loaded for a parent reference leaves
      // it as it was.
      CurrentTreeKey = GetTopTreeKey(root);
    } else if (parentReference) {
      root->SetParent(parentReference);
    }
    // Runs once the root has its parent, so references are bound with the tree already in place.
    BindFileReferences(root);
  }
  return root;
}

ActionNodeBankWithCompressedData* CompressedActionTree::load(const char* path) {
  if (!path) return nullptr;
  const char* fileName = path;
  // Both separators are handled in turn: "Act/Anim/N_Striker_B.cat" becomes "N_Striker_B.cat", and
  // the pool is then asked for "N_Striker_B".
  if (const char* s = std::strrchr(fileName, '\\')) fileName = s + 1;
  if (const char* s = std::strrchr(fileName, '/')) fileName = s + 1;
  std::string baseName(fileName, std::min(std::strlen(fileName), kMaxBaseName));
  if (const size_t dot = baseName.rfind('.'); dot != std::string::npos) baseName.resize(dot);

  const int32_t slot = ActTreeRefPoolFind(baseName.c_str());
  if (slot >= 0) {
    CStreaming::RequestModel(StreamingIdForSlot(StreamingKind::ActionTree, slot),
                             kStreamedTreeFlags);
    if (svc::Shell().LoadingScreenUp())
      svc::Shell().ShowLoadingStep("CompressedActionTree::load()",
                                   "CStreaming::LoadAllRequestedModels()");
    CStreaming::LoadAllRequestedModels(false);
    // ConvertStreamedTree hangs a streamed tree under Global itself; returning a root here would
    // make LoadActionTreeFile attach it a second time.
    return nullptr;
  }

  ArchiveSource source;
  if (!g_state.actImageSet) {
    source.file = FileOpen(kActImgName, "rb");
    if (!source.file) return nullptr;
  }
  // Closes the archive on each early return below; with the preload copy in use the handle is null
  // and nothing is closed.
  struct Closer {
    FileHandle f;
    ~Closer() {
      if (f) FileClose(f);
    }
  } closer{source.file};

  uint32_t sector = 0, sectors = 0;
  if (!gActDirectory || !gActDirectory->FindItem(fileName, &sector, &sectors)) return nullptr;
  // Widened before multiplying so that a large sector number cannot wrap in 32 bits.
  const uint64_t start = uint64_t{sector} * kArchiveSectorSize;
  const uint64_t extent = uint64_t{sectors} * kArchiveSectorSize;
  // The item starts with its total size and then its header size, both little-endian. These eight
  // bytes belong to the header and are read again with it.
  uint8_t sizes[8];
  if (!source.Read(start, sizes, sizeof(sizes))) {
    plat::Log("action tree '%s': cannot read its sizes; not loaded", fileName);
    return nullptr;
  }
  const uint32_t total = Le32(sizes);
  const uint32_t headerSize = Le32(sizes + 4);
  const uint32_t room = kSharedFileBufferSize - g_state.headerFill;
  // Requiring header <= total <= extent keeps the body size below from wrapping and both reads
  // inside the item's own sectors.
  if (headerSize < kTreeHeaderFixedSize || headerSize > total || total > extent) {
    plat::Log("action tree '%s': sizes %u/%u do not fit its %llu archive bytes; not loaded",
              fileName, headerSize, total, static_cast<unsigned long long>(extent));
    return nullptr;
  }
  if (headerSize > room) {
    plat::Log(
        "action tree '%s': header of %u bytes does not fit the %u bytes left in the work "
        "buffer; not loaded",
        fileName, headerSize, room);
    return nullptr;
  }
  // Steps to the next multiple of 16 strictly above the header size: 100 gives 96 + 16 = 112, and
  // an exact 96 gives 112 too.
  const uint32_t raise = (headerSize & ~15u) + 16;
  uint8_t* header = ClaimSharedFileBuffer() + g_state.headerFill;
  const uint32_t bodySize = total - headerSize;
  std::unique_ptr<uint8_t[]> body(new uint8_t[bodySize ? bodySize : 1]);
  if (!source.Read(start, header, headerSize) ||
      (bodySize && !source.Read(start + headerSize, body.get(), bodySize))) {
    plat::Log("action tree '%s': short read; not loaded", fileName);
    return nullptr;
  }
  // Raised while the tree is built, so a load started during the build puts its header after this
  // one instead of over it.
  g_state.headerFill = std::min<uint32_t>(g_state.headerFill + raise, kSharedFileBufferSize);
  // The archive is closed before building rather than at return; clearing the guard first prevents
  // a second close.
  closer.f = nullptr;
  if (source.file) FileClose(source.file);
  ActionNodeBankWithCompressedData* root =
      BuildCompressedTree(header, headerSize, std::move(body), bodySize);
  // Releases the header's space, so the next load may overwrite those bytes. The body was moved
  // into the builder and does not depend on this.
  g_state.headerFill = g_state.headerFill >= raise ? g_state.headerFill - raise : 0;
  return root;
}

// Builds from bytes already in memory and attaches the root as LoadActionTreeFile does, but leaves
// CurrentTreeKey unchanged.
ActionNodeBankWithCompressedData* LoadActionTreeFromBuffer(uint32_t size, const void* buffer,
                                                           ActionNode* parent) {
  if (!parent && !gGlobalBank) {
    plat::Log("LoadActionTreeFromBuffer: no Global bank to hang the tree on; not built");
    return nullptr;
  }
  ScopedMemoryTag tag(MemoryTagName::kStreamedActionTrees);
  ActionNodeBankWithCompressedData* root = BuildCompressedTreeFromBuffer(buffer, size);
  if (root) {
    if (parent)
      root->SetParent(parent);
    else if (gGlobalBank)
      gGlobalBank->AddChild(root);
    BindFileReferences(root);
  }
  return root;
}

// Deletes a whole tree, after detaching it from whichever holder it has: Global's child list or a
// reference's target.
void DeleteActionTree(ActionNode* node) {
  if (!node) return;
  if (!node->IsHeapNode()) {
    plat::Log("DeleteActionTree: the node lies inside a loaded tree; only whole trees are deleted");
    return;
  }
  if (HoldsSharedTree(node)) {
    plat::Log("DeleteActionTree: a shared tree stays while references may point into it");
    return;
  }
  // Removing the node doubles as the test for a top-level tree, and it leaves Global no pointer to
  // a destroyed child.
  const bool wasTopLevel = gGlobalBank && gGlobalBank->RemoveChild(node);
  if (!wasTopLevel) {
    ActionNode* parent = node->GetParent(-1);
    if (parent && parent->IsA(ActionNodeReference::GetTypeId())) {
      auto* ref = static_cast<ActionNodeReference*>(parent);
      // Clears the target so the reference does not keep pointing at the destroyed tree. A
      // reference that already targets something else keeps its binding.
      if (ref->GetTarget() == node) ref->BindTarget(nullptr, -1, true);
    }
  }
  DestroyNode(node);
}

void UnloadActionTree(const char* path) {
  // A path that leads to a node inside a tree is refused by DeleteActionTree, so only whole trees
  // are unloaded.
  if (ActionNode* node = FindActionNode(path, gGlobalBank)) DeleteActionTree(node);
}

// Climbs from `node` to the tree directly under Global and destroys it, unless keepA or keepB is
// met on the way. Only that chain of parents is checked, not the tree's other branches.
void DeleteTopTreeUnlessContains(ActionNode* node, ActionNode* keepA, ActionNode* keepB) {
  if (!node || !gGlobalBank) return;
  ActionNode* top = node;
  // The step limit ends the climb on a looped parent chain; the check after the loop then returns
  // without deleting.
  for (int steps = 0; top && steps < 4096; ++steps) {
    if (top == keepA || top == keepB) return;
    ActionNode* parent = top->GetParent(-1);
    if (parent == gGlobalBank) break;
    top = parent;
  }
  if (!top || top->GetParent(-1) != gGlobalBank) return;
  if (HoldsSharedTree(top)) {
    plat::Log(
        "DeleteTopTreeUnlessContains: a shared tree stays while references may point into it");
    return;
  }
  if (gGlobalBank->RemoveChild(top)) DestroyNode(top);
}

// Takes any node of a streamed tree, finds its top-level root and deletes the tree if a slot
// recorded it. Top-level trees that no slot recorded are left alone and give false.
bool UnlinkActionTreeBank(ActionNode* bank) {
  if (!bank || !gGlobalBank) return false;
  ActionNode* top = bank;
  for (int steps = 0; top && top->GetParent(-1) != gGlobalBank && steps < 4096; ++steps)
    top = top->GetParent(-1);
  if (!top || top->GetParent(-1) != gGlobalBank) return false;
  for (int32_t slot = 0; slot < kStreamActionTreeCount; ++slot) {
    if (g_state.streamedRoots[slot] != top) continue;
    // Both records are cleared before the deletion, so a later RemoveStreamedTree for this slot
    // finds nothing to delete.
    g_state.streamedRoots[slot] = nullptr;
    CStreaming::SetActionTreeBank(slot, nullptr);
    DeleteActionTree(top);
    return true;
  }
  return false;
}

// Trees go before the Global bank, because DestroyTopLevelTrees reaches them through it. The
// streamed roots are then only stale pointers and are cleared.
void ShutdownActionTrees() {
  gTrackRegistry.Clear();
  gConditionRegistry.Clear();
  DestroyTopLevelTrees();
  delete gGlobalBank;
  gGlobalBank = nullptr;
  std::fill(std::begin(g_state.streamedRoots), std::end(g_state.streamedRoots), nullptr);
  delete gActDirectory;
  gActDirectory = nullptr;
  CurrentTreeKey = -1;
  // The kept track blocks go back to the action-tree heap with the trees.
  FlushTrackMemory();
}
