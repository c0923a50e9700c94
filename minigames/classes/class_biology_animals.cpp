// The eight dissection animals: each one's texture list, stage programme and
// stage layouts. A layout writes only the fields its stage needs; the rest
// keep what earlier stages left (the pins of the flaps, the organs' places).
#include <cmath>
#include <cstring>
#include <string>

#include "minigames/classes/class_biology.h"
#include "minigames/framework/minigame_draw.h"

namespace {
// Turns an animal index and a stage number into a filled-in ClassBiology, working from constant
// tables. BioProgrammeStep reads a stage's tool and marks from a programme string, BioLoadAnimal
// passes an animal's texture list to the game, and BioLayOutStage finds the stage's shape in
// kAnimals and writes sprites, pins, cut dots and items into the game's fields through the Layout
// helper. kTextureLists, kProgrammes and kAnimals share one animal index, so their rows must stay
// in the same order. Each programme string must also match its stage list step for step, because
// the tool comes from one and the layout from the other.
struct TexEntry {
  // The texture number that the layouts use. It is stored with the name because list order can
  // differ from it: the pigeon lists 14 before 13.
  int32_t index;
  const char* name;
};
struct TextureList {
  const char* dictionaries[3];
  // One count per dictionary; in every row the three add up to total.
  int32_t counts[3];
  const TexEntry* entries;
  int32_t total;
};

constexpr TexEntry kFrogTex[] = {
    {0, "frog_long"},          {1, "frog_close"},         {2, "frog_guts"},
    {3, "frog_heart"},         {4, "frog_stoma"},         {5, "frog_intes"},
    {6, "frog_flap_r_closed"}, {7, "frog_flap_l_closed"}, {8, "frog_flap_r_pinch"},
    {9, "frog_flap_l_pinch"},  {10, "frog_flap_r_pull"},  {11, "frog_flap_l_pull"},
    {12, "frog_flap_r_open"},  {13, "frog_flap_l_open"}};
constexpr TexEntry kRatTex[] = {
    {0, "rat_long"},          {1, "rat_close"},         {2, "rat_guts"},
    {3, "rat_flap_closed_r"}, {4, "rat_flap_closed_l"}, {5, "rat_flap_pinch_r"},
    {6, "rat_flap_pinch_l"},  {7, "rat_flap_pull_r"},   {8, "rat_flap_pull_l"},
    {9, "rat_flap_open_r"},   {10, "rat_flap_open_l"},  {11, "rat_heart"},
    {12, "rat_liver"},        {13, "rat_intes"},        {14, "rat_testes"}};
constexpr TexEntry kPerchTex[] = {{0, "perch_long"},  {1, "perch_close"},    {2, "perch_guts"},
                                  {3, "perch_eye"},   {4, "perch_skinflap"}, {5, "perch_gills"},
                                  {6, "perch_liver"}, {7, "perch_stomach"}};
constexpr TexEntry kPigeonTex[] = {
    {0, "bird_long"},          {1, "bird_close"},         {2, "bird_guts"},
    {3, "bird_flap_closed_r"}, {4, "bird_flap_closed_l"}, {5, "bird_flap_pinch_r"},
    {6, "bird_flap_pinch_l"},  {7, "bird_flap_pull_r"},   {8, "bird_flap_pull_l"},
    {9, "bird_flap_open_r"},   {10, "bird_flap_open_l"},  {11, "bird_heart"},
    {12, "bird_liver"},        {14, "bird_gizz_open"},    {13, "bird_gizz_closed"},
    {15, "bird_pebble_a"},     {16, "bird_pebble_b"},     {17, "bird_pebble_c"}};
constexpr TexEntry kPigTex[] = {
    {0, "pig_long"},         {1, "pig_close"},        {2, "pig_guts"},
    {3, "pig_snout"},        {4, "pig_cord"},         {5, "pig_flap_r_close"},
    {6, "pig_flap_l_close"}, {7, "pig_flap_r_pinch"}, {8, "pig_flap_l_pinch"},
    {9, "pig_flap_r_pull"},  {10, "pig_flap_l_pull"}, {11, "pig_flap_r_open"},
    {12, "pig_flap_l_open"}, {13, "pig_heart"},       {14, "pig_lungs"},
    {15, "pig_intes"},       {16, "pig_stomach"}};
constexpr TexEntry kBatTex[] = {
    {0, "bat_long"},          {1, "bat_close"},         {2, "bat_guts"},
    {3, "bat_flap_closed_r"}, {4, "bat_flap_closed_l"}, {5, "bat_flap_pinch_r"},
    {6, "bat_flap_pinch_l"},  {7, "bat_flap_pull_r"},   {8, "bat_flap_pull_l"},
    {9, "bat_flap_open_r"},   {10, "bat_flap_open_l"},  {11, "bat_heart"},
    {12, "bat_LUNGS"},        {13, "bat_liver"}};
constexpr TexEntry kTurtleTex[] = {{0, "turtle_long"},  {1, "turtle_close"},   {2, "turtle_guts"},
                                   {3, "turtle_belly"}, {4, "turtle_heart"},   {5, "turtle_liver"},
                                   {6, "turtle_lungs"}, {7, "turtle_stomach"}, {8, "turtle_intes"}};
constexpr TexEntry kAlienTex[] = {
    {0, "alien_long"},          {1, "alien_close"},         {2, "alien_guts"},
    {3, "alien_flap_closed_r"}, {4, "alien_flap_closed_l"}, {5, "alien_flap_pinch_r"},
    {6, "alien_flap_pinch_l"},  {7, "alien_flap_pull_r"},   {8, "alien_flap_pull_l"},
    {9, "alien_flap_open_r"},   {10, "alien_flap_open_l"},  {11, "alien_heart"},
    {12, "alien_kidney"},       {13, "alien_spleen"},       {14, "alien_stomach"}};

// The longest list has 18 entries, which fits the 20 that BioLoadAnimal has room for.
constexpr TextureList kTextureLists[kBioAnimals] = {
    {{"MG_BioFrog1", "MG_BioFrog2", "MG_BioFrog3"}, {4, 5, 5}, kFrogTex, 14},
    {{"MG_BioRat1", "MG_BioRat2", "MG_BioRat3"}, {4, 6, 5}, kRatTex, 15},
    {{"MG_BioPerch1", "MG_BioPerch2", "MG_BioPerch3"}, {3, 2, 3}, kPerchTex, 8},
    {{"MG_BioPigeon1", "MG_BioPigeon2", "MG_BioPigeon3"}, {5, 7, 6}, kPigeonTex, 18},
    {{"MG_BioPig1", "MG_BioPig2", "MG_BioPig3"}, {6, 4, 7}, kPigTex, 17},
    {{"MG_BioBat1", "MG_BioBat2", "MG_BioBat3"}, {4, 4, 6}, kBatTex, 14},
    {{"MG_BioTurtle1", "MG_BioTurtle2", "MG_BioTurtle3"}, {3, 3, 3}, kTurtleTex, 9},
    {{"MG_BioAlien1", "MG_BioAlien2", "MG_BioAlien3"}, {4, 6, 5}, kAlienTex, 15}};

// Stage programmes: the tool of each stage (M magnifier, P pin, S scalpel,
// F forceps) with its marks (g gross-out, w dish swap). The bat plays the frog's.
constexpr const char* kProgrammes[kBioAnimals] = {
    "P S S S F P M S Fg M S Fg M S F",
    "P S S S F P M S Fg M S Fg M S Fg M S F",
    "P M S Fg S Fg M S Fg M S Fg M S F",
    "P S S S F P M S Fg M S Fg M S Fgw Fgw F",
    "P M S Fg M S Fg S S S Fg P M S Fg M S Fg M S Fg M S F",
    "P S S S F P M S Fg M S Fg M S F",
    "P S F M S F M S F M S F M S F M S F",
    "P S S F P M S F M S F M S F M S F"};

// The layouts' shapes.
enum Shape : int8_t {
  kPinAnimal,  // stage 0: four pins (three on the perch)
  kOpenCut,    // an open line over the closed flaps or one organ
  kPullFlaps,  // two flaps of two pulls each
  kPinFlaps,   // two pins on the opened flaps
  kMagnify,    // one organ to identify
  kLoopCut,    // a loop around an organ's close-up
  kRemove      // one organ carried to the dish
};
// One stage's arrangement: view becomes the game's background number, while organ and line index
// the animal's own tables.
struct StageLayout {
  Shape shape;
  int8_t view;
  int8_t organ;  // -1 for the flaps
  // Read only by kOpenCut, as an index into Animal::lines; -1 elsewhere.
  int8_t line;
};
// An organ has two placements: at and scale in the body scene, where at is also the magnifier
// target and the forceps' grab point, and closeAt and closeScale for the close-up that a loop cut
// shows.
struct Organ {
  int8_t texture;
  BioPoint at;
  float scale;
  BioPoint closeAt;
  float closeScale;
  int8_t loopDots;
  // Gives both the loop's radius (its length) and the direction of the first dot.
  BioPoint loopStart;  // from the close-up's centre
  float anchorScale;   // 0: the loop's dots are final positions
  float fillScale;
  // Organs inside the body use a stage no later than the one that opens it, so they already lie
  // under the flaps being pulled.
  int8_t showFrom;  // the first stage whose scene shows it
};
// A cut line given by its two ends and a bulge, or dot by dot through fixed, in which case from,
// to and bulge are ignored.
struct OpenLine {
  int8_t dots;
  BioPoint from, to;
  float bulge;            // the middle's offset in y
  const BioPoint* fixed;  // exact dots, or null
};
struct Animal {
  const StageLayout* stages;
  int8_t stageCount;
  const Organ* organs;
  int8_t organCount;
  OpenLine lines[4];
  // The first of eight consecutive textures: closed, pinched, pulled and open, each as a right and
  // left pair. State and side are added to this number, so the order in the texture list matters.
  int8_t flapTexture;  // the closed right flap; -1 without flaps
  int8_t pinCount;
  BioPoint pins[4];
};

// In these pairs index 0 is the flap left of the centre and index 1 the one to its right, matching
// the flap textures, where side 0 has the even offsets.
constexpr BioPoint kFlapClosed[2] = {{-32.0f, -6.0f}, {39.5f, -8.0f}};
constexpr BioPoint kFlapOpen[2] = {{-130.5f, -11.5f}, {123.5f, -13.5f}};
constexpr BioPoint kFlapGrab[2] = {{-25.5f, 2.5f}, {27.0f, 2.5f}};
constexpr BioPoint kFlapPins[2] = {{-134.0f, -20.0f}, {122.0f, -22.0f}};
constexpr float kFlapScale = 0.63f;

constexpr BioPoint kFrogLine0[10] = {
    {-0.3137f, -160.388f}, {-0.3137f, -126.230f}, {-0.3137f, -92.072f}, {-0.3137f, -57.914f},
    {-0.3137f, -23.756f},  {-0.3137f, 10.402f},   {-0.3137f, 44.560f},  {-0.3137f, 78.719f},
    {-0.3137f, 112.876f},  {-0.3137f, 147.034f}};
constexpr BioPoint kFrogLine1[10] = {
    {-82.112f, -93.814f},  {-71.758f, -117.628f}, {-57.263f, -138.336f}, {-36.555f, -151.796f},
    {-10.671f, -156.973f}, {15.214f, -155.938f},  {41.099f, -147.654f},  {61.807f, -132.124f},
    {76.302f, -115.557f},  {88.727f, -94.850f}};

// Arguments follow the order of StageLayout's fields; -1 fills an organ or line that the shape
// does not use.
#define STAGE(shape, view, organ, line) \
  StageLayout { shape, view, organ, line }
#define P0 STAGE(kPinAnimal, 0, -1, -1)
#define OC(line) STAGE(kOpenCut, 1, -1, line)
#define OCO(organ, line) STAGE(kOpenCut, 1, organ, line)
#define PF STAGE(kPullFlaps, 1, -1, -1)
#define PN STAGE(kPinFlaps, 1, -1, -1)
#define MAG(view, o) STAGE(kMagnify, view, o, -1)
#define LOOP(view, o) STAGE(kLoopCut, view, o, -1)
#define REM(view, o) STAGE(kRemove, view, o, -1)
// The usual sequence for an organ: identify it in the body, cut around its close-up, then carry it
// away.
#define TRIPLE(o) MAG(1, o), LOOP(2, o), REM(1, o)

constexpr StageLayout kFrogStages[] = {P0, OC(0),     OC(1),     OC(2),    PF,
                                       PN, TRIPLE(0), TRIPLE(1), TRIPLE(2)};
constexpr StageLayout kRatStages[] = {P0, OC(0),     OC(1),     OC(2),     PF,
                                      PN, TRIPLE(0), TRIPLE(1), TRIPLE(2), TRIPLE(3)};
// Organ 1 has no magnifier stage, and its loop is cut in view 1 instead of the close-up view 2.
constexpr StageLayout kPerchStages[] = {P0,        MAG(1, 0), LOOP(2, 0), REM(1, 0), LOOP(1, 1),
                                        REM(1, 1), TRIPLE(2), TRIPLE(3),  TRIPLE(4)};
constexpr StageLayout kPigeonStages[] = {P0,        OC(0),     OC(1),     OC(2),     PF,
                                         PN,        TRIPLE(0), TRIPLE(1), MAG(1, 5), OCO(5, 3),
                                         REM(1, 2), REM(1, 3), REM(1, 4)};
// Organs 0 and 1 are taken in view 0 before the body is opened; the flaps are pulled only at stage
// 10, which is why the other four organs have 10 as their first stage.
constexpr StageLayout kPigStages[] = {
    P0,    MAG(0, 0), LOOP(2, 0), REM(0, 0), MAG(0, 1), LOOP(2, 1), REM(0, 1), OC(0),
    OC(1), OC(2),     PF,         PN,        TRIPLE(2), TRIPLE(3),  TRIPLE(4), TRIPLE(5)};
constexpr StageLayout kTurtleStages[] = {P0,        OCO(0, 0), REM(1, 0), TRIPLE(1),
                                         TRIPLE(2), TRIPLE(3), TRIPLE(4), TRIPLE(5)};
constexpr StageLayout kAlienStages[] = {P0,        OC(0),     OC(1),     PF,       PN,
                                        TRIPLE(0), TRIPLE(1), TRIPLE(2), TRIPLE(3)};

// Fills in a centred close-up at scale 1.2 and a loop of radius 80 whose first dot is straight
// above the centre, since y runs downwards. Zero dots suits organs that no kLoopCut stage uses.
#define ORGAN(tex, x, y, s, dots, anchor, fill, from) \
  Organ { tex, {x, y}, s, {0.0f, 0.0f}, 1.2f, dots, {0.0f, -80.0f}, anchor, fill, from }

// These spell out their own close-ups. With anchor 0 the heart's first dot ends up at (14.345 +
// 5.5, -82.799 - 17.5) = (19.845, -100.299), with no screen scaling.
constexpr Organ kFrogOrgans[] = {
    {3, {1.5f, -87.0f}, 0.505f, {5.5f, -17.5f}, 1.16f, 22, {14.345f, -82.799f}, 0.0f, 0.505f, 4},
    {4, {12.0f, 4.0f}, 0.705f, {20.0f, 32.5f}, 1.48f, 42, {21.805f, -183.514f}, 0.0f, 0.705f, 4},
    {5, {3.0f, 60.0f}, 0.715f, {20.0f, -14.0f}, 1.28f, 36, {13.163f, -87.564f}, 0.0f, 0.715f, 4}};
constexpr Organ kRatOrgans[] = {ORGAN(11, 0.0f, -85.0f, 0.5f, 18, 0.0f, 0.19f, 4),
                                ORGAN(12, -15.0f, -20.0f, 0.6f, 34, 0.0f, 0.38f, 4),
                                ORGAN(13, 5.0f, 45.0f, 0.7f, 34, 0.0f, 0.465f, 4),
                                ORGAN(14, 0.0f, 110.0f, 0.5f, 28, 0.0f, 0.43f, 4)};
constexpr Organ kPerchOrgans[] = {ORGAN(3, -150.0f, -20.0f, 0.6f, 19, 0.0f, 0.24f, 0),
                                  ORGAN(4, 0.0f, 10.0f, 0.8f, 30, 0.0f, 0.715f, 3),
                                  ORGAN(5, -90.0f, 0.0f, 0.6f, 39, 0.0f, 0.47f, 5),
                                  ORGAN(6, -10.0f, 20.0f, 0.6f, 29, 0.0f, 0.375f, 5),
                                  ORGAN(7, 60.0f, 30.0f, 0.6f, 34, 0.0f, 0.61f, 5)};
// The pebbles lie on the gizzard, which stays drawn under them.
constexpr Organ kPigeonOrgans[] = {ORGAN(11, 0.0f, -85.0f, 0.5f, 21, 0.0f, 0.46f, 4),
                                   ORGAN(12, -20.0f, -15.0f, 0.6f, 34, 0.0f, 0.67f, 4),
                                   ORGAN(15, 10.0f, 40.0f, 0.4f, 0, 0.0f, 0.75f, 13),
                                   ORGAN(16, 30.0f, 55.0f, 0.4f, 0, 0.0f, 0.75f, 13),
                                   ORGAN(17, 15.0f, 70.0f, 0.4f, 0, 0.0f, 0.75f, 13),
                                   ORGAN(13, 20.0f, 55.0f, 0.7f, 0, 0.0f, 0.75f, 4)};
constexpr Organ kPigOrgans[] = {ORGAN(3, -170.0f, 10.0f, 0.6f, 27, 0.0f, 0.11f, 0),
                                ORGAN(4, 20.0f, 120.0f, 0.5f, 26, 0.0f, 0.2f, 0),
                                ORGAN(13, 0.0f, -85.0f, 0.5f, 24, 0.0f, 0.255f, 10),
                                ORGAN(14, 0.0f, -40.0f, 0.7f, 39, 0.0f, 0.425f, 10),
                                ORGAN(16, -20.0f, 15.0f, 0.6f, 28, 0.0f, 0.35f, 10),
                                ORGAN(15, 10.0f, 65.0f, 0.7f, 36, 0.0f, 0.47f, 10)};
constexpr Organ kBatOrgans[] = {ORGAN(11, 0.0f, -80.0f, 0.5f, 21, 1.21f, 0.6f, 4),
                                ORGAN(13, -15.0f, -10.0f, 0.6f, 30, 0.71f, 0.49f, 4),
                                ORGAN(12, 10.0f, 50.0f, 0.6f, 24, 0.71f, 0.48f, 4)};
// The Part's programme cuts around the heart twice.
constexpr Organ kTurtleOrgans[] = {ORGAN(3, 0.0f, 0.0f, 1.0f, 0, 0.0f, 0.6f, 0),
                                   ORGAN(4, 0.0f, -90.0f, 0.5f, 18, 0.71f, 0.48f, 3),
                                   ORGAN(4, -50.0f, -50.0f, 0.5f, 18, 1.21f, 0.6f, 3),
                                   ORGAN(7, 30.0f, -10.0f, 0.6f, 28, 1.06f, 0.5f, 3),
                                   ORGAN(8, 0.0f, 60.0f, 0.7f, 34, 1.06f, 0.5f, 3),
                                   ORGAN(5, -40.0f, 20.0f, 0.6f, 34, 0.755f, 0.49f, 3)};
constexpr Organ kAlienOrgans[] = {ORGAN(11, 0.0f, -85.0f, 0.5f, 18, 1.21f, 0.6f, 3),
                                  ORGAN(12, -30.0f, -20.0f, 0.6f, 34, 0.71f, 0.48f, 3),
                                  ORGAN(13, 30.0f, 10.0f, 0.6f, 34, 0.755f, 0.49f, 3),
                                  ORGAN(14, 0.0f, 60.0f, 0.7f, 28, 1.06f, 0.5f, 3)};

// Ends of the cuts that several animals share: down the middle, across the top and across the
// bottom. With a bulge of -60 the top line arches upwards, its middle near y = -94.5 - 60 =
// -154.5.
constexpr BioPoint kMidFrom{0.0f, -150.0f}, kMidTo{0.0f, 140.0f};
constexpr BioPoint kTopFrom{-82.0f, -94.0f}, kTopTo{88.0f, -95.0f};
constexpr BioPoint kLowFrom{-80.32f, 107.13f}, kLowTo{82.40f, 99.74f};
constexpr OpenLine kNoLine{0, {}, {}, 0.0f, nullptr};
constexpr BioPoint kFrogPins[4] = {
    {-54.0f, -120.0f}, {61.0f, -124.0f}, {-32.0f, 135.0f}, {29.0f, 122.5f}};
// The fourth entry only fills the array; the perch's pinCount is 3.
constexpr BioPoint kPerchPins[4] = {{-200.0f, 0.0f}, {190.0f, -10.0f}, {0.0f, 90.0f}, {}};

// The counts come from sizeof, so stages and organs must be passed as arrays, not pointers, and a
// longer table needs no change here. The casts limit both counts to 127.
#define ANIMAL(stages, organs, l0, l1, l2, l3, flap, pinCount, pins)                  \
  Animal {                                                                            \
    stages, int8_t(sizeof stages / sizeof stages[0]), organs,                         \
        int8_t(sizeof organs / sizeof organs[0]), {l0, l1, l2, l3}, flap, pinCount, { \
      pins[0], pins[1], pins[2], pins[3]                                              \
    }                                                                                 \
  }
// Braced values given as macro arguments need parentheses around them, because the preprocessor
// would otherwise split them at their commas.
#define LINE(n, from, to, bulge) \
  OpenLine { n, from, to, bulge, nullptr }

// Rows run frog, rat, perch, pigeon, pig, bat, turtle, alien. Lines are numbered by position, so
// kNoLine holds the place of a line that no stage of that animal uses.
const Animal kAnimals[kBioAnimals] = {
    ANIMAL(kFrogStages, kFrogOrgans, (OpenLine{10, {}, {}, 0.0f, kFrogLine0}),
           (OpenLine{10, {}, {}, 0.0f, kFrogLine1}), LINE(8, kLowFrom, kLowTo, 0.0f), kNoLine, 6, 4,
           kFrogPins),
    ANIMAL(kRatStages, kRatOrgans, LINE(14, kMidFrom, kMidTo, 0.0f),
           LINE(7, kTopFrom, kTopTo, -60.0f), LINE(6, kLowFrom, kLowTo, 0.0f), kNoLine, 3, 4,
           kFrogPins),
    ANIMAL(kPerchStages, kPerchOrgans, kNoLine, kNoLine, kNoLine, kNoLine, -1, 3, kPerchPins),
    ANIMAL(kPigeonStages, kPigeonOrgans, LINE(9, kMidFrom, kMidTo, 0.0f),
           LINE(8, kTopFrom, kTopTo, -60.0f), LINE(5, kLowFrom, kLowTo, 0.0f),
           LINE(8, (BioPoint{-40.0f, 55.0f}), (BioPoint{80.0f, 55.0f}), 20.0f), 3, 4, kFrogPins),
    ANIMAL(kPigStages, kPigOrgans, LINE(10, kMidFrom, kMidTo, 0.0f),
           LINE(6, kTopFrom, kTopTo, -60.0f), LINE(7, kLowFrom, kLowTo, 0.0f), kNoLine, 5, 4,
           kFrogPins),
    ANIMAL(kFrogStages, kBatOrgans, LINE(14, kMidFrom, kMidTo, 0.0f),
           LINE(7, kTopFrom, kTopTo, -60.0f), LINE(6, kLowFrom, kLowTo, 0.0f), kNoLine, 3, 4,
           kFrogPins),
    ANIMAL(kTurtleStages, kTurtleOrgans,
           LINE(7, (BioPoint{0.0f, -120.0f}), (BioPoint{0.0f, 120.0f}), 0.0f), kNoLine, kNoLine,
           kNoLine, -1, 4, kFrogPins),
    ANIMAL(kAlienStages, kAlienOrgans, LINE(14, kMidFrom, kMidTo, 0.0f),
           LINE(7, kTopFrom, kTopTo, -60.0f), kNoLine, kNoLine, 3, 4, kFrogPins)};

// An index outside the table falls back to the nearest row, 0 or 7, so lookups stay within bounds.
int32_t Clamp(int32_t a) { return a < 0 ? 0 : (a > kBioAnimals - 1 ? kBioAnimals - 1 : a); }

// The stage at which an organ goes to the dish; past the programme when never.
int32_t RemovalStage(const Animal& a, int32_t organ) {
  for (int32_t s = 0; s < a.stageCount; ++s)
    if (a.stages[s].shape == kRemove && a.stages[s].organ == organ) return s;
  // Larger than any stage number (the longest programme has 24 stages), so an organ that is never
  // removed passes every "not yet removed" test.
  return 1000;
}
// Stage at which the flaps are pulled. Without such a stage the result is 1000, so the test for
// opened flaps in Scene never succeeds.
int32_t PullStage(const Animal& a) {
  for (int32_t s = 0; s < a.stageCount; ++s)
    if (a.stages[s].shape == kPullFlaps) return s;
  return 1000;
}

// Writes into the game for one BioLayOutStage call; it holds references only and keeps nothing
// afterwards.
struct Layout {
  ClassBiology& g;
  const Animal& a;
  void Sprite(int32_t texture, const BioPoint& at, float scale) {
    // Past the sixteenth sprite the request is dropped. The fullest layout, four organs under
    // eight flap sprites, uses 12.
    if (g.spriteCount >= kBioMaxSprites) return;
    const int32_t i = g.spriteCount++;
    g.spriteTexture[i] = texture;
    g.spritePosition[i] = at;
    g.spriteScale[i] = scale;
  }
  // The opened flaps (once pulled) and the organs still in the body, the
  // last of the list first; the sprite index of `organ`, -1 when not shown.
  int32_t Scene(int32_t stage, int32_t organ, bool withFlaps) {
    int32_t found = -1;
    // Starts the sprite list afresh, so anything a stage adds for itself has to come after Scene.
    g.spriteCount = 0;
    // Strictly after the pull stage, because kPullFlaps adds its own flap sprites. Offset 6 is the
    // open pair.
    if (withFlaps && a.flapTexture >= 0 && stage > PullStage(a))
      for (int32_t side = 0; side < 2; ++side)
        Sprite(a.flapTexture + 6 + side, kFlapOpen[side], kFlapScale);
    // Going backwards puts organ 0 at the end of the sprite list, which is how the pigeon's
    // pebbles come after the gizzard, the last organ in its table.
    for (int32_t o = a.organCount - 1; o >= 0; --o) {
      const Organ& org = a.organs[o];
      // The comparison is strict so that an organ is still present in the stage that removes it:
      // the frog's heart goes at stage 8, is listed there, and is gone from stage 9.
      if (stage < org.showFrom || RemovalStage(a, o) < stage) continue;
      // Taken before the call, when spriteCount is still the index that Sprite is about to fill.
      if (o == organ) found = g.spriteCount;
      Sprite(org.texture, org.at, org.scale);
    }
    return found;
  }
  // Replaces the first count targets and marks them unpinned; targets beyond that keep their old
  // positions.
  void Pins(int32_t count, const BioPoint* at) {
    g.pinTargetCount = count;
    for (int32_t i = 0; i < count && i < kBioMaxTargets; ++i) {
      g.pinTargets[i] = at[i];
      g.pinned[i] = false;
    }
  }
  // Sets up a single line in slot 0. Kind 1 is a closed loop and kind 0 an open line, as ShapeOf
  // reads them.
  void Line(int32_t kind, int32_t n) {
    g.lineCount = 1;
    g.lineKind[0] = kind;
    g.dotCount[0] = n < 0 ? 0 : (n > kBioMaxDots ? kBioMaxDots : n);
    g.head[0] = 0;
    g.lineDirection[0] = 0;
  }
  void OpenCut(const OpenLine& line) {
    Line(0, line.dots);
    for (int32_t d = 0; d < g.dotCount[0]; ++d) {
      if (line.fixed) {
        g.dots[0][d] = line.fixed[d];
        continue;
      }
      // Runs from 0 at the first dot to 1 at the last; a single dot takes 0, which avoids dividing
      // by zero.
      const float t = g.dotCount[0] > 1 ? float(d) / float(g.dotCount[0] - 1) : 0.0f;
      g.dots[0][d] = BioPoint{
          line.from.x + (line.to.x - line.from.x) * t,
          line.from.y + (line.to.y - line.from.y) * t + line.bulge * 4.0f * t * (1.0f - t)};
    }
    // Has to follow Line, since it clears only the lines below lineCount.
    g.ClearCutLines();
  }
  // Spaces the dots evenly on a circle around the close-up's centre, clockwise on the screen.
  void Loop(const Organ& org) {
    Line(1, org.loopDots);
    const float r =
        std::sqrt(org.loopStart.x * org.loopStart.x + org.loopStart.y * org.loopStart.y);
    const float start = std::atan2(org.loopStart.y, org.loopStart.x);
    const bool anchored = org.anchorScale > 0.0f;
    for (int32_t d = 0; d < g.dotCount[0]; ++d) {
      // Divides by the number of dots, not one less, so the last dot does not land on the first;
      // the closing segment joins them. With 18 dots they are 20 degrees apart.
      const float angle = start + 6.2831853f * float(d) / float(g.dotCount[0]);
      const float x = r * std::cos(angle), y = r * std::sin(angle);
      // An anchored loop is stretched by the screen scale and its own factor before being moved to
      // the centre; the bat's heart gets a radius of 80 * 1.21 = 96.8 times the scale on each
      // axis.
      g.dots[0][d] = anchored ? BioPoint{x * MGScaleX() * org.anchorScale + org.closeAt.x,
                                         y * MGScaleY() * org.anchorScale + org.closeAt.y}
                              : BioPoint{x + org.closeAt.x, y + org.closeAt.y};
    }
    g.ClearCutLines();
  }
};
}  // namespace

// Counts tool letters until it reaches the wanted stage. For the pigeon's stage 14 that is the
// first "Fgw": forceps, gross-out and dish swap.
bool BioProgrammeStep(int32_t animal, int32_t stage, BioStageStep* out) {
  const char* p = kProgrammes[Clamp(animal)];
  int32_t s = 0;
  for (; *p; ++p) {
    if (*p == ' ') continue;
    // The marks g and w are not in the set, and && keeps s from advancing on them, so only tools
    // count as stages.
    if (std::strchr("MPSF", *p) && s++ == stage) {
      out->tool = *p == 'M' ? kBioMagnifier
                            : (*p == 'P' ? kBioPin : (*p == 'S' ? kBioScalpel : kBioForceps));
      out->grossOut = p[1] == 'g';
      // p[2] is read only once p[1] is known to be g, so the look-ahead cannot run past the
      // terminator.
      out->dishSwap = p[1] == 'g' && p[2] == 'w';
      return true;
    }
  }
  // A negative stage or one beyond the programme ends here with *out untouched.
  return false;
}

void BioLoadAnimal(ClassBiology& game) {
  const TextureList& list = kTextureLists[Clamp(game.animal)];
  // Owns the mask names that entries points into, so it must outlive the LoadAnimalTextures call;
  // both arrays are gone when this function returns.
  std::string masks[20];
  MinigameTextureEntry entries[20];
  const int32_t total = list.total < 20 ? list.total : 20;
  for (int32_t i = 0; i < total; ++i) {
    const TexEntry& e = list.entries[i];
    // Textures 0 to 2 are loaded without a mask; the others pair with a texture of the same name
    // plus "_x".
    if (e.index > 2) masks[i] = std::string(e.name) + "_x";
    entries[i] = {e.index, e.name, e.index > 2 ? masks[i].c_str() : nullptr};
  }
  game.LoadAnimalTextures(total, entries, list.dictionaries[0], list.dictionaries[1],
                          list.dictionaries[2], list.counts[0], list.counts[1], list.counts[2]);
}

void BioLayOutStage(ClassBiology& g) {
  const Animal& a = kAnimals[Clamp(g.animal)];
  const int32_t stage = g.stage;
  // Outside the stage list nothing is written, not even the background.
  if (stage < 0 || stage >= a.stageCount) return;
  const StageLayout& st = a.stages[stage];
  // Null for stages without an organ; the magnify, loop and remove cases then stop after the
  // background is set.
  const Organ* org = st.organ >= 0 && st.organ < a.organCount ? &a.organs[st.organ] : nullptr;
  Layout l{g, a};
  g.background = st.view;
  switch (st.shape) {
    case kPinAnimal:
      // Shows whatever is on the outside from the start, such as the pig's organs 0 and 1; the
      // frog has nothing there.
      l.Scene(stage, -1, false);
      g.ShowAllSprites();
      l.Pins(a.pinCount, a.pins);
      break;
    case kOpenCut:
      // Only the thing being cut is drawn: the one organ or the two closed flaps, without the rest
      // of the body.
      g.spriteCount = 0;
      if (org) {
        l.Sprite(org->texture, org->at, org->scale);
      } else if (a.flapTexture >= 0) {
        for (int32_t side = 0; side < 2; ++side)
          l.Sprite(a.flapTexture + side, kFlapClosed[side], kFlapScale);
      }
      g.ShowAllSprites();
      if (st.line >= 0 && st.line < 4) l.OpenCut(a.lines[st.line]);
      break;
    case kPullFlaps: {
      // Lists the organs as the next stage will have them, so they are already in place beneath
      // the flaps.
      l.Scene(stage + 1, -1, false);
      // First flap sprite. The flap in a given state and side is then sprite k + 2 * state + side,
      // a formula used again for itemSprites below.
      const int32_t k = g.spriteCount;
      for (int32_t state = 0; state < 4; ++state)
        for (int32_t side = 0; side < 2; ++side)
          l.Sprite(a.flapTexture + 2 * state + side,
                   state == 3 ? kFlapOpen[side] : kFlapClosed[side], kFlapScale);
      g.ShowAllSprites();
      // Only the closed pair, k and k + 1, starts visible; the pinched, pulled and open sprites
      // wait hidden in their slots.
      for (int32_t s = k + 2; s < g.spriteCount; ++s) g.spriteVisible[s] = false;
      g.itemCount = 2;
      for (int32_t side = 0; side < 2; ++side) {
        g.grabPoint[side] = kFlapGrab[side];
        g.itemKind[side] = kBioTwoPullFlap;
        g.pullDirection[side] = side == 0 ? kBioLeft : kBioRight;
        // A texture number, unlike itemSprites, which holds indexes into the sprite list.
        g.dishSprite[side] = a.flapTexture + 6 + side;
        for (int32_t state = 0; state < 4; ++state)
          g.itemSprites[side][state] = k + 2 * state + side;
        g.removed[side] = false;
        g.held[side] = false;
      }
      break;
    }
    case kPinFlaps:
      l.Scene(stage, -1, true);
      g.ShowAllSprites();
      // Overwrites pin targets 0 and 1 only; kRemove later brings these two back by restoring the
      // count.
      l.Pins(2, kFlapPins);
      break;
    case kMagnify:
      if (!org) break;
      l.Scene(stage, st.organ, true);
      g.ShowAllSprites();
      g.magnifierTargetCount = 1;
      g.magnifierTargets[0] = org->at;
      g.magnifierFound[0] = false;
      g.dishShown = false;
      // Coming from a stage where something was carried, the player starts with an empty hand and
      // has to pick the magnifier. Otherwise the current tool is kept.
      if (stage > 0 && a.stages[stage - 1].shape == kRemove) g.tool = g.heldSprite = 0;
      break;
    case kLoopCut:
      if (!org) break;
      g.spriteCount = 0;
      l.Sprite(org->texture, org->closeAt, org->closeScale);
      g.ShowAllSprites();
      // The close-up shows no pins. Only the count is cleared, so positions and pinned marks
      // survive for the kRemove stage that follows.
      g.pinTargetCount = 0;
      l.Loop(*org);
      break;
    case kRemove: {
      if (!org) break;
      const int32_t rest = l.Scene(stage, st.organ, true);
      g.ShowAllSprites();
      // Brings back the first two pins as they were left before the close-up. The perch (animal 2)
      // has no flaps to hold, so its count stays as it is.
      if (g.animal != 2) g.pinTargetCount = 2;
      g.itemCount = 1;
      g.grabPoint[0] = org->at;
      g.itemKind[0] = kBioOrgan;
      g.pullDirection[0] = kBioCarried;
      g.dishSprite[0] = org->texture;
      // The organ's own sprite within the scene; an organ has no pull states, so the other three
      // entries are -1.
      g.itemSprites[0][0] = rest;
      g.itemSprites[0][1] = g.itemSprites[0][2] = g.itemSprites[0][3] = -1;
      g.removed[0] = false;
      g.held[0] = false;
      g.dishShown = true;
      // Empties the dish of the previous organ before this one is carried to it.
      g.dishFilled = false;
      g.dishFillScale = org->fillScale;
      break;
    }
  }
}
