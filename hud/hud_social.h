#pragma once
// The social prompts: near a ped the HUD offers a friendly and a hostile
// action on two buttons. `HUDSocial` (kind 37) picks them each frame from
// what the peds' social logic says of the player and the targeted ped, draws
// the fourteen action pictures (kinds 23-36) and the four buttons round its
// box; `HUDSocialErrands` (kind 46) shows a script's errand text and icon.
#include <cstdint>

#include "hud/hud_component.h"
#include "services/social_prompt_facts.h"

constexpr int kHudSocialFirstAction = 23;
enum HUDSocialActionKind : int {
  kSocialApologize = 23,
  kSocialSmoothTalk = 24,
  kSocialFlirt = 25,
  kSocialKiss = 26,
  kSocialFollow = 27,
  kSocialTaunt = 28,
  kSocialShove = 29,
  kSocialHumiliate = 30,
  kSocialStop = 31,
  kSocialGift = 32,
  kSocialDismiss = 33,
  kSocialJoin = 34,
  kSocialGreet = 35,
  kSocialBurn = 36,
};

// The factions the pictures and rules name.
constexpr int32_t kSocialFactionPrefect = 0;
constexpr int32_t kSocialFactionJock = 2;
constexpr int32_t kSocialFactionCop = 7;
constexpr int32_t kSocialFactionTeacher = 8;

constexpr int kSocialGiftSlots = 25;
// The HUD icon slot of each wanted item's picture; 0 for none.
extern const int16_t kSocialGiftPictures[kSocialGiftSlots];

// The friendly and the hostile action for a targeted ped (-1 for none), and
// what the Greet rule did to the errand display.
struct SocialChoice {
  int friendly = -1;
  int hostile = -1;
  enum class Errand : uint8_t { kUntouched, kScenario, kNotScenario } errand = Errand::kUntouched;
};
// `distanceSq` from the player to the target; `fightShown` while Humiliate
// or Shove showed in the last frame, which widens Humiliate's reach.
SocialChoice ChooseSocialActions(const SocialPromptPlayerFacts& player,
                                 const SocialPromptTargetFacts& target, float distanceSq,
                                 bool fightShown);
// The player may use the action on the target now, before the action's own
// conditions.
bool SocialCommonTest(const SocialPromptPlayerFacts& player, const SocialPromptTargetFacts& target,
                      int kind);

// The 28-byte box layout the prompt and its fourteen actions share.
class HUDSocialLayout : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 28;
  void LoadBinary(HtbArchive& archive) override;

  HUDRect box{};
  float pictureWidth = 0.0f, pictureHeight = 0.0f;
  float offsetH = 0.0f, offsetV = 0.0f;

 protected:
  // The burn picture keeps its offsets as whole numbers.
  bool wholeOffsets = false;
};

class HUDSocialAction : public HUDSocialLayout {
 public:
  enum class Place : uint8_t { kBelow, kAbove, kLeft, kRight };
  void Render() override;
  int Kind() const { return kind_; }
  // The picture and brightness for the frame's facts.
  int PictureSlot(const SocialPromptPlayerFacts& player,
                  const SocialPromptTargetFacts& target) const;
  bool IsBright(const SocialPromptPlayerFacts& player, const SocialPromptTargetFacts& target) const;

  // What the last Render drew: the slot (-1 none), whether bright, its top left.
  struct Shown {
    int slot = -1;
    bool bright = false;
    float x = 0.0f, y = 0.0f;
  } shown;

 protected:
  HUDSocialAction(int kind, Place place, bool wholeOffsetsKept = false);

 private:
  int kind_;
  Place place_;
};

#define HUD_SOCIAL_ACTION(cls, kind, place, whole)        \
  class cls final : public HUDSocialAction {              \
   public:                                                \
    cls() : HUDSocialAction(kind, Place::place, whole) {} \
  };
HUD_SOCIAL_ACTION(HUDSocialApologize, kSocialApologize, kBelow, false)
HUD_SOCIAL_ACTION(HUDSocialSmoothTalk, kSocialSmoothTalk, kBelow, false)
HUD_SOCIAL_ACTION(HUDSocialFlirt, kSocialFlirt, kBelow, false)
HUD_SOCIAL_ACTION(HUDSocialKiss, kSocialKiss, kBelow, false)
HUD_SOCIAL_ACTION(HUDSocialFollow, kSocialFollow, kLeft, false)
HUD_SOCIAL_ACTION(HUDSocialTaunt, kSocialTaunt, kRight, false)
HUD_SOCIAL_ACTION(HUDSocialShove, kSocialShove, kRight, false)
HUD_SOCIAL_ACTION(HUDSocialHumiliate, kSocialHumiliate, kRight, false)
HUD_SOCIAL_ACTION(HUDSocialStop, kSocialStop, kRight, false)
HUD_SOCIAL_ACTION(HUDSocialGift, kSocialGift, kBelow, false)
HUD_SOCIAL_ACTION(HUDSocialDismiss, kSocialDismiss, kAbove, false)
HUD_SOCIAL_ACTION(HUDSocialJoin, kSocialJoin, kAbove, false)
HUD_SOCIAL_ACTION(HUDSocialBurn, kSocialBurn, kRight, true)
#undef HUD_SOCIAL_ACTION

class HUDSocialGreet final : public HUDSocialAction {
 public:
  HUDSocialGreet() : HUDSocialAction(kSocialGreet, Place::kBelow) {}
  bool showErrandIcon = false;
};

class HUDSocial final : public HUDSocialLayout {
 public:
  static constexpr float kRange = 6.0f;
  static constexpr float kButtonShare = 0.35f;
  static constexpr int kFriendlyButton = 7, kTopButton = 9, kHostileButton = 8, kPrankButton = 6;
  static constexpr int kKickMeSlot = 85;

  HUDSocial();
  void SetVisible(bool show) override;
  void Reset() override;
  void Render() override;

  // The frame's facts while the actions draw: they read them from here.
  bool drawingActions = false;
  SocialPromptPlayerFacts player{};
  SocialPromptTargetFacts target{};
  float targetDistanceSq = 0.0f;

  bool promptShown = false;
  // The prank button's left edge and the hostile button's right edge as
  // last drawn; the actions draw before the buttons and use these.
  float promptLeft = 0.0f, promptRight = 0.0f;

  // What the last Render chose and lit (friendly, top, hostile, prank).
  struct Shown {
    SocialChoice choice{};
    bool buttons = false;
    bool bright[4] = {};
    bool kickMe = false;
  } shown;

 private:
  void DrawButtons(bool mascot);
};

class HUDSocialErrands final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 36;
  static constexpr int kKeySize = 32;
  static constexpr int kIconSlot = 84;

  HUDSocialErrands();
  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;
  // The scripts' errand: an empty or null key clears the text; a new key or
  // number replaces it and flashes.
  void SetErrand(bool icon, const char* key, int32_t errandKind, float value);

  CColourRGBA textColour{}, secondColour{};
  HUDPoint textPosition{}, iconPosition{};
  float iconWidth = 0.0f, iconHeight = 0.0f;
  float number = 0.0f;
  uint8_t kind = 0;
  bool showIcon = false;
  // Set by the social prompts in every frame an errand giver is targeted;
  // the HUD manager clears it after each draw.
  bool fadeIn = false;
  float fade = 0.0f;
  float flash = 0.0f;
  float flashTarget = 0.0f;
  char key[kKeySize] = {};

 private:
  void Clear();
};
