#include "ai/ai_provider.h"

#include "ai/paths/excluder_manager.h"

// Excluder zones collect their triggers as the world makes and drops them.
void AIProvider::TriggerCreated(Trigger* trigger) { CExcluderManager::AddTrigger(trigger); }
void AIProvider::TriggerDestroyed(const Trigger* trigger) {
  CExcluderManager::RemoveTrigger(trigger);
}
