/*
 * Ties each HUD component's number to its layout-record name and its class. A user of the list
 * defines a macro of three arguments and passes it as X, which is then expanded once per row. The
 * numbers run from 0 to 47 without gaps, because the manager uses them as indices into its
 * component and saved-visibility arrays. The enum below gives names to some of those numbers, and
 * its values are written by hand, so a renumbering has to be made in both places.
 */
#pragma once
// The 48 HUD component kinds: kind number, layout-record name and class. The
// factory, the name table and the tests all read this one list.
#define HUD_COMPONENT_KINDS(X)                    \
  X(0, "Detention", HUDDetention)                 \
  X(1, "BigText_ForScript", HUDBigScriptText)     \
  X(2, "SmallText_ForScript", HUDSmallScriptText) \
  X(3, "Mission_Timer", HUDMissionTimer)          \
  X(4, "Health_Meter", HUDHealthMeter)            \
  X(5, "Entity_Health", HUDEntityHealth)          \
  X(6, "Time_Cycle", HUDTimeCycle)                \
  X(7, "Newspaper", HUDNewspaper)                 \
  X(8, "Generic_Counter", HUDGenericCounter)      \
  X(9, "Generic_Text", HUDGenericText)            \
  X(10, "Racing_Hud", HUDRacing)                  \
  X(11, "Radar", HUDRadar)                        \
  X(12, "Secondary_Bar", HUDSecondaryHealthBar)   \
  X(13, "Money", HUDMoney)                        \
  X(14, "Clothing", HUDClothing)                  \
  X(15, "Clock_Warnings", HUDClockWarnings)       \
  X(16, "Photography", HUDPhoto)                  \
  X(17, "Struggle_Button", HUDStruggleButton)     \
  X(18, "Barber", HUDBarber)                      \
  X(19, "Tattoo", HUDTattoo)                      \
  X(20, "Weapons", HUDWeapons)                    \
  X(21, "Button_History", HUDButtonHistory)       \
  X(22, "Dodgeball", HUDDodgeBall)                \
  X(23, "Social_Apologize", HUDSocialApologize)   \
  X(24, "Social_SmoothTalk", HUDSocialSmoothTalk) \
  X(25, "Social_Flirt", HUDSocialFlirt)           \
  X(26, "Social_Kiss", HUDSocialKiss)             \
  X(27, "Social_Follow", HUDSocialFollow)         \
  X(28, "Social_Taunt", HUDSocialTaunt)           \
  X(29, "Social_Shove", HUDSocialShove)           \
  X(30, "Social_Humiliate", HUDSocialHumiliate)   \
  X(31, "Social_Stop", HUDSocialStop)             \
  X(32, "Social_Gift", HUDSocialGift)             \
  X(33, "Social_Dismiss", HUDSocialDismiss)       \
  X(34, "Social_Join", HUDSocialJoin)             \
  X(35, "Social_Greet", HUDSocialGreet)           \
  X(36, "Social_Burn", HUDSocialBurn)             \
  X(37, "Social", HUDSocial)                      \
  X(38, "Tagging_Meter", HUDTaggingMeter)         \
  X(39, "Monitor", HUDMonitor)                    \
  X(40, "Tutorial", HUDTutorial)                  \
  X(41, "2DSigns", HUD2DSigns)                    \
  X(42, "Text", HUDText)                          \
  X(43, "Screen_Fade", HUDScreenFade)             \
  X(44, "Diary", HUDDiary)                        \
  X(45, "Inventory", HUDInventory)                \
  X(46, "Social_Errands", HUDSocialErrands)       \
  X(47, "Tasks", HUDTasks)

// Kinds other code names.
enum HUDKind : int {
  kHudDetention = 0,
  // The manager leaves this kind and the next one showing when it hides the rest for the monitor.
  kHudBigScriptText = 1,
  kHudSmallScriptText = 2,
  kHudMissionTimer = 3,
  kHudHealthMeter = 4,
  // Not in the manager's draw order; HUDManager::DrawFrame draws it separately.
  kHudEntityHealth = 5,
  kHudTimeCycle = 6,
  kHudNewspaper = 7,
  kHudGenericCounter = 8,
  kHudGenericText = 9,
  // Kind 10 has no name here, which is why the values are spelled out instead of counted up.
  kHudRadar = 11,
  kHudSecondaryBar = 12,
  kHudMoney = 13,
  // Together with kinds 18 and 19, this is what IsShopScreenOpen looks at.
  kHudClothing = 14,
  kHudClockWarnings = 15,
  kHudPhotography = 16,
  kHudStruggleButton = 17,
  kHudBarber = 18,
  kHudTattoo = 19,
  kHudWeapons = 20,
  kHudButtonHistory = 21,
  kHudDodgeball = 22,
  // The kinds 23 to 36 before it are in the list but have no enumerator.
  kHudSocial = 37,
  kHudTaggingMeter = 38,
  kHudMonitor = 39,
  kHudTutorial = 40,
  kHud2DSigns = 41,
  kHudText = 42,
  kHudDiary = 44,
  kHudInventory = 45,
  kHudSocialErrands = 46,
  kHudTasks = 47,
  // One past the last kind: loops run below it and GetComponent rejects it. A row added as 48
  // needs this raised to 49, or the manager would never create that component.
  kHudKindCount = 48,
};
