/*
 * Draws a shadow map through the view click's PerformRendering, with the cull mode reversed for
 * that one draw when the generator's flags ask for it.
 */
#include "render/zelko_shadow_click.h"

#include "engine/core/ni_shadow_generator.h"
#include "render/main_view_click.h"
#include "services/minigame_service.h"

NiClassRecord QmZelkoShadowRenderClick::ms_RTTI("QmZelkoShadowRenderClick",
                                                &NiShadowRenderClick::ms_RTTI);

namespace {
// The generator's flag bit that asks for the reversed cull mode.
constexpr uint16_t kGeneratorReversesCull = 0x10;
}  // namespace

void QmZelkoShadowRenderClick::PerformRendering(uint32_t frameID) {
  // Leaving here keeps RENDER_PENDING as it was, so a map that was due stays marked as due.
  if (svc::Minigames().MinigameHidesWorld()) return;
  const NiShadowGenerator* generator = GetGenerator();
  SetCullReverseFlag(generator && (generator->GetFlags() & kGeneratorReversesCull) != 0);
  NiViewRenderClick::PerformRendering(frameID);
  SetCullReverseFlag(false);
  SetShadowFlags(uint8_t(GetShadowFlags() & ~RENDER_PENDING));
}
