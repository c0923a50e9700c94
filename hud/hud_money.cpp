/*
 * Shows the player's money as a rolling counter that decides for itself when to appear. IsVisible
 * compares the shown amount with the player's money, so a change brings the counter up before
 * Render has seen it. Render then calls Roll, which moves the shown amount towards the new one,
 * and prints the result with the change below it. Once the roll settles, rollEnd is moved on by
 * one more roll time, which keeps the counter up for a while.
 */
#include "hud/hud_money.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/core/frame_timer.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_inventory.h"
#include "hud/hud_manager.h"
#include "hud/hud_state.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/gameplay_service.h"

namespace {
const CColourRGBA kHudGreen{34, 93, 66, 255};
const CColourRGBA kHudRed{115, 32, 32, 255};
constexpr int kClothingKind = 14, kBarberKind = 18, kTattooKind = 19, kSocialKind = 37;

int32_t PlayerMoney() {
  const CPlayerPed* player = FindPlayerPed();
  return player ? static_cast<int32_t>(player->money) : 0;
}
bool Shown(int kind) {
  const HUDComponent* c = HUDManager::GetComponent(kind);
  return c && c->IsVisible();
}
void PrintKeyWithNumber(float x, float y, const char* key, float number) {
  char16_t line[128] = {};
  CTextFont::PushNumberParam(number);
  CTextFont::ExpandText(line, 128, CTextDatabase::Lookup(key));
  CTextFont::PrintString(x, y, line, true);
}
}  // namespace

HUDMoney::HUDMoney() { HUDMoney::Reset(); }

void HUDMoney::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "money");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 14, h);
  hudrec::Name8(r, 22, v);
  SetAnchors(h, v);
  float t = 0.0f;
  // The four bytes are joined lowest first and copied as bits, so the read depends on neither the
  // record's alignment nor the machine's byte order.
  const uint32_t bits =
      uint32_t(r[4]) | uint32_t(r[5]) << 8 | uint32_t(r[6]) << 16 | uint32_t(r[7]) << 24;
  static_assert(sizeof t == sizeof bits);
  std::memcpy(&t, &bits, sizeof t);
  // A roll time that is not a sensible number of seconds rolls at once.
  rollTime = std::isfinite(t) && t > 0.0f && t < 3600.0f ? t : 0.0f;
  const HUDPoint p = ConvertPoint(hudrec::I16(r, 8), hudrec::I16(r, 10));
  textX = std::trunc(p.x);
  textY = std::trunc(p.y);
  textColour = kHudGreen;
}

void HUDMoney::Reset() {
  HUDComponent::Reset();
  forced = false;
  // Starting from the player's present money means a reset causes no roll. An end time just in the
  // past keeps the counter from counting as busy.
  last = PlayerMoney();
  shown = static_cast<float>(last);
  delta = 0.0f;
  rollEnd = CFrameTimer::m_gameTimeMs - 1;
}

void HUDMoney::ShowForced() {
  visible = true;
  forced = true;
}

bool HUDMoney::Decide() const {
  GameplayService& shops = svc::Gameplay();
  if (shops.ShopOpen() || shops.InTicketBooth()) {
    // These three screens take precedence over the shop's own flag and state.
    if (Shown(kClothingKind) || Shown(kBarberKind) || Shown(kTattooKind)) return false;
    if (shops.ShopFlag() == 0) return true;
    const int32_t state = shops.ShopState();
    return state != 1 && state != 3;
  }
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // The difference is taken unsigned and read as signed, so the test still works when the
  // millisecond clock wraps.
  if (shown != static_cast<float>(PlayerMoney()) || int32_t(rollEnd - now) > 0) return true;
  // The social prompts say nothing of what the targeted ped wants yet.
  if (Shown(kSocialKind)) return visible;
  return forced;
}

bool HUDMoney::IsVisible() const {
  const bool answer = Decide();
  const_cast<HUDMoney*>(this)->visible = answer;
  return answer;
}

void HUDMoney::Roll(int32_t money, uint32_t now) {
  const float span = rollTime * 1000.0f;
  if (money != last) {
    // Widened to 64 bits because the difference of two 32-bit amounts can overflow. The roll
    // starts from the previous target, even if an earlier roll was still under way.
    delta = static_cast<float>(int64_t(money) - int64_t(last));
    rollEnd = now + static_cast<uint32_t>(span);
    const int32_t item = ItemModelsApart().money[0];
    if (item >= 0)
      if (auto* inv = HUDManager::Get<HUDInventory>(kHudInventory))
        inv->ShowItemChange(item, last, money, false);
  }
  const float left = static_cast<float>(int32_t(rollEnd - now));
  // Works back from the target: going from 100 to 150 over 1000 ms, with 600 ms left, shows 150 -
  // 0.6 * 50 = 120. A roll time of zero skips the division and shows the target at once.
  shown = span > 0.0f ? static_cast<float>(money) - left / span * delta : static_cast<float>(money);
  if (std::fabs(shown - static_cast<float>(money)) < 1.0f || left <= 0.0f)
    shown = static_cast<float>(money);
  // The snap above makes this exact comparison reliable. A non-zero delta marks a roll that has
  // not settled yet, so the extra display time is granted once per roll.
  if (shown == static_cast<float>(money) && delta != 0.0f) {
    delta = 0.0f;
    rollEnd = now + static_cast<uint32_t>(span);
  }
  last = money;
}

void HUDMoney::Render() {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  Roll(PlayerMoney(), now);
  CurrentHudState().moneyShown = static_cast<int32_t>(shown);
  CTextFont::SetDefaultStyle();
  SetTextColour(textColour);
  CTextFont::SetShadow(1, CColourRGBA{16, 16, 16, 255});
  CTextFont::SetJustify(anchorH == kHudAnchorRight ? 1 : anchorH == kHudAnchorCentreH ? 2 : 0);
  CTextFont::SetSize(1);
  if (svc::Gameplay().InTicketBooth())
    PrintKeyWithNumber(textX, textY, "TICKETS", static_cast<float>(svc::Gameplay().TicketCount()));
  else
    PrintKeyWithNumber(textX, textY, "MONEY", std::trunc(shown));
  if (delta != 0.0f) {
    const bool loss = delta < 0.0f;
    SetTextColour(loss ? kHudRed : kHudGreen);
    const float y = textY + CTextFont::GetCharHeight();
    char16_t sign[2] = {loss ? u'-' : u'+', 0};
    char16_t amount[128] = {};
    CTextFont::PushNumberParam(std::fabs(delta));
    CTextFont::ExpandText(amount, 128, CTextDatabase::Lookup("MONEY"));
    // Room for the sign, up to 127 characters of the amount and the terminator, which the zero
    // fill supplies.
    char16_t line[130] = {};
    line[0] = sign[0];
    for (int i = 0; amount[i] && i < 127; ++i) line[i + 1] = amount[i];
    CTextFont::PrintString(textX, y, line, true);
  }
  // Runs after Roll, which may have just extended rollEnd. A forced counter stays up.
  if (int32_t(rollEnd - now) < 0 && !forced) visible = false;
}
