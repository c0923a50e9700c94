#pragma once
// What the pickups read of a model's object settings and of the ped that
// collects them, asked of the attribute sets and the peds through their
// services.
#include <cstdint>

// A pickup's own settings, as its "PickupButes" attribute set gives them; the defaults serve
// pickups that name none.
struct PickupSettings {
  bool respawns = false;
  float respawnDelay = 30.0f;  // seconds
  bool expires = true;
  float lifetime = 30.0f;  // seconds
  int32_t amount = 1;
  bool notRemembered = false;
  bool removedByRemoveAll = true;
};

// A model's object settings as a pickup of it reads them.
struct PickupModelFacts {
  int32_t itemType = -1;
  bool intoInventory = false;
  int32_t maxCount = 10;
  int32_t ammoModel = -1;
  int32_t displayModel = -1;  // the separate model to show, -1 the pickup's own
  int32_t displayStyle = 0;   // 1 glow, 2 pulse, 3 both
  float glowOffset = 0.5f;
  float tilt[2] = {0.0f, 0.0f};  // degrees
  bool spins = false;
  float displayScale = 1.0f;
  float restingHeight = 0.1f;
  float defaultHeading = 0.0f;  // degrees
  bool collectOnTouch = true;
  bool noVisibilityTest = false;
  bool droppable = false;
  const char* landingSound = nullptr;  // played where a falling pickup lands
  int32_t landingVolume = 1;
  bool hasSettings = false;  // the model names its own pickup settings
  PickupSettings settings;
};

// What the pickups read of the ped that takes one.
struct PickupCollectorFacts {
  bool isPlayer = false;
  bool touchCollect = true;  // the player's touch-collect switch
  float health = 0.0f;
  float maxHealth = 0.0f;
  float specialPoints = 0.0f;
  float maxSpecialPoints = 0.0f;
  uint8_t createdBy = 0;
};

class CEntity;

// A pickup as the prop conditions see it: its object, record flags, handle, model and the
// model's name key.
struct ConditionPickupFacts {
  CEntity* entity = nullptr;
  uint32_t flags = 0;
  int32_t id = -1;
  int32_t model = -1;
  uint32_t modelKey = 0;
};
