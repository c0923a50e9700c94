/*
 * Holds one table of function pointers per subsystem for the model code to call upwards through.
 * Each table starts out with its default members, null pointers and zero sizes, until its owner
 * installs another.
 */
#include "world/models/model_hooks.h"

namespace {
ModelAttributeHooks g_attributeHooks;
ModelAnimationHooks g_animationHooks;
ModelTextureHooks g_textureHooks;
ModelAreaHooks g_areaHooks;
ModelGameplayHooks g_gameplayHooks;
ModelVehicleHooks g_vehicleHooks;
ModelPedHooks g_pedHooks;
}  // namespace

// The whole table is copied, so the caller's may be a temporary, and members it leaves unset
// replace earlier ones. The getter returns a reference to the stored table, so a later install
// shows through it.
void SetModelAttributeHooks(const ModelAttributeHooks& hooks) { g_attributeHooks = hooks; }
const ModelAttributeHooks& GetModelAttributeHooks() { return g_attributeHooks; }
void SetModelAnimationHooks(const ModelAnimationHooks& hooks) { g_animationHooks = hooks; }
const ModelAnimationHooks& GetModelAnimationHooks() { return g_animationHooks; }
void SetModelTextureHooks(const ModelTextureHooks& hooks) { g_textureHooks = hooks; }
const ModelTextureHooks& GetModelTextureHooks() { return g_textureHooks; }
void SetModelAreaHooks(const ModelAreaHooks& hooks) { g_areaHooks = hooks; }
const ModelAreaHooks& GetModelAreaHooks() { return g_areaHooks; }
void SetModelGameplayHooks(const ModelGameplayHooks& hooks) { g_gameplayHooks = hooks; }
const ModelGameplayHooks& GetModelGameplayHooks() { return g_gameplayHooks; }
void SetModelVehicleHooks(const ModelVehicleHooks& hooks) { g_vehicleHooks = hooks; }
const ModelVehicleHooks& GetModelVehicleHooks() { return g_vehicleHooks; }
void SetModelPedHooks(const ModelPedHooks& hooks) { g_pedHooks = hooks; }
const ModelPedHooks& GetModelPedHooks() { return g_pedHooks; }
