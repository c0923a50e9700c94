#pragma once
// The ridden bikes near the listener: seven records, each with a rolling
// loop that follows the surface under the wheel, a pedalling one-shot and a
// skid loop the bike code keeps asking for; the take-off leap and the
// player's wheel bumps. Main thread only.
#include <cstdint>

#include "app/core/vector.h"
#include "audio/sfx_item.h"

class CEntity;
struct VehicleSoundFacts;

constexpr int kBikeSoundRecords = 7;
constexpr int kBikeDistanceVolumes = 51;

struct BikePedalChange {
  bool changed = false;
  int32_t state = -1;
  const char* cue = nullptr;
};

class BikeSound {
 public:
  void Attach(CEntity* bike, int32_t index);
  void Release();
  // Drops the handles and the bike without stopping the sounds.
  void Drop();
  void Update();
  const char* ChooseSurfaceSound(const VehicleSoundFacts& f);
  BikePedalChange UpdatePedalState(const VehicleSoundFacts& f, bool riderIsPlayer);
  void UpdateBump(const VehicleSoundFacts& f);

  CEntity* bike = nullptr;  // a safe reference
  SFXItemHandle pedal;
  SFXItemHandle rolling;
  SFXItemHandle skid;
  int32_t pedalState = -1;
  int32_t slot = -1;
  int32_t lastSurface = -1;
  float previousDistance = -1.0f;
  bool inWater = false;
  int32_t takeOffs = 0;
  bool onGround = true;
  CVector position;  // the sounds follow this copy, refreshed each update
};

class BikeSoundManager {
 public:
  static BikeSoundManager& Get();
  int32_t AddBike(CEntity* bike);
  int32_t FindFree();
  BikeSound* FindBike(const CEntity* vehicle);
  void StopBike(const CEntity* vehicle);
  void StopAll();
  void Update();
  void Destroy();
  int32_t Attached() const;
  BikeSound& Record(int32_t i) { return m_records[i]; }

 private:
  BikeSound m_records[kBikeSoundRecords];
  int32_t m_free = 0;
};

extern const int32_t kBikeDistanceVolume[kBikeDistanceVolumes];
// 0-1 from the bike's forward speed; 0 when it moved less than 0.03 in its last step.
float BikeSpeedFactor(const VehicleSoundFacts& f);
// The bike-volume table's level at a distance; 0 beyond its end or for no number.
int32_t BikeDistanceVolumeAt(float distance);
// The skid volume of a factor k in 0-1, from the category-4 full volume.
int32_t BikeSkidVolume(float k);
// A quiet skid is made louder: below 50 times 12, below 600 up to 600.
int32_t ShapeBikeSkidVolume(int32_t v);
void PlayBikeSkid(CEntity* vehicle, int32_t surface);
void BikePedalCallback(float distance, float change, CEntity* entity, SFXItem* item);
// The wheels' last bump surfaces, shared by all bikes.
void ResetBikeBumpSurfaces();
