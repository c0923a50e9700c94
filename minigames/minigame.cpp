/*
 * Records each Update call by name and does nothing else.
 */
#include "minigames/minigame.h"

#include "platform/call_record.h"

void Minigame::Update() { plat::RecordCall("Minigame::Update"); }
