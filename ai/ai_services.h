// Stands in for ped AI, navigation and population until they are built:
// records each call from start-up, the game update and shutdown, and keeps
// the population update's argument.
#pragma once
#include <cstdint>

class PathManager {
 public:
  static void Create();
  static bool Exists();
  static void Delete();
};

class CPathNetwork {
 public:
  static void LoadGrids(const char*);
  static void ResetState();
  static void ResetNodeFlags();
};

class CExcluderManager {
 public:
  static void Load();
};

class CAttitudeManager {
 public:
  static void Initialise();
  static void Update();
};

class CPopulationManager {
 public:
  static void Initialise();
  static void Reset();
  static void Update(bool quickStreaming);
  // The argument of the latest Update, -1 before the first.
  static int s_lastUpdateFlag;
};

class CCoverManager {
 public:
  static void Init();
  static void Update();
};

class CDockManager {
 public:
  static void Initialise();
};

class RoutePlanner {
 public:
  static void Update();
  static void UpdateRequests();
  static void Clear();
};

class CWalkableMeshQueryService {
 public:
  static void Initialize();
};

void ReleaseExcluders();
void ReleaseAttitudes();
void ShutdownPopulation();
void RecreateDockManager();
void CreateAreaPopulationPool();
void CreatePatrolManager();
void ResetPatrolManager();
void ReleasePatrolManager();
void UpdatePatrols();
void CreateSpawnerManager();
void RecreateSpawnerManager();
void ReleaseSpawnerManager();
void UpdateSpawners();
void CreateStimulusManager();
void ResetStimuli();
void ReleaseStimulusManager();
void UpdateStimuli();
void UpdateStimulusTimers();
void ResetFiveSlotPedManager();
void UpdateTrackedEntities();
void ReleaseTrackedEntities();
void ReleaseCoverData();

// Population not yet updated.
void ResetAiState();
