#include "render/objects/txd_store.h"

#include <cctype>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/call_record.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "render/objects/txd_store_state.h"

std::map<std::string, std::vector<RwTexture>> g_txdDictionaryFiles;

std::string FoldTxdFileName(const char* name) {
  std::string out = name ? name : "";
  for (char& c : out) {
    if (c == '\\') c = '/';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

namespace {
struct TxdSlot {
  std::string name;
  bool used = false;
  int refs = 0;
  std::shared_ptr<RwTexDictionary> dictionary;
};
struct State {
  std::vector<TxdSlot> slots;
  // Lower-cased name -> its used slot, kept beside the slots so a look-up
  // does not walk them; and how many slots are free for reuse.
  std::unordered_map<std::string, int> slotByName;
  size_t unusedSlots = 0;
  int currentTxd = -1;

  void Reset() {
    *this = State{};
    g_txdDictionaryFiles.clear();
  }
};
State g_state;

std::string LowerName(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool EqualNoCase(const std::string& a, const char* b) {
  if (!b) return false;
  const size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

TxdSlot* SlotAt(int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= g_state.slots.size() || !g_state.slots[slot].used)
    return nullptr;
  return &g_state.slots[slot];
}
}  // namespace

int CTxdStore::FindSlot(const char* name, int) {
  if (!name) return -1;
  const auto it = g_state.slotByName.find(LowerName(name));
  if (it != g_state.slotByName.end()) return it->second;
  return -1;
}

int CTxdStore::FindOrAddSlot(const char* name) {
  plat::RecordCall("CTxdStore::FindOrAddSlot");
  const std::string n = name ? name : "";
  const int found = FindSlot(n.c_str());
  if (found >= 0) return found;
  for (size_t i = 0; g_state.unusedSlots > 0 && i < g_state.slots.size(); ++i) {
    if (!g_state.slots[i].used) {
      g_state.slots[i] = TxdSlot{n, true, 0, nullptr};
      --g_state.unusedSlots;
      g_state.slotByName.emplace(LowerName(n), static_cast<int>(i));
      return static_cast<int>(i);
    }
  }
  g_state.slots.push_back(TxdSlot{n, true, 0, nullptr});
  g_state.slotByName.emplace(LowerName(n), static_cast<int>(g_state.slots.size() - 1));
  return static_cast<int>(g_state.slots.size() - 1);
}

void CTxdStore::AddSlotRef(int slot) {
  plat::RecordCall("CTxdStore::AddSlotRef");
  TxdSlot* s = SlotAt(slot);
  if (!s) {
    plat::Log("CTxdStore::AddSlotRef: no slot %d", slot);
    return;
  }
  ++s->refs;
}

void CTxdStore::ReleaseSlotRef(int slot) {
  plat::RecordCall("CTxdStore::ReleaseSlotRef");
  TxdSlot* s = SlotAt(slot);
  if (!s) {
    plat::Log("CTxdStore::ReleaseSlotRef: no slot %d", slot);
    return;
  }
  if (s->refs <= 0) {
    plat::Log("CTxdStore::ReleaseSlotRef: slot %d has no references; refused", slot);
    return;
  }
  --s->refs;
}

int CTxdStore::GetNumRefs(int slot) {
  const TxdSlot* s = SlotAt(slot);
  return s ? s->refs : -1;
}

bool CTxdStore::LoadSlotFile(int slot, const char* file) {
  plat::RecordCall("CTxdStore::LoadSlotFile");
  TxdSlot* s = SlotAt(slot);
  if (!s || !file) return false;
  auto dictionary = std::make_shared<RwTexDictionary>();
  dictionary->file = file;
  const auto known = g_txdDictionaryFiles.find(FoldTxdFileName(file));
  if (known != g_txdDictionaryFiles.end()) {
    for (const RwTexture& t : known->second)
      dictionary->textures.push_back(std::make_shared<RwTexture>(t));
  } else if (!plat::ResolveDataPath(file).has_value()) {
    plat::Log("texture dictionary '%s' not found", file);
    return false;
  }
  s->dictionary = std::move(dictionary);
  return true;
}

RwTexDictionary* CTxdStore::GetDictionary(int slot) {
  TxdSlot* s = SlotAt(slot);
  return s ? s->dictionary.get() : nullptr;
}

RwTexDictionary* CTxdStore::GetCurrent() { return GetDictionary(g_state.currentTxd); }
int CTxdStore::GetCurrentSlot() { return g_state.currentTxd; }

std::shared_ptr<RwTexture> RwFindTextureInPalette(const RwTexDictionary* dictionary,
                                                  const char* name) {
  if (!dictionary || !name) return nullptr;
  for (const auto& t : dictionary->textures)
    if (t && EqualNoCase(t->name, name)) return t;
  return nullptr;
}

void CTxdStore::MakeCurrent(int slot) {
  plat::RecordCall("CTxdStore::MakeCurrent");
  g_state.currentTxd = SlotAt(slot) ? slot : -1;
}
void CTxdStore::DeleteSlot(int slot) {
  plat::RecordCall("CTxdStore::DeleteSlot");
  if (TxdSlot* s = SlotAt(slot)) {
    g_state.slotByName.erase(LowerName(s->name));
    *s = TxdSlot{};
    ++g_state.unusedSlots;
  }
  if (g_state.currentTxd == slot) g_state.currentTxd = -1;
}
void CTxdStore::UnloadSlot(int slot) {
  plat::RecordCall("CTxdStore::UnloadSlot");
  if (TxdSlot* s = SlotAt(slot)) {
    s->dictionary.reset();
    s->refs = 0;
  }
}
void CreateEmptyDictionary(int) { plat::RecordCall("CreateEmptyDictionary"); }
void CreateTxdStore() { plat::RecordCall("CreateTxdStore"); }
void ReleaseTxdStore() { plat::RecordCall("ReleaseTxdStore"); }
void ReleaseTxdNameTable() { plat::RecordCall("ReleaseTxdNameTable"); }
void TidyTxdStore() { plat::RecordCall("TidyTxdStore"); }
void ReleaseAllTxdSlots() { plat::RecordCall("ReleaseAllTxdSlots"); }

void ResetTxdStoreState() { g_state.Reset(); }
