/*
 * Decides and draws the prompt that shows what the player can do to the targeted ped. On each
 * Render, HUDSocial fetches fresh facts from the AI service, picks one friendly and one hostile
 * action, makes those components visible and lets them draw, then draws the button pictures around
 * them. The action components read the facts from HUDSocial and hide themselves when their action
 * is unavailable, and the buttons take their brightness from that visibility, so this order
 * matters. The errand text and icon form a separate component with its own fades, which HUDSocial
 * only nudges.
 */
#include "hud/hud_social.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_manager.h"
#include "render/draw_2d.h"
#include "services/ai_service.h"

// Indexed by the wanted item: item 22 gives icon slot 51. Item 0 gives 0, which
// HUDSocialAction::Render treats as no picture.
const int16_t kSocialGiftPictures[kSocialGiftSlots] = {0,  52, 54, 53, 57, 55, 56, 61, 62,
                                                       63, 64, 65, 76, 77, 79, 80, 81, 67,
                                                       83, 68, 69, 66, 51, 50, 49};

namespace {
const CColourRGBA kBright{255, 255, 255, 255};
const CColourRGBA kDim{128, 128, 128, 128};
constexpr int kMascotGiftSlot = 82;

float HFactor() { return CPreferences::s_scale2D[kScale2DX]; }
float VFactor() { return CPreferences::s_scale2D[kScale2DY]; }

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Delta(const float* from, const float* to, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = to[i] - from[i];
}
// Distances stay squared throughout, so the limits are squares too: 4.0 means 2 units.
float DistanceSq(const float* a, const float* b) {
  float d[3];
  Delta(a, b, d);
  return Dot(d, d);
}

// The gift kinds a ped may want without it being special.
bool OrdinaryWant(int32_t item) {
  return item == 0 || item == 1 || item == 2 || item == 22 || item == 23 || item == 24;
}
// An ordinary item still counts as special when specialWantWord is set.
bool SpecialWant(const SocialPromptTargetFacts& t) {
  return !OrdinaryWant(t.wantedItem) || t.specialWantWord != 0;
}
// Flags are bit numbers, not masks: giftFlags 6 has flags 1 and 2 set.
bool GiftFlag(const SocialPromptTargetFacts& t, int flag) { return (t.giftFlags >> flag) & 1u; }
// The target's social A reference holds the player, or the player's holds it.
bool HeldBySocialA(const SocialPromptTargetFacts& t) { return t.refA || t.playerRefA; }
bool StatsClassFlirts(const SocialPromptTargetFacts& t) {
  return t.statsClass == 1 || t.statsClass == 3;
}
// The target stands ahead of the player.
bool Ahead(const SocialPromptPlayerFacts& p, const SocialPromptTargetFacts& t) {
  float d[3];
  Delta(p.position, t.position, d);
  return Dot(p.forward, d) > 0.0f;
}
// An attack on the player rules out an apology except to an authority. An authority then adds its
// own conditions: punishment points may equal the threshold but not pass it, gateA must be set,
// and a cop also needs gateC.
bool ApologizeAllowed(const SocialPromptPlayerFacts& p, const SocialPromptTargetFacts& t) {
  if (t.attackingPlayer && !t.authority) return false;
  if (!t.apologyEmotionTest && (t.relation2 || t.contextTargetsPlayer)) return false;
  if (t.objective22) return false;
  if (t.authority) {
    if (p.punishmentPoints > p.apologyThreshold || p.apologyBlocked || !p.gateA) return false;
    if (!p.gateC && t.faction == kSocialFactionCop) return false;
  }
  return true;
}
// HUDSocialAction::Render uses this to dim Greet and DrawButtons to dim the friendly button, so
// both agree. A missing errands component gives false.
bool ScenarioWithoutErrands(const SocialPromptTargetFacts& t) {
  if (!t.scenario || t.errandCount > 0) return false;
  const auto* errands = HUDManager::Get<HUDSocialErrands>(kHudSocialErrands);
  return errands && errands->showIcon;
}
HUDSocialAction* Action(int kind) { return HUDManager::Get<HUDSocialAction>(kind); }
// A component that does not exist counts as hidden.
bool ActionVisible(int kind) {
  const HUDComponent* c = HUDManager::GetComponent(kind);
  return c && c->IsVisible();
}
}  // namespace

// The conditions shared by all action kinds. The range check must come first, because the kind
// becomes the index into the target's blocked table.
bool SocialCommonTest(const SocialPromptPlayerFacts& p, const SocialPromptTargetFacts& t,
                      int kind) {
  const int i = kind - kHudSocialFirstAction;
  if (i < 0 || i >= kSocialActionKinds) return false;
  return !p.socialLock && !t.exchangeInProgress && t.blocked[i] == 0;
}

// Two ladders in which the first match wins, so the order of the tests is the priority. d2 is the
// squared distance to the target; fightShown says that Humiliate or Shove was still visible from
// the previous Render.
SocialChoice ChooseSocialActions(const SocialPromptPlayerFacts& p, const SocialPromptTargetFacts& t,
                                 float d2, bool fightShown) {
  SocialChoice c;
  const bool special = SpecialWant(t);
  const bool threat = t.refD;
  const bool giftable =
      t.free && t.wantedItem != 0 && t.canReceiveGift && !GiftFlag(t, 2) && !t.attackingPlayer;
  // A target in the ally chain leaves here before a hostile action is picked, unless the special,
  // mascot or kiss case came first. Gift can be picked without the player holding the wanted item;
  // IsBright then finds it unavailable and it is drawn dim.
  if (special)
    c.friendly = kSocialGreet;
  else if (p.mascot && t.faction == kSocialFactionJock)
    c.friendly = kSocialGift;
  else if (t.free && t.readyToBeKissed && d2 <= 1.0f)
    c.friendly = kSocialKiss;
  else if (t.inAllyChain)
    return c;
  else if (t.attackingPlayer)
    c.friendly = kSocialApologize;
  else if (giftable && GiftFlag(t, 1) && t.playerHoldsWanted)
    c.friendly = kSocialGift;
  else if (t.emotion <= 2 && HeldBySocialA(t) && !t.refB && (t.socialState == 2 || t.refC))
    c.friendly = kSocialApologize;
  else if (t.authority && p.punishmentPoints > 0 && !t.scenario)
    c.friendly = kSocialApologize;
  else if (t.refC && t.refA && !t.refB && t.emotion <= 6)
    c.friendly = kSocialApologize;
  else if (giftable && !threat &&
           (t.giftState == 1 || (t.secondGiftState == 1 && t.errandCount > 0) || GiftFlag(t, 3) ||
            GiftFlag(t, 1)) &&
           ((t.wantedItem != 1 && t.wantedItem != 2) ||
            (t.socialState == 1 && !t.weaponBlock && t.giftWeaponLoaded && !t.relation2 &&
             (!t.relation1 || t.relation3))))
    c.friendly = kSocialGift;
  else if (t.female && StatsClassFlirts(t) && !t.old && p.classGate && !t.attackingPlayer &&
           !threat && (t.socialState != 1 || (!t.weaponBlock && !t.relation2 && !t.relation1)))
    c.friendly = kSocialFlirt;
  else {
    // Only this last branch sets errand. For the other choices HUDSocial::Render leaves the Greet
    // icon and the errands component's visibility as they were.
    c.errand = t.scenario ? SocialChoice::Errand::kScenario : SocialChoice::Errand::kNotScenario;
    const bool makeUp = t.refA && !t.refB &&
                        (t.wantedItem == 1 || t.wantedItem == 2 || t.errandCheck) &&
                        t.socialState == 1;
    c.friendly = makeUp ? kSocialApologize : kSocialGreet;
  }

  // Humiliate is tested before Shove because both can fit at close range. Its limit widens from
  // 2.46 to 3.0 once either is showing, so the prompt does not flicker at the edge: at d2 2.8 it
  // cannot start but can go on.
  if (special)
    c.hostile = kSocialTaunt;
  else if (!t.female && (t.healthFraction < t.humiliateHealth || t.emotion == 4) && !t.refD &&
           d2 < (fightShown ? 3.0f : 2.46f) && t.free)
    c.hostile = kSocialHumiliate;
  else if (d2 < 1.56f && t.free)
    c.hostile = kSocialShove;
  else if (!t.attackingPlayer && t.refC && t.emotion <= 2 && HeldBySocialA(t) && !t.authority &&
           p.gateB)
    c.hostile = kSocialBurn;
  else
    c.hostile = kSocialTaunt;
  return c;
}

void HUDSocialLayout::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "social prompt");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 12, h);
  hudrec::Name8(r, 20, v);
  SetAnchors(h, v);
  // This record stores the size at 0 and 2, before the position at 4 and 6, hence the swapped
  // order of arguments.
  box = ConvertRect(hudrec::I16(r, 4), hudrec::I16(r, 6), hudrec::I16(r, 0), hudrec::I16(r, 2));
  pictureWidth = float(hudrec::I16(r, 8)) * HFactor();
  pictureHeight = float(hudrec::I16(r, 10)) * VFactor();
  // Centres the picture in the box. A box 100 wide with a picture of 63 gives 18.5, which
  // wholeOffsets cuts to 18.
  offsetH = (box.width - pictureWidth) / 2.0f;
  offsetV = (box.height - pictureHeight) / 2.0f;
  if (wholeOffsets) {
    offsetH = float(static_cast<int16_t>(offsetH));
    offsetV = float(static_cast<int16_t>(offsetV));
  }
}

HUDSocialAction::HUDSocialAction(int kind, Place place, bool wholeOffsetsKept)
    : kind_(kind), place_(place) {
  wholeOffsets = wholeOffsetsKept;
}

// Returns an icon slot, with 0 for none. It depends only on the facts and the Greet icon flag, not
// on whether the action is available.
int HUDSocialAction::PictureSlot(const SocialPromptPlayerFacts& p,
                                 const SocialPromptTargetFacts& t) const {
  switch (kind_) {
    case kSocialApologize: {
      // gateC overrides the faction. Without it, ordinary peds get 70, cops get 47, and prefects
      // and teachers get 70 only when gateA is set.
      if (p.gateC) return 71;
      const bool guard = t.faction == kSocialFactionPrefect || t.faction == kSocialFactionTeacher ||
                         t.faction == kSocialFactionCop;
      if (!guard) return 70;
      if (!p.gateA) return 47;
      return t.faction == kSocialFactionCop ? 47 : 70;
    }
    case kSocialSmoothTalk:
      return 71;
    case kSocialFlirt:
      return 73;
    case kSocialKiss:
      return 74;
    case kSocialFollow:
      return 41;
    case kSocialTaunt:
      return 43;
    case kSocialShove:
      // Both facing within about 30 degrees of each other (cosine 0.866), with the target ahead,
      // means the player stands behind it, which has its own pictures.
      if (Dot(p.forward, t.forward) > 0.866f && Ahead(p, t)) return t.female ? 46 : 45;
      return 42;
    case kSocialHumiliate:
      return 75;
    case kSocialStop:
      return 48;
    case kSocialGift:
      if (p.mascot && t.faction == kSocialFactionJock) return kMascotGiftSlot;
      // Guards the table against items outside it; they get no picture.
      return t.wantedItem >= 0 && t.wantedItem < kSocialGiftSlots
                 ? kSocialGiftPictures[t.wantedItem]
                 : 0;
    case kSocialDismiss:
      return 40;
    case kSocialJoin:
      return 59;
    case kSocialGreet: {
      // The cast relies on every action built with kind kSocialGreet being a HUDSocialGreet.
      const auto* greet = static_cast<const HUDSocialGreet*>(this);
      if (greet->showErrandIcon) return HUDSocialErrands::kIconSlot;
      if (t.female && StatsClassFlirts(t) && !t.old && !t.partnerOfPlayer && p.artClassGate)
        return 72;
      return 47;
    }
    case kSocialBurn:
      return 44;
    default:
      return 0;
  }
}

// Says whether the action can be used now. Render draws an unavailable action dim and hides it,
// which also keeps it from lighting a button.
bool HUDSocialAction::IsBright(const SocialPromptPlayerFacts& p,
                               const SocialPromptTargetFacts& t) const {
  if (!SocialCommonTest(p, t, kind_)) return false;
  switch (kind_) {
    case kSocialApologize:
      return ApologizeAllowed(p, t);
    case kSocialGift:
      return (t.canReceiveGift && t.playerHoldsWanted) || t.makeUpGift;
    case kSocialGreet:
      return OrdinaryWant(t.wantedItem) && t.specialWantWord == 0;
    default:
      return true;
  }
}

void HUDSocialAction::Render() {
  // Cleared before the early returns, so shown never keeps values from an earlier draw.
  shown = Shown{};
  const HUDSocial* social = HUDManager::Get<HUDSocial>(kHudSocial);
  // Draws only inside HUDSocial::Render's own loop, when the facts are fresh and there is a
  // target.
  if (!social || !social->drawingActions || !social->target.ped) return;
  const SocialPromptPlayerFacts& p = social->player;
  const SocialPromptTargetFacts& t = social->target;
  bool bright = IsBright(p, t);
  // A Greet at a scenario ped without errands stays but dims.
  const bool dimOnly = kind_ == kSocialGreet && ScenarioWithoutErrands(t);
  // Drawing still goes on below, dimmed; the hidden state is what DrawButtons reads afterwards.
  // The dimOnly case changes only the colour and leaves the visibility alone.
  if (!bright) SetVisible(false);
  if (dimOnly) bright = false;
  const int slot = PictureSlot(p, t);
  NiTexture* picture = slot > 0 ? HUDManager::GetIcon(slot) : nullptr;
  const float w = pictureWidth, h = pictureHeight;
  float x = 0.0f, y = 0.0f;
  switch (place_) {
    case Place::kBelow:
      x = box.left + offsetH;
      y = box.top + box.height + 2.0f;
      break;
    case Place::kAbove:
      x = box.left + offsetH;
      y = box.top - h - 2.0f;
      break;
    case Place::kLeft:
      // The side edges come from DrawButtons, which runs after the actions, so these are the ones
      // left by its previous call.
      x = social->promptLeft - w;
      y = box.top + offsetV;
      break;
    case Place::kRight:
      x = social->promptRight;
      y = box.top + offsetV;
      break;
  }
  // Recorded before the picture check, so the slot and position are known even when the icon is
  // missing.
  shown = {slot > 0 ? slot : -1, bright, x, y};
  if (!picture) return;
  DrawTexturedBox(x, y, x + w, y + h, picture, bright ? kBright : kDim, CUVPair{0.0f, 0.0f},
                  CUVPair{1.0f, 1.0f});
}

HUDSocial::HUDSocial() { HUDSocial::Reset(); }

void HUDSocial::SetVisible(bool show) {
  HUDComponent::SetVisible(show);
  if (!show) promptShown = false;
}

void HUDSocial::Reset() {
  HUDComponent::Reset();
  promptShown = false;
}

void HUDSocial::Render() {
  promptShown = false;
  shown = Shown{};
  // Must be read before the loop below hides every action, since it asks what the previous Render
  // left showing.
  const bool fightShown = ActionVisible(kSocialHumiliate) || ActionVisible(kSocialShove);
  for (int kind = kHudSocialFirstAction; kind < kHudSocialFirstAction + kSocialActionKinds; ++kind)
    if (HUDComponent* a = HUDManager::GetComponent(kind)) a->SetVisible(false);
  auto* errands = HUDManager::Get<HUDSocialErrands>(kHudSocialErrands);
  // Set again further down while a scenario greeting is chosen, so the errand text starts fading
  // once that stops.
  if (errands) errands->fadeIn = false;

  player = SocialPromptPlayerFacts{};
  target = SocialPromptTargetFacts{};
  if (!svc::AI().SocialPromptFacts(&player, &target)) return;
  if (player.screenFaded || player.blockingState || player.inVehicle || player.crouching) return;
  if (player.stateEntityHeld) {
    float d[3];
    Delta(player.position, player.stateEntityPosition, d);
    // An entity held by the player's state suppresses the prompt while it is ahead and nearer than
    // 1.8 units (3.24 is 1.8 squared).
    if (Dot(d, d) < 3.24f && Dot(player.forward, d) > 0.0f) return;
  }
  const bool mascot = player.mascot;
  if (mascot && !player.mascotMissionOpen) return;

  const bool anyTarget = target.ped != nullptr;
  targetDistanceSq = anyTarget ? DistanceSq(player.position, target.position) : 0.0f;
  const bool usable =
      anyTarget && targetDistanceSq <= kRange * kRange && !target.specialModel && !target.dog;
  if (!usable) {
    // With no ped the action components draw nothing and DrawButtons skips its target tests. Only
    // a mascot with no target at all can go on from here; a target that is too far or unsuitable
    // ends the prompt.
    target.ped = nullptr;
    if (!(mascot && !anyTarget && player.giftButton && player.currentTargetNoneOrPed)) return;
    if (HUDComponent* gift = HUDManager::GetComponent(kSocialGift)) gift->SetVisible(true);
  } else {
    const SocialChoice c = ChooseSocialActions(player, target, targetDistanceSq, fightShown);
    shown.choice = c;
    if (auto* greet = HUDManager::Get<HUDSocialGreet>(kSocialGreet)) {
      if (c.errand == SocialChoice::Errand::kScenario) {
        greet->showErrandIcon = true;
        if (errands) {
          errands->SetVisible(true);
          errands->fadeIn = true;
        }
      } else if (c.errand == SocialChoice::Errand::kNotScenario) {
        greet->showErrandIcon = false;
        // An errand with an icon of its own stays visible when the target is not in a scenario.
        if (errands && !errands->showIcon) errands->SetVisible(false);
      }
    }
    for (int kind : {c.friendly, c.hostile})
      if (HUDComponent* a = HUDManager::GetComponent(kind)) a->SetVisible(true);
  }

  // The flag brackets the loop so that a Render call on an action from elsewhere draws nothing.
  drawingActions = true;
  for (int kind = kHudSocialFirstAction; kind < kHudSocialFirstAction + kSocialActionKinds; ++kind)
    if (HUDSocialAction* a = Action(kind)) a->Draw();
  drawingActions = false;
  promptShown = true;
  // Must follow the actions, because those that proved unavailable have hidden themselves by now.
  DrawButtons(mascot);
}

void HUDSocial::DrawButtons(bool mascot) {
  shown.buttons = true;
  const float x = box.left, y = box.top, w = box.width, h = box.height;
  const float cx = x + w / 2.0f, cy = y + h / 2.0f;
  const float bh = kButtonShare * h;
  const float widest = CPreferences::s_record.wideDisplay ? 50.0f : 64.0f;
  // Keeps the picture's proportions up to a cap. With a height of 40 and a scale of 1, a 64 by 32
  // picture would be 80 wide and is cut to 64, or to 50 on a wide display. A missing picture or
  // zero height gives 0, which avoids a division by zero.
  const auto widthOf = [&](const NiTexture* t) {
    if (!t || t->GetHeight() == 0) return 0.0f;
    const float aspect = float(t->GetWidth()) / float(t->GetHeight());
    return std::min(bh * aspect * HFactor(), widest);
  };
  const auto draw = [](NiTexture* t, float x0, float y0, float x1, float y1, bool bright) {
    if (t)
      DrawTexturedBox(x0, y0, x1, y1, t, bright ? kBright : kDim, CUVPair{0.0f, 0.0f},
                      CUVPair{1.0f, 1.0f});
  };
  const bool hasTarget = target.ped != nullptr;

  bool friendly = mascot;
  for (int kind : {kSocialApologize, kSocialSmoothTalk, kSocialFlirt, kSocialKiss, kSocialFollow,
                   kSocialGreet, kSocialGift})
    friendly = friendly || ActionVisible(kind);
  // Comes after the loop because it overrides a visible Greet and the mascot's default.
  if (hasTarget && ScenarioWithoutErrands(target)) friendly = false;
  bool hostile = false;
  for (int kind : {kSocialTaunt, kSocialShove, kSocialHumiliate, kSocialStop, kSocialBurn})
    hostile = hostile || ActionVisible(kind);
  bool prank = false;
  // Lights up when the player is behind the target: under 2 units away, both facing within about
  // 45 degrees of each other (cosine 0.707), and the target within 45 degrees of straight ahead.
  // The forward vectors are taken as unit length.
  if (hasTarget && player.holdsKickMe && targetDistanceSq < 4.0f &&
      Dot(player.forward, target.forward) > 0.707f) {
    float d[3];
    Delta(player.position, target.position, d);
    const float len = std::sqrt(Dot(d, d));
    // The length test avoids dividing by zero when both stand on the same spot.
    prank = len > 0.0f && Dot(player.forward, d) / len > 0.707f;
  }

  NiTexture* f = GetButtonIconForCurrentDevice(kFriendlyButton);
  const float fw = widthOf(f);
  draw(f, cx - fw / 2.0f, y + h - bh + 2.0f, cx + fw / 2.0f, y + h + 2.0f, friendly);
  NiTexture* top = GetButtonIconForCurrentDevice(kTopButton);
  const float tw = widthOf(top);
  draw(top, cx - tw / 2.0f, y - 2.0f, cx + tw / 2.0f, y + bh - 2.0f, false);
  NiTexture* hb = GetButtonIconForCurrentDevice(kHostileButton);
  const float hw = widthOf(hb);
  // The button grows outwards from 65% of the box: left 200, width 100 and a button of 30 put
  // promptRight at 295. The prank button mirrors it from 35%, giving promptLeft 205.
  promptRight = x + 0.65f * w + hw;
  draw(hb, x + 0.65f * w, cy - 0.175f * h, promptRight, cy + 0.175f * h, hostile);
  NiTexture* pb = GetButtonIconForCurrentDevice(kPrankButton);
  const float pw = widthOf(pb);
  promptLeft = x + 0.35f * w - pw;
  draw(pb, promptLeft, cy - 0.175f * h, x + 0.35f * w, cy + 0.175f * h, prank);
  if (player.holdsKickMe) {
    shown.kickMe = true;
    draw(HUDManager::GetIcon(kKickMeSlot), promptLeft - pictureWidth, cy - 0.175f * h, promptLeft,
         cy + 0.175f * h, prank);
  }
  shown.bright[0] = friendly;
  shown.bright[1] = false;
  shown.bright[2] = hostile;
  shown.bright[3] = prank;
}

HUDSocialErrands::HUDSocialErrands() { HUDSocialErrands::Reset(); }

void HUDSocialErrands::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "social errands");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 20, h);
  hudrec::Name8(r, 28, v);
  SetAnchors(h, v);
  textColour = hudrec::Colour(r, 0);
  secondColour = hudrec::Colour(r, 4);
  textPosition = ConvertPoint(hudrec::I16(r, 8), hudrec::I16(r, 10));
  iconPosition = ConvertPoint(hudrec::I16(r, 12), hudrec::I16(r, 14));
  iconWidth = float(hudrec::I16(r, 16)) * HFactor();
  iconHeight = float(hudrec::I16(r, 18)) * VFactor();
}

void HUDSocialErrands::Clear() {
  number = 0.0f;
  kind = 0;
  showIcon = false;
  fadeIn = false;
  fade = 0.0f;
  flash = 0.0f;
  flashTarget = 0.0f;
  key[0] = 0;
}

void HUDSocialErrands::Reset() {
  HUDComponent::Reset();
  Clear();
  // Visible but empty: with no key and no icon, Render draws nothing until SetErrand is called.
  SetVisible(true);
}

void HUDSocialErrands::SetErrand(bool icon, const char* newKey, int32_t errandKind, float value) {
  kind = static_cast<uint8_t>(errandKind);
  showIcon = icon;
  if (!newKey || !newKey[0]) {
    key[0] = 0;
  } else if (std::strncmp(newKey, key, kKeySize - 1) != 0 || value != number) {
    // A new key or value starts the flash; repeating the same errand does not. The comparison
    // covers as many characters as the copy keeps, so a key that was cut short still matches
    // itself.
    std::strncpy(key, newKey, kKeySize - 1);
    key[kKeySize - 1] = 0;
    flashTarget = 1.0f;
  }
  // Stored after the comparison above, which needs the old value.
  number = value;
  fadeIn = false;
  fade = 0.0f;
}

void HUDSocialErrands::Render() {
  if (fadeIn) {
    // Each call covers 30% of what remains: 0, 0.3, 0.51, 0.657. The fade out below shrinks the
    // same way, and an errand with its own icon stays at full strength.
    fade += (1.0f - fade) * 0.3f;
    if (fade >= 1.0f) fade = 1.0f;
  } else if (!showIcon) {
    fade = std::max(fade - fade * 0.3f, 0.0f);
  } else {
    fade = 1.0f;
  }
  const bool japanese = CPreferences::s_record.textLanguage == kLanguageJapanese;
  const float ox = japanese ? 15.0f : 0.0f, oy = japanese ? 5.0f : 0.0f;
  const float alpha = fade * 255.0f;
  const char16_t* text = key[0] ? CTextDatabase::Lookup(key) : nullptr;
  // The fade out only approaches zero, so text with an alpha of 1 or less is left out.
  if (text && alpha > 1.0f) {
    CTextFont::SetDefaultStyle();
    CTextFont::SetJustify(0);
    CTextFont::SetSize(1);
    if (japanese) CTextFont::SetScale(0.4f);
    // Moves a channel towards 255 by the flash: 100 at flash 0.4 becomes 162.
    const auto towardsWhite = [this](uint8_t c) {
      return static_cast<uint8_t>(float(c) + (255.0f - float(c)) * flash);
    };
    SetTextColour(CColourRGBA{towardsWhite(textColour.r), towardsWhite(textColour.g),
                              towardsWhite(textColour.b), static_cast<uint8_t>(alpha)});
    // Rises by 40% of the gap a call, and after six calls from 0 it is at about 0.953, within 0.05
    // of 1. The target then drops to 0 and the colour eases back. It advances only while the text
    // is drawn.
    flash += (flashTarget - flash) * 0.4f;
    if (std::fabs(1.0f - flash) < 0.05f) flashTarget = 0.0f;
    CTextFont::SetShadow(CTextFont::State().shadowSize,
                         CColourRGBA{16, 16, 16, static_cast<uint8_t>(alpha)});
    CTextFont::State().wrapLeftX = 640.0f - 45.0f * HFactor();
    char16_t expanded[129] = {};
    // The number must be pushed before ExpandText, which puts it into the text. The buffer holds
    // 128 characters and the terminator.
    CTextFont::PushNumberParam(number);
    CTextFont::ExpandText(expanded, 129, text);
    CTextFont::PrintString(textPosition.x - ox, textPosition.y + oy, expanded, true);
  }
  // The icon ignores the fade and is drawn at full strength even when there is no text.
  if (showIcon)
    if (NiTexture* icon = HUDManager::GetIcon(kIconSlot))
      DrawTexturedBox(iconPosition.x - ox, iconPosition.y, iconPosition.x - ox + iconWidth,
                      iconPosition.y + iconHeight, icon, kBright, CUVPair{0.0f, 0.0f},
                      CUVPair{1.0f, 1.0f});
}
