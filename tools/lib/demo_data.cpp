#include "platform/disk_file.h"
#include "tools/lib/demo_data.h"

#include "tools/lib/acswpn_writer.h"
#include "tools/lib/ped_data_writer.h"
#include "tools/lib/carcols_writer.h"
#include "tools/lib/demo_paths.h"
#include "tools/lib/demo_fairground_data.h"
#include "tools/lib/handling_writer.h"
#include "tools/lib/script_archive_writer.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <string_view>

#include "platform/log.h"
#include "hud/hud_tutorial.h"
#include "platform/paths.h"
#include "tools/lib/ai_tables_writer.h"
#include "tools/lib/clothing_writer.h"
#include "tools/lib/walkable_mesh_writer.h"
#include "tools/lib/audio_config_writer.h"
#include "tools/lib/playlist_writer.h"
#include "tools/lib/demo_speech_data.h"
#include "tools/lib/col_areas_writer.h"
#include "tools/lib/gsa_info_writer.h"
#include "tools/lib/demo_act_trees.h"
#include "tools/lib/demo_actor.h"
#include "tools/lib/demo_anims.h"
#include "tools/lib/demo_sign_data.h"
#include "tools/lib/demo_tag_data.h"
#include "tools/lib/demo_gsa.h"
#include "tools/lib/demo_scenes.h"
#include "tools/lib/demo_markers.h"
#include "tools/lib/demo_sky.h"
#include "tools/lib/demo_level.h"
#include "tools/lib/demo_stream_archive.h"
#include "tools/lib/demo_cabinet.h"
#include "tools/lib/ui_border_writer.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"
#include "tools/lib/text_table_writer.h"
#include "tools/lib/demo_cutscene.h"
#include "tools/lib/demo_bio_music.h"
#include "tools/lib/demo_darts_lock.h"
#include "tools/lib/demo_front_end.h"
#include "tools/lib/object_data_writer.h"
#include "tools/lib/radar_files_writer.h"
#include "tools/lib/surface_dat_writer.h"
#include "tools/lib/surface_table_writer.h"
#include "tools/lib/mirror_list_writer.h"
#include "tools/lib/particle_cfg_writer.h"
#include "tools/lib/weather_zones_writer.h"
#include "tools/lib/fx_files_writer.h"
#include "tools/lib/area_glow_writer.h"
#include "tools/lib/post_process_fx.h"
#include "tools/lib/step_effects_writer.h"
#include "tools/lib/imusic_writer.h"
#include "tools/lib/playlist_writer.h"
#include "tools/lib/sound_bank_writer.h"
#include "tools/lib/unlock_table_writer.h"
#include "tools/lib/zelko_def_fx.h"

namespace {
bool WriteFile(const std::string& path, std::string_view text);

// An area's 64 route values: every area by exit 0 but one.
RadarRouteSpec DemoRoute(const char* area, int towards, int exit) {
  RadarRouteSpec r{area, std::vector<int>(64, 0)};
  r.exits[size_t(towards)] = exit;
  return r;
}

bool WriteRadarAreaFiles(const std::string& root) {
  std::vector<RadarExitSpec> exits(2);
  exits[0] = {"MainMap", 1, -20.0f, 20.0f, 0.0f};
  exits[1] = {"Boys_Dorm", 0, 620.0f, 620.0f, 0.0f};
  std::vector<RadarRouteSpec> routes;
  routes.push_back(DemoRoute("MainMap", 14, 1));
  routes.push_back(DemoRoute("Boys_Dorm", 0, 0));
  std::vector<RadarAreaBoxSpec> boxes(2);
  boxes[0] = {"MainMap", -800, 800, -800, 800, -100, 300, "Outdoor"};
  boxes[1] = {"Boys_Dorm", 600, 640, 600, 640, 0, 12, "Indoor_FirstFloor"};
  return WriteFile(root + "/Config/Dat/ExitLocs.dat", BuildExitLocations(exits)) &&
         WriteFile(root + "/Config/Dat/BlipLocs.dat", BuildBlipRoutes(routes)) &&
         WriteFile(root + "/Config/Dat/areabbox.dat", BuildAreaBoxes(boxes));
}
// Folders the start-up and the loaders look in.
const char* const kFolders[] = {
    "Config",
    "Config/Dat",
    "Config/Dat2",
    "Config/Text",
    "Config/hdt",
    "Stream",
    "TXD",
    "TXD/ls",
    "TXD/lsw",
    "Anim",
    "Act",
    "Movies",
    "Cuts",
    "Coll",
    "Dat",
    "models",
    "models/peds",
    "models/objects",
    "models/vehicles",
    "models/wprops",
    "models/accssory",
    "data",
    "Graphics",
};

// Dropouts think less of nerds than of anyone else.
constexpr size_t kDemoNerdColumn = 1;

struct DemoFile {
  const char* path;
  std::string_view text;
};
const DemoFile kFiles[] = {
    {"Config/version.cfg", "1\n1\n"},
    // No prop hierarchies yet: the count line only.
    {"Config/Dat/PropHXDs.dat", "0\n"},
    // Two property entries and the first few surface classes.
    {"Config/Dat/SURFDATA.DAT",
     "# surface properties\n"
     "2\n"
     "1 0 0 0 0 0\n"
     "0 1 1 0 0 1\n"
     "# classes by surface id\n"
     "0\n1\n1\n2\n"},
    // One accessory pair: half the demo kids wear a cap.
    {"Config/Dat/accssory.dat",
     "AccessoryPedPair\n\tBEGIN\n"
     "\t\tPed \"DemoKid\"\n\t\tAccessory \"DemoCap\"\n"
     "\t\tSocketOnPed \"Head\"\n\t\tSocketOnAccessory \"Root\"\n"
     "\t\tProbablility 50\n\t\tWinterOnly 0\n\t\tAllSeasons 1\n"
     "\tEND\n"},
    // Two gnomes and two rubber bands.
    {"Config/Dat/colctbls.dat",
     "# collectibles by kind\n"
     "Gnome\nGnome01\nGnome02\nEND\n"
     "RubberBand\nRubBand01\nRubBand02\nend\n"},
    // The headless movie back end plays any regular file.
    {"Movies/Halvorn.wmv", "demo logo movie\n"},
    {"Movies/Intro.wmv", "demo intro movie\n"},
    // The demo player: a jump, a few steps forward, a look round and a click.
    {"input_script.txt",
     "# ms  device  what\n"
     "1000 key 57 down\n"
     "1300 key 57 up\n"
     "1500 key 17 down\n"
     "2500 key 17 up\n"
     "3000 mouse 40 0\n"
     "3500 mousebutton 0 down\n"
     "3600 mousebutton 0 up\n"},
};

bool WriteFile(const std::string& path, std::string_view text) {
  return plat::WriteFileAtomic(path, text.data(), text.size());
}

// The yard's lights (area 0): a saturated magenta point light by the
// tower's west wall and a shadow-casting spot light over the yard, looking
// down.
bool WriteDemoLightTable(const std::string& root) {
  GsaInfoLight magenta;
  magenta.name = "co_shed_magenta";
  magenta.kind = 2;
  magenta.radius = 14.0f;
  magenta.ownColour = 1;
  magenta.diffuse[0] = magenta.diffuse[2] = 1.0f;
  magenta.translation[0] = -5.0f;
  magenta.translation[1] = 2.0f;
  magenta.translation[2] = 3.0f;
  magenta.attenuation[0] = 1.0f;
  GsaInfoLight spot;
  spot.name = "yard_spot";
  spot.kind = 1;
  spot.radius = 30.0f;
  spot.diffuse[0] = spot.diffuse[1] = spot.diffuse[2] = 1.0f;
  // Its direction (the first column) straight down.
  const float down[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  for (int i = 0; i < 9; ++i) spot.rotation[i] = down[i];
  spot.translation[0] = -14.0f;
  spot.translation[1] = 8.0f;
  spot.translation[2] = 12.0f;
  spot.attenuation[0] = 1.0f;
  spot.outerAngle = 0.6f;
  spot.innerAngle = 0.4f;
  spot.castShadows = 1;
  spot.sizeHint = 1024;
  spot.useDefaultDepthBias = 1;
  const std::vector<uint8_t> table = WriteGsaInfo({{0, "Lights/tschool.gsa", {magenta, spot}}});
  return WriteFile(root + "/Graphics/gsa_info.dat",
                   std::string_view(reinterpret_cast<const char*>(table.data()), table.size()));
}

// The English text archive: the texts the start-up, the loading screen and
// the error boxes show, a front-end table and the credits.
bool BuildDemoText(const std::string& root) {
  TextTableBuilder general;
  general.Add("RARC_LOADING", u"Loading...")
      .Add("SYS_ERROR", u"Error")
      .Add("SYS_INIT_FAILED", u"The game could not start.")
      .Add("SYS_APP_CREATE_ERROR", u"The game window could not be created.")
      .Add("SYS_SHADER_MODEL_ERROR", u"This graphics card cannot draw the game.")
      .Add("DEMO_YARD", u"The New Student")
      .Add("TIME_LEFT", u"Time left: ~z~:~z~")
      .Add("MONEY", u"You have ~$~.")
      .Add("DBH_Text1", u"Hit the other team with the ball.")
      .Add("DBH_BACK", u"Back");
  // The loading screen's hints: every key the hint box may pick has a text.
  const char16_t* const hints[] = {
      u"Press ~heart~ to say hello.", u"Be in class when the bell goes.",
      u"Sleep in your bed to save the game.", u"The map shows where your tasks wait."};
  for (int i = 0; i < kTutorialKeyCount; ++i) general.Add(kTutorialKeys[i], hints[i % 4]);
  AddDemoPlayTexts(&general);
  AddDemoBioMusicTexts(&general);
  AddDemoDartsLockTexts(&general);
  AddDemoSignTexts(&general);
  AddDemoSpeechTexts(&general);
  // The English lesson: a level-1 word set, its screen and the grades.
  general.Add("MGCE_T1G01WORDS", u"4")
      .Add("MGCE_T1G01W01", u"CAT")
      .Add("MGCE_T1G01W02", u"ACT")
      .Add("MGCE_T1G01W03", u"TACK")
      .Add("MGCE_T1G01W04", u"AT")
      .Add("MGCE_BADWORDS", u"0")
      .Add("MGCE_SHORTWORDS", u"0")
      .Add("MGCE_INFO", u"Make words from the letters on the board.")
      .Add("CLASS_CONTINUE", u"Continue")
      .Add("MGCE_TIME", u"Time ~i~:~z~")
      .Add("MGCE_SCORE", u"Score ~i~%")
      .Add("MGCE_ENTER", u"Enter")
      .Add("CN_ENG", u"English")
      .Add("CN_CHEM", u"Chemistry")
      .Add("CLASS_PASS", u"Passed")
      .Add("CLASS_FAIL", u"Failed")
      .Add("CLASS_EXIT", u"Continue")
      .Add("GRADE_F", u"F");
  // The maths lesson: its screen, the score message and the question titles.
  general.Add("MGMA_INFO", u"Point at the right answer and pick it.")
      .Add("MGMA_FOOTER", u"Continue")
      .Add("MGMA_TIME", u"Time ~i~:~z~")
      .Add("MGMA_SCORE", u"Score ~i~%")
      .Add("MGMA_SEL", u"Pick")
      .Add("MGMA_GETINFO", u"Help")
      .Add("MGMA_EXIT", u"Leave")
      .Add("MGMA_GOOD", u"Well done")
      .Add("MGMA_NUM_QTITLES", u"12");
  // The art lesson's prompts, power-up names and instructions, and the completion.
  general.Add("MGCA_initial_text", u"Press to start drawing")
      .Add("MGCA_killed_text", u"Ouch! Press to try again")
      .Add("MGCA_speedboost_name", u"Speed boost")
      .Add("MGCA_freeze_name", u"Freeze")
      .Add("MGCA_reversal_name", u"Reversal")
      .Add("MGCA_instructions_heading", u"Art class")
      .Add("MGCA_instructions_body", u"Draw lines to colour in the picture.")
      .Add("MGCA_instructions_powerups_heading", u"Power-ups")
      .Add("MGCA_instructions_enemies_heading", u"Enemies")
      .Add("PCT", u"~i~%");
  // The shooting gallery's floating scores and the lawn mowing's share cut.
  general.Add("MGSG_POSNUM", u"+~i~")
      .Add("MGSG_NEGNUM", u"-~i~")
      .Add("MGSG_NUMBER", u"~i~")
      .Add("LMOW_SCORENUM", u"~i~%");
  // The arcade cabinet's score line, and the racing HUD's columns and lap time.
  general.Add("ARCADE_SCORE", u"SCORE ~i~")
      .Add("RACE_TIMEH", u"Time")
      .Add("RACE_POSH", u"Place")
      .Add("RACE_LAPH", u"Lap")
      .Add("RACE_TIMER", u"~i~:~z~.~z~")
      .Add("RACE_POS", u"~i~/~i~")
      .Add("RACE_LAP", u"~i~/~i~")
      .Add("RACE_NOTIMER", u"-:--.--")
      .Add("RACE_NOPOS", u"-/-")
      .Add("RACE_NOLAP", u"-/-")
      .Add("RACE_LAPTIME", u"Lap ~f~")
      .Add("RACE_WRONG_WAY", u"Wrong way!");
  // The geography lesson: its screen and the level-1 map's countries.
  general.Add("MGGE_INFO", u"Carry each flag to its country.")
      .Add("MGGE_FOOTER", u"Continue")
      .Add("MGGE_TIME", u"Time ~i~:~z~")
      .Add("MGGE_SCORE", u"Score ~i~%")
      .Add("MGGE_ITALY", u"Italy")
      .Add("MGGE_GERMANY", u"Germany")
      .Add("MGGE_FRANCE", u"France")
      .Add("MGGE_UK", u"United Kingdom")
      .Add("MGGE_SWITZ", u"Switzerland")
      .Add("MGGE_SPAIN", u"Spain")
      .Add("MGGE_PORTUGAL", u"Portugal")
      .Add("MGGE_DENMARK", u"Denmark");
  const char16_t* const mathTitles[] = {
      u"Which is highest?",   u"Which is lowest?",    u"Which is fastest?", u"Which is slowest?",
      u"Which is tallest?",   u"Which is shortest?",  u"Which is fattest?", u"Which is thinnest?",
      u"Which is different?", u"How many triangles?", u"How many circles?", u"How many squares?"};
  for (int i = 0; i < 12; ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "MGMA_QUES_TIT%02d", i + 1);
    general.Add(key, mathTitles[i]);
  }
  // The yard mission's own table, loaded while the mission runs.
  TextTableBuilder yard;
  yard.Add("DEMO_OBJ_WALK", u"Show the new student to the yard.");
  // The cutscene's subtitles and the conversation's lines, each in the table
  // loaded while it runs.
  TextTableBuilder cutscene;
  cutscene.Add("CUT_DEMO_1", u"The bell went an hour ago.")
      .Add("CUT_DEMO_2", u"Then we had better run.");
  TextTableBuilder dialog;
  dialog.Add("DLG_DEMO_1", u"You're the new kid, right?").Add("DLG_DEMO_2", u"That's me.");
  TextTableBuilder frontEnd;
  frontEnd.Add("FE_START", u"Start Game").AddUtf8("FE_QUIT", "Quit \xE2\x80\x94 goodbye");
  AddDemoFrontEndTexts(&frontEnd);
  TextTableBuilder credits;
  credits.Add("CRED_TITLE", u"Credits").Add("CRED_DEMO", u"Made for the demo");
  if (!WriteTextArchive(root, "AMERICAN",
                        {{"general.bin", general.Bytes()},
                         {"Frontend.bin", frontEnd.Bytes()},
                         {"Demo_Yard.bin", yard.Bytes()},
                         {"demo_cut_SUB.bin", cutscene.Bytes()},
                         {"dialog.bin", dialog.Bytes()},
                         {"CREDITS.bin", credits.Bytes()}}))
    return false;
  FontsBinSpec fonts = GridFontsBin(16, 32);
  fonts.named = {{"heart", 200}, {"cross", 1}};
  const std::vector<uint8_t> bytes = EncodeFontsBin(fonts);
  if (!plat::WriteFileAtomic(root + "/Config/fonts.bin", bytes.data(), bytes.size())) return false;
  TextArchiveWriter layout;
  const char* const styles[] = {"SubtitleSmall", "SubtitleLarge", "Tutorial", "Help",
                                "MissionTitle",  "Ambient",       "Help_R",   "Help_C"};
  for (const char* style : styles) {
    FontSetupSpec setup;
    setup.yPos = 400;
    setup.xPos = 60;
    // The three prompt lines apart: left, right and centre low on the screen.
    if (std::string_view(style) == "Help_R") {
      setup.xPos = 580;
      setup.justification = "Right";
      // A right-justified line wraps left of this x.
      setup.lineWidthNormal = setup.lineWidthWide = 60.0f;
    } else if (std::string_view(style) == "Help_C") {
      setup.xPos = 320;
      setup.yPos = 424;
      setup.justification = "Center";
    }
    AppendFontSetup(&layout, style, setup);
  }
  if (!layout.WriteTo(root + "/Config/hdt/font.HDT")) return false;
  if (!WriteDemoFrontEndLayout(root) || !WriteDemoDefaultPhoto(root)) return false;
  // The HUD's layout: the generic text lines low in the centre.
  std::vector<uint8_t> genericText(28, 0);
  const uint8_t colour[4] = {255, 255, 255, 255};
  std::memcpy(genericText.data(), colour, 4);
  genericText[6] = uint8_t(-120 & 0xFF), genericText[7] = 0xFF;  // y -120
  genericText[8] = 24;                                           // line spacing
  genericText[10] = 0x2C, genericText[11] = 0x01;                // wrap width 300
  std::memcpy(&genericText[12], "Center", 6);
  std::memcpy(&genericText[20], "Bottom", 6);
  // The radar low on the left, its disc 50 pixels across the 20 x 20 tiles.
  RadarRecordSpec radar;
  // The trouble meter high on the right, the mission clock below it, the
  // money counter at the top in the middle and the counter low on the right.
  DetentionRecordSpec trouble;
  trouble.x = -70, trouble.y = 60, trouble.inner = 22, trouble.outer = 30;
  trouble.startDegrees = 200, trouble.endDegrees = 340, trouble.segments = 16;
  trouble.anchorH = "Right";
  MissionTimerRecordSpec timer;
  timer.x = -110, timer.y = 110, timer.width = 84, timer.height = 84, timer.segments = 24;
  timer.anchorH = "Right";
  MoneyRecordSpec money;
  money.x = 0, money.y = 20, money.anchorH = "Center";
  GenericCounterRecordSpec counter;
  counter.textX = -45, counter.textY = -50, counter.anchorH = "Right", counter.anchorV = "Bottom";
  // The health meter's arc over the radar, low on the left.
  HealthMeterRecordSpec health;
  health.x = 70, health.y = -150, health.inner = 20, health.outer = 26;
  health.startDegrees = 300, health.endDegrees = 420, health.segments = 16;
  health.anchorV = "Bottom";
  // The rings over the heads of the player's foes and target.
  EntityHealthRecordSpec rings;
  rings.firstRadius = 0.35f, rings.secondRadius = 0.28f, rings.rimWidth = 0.02f;
  rings.height = 1.0f, rings.segments = 24;
  // The hint box near the top on the left.
  TutorialRecordSpec tutorial;
  tutorial.x = 40, tutorial.y = 40, tutorial.width = 300, tutorial.height = 60;
  // The weapon selector's held weapon and wheel, low on the left by the radar.
  WeaponsRecordSpec weapons;
  weapons.heldX = 137, weapons.heldY = 346, weapons.heldWidth = 64, weapons.heldHeight = 64;
  weapons.wheelX = 137, weapons.wheelY = 346, weapons.wheelWidth = 32, weapons.wheelHeight = 32;
  // The clock face at the top right, 64 pixels across.
  TutorialRecordSpec clock;
  clock.x = -84, clock.y = 16, clock.width = 64, clock.height = 64, clock.anchorH = "Right";
  // The social prompt's box low in the middle, its action pictures around it,
  // and the errand text and icon above the radar.
  SocialRecordSpec social;
  social.width = 100, social.height = 60, social.y = 330;
  social.pictureWidth = 32, social.pictureHeight = 32;
  social.anchorH = "Center";
  const std::vector<uint8_t> socialRecord = BuildSocialRecord(social);
  SocialErrandsRecordSpec errands;
  errands.textX = 40, errands.textY = -190, errands.iconX = 40, errands.iconY = -220;
  errands.iconWidth = 24, errands.iconHeight = 24, errands.anchorV = "Bottom";
  std::vector<HtbRecordSpec> records = {{"Radar", BuildRadarRecord(radar)},
                                        {"Tutorial", BuildTutorialRecord(tutorial)},
                                        {"Time_Cycle", BuildTimeCycleRecord(clock)},
                                        {"Generic_Text", genericText},
                                        {"Detention", BuildDetentionRecord(trouble)},
                                        {"Health_Meter", BuildHealthMeterRecord(health)},
                                        {"Entity_Health", BuildEntityHealthRecord(rings)},
                                        {"Mission_Timer", BuildMissionTimerRecord(timer)},
                                        {"Money", BuildMoneyRecord(money)},
                                        {"Weapons", BuildWeaponsRecord(weapons)},
                                        {"Generic_Counter", BuildGenericCounterRecord(counter)}};
  for (const char* name :
       {"Social", "Social_Apologize", "Social_SmoothTalk", "Social_Flirt", "Social_Kiss",
        "Social_Follow", "Social_Taunt", "Social_Shove", "Social_Humiliate", "Social_Stop",
        "Social_Gift", "Social_Dismiss", "Social_Join", "Social_Greet", "Social_Burn"})
    records.push_back({name, socialRecord});
  records.push_back({"Social_Errands", BuildSocialErrandsRecord(errands)});
  // The racing HUD across the top centre (it lays its columns out itself).
  records.push_back({"Racing_Hud", BuildRacingRecord(RacingRecordSpec{})});
  // The dodgeball match's timer line high in the middle.
  DodgeballRecordSpec dodgeball;
  dodgeball.values[10] = 0, dodgeball.values[11] = 60;
  dodgeball.anchors[4][0] = "Center";
  records.push_back({"Dodgeball", BuildDodgeballRecord(dodgeball)});
  // The tagging meter's strokes round the middle of the screen.
  SocialRecordSpec tagging;
  tagging.width = 200, tagging.height = 120, tagging.pictureWidth = 180,
  tagging.pictureHeight = 100;
  tagging.anchorH = "Center", tagging.anchorV = "Center";
  records.push_back({"Tagging_Meter", BuildTaggingMeterRecord(tagging)});
  const std::vector<uint8_t> hud = BuildHtb(records);
  return !hud.empty() &&
         plat::WriteFileAtomic(root + "/Config/hdt/hud_data.htb", hud.data(), hud.size());
}
// The handling table: the demo's road car, its mower and its bicycle (plain lines and a '!'
// line).
std::vector<HandlingPlainLine> DemoHandlingLines() {
  HandlingPlainLine car;
  car.name = "SEDAN";
  car.mass = 1500.0f;
  car.width = 1.9f;
  car.length = 4.5f;
  car.height = 1.4f;
  car.centreOfMass = {0.0f, 0.0f, -0.2f};
  car.gearCount = 5;
  car.topSpeedKmh = 160.0f;
  car.acceleration = 18.0f;
  car.flags = 0x20000;
  car.value9 = 1.0f;
  car.traction = 0.8f;
  car.traction11 = 0.5f;
  car.value21 = 1.5f;
  car.value22 = 0.2f;
  car.travelUpper = 0.1f;
  car.travelLower = -0.15f;
  HandlingPlainLine bike;
  bike.name = "BMXRACE";
  bike.mass = 80.0f;
  bike.width = 0.6f;
  bike.length = 1.8f;
  bike.height = 1.2f;
  bike.centreOfMass = {0.0f, 0.0f, 0.3f};
  bike.buoyancyPercentage = 90;
  bike.traction = 1.2f;
  // Without a grip scale the tyres take no force and the bike cannot be pedalled away.
  bike.value9 = 1.0f;
  bike.value18 = 0.5f;
  bike.value21 = 1.0f;
  bike.value22 = 0.1f;
  bike.value28 = 0.5f;
  bike.gearCount = 1;
  bike.topSpeedKmh = 40.0f;
  bike.acceleration = 10.0f;
  bike.braking = 6.0f;
  bike.steeringLock = 40.0f;
  bike.travelUpper = 0.1f;
  bike.travelLower = -0.1f;
  bike.flags = 0x10000;
  // The ride-on mower of the lawn row: small, slow and light, of the small vehicles' class.
  HandlingPlainLine mower = car;
  mower.name = "MOWER";
  mower.mass = 300.0f;
  mower.width = 1.0f;
  mower.length = 1.6f;
  mower.height = 1.0f;
  mower.centreOfMass = {0.0f, 0.0f, -0.1f};
  mower.gearCount = 1;
  mower.topSpeedKmh = 15.0f;
  mower.acceleration = 8.0f;
  mower.flags = 0;
  return {car, bike, mower};
}

HandlingBikeLine DemoBikeHandling() {
  // Lean 45 degrees, lean retention 0.9, wheelie 60 and stoppie -45 degrees, a third of the
  // lock at speed, hop 0.15, air and ground pitch and yaw gains.
  return {"BMXRACE", {0.0f,   0.0f, 0.0f, 0.0f, 45.0f, 10.0f, 0.9f,  0.0f,  0.0f,  0.0f,  60.0f,
                      -45.0f, 0.0f, 0.0f, 0.0f, 0.3f,  0.15f, 0.05f, 0.05f, 0.02f, 0.02f, 0.0f}};
}

// A small wardrobe: one piece for each shown slot, a second torso in blue,
// the bare skin the torsos are painted over, and what the factions think of
// each style.
bool WriteDemoClothing(const std::string& root) {
  const std::vector<ClothRow> pieces = {
      {"DM_Head", "HEAD", "CASUAL", 0, {"INITIALCLOTHING"}},
      {"DM_Shirt", "TORSO", "CASUAL", 2, {"SHORTSLEEVE", "INITIALCLOTHING"}},
      {"DM_BlueShirt", "TORSO", "PREP", 3, {"LONGSLEEVE"}},
      {"tanktop", "TORSO", "CASUAL", 0, {"UNGIVEABLE"}},
      {"DM_Pants", "LEGS", "CASUAL", 2, {"INITIALCLOTHING"}},
      {"DM_Shoes", "FEET", "CASUAL", 1, {"INITIALCLOTHING"}},
      {"DM_Hair", "HAIR", "CASUAL", 0, {}},
  };
  std::vector<std::vector<std::string>> opinions(15, std::vector<std::string>(11, "NEUTRAL"));
  opinions[1][3] = "LIKE";      // nerds like nerds
  opinions[2][3] = "DISLIKE";   // jocks do not
  opinions[5][4] = "LIKE";      // preppies like prep
  opinions[3][4] = "DISLIKE";   // dropouts do not
  opinions[8][10] = "DISLIKE";  // teachers and tattoos
  return WriteFile(root + "/Config/Dat/Cloths.dat", WriteClothsDat(pieces)) &&
         WriteFile(root + "/Config/Dat/clthopin.dat", WriteOpinionTable(opinions));
}

}  // namespace

bool BuildDemoDataTree(const std::string& root) {
  if (root.empty()) {
    plat::Log("demo data: no folder given");
    return false;
  }
  if (!plat::EnsureFolder(root)) {
    plat::Log("demo data: cannot create '%s'", root.c_str());
    return false;
  }
  for (const char* folder : kFolders) {
    const std::string path = root + "/" + folder;
    if (!plat::EnsureFolder(path)) {
      plat::Log("demo data: cannot create '%s'", path.c_str());
      return false;
    }
  }
  for (const DemoFile& file : kFiles) {
    const std::string path = root + "/" + file.path;
    if (!WriteFile(path, file.text)) {
      plat::Log("demo data: cannot write '%s'", path.c_str());
      return false;
    }
  }
  // The demo's ped model carries a ball in its right hand.
  WeaponPedPairText ball;
  ball.ped = "demo_ped";
  ball.weapon = "demo_handball";
  ball.socketOnPed = "RightHand";
  ball.socketOnWeapon = "Root";
  if (!WriteFile(root + "/Config/Dat/acswpn.dat", WriteWeaponPedPairs({ball}))) {
    plat::Log("demo data: cannot write '%s'", (root + "/Config/Dat/acswpn.dat").c_str());
    return false;
  }
  if (!BuildDemoText(root)) {
    plat::Log("demo data: cannot write the text archive under '%s'", root.c_str());
    return false;
  }
  if (!WriteDemoLightTable(root)) {
    plat::Log("demo data: cannot write the area light table");
    return false;
  }
  if (!tools::WriteDemoEffectFiles(root)) {
    plat::Log("demo data: cannot write the effect files");
    return false;
  }
  if (!tools::WriteDemoStepEffects(root)) {
    plat::Log("demo data: cannot write the step effect file");
    return false;
  }
  if (!tools::WriteDemoAreaGlow(root)) {
    plat::Log("demo data: cannot write the area glow settings");
    return false;
  }
  if (!tools::WriteDemoPostProcessEffects(root)) {
    plat::Log("demo data: cannot write the post-process effects");
    return false;
  }
  const std::string areas = WriteColAreas({{"Main", {"demo_yard", "demo_far"}}});
  if (!WriteFile(root + "/Coll/ColAreas.cfg", areas)) {
    plat::Log("demo data: cannot write the collision area table");
    return false;
  }
  // The radar's areas: the dormitory stands apart from the yard, with one
  // door whose exit the yard's blips lead to.
  if (!WriteRadarAreaFiles(root)) {
    plat::Log("demo data: cannot write the radar's area files");
    return false;
  }
  ObjectDataEntry box;
  box.model = "demo_box";
  box.threshold = 400;
  box.soundRadius = 12;
  box.loopSound = kDemoObjectStream;
  box.streamVolume = 0.5f;
  box.sizeClass1 = "medium";
  box.sizeClass2 = "large";
  box.hitSound = kDemoCrateHitSound;
  box.breakEffect1 = "CrateSparks";
  box.breakEffect1Height = 128.0f;
  box.breakSound = kDemoCrateBreakSound;
  const std::string objects = WriteObjectData({box}, {{"demo_shed", "demo_box"}});
  if (!WriteFile(root + "/Config/Dat/OBJECT.DAT", objects)) {
    plat::Log("demo data: cannot write the object data");
    return false;
  }
  // Dust on every surface when hit, sparks on the first few when stepped on.
  SurfaceTableSection spawn{{"Hit", "Step"}, {}};
  for (int r = 0; r < 67; ++r) spawn.rows.push_back({"dust", r < 4 ? "sparks" : "NONE"});
  const std::string surfaces = WriteSurfaceTable({spawn, spawn, spawn, spawn});
  if (!WriteFile(root + "/Config/Dat/surftbl.DAT", surfaces)) {
    plat::Log("demo data: cannot write the surface effect table");
    return false;
  }
  // Every pair of surfaces grips fully; the yard's ground is hard, the grass soft.
  std::array<std::vector<float>, 6> grip;
  for (size_t i = 0; i < grip.size(); ++i) grip[i].assign(i + 1, 1.0f);
  std::vector<std::pair<std::string, std::string>> hardness;
  for (int s = 0; s < 67; ++s)
    hardness.emplace_back("surface" + std::to_string(s), s == 1 ? "SOFT" : "HARD");
  if (!WriteFile(root + "/Config/Dat/SURFACE.DAT",
                 WriteSurfaceDat({"ice", "road", "default", "grass", "mud", "water"}, grip)) ||
      !WriteFile(root + "/Config/Dat/Hardness.dat", WriteHardnessFile(hardness))) {
    plat::Log("demo data: cannot write the surface grip and hardness files");
    return false;
  }
  // One box west of the yard where no weather falls.
  if (!WriteFile(root + "/Config/Dat/WeatherZones.dat",
                 WriteWeatherZones({{{-40, 20, -5}, {-30, 30, 10}, 8}}))) {
    plat::Log("demo data: cannot write the weather zones");
    return false;
  }
  if (!WriteFile(root + "/Config/Dat/mirrors.dat", WriteMirrorList({DemoDormMirror()}))) {
    plat::Log("demo data: cannot write the mirror list");
    return false;
  }
  if (!WriteFile(root + "/Config/PARTICLE.CFG", WriteParticleConfig(DemoParticleKinds()))) {
    plat::Log("demo data: cannot write the particle configuration");
    return false;
  }
  // No vehicle models are defined yet: the colours alone.
  const std::string colours =
      WriteCarColours({{0, 0, 0}, {240, 240, 240}, {160, 20, 20}, {30, 60, 140}}, {});
  if (!WriteFile(root + "/Config/Dat/CARCOLS.DAT", colours)) {
    plat::Log("demo data: cannot write the vehicle colours");
    return false;
  }
  if (!WriteFile(root + "/Config/HANDLING.CFG",
                 WriteHandlingTable(DemoHandlingLines(), {DemoBikeHandling()}))) {
    plat::Log("demo data: cannot write the handling table");
    return false;
  }
  // The player and the civilians: their factions and statistics sets.
  const std::string types = WritePedTypes(
      {{"PLAYER1", {100, 50, 25, 1, 1}, {0, 0}}, {"STUDENT", {60, 30, 25, 1, 1}, {0, 0}}});
  // Health, regeneration, sprint energy and animation speed; the civilians see 20 units
  // ahead in a cone of 120 degrees.
  const std::string stats = WritePedStats(
      {{"STAT_PLAYER", {{4, "200"}, {5, "0"}, {16, "200"}, {17, "Striker"}, {20, "100"}}},
       {"STAT_CIVILIAN", {{2, "120"}, {3, "20"}, {4, "100"}, {5, "0"}, {16, "100"}, {20, "100"}}}});
  if (!WriteFile(root + "/Config/Dat/PED.DAT", types) ||
      !WriteFile(root + "/Config/Dat/PEDSTATS.DAT", stats)) {
    plat::Log("demo data: cannot write the ped types and statistics");
    return false;
  }
  // Attitudes between the ped types, and one zone kept clear of everyone.
  std::vector<std::array<std::string, 13>> attitudes(12);
  for (auto& row : attitudes) {
    row.fill("Dig");
    row[12] = "Dispassionate";
  }
  attitudes[3][kDemoNerdColumn] = "Averse";
  if (!WriteFile(root + "/Config/Dat/Attitude.dat", WriteAttitudeTable(attitudes)) ||
      !WriteFile(root + "/data/excluder.dat", WriteExcluderTable({{"Everyone", "DemoNoGo"}}))) {
    plat::Log("demo data: cannot write the attitude and excluder tables");
    return false;
  }
  // The upgrades: the health upgrade adds 25 to the player's maximum health.
  if (!WriteFile(root + "/Config/Dat2/Unlock.dat",
                 WriteUnlockTable({{"UpgradeHealth", 25}, {"UpgradeCamera", 1}}))) {
    plat::Log("demo data: cannot write the upgrade table");
    return false;
  }
  if (!WriteDemoClothing(root)) {
    plat::Log("demo data: cannot write the clothing catalogue and opinion table");
    return false;
  }
  if (!BuildDemoPaths(root)) {
    plat::Log("demo data: cannot write the road and sidewalk network");
    return false;
  }
  // Where a second walkable mesh would join the yard's east edge.
  if (!WriteFile(root + "/Config/MeshLink.dat",
                 WriteMeshLinkText({{10.0f, -4.0f, 0.0f}, {10.0f, -3.0f, 0.0f}}))) {
    plat::Log("demo data: cannot write the mesh link points");
    return false;
  }
  if (!BuildDemoActArchive(root)) {
    plat::Log("demo data: cannot write the action-tree archive under '%s'", root.c_str());
    return false;
  }
  if (!WriteStandardScriptArchive(root, "main", {"STimeCycle", "Demo_Yard", "Demo_Cabinet"})) {
    plat::Log("demo data: cannot write the script archive");
    return false;
  }
  if (!BuildDemoUI(root)) return false;
  if (!BuildDemoScenes(root)) {
    plat::Log("demo data: cannot write the demo scenes under '%s'", root.c_str());
    return false;
  }
  if (!BuildDemoSky(root)) {
    plat::Log("demo data: cannot write the demo sky under '%s'", root.c_str());
    return false;
  }
  if (!BuildDemoMarkerModels(root)) {
    plat::Log("demo data: cannot write the marker models under '%s'", root.c_str());
    return false;
  }
  if (!BuildDemoActor(root)) {
    plat::Log("demo data: cannot write the demo actor under '%s'", root.c_str());
    return false;
  }
  if (!BuildDemoGsa(root)) {
    plat::Log("demo data: cannot write the GSA scene under '%s'", root.c_str());
    return false;
  }
  if (!tools::WriteZelkoDefEffect(root) || !tools::WriteZelkoSkyEffect(root) ||
      !tools::WriteZelkoRwIm3DEffect(root)) {
    plat::Log("demo data: cannot write the world's, the sky's and Im3D's effects under '%s'",
              root.c_str());
    return false;
  }
  if (!WriteDemoSounds(root) || !WriteDemoAudioConfig(root) || !WriteDemoPlaylists(root) ||
      !WriteDemoSpeech(root) || !WriteDemoInteractiveMusic(root) || !WriteDemoCabinet(root) ||
      !WriteDemoDartsLockBanks(root) || !WriteDemoLawnBank(root))
    return false;
  if (!WriteDemoMusicChart(root)) return false;
  if (!BuildDemoAnimations(root) || !WriteDemoSignDescription(root) ||
      !WriteDemoTagDescription(root))
    return false;
  if (!BuildDemoLevel(root)) {
    plat::Log("demo data: cannot write the level files under '%s'", root.c_str());
    return false;
  }
  if (!BuildDemoCutscenes(root)) {
    plat::Log("demo data: cannot write the cutscene archive under '%s'", root.c_str());
    return false;
  }
  return BuildDemoStreamArchive(root);
}
