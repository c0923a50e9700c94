/*
 * Writes the menus' layout as a text archive, makes the default photo as a JPEG and fills text
 * tables with the words for the menus and for play. The layout opens with a block of named
 * colours, then takes one block from each row of the screen table, where ScreenKeys adds that
 * screen's settings out of a few shared key groups. Key order matters throughout, because the
 * layout is read front to back. Screen titles are stored as text keys, so the layout and the front
 * end's text table belong together.
 */
#include "tools/lib/demo_front_end.h"

#include <utility>

#include "platform/disk_file.h"
#include "platform/gpu.h"
#include "platform/jpeg_codec.h"
#include "tools/lib/demo_font.h"
#include "tools/lib/text_archive_writer.h"

namespace {
// One row gives one block of the layout. The section is both the block's name and the word
// ScreenKeys matches on, so renaming a row without its branch there leaves the block without its
// own settings. The title is a text key, not the words shown: FE_LOAD stands for "Load Game" in
// the front end's table.
struct ScreenSection {
  const char* section;
  const char* title;
  const char* type;
};
// Factory order: the file is read front to back.
constexpr ScreenSection kScreens[] = {
    {"Load", "FE_LOAD", "OtherMenu"},
    {"Inventory", "FE_INVENTORY", "OtherMenu"},
    {"Stats", "FE_STATS", "OtherMenu"},
    {"Upgrades", "FE_UPGRADES", "OtherMenu"},
    {"Controls", "FE_CONTROLS", "OtherMenu"},
    {"Options", "FE_OPTIONS", "OtherMenu"},
    {"PhotoAlbum", "FE_PHOTOALBUM", "OtherMenu"},
    {"Message", "FE_MESSAGE", "OtherMenu"},
    {"Save", "FE_SAVE", "OtherMenu"},
    {"Background", "FE_BACKGROUND", "BackgroundMenu"},
    {"Restart", "FE_RESTART", "OtherMenu"},
    {"Tasks", "FE_TASKS", "SelectMenu"},
    {"Map", "FE_MAP", "SelectMenu"},
    {"Status", "FE_STATUS", "SelectMenu"},
    {"YearBook", "FE_YEARBOOK", "OtherMenu"},
    {"Story", "FE_STORY", "StartMenu"},
    {"FEBiology", "FE_BIOLOGY", "StartMenu"},
    {"FEGeography", "FE_GEOGRAPHY", "StartMenu"},
    {"FESaveAmbrose", "FE_AMBROSE", "StartMenu"},
    {"ExitGameToMenu", "FE_EXITGAME", "OtherMenu"},
    {"AttractMode", "FE_ATTRACT", "GameTitleMenu"},
    {"WarnReload", "FE_WARNRELOAD", "OtherMenu"},
    {"QuitGame", "FE_QUITGAME", "StartMenu"},
    {"DisplaySettings", "FE_DISPLAY", "StartMenu"},
};

// A row of words or a column, in the selection list's key order.
void SelectionList(TextArchiveWriter* w, const std::string& prefix, const char* position,
                   const char* orientation, const char* style, int shown) {
  // The prefix is joined to the key with nothing between, so "StartMenu" gives
  // "StartMenuSelListPosInfo" and an empty prefix gives the bare "SelListPosInfo". That lets
  // several lists share one block without sharing key names.
  w->String(prefix + "SelListPosInfo", position)
      .String(prefix + "SelListOrientation", orientation)
      .String(prefix + "ItemStyle", style)
      .String(prefix + "ItemHighlightedColour", "Yellow")
      .String(prefix + "ItemGreyedColour", "GreyedOut")
      .Float(prefix + "ArrowWidth", 12.0f)
      .Float(prefix + "ArrowHeight", 12.0f)
      .Int(prefix + "NumItemsDisplayed", shown)
      .Float(prefix + "SeparatorSpace", 10.0f)
      .String(prefix + "SeparatorType", "Colon");
}

// The scrolling column, in its key order.
void ScrollingList(TextArchiveWriter* w, float x, float y, float width, float height) {
  // These keys take no prefix, and ArrowWidth and ArrowHeight are also written by a selection list
  // with an empty prefix. In a block that holds both, the two pairs have the same names and differ
  // just by where they stand, so keep the order of the calls.
  w->Float("SelListXPos", x)
      .Float("SelListYPos", y)
      .Float("SelListWidth", width)
      .Float("SelListHeight", height)
      .String("UpOrLeftArrowPosInfo", "TOPLEFT 0 -14")
      .String("DownOrRightArrowPosInfo", "TOPLEFT 0 4")
      .Float("ArrowWidth", 12.0f)
      .Float("ArrowHeight", 12.0f)
      .Float("ScrollWindowThresholdPct", 0.2f);
}

// The category bar above the 110 rule.
void CategoryBar(TextArchiveWriter* w) {
  // An empty prefix, so the bar's keys are bare. Its y of 88 keeps it above the scrolling columns,
  // which start at 114 or lower.
  SelectionList(w, "", "TOP 0 88", "horizontal", "Left Small 0 0 0 LightBlue2", 4);
}

// The answer and warning settings shared by the load, save, restart and exit screens. The colour
// names at the end of a style, such as White, must match keys in the "FrontEnd" block.
void DialogStyles(TextArchiveWriter* w) {
  w->String("ConfirmationStyleHighlighted", "Center Generic 0 0 0 White")
      .String("ConfirmationStyleUnHighlighted", "Center Generic 0 0 0 LightBlue2")
      .String("WarningPosInfo", "TOP 0 180");
}

// Picks the settings by exact section name, case included; the std::string parameter makes ==
// compare the text, not pointers. A section without a branch, such as "Map" or "Upgrades", adds
// nothing and its block holds just the description and type. There is no final else, so a misspelt
// name passes silently.
void ScreenKeys(TextArchiveWriter* w, const std::string& section) {
  if (section == "Load" || section == "Save") {
    DialogStyles(w);
    // Key names are written exactly as spelled, spaces included, so a trimmed one is a different
    // key. With rows 40 apart from y 130, six slots would stand at 130, 170 and so on to 330.
    w->String("WarningStyle", "Center Generic 0 0 0 Yellow")
        .Int("Filetable XPos", 120)
        .Int("Filetable Right XPos ", 520)
        .Int("Filetable YPos", 130)
        .Int("Filetable Spacing", 40);
  } else if (section == "Restart" || section == "ExitGameToMenu") {
    // These two ask a question without a file table, so the shared dialog keys are enough.
    DialogStyles(w);
  } else if (section == "Inventory") {
    // The bar goes first and writes ArrowWidth and ArrowHeight as 12; the icon row below writes
    // the same two names as 14. Only their order in the block tells them apart. Five icons across
    // 400 leave 80 for each, 24 more than the icon's own 56.
    CategoryBar(w);
    w->Float("Display StartX", 120.0f)
        .Float("Display StartY", 160.0f)
        .Float("Display Width", 400.0f)
        .Float("Display Height", 100.0f)
        .Float("Icon Width", 56.0f)
        .Float("Icon Height", 56.0f)
        .Int("Display Per Row", 5)
        .Int("Number Of Rows Displayed", 1)
        .Float("LeftArrowXOffset", -6.0f)
        .Float("LeftArrowYOffset", 0.0f)
        .Float("RightArrowXOffset", 6.0f)
        .Float("RightArrowYOffset", 0.0f)
        .Float("ArrowWidth", 14.0f)
        .Float("ArrowHeight", 14.0f)
        .String("GroupNoItemsPosInfo", "TOP 0 200")
        .String("GroupHeadingPosInfo", "TOP 0 284")
        .String("GroupHeadingStyle", "Center Small 0 0 0 White");
  } else if (section == "Stats") {
    w->String("HeadingStyle", "Left Small 0 0 0 Yellow")
        .String("StatStyle", "Left Small 0 0 0 White");
    CategoryBar(w);
    // The column runs from 110 to 530 across and from 120 to 388 down, which centres it on x 320.
    // The columns of the other screens are centred there too.
    ScrollingList(w, 110.0f, 120.0f, 420.0f, 268.0f);
  } else if (section == "Options") {
    // Here the bar follows the screen's own keys, where the inventory puts it first. Taken as an
    // offset from the text, the values start at x 130 + 250 = 380.
    w->Float("Text Start XPos", 130.0f)
        .Float("Text Start YPos", 140.0f)
        .Float("Data XOffset", 250.0f)
        .Float("Text Spacing", 26.0f);
    CategoryBar(w);
  } else if (section == "Controls") {
    // The column's nine keys go out twice with the same box, ahead of the bar. The repeat is part
    // of the key order: dropping one pass changes what a front to back reader meets next.
    ScrollingList(w, 110.0f, 130.0f, 420.0f, 250.0f);
    ScrollingList(w, 110.0f, 130.0f, 420.0f, 250.0f);
    CategoryBar(w);
    w->Float("Data XOffset", 260.0f);
  } else if (section == "PhotoAlbum") {
    // DialogStyles is not used, though three of its keys appear: this screen has WarningStyle and
    // NoPicturesStyle between the confirmation styles and WarningPosInfo, and the helper would
    // change that order. Read as x, y, width and height, the film strip covers y 330 to 410 and
    // the thumbnails 340 to 400, so they sit inside it with 10 to spare above and below.
    w->String("PhotoGraphicInfo", "TOP 0 120 160 160 NONE")
        .String("FilmGraphicInfo", "TOP 0 330 440 80 NONE")
        .String("ThumbnailGraphicInfo", "TOPLEFT 0 340 72 60 NONE")
        .String("NumPhotosStyle", "Center Small 0 0 0 White")
        .String("ConfirmationStyleHighlighted", "Center Generic 0 0 0 White")
        .String("ConfirmationStyleUnHighlighted", "Center Generic 0 0 0 LightBlue2")
        .String("WarningStyle", "Center Generic 0 0 0 Yellow")
        .String("NoPicturesStyle", "Center Generic 0 0 0 LightBlue2")
        .String("WarningPosInfo", "TOP 0 180")
        .String("NoPicturesPosInfo", "TOP 0 200");
  } else if (section == "Tasks") {
    w->String("GameCompletionStyle", "Center Small 0 0 0 White")
        .String("TasksHeaderStyle", "Left Small 0 0 0 Yellow");
    // Starts 16 lower than the statistics column but ends at the same y: 136 + 252 = 388.
    ScrollingList(w, 110.0f, 136.0f, 420.0f, 252.0f);
  } else if (section == "Status") {
    // The tallest of the columns: it starts 4 below the 110 rule and ends at 390.
    ScrollingList(w, 110.0f, 114.0f, 420.0f, 276.0f);
  } else if (section == "DisplaySettings") {
    // The four rows stand 30 apart, from 150 to 240. A new row needs its own Y key here, and
    // MessageOffset is a separate distance, not a row.
    w->Int("TextStartX", 140)
        .Int("ValueStartX", 500)
        .Int("ValueDY", 0)
        .Int("ResolutionY", 150)
        .Int("AntiAliasY", 180)
        .Int("VSyncY", 210)
        .Int("ShadowsY", 240)
        .Int("MessageOffset", 40);
  } else if (section == "Background") {
    // The pause menu's column, the title's row of three, the select menu's
    // categories.
    ScrollingList(w, 220.0f, 130.0f, 200.0f, 250.0f);
    // This block holds three lists at once, so the two rows carry prefixes while the column above
    // keeps the bare names. The second row has the position and style of the category bar but
    // shows three items instead of four.
    SelectionList(w, "StartMenu", "BOTTOM 0 -120", "horizontal", "Left Generic 0 0 0 LightBlue2",
                  3);
    SelectionList(w, "SelectMenu", "TOP 0 88", "horizontal", "Left Small 0 0 0 LightBlue2", 3);
  }
}
}  // namespace

bool WriteDemoFrontEndLayout(const std::string& root) {
  TextArchiveWriter w;
  // The colours come before the screens, so a front to back reader has met each name before a
  // style uses it. Values are text in the order red, green, blue, alpha. A colour named in a style
  // further up must have an entry here.
  w.BeginBlock("FrontEnd")
      .String("Black", "(0, 0, 0, 255)")
      .String("Dark", "(40, 40, 48, 255)")
      .String("GreyedOut", "(110, 110, 118, 255)")
      .String("White", "(240, 240, 240, 255)")
      .String("Highlighted", "(255, 222, 96, 255)")
      .String("Red", "(220, 48, 40, 255)")
      .String("Green", "(72, 200, 72, 255)")
      .String("Blue", "(90, 140, 250, 255)")
      .String("Yellow", "(250, 204, 48, 255)")
      .String("LightGreen", "(150, 236, 150, 255)")
      .String("LightBlue", "(160, 204, 255, 255)")
      .String("LightBlue2", "(128, 176, 232, 255)")
      .EndBlock();
  for (const ScreenSection& s : kScreens) {
    // The description and type come ahead of the screen's own keys in each block. "Load", for
    // example, gets Description FE_LOAD and Screen Type OtherMenu, then its dialog and file table
    // keys.
    w.BeginBlock(s.section).String("Description", s.title).String("Screen Type", s.type);
    ScreenKeys(&w, s.section);
    w.EndBlock();
  }
  // The result of the write is passed straight on, with no log line here, so the caller has to
  // look at it.
  return w.WriteTo(root + "/Config/hdt/Frontend.HDT");
}

bool WriteDemoDefaultPhoto(const std::string& root) {
  plat::gpu::Image picture;
  picture.width = picture.height = 256;
  // The picture must fill the stated size: 256 x 256 pixels of 4 bytes, 262144 in all. Ink and
  // paper both end in FF, fully opaque, which suits JPEG since it stores no alpha.
  picture.rgba = DemoTextPicture("PHOTO", 256, 256, 0xF0C030FF, 0x30486CFF);
  const std::vector<uint8_t> bytes = plat::jpeg::Encode(picture, 75);
  // An empty result counts as a failed encoding, and && then skips the write, so an empty file
  // never replaces the photo.
  return !bytes.empty() &&
         plat::WriteFileAtomic(root + "/Config/Dat/kewl.dat", bytes.data(), bytes.size());
}

// Pairs of key and UTF-16 text for the menus. Marks between tildes, as in "Photo ~i~ of ~i~", are
// passed on unchanged for the code that shows the text, so their number and order are part of the
// entry.
void AddDemoFrontEndTexts(TextTableBuilder* table) {
  static const std::pair<const char*, const char16_t*> kTexts[] = {
      // Screen titles and menu entries.
      {"FE_LOAD", u"Load Game"},
      {"FE_INVENTORY", u"Inventory"},
      {"FE_STATS", u"Statistics"},
      {"FE_UPGRADES", u"Upgrades"},
      {"FE_CONTROLS", u"Controls"},
      {"FE_OPTIONS", u"Options"},
      {"FE_PHOTOALBUM", u"Photo Album"},
      {"FE_SAVE", u"Save Game"},
      {"FE_RESTART", u"Restart"},
      {"FE_TASKS", u"Tasks"},
      {"FE_MAP", u"Map"},
      {"FE_STATUS", u"Status"},
      {"FE_YEARBOOK", u"Yearbook"},
      {"FE_STORY", u"Story"},
      {"FE_EXITGAME", u"Quit to Title"},
      {"FE_QUITGAME", u"Quit"},
      {"FE_DISPLAY", u"Display"},
      {"FE_CURR_TASK", u"Current Task"},
      {"FE_AVAIL_TASKS", u"Tasks"},
      {"FE_SEP", u"|"},
      {"FE_GAME_PAUSED", u"Paused"},
      {"FE_PAUSE_C", u"Up/Down: choose   A: open   Start: play"},
      {"FE_TITLE_CONTROLS", u"Left/Right: choose   A: start"},
      {"FE_SELECT_C", u"B: back"},
      {"FE_SELECT_Z", u"A: zoom   B: back"},
      {"FE_CONTINUE", u"A: continue"},
      {"FE_MAPT", u"Map"},
      // The full-screen map's button hints.
      {"MAP_THUMBNAIL", u"Overview"},
      {"MAP_SCROLL", u"Scroll"},
      {"MAP_ZOOM", u"Zoom"},
      {"MAP_RECENTER", u"Recentre"},
      {"MAP_MENU", u"Legend"},
      {"MAP_TOGGLE", u"Show"},
      // Options.
      {"FEO_AUD", u"Audio"},
      {"FEO_DIS", u"Display"},
      {"FEO_MSC", u"Other"},
      {"FEO_CONTROLS", u"Up/Down: choose   A: change   B: back"},
      {"FEO_CHGCTRL", u"Left/Right: change   A: keep   B: undo"},
      {"FEO_RESETDEF", u"Reset every option?"},
      {"VOLMSC", u"Music"},
      {"VOLSFX", u"Effects"},
      {"VOLSPEECH", u"Speech"},
      {"AUDOP", u"Output"},
      {"AUDM", u"Mono"},
      {"AUDS", u"Stereo"},
      {"AUDSUR", u"Surround"},
      {"DISPB", u"Brightness"},
      {"DISPST", u"Subtitles"},
      {"DISDEF", u"Defaults"},
      {"FEO_FPINV", u"Invert camera"},
      {"FEC_VIB", u"Vibration"},
      {"FEM_ON", u"On"},
      {"FEM_OFF", u"Off"},
      {"FEM_YES", u"Yes"},
      {"FEM_NO", u"No"},
      {"YES", u"Yes"},
      {"NO", u"No"},
      {"FESA_HILITE", u">            <"},
      // Controls and display.
      {"Enable_Xinput", u"Pad"},
      {"Enable_Xinput_Yes", u"On"},
      {"Enable_Xinput_No", u"Off"},
      {"FEO_MOUSE", u"Mouse speed"},
      {"FEO_MOUSESTEERFOOT", u"Mouse steers on foot"},
      {"FEO_MOUSESTEERVEH", u"Mouse steers vehicles"},
      {"Reset_Dinput", u"Reset the keys"},
      {"Reset_Xinput", u"Reset the buttons"},
      {"Label_DirectInput", u"Keyboard"},
      {"Label_XInput", u"Pad"},
      {"FEDS_RESOLUTION", u"Resolution"},
      {"FEDS_ANTIALIAS", u"Anti-aliasing"},
      {"FEDS_VSYNC", u"Vertical sync"},
      {"FEDS_SHADOWS", u"Shadows"},
      {"FEDS_LOW", u"Low"},
      {"FEDS_MED", u"Medium"},
      {"FEDS_HIGH", u"High"},
      {"FEDS_RESTARTMSG", u"Restart the game to see the change."},
      // Saving and loading.
      {"FEM_LOAD_HEADER", u"Load"},
      {"FEM_SAVE_HEADER", u"Save"},
      {"FELO_CONTROLS", u"Up/Down: slot   A: load   B: back"},
      {"FESA_CONTROLS", u"Up/Down: slot   A: save   B: back"},
      {"FESZ_QL", u"Load this game?"},
      {"FESZ_QS", u"Save the game here?"},
      {"FESZ_QO", u"Save over this game?"},
      {"FESZ_QD", u"Delete this game?"},
      {"FEM_NOT_PRESENT", u"Empty"},
      {"TIME24", u"~z~:~z~"},
      {"YYYYMMDD", u"~i~-~z~-~z~"},
      {"FESL_TL", u"~i~. ~a~"},
      {"FESL_TL5", u"~a~"},
      {"FESL_TR", u"~i~d ~z~:~z~:~z~"},
      {"FESL_BL", u"~a~"},
      {"FESL_BR", u"~a~ ~a~"},
      {"CHAPTER1", u"Chapter 1"},
      {"FEM_SL1", u"Slot 1"},
      {"FEM_SL2", u"Slot 2"},
      {"FEM_SL3", u"Slot 3"},
      {"FEM_SL4", u"Slot 4"},
      {"FEM_SL5", u"Slot 5"},
      {"FEM_SL6", u"Slot 6"},
      {"FELD_WR", u"Loading..."},
      {"FESZ_WR", u"Saving..."},
      {"FEDL_WR", u"Deleting..."},
      {"SUCCES_SAVE", u"The game is saved."},
      {"SUCCES_OVER", u"The game is saved."},
      {"SUCCES_DELETE", u"The photo is deleted."},
      {"MISTATUS", u"~i~% done"},
      {"MC_YESNO", u"Up/Down: choose   A: answer"},
      {"MC_CONFIRM", u"A: confirm"},
      {"RETRY_Q", u"Try again?"},
      {"RECRE_S", u"The file was damaged and is made again."},
      // Inventory, statistics and the album.
      {"FEI_SEL_WEAPONS", u"Weapons"},
      {"FEI_SEL_GIFTS", u"Gifts"},
      {"FEI_SEL_MISOBJ", u"Mission"},
      {"FEI_SEL_CLCTBLS", u"Collected"},
      {"FEI_NO_WEAPONS", u"No weapons"},
      {"FEI_NO_GIFTS", u"No gifts"},
      {"FEI_NO_MISOBJ", u"No mission objects"},
      {"FEI_NO_CLCTBLS", u"Nothing collected"},
      {"FEI_ITEMINFO", u"~a~: ~i~ of ~i~"},
      {"FEI_UNLIMITEDAMMO", u"~a~: unlimited"},
      {"FEI_CONTROLS", u"Left/Right: group   A: look   B: back"},
      {"FEI_CTL_NCHS", u"Left/Right: item   B: groups"},
      {"POCKET_MONEY_STR", u"Money: ~$~"},
      {"FEST_CONTROLS", u"Left/Right: group   Up/Down: scroll   B: back"},
      {"FEPA_NPHOTO", u"Photo ~i~ of ~i~"},
      {"FEPA_NOPICS", u"No photos yet"},
      {"FEPA_CONTROLS_D", u"Left/Right: photo   A: show   Y: delete   B: back"},
      {"FEPA_CONTROLS_N", u"B: back"},
      {"CNFRM_DEL", u"Delete this photo?"},
  };
  // The keys and texts are literals and the array is static, so the pointers handed over stay
  // valid after this returns.
  for (const auto& [key, text] : kTexts) table->Add(key, text);
}

// The words drawn in play: the camera, leaving a mission and the shop. Singular and plural are
// separate keys, STO_UNIT and STO_UNITS, and nothing here picks between them. POCKET_MONEY_STR is
// also in the front end's list with the same text, so change both together.
void AddDemoPlayTexts(TextTableBuilder* table) {
  static const std::pair<const char*, const char16_t*> kTexts[] = {
      {"PHO_PICT", u"A: take a photo"},
      {"PHO_EXIT", u"B: lower the camera"},
      {"PHO_SAVE", u"A: keep it"},
      {"PHO_BACK", u"B: back"},
      {"PHO_GOOD", u"A good photo!"},
      {"PHO_BAD", u"Not what was asked for."},
      {"PHOTO_SAV", u"Keep this photo?"},
      {"ALBUM_FULL", u"The album is full."},
      {"FEPA_CONFIRM", u"A: answer"},
      {"FEPA_CANCEL", u"B: back"},
      {"EXIT_MISSION", u"Leave the mission?"},
      {"EXIT_BUTTONS", u"X: choose   B: stay"},
      {"EXIT_HILITE", u">        <"},
      // The shop's screen and the comic it sells.
      {"STO_DEMOCOMIC", u"Comic Book"},
      {"STO_DEMOCOMIC_D", u"This week's issue."},
      {"STO_MONEY", u"~$~"},
      // The front end's table holds it for the menus; the shop draws it in play.
      {"POCKET_MONEY_STR", u"Money: ~$~"},
      {"STO_FREE", u"Free"},
      {"STO_UNIT", u"~i~ unit"},
      {"STO_UNITS", u"~i~ units"},
      {"STO_TICKET", u"~i~ ticket"},
      {"STO_TICKETS", u"~i~ tickets"},
      {"STO_UNITPRICE", u"~a~ for ~a~"},
      {"STO_OUTOFSTOCK", u"~$~: sold out"},
      {"STO_OUTOFSTOCKT", u"~i~ tickets: sold out"},
      {"STO_FREEOUTOFSTOCK", u"Free: all taken"},
      {"STO_INVENTORYFULL", u"~$~: you carry all you can"},
      {"STO_INVENTORYFULLT", u"~i~ tickets: you carry all you can"},
      {"STO_FREEINVENTORYFULL", u"Free: you carry all you can"},
      {"STO_PURCHASED", u"Bought"},
      {"STO_BUYEXIT", u"A: buy   B: leave"},
      {"STO_EXIT", u"B: leave"},
      {"STO_NAVIGATE", u"Up/Down: item   Left/Right: shelf"},
  };
  for (const auto& [key, text] : kTexts) table->Add(key, text);
}
