// The player's and the peds' answers about social exchanges, talking, the
// player's outfit, doors, rails and the ledge probe.
#include <cmath>

#include "app/core/const_name_hash.h"
#include "app/core/matrix.h"
#include "peds/clothing_inventory.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "services/ai_service.h"
#include "world/collision/col_model.h"
#include "world/entities/door.h"
#include "world/entities/prop_anim.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

namespace {
HashID Key(const char* name) { return ComputeNameHash(name); }

// The ledge probe's reach: ahead of the ped, the sphere, and the drop it sweeps.
constexpr float kLedgeAhead = 0.45f;
constexpr float kLedgeRadius = 0.25f;
constexpr float kLedgeTop = 2.75f;
constexpr float kLedgeBottom = 0.5f;
// The wall sweep runs just under the ledge, from the ped to past the probe.
constexpr float kWallDrop = 0.3f;

const CPAnimModelInfo* PropModel(const CPropAnim* prop) {
  const CBaseModelInfo* mi = CModelInfo::GetModelInfo(prop->modelIndex);
  return mi && mi->kind == kModelInfoPAnim ? static_cast<const CPAnimModelInfo*>(mi) : nullptr;
}

// The sweep's settings hold for its query alone.
bool Sweep(const CVector& from, const CVector& to, CPed* ped, const uint8_t* options,
           CColContact& contact) {
  // The options choose the part mask: bytes 0 and 1 both clear give 14 | 1 = 15, and both set give
  // 12.
  uint32_t parts = options[0] ? 12u : 14u;
  if (!options[1]) parts |= 1u;
  // These are static settings of CWorld, so they must be in place before the query and reset after
  // it. Otherwise later queries would skip the same ped and props.
  CWorld::ms_ignoredEntity = ped;
  CWorld::ms_skipAllPropAnims = options[2] ? 1 : 0;
  CWorld::ms_skipNonSolidPropAnims = options[3] ? 1 : 0;
  CEntity* found = nullptr;
  const bool hit = CWorld::TestSweptSphere(from, to, kLedgeRadius, contact, found,
                                           kWorldListBuildings | kWorldListObjects, parts, 1);
  // They go back to null and 0, not to their earlier values, so a caller that had set them must do
  // so again.
  CWorld::ms_ignoredEntity = nullptr;
  CWorld::ms_skipAllPropAnims = 0;
  CWorld::ms_skipNonSolidPropAnims = 0;
  return hit;
}
}  // namespace

bool PedProvider::InSocialExchange(const CPed* ped) {
  return ped && svc::AI().SocialPartner(ped) != nullptr;
}

bool PedProvider::PlayerMayTalkTo(CPed* ped) {
  CPlayerPed* player = FindPlayerPed();
  if (!player || !ped) return false;
  // A player on the ground or in a grapple is refused before sight is considered. Sight is then
  // judged from the player to the ped.
  if (player->IsNodeKeyPlaying(0, ConstNameHash("OnGround")) || player->IsGrappling()) return false;
  return svc::AI().CanSee(player, ped->AsEntity());
}

bool PedProvider::PlayerOutfitForSpeech(SpeechOutfitFacts* out) {
  if (!out) return false;
  const CClothingInventory& w = CClothingInventory::Get();
  out->headStyle = w.worn[kClothingHead].style;
  out->torsoStyle = w.worn[kClothingTorso].style;
  out->legsStyle = w.worn[kClothingLegs].style;
  out->feetStyle = w.worn[kClothingFeet].style;
  out->plainHead = w.worn[kClothingHead].nameKey == Key("hair");
  out->tattoos = static_cast<int32_t>(w.tattooCount);
  out->torsoFlags = w.worn[kClothingTorso].flags;
  out->dominantStyle = GetDominantClothingStyle(w.worn);
  return true;
}

bool PedProvider::PlayerInSockFeet(CEntity* player) {
  // The inventory describes only the player, so any other entity is answered with false.
  if (!player || player != static_cast<CEntity*>(FindPlayerPed())) return false;
  const HashID feet = CClothingInventory::Get().worn[kClothingFeet].nameKey;
  return feet == Key("SP_PJ_ft") || feet == Key("SP_Socks");
}

int32_t PedProvider::PlayerSecondWinter() { return CPlayerSlot::Get().secondWinter; }

void PedProvider::PlayerUsesDoor(CPropAnim* door) {
  CPlayerPed* player = FindPlayerPed();
  if (!player || !door || player->IsNodeKeyPlaying(0, ConstNameHash("PedPropsActions"))) return;
  const CPAnimModelInfo* info = PropModel(door);
  CMatrix socket = door->GetMatrix();
  const HashID outside = Key("Outside");
  // The transform is not used afterwards; the call serves to refuse a door whose model has no
  // "Outside" socket.
  if (!info || !info->GetSocketTransform(outside, socket)) return;
  // Target, socket key and prop link are all stored before the node is played, so they are in
  // place when it starts.
  player->propTarget.Set(door);
  player->propTargetSocket = static_cast<int32_t>(outside);
  player->propInUse = door;
  player->actionTree.PlayMainNode(kDoorPedUsePath, nullptr);
}

// The rail's attach frame is the player's world anchor, which the rail driver starts from.
void PedProvider::SetPlayerAttachMatrix(const CMatrix& m) {
  if (CPlayerPed* player = FindPlayerPed()) SetWorldAnchor(player, m);
}

// Finds a ledge with a downward sweep ahead of the ped, then a level sweep for the wall beneath
// it, and builds a frame from the two normals. The frame is written only at the end, so a failed
// probe leaves the caller's matrix as it was.
bool PedProvider::LedgeProbe(CPed* ped, const uint8_t* options, CMatrix* frame) {
  if (!ped || !options || !frame) return false;
  const CVector at = ped->GetPosition();
  const float h = ped->GetHeading();
  // Heading 0 looks along +y, and a quarter turn (pi/2) looks along -x.
  const CVector forward(-std::sin(h), std::cos(h), 0.0f);
  const CVector probe = at + forward * kLedgeAhead;
  CColContact top;
  // For a ped at z 10 the sphere goes from 12.75 down to 9.5, at a point 0.45 ahead.
  if (!Sweep(CVector(probe.x, probe.y, at.z + kLedgeTop),
             CVector(probe.x, probe.y, at.z - kLedgeBottom), ped, options, top))
    return false;
  CVector up = top.normal;
  // Written as a negated comparison so that a NaN length fails as well as a zero one; neither
  // could be normalised.
  if (!(up.Magnitude() > 0.0f)) return false;
  up.Normalise();
  // The wall's normal faces the ped; the frame looks into the wall.
  CVector facing = forward;
  // A ledge found at z 12 has its wall looked for at 11.7, from the ped to 0.45 + 0.25 = 0.70
  // ahead.
  const float wallZ = top.point.z - kWallDrop;
  CColContact wall;
  if (Sweep(CVector(at.x, at.y, wallZ), CVector(probe.x, probe.y, wallZ) + forward * kLedgeRadius,
            ped, options, wall)) {
    // The normal is turned round and flattened. If the sweep misses, or the normal is purely
    // vertical, the ped's own heading stays in use.
    CVector n(-wall.normal.x, -wall.normal.y, 0.0f);
    if (n.Magnitude() > 0.0f) facing = n;
  }
  // Removing the part of facing that lies along up makes the two axes perpendicular, so on a
  // sloping ledge the forward axis follows the slope.
  CVector y = facing - up * DotProduct(facing, up);
  // Nothing is left when facing runs along up, so a perpendicular is made from the x axis instead:
  // an up of (0,1,0) gives (0,0,-1).
  if (!(y.Magnitude() > 0.0f)) y = CrossProduct(up, CVector(1.0f, 0.0f, 0.0f));
  y.Normalise();
  frame->SetIdentity();
  frame->up = up;
  frame->forward = y;
  // The order of the cross product sets the handedness: forward +y and up +z give right +x.
  frame->right = CrossProduct(y, up);
  frame->right.Normalise();
  frame->position = top.point;
  return true;
}
