// Program entry: checks that the data it needs is there, joins the arguments
// into one command line, runs the game and prints the one-line summary of a
// headless run. Exit status: 0 a full run, 1 the data could not be loaded,
// 2 a bad frame count, 3 out of memory (see global_new.cpp).

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/nodes/butes_tree.h"
#include "acttree/nodes/compressed_tree.h"
#include "app/demo_dodgeball.h"
#include "app/demo_conversation.h"
#include "app/demo_world_managers.h"
#include "app/demo_cutscene.h"
#include "app/demo_ai.h"
#include "app/demo_bike.h"
#include "app/demo_board.h"
#include "app/demo_car.h"
#include "app/demo_effects.h"
#include "app/demo_ambient.h"
#include "app/demo_traffic.h"
#include "app/demo_garage.h"
#include "camera/camera_manager.h"
#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_shadow_technique.h"
#include "app/demo_menus.h"
#include "app/demo_mission.h"
#include "app/demo_phases.h"
#include "app/demo_throw.h"
#include "app/demo_actor.h"
#include "app/demo_scene.h"
#include "app/demo_social.h"
#include "app/game_loop.h"
#include "app/core/frame_timer.h"
#include "app/demo_areas.h"
#include "app/demo_walk.h"
#include "app/demo_sound.h"
#include "audio/ambience_manager.h"
#include "fx/screen_fx.h"
#include "fx/tag_overlays.h"
#include "minigames/framework/high_scores.h"
#include "minigames/framework/minigame_factory.h"
#include "audio/audio_manager.h"
#include "audio/emitter_queue.h"
#include "audio/landmark_sounds.h"
#include "audio/reverb_manager.h"
#include "audio/speech/speech_manager.h"
#include "audio/streams/interactive_music.h"
#include "audio/streams/sound_stream.h"
#include "audio/xact/qmxact.h"
#include "platform/sound_engine.h"
#include "platform/gpu_control.h"
#include "platform/gpu_gl/window_sdl.h"
#include "platform/window.h"
#include "render/reflection_manager.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "render/im2d.h"
#include "render/light_manager.h"
#include "render/coronas.h"
#include "render/sky.h"
#include "render/world_render_lists.h"
#include "script/script_commands.h"
#include "app/game_state.h"
#include "app/core/name_hash.h"
#include "world/entities/door_manager.h"
#include "world/queries/col_store.h"
#include "world/entities/object.h"
#include "world/models/model_scene_loader.h"
#include "world/region/ipl_store.h"
#include "app/win_main.h"
#include "app/service_report.h"
#include "app/headless_run.h"
#include "frontend/front_end.h"
#include "platform/disk_file.h"
#include "platform/environment.h"
#include "peds/ped_prop_target.h"
#include "peds/ped_services.h"
#include "acttree/controller/melee_combat_tracks.h"
#include "ai/perception/ped_combat.h"
#include "peds/clothing_inventory.h"
#include "peds/player_model_builder.h"
#include "peds/player_slot.h"
#include "gameplay/game_clock.h"
#include "gameplay/stats.h"
#include "hud/hud_manager.h"
#include "hud/hud_state.h"
#include "hud/hud_weapons.h"
#include "hud/photo_album.h"
#include "story/save/save_block.h"
#include "engine/material/ni_material_library.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/program_image.h"
#include "platform/system.h"
#include "app/core/archive_dir.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "weapons/weapon_accessory_table.h"

namespace {
constexpr int kStatusDataMissing = 1;
constexpr int kStatusBadFrameCount = 2;

const char kImageName[] = "Stream/world.img";
const char kDirName[] = "Stream/world.dir";
const char kTriggerImageName[] = "Dat/Trigger.IMG";
const char kTriggerDirName[] = "Dat/Trigger.DIR";

std::optional<uint32_t> ReadFrameCount() {
  const std::optional<std::string> value = plat::EnvironmentValue("GAME_FRAMES");
  // The default plays the demo's whole timeline.
  if (!value || value->empty()) return DemoTimelineFrames();
  const char* text = value->c_str();
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (*end != 0 || text[0] < '0' || text[0] > '9' || errno == ERANGE || v == 0 ||
      v > 100000000ull) {
    plat::Log("game: GAME_FRAMES='%s' is not a frame count from 1 to 100000000",
              plat::PrintableName(text).c_str());
    return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    const bool quote = std::strpbrk(argv[i], " \t") != nullptr || argv[i][0] == 0;
    if (quote) line += '"';
    line += argv[i];
    if (quote) line += '"';
  }
  return line;
}

// Opens one file the run cannot do without; false with a line naming it, the
// data root and the reason.
bool OpenNeeded(const std::string& root, const char* name, plat::DiskFile* out) {
  const std::string shown = plat::PrintableName(root);
  const std::optional<std::string> path = plat::ResolveDataPath(name);
  if (!path) {
    plat::Log("game: '%s' is missing from the data root '%s'", name, shown.c_str());
    return false;
  }
  int error = 0;
  const plat::PathKind kind = plat::GetPathKind(*path, &error);
  if (kind == plat::PathKind::kNothing) {
    plat::Log("game: '%s' in the data root '%s' cannot be used: %s", name, shown.c_str(),
              std::strerror(error));
    return false;
  }
  if (kind != plat::PathKind::kFile) {
    plat::Log("game: '%s' in the data root '%s' is not a regular file", name, shown.c_str());
    return false;
  }
  *out = plat::DiskFile::Open(*path, plat::FileAccess::kRead);
  uint8_t probe[kDirEntrySize];
  const int64_t got = out->IsOpen() ? out->ReadAt(probe, sizeof probe, 0) : -1;
  if (got <= 0) {
    plat::Log("game: '%s' in the data root '%s' cannot be read: %s", name, shown.c_str(),
              got == 0 ? "it is empty" : std::strerror(errno));
    return false;
  }
  return true;
}

// An archive pair's directory: not over a directory's size, and no entry
// past the image's end (a cut image, or a damaged entry that would ask for
// more than the image holds). Counts the entries inside the image.
// Items over `maxItemSectors` are left for the reader to refuse one by one.
bool CheckArchiveEntries(const std::string& shown, plat::DiskFile* image, plat::DiskFile* dir,
                         const char* imageName, const char* dirName, uint64_t maxItemSectors,
                         uint64_t* usable, uint64_t* total) {
  const int64_t dirBytes = dir->Size();
  if (dirBytes > kStreamMaxDirectoryBytes) {
    plat::Log("game: '%s' in the data root '%s' is %lld bytes, more than a directory can be (%lld)",
              dirName, shown.c_str(), static_cast<long long>(dirBytes),
              static_cast<long long>(kStreamMaxDirectoryBytes));
    return false;
  }
  // Entries past the end of the image mean the image was cut short.
  const uint64_t imageSectors = static_cast<uint64_t>(image->Size()) / kArchiveSectorSize;
  std::vector<uint8_t> entries(static_cast<size_t>(dirBytes));
  const int64_t got = dir->ReadAt(entries.data(), entries.size(), 0);
  if (got < 0) {
    plat::Log("game: '%s' in the data root '%s' cannot be read: %s", dirName, shown.c_str(),
              std::strerror(errno));
    return false;
  }
  uint64_t pastEnd = 0, needed = 0;
  *usable = *total = 0;
  for (size_t at = 0; at + kDirEntrySize <= static_cast<size_t>(got); at += kDirEntrySize) {
    const DirFileEntry e = DecodeDirFileEntry(&entries[at]);
    ++*total;
    const uint64_t end = uint64_t{e.sectorOffset} + e.sectorCount;
    if (e.sectorCount > maxItemSectors) continue;
    if (end > imageSectors) {
      ++pastEnd;
      if (end > needed) needed = end;
    } else {
      ++*usable;
    }
  }
  if (pastEnd > 0) {
    plat::Log(
        "game: '%s' in the data root '%s' is truncated: %llu of %llu entries lie past its "
        "end (%llu sectors, %llu needed)",
        imageName, shown.c_str(), static_cast<unsigned long long>(pastEnd),
        static_cast<unsigned long long>(*total), static_cast<unsigned long long>(imageSectors),
        static_cast<unsigned long long>(needed));
    return false;
  }
  return true;
}

// The data root and the streaming archive pair: without them nothing can be
// loaded, and a run would only pretend to play.
bool CheckData() {
  const std::string root = plat::DataRoot();
  const std::string shown = plat::PrintableName(root);
  int error = 0;
  const plat::PathKind kind = plat::GetPathKind(root, &error);
  if (kind == plat::PathKind::kNothing) {
    plat::Log("game: the data root '%s' cannot be used: %s", shown.c_str(), std::strerror(error));
    return false;
  }
  if (kind != plat::PathKind::kFolder) {
    plat::Log("game: the data root '%s' is not a folder", shown.c_str());
    return false;
  }
  if (!plat::CanListFolder(root, &error)) {
    plat::Log("game: the data root '%s' cannot be read: %s", shown.c_str(), std::strerror(error));
    return false;
  }
  plat::DiskFile image, dir;
  if (!OpenNeeded(root, kImageName, &image) || !OpenNeeded(root, kDirName, &dir)) return false;
  uint64_t usable = 0, total = 0;
  if (!CheckArchiveEntries(shown, &image, &dir, kImageName, kDirName, kStreamMaxItemSectors,
                           &usable, &total))
    return false;
  if (usable == 0) {
    plat::Log(
        "game: '%s' in the data root '%s' has no usable entry (%llu entries, none of them "
        "inside '%s')",
        kDirName, shown.c_str(), static_cast<unsigned long long>(total), kImageName);
    return false;
  }
  // The world data archive is optional; where it is there, an entry past its
  // image's end is refused here rather than asked for when a file loads.
  if (plat::ResolveDataPath(kTriggerDirName)) {
    plat::DiskFile triggerImage, triggerDir;
    if (!OpenNeeded(root, kTriggerImageName, &triggerImage) ||
        !OpenNeeded(root, kTriggerDirName, &triggerDir) ||
        !CheckArchiveEntries(shown, &triggerImage, &triggerDir, kTriggerImageName, kTriggerDirName,
                             UINT32_MAX, &usable, &total))
      return false;
  }
  return true;
}
}  // namespace

// Where the frames go: the recording device when asked to stay headless, a
// window when there is a desktop to show it on, else OpenGL offscreen.
static ScreenBackEnd ChooseScreen() {
  if (plat::EnvironmentValue("HEADLESS")) return ScreenBackEnd::kRecording;
  const auto set = [](const char* name) {
    const std::optional<std::string> v = plat::EnvironmentValue(name);
    return v && !v->empty();
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return ScreenBackEnd::kOffscreen;
  std::string why;
  std::unique_ptr<plat::WindowSystem> system = plat::window::CreateSdlWindowSystem(&why);
  if (!system) {
    plat::Log("game: no window (%s); drawing offscreen", why.c_str());
    return ScreenBackEnd::kOffscreen;
  }
  plat::window::UseSystem(std::move(system));
  return ScreenBackEnd::kWindow;
}

// GAME_SCREENSHOT_FRAME names a phase or a frame: the run stops there, so the
// picture is of that phase's last frame.
static uint32_t FrameLimitForPicture(uint32_t frames) {
  const std::optional<std::string> value = plat::EnvironmentValue("GAME_SCREENSHOT_FRAME");
  const std::optional<uint32_t> at = ReadScreenshotFrame(value ? value->c_str() : nullptr);
  return at && *at < frames ? *at : frames;
}

// The last frame as a PNG where GAME_SCREENSHOT names a file.
static void SaveScreenshot() {
  const std::optional<std::string> path = plat::EnvironmentValue("GAME_SCREENSHOT");
  if (path && !path->empty()) SaveScreenPicture(*path);
}

// The yard door the demo script opens, as the door table keeps it.
static const char* DemoDoorState() {
  const uint32_t key = ComputeNameHash("DemoDoor");
  if (CDoorManager::IsDoorOpen(key)) return "open";
  return CDoorManager::IsDoorLocked(key) ? "locked" : "shut";
}

// First of the static constructors: the game's own code and data mapped in a
// segment at a time before the others touch them page by page.
__attribute__((constructor(101))) static void MapGameImage() { plat::MapProgramImage(); }

int main(int argc, char** argv) {
  // Nothing in the run reads the recorded calls: no names (a long run must
  // not grow), and no count or hash either, so a call takes no lock.
  plat::SetCallNamesKept(false);
  plat::SetCallRecording(false);
  // Nothing in the run reads the recording device's call text.
  plat::gpu::SetCallTextKept(false);
  const std::optional<uint32_t> frames = ReadFrameCount();
  if (!frames) return kStatusBadFrameCount;
  if (!CheckData()) return kStatusDataMissing;
  const uint32_t frameLimit = FrameLimitForPicture(*frames);
  SetHeadlessFrameLimit(frameLimit);
  std::string joined = JoinArguments(argc, argv);
  std::vector<char> commandLine(joined.begin(), joined.end());
  commandLine.push_back(0);
  EnableDemoAreaTransition(true);
  EnableDemoWalk(true);
  // The game opens at the title's start menu and the demo's pad picks the
  // story as the title's row ends; a run too short to get there starts the
  // game at once, so it still plays.
  size_t rows = 0;
  const DemoPhaseRow* title = GetDemoTimeline(&rows);
  ShowTitleMenu(frameLimit >= title->firstFrame + title->frames - 1);
  // The desktop's sound device when there is one, unless asked to stay headless.
  plat::sound::SelectOutput(plat::EnvironmentValue("HEADLESS") ? plat::sound::Output::kRecording
                                                               : plat::sound::Output::kDevice);
  EnableDemoSound(true);
  SelectScreenBackEnd(ChooseScreen());
  // The renderer goes with the application: its last frame is kept for the picture.
  KeepScreenPictureAtRelease(true);
  WinMain(1, 0, commandLine.data(), 1);
  SaveScreenshot();
  const ScreenDeviceCalls deviceCalls = GetScreenDeviceCalls();
  const uint64_t quads2d = Im2DQuadsDrawn();
  ResetScreenDevice();
  plat::window::UseSystem(nullptr);
  // The save block the game would write now; composing changes nothing.
  CSaveGameBlock saveBlock{};
  const uint32_t saveHash = ComposeSaveBlock(saveBlock.data());
  const uint64_t stateHash = HashAllGameState();
  // How many service members a provider answers rather than the null one.
  const ServiceMemberCount serviceMembers = CountProvidedServiceMembers();
  const CVector player = PlayerSummaryPosition();
  // The loading caption as the data's text archive gives it.
  char16_t caption[64];
  TextValueToWide(CTextDatabase::Lookup("RARC_LOADING"), caption, 64);
  // The summary is the run's last line: the log's pending notices go first.
  plat::FlushLog();
  // One field a line, so owners add theirs without touching the others.
  std::string line = "zgame:";
  char field[256];
#define SUMMARY_FIELD(...) (std::snprintf(field, sizeof field, __VA_ARGS__), line += field)
  SUMMARY_FIELD(" frames=%" PRIu32, HeadlessFramesRun());
  SUMMARY_FIELD(" loaded=%" PRIu32, CStreaming::GetItemsConvertedCount());
  SUMMARY_FIELD(" acttree=%" PRIu64, ActionNodesBuilt());
  SUMMARY_FIELD(" script=%" PRId32, SlotSummaryCounter());
  SUMMARY_FIELD(" drawn=%" PRIu64, DemoSceneObjectsDrawn());
  SUMMARY_FIELD(" texbinds=%" PRIu64 "/%" PRIu64 "/%" PRIu64, deviceCalls.textureBinds,
                deviceCalls.draws, deviceCalls.total);
  SUMMARY_FIELD(" 2d=%" PRIu64, quads2d);
  SUMMARY_FIELD(" sky=%" PRIu64, CSky::LayersDrawn());
  SUMMARY_FIELD(" coronas=%" PRIu64, CCoronas::Drawn());
  SUMMARY_FIELD(" iplin=%" PRIu32, CIplStoreI::GetStats().placed);
  SUMMARY_FIELD(" iplout=%" PRIu32, CIplStoreI::GetStats().removed);
  SUMMARY_FIELD(" colbuilt=%" PRIu32, CColStore::GetStats().built);
  SUMMARY_FIELD(" coldropped=%" PRIu32, CColStore::GetStats().dropped);
  SUMMARY_FIELD(" broken=%" PRIu32, CObject::s_brokenCount);
  SUMMARY_FIELD(" door=%s", DemoDoorState());
  SUMMARY_FIELD(" cues=%" PRIu32, QMXact_GetCuesPlayed());
  SUMMARY_FIELD(" sfx=%" PRIu32, cSNDAudioManager::EffectsStarted());
  SUMMARY_FIELD(" streams=%" PRIu32 ":%08" PRIx32, cSNDStreamManager::Get().StreamsStarted(),
                cSNDAudioManager::MusicPlayer().Current().key);
  SUMMARY_FIELD(" music=%s:%08" PRIx32, DemoMusicState().c_str(),
                InteractiveMusic::Get().CurrentTrack());
  SUMMARY_FIELD(" speech=%" PRIu32 "/%" PRIu32, cSNDSpeechManager::Get().LinesPlayed(),
                cSNDSpeechManager::Get().SubtitlesShown());
  SUMMARY_FIELD(" anim=%" PRIu32, PlayerCycleTimeMs());
  SUMMARY_FIELD(" body=%" PRIu32 "/%" PRIu32, BodySummaryWithModel(), BodySummaryPartsFound());
  SUMMARY_FIELD(" mover=%" PRId32, DemoSceneMoverPosition());
  SUMMARY_FIELD(" player=%.1f,%.1f,%.1f:%08" PRIx32, static_cast<double>(player.x),
                static_cast<double>(player.y), static_cast<double>(player.z),
                PlayerSummaryNodeKey());
  SUMMARY_FIELD(" civ=%.1f/%" PRIu32, static_cast<double>(CivilianSummaryHealth()),
                CivilianSummaryReactions());
  SUMMARY_FIELD(" mission=%s", DemoMissionState().c_str());
  SUMMARY_FIELD(" mframes=%" PRId32, DemoMissionScriptFrames());
  SUMMARY_FIELD(" mresult=%s", DemoMissionResult().c_str());
  SUMMARY_FIELD(" clock=%02d:%02d", CGameClock::GetHours(), CGameClock::GetMinutes());
  SUMMARY_FIELD(" period=%s", DemoPeriodState().c_str());
  SUMMARY_FIELD(" save=%08" PRIx32, saveHash);
  SUMMARY_FIELD(" hud=%d", HUDManager::VisibleAtLastDraw());
  SUMMARY_FIELD(" radar=%d/%d", CurrentHudState().radarBlipsShown,
                CurrentHudState().radarTilesDrawn);
  SUMMARY_FIELD(" wsel=%d", static_cast<int>(HudSelectedWeapon()));
  SUMMARY_FIELD(" money=%d", CurrentHudState().moneyShown);
  if (CurrentHudState().timerShown >= 0)
    SUMMARY_FIELD(" timer=%d", CurrentHudState().timerShown);
  else
    SUMMARY_FIELD(" timer=off");
  SUMMARY_FIELD(" photos=%d", TheAlbum().photoCount);
  SUMMARY_FIELD(" tasks=%d", CurrentHudState().tasksListed);
  SUMMARY_FIELD(" signs=%d", CurrentHudState().signsOpened);
  SUMMARY_FIELD(" tags=%" PRIu64, TagOverlaysDrawn());
  SUMMARY_FIELD(" ai=%s", DemoPedAISummary().c_str());
  SUMMARY_FIELD(" route=%s", DemoRouteSummary().c_str());
  SUMMARY_FIELD(" errands=%s", DemoErrandSummary().c_str());
  SUMMARY_FIELD(" steer=%s", DemoSteerSummary().c_str());
  SUMMARY_FIELD(" patrol=%s", DemoPatrolSummary().c_str());
  SUMMARY_FIELD(" cam=%.1f,%.1f,%.1f:%d", static_cast<double>(TheCamera.position.x),
                static_cast<double>(TheCamera.position.y),
                static_cast<double>(TheCamera.position.z), TheCamera.GetActiveSlot());
  {
    const uint8_t* slots = nullptr;
    const int32_t used = TheCamera.GetSlotsUsed(&slots);
    line += " cams=";
    for (int32_t i = 0; i < used; ++i) SUMMARY_FIELD(i ? ",%d" : "%d", static_cast<int>(slots[i]));
    if (used == 0) line += "none";
  }
  SUMMARY_FIELD(" butes=%" PRIu32, ButesSetsBuilt());
  SUMMARY_FIELD(" mat=%" PRIu32, NiStandardMaterialFragmentsBuilt());
  SUMMARY_FIELD(" allocs=%.2f", SteadyFrameAllocations());
  if (FramesPastTimeline() > 0) SUMMARY_FIELD(" pastallocs=%" PRIu64, AllocationsPastTimeline());
  SUMMARY_FIELD(" fxfiles=%s", DemoEffectSummary().c_str());
  SUMMARY_FIELD(" nif=%" PRIu32, StreamedSceneObjectsLoaded());
  // Bit 0 (no framework kind) stands for the dodgeball match.
  SUMMARY_FIELD(" mg=%" PRId32 ":%" PRIx32 "/%08" PRIx32, MinigamesCreated(),
                MinigameKindsCreated() | (DemoDodgeballCounts().played ? 1u : 0u),
                HashHighScores());
  SUMMARY_FIELD(" services=%" PRIu32 "/%" PRIu32, serviceMembers.provided, serviceMembers.total);
  const DemoThrowSummary weap = DemoThrowCounts();
  SUMMARY_FIELD(" weap=%" PRIu32 "/%" PRIu32 "/%" PRIu32 "/%" PRIu32, weap.locks, weap.thrown,
                weap.hits, weap.crosshair);
  SUMMARY_FIELD(" acs=%" PRId32, WeaponAccessoryManager::Hung());
  const PropHoldCounts held = GetPropHoldCounts();
  SUMMARY_FIELD(" props=%" PRIu32 "/%" PRIu32 "/%" PRIu32, held.pickedUp, held.released,
                PropUsePromptsShown());
  const DemoMenuSummary menus = DemoMenuCounts();
  SUMMARY_FIELD(" menu=%" PRIu32 ":%" PRIu32, menus.opened, menus.loaded);
  const DemoRideSummary ride = DemoRideCounts();
  if (ride.made)
    SUMMARY_FIELD(" ride=%.1f/%" PRIu32, static_cast<double>(ride.metres), ride.status);
  else
    SUMMARY_FIELD(" ride=none");
  const DemoBoardSummary board = DemoBoardCounts();
  if (board.rode)
    SUMMARY_FIELD(" board=%" PRId32 "/%" PRId32,
                  static_cast<int32_t>(std::lround(board.metres * 10.0f)), board.railPoints);
  else
    SUMMARY_FIELD(" board=none");
  const DemoDriveSummary drive = DemoDriveCounts();
  if (drive.made)
    SUMMARY_FIELD(" drive=%.1f/%" PRIu32 "/%.0f", static_cast<double>(drive.metres), drive.status,
                  static_cast<double>(drive.healthLost));
  else
    SUMMARY_FIELD(" drive=none");
  SUMMARY_FIELD(" carfx=%" PRIu64 "/%" PRIu64, drive.puffs, drive.lamps);
  const DemoTrafficSummary traffic = DemoTrafficCounts();
  SUMMARY_FIELD(" traffic=%" PRId32 "/%" PRId32 "/%" PRIu32, traffic.created, traffic.alive,
                traffic.links);
  // STORED/RESTORED: the garage's door shut on the player's bike and kept it; a bike a loaded
  // save held was brought back out of it.
  const DemoGarageSummary garage = DemoGarageCounts();
  SUMMARY_FIELD(" garage=%d/%d", garage.stored ? 1 : 0, garage.restored ? 1 : 0);
  const DemoAmbientSummary ambient = DemoAmbientCounts();
  SUMMARY_FIELD(" pop=%" PRId32 "/%" PRId32 "/%" PRId32, ambient.created, ambient.removed,
                ambient.live);
  SUMMARY_FIELD(" wander=%" PRId32, ambient.arrivals);
  const WorldDrawCounts world = GetWorldDrawCounts();
  SUMMARY_FIELD(" world=%" PRIu64 "/%" PRIu32, world.atomics, world.techniques);
  SUMMARY_FIELD(" vis=%" PRId32 "/%" PRId32 "/%" PRId32, CWorldRenderLists::GetLastScanVisible(),
                CWorldRenderLists::GetLastScanFading(),
                CWorldRenderLists::GetLastScanBigBuildingsWalked());
  SUMMARY_FIELD(" lights=%" PRIu32, LightManager::Get().GetLightsAttached());
  SUMMARY_FIELD(" shadow=%" PRIu32 "/%" PRIu32, NiShadowRenderClick::GetMapsWritten(),
                NiVSMShadowTechnique::GetBlurPasses());
  SUMMARY_FIELD(" mirror=%" PRIu32, g_ReflectionManager.GetViewsDrawn());
  SUMMARY_FIELD(" actor=%s", DemoActorSummary().c_str());
  SUMMARY_FIELD(" fx=%" PRId32 "/%" PRId32, DemoEffectsFigures().live,
                DemoEffectsFigures().particles);
  SUMMARY_FIELD(" pquads=%" PRIu64, DemoEffectsFigures().quads);
  SUMMARY_FIELD(" post=%" PRIu64 "/%" PRIu64, g_screenFx.PassesRun(), g_screenFx.PassesDrawn());
  const DemoCutsceneSummary cut = DemoCutsceneCounts();
  SUMMARY_FIELD(" cut=%" PRId32 "/%" PRId32, cut.frames, cut.subtitles);
  const DemoConversationSummary conv = DemoConversationCounts();
  SUMMARY_FIELD(" conv=%" PRId32 "/%.2f", conv.lines, static_cast<double>(conv.lipPeak));
  SUMMARY_FIELD(" fight=%" PRIu32 "/%" PRIu32 "/%" PRIu32, FightRequestsMade().attacks,
                FightRequestsMade().blocks, CPedCombat::TokensGranted());
  const DemoSocialSummary social = DemoSocialCounts();
  SUMMARY_FIELD(" social=%" PRId32 "/%" PRId32 "/%" PRId32, social.begun, social.played,
                social.alertness);
  SUMMARY_FIELD(" emit=%" PRId32, Emitters().SoundingLastUpdate());
  if (const uint32_t bed = cSNDAmbienceManager::Get().CurrentStream())
    SUMMARY_FIELD(" amb=%08" PRIx32, bed);
  else
    SUMMARY_FIELD(" amb=none");
  SUMMARY_FIELD(" rev=%" PRIu32, ReverbManager::Get().Applied());
  SUMMARY_FIELD(" chime=%" PRIu32, LandmarkSounds::Get().Struck());
  const DemoWeatherSummary weather = DemoWeatherSeen();
  SUMMARY_FIELD(" weather=%d>%d:%d", weather.from, weather.to, weather.percent);
  const DemoPickSummary pick = DemoPickCounts();
  SUMMARY_FIELD(" pick=%d/%d", pick.collected, pick.bought);
  const DemoPOISummary poi = DemoPOICounts();
  SUMMARY_FIELD(" poi=%d/%d/%d", poi.loaded, poi.active, DemoPOIArrivals());
  const CClothingInventory& wardrobe = CClothingInventory::Get();
  SUMMARY_FIELD(" clothes=%d/%d/%d", wardrobe.WornPieceCount(), wardrobe.warmthSum,
                PlayerModelBuilds());
  int scriptCommandCount = 0;
  const ScriptCommandInfo* scriptCommands = ScriptCommands(&scriptCommandCount);
  int ownCommands = 0;
  for (int i = 0; i < scriptCommandCount; ++i)
    if (scriptCommands[i].kind == ScriptCommandKind::Own) ++ownCommands;
  SUMMARY_FIELD(" cmds=%d/%d", ownCommands, scriptCommandCount);
  SUMMARY_FIELD(" stats=%d/%d", CStats::CountChangedStats(),
                CStats::GetStatInt(kStatPunishmentPointsEarned));
  SUMMARY_FIELD(" state=%016" PRIx64, stateHash);
  SUMMARY_FIELD(" text=\"%s\"", plat::ToUtf8(caption).c_str());
#undef SUMMARY_FIELD
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (HeadlessFramesRun() == 0) {
    plat::Log("game: the run stopped before its first frame (see above)");
    return kStatusDataMissing;
  }
  if (const uint32_t failed = CStreaming::GetFailedItemCount()) {
    plat::Log("game: %u streamed items could not be loaded from '%s' in the data root '%s'", failed,
              kImageName, plat::PrintableName(plat::DataRoot()).c_str());
    return kStatusDataMissing;
  }
  return 0;
}
