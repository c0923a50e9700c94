#pragma once
// What the rest of the game asks of the gameplay managers: clock, chapter, pickups, collectibles,
// statistics, cheats (`gameplay/`). Its provider: gameplay/gameplay_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

// The time cycle's colours the frame's constants read, as bytes (red, green, blue).
struct FrameColours {
  uint8_t fog[3] = {};
  uint8_t skyTop[3] = {};
  uint8_t skyBottom[3] = {};
};

// What the time cycle gives the sky for this moment.
struct SkyTimeCycle {
  uint8_t top[3] = {};      // the gradient's upper colour
  uint8_t horizon[3] = {};  // at the horizon
  uint8_t dome[2][3] = {};  // the first two dome layers' colours
  float domeTurnRate = 0.0f;
  float cloudCover = 0.0f;
  float fogAmount = 0.0f;
  int32_t sunriseHour = 6;  // the season's hours the night factor ramps to
  int32_t sunsetHour = 20;
  // The sun (a unit vector towards it; noon's without the time cycle), its colours and size,
  // and the factor every corona's size takes.
  float sunDirection[3] = {-0.624695f, 0.0f, 0.780869f};
  uint8_t sunCore[3] = {};
  uint8_t sunCorona[3] = {};
  float sunSize = 0.0f;
  float coronaSize = 1.0f;
};

class GameplayService {
 public:
  virtual ~GameplayService() = default;

  // Region streaming asks:
  // The current chapter, 0-7.
  virtual int32_t CurrentChapter() { return 0; }
  // Whether a time model is inside its hours.
  virtual bool TimeModelShown(int32_t /*model*/) { return true; }
  virtual void RemoveAllPickups() {}
  // The texture store's slot of a dictionary in the current season; -1 none.
  virtual int32_t TxdSlotForSeason(int32_t /*slot*/) { return -1; }
  // Gives a seasonal model the dictionary of its season.
  virtual void SetSeasonalModelTxd(int32_t /*model*/, int32_t /*slot*/) {}

  // The world's point lists and placement files ask:
  // A weather mask from its data-file text.
  virtual uint8_t ParseWeatherMask(const char* /*text*/) { return 0; }
  // The collectible an object id places, -1 none; `available` false when it is collected or not
  // available.
  virtual int32_t FindCollectible(uint32_t /*objectId*/, bool& /*available*/) { return -1; }
  // Whether the current season allows a trigger's prop model.
  virtual bool SeasonAllowsProp(int32_t /*model*/) { return true; }

  // The falling leaves ask:
  // The chapter's season; leaves fall in season 1.
  virtual int32_t Season() { return 0; }
  // The area transitions tell: the current area changed (its script effects and window glows
  // take over).
  virtual void AreaEntered(int32_t /*area*/) {}

  // The renderer's frame constants ask of the time cycle:
  // The fog and sky colours; black until the time cycle is built.
  virtual void TimeCycleColours(FrameColours& /*out*/) {}
  // The sky asks: its colours and turn now; fixed noon colours until the time cycle is built.
  virtual void TimeCycleSky(SkyTimeCycle& out) {
    out = SkyTimeCycle{{48, 96, 200}, {176, 200, 224}, {{60, 60, 70}, {30, 30, 40}}, 0.01f};
  }
  // The particles ask: the time cycle's light level, by which lit effects are dimmed; 1 until
  // the time cycle is built.
  virtual float TimeCycleLightLevel() { return 1.0f; }
  // The peds ask:
  // The weather's kind now (2 and 3 are wet).
  virtual int32_t WeatherKind() { return 0; }
  // The vehicles ask:
  // How wet the roads are, 0 dry to 1.
  virtual float WeatherWetness() { return 0.0f; }
  // How foggy it is, 0 clear to 1 (the lamps come on in fog).
  virtual float WeatherFogAmount() { return 0.0f; }
  // How strongly the sun glares on car bodies, 0 to 1 (from the extra-sunny weather).
  virtual float WeatherSunGlare() { return 0.0f; }
  // Whether it snows now.
  virtual bool WeatherSnowing() { return false; }
  // What the weather leaves of a surface's grip, 1 when dry.
  virtual float WeatherGripFactor(uint8_t /*surface*/) { return 1.0f; }
  // The grip of one surface against another, 1 for every pair until the surface table is built.
  virtual float AdhesiveLimit(uint8_t /*surfaceA*/, uint8_t /*surfaceB*/) { return 1.0f; }

  // A hit on a ped asks:
  // The player's unarmed damage factor for curfew state 0, 1 or 2.
  virtual float PlayerFistFactor(int32_t /*curfewState*/) { return 1.0f; }
  // The statistics count a hit the player landed with the weapon.
  virtual void CountPlayerHit(int32_t /*weapon*/) {}
  // The one-hit cheat is on.
  virtual bool OneHitCheat() { return false; }

  // The stimuli ask (the school-rule tracker):
  // Told of each new stimulus.
  virtual void AnnounceStimulus(CStimulus* /*stimulus*/) {}
  // An authority reports the stimulus it perceived.
  virtual void AuthorityReport(CPed* /*authority*/, CStimulus* /*stimulus*/) {}
  // The user-input manager asks:
  // Compares the pad record's button history with each cheat sequence and
  // runs the one that matches.
  virtual void CheckCheatSequences(int /*padRecord*/) {}

  // The game-completion categories ask of the player's record:
  // The grade of one class, 0-5.
  virtual int32_t ClassGrade(int32_t /*grade*/) { return 0; }
  // How often one errand was completed.
  virtual int32_t ErrandCompletions(int32_t /*errand*/) { return 0; }
  // One mini-objective is done.
  virtual bool MiniObjectiveComplete(int32_t /*objective*/) { return false; }
  // Objects ask:
  // The pickups an object's record lists, dropped where it broke.
  virtual void DropPickups(void* /*list*/, const CVector& /*at*/) {}
  // Marks the collectible collected when it is in a collectable state.
  virtual void CollectCollectible(int32_t /*id*/) {}
  // Removes the pickup of a collectible not yet taken.
  virtual void RemoveCollectible(int32_t /*id*/) {}
  // Whether pickup objects are hidden.
  virtual bool HidePickups() { return false; }
  virtual void IncrementStat(int32_t /*stat*/, float /*amount*/) {}

  // Vehicle records ask:
  // The current weather type (0 while there is no weather).
  virtual int32_t WeatherType() { return 0; }
  // The clock conditions ask:
  // Whether the clock reads within [start, end), over midnight if it wraps.
  virtual bool TimeInRange(int32_t /*startHour*/, int32_t /*startMinute*/, int32_t /*endHour*/,
                           int32_t /*endMinute*/) {
    return false;
  }
  // Minutes of the day; false without a clock.
  virtual bool ClockMinutes(int32_t* /*minutes*/) { return false; }
  // The world's entities ask:
  // A pickup object's own per-frame animation.
  virtual void AnimatePickup(CEntity* /*object*/) {}

  // Accessories ask:
  // The current area is exterior and the chapter's season is winter.
  virtual bool IsWinterOutdoors() { return false; }

  // Prop-anims ask:
  // The pickup a broken prop drops; false leaves it to the prop-anim model record.
  virtual bool SpawnPropDamagePickup(CPropAnim* /*prop*/) { return false; }

  // The prop model records ask:
  // Drops a pickup of a model at a spot.
  virtual void CreatePickup(int32_t /*model*/, const CVector& /*at*/, int32_t /*flag*/) {}
  // The prop tracks ask:
  // The pickup that owns an object: its handle, model and the hits it keeps; false for none.
  virtual bool PickupOfObject(const CEntity* /*object*/, int32_t* /*handle*/, int32_t* /*model*/,
                              int32_t* /*hits*/) {
    return false;
  }
  // The ped collects the pickup (no sound).
  virtual void CollectPickup(int32_t /*handle*/, CPed* /*ped*/) {}
  // A falling pickup of the model at a spot, with the settings (null: the defaults) and the
  // hits it keeps; its handle, -1 when none was made.
  virtual int32_t DropPropPickup(int32_t /*model*/, const CVector& /*at*/,
                                 const PickupSettings* /*settings*/, int32_t /*hits*/) {
    return -1;
  }

  // The action-tree state and world conditions ask:
  // The school-rule tracker's current punishment type.
  virtual bool CurrentPunishmentType(int32_t* /*type*/) { return false; }
  // The scripts' scale on the points the tracker gives the player.
  virtual void SetPunishmentScale(float /*scale*/) {}
  // A statistic of the player's record; false when nobody keeps them.
  virtual bool StatInt(int32_t /*index*/, int32_t* /*value*/) { return false; }
  virtual bool StatFloat(int32_t /*index*/, float* /*value*/) { return false; }
  // The statistics tracks set or add to an entry as an integer or as a float (an integer addition
  // also completes what its thresholds unlock).
  virtual void SetStatInt(int32_t /*index*/, int32_t /*value*/) {}
  virtual void SetStatFloat(int32_t /*index*/, float /*value*/) {}
  virtual void AddStatInt(int32_t /*index*/, int32_t /*amount*/) {}
  virtual void AddStatFloat(int32_t /*index*/, float /*amount*/) {}
  virtual bool IsDaytime() { return false; }
  // The current chapter, 0..6, and the weather type; false while nobody says.
  virtual bool CurrentChapterKnown(int32_t* /*chapter*/) { return false; }
  virtual bool CurrentWeatherType(int32_t* /*type*/) { return false; }

  // The ground conditions ask, of the snow and surface finders: a spot near the ped (written
  // to `point` whether it passes or not).
  virtual bool FindSnowNear(CPed*, float /*radius*/, CVector* /*point*/) { return false; }
  virtual bool FindSurfaceNear(CPed*, int32_t /*surface*/, float /*radius*/, CVector* /*point*/,
                               bool /*requireRoute*/) {
    return false;
  }
  // The peds ask: the ped stands on snow.
  virtual bool IsPedOnSnow(CPed*) { return false; }

  // The sound banks' weather table asks:
  // The season it reads, 0-3; -1: none, and the weather bank keeps the sound it was asked for.
  virtual int32_t SoundSeason() { return -1; }
  // Snow is forced whatever the season.
  virtual bool SnowForced() { return false; }
  // WeatherType, above: the weather table reads it too.

  // The game clock asks:
  // A shop is open (the clock stands still).
  virtual bool ShopOpen() { return false; }

  // The restarts ask (ClockMinutes, above, gives the hour):
  // Waking between 2 and 7 puts the clock at 8:00.
  virtual void SetClockTo8() {}

  // The player and ped commands ask:
  // Whether a model is in the item range, and how many of it the player has.
  virtual bool IsItemModel(int32_t /*model*/) { return false; }
  virtual int32_t ItemCount(int32_t /*model*/) { return 0; }
  // The chapter's winter models on or off.
  virtual void SetWinterModels(bool /*winter*/) {}

  // The player slot and the player ped ask, of the clock, the statistics and the items:
  // The clock's hour, minute and second (the sky asks too); without a clock, noon.
  virtual int32_t ClockHour() { return 12; }
  virtual int32_t ClockMinute() { return 0; }
  virtual int32_t ClockSecond() { return 0; }
  // The sky asks (the moon's phase): the days the game clock has counted; 0 without a clock.
  virtual int32_t ClockDays() { return 0; }
  // Moves the clock forward to 02:00 (to the next day's when past it).
  virtual void AdvanceClockTo2am() {}
  // The clock's curfew-off flag.
  virtual bool CurfewOff() { return false; }
  virtual bool NoTirednessCheat() { return false; }
  // The statistics' travel-distance step.
  virtual void StepTravelStats() {}
  // The slot of an item kind (-1: not an item kind, 80: free of charge), and how many of the
  // kind the player holds.
  virtual int32_t ItemSlotOfKind(int32_t /*kind*/) { return -1; }
  virtual int32_t HeldItemsOfKind(int32_t /*kind*/) { return 0; }

  // The prop conditions ask, of the pickups:
  // The pickups within range of a point; how many were written.
  virtual int32_t FindPickups(const CVector& /*at*/, float /*range*/, ConditionPickupFacts* /*out*/,
                              int32_t /*max*/) {
    return 0;
  }

  // The missions ask, of the school rules:
  // The rule flags a mission raised, cleared as it finishes.
  virtual void ClearSchoolRuleFlags() {}

  // The trouble meter asks, of the school-rule tracker:
  // Its scale of trouble points and the two thresholds where the meter's colour changes.
  virtual int32_t TroubleMaximum() { return 0; }
  virtual int32_t TroubleLowThreshold() { return 0; }
  virtual int32_t TroubleHighThreshold() { return 0; }
  // An offence's message showed; a key not in its offence table is ignored.
  virtual void NoteOffenceShown(const char* /*key*/) {}

  // The money counter asks, of the shops:
  // The player is at a ticket booth; its ticket count.
  virtual bool InTicketBooth() { return false; }
  virtual int32_t TicketCount() { return 0; }
  // The open shop's flag byte and state.
  virtual uint8_t ShopFlag() { return 0; }
  virtual int32_t ShopState() { return 0; }

  // The pause menu asks: the player owns the camera (its photo album entry shows).
  virtual bool PlayerHasCamera() { return false; }

  // The script host asks, of the pickups its scripts make:
  // The script a pickup belongs to.
  virtual void SetPickupOwner(int32_t /*handle*/, int32_t /*scriptId*/) {}
  virtual void DeletePickup(int32_t /*handle*/) {}

  // The vehicles' autopilot asks, of the stop signs:
  // The vehicle has just entered a stop-sign zone it had not stopped at (the zone starts its
  // wait); false without stop signs.
  virtual bool StopSignCheckVehicle(CEntity* /*vehicle*/) { return false; }
  // Ambient traffic asks, of the school rules and the crime tracker: the ped being pursued now;
  // null for none.
  virtual CPed* PursuedPed() { return nullptr; }
};

namespace svc {
inline GameplayService& Gameplay() { return ServiceSlot<GameplayService>::Get(); }
}  // namespace svc
