/*
 * Translates between speech event numbers and their names, in both directions, from one constant
 * table. The table is sparse, so each row carries its own number and a row's position says nothing
 * about the event. Both lookups scan the rows from the first and keep no state, so they can be
 * called in any order. The number-to-name direction hands out the table's own string literals,
 * which the caller must not free.
 */
#include "audio/speech/speech_event_names.h"

#include <strings.h>

#include "audio/speech/speech_lib.h"

namespace {

// One row: a number and the literal that names it. Rows may leave numbers out, but a number should
// appear once, since both searches stop at the first match.
struct NamedEvent {
  int32_t event;
  const char* name;
};

// By event number, rising.
constexpr NamedEvent kNamedEvents[] = {
    {0, "ALLY_ABOUT_TO_LEAVE"},
    {1, "ALLY_CHATTER"},
    {3, "AMBIENT_SCENARIO"},
    {5, "ART"},
    {7, "ASYLUM_PA"},
    {10, "BUMPED"},
    {11, "BUMP_FRIENDLY"},
    {12, "BUMP_RUDE"},
    {13, "BUMP_RUDE_DROPOUT"},
    {14, "BUMP_RUDE_FALLEN"},
    {15, "BUMP_RUDE_GREASER"},
    {16, "BUMP_RUDE_IN_CAR"},
    {17, "BUMP_RUDE_JOCK"},
    {18, "BUMP_RUDE_NERD"},
    {19, "BUMP_RUDE_OUT_OF_CAR"},
    {20, "BUMP_RUDE_PREP"},
    {21, "BUMP_VEHICLE"},
    {30, "BUS"},
    {34, "BUSTING"},
    {38, "CARNIE_FUNHOUSE_ATTRACT"},
    {58, "CARNIVAL_EXIT_COMMENT"},
    {59, "CHASE"},
    {60, "CHATTER"},
    {61, "CHEM"},
    {78, "CONVERSATION_CONTINUATION"},
    {79, "CONVERSATION_CONTINUE"},
    {80, "CONVERSATION_END"},
    {81, "CONVERSATION_GOSSIP"},
    {89, "CONVERSATION_GOSSIP_PRIVATE"},
    {90, "CONVERSATION_GOSSIP_REPLY"},
    {91, "CONVERSATION_NEGATIVE_PERSONAL"},
    {92, "CONVERSATION_NEGATIVE_REPLY"},
    {93, "CONVERSATION_NEGATIVE_STATEMENT"},
    {94, "CONVERSATION_PARTING"},
    {95, "CONVERSATION_POSITIVE_PERSONAL"},
    {96, "CONVERSATION_POSITIVE_PRIVATE"},
    {97, "CONVERSATION_POSITIVE_REPLY"},
    {98, "CONVERSATION_QUESTION"},
    {99, "CONVERSATION_QUESTION_PRIVATE"},
    {100, "CONVERSATION_QUESTION_REPLY"},
    {101, "CONVERSATION_START"},
    {105, "DODGEBALL"},
    {106, "DONT_HIT"},
    {108, "DUNK_TANK"},
    {112, "ENGLISH"},
    {114, "FIGHT"},
    {115, "FIGHTING"},
    {116, "FIGHTING_DROPOUT"},
    {117, "FIGHTING_GREASER"},
    {118, "FIGHTING_JOCK"},
    {119, "FIGHTING_NERD"},
    {120, "FIGHTING_PREP"},
    {121, "FIGHT_BEATEN"},
    {122, "FIGHT_FLEE"},
    {123, "FIGHT_INITIATE"},
    {124, "FIGHT_SACKED"},
    {125, "FIGHT_SPAT_UPON"},
    {126, "FIGHT_WATCH"},
    {127, "FIGHT_WTF"},
    {129, "FLEE"},
    {131, "FOOT_STOMPED"},
    {135, "GREET"},
    {136, "GREET_AUTHORITY_FEMALE"},
    {137, "GREET_AUTHORITY_MALE"},
    {138, "GREET_HOT_GIRL"},
    {139, "GREET_PLAYER_CLOTHES_LIKE"},
    {140, "GREET_PLAYER_HAIRCUT_LIKE"},
    {141, "GREET_PLAYER_HAT_LIKE"},
    {142, "GREET_PLAYER_PANTS_LIKE"},
    {143, "GREET_PLAYER_SHIRT_LIKE"},
    {144, "GREET_PLAYER_SHOES_LIKE"},
    {145, "GREET_PLAYER_TATTOO_LIKE"},
    {150, "HELP_REQUIRED"},
    {152, "HUMILIATION_ANIM"},
    {160, "JEER"},
    {165, "LAUGH"},
    {166, "LAUGH_CRUEL"},
    {167, "LAUGH_FRIENDLY"},
    {175, "MAKING_OUT"},
    {176, "MAKING_OUT_FINISHED"},
    {283, "NARRATION"},
    {284, "PAIN"},
    {291, "PA_GENERAL"},
    {300, "PHOTOGRAPHY"},
    {305, "PLAYER_BEATEN"},
    {306, "PLAYER_CAMERA_BAD"},
    {307, "PLAYER_CAMERA_GOOD"},
    {330, "PLAYER_GET_COLLECTIBLE"},
    {331, "PLAYER_GET_WEAPON"},
    {336, "PLAYER_GREET_ADULT_FEMALE"},
    {342, "PLAYER_GREET_GENERIC_GIRL"},
    {348, "PLAYER_IDLE_SHIVER"},
    {352, "PLAYER_INFIRMARY"},
    {355, "PLAYER_LOCKED"},
    {357, "PLAYER_MISSION_SUCCESS"},
    {360, "PLAYER_OFFICE"},
    {375, "PLAYER_TAUNT"},
    {392, "PRINCIPAL_LECTURING"},
    {400, "SHOP_CLASS"},
    {410, "STEALTH_PURSUIT"},
    {412, "STINK_BOMB"},
    {420, "TAUNT"},
    {421, "TAUNT_NEIGHBOURHOOD_DROPOUT"},
    {422, "TAUNT_NEIGHBOURHOOD_GREASER"},
    {423, "TAUNT_NEIGHBOURHOOD_PREP"},
    {424, "TAUNT_NEW_KID"},
    {425, "TAUNT_PLAYER_DISLIKE_CLOTHES"},
    {426, "TAUNT_PLAYER_DISLIKE_HAIR"},
    {427, "TAUNT_PLAYER_DISLIKE_HAT"},
    {428, "TAUNT_PLAYER_DISLIKE_PANTS"},
    {429, "TAUNT_PLAYER_DISLIKE_SHIRT"},
    {430, "TAUNT_PLAYER_DISLIKE_SHOES"},
    {431, "TAUNT_PLAYER_DISLIKE_TATTOO"},
    {432, "TAUNT_PLAYER_LIKES_CLOTHES"},
    {433, "TAUNT_RESPONSE"},
    {434, "TAUNT_RESPONSE_DONT_CARE"},
    {440, "TOILET_DUNK_STRUGGLE"},
    {445, "TRASH_TALK_PERSONAL"},
    {455, "VICTIMIZED"},
    {460, "WARNING_CLOTHING_RESPONSE"},
    {480, "WRESTLING"},
    {492, "YEARBOOK"},
};

}  // namespace

// Scans for a name equal apart from case, so "bus" and "BUS" both give 30. The whole name must
// match: "FIGHT" gives 114 and does not stop at "FIGHTING".
int32_t SpeechEventNumberOf(const char* name) {
  // Null has to be turned away before strcasecmp, which reads through its argument. The end marker
  // gets -1 here, whatever rows the table holds.
  if (!name || !*name || strcasecmp(name, "NUM_SPEECH_EVENTS") == 0) return -1;
  for (const NamedEvent& e : kNamedEvents)
    if (strcasecmp(e.name, name) == 0) return e.event;
  return -1;
}

// Callers must expect null even for a number in range: 2 passes the range test but has no row, so
// it gets the same answer as -1. Event 30 gives "BUS".
const char* SpeechEventName(int32_t event) {
  if (event < 0 || event >= kSpeechEvents) return nullptr;
  // The stored number is compared because indexing by event would pick a wrong row: index 2 holds
  // event 3.
  for (const NamedEvent& e : kNamedEvents)
    if (e.event == event) return e.name;
  return nullptr;
}
