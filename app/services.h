#pragma once
// The one place services are set: each provider that is built, registered in
// layer order. Start-up registers before anything asks, and the state reset
// registers again with fresh providers.
void RegisterServices();
