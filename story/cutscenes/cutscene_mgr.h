#pragma once
// The cutscene manager: loads one cutscene at a time from the cutscene
// archive ("CUTS\\CUTS.DIR" over "CUTS\\CUTS.IMG"), in its one-file form or
// its separate entries, keeps its objects, subtitles and camera path, plays
// it against the audio clock, shows its subtitles and deletes it again.
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/name_hash.h"
#include "story/cutscenes/cutscene_file.h"

class CEntity;
struct AM_Model;

constexpr int32_t kCutsceneDirectoryEntries = 864;
constexpr int32_t kCutsceneMaxExtraEntities = 10;
constexpr size_t kCutsceneNameMax = 71;
constexpr int32_t kCutsceneStreamSlot = 2;
// How long PlayStream waits for the cutscene stream slot to fall idle.
constexpr uint32_t kCutsceneStreamWaitMs = 2000;
constexpr uint32_t kCutsceneStreamPollMs = 5;
// An animation package larger than this is not read.
constexpr size_t kCutsceneMaxPackageBytes = 4u << 20;

class CCutsceneMgr {
 public:
  // Clears the state and reads the archive's directory.
  static void Initialise();
  static void Shutdown();
  static void ForgetCutsceneBank();

  // Loads the named cutscene; false when it is already loading or the name is
  // refused. What of it exists is loaded (no entries: no objects).
  static bool LoadCutsceneData(const char* name, bool withSound);
  static void DeleteCutsceneData();
  static void RequestSound(const char* name);
  static void StartCutscene();
  static void Update();
  static int32_t GetTimeMs();
  // Shows the subtitle the sound time has reached in line 0 of the HUD's text.
  static void GetCurrentSubtitle();
  // The same at a given sound time: the key shown, or null.
  static const char* ShowSubtitleAt(uint32_t soundMs);
  // Plays on the manager's own controller the node the path selects, reading
  // the tree file when the node is missing; false when it is still missing.
  static bool PlayNode(const char* path, const char* treeFile);
  static bool IsPlayingNode();
  static void StartSound();
  static void StopSound();
  // Waits, bounded, for the cutscene stream slot to fall idle, then starts
  // the stream. False when the slot stays busy.
  static bool PlayStream(const char* name, float volume, int32_t option);
  static void AddExtraEntity(CEntity* entity);
  static int32_t GetExtraEntityCount();
  static CEntity* GetExtraEntity(int32_t index);
  // While loading has begun: the entity of the last "cs_play" object.
  static CEntity* FindPlayerObject();
  // The cutscene's entities (one per object whose model is known, in object
  // order); null past the last.
  // The animated model of the first entity whose object is named by either key; null when none.
  static void* FindObjectModel(HashID key, HashID wideKey);
  static int32_t GetEntityCount();
  static CEntity* GetEntity(int32_t index);
  // An extra entity, a prop-anim, made the action context and its controller stepped.
  static void StepExtraEntity(CEntity* entity, float seconds);
  static void RemoveEverythingBecauseCutsceneDoesntFitInMemory();
  // The frame's drawing: the subtitle.
  static void RenderOverlay();
  static bool IsLoading();
  static bool IsRunning() { return s_running != 0; }
  // The light manager's cutscene lighting: on from the start of the one
  // cutscene lit that way until its data go.
  static bool IsLightingOn() { return s_lighting != 0; }

  // What is loaded.
  static const char* GetName();
  static const std::vector<CutsceneObjectInfo>& GetObjects();
  static const std::vector<CutsceneSubtitle>& GetSubtitles();
  static int32_t GetCurrentSubtitleIndex();
  static int32_t GetHierarchyCount();
  static int32_t GetModelCount();
  // Animation packages (.AGR) read for the cutscene's hierarchies.
  static int32_t GetPackageCount();
  // The animated model read for the cutscene at an index; null past the last.
  static AM_Model* GetLoadedModel(int32_t index);
  static bool HasCameraPath();
  static bool IsPaused();
  static float GetCutsceneTime();
  static uint32_t GetSoundTimeMs();
  // Frames run and subtitles shown since the last reset (the demo's summary).
  static int32_t FramesRun();
  static int32_t SubtitlesShown();
  static uint64_t Hash(uint64_t h);

  // Cutscene data is present; while it is, the front end runs only when the
  // cutscene allows it and the car generators may be held.
  static uint8_t s_dataLoaded;
  static uint8_t s_allowsFrontEnd;
  static uint8_t s_forbidsCarGenerators;
  static uint8_t s_running;
  static uint8_t s_lighting;
};

// No cutscene data, no directory.
void ResetCutsceneMgrState();
