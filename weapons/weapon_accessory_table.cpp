/*
 * Reads pairs of ped and prop into a fixed table and hangs the props on peds. The order is
 * loading, then MatchLookupToIndex, which turns the stored names into model indices, then
 * AttachAccessoriesToPed for each ped; a pair not yet matched has pedModel -1 and is passed over.
 * Names live as indices in the shared AccessorySocketNames table, whose room can refuse a block
 * before the hundred pairs are used up. AttachAccessory builds a prop and hands it to the ped's
 * container, and DropAccessory ends a prop's life. The pairs, their count and the hung counter are
 * shared by all of these until Clear.
 */
#include "weapons/weapon_accessory_table.h"

#include <cstring>

#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/file_mgr.h"
#include "app/core/name_hash.h"
#include "app/core/random_generator.h"
#include "app/core/text_archive.h"
#include "platform/log.h"
#include "services/gameplay_service.h"
#include "services/world_service.h"
#include "weapons/weapon.h"
#include "weapons/weapon_accessory_container.h"
#include "weapons/weapon_effects.h"
#include "world/entities/accessories.h"
#include "world/models/model_info.h"

namespace {

constexpr int32_t kWinterSeason = 2;
constexpr uint32_t kNameLength = 16;

WeaponAccessoryPedPair g_pairs[WeaponAccessoryManager::kCapacity];
int32_t g_count = 0;
int32_t g_hung = 0;

// The name's index in the shared table, or -1 when the table has no room for
// it. A full table is not asked to add: it would log each name it refuses.
int32_t NameIndex(Archive& archive, const char* key) {
  char text[kNameLength + 1] = {};
  archive.ReadString(text, sizeof text, key);  // missing: the empty name
  // A name already in the table is reused, so only new names take up room and a full table still
  // accepts blocks made of known names.
  const int32_t count = AccessorySocketNames::GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const char* name = AccessorySocketNames::GetName(i);
    if (name && std::strcmp(name, text) == 0) return i;
  }
  if (count >= kAccessorySocketNameCapacity) return -1;
  return AccessorySocketNames::AddName(text);
}

class WeaponAccessoryPedPairLoader : public IArchivable {
 public:
  explicit WeaponAccessoryPedPairLoader(WeaponAccessoryPedPair* pair) : pair_(pair) {}
  void Load(Archive& archive) override {
    // A braced list is evaluated left to right, so new names enter the shared table in the order
    // written here.
    const int32_t names[4] = {NameIndex(archive, "Ped"), NameIndex(archive, "Weapon"),
                              NameIndex(archive, "SocketOnPed"),
                              NameIndex(archive, "SocketOnWeapon")};
    // One missing index fails the whole block. All four are then stored as 0, because -1 would
    // turn into 65535 in a uint16_t, and the caller discards the pair.
    for (int32_t n : names) fits_ = fits_ && n >= 0;
    pair_->pedName = static_cast<uint16_t>(fits_ ? names[0] : 0);
    pair_->propName = static_cast<uint16_t>(fits_ ? names[1] : 0);
    pair_->socketOnPed = static_cast<uint16_t>(fits_ ? names[2] : 0);
    pair_->socketOnProp = static_cast<uint16_t>(fits_ ? names[3] : 0);
    // A block without a chance never attaches; without the flag it is not
    // winter-only.
    int32_t probability = 0;
    if (!archive.ReadInt(&probability, "Probablility"))
      plat::Log("acswpn: a WeaponPedPair without Probablility; it never attaches");
    // Narrowed to a byte: a value of 300 would be kept as 44.
    pair_->probability = static_cast<uint8_t>(probability);
    bool winterOnly = false;
    if (!archive.ReadBool(&winterOnly, "WinterOnly"))
      plat::Log("acswpn: a WeaponPedPair without WinterOnly; it is not winter-only");
    pair_->flags = winterOnly ? 1 : 0;
  }
  void Save(Archive&) override {}
  // False when a name found the shared name table full.
  bool Fits() const { return fits_; }

 private:
  WeaponAccessoryPedPair* pair_;
  bool fits_ = true;
};

// Stays -1 when there is no model or the name index has no text.
int32_t SocketIndex(const AM_RenObj* model, uint16_t name) {
  const char* text = AccessorySocketNames::GetName(name);
  int32_t index = -1;
  if (model && text) FindModelSocket(model->model, ComputeNameHash(text), &index);
  return index;
}

}  // namespace

// Pairs are appended to those already loaded; only Clear empties the table.
void WeaponAccessoryManager::LoadFromArchive(Archive& archive) {
  // A block whose names find no room would read another block's names.
  int32_t unnamed = 0;
  for (;;) {
    if (g_count >= kCapacity) {
      // Passing no loader reads nothing into the table: the call only tells whether there is a
      // further block worth a log line.
      if (archive.LoadObject(nullptr, "WeaponPedPair"))
        plat::Log("acswpn: more than %d WeaponPedPair blocks; the rest are ignored", kCapacity);
      break;
    }
    WeaponAccessoryPedPair pair;
    WeaponAccessoryPedPairLoader loader(&pair);
    if (!archive.LoadObject(&loader, "WeaponPedPair")) break;
    // A refused block does not end the loop, since a later one may use only names the table
    // already has.
    if (loader.Fits())
      g_pairs[g_count++] = pair;
    else
      ++unnamed;
  }
  if (unnamed > 0)
    plat::Log(
        "acswpn: %d WeaponPedPair blocks ignored: their names pass the %d the name table holds",
        unnamed, kAccessorySocketNameCapacity);
}

void WeaponAccessoryManager::LoadWeaponAccessoryFile(const char* fileName) {
  FileHandle file = fileName ? FileOpen(fileName, "rb") : nullptr;
  if (!file) {
    plat::Log("acswpn: cannot open '%s'; no ped carries a prop", fileName ? fileName : "(null)");
    return;
  }
  TextFileArchive archive(file, TextFileArchive::kModeRead, true);
  LoadFromArchive(archive);
}

void WeaponAccessoryManager::MatchLookupToIndex() {
  // Both indices are worked out afresh from the names, so this can run again whenever model
  // indices change.
  for (int32_t i = 0; i < g_count; ++i) {
    WeaponAccessoryPedPair& p = g_pairs[i];
    const char* ped = AccessorySocketNames::GetName(p.pedName);
    const char* prop = AccessorySocketNames::GetName(p.propName);
    p.pedModel = ped ? CModelInfo::GetModelIndexByName(ped) : -1;
    p.propModel = prop ? CModelInfo::GetModelIndexByName(prop) : -1;
  }
}

void WeaponAccessoryManager::AttachAccessoriesToPed(CEntity* e) {
  if (!e || !e->IsPed()) return;
  const bool winter =
      svc::World().CurrentAreaIsExterior() && svc::Gameplay().Season() == kWinterSeason;
  for (int32_t i = 0; i < g_count; ++i) {
    const WeaponAccessoryPedPair& p = g_pairs[i];
    if (p.pedModel < 0 || p.pedModel != e->modelIndex) continue;
    // The flag must equal the current state. Flagged pairs hang only outdoors in winter and
    // unflagged ones only at other times, so a ped made indoors in winter gets the unflagged
    // pairs.
    if (((p.flags & 1) != 0) != winter) continue;
    // The draw comes only after the filters, so pairs for other models use no random numbers. A
    // probability of 25 passes for draws up to 0.25.
    if (g_randomGenerator.NextFloat() <= static_cast<float>(p.probability) / 100.0f &&
        AttachAccessory(e, p.propModel, p.socketOnPed, p.socketOnProp) >= 0)
      ++g_hung;
  }
}

int32_t WeaponAccessoryManager::AttachAccessory(CEntity* e, int32_t propModel, uint16_t socketOnPed,
                                                uint16_t socketOnProp) {
  WeaponAccessoryContainer* c = AccessoryContainerOf(e);
  // Checked before the prop is built, so a ped with full slots costs no allocation.
  if (!c || !c->HasFreeSlot()) return -1;
  auto* w = new CWeapon;
  const int32_t pedSocket = SocketIndex(e->animModel, socketOnPed);
  // The model must be set before the prop's own socket can be looked up in it, and the holder must
  // be set before AttachToSocket, which does nothing without one.
  w->SetModel(propModel, 0);
  const int32_t propSocket = SocketIndex(&w->amModel, socketOnProp);
  w->SetHolder(e->animModel, pedSocket, propSocket);
  AttachToSocket(w);
  const int32_t slot = c->AddProp(w);
  // Until AddProp stores it the prop still belongs to this function, so a refusal has to delete it
  // here.
  if (slot >= WeaponAccessoryContainer::kSlots) {
    delete w;
    return -1;
  }
  return slot;
}

// Ownership passes in and the pointer is dead afterwards, which is why ScatterProps empties its
// slot.
void WeaponAccessoryManager::DropAccessory(CWeapon* weapon) {
  if (!weapon) return;
  if (weapon->modelIndex != -1) weapon->Scatter(true);
  delete weapon;
}

int32_t WeaponAccessoryManager::Count() { return g_count; }

int32_t WeaponAccessoryManager::Hung() { return g_hung; }

const WeaponAccessoryPedPair* WeaponAccessoryManager::Get(int32_t index) {
  return index >= 0 && index < g_count ? &g_pairs[index] : nullptr;
}

// The names stay in the shared table; only the pairs and the two counters go.
void WeaponAccessoryManager::Clear() {
  for (WeaponAccessoryPedPair& p : g_pairs) p = WeaponAccessoryPedPair{};
  g_count = 0;
  g_hung = 0;
}
