/*
 * LoadAsset only tells whether the path is in the table, and RetrieveAsset then hands the stored
 * root to the NIF parameters, so a test fills the roots first and reads the load count afterwards.
 */
#pragma once
// An asset manager that hands out scene roots by path and counts loads.
#include <map>
#include <string>

#include "engine/entity/ni_asset_handlers.h"

struct FakeAssets : NiAssetManager {
  std::map<std::string, NiPointer<NiAVObject>> roots;
  int loads = 0;
  bool enabled = true;
  bool LoadAsset(NiExternalAssetParams* params, NiEntityErrorReporter*) override {
    // Counted before the lookup, so failed loads count too.
    ++loads;
    return params->GetAssetPath().Exists() && roots.count(params->GetAssetPath().c_str()) != 0;
  }
  bool RetrieveAsset(NiExternalAssetParams* params) override {
    auto* nif = dynamic_cast<NiParamsNIF*>(params);
    auto it = roots.find(params->GetAssetPath().c_str());
    if (!nif || it == roots.end()) return false;
    nif->SetSceneRoot(it->second);
    return true;
  }
  NiAssetHandler* GetHandler(NiExternalAssetParams*) override { return nullptr; }
  bool IsLoadingEnabled() override { return enabled; }
};
