/*
 * Keeps the player's statistics as an array of 32-bit cells, some holding integers and some float
 * bits, and works out the numbers above the stored range when they are asked for. A table of
 * display kinds tells FormatLayoutEntry which getter and text key fit a number. Travel enters
 * through UpdatePlayerTravel, which fills a step for UpdateTravel. UpdateTimers moves the shared
 * time stamp, so travel must be counted before it in a frame or bike time comes out as zero. The
 * cells and a snapshot of chosen statistics go into the save section; all changing data lives in
 * g_state.
 */
#include "gameplay/stats.h"

#include <algorithm>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "gameplay/collectibles.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "world/entities/physical.h"
#include "world/models/model_info.h"

namespace {

// The position in this list is the statistic's number, which the tables below, the scripts' rows
// and the save section rely on. Removing or inserting a name would shift every number after it, so
// the REMOVED entries keep their places.
constexpr const char* kStatNames[kStatCount] = {
    "MONEY_EARNED",
    "ROOM_TROPHIES_UNLOCKED",
    "TIME_PLAYED",
    "TIMES_BUSTED",
    "TIMES_PASSED_OUT",
    "DISTANCE_TRAVELLED_ON_FOOT",
    "DISTANCE_TRAVELLED_ON_SKATEBOARD",
    "DISTANCE_TRAVELLED_ON_BIKE",
    "DISTANCE_TRAVELLED_ON_GO_KART",
    "DISTANCE_TRAVELLED_ON_MOPED",
    "DISTANCE_TRAVELLED_ON_LAWNMOWER",
    "DISTANCE_SWAM",
    "NUMBER_OF_TIMES_YOU_HAVE_BEEN_TATTLED_ON",
    "NUMBER_OF_TIMES_SLIPPED_ON_BANANA_SKINS",
    "NUMBER_OF_TIMES_SLIPPED_ON_MARBLES",
    "NUMBER_OF_MASCOT_DANCES_ATTEMPTED",
    "NUMBER_OF_MASCOT_DANCES_COMPLETED",
    "NUMBER_OF_TIMES_HIT_BY_CAR",
    "NUMBER_OF_FOOD_FIGHTS_STARTED",
    "NUMBER_OF_SNOWBALL_FIGHTS_STARTED",
    "NUMBER_OF_WINDOWS_BROKEN",
    "NUMBER_OF_PLANTS_SMASHED",
    "NUMBER_OF_CARS_EGGED",
    "NUMBER_OF_FIRECRACKERS_IN_TOILETS",
    "NUMBER_OF_CARS_DAMAGED",
    "REMOVED019",
    "NUMBER_OF_TRASH_BINS_SMASHED_UP",
    "NUMBER_OF_CRATES_DESTROYED",
    "TIMES_HIDDEN",
    "TIMES_USING_TOILET",
    "TIMES_USING_URINAL",
    "NUMBER_OF_FIRE_ALARMS_PULLED",
    "NUMBER_OF_PEDS_WEDGIED",
    "NUMBER_OF_SWIRLIES_GIVEN",
    "NUMBER_OF_PEOPLE_STUFFED_IN_LOCKERS",
    "NUMBER_OF_PEOPLE_SHOVED_INTO_GARBAGE_BINS",
    "BOXES_OF_CHOCOLATES_FOUND",
    "BOXES_OF_CHOCOLATES_OBTAINED",
    "BUNCHES_OF_FLOWERS_FOUND",
    "BUNCHES_OF_FLOWERS_OBTAINED",
    "SODAS_DRANK",
    "NUMBER_OF_FRISBEES_THROWN",
    "NUMBER_OF_BASKETBALLS_DRIBBLED",
    "NUMBER_OF_SOCCER_BALLS_KICKED",
    "NUMBER_OF_FOOTBALLS_THROWN",
    "FACTS_GAINED_FROM_WORLD_GLOBE",
    "NUMBER_OF_BIKES_JACKED",
    "NUMBER_OF_TIMES_CRASHED_ON_BIKE",
    "NUMBER_OF_TIMES_PUSHED_OFF_BIKE",
    "NUMBER_OF_WHEELIES",
    "NUMBER_OF_BASEBALL_TOSS_GOOD_THROWS",
    "NUMBER_OF_BASEBALL_TOSS_THROWS",
    "BIKE_GARAGES_USED",
    "NUMBER_OF_TIMES_KNOCKED_OUT",
    "NUMBER_OF_CARNIVAL_RACES_RACED",
    "NUMBER_OF_CARNIVAL_RACES_WON",
    "NUMBER_OF_STREET_RACES_RACED",
    "NUMBER_OF_STREET_RACES_WON",
    "MONEY_SPENT_ON_BIKES",
    "MONEY_SPENT_IN_THE_GENERAL_STORE",
    "MONEY_SPENT_ON_CLOTHING",
    "MONEY_SPENT_IN_THE_COMIC_STORE",
    "MONEY_SPENT_ON_HAIRCUTS",
    "MONEY_SPENT_ON_TATTOOS",
    "ITEMS_PURCHASED",
    "BIKES_PURCHASED",
    "CLOTHING_PURCHASED",
    "HAIRCUTS_PURCHASED",
    "TATTOOS_PURCHASED",
    "NUMBER_OF_WATER_BALLOONS_MADE",
    "NUMBER_OF_WATER_BALLOONS_THROWN",
    "NUMBER_OF_WATER_BALLOONS_HIT",
    "NUMBER_OF_ITCHING_POWDERS_THROWN",
    "NUMBER_OF_ITCHING_POWDERS_HIT",
    "NUMBER_OF_TIMES_STINK_BOMB_THROWN",
    "NUMBER_OF_TIMES_STINK_BOMB_HIT",
    "NUMBER_OF_KICKME_SIGNS_USED",
    "NUMBER_OF_MARBLES_DROPPED",
    "NUMBER_OF_PEDS_TRIPPED_WITH_MARBLES",
    "REMOVED021",
    "REMOVED022",
    "REMOVED010",
    "NUMBER_OF_VOLCANOS_USED",
    "PEDS_KNOCKED_DOWN_BY_VOLCANO",
    "NUMBER_OF_NERDS_DEFEATED",
    "NUMBER_OF_TIMES_KNOCKED_OUT_BY_A_NERD",
    "NUMBER_OF_ZELKOS_DEFEATED",
    "NUMBER_OF_TIMES_KNOCKED_OUT_BY_A_ZELKO",
    "NUMBER_OF_PREPPIES_DEFEATED",
    "NUMBER_OF_TIMES_KNOCKED_OUT_BY_A_PREPPIE",
    "NUMBER_OF_GREASERS_DEFEATED",
    "NUMBER_OF_TIMES_KNOCKED_OUT_BY_A_GREASER",
    "NUMBER_OF_JOCKS_DEFEATED",
    "NUMBER_OF_TIMES_KNOCKED_OUT_BY_A_JOCK",
    "NUMBER_OF_TOWNIES_DEFEATED",
    "NUMBER_OF_TIMES_KNOCKED_OUT_BY_A_TOWNIE",
    "NUMBER_OF_RATS_KNOCKED_OUT",
    "NUMBER_OF_TIMES_SLAPPED_BY_GIRL",
    "NUMBER_OF_TIMES_SACKED_BY_GIRL",
    "NUMBER_OF_PUNCHES_THROWN",
    "NUMBER_OF_PUNCHES_HIT",
    "NUMBER_OF_KICKS_ATTEMPTED",
    "NUMBER_OF_KICKS_LANDED",
    "NUMBER_OF_GRAPPLES_ATTEMPTED",
    "NUMBER_OF_GRAPPLES_LANDED",
    "NUMBER_OF_ATTACKS_USING_A_MELEE_WEAPON",
    "NUMBER_OF_ATTACKS_WITH_A_MELEE_WEAPON_THAT_CONNECTED",
    "NUMBER_OF_PROJECTILES_FIRED",
    "NUMBER_OF_PROJECTILES_HIT",
    "NUMBER_OF_FIRECRACKERS_COLLECTED",
    "NUMBER_OF_FIRECRACKERS_THROWN",
    "NUMBER_OF_FIRECRACKERS_HIT",
    "NUMBER_OF_SPUDS_COLLECTED",
    "NUMBER_OF_SPUDS_FIRED",
    "NUMBER_OF_SPUDS_HIT",
    "NUMBER_OF_EGGS_COLLECTED",
    "NUMBER_OF_EGGS_THROWN",
    "NUMBER_OF_EGGS_HIT",
    "NUMBER_OF_BOTTLE_ROCKETS_COLLECTED",
    "NUMBER_OF_BOTTLE_ROCKETS_FIRED",
    "NUMBER_OF_BOTTLE_ROCKETS_HIT",
    "NUMBER_OF_TIMES_SLINGSHOT_FIRED",
    "NUMBER_OF_TIMES_SLINGSHOT_HIT",
    "NUMBER_OF_TIMES_SUPER_SLINGSHOT_FIRED",
    "NUMBER_OF_TIMES_SUPER_SLINGSHOT_HIT",
    "NUMBER_OF_SNOWBALLS_THROWN",
    "NUMBER_OF_SNOWBALLS_HIT",
    "NUMBER_OF_FOOD_ITEMS_THROWN",
    "NUMBER_OF_FOOD_ITEMS_HIT",
    "NUMBER_OF_GIRLS_KISSED",
    "NUMBER_OF_TIMES_YOU_GRABBED_A_GIRLS_ASS",
    "NUMBER_OF_GIFTS_GIVEN_TO_PERSON",
    "NUMBER_OF_BOYS_KISSED",
    "NUMBER_OF_SUCCESSFUL_APOLOGIES",
    "NUMBER_OF_TIMES_NERDS_GREETED",
    "NUMBER_OF_TIMES_NERDS_TAUNTED",
    "NUMBER_OF_TIMES_ZELKOS_GREETED",
    "NUMBER_OF_TIMES_ZELKOS_TAUNTED",
    "NUMBER_OF_TIMES_PREPPIES_GREETED",
    "NUMBER_OF_TIMES_PREPPIES_TAUNTED",
    "NUMBER_OF_TIMES_GREASERS_GREETED",
    "NUMBER_OF_TIMES_GREASERS_TAUNTED",
    "NUMBER_OF_TIMES_JOCKS_GREETED",
    "NUMBER_OF_TIMES_JOCKS_TAUNTED",
    "NUMBER_OF_TIMES_TOWNIES_GREETED",
    "NUMBER_OF_TIMES_TOWNIES_TAUNTED",
    "NUMBER_OF_TIMES_TEACHERS_TAUNTED",
    "NUMBER_OF_TIMES_TEACHERS_GREETED",
    "NUMBER_OF_TIMES_PREFECTS_TAUNTED",
    "NUMBER_OF_TIMES_PREFECTS_GREETED",
    "NUMBER_OF_TIMES_COPS_TAUNTED",
    "NUMBER_OF_TIMES_COPS_GREETED",
    "REMOVED023",
    "REMOVED024",
    "PUNISHMENT_POINTS_ACCUMULATED",
    "NUMBER_OF_TIMES_CALLED_TO_THE_PRINCIPALS_OFFICE",
    "TIME_OUT_AFTER_CURFEW",
    "REMOVED025",
    "NUMBER_OF_TIMES_BUSTED_BY_TEACHERS",
    "NUMBER_OF_TIMES_TEACHERS_SUCCESSFULLY_AVOIDED",
    "NUMBER_OF_TIMES_BUSTED_BY_PREFECTS",
    "NUMBER_OF_TIMES_PREFECTS_SUCCESSFULLY_AVOIDED",
    "NUMBER_OF_TIMES_BUSTED_BY_COPS",
    "NUMBER_OF_TIMES_COPS_SUCCESSFULLY_AVOIDED",
    "NUMBER_OF_TIMES_BUSTED_BY_ORDERLIES",
    "NUMBER_OF_TIMES_ORDERLIES_SUCCESSFULLY_AVOIDED",
    "NUMBER_OF_CLASSES_SKIPPED",
    "NUMBER_OF_PAPERS_THROWN",
    "NUMBER_OF_PAPERS_DELIVERED",
    "NUMBER_OF_PEOPLE_HIT_BY_PAPERS",
    "NUMBER_OF_DOGS_HIT_BY_PAPERS",
    "MONEY_EARNED_ON_PAPER_ROUTES",
    "MOWING_ATTEMPTED",
    "MOWING_COMPLETED",
    "TIME_SPENT_MOWING",
    "MONEY_EARNED_MOWING",
    "SNOW_SHOVELING_ATTEMPTED",
    "SNOW_SHOVELING_COMPLETED",
    "TIME_SPENT_SHOVELING",
    "MONEY_EARNED_FROM_BIKE_RACES",
    "BOXING_MATCHED_ENTERED",
    "BOXING_MATCHES_WON",
    "MONEY_EARNED_FROM_BOXING",
    "PICTURES_TAKEN",
    "REMOVED018",
    "PICTURES_OF_NERDS",
    "PICTURES_OF_PREPS",
    "PICTURES_OF_GREASERS",
    "PICTURES_OF_JOCKS",
    "PICTURES_OF_TOWNIES",
    "PICTURES_OF_TEACHERS",
    "PICTURES_OF_PREFECTS",
    "PICTURES_OF_TOWNSFOLK",
    "PICTURES_OF_ZELKOS",
    "SODAS_BOUGHT",
    "NUMBER_OF_FERRIS_WHEEL_RIDES",
    "NUMBER_OF_GREETINGS",
    "NUMBER_OF_TAUNTS",
    "NUMBER_OF_PEOPLE_DEFEATED",
    "REMOVED020",
    "NUMBER_OF_TAGS_SPRAYED",
    "NUMBER_OF_NERD_TAGS_SPRAYED",
    "NUMBER_OF_PREPPIE_TAGS_SPRAYED",
    "NUMBER_OF_GREASER_TAGS_SPRAYED",
    "NUMBER_OF_JOCK_TAGS_SPRAYED",
    "NUMBER_OF_TIMES_SEEN_TAGGING_BY_AUTHORITY_FIGURES",
    "NUMBER_OF_ATTEMPTED_LOCK_PICKS",
    "NUMBER_OF_SUCCESSFUL_LOCK_PICKS",
    "NUMBER_OF_ITEMS_TAKEN_FROM_LOCKERS",
    "NUMBER_OF_TIMES_KNOCKED_DOWN_IN_DODGEBALL",
    "NUMBER_OF_DODGEBALLS_THROWN",
    "NUMBER_OF_TIMES_YOU_HIT_OPPONENT_IN_DODGEBALL",
    "NUMBER_OF_KEEPUPS_GAMES_PLAYED",
    "NUMBER_OF_KEEPUPS_GAMES_WON",
    "NUMBER_OF_PENALTY_SHOOTOUT_GAMES_PLAYED",
    "NUMBER_OF_PENALTY_SHOOTOUT_GAMES_WON",
    "MONEY_EARNED_ON_ERRANDS",
    "CONSUMO_GAMES_PLAYED",
    "CONSUMO_HIGH_SCORE",
    "MONEY_SPENT_ON_CONSUMO",
    "MONKEY_FLING_GAMES_PLAYED",
    "MONKEY_FLING_HIGH_SCORE",
    "MONEY_SPENT_ON_MONKEY_FLING",
    "FLYING_SQUIRREL_GAMES_PLAYED",
    "FLYING_SQUIRREL_HIGH_SCORE",
    "MONEY_SPENT_ON_FLYING_SQUIRREL",
    "FUTURE_STREET_RACER_GAMES_PLAYED",
    "MONEY_SPENT_ON_FUTURE_STREET_RACER",
    "FUTURE_STREET_RACER_3D_GAMES_PLAYED",
    "MONEY_SPENT_ON_FUTURE_STREET_RACER_3D",
    "NUMBER_OF_CARNIVAL_TICKETS_COLLECTED",
    "NUMBER_OF_CARNIVAL_TICKETS_USED",
    "NUMBER_OF_CARNIVAL_ITEMS_BOUGHT_USING_TICKETS",
    "NUMBER_OF_BASEBALL_TOSS_SPECIAL_TARGETS_HIT",
    "NUMBER_OF_BASEBALL_TOSS_UMPIRES_HIT",
    "NUMBER_OF_BASEBALL_TOSS_BALLS",
    "NUMBER_OF_BASEBALL_TOSS_STRIKES",
    "NUMBER_OF_SHOOTING_GALLERY_BB_GUN_PELLETS_FIRED",
    "NUMBER_OF_SHOOTING_GALLERY_BOTTLES_BROKEN",
    "NUMBER_OF_ROLLER_COASTER_RIDES",
    "NUMBER_OF_OCTOPUS_RIDES",
    "NUMBER_OF_FORTUNES_READ",
    "TIME_ON_BMX_RACE",
    "TIME_ON_RETRO",
    "TIME_ON_CRAPBMX",
    "TIME_ON_COP_BIKE",
    "TIME_ON_SCOOTER",
    "TIME_ON_BIKE",
    "TIME_ON_CUSTOM_BIKE",
    "TIME_ON_BAN_BIKE",
    "TIME_ON_MTN_BIKE",
    "TIME_ON_OLAD_BIKE",
    "TIME_ON_RACER_BIKE",
    "TIME_ON_AQUA_BIKE",
    "REMOVED012",
    "REMOVED013",
    "REMOVED014",
    "REMOVED015",
    "REMOVED016",
    "REMOVED017",
    "END_OF_STORED_STATS_MARKER",
    "TOTAL_PCT_COMPLETED",
    "MISSIONS_COMPLETED",
    "MASCOT_DANCE_ACCURACY",
    "NUMBER_OF_GRAVESTONES_SMASHED",
    "NUMBER_OF_PUMPKINS_SMASHED",
    "NUMBER_OF_GNOMES_DESTROYED",
    "RADIO_PARTS_COLLECTED",
    "NUMBER_OF_RUBBER_BANDS_COLLECTED",
    "NUMBER_OF_FANTASY_CARDS_OBTAINED",
    "NUMBER_OF_CLOTHING_FOUND_OR_BOUGHT",
    "FAVOURITE_BIKE_MODEL",
    "NUMBER_OF_CARNIVAL_RACES_LOST",
    "NUMBER_OF_STREET_RACES_LOST",
    "WATER_BALLOONS_ACCURACY",
    "ITCHING_POWDERS_ACCURACY",
    "STINK_BOMB_ACCURACY",
    "MARBLE_ACCURACY",
    "VOLCANO_ACCURACY",
    "SAVE_ZONES_UNLOCKED",
    "NUMBER_OF_FIGHTING_MOVES_UNLOCKED",
    "SUCCESS_PCT_VS_NERDS",
    "SUCCESS_PCT_VS_ZELKOS",
    "SUCCESS_PCT_VS_PREPPIES",
    "SUCCESS_PCT_VS_GREASERS",
    "SUCCESS_PCT_VS_JOCKS",
    "SUCCESS_PCT_VS_TOWNIES",
    "PUNCHES_ACCURACY",
    "KICKS_ACCURACY",
    "GRAPPLES_ACCURACY",
    "MELEE_ACCURACY",
    "PROJECTILE_ACCURACY",
    "FIRECRACKERS_ACCURACY",
    "SPUDS_ACCURACY",
    "EGGS_ACCURACY",
    "BOTTLE_ROCKETS_ACCURACY",
    "SLINGSHOT_ACCURACY",
    "SUPER_SLINGSHOT_ACCURACY",
    "SNOWBALLS_ACCURACY",
    "FOOD_ITEMS_ACCURACY",
    "MOST_HOSTILE_TOWARDS",
    "HATED_MOST_BY",
    "NUMBER_OF_TIMES_ESCAPED_AUTHORITY_FIGURES",
    "ATTENDANCE_PCT",
    "MOST_ATTENDED_CLASS",
    "LEAST_ATTENDED_CLASS",
    "NUMBER_OF_CLASSES_ATTENDED",
    "NUMBER_OF_ART_CLASSES_ATTENDED",
    "NUMBER_OF_ART_CLASSES_FAILED",
    "ART_CLASS_SUCCESS_PCT",
    "NUMBER_OF_CHEMISTRY_CLASSES_ATTENDED",
    "NUMBER_OF_CHEMISTRY_CLASSES_FAILED",
    "CHEMISTRY_CLASS_SUCCESS_PCT",
    "NUMBER_OF_ENGLISH_CLASSES_ATTENDED",
    "NUMBER_OF_ENGLISH_CLASSES_FAILED",
    "ENGLISH_CLASS_SUCCESS_PCT",
    "NUMBER_OF_PHOTOGRAPHY_CLASSES_ATTENDED",
    "NUMBER_OF_PHOTOGRAPHY_CLASSES_FAILED",
    "PHOTOGRAPHY_CLASS_SUCCESS_PCT",
    "NUMBER_OF_SHOP_CLASSES_ATTENDED",
    "NUMBER_OF_SHOP_CLASSES_FAILED",
    "SHOP_CLASS_SUCCESS_PCT",
    "NUMBER_OF_WRESTLING_CLASSES_ATTENDED",
    "NUMBER_OF_WRESTLING_CLASSES_FAILED",
    "WRESTLING_CLASS_SUCCESS_PCT",
    "NUMBER_OF_MATH_CLASSES_ATTENDED",
    "NUMBER_OF_MATH_CLASSES_FAILED",
    "MATH_CLASS_SUCCESS_PCT",
    "NUMBER_OF_GEOGRAPHY_CLASSES_ATTENDED",
    "NUMBER_OF_GEOGRAPHY_CLASSES_FAILED",
    "GEOGRAPHY_CLASS_SUCCESS_PCT",
    "NUMBER_OF_BIOLOGY_CLASSES_ATTENDED",
    "NUMBER_OF_BIOLOGY_CLASSES_FAILED",
    "BIOLOGY_CLASS_SUCCESS_PCT",
    "NUMBER_OF_MUSIC_CLASSES_ATTENDED",
    "NUMBER_OF_MUSIC_CLASSES_FAILED",
    "MUSIC_CLASS_SUCCESS_PCT",
    "NUMBER_OF_PAPER_ROUTES_ATTEMPTED",
    "NUMBER_OF_PAPER_ROUTES_COMPLETED",
    "PAPER_ROUTE_SUCCESS_PCT",
    "PAPER_DELIVERY_ACCURACY_PCT",
    "MOWING_FAILED",
    "MOWING_SUCCESS_PCT",
    "SNOW_SHOVELING_FAILED",
    "SNOW_SHOVELING_SUCCESS_PCT",
    "NUMBER_OF_BIKE_RACES_ENTERED",
    "NUMBER_OF_BIKE_RACES_WON",
    "NUMBER_OF_BIKE_RACES_LOST",
    "BIKE_RACE_WIN_PCT",
    "BOXING_MATCHED_LOST",
    "BOXING_MATCHES_SUCCESS_PCT",
    "NUMBER_OF_FAILED_LOCK_PICKS",
    "NUMBER_OF_DODGEBALL_GAMES_PLAYED",
    "NUMBER_OF_DODGEBALL_GAMES_WON",
    "NUMBER_OF_DODGEBALL_GAMES_LOST",
    "DODGEBALL_WIN_PCT",
    "DODGEBALL_ACCURACY",
    "NUMBER_OF_KEEPUPS_GAMES_LOST",
    "NUMBER_OF_PENALTY_SHOOTOUT_GAMES_LOST",
    "NUMBER_OF_ERRANDS_ATTEMPTED",
    "NUMBER_OF_ERRANDS_SUCCEEDED",
    "ERRAND_SUCCESS_PCT",
    "NUMBER_OF_CARNIVAL_GAMES_PLAYED",
    "NUMBER_OF_CARNIVAL_GAMES_WON",
    "NUMBER_OF_CARNIVAL_GAMES_LOST",
    "NUMBER_OF_HIGH_STRIKER_GAMES_PLAYED",
    "NUMBER_OF_HIGH_STRIKER_GAMES_WON",
    "NUMBER_OF_HIGH_STRIKER_GAMES_LOST",
    "HIGH_STRIKER_SUCCESS_PCT",
    "NUMBER_OF_BASEBALL_TOSS_GAMES_PLAYED",
    "NUMBER_OF_BASEBALL_TOSS_GAMES_WON",
    "NUMBER_OF_BASEBALL_TOSS_GAMES_LOST",
    "BASEBALL_TOSS_SUCCESS_PCT",
    "NUMBER_OF_SHOOTING_GALLERY_GAMES_PLAYED",
    "NUMBER_OF_SHOOTING_GALLERY_GAMES_WON",
    "NUMBER_OF_SHOOTING_GALLERY_GAMES_LOST",
    "SHOOTING_GALLERY_ACCURACY_PCT",
    "SHOOTING_GALLERY_SUCCESS_PCT",
    "NUMBER_OF_DUNK_TANK_GAMES_PLAYED",
    "NUMBER_OF_DUNK_TANK_GAMES_WON",
    "NUMBER_OF_DUNK_TANK_GAMES_LOST",
    "DUNK_TANK_SUCCESS_PCT",
};

// Every number not named here shows as a plain integer.
struct KindRun {
  // Both ends belong to the run, so a single statistic has the same number twice, as in {261,
  // 261}.
  int16_t first;
  int16_t last;
  StatDisplayKind kind;
};
// The kind also decides which getter gives a meaningful value: ratio, money and time are read as
// integers, percentage and distance as floats. A number moved to another kind needs its storage or
// its rule changed with it.
constexpr KindRun kKindRuns[] = {
    {1, 1, kStatRatio},      {267, 269, kStatRatio},  {279, 280, kStatRatio},
    {261, 261, kStatPct},    {263, 263, kStatPct},    {274, 278, kStatPct},
    {281, 299, kStatPct},    {303, 303, kStatPct},    {309, 309, kStatPct},
    {312, 312, kStatPct},    {315, 315, kStatPct},    {318, 318, kStatPct},
    {321, 321, kStatPct},    {324, 324, kStatPct},    {327, 327, kStatPct},
    {330, 330, kStatPct},    {333, 333, kStatPct},    {336, 336, kStatPct},
    {339, 340, kStatPct},    {342, 342, kStatPct},    {344, 344, kStatPct},
    {348, 348, kStatPct},    {350, 350, kStatPct},    {355, 356, kStatPct},
    {361, 361, kStatPct},    {368, 368, kStatPct},    {372, 372, kStatPct},
    {376, 377, kStatPct},    {381, 381, kStatPct},    {5, 11, kStatDistance},
    {0, 0, kStatMoney},      {58, 63, kStatMoney},    {171, 171, kStatMoney},
    {175, 175, kStatMoney},  {179, 179, kStatMoney},  {182, 182, kStatMoney},
    {216, 216, kStatMoney},  {219, 219, kStatMoney},  {222, 222, kStatMoney},
    {225, 225, kStatMoney},  {227, 227, kStatMoney},  {229, 229, kStatMoney},
    {2, 2, kStatTime},       {156, 156, kStatTime},   {174, 174, kStatTime},
    {178, 178, kStatTime},   {242, 253, kStatTime},   {271, 271, kStatString},
    {300, 301, kStatString}, {304, 305, kStatString},
};

// Rows 12, 13, 16, 28, 34 and 35 name statistic 0: scripts reading them see
// the change in money earned.
constexpr int16_t kSnapshotStats[kStatSnapshotRows] = {
    46,  31,  166, 308, 323, 311, 314, 320, 317, 169, 170, 205, 0,  0,  198, 34, 0, 35,  154,
    158, 146, 160, 148, 162, 150, 164, 152, 153, 0,   25,  26,  22, 20, 21,  0,  0, 302, 24};

// The slot here is the vehicle model's offset from the first vehicle model, as AddBikeTime uses
// it, and also the index into the names below. The three orders have to stay the same.
constexpr int16_t kFavouriteBikeStats[12] = {242, 243, 244, 245, 246, 247,
                                             248, 249, 250, 251, 252, 253};
constexpr const char* kFavouriteBikeNames[12] = {
    "Item_88", "Item_94",     "Item_89",     "BC_COP_BIKE",  "BC_SCOOTER",    "Item_87",
    "Item_90", "BC_BAN_BIKE", "BC_MTN_BIKE", "BC_OLAD_BIKE", "BC_RACER_BIKE", "Item_107"};
// Runs parallel to kFactionNames: entry 1 is statistic 143, taunts at jocks, and its name is
// FAC_JOCKS. Reordering one list alone would report the wrong faction.
constexpr int16_t kTauntStats[6] = {135, 143, 145, 141, 139, 137};
constexpr const char* kFactionNames[6] = {"FAC_NERDS",    "FAC_JOCKS",    "FAC_TOWNIES",
                                          "FAC_GREASERS", "FAC_PREPPIES", "FAC_ZELKOS"};
// Each entry is the first of three consecutive numbers: attended, failed and success percentage.
// For 307 these are 307, 308 and 309, and ComputedFloat depends on that spacing. The order matches
// kClassNames.
constexpr int16_t kClassStats[10] = {307, 310, 313, 325, 331, 328, 322, 316, 319, 334};
constexpr const char* kClassNames[10] = {"CN_ART", "CN_CHEM", "CN_ENG",   "CN_MAT",  "CN_BIO",
                                         "CN_GEO", "CN_GYM",  "CN_PHOTO", "CN_SHOP", "CN_MUS"};

struct MiniObjectiveRule {
  int16_t stat;
  int32_t threshold;
  int32_t objective;
};
// The first rule reads: when statistic 40 reaches 500, mini objective 2 is completed.
// IncrementStat applies these rules; the setters do not.
constexpr MiniObjectiveRule kMiniObjectiveRules[] = {
    {40, 500, 2}, {194, 100, 1}, {31, 20, 8}, {66, 263, 17}, {108, 1000, 20}};

// Pairs a - b read from stored numbers.
struct Difference {
  int16_t stat;
  int16_t a;
  int16_t b;
};
// The first entry makes statistic 272 from 54 minus 55, races entered less races won: 10 entered
// and 7 won give 3 lost.
constexpr Difference kDifferences[] = {
    {272, 54, 55},   {273, 56, 57},   {341, 172, 173}, {343, 176, 177}, {349, 180, 181},
    {351, 206, 207}, {357, 212, 213}, {358, 214, 215}, {347, 345, 346}, {354, 352, 353},
    {364, 362, 363}, {367, 365, 366}, {371, 369, 370}, {375, 373, 374}, {380, 378, 379}};

// pct(hit, attempted) and the like: statistic = pct(a, b).
struct Ratio {
  int16_t stat;
  int16_t a;
  int16_t b;
};
// The middle number is the part and the last one the whole, so {274, 71, 70} is balloons that hit
// over balloons thrown. Swapped, most results would be clamped to 100.
constexpr Ratio kRatios[] = {
    {263, 16, 15},   {274, 71, 70},   {275, 73, 72},   {276, 75, 74},   {277, 78, 77},
    {278, 83, 82},   {287, 100, 99},  {288, 102, 101}, {289, 104, 103}, {290, 106, 105},
    {291, 108, 107}, {292, 111, 110}, {293, 114, 113}, {294, 117, 116}, {295, 120, 119},
    {296, 122, 121}, {297, 124, 123}, {298, 126, 125}, {299, 128, 127}, {339, 338, 337},
    {340, 168, 167}, {342, 173, 172}, {344, 177, 176}, {348, 346, 345}, {350, 181, 180},
    {355, 353, 352}, {356, 211, 210}, {361, 360, 359}, {368, 366, 365}, {372, 370, 369},
    {376, 238, 237}, {377, 374, 373}, {381, 379, 378}};

// Everything that changes at run time, kept together so that one assignment can clear it.
struct State {
  // Raw bits; whether a cell is an integer or a float is not recorded. Writers and readers of one
  // number have to use the same type, because nothing converts between them.
  uint32_t values[kStoredStatCount] = {};
  // Values of the kSnapshotStats rows at the last UpdatePrincipalStats, the base that
  // GetPrincipalDiff subtracts.
  uint32_t snapshot[kStatSnapshotRows] = {};
  // Game time in milliseconds at the last UpdateTimers. AddBikeTime measures from it as well.
  uint32_t lastTime = 0;
  // Gates play time, travel and bike time. Plain sets and increments work whatever its value.
  bool tracking = false;
  StatLayoutEntry layout[kStatLayoutCapacity] = {};
  // Entries at this index and beyond are leftovers; GetLayoutEntry and HashState stop here.
  int32_t layoutCount = 0;
  void Reset() { *this = State{}; }
};
State g_state;

// Spreads the runs into one kind per number, so a lookup is a single index. Entries outside the
// runs stay at zero, the plain integer kind. It is built at compile time, where a run reaching
// past kStatCount is an error rather than a stray write.
struct KindTable {
  StatDisplayKind kinds[kStatCount] = {};
  constexpr KindTable() {
    for (const KindRun& r : kKindRuns)
      for (int32_t n = r.first; n <= r.last; ++n) kinds[n] = r.kind;
  }
};
constexpr KindTable kKinds;

// Low byte first whatever the machine's own order, and byte by byte, so the section needs no
// alignment. GetU32 is its exact inverse.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool Stored(int32_t number) { return number >= 0 && number < kStoredStatCount; }
// Does no range check of its own: the callers pass a number that Stored accepted or a constant
// inside the stored range.
int32_t Value(int32_t number) { return static_cast<int32_t>(g_state.values[number]); }

// Copies the bits instead of converting the number. The memcpy is the defined way to do this,
// where a pointer cast would break the aliasing rules.
float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
uint32_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Differences wrap rather than overflow: counters are what the game counted.
int32_t Minus(int32_t a, int32_t b) {
  // The subtraction is done unsigned because signed overflow is undefined in C++.
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Serves the numbers above the stored range for GetStatInt. Both parts go back through GetStatInt,
// so a part may be a stored or a computed number.
int32_t ComputedInt(int32_t number) {
  for (const Difference& d : kDifferences)
    if (d.stat == number) return Minus(CStats::GetStatInt(d.a), CStats::GetStatInt(d.b));
  // Adds the four counts of authority figures avoided: teachers 159, prefects 161, cops 163 and
  // orderlies 165. The sum is unsigned, so it wraps like the counters do.
  if (number == 302)
    return static_cast<int32_t>(g_state.values[159] + g_state.values[161] + g_state.values[163] +
                                g_state.values[165]);
  // A number without an integer rule reads as 0, percentages included, and that 0 carries on into
  // results built from it.
  return 0;
}

// The float counterpart of ComputedInt. The table is tried first, then the three groups whose
// whole has to be added up or whose part is a difference; no number fits two of them.
float ComputedFloat(int32_t number) {
  for (const Ratio& r : kRatios)
    if (r.stat == number)
      return StatPct(static_cast<float>(CStats::GetStatInt(r.a)),
                     static_cast<float>(CStats::GetStatInt(r.b)));
  if (number >= 281 && number <= 286) {
    // Defeats and knockouts lie in pairs from 84 on, one pair per faction. Number 283 gives 84 + 2
    // * 2 = 88, the preppies, with 89 as the knockouts. With 30 defeats and 10 knockouts the
    // result is 30 / 40, or 75.
    const int32_t defeated = 84 + 2 * (number - 281);
    const float d = static_cast<float>(Value(defeated));
    return StatPct(d, d + static_cast<float>(Value(defeated + 1)));
  }
  if (number == 303) {
    const float attended = static_cast<float>(CStats::GetStatInt(306));
    return StatPct(attended, attended + static_cast<float>(Value(166)));
  }
  for (int16_t attendedStat : kClassStats)
    if (number == attendedStat + 2) {
      const int32_t attended = CStats::GetStatInt(attendedStat);
      // The part is attended less failed, and the whole is attended. StatPct turns a class with no
      // attendance into 0 instead of dividing by zero.
      return StatPct(static_cast<float>(Minus(attended, CStats::GetStatInt(attendedStat + 1))),
                     static_cast<float>(attended));
    }
  return 0.0f;
}

// The one entry strictly best and reached once, else "NONE". The maximum
// starts from 0 with no winner, so all zeros give "NONE".
const char* SingleWinner(const int16_t* stats, const char* const* names, int n, bool largest) {
  // Looking for the smallest has to start from the first entry, since a start of 0 could not be
  // beaten by counts that are all positive.
  int32_t best = largest ? 0 : CStats::GetStatInt(stats[0]);
  int winner = largest ? -1 : 0;
  int ties = 0;
  for (int i = largest ? 0 : 1; i < n; ++i) {
    const int32_t v = CStats::GetStatInt(stats[i]);
    if (largest ? v > best : v < best) {
      best = v;
      winner = i;
      // Ties with an earlier best no longer matter once it is beaten: 4, 4, 6 ends with 6 as the
      // single winner, while 0, 4, 4, 2 ends with one tie and gives "NONE".
      ties = 0;
    } else if (v == best && winner >= 0) {
      // The winner test keeps zeros met before the first positive count from being taken as ties.
      ++ties;
    }
  }
  return winner < 0 || ties > 0 ? "NONE" : names[winner];
}

}  // namespace

// Gives a percentage from 0 to 100. With 3 of 4 it returns 75, with 5 of 4 it is held at 100, and
// a negative share becomes 0. An empty whole counts as 0, which keeps infinities and NaN out of
// the screen text.
float StatPct(float a, float b) {
  if (b == 0.0f) return 0.0f;
  return std::clamp(a / b * 100.0f, 0.0f, 100.0f);
}

// Clears the cells, the snapshot, the tracking switch and the layout alike, so a layout has to be
// built again and tracking switched on again afterwards.
void CStats::Initialise() {
  plat::RecordCall("CStats::Initialise");
  g_state.Reset();
  // Without this stamp the first UpdateTimers would measure from clock zero and could add all the
  // time before the start.
  g_state.lastTime = CFrameTimer::m_gameTimeMs;
}

// Writes to computed or out-of-range numbers are dropped silently. No mini objective is checked
// here, so setting a value past a threshold completes nothing until the next increment.
void CStats::SetStatInt(int32_t number, int32_t value) {
  if (Stored(number)) g_state.values[number] = static_cast<uint32_t>(value);
}

void CStats::SetStatFloat(int32_t number, float value) {
  // Stores the float's bits; GetStatInt on the same number would return those bits as a large
  // integer, not a rounded value.
  if (Stored(number)) g_state.values[number] = Bits(value);
}

// Adds to an integer statistic and completes the mini objectives whose threshold the new value
// meets. With statistic 40 at 499, adding 1 gives 500 and completes objective 2. A negative amount
// is allowed and subtracts.
void CStats::IncrementStat(int32_t number, int32_t amount) {
  if (!Stored(number)) return;
  // Added as unsigned so that a counter at its limit wraps instead of causing signed overflow.
  const int32_t next = static_cast<int32_t>(g_state.values[number] + static_cast<uint32_t>(amount));
  // Later increments meet the threshold too, so the completion check is what stops an objective
  // from being completed again. The cell is written after this loop: while CompleteMiniObjective
  // runs, a read of this statistic still gives the old value.
  for (const MiniObjectiveRule& rule : kMiniObjectiveRules)
    if (rule.stat == number && next >= rule.threshold &&
        !svc::Peds().IsMiniObjectiveComplete(rule.objective))
      svc::Peds().CompleteMiniObjective(rule.objective);
  g_state.values[number] = static_cast<uint32_t>(next);
}

// The cell has to hold float bits already; zero bits are 0.0, so a cleared cell is a valid start.
// The rule table is not consulted, which is why AddDistance has its own check.
void CStats::AddStatFloat(int32_t number, float amount) {
  if (Stored(number)) g_state.values[number] = Bits(AsFloat(g_state.values[number]) + amount);
}

// Stored numbers come straight from the cell and those above the marker from ComputedInt. The
// marker itself and numbers outside the list give 0.
int32_t CStats::GetStatInt(int32_t number) {
  if (Stored(number)) return Value(number);
  return number > kEndOfStoredStatsMarker && number < kStatCount ? ComputedInt(number) : 0;
}

// Splits like GetStatInt but asks ComputedFloat, which knows percentages and not differences. A
// caller that does not know the type should go by GetDisplayKind.
float CStats::GetStatFloat(int32_t number) {
  if (Stored(number)) return AsFloat(g_state.values[number]);
  return number > kEndOfStoredStatsMarker && number < kStatCount ? ComputedFloat(number) : 0.0f;
}

// Returns static text, so the caller has nothing to free. Numbers that are not strings give null,
// while a string statistic without a winner gives "NONE".
const char* CStats::GetStatString(int32_t number) {
  switch (number) {
    case 271: {
      // The first maximum wins here; ties do not matter.
      int winner = -1;
      // The comparison is strict and starts from 0, so a bike never ridden cannot win.
      int32_t best = 0;
      for (int i = 0; i < 12; ++i)
        if (Value(kFavouriteBikeStats[i]) > best) {
          best = Value(kFavouriteBikeStats[i]);
          winner = i;
        }
      return winner < 0 ? "NONE" : kFavouriteBikeNames[winner];
    }
    case 300:
      return SingleWinner(kTauntStats, kFactionNames, 6, true);
    case 301:
      // Faction respect is the player slot's, which no service offers yet.
      return "NONE";
    case 304:
      return SingleWinner(kClassStats, kClassNames, 10, true);
    case 305:
      return SingleWinner(kClassStats, kClassNames, 10, false);
    default:
      return nullptr;
  }
}

// A number outside the list counts as a plain integer, for which GetStatInt then returns 0.
StatDisplayKind CStats::GetDisplayKind(int32_t number) {
  return number >= 0 && number < kStatCount ? kKinds.kinds[number] : kStatInt;
}

const char* CStats::GetStatName(int32_t number) {
  return number >= 0 && number < kStatCount ? kStatNames[number] : nullptr;
}

// Returns -1 for a bad row because 0 is a real statistic that several rows name.
int32_t CStats::GetSnapshotStat(int32_t row) {
  return row >= 0 && row < kStatSnapshotRows ? kSnapshotStats[row] : -1;
}

// Takes a new base for GetPrincipalDiff: right after this call the differences are 0 until a
// counter moves.
void CStats::UpdatePrincipalStats() {
  for (int32_t row = 0; row < kStatSnapshotRows; ++row) {
    const int32_t stat = kSnapshotStats[row];
    const StatDisplayKind kind = GetDisplayKind(stat);
    // Floats are kept as bits, integers as they are. Percentages and strings match neither branch
    // and would leave the row's previous snapshot in place.
    if (kind == kStatFloat || kind == kStatDistance)
      g_state.snapshot[row] = Bits(GetStatFloat(stat));
    else if (kind != kStatPct && kind < kStatString)
      g_state.snapshot[row] = static_cast<uint32_t>(GetStatInt(stat));
  }
}

// The change since the last snapshot: 12 then and 15 now give 3. The subtraction is an integer
// one, which holds because the rows in kSnapshotStats are integer or money statistics. A distance
// row would subtract float bits and give nonsense.
int32_t CStats::GetPrincipalDiff(int32_t row) {
  if (row < 0 || row >= kStatSnapshotRows) return 0;
  return Minus(GetStatInt(kSnapshotStats[row]), static_cast<int32_t>(g_state.snapshot[row]));
}

void CStats::SetTracking(bool on) { g_state.tracking = on; }
bool CStats::IsTracking() { return g_state.tracking; }

// Fills a buffer of kStatsSectionSize bytes supplied by the caller. The time stamp, the tracking
// switch and the layout are not saved.
void CStats::WriteSaveData(uint8_t* section) {
  // Clearing first leaves the reserved words after the snapshot at zero, and ReadSaveData rejects
  // a section where they are not.
  std::memset(section, 0, kStatsSectionSize);
  PutU32(section, kStatsSectionVersion);
  PutU32(section + 4, kStatsSectionSize);
  PutU32(section + 8, kStoredStatCount);
  PutU32(section + 12, kStatSnapshotRows);
  // Values start after the 16-byte header. With 260 of them the snapshot begins at 16 + 4 * 260 =
  // 1056, and with 38 rows the reserved words begin at 1056 + 4 * 38 = 1208. These offsets are
  // written out, so they have to change together with the counts.
  for (int32_t i = 0; i < kStoredStatCount; ++i) PutU32(section + 16 + 4 * i, g_state.values[i]);
  for (int32_t i = 0; i < kStatSnapshotRows; ++i)
    PutU32(section + 1056 + 4 * i, g_state.snapshot[i]);
}

// Both the header and the reserved words are checked before the first cell is written, so a
// refused section leaves the current statistics untouched. The caller has to pass a full section,
// as no length is given.
bool CStats::ReadSaveData(const uint8_t* section) {
  if (GetU32(section) != kStatsSectionVersion || GetU32(section + 4) != kStatsSectionSize ||
      GetU32(section + 8) != uint32_t(kStoredStatCount) ||
      GetU32(section + 12) != uint32_t(kStatSnapshotRows)) {
    plat::Log("%s: header is not version 1, size 1468, 260 values, 38 rows; nothing restored",
              kStatsSectionName);
    return false;
  }
  for (int32_t i = 0; i < kStatsReservedWords; ++i)
    if (GetU32(section + 1208 + 4 * i) != 0) {
      plat::Log("%s: reserved word %d is not zero; nothing restored", kStatsSectionName, i);
      return false;
    }
  // Copies bits, so integers and floats need no separate handling. The time stamp stays as it was,
  // and play time goes on from the running clock.
  for (int32_t i = 0; i < kStoredStatCount; ++i) g_state.values[i] = GetU32(section + 16 + 4 * i);
  for (int32_t i = 0; i < kStatSnapshotRows; ++i)
    g_state.snapshot[i] = GetU32(section + 1056 + 4 * i);
  return true;
}

// Counts cells that are not zero, so a statistic set back to 0 is not included. Computed numbers
// and the snapshot are left out.
int32_t CStats::CountChangedStats() {
  int32_t changed = 0;
  for (uint32_t v : g_state.values)
    if (v) ++changed;
  return changed;
}

// Folds the state into the caller's running hash, so several parts of a program can be chained.
uint64_t CStats::HashState(uint64_t hash) {
  // The FNV-1a step: xor one byte, then multiply by the 64-bit FNV prime. Taking bytes by
  // shifting, low one first, gives the same hash on machines of either byte order.
  const auto mix = [&hash](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (v >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  for (uint32_t v : g_state.values) mix(v);
  for (uint32_t v : g_state.snapshot) mix(v);
  mix(g_state.lastTime);
  mix(g_state.tracking ? 1u : 0u);
  // The count goes in before the entries, and only entries in use follow, so leftovers from a
  // cleared layout cannot change the hash.
  mix(static_cast<uint32_t>(g_state.layoutCount));
  for (int32_t i = 0; i < g_state.layoutCount; ++i) {
    mix(static_cast<uint32_t>(g_state.layout[i].stat));
    mix(g_state.layout[i].kind);
    mix(g_state.layout[i].textKey);
  }
  return hash;
}

// Adds the milliseconds since the last call to statistic 2, the time played. With the stamp at
// 1000 and the clock at 1016, that is 16.
void CStats::UpdateTimers() {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // The unsigned difference stays right when the millisecond clock wraps past its top.
  const uint32_t elapsed = now - g_state.lastTime;
  // The stamp moves even with tracking off, so time spent untracked is not added in one lump when
  // tracking returns.
  g_state.lastTime = now;
  if (g_state.tracking) g_state.values[2] += elapsed;
}

namespace {

// The shared way into the layout for groups, headings and statistics. The label is kept as its
// name hash, not as text, so the caller's string need not outlive the call; without a label the
// key is 0.
void AddLayoutEntry(int16_t stat, uint16_t kind, const char* label) {
  if (g_state.layoutCount >= kStatLayoutCapacity) {
    plat::Log("statistics: the layout holds %d entries; '%s' refused", kStatLayoutCapacity,
              label ? label : "");
    return;
  }
  g_state.layout[g_state.layoutCount++] = {stat, kind, label ? ComputeNameHash(label) : 0u};
}

// An index outside the layout finds no entry and gives false, so callers need no range check.
bool LayoutKindIs(int32_t entry, uint16_t kind) {
  const StatLayoutEntry* e = CStats::GetLayoutEntry(entry);
  return e && e->kind == kind;
}

// The most a ratio statistic can reach; -1 where there is none.
int32_t RatioMaximum(int32_t number) {
  switch (number) {
    case 1:
      return 40;
    case 267:
      return CCollectiblesMgr::GetTotalOfType(1);
    case 268:
      return CCollectiblesMgr::GetTotalOfType(2);
    case 269:
      return CCollectiblesMgr::GetTotalOfType(3);
    case 279:
      return 5;
    case 280:
      return 11;
    default:
      // The cases match the ratio runs in kKindRuns. A new ratio statistic needs a case here too,
      // or its text would show -1 as the maximum.
      return -1;
  }
}

// In the units the cells are kept in. FormatLayoutEntry divides by 1000, so this is 100 on the
// screen.
constexpr int32_t kTravelMiniObjectiveDistance = 100000;

// Adds first and then compares the new total, so the step that crosses the limit completes the
// objective. A negative objective means there is none for this kind of travel.
void AddDistance(int32_t number, float moved, int32_t objective) {
  CStats::AddStatFloat(number, moved);
  if (objective >= 0 && CStats::GetStatFloat(number) >= kTravelMiniObjectiveDistance &&
      !svc::Peds().IsMiniObjectiveComplete(objective))
    svc::Peds().CompleteMiniObjective(objective);
}

}  // namespace

// Groups and headings carry statistic -1, as they show no value of their own.
void CStats::AddLayoutGroup(const char* label) { AddLayoutEntry(-1, kStatLayoutGroup, label); }
void CStats::AddLayoutHeading(const char* label) { AddLayoutEntry(-1, kStatLayoutHeading, label); }
void CStats::AddLayoutStat(const char* label, int32_t number) {
  // Checked before the cast to 16 bits, which could otherwise turn a wrong number into a valid
  // one. Computed statistics are accepted as well as stored ones.
  if (number < 0 || number >= kStatCount) {
    plat::Log("statistics: layout statistic %d is outside 0..%d; refused", number, kStatCount - 1);
    return;
  }
  AddLayoutEntry(static_cast<int16_t>(number), kStatLayoutStat, label);
}
int32_t CStats::GetNumLayoutItems() { return g_state.layoutCount; }
// Resets the count alone; the old entries are overwritten as new ones are added.
void CStats::ClearLayout() { g_state.layoutCount = 0; }
// The pointer leads into the shared array, so the entry behind it may change after ClearLayout and
// new additions.
const StatLayoutEntry* CStats::GetLayoutEntry(int32_t entry) {
  return entry >= 0 && entry < g_state.layoutCount ? &g_state.layout[entry] : nullptr;
}
bool CStats::IsLayoutGroup(int32_t entry) { return LayoutKindIs(entry, kStatLayoutGroup); }
bool CStats::IsLayoutHeading(int32_t entry) { return LayoutKindIs(entry, kStatLayoutHeading); }
bool CStats::IsLayoutStat(int32_t entry) { return LayoutKindIs(entry, kStatLayoutStat); }

// Writes the value of a statistic entry as screen text. The arguments are pushed first and
// FormatText then uses them with the chosen key, so their number and order have to fit that key's
// text.
bool CStats::FormatLayoutEntry(int32_t entry, char* text, int32_t size) {
  // Refuses before anything is pushed, so no stray argument is left waiting for the next text.
  if (!IsLayoutStat(entry) || !text || size <= 0) return false;
  const int32_t number = g_state.layout[entry].stat;
  HudService& hud = svc::Hud();
  const char* key = "STAT_INT";
  switch (GetDisplayKind(number)) {
    case kStatInt:
      hud.PushTextParamInt(GetStatInt(number));
      break;
    case kStatRatio:
      hud.PushTextParamInt(GetStatInt(number));
      hud.PushTextParamInt(RatioMaximum(number));
      key = "STAT_RATIO";
      break;
    case kStatFloat:
      hud.PushTextParamFloat(GetStatFloat(number));
      key = "STAT_FLOAT";
      break;
    case kStatPct:
      hud.PushTextParamFloat(GetStatFloat(number));
      key = "STAT_PCT";
      break;
    case kStatDistance:
      hud.PushTextParamFloat(GetStatFloat(number) / 1000.0f);
      key = "STAT_DISTANCE";
      break;
    case kStatMoney:
      hud.PushTextParamInt(GetStatInt(number));
      key = "STAT_MONEY";
      break;
    case kStatTime: {
      // Unsigned, so that a time past 2^31 milliseconds does not turn negative. For 93784000 ms
      // the seconds are 93784, which come out as 1 day, 2 hours, 3 minutes and 4 seconds.
      const uint32_t seconds = static_cast<uint32_t>(GetStatInt(number)) / 1000u;
      // Eight bits are enough: the largest 32-bit count of milliseconds is 49 days.
      const uint8_t days = static_cast<uint8_t>(seconds / 86400u);
      // The day is pushed only when there is one, and the key below is picked by the same test.
      // STAT_TIME_D therefore gets four arguments and STAT_TIME three.
      if (days > 0) hud.PushTextParamInt(days);
      hud.PushTextParamInt(static_cast<int32_t>(seconds % 86400u / 3600u));
      hud.PushTextParamInt(static_cast<int32_t>(seconds % 3600u / 60u));
      hud.PushTextParamInt(static_cast<int32_t>(seconds % 60u));
      key = days > 0 ? "STAT_TIME_D" : "STAT_TIME";
      break;
    }
    case kStatString: {
      const char* name = GetStatString(number);
      // The name goes in as a text key, not as finished text.
      hud.PushTextParamKey(name ? name : "NONE");
      key = "STAT_STRING";
      break;
    }
  }
  return hud.FormatText(key, text, size);
}

// Credits one frame's movement to at most one distance statistic. Nothing counts while tracking is
// off, while the camera's fade state is 1 or during an area transition.
void CStats::UpdateTravel(const StatTravelStep& step) {
  if (!g_state.tracking || svc::Camera().FadeState() == 1 || svc::World().IsAreaTransitionRunning())
    return;
  if (step.inVehicle) {
    // Being in a vehicle and having one come from separate queries, so both are checked. Without a
    // vehicle the step is dropped rather than counted as walking.
    if (!step.hasVehicle) return;
    if (step.bikeClass) {
      // Among the bike class, type 8 goes to the moped distance and earns no bike time. The others
      // add to their model's time as well as to the bike distance, which completes objective 9.
      if (step.vehicleType == 8) {
        AddStatFloat(9, step.moved);
      } else {
        AddBikeTime(step.vehicleModel);
        AddDistance(7, step.moved, 9);
      }
    } else if (step.vehicleType == 6) {
      AddStatFloat(10, step.moved);
    } else if (step.vehicleType == 7) {
      AddStatFloat(8, step.moved);
    }
    // Vehicles of other types end here uncounted, and the return keeps a ride from also counting
    // as travel on foot.
    return;
  }
  // The order matters: swimming wins over a skateboard, and walking is what remains. Only walking
  // has an objective, number 10.
  if (step.swimming)
    AddStatFloat(11, step.moved);
  else if (step.skateboard)
    AddStatFloat(6, step.moved);
  else
    AddDistance(5, step.moved, 10);
}

namespace {
constexpr int32_t kBikeVehicleClass = 1;
constexpr int32_t kWaterLiquid = 1;

// The type check makes the cast valid, since peds and vehicles are the physical entities expected
// here. A null or other entity counts as not having moved.
float MovedThisFrame(const CEntity* e) {
  if (!e || !(e->IsPed() || e->IsVehicle())) return 0.0f;
  return static_cast<const CPhysical*>(e)->distanceMoved;
}
}  // namespace

// Gathers the facts of the player's frame and leaves the choice of statistic to UpdateTravel.
// Without a player or its entity there is nothing to count.
void CStats::UpdatePlayerTravel() {
  PedService& peds = svc::Peds();
  CPed* player = peds.PlayerPed();
  CEntity* body = player ? peds.PedEntity(player) : nullptr;
  if (!body) return;
  StatTravelStep step;
  CEntity* vehicle = peds.PedVehicle(player);
  step.inVehicle = peds.PlayerInVehicle();
  step.hasVehicle = vehicle != nullptr;
  if (vehicle) {
    step.bikeClass = svc::Vehicles().VehicleClass(vehicle) == kBikeVehicleClass;
    step.vehicleType = svc::Vehicles().VehicleType(vehicle);
    step.vehicleModel = vehicle->modelIndex;
  }
  float surfaceZ = 0.0f;
  int32_t liquid = 0;
  step.swimming = peds.PedLiquid(player, &surfaceZ, &liquid) && liquid == kWaterLiquid;
  SkateSoundFacts board;
  step.skateboard = peds.SkateFacts(body, board) && board.boardActive;
  // The vehicle's movement is used only when the player is reported in it; otherwise the body's
  // own counts, even if a vehicle is known.
  step.moved = MovedThisFrame(step.inVehicle ? vehicle : body);
  UpdateTravel(step);
}

// Adds the time since the last UpdateTimers to the ridden model's statistic. If UpdateTimers has
// already run in this frame the stamp equals the clock and nothing is added.
void CStats::AddBikeTime(int32_t vehicleModel) {
  if (!g_state.tracking) return;
  const int32_t first = CModelInfo::ms_vehicleRange.first;
  // The list has twelve bikes; a model outside them has no statistic.
  const int32_t slot = first < 0 ? -1 : vehicleModel - first;
  if (slot < 0 || slot >= 12) return;
  IncrementStat(kFavouriteBikeStats[slot],
                static_cast<int32_t>(CFrameTimer::m_gameTimeMs - g_state.lastTime));
}

// The frame step that closes the interval, so it belongs after UpdatePlayerTravel.
void UpdatePlayTimeStat() {
  plat::RecordCall("UpdatePlayTimeStat");
  CStats::UpdateTimers();
}

// Unlike Initialise, this leaves the time stamp at 0, so Initialise has to follow before time is
// tracked again.
void ResetStatsState() { g_state.Reset(); }
