#pragma once
// Every owner fills the hook tables that lower code calls it through; this is
// the one place that asks them, bottom layer first. Start-up wires before
// anything calls a hook, and the state reset wires again after its resets.
// Wiring twice is harmless: each owner sets the same entries again.
void WireAllHooks();
