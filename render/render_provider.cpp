#include "render/render_provider.h"

#include "render/render_services.h"

// The mission commands ask:
void RenderProvider::LockFps30(bool on) { SetLockFPS30(on); }
