/*
 * Loads NIF, KF and KFM files once per path and hands out their objects, shared or cloned.
 * NiDefaultAssetManager picks the handler by the kind of the parameters, registers the path and
 * has it loaded; RetrieveAsset then puts the object into the same parameters and never loads by
 * itself. Each table entry holds the pristine object and the clones made from it. Reference counts
 * decide both whether the pristine object can be handed out directly and what UnloadUnusedAssets
 * may drop. The KFM handler loads its models and clips back through the manager, so actors go
 * before the other two when things are released.
 */
#include "engine/entity/ni_asset_handlers.h"

#include "engine/animation/ni_actor_manager.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/animation/ni_kfm_file.h"
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_object.h"
#include "engine/entity/ni_entity_library.h"
#include "platform/log.h"

namespace {
// Shared by all handlers of a kind and filled by that handler's StaticInit. Before that a message
// is empty, and Report logs its general text instead.
NiFixedString g_nifType, g_kfType, g_kfmType;
NiFixedString g_nifLoadFailed, g_nifRootNotAV;
NiFixedString g_kfLoadFailed;
NiFixedString g_kfmLoadFailed, g_kfmNoActor;

// The path of parameters a handler serves; null for others.
const char* PathOf(const NiExternalAssetParams* params) {
  return params ? params->GetAssetPath().c_str() : nullptr;
}

// Clone sets first, then the path when nothing of it is used any more.
template <typename Table, typename Unused>
void UnloadUnused(Table& table, bool cloneFromPristine, Unused pristineUnused) {
  // The paths are copied out first, because Forget changes the table during the walk.
  NiVector<NiFixedString> paths;
  table.GetPaths(paths);
  for (const NiFixedString& path : paths) {
    auto* e = table.Find(path.c_str());
    if (!e) continue;
    for (uint32_t i = 0; i < e->clones.size();) {
      // A count below 2 means that the table holds the last reference. The last clone fills the
      // gap and `i` stays, so the moved one is tested too: with A, B, C and A unused, C goes to
      // slot 0 and is looked at next.
      if (e->clones[i]->GetRefCount() < 2) {
        const uint32_t last = e->clones.size() - 1;
        if (i != last) e->clones[i] = e->clones[last];
        e->clones.resize(last);
      } else {
        ++i;
      }
    }
    // A clone still in use keeps the path and its pristine object, so later retrievals need no new
    // load.
    if (!e->clones.empty()) continue;
    // In clone mode the pristine object is never handed out, so its count needs no look. Forget
    // drops the path as well; a path that was registered but not loaded goes the same way.
    if (cloneFromPristine || pristineUnused(*e)) table.Forget(path.c_str());
  }
}

// The cast holds because a clone has the type of its original. A null result passes through, and
// the callers test for it.
template <typename T>
T* CloneObject(T* original) {
  NiCloningContext context;
  context.m_eCopyType = NiCloningContext::COPY_EXACT;
  return static_cast<T*>(original->Clone(context));
}
}  // namespace

// --- The handler base ----------------------------------------------------------------------

bool NiAssetHandler::SetCloneFromPristine(bool clone, const NiExternalAssetParams* params) {
  if (params && !CanHandleParams(params)) return false;
  // The mode is fixed once anything is registered. UnloadUnused counts on this: in clone mode it
  // takes for granted that no pristine object was ever given away.
  if (GetTotalRegisteredCount() != 0) return false;
  m_bCloneFromPristine = clone;
  return true;
}

// The log gets the message even without a reporter. The last two names, which the actor component
// fills with its entity and property, stay empty because a handler knows neither.
void NiAssetHandler::Report(NiEntityErrorReporter* errors, const NiFixedString& message,
                            const NiFixedString& path) {
  plat::Log("entity: %s (%s)", message.c_str() ? message.c_str() : "asset load failed.",
            path.c_str() ? path.c_str() : "");
  if (errors) errors->ReportError(message, path, NiFixedString(), NiFixedString());
}

// --- NIF -----------------------------------------------------------------------------------

void NiNIFAssetHandler::StaticInit() {
  g_nifType = "NIF";
  g_nifLoadFailed = "NIF file load failed.";
  g_nifRootNotAV = "Root object at index 0 in NIF file is not an NiAVObject.";
}

void NiNIFAssetHandler::StaticShutdown() {
  g_nifType = g_nifLoadFailed = g_nifRootNotAV = NiFixedString();
}

NiFixedString NiNIFAssetHandler::GetAssetType() { return g_nifType; }

// The static casts in the other methods rest on this test, so it has to come before them.
bool NiNIFAssetHandler::CanHandleParams(const NiExternalAssetParams* params) const {
  return params && params->IsKindOf(&NiParamsNIF::ms_RTTI);
}

uint32_t NiNIFAssetHandler::GetRegisteredAssetCount(const NiExternalAssetParams* params) {
  return CanHandleParams(params) ? m_kTable.GetCount() : 0;
}

bool NiNIFAssetHandler::RegisterAsset(const NiExternalAssetParams* params) {
  return CanHandleParams(params) && m_kTable.Register(PathOf(params));
}

bool NiNIFAssetHandler::LoadPath(const NiFixedString& path, NiEntityErrorReporter* errors) {
  // The stream is a member used for each load, so whatever an earlier load left in it has to go
  // first.
  m_kStream.RemoveAllObjects();
  if (!m_kStream.Load(path.c_str())) {
    Report(errors, g_nifLoadFailed, path);
    return false;
  }
  // Only the first object of the file counts as its scene; further top-level objects are let go
  // with the stream.
  NiAVObject* root = NiDynamicCast<NiAVObject>(m_kStream.GetObjectAt(0));
  if (!root) {
    m_kStream.RemoveAllObjects();
    Report(errors, g_nifRootNotAV, path);
    return false;
  }
  auto* e = m_kTable.Register(path.c_str());
  if (e) {
    e->pristine = root;
    e->loaded = true;
    e->clones.clear();
  }
  // The stream is emptied only after the entry has taken its reference, or the root would be
  // destroyed here. It must be emptied all the same: a reference left in it would make
  // RetrieveAsset see another user and clone without need.
  m_kStream.RemoveAllObjects();
  return e != nullptr;
}

bool NiNIFAssetHandler::LoadAsset(const NiExternalAssetParams* params,
                                  NiEntityErrorReporter* errors, NiAssetManager*) {
  if (!CanHandleParams(params) || !PathOf(params)) return false;
  // A failed load leaves the path known, without an asset.
  auto* e = m_kTable.Register(PathOf(params));
  // A loaded path costs nothing to load again. A path that failed before is still not loaded, so
  // it is read anew.
  if (e && e->loaded) return true;
  return LoadPath(params->GetAssetPath(), errors);
}

// Loads what was registered but not loaded yet. One failure doesn't stop the rest; it only turns
// the result false. Null parameters are accepted, as the call concerns the whole table.
bool NiNIFAssetHandler::LoadAllAssets(const NiExternalAssetParams* params,
                                      NiEntityErrorReporter* errors, NiAssetManager*) {
  if (params && !CanHandleParams(params)) return false;
  NiVector<NiFixedString> paths;
  m_kTable.GetPaths(paths);
  bool all = true;
  for (const NiFixedString& path : paths)
    if (auto* e = m_kTable.Find(path.c_str()); e && !e->loaded && !LoadPath(path, errors))
      all = false;
  return all;
}

// Succeeds for an unknown path too. Scenes handed out earlier live on through their holders'
// references.
bool NiNIFAssetHandler::UnregisterAsset(const NiExternalAssetParams* params) {
  if (!CanHandleParams(params)) return false;
  m_kTable.Forget(PathOf(params));
  return true;
}

bool NiNIFAssetHandler::UnregisterAllAssets(const NiExternalAssetParams* params) {
  if (params && !CanHandleParams(params)) return false;
  m_kTable.RemoveAll();
  return true;
}

bool NiNIFAssetHandler::UnloadUnusedAssets(const NiExternalAssetParams* params, NiAssetManager*) {
  if (params && !CanHandleParams(params)) return false;
  // An entry without a scene counts as unused, and so does a scene that only the table refers to.
  UnloadUnused(m_kTable, m_bCloneFromPristine,
               [](auto& e) { return !e.pristine || e.pristine->GetRefCount() < 2; });
  return true;
}

bool NiNIFAssetHandler::RetrieveAsset(NiExternalAssetParams* params) {
  if (!CanHandleParams(params)) return false;
  auto* nif = static_cast<NiParamsNIF*>(params);
  // Cleared up front, so that a failed retrieval doesn't leave an earlier scene in the parameters.
  nif->SetSceneRoot(nullptr);
  auto* e = m_kTable.Find(PathOf(params));
  if (!e || !e->loaded || !e->pristine) return false;
  NiPointer<NiAVObject> pristine = e->pristine;
  // Two references are the table's and the local pointer's, so at 2 nobody else uses the scene and
  // it goes out as it is. A user elsewhere makes it 3, and the caller gets a clone.
  if (!m_bCloneFromPristine && pristine->GetRefCount() <= 2) {
    nif->SetSceneRoot(pristine);
    return true;
  }
  NiPointer<NiAVObject> clone = CloneObject(pristine.Get());
  if (!clone) return false;
  nif->SetSceneRoot(clone);
  // The table keeps a reference to the clone, so UnloadUnused can tell later whether it is still
  // in use.
  e->AddClone(clone);
  return true;
}

// --- KF ------------------------------------------------------------------------------------

void NiKFAssetHandler::StaticInit() {
  g_kfType = "KF";
  g_kfLoadFailed = "KF file load failed.";
}

void NiKFAssetHandler::StaticShutdown() { g_kfType = g_kfLoadFailed = NiFixedString(); }

NiFixedString NiKFAssetHandler::GetAssetType() { return g_kfType; }

bool NiKFAssetHandler::CanHandleParams(const NiExternalAssetParams* params) const {
  return params && params->IsKindOf(&NiParamsKF::ms_RTTI);
}

uint32_t NiKFAssetHandler::GetRegisteredAssetCount(const NiExternalAssetParams* params) {
  return CanHandleParams(params) ? m_kTable.GetCount() : 0;
}

bool NiKFAssetHandler::RegisterAsset(const NiExternalAssetParams* params) {
  return CanHandleParams(params) && m_kTable.Register(PathOf(params));
}

// One KF file can hold several sequences. The entry keeps them all in the order read, because
// RetrieveAsset picks one by its index.
bool NiKFAssetHandler::LoadPath(const NiFixedString& path, NiEntityErrorReporter* errors) {
  NiVector<NiPointer<NiControllerSequence>> read;
  if (!NiControllerSequence::LoadSequencesFromFile(path.c_str(), read)) {
    Report(errors, g_kfLoadFailed, path);
    return false;
  }
  auto* e = m_kTable.Register(path.c_str());
  if (!e) return false;
  e->pristine.clear();
  // Fails before `loaded` is set, so the path counts as not loaded and can be tried again.
  if (!e->pristine.reserve(read.size())) return false;
  for (NiPointer<NiControllerSequence>& s : read) e->pristine.push_back(s);
  e->loaded = true;
  e->clones.clear();
  return true;
}

bool NiKFAssetHandler::LoadAsset(const NiExternalAssetParams* params, NiEntityErrorReporter* errors,
                                 NiAssetManager*) {
  if (!CanHandleParams(params) || !PathOf(params)) return false;
  // A failed load leaves the path known, without an asset.
  auto* e = m_kTable.Register(PathOf(params));
  if (e && e->loaded) return true;
  return LoadPath(params->GetAssetPath(), errors);
}

bool NiKFAssetHandler::LoadAllAssets(const NiExternalAssetParams* params,
                                     NiEntityErrorReporter* errors, NiAssetManager*) {
  if (params && !CanHandleParams(params)) return false;
  NiVector<NiFixedString> paths;
  m_kTable.GetPaths(paths);
  bool all = true;
  for (const NiFixedString& path : paths)
    if (auto* e = m_kTable.Find(path.c_str()); e && !e->loaded && !LoadPath(path, errors))
      all = false;
  return all;
}

bool NiKFAssetHandler::UnregisterAsset(const NiExternalAssetParams* params) {
  if (!CanHandleParams(params)) return false;
  m_kTable.Forget(PathOf(params));
  return true;
}

bool NiKFAssetHandler::UnregisterAllAssets(const NiExternalAssetParams* params) {
  if (params && !CanHandleParams(params)) return false;
  m_kTable.RemoveAll();
  return true;
}

bool NiKFAssetHandler::UnloadUnusedAssets(const NiExternalAssetParams* params, NiAssetManager*) {
  if (params && !CanHandleParams(params)) return false;
  // The file stays or goes as a whole: of three sequences, one in use outside the table keeps all
  // three loaded.
  UnloadUnused(m_kTable, m_bCloneFromPristine, [](auto& e) {
    for (const NiPointer<NiControllerSequence>& s : e.pristine)
      if (s && s->GetRefCount() > 1) return false;
    return true;
  });
  return true;
}

bool NiKFAssetHandler::RetrieveAsset(NiExternalAssetParams* params) {
  if (!CanHandleParams(params)) return false;
  auto* kf = static_cast<NiParamsKF*>(params);
  auto* e = m_kTable.Find(PathOf(params));
  if (!e || !e->loaded) return false;
  // The index comes from the caller, for an actor out of its KFM file, and may lie past what the
  // KF file holds.
  if (kf->GetSequenceIndex() >= e->pristine.size()) return false;
  NiPointer<NiControllerSequence> pristine = e->pristine[kf->GetSequenceIndex()];
  if (!pristine) return false;
  // Same rule as for scenes, but counted per sequence: one sequence of a file can go out directly
  // while another has to be cloned.
  if (!m_bCloneFromPristine && pristine->GetRefCount() <= 2) {
    kf->SetSequence(pristine);
    return true;
  }
  NiPointer<NiControllerSequence> clone = CloneObject(pristine.Get());
  if (!clone) return false;
  kf->SetSequence(clone);
  e->AddClone(clone);
  return true;
}

// --- KFM -----------------------------------------------------------------------------------

void NiKFMAssetHandler::StaticInit() {
  g_kfmType = "KFM";
  g_kfmLoadFailed = "KFM file load failed.";
  g_kfmNoActor = "The actor manager could not be created from the specified KFM file.";
}

void NiKFMAssetHandler::StaticShutdown() {
  g_kfmType = g_kfmLoadFailed = g_kfmNoActor = NiFixedString();
}

NiFixedString NiKFMAssetHandler::GetAssetType() { return g_kfmType; }

bool NiKFMAssetHandler::CanHandleParams(const NiExternalAssetParams* params) const {
  return params && params->IsKindOf(&NiParamsKFM::ms_RTTI);
}

uint32_t NiKFMAssetHandler::GetRegisteredAssetCount(const NiExternalAssetParams* params) {
  if (!CanHandleParams(params)) return 0;
  // Actors with and without accumulated transforms are kept in separate tables, so this counts
  // only those with the setting of the parameters.
  return TableFor(static_cast<const NiParamsKFM*>(params)->GetAccumulateTransforms()).GetCount();
}

bool NiKFMAssetHandler::RegisterAsset(const NiExternalAssetParams* params) {
  if (!CanHandleParams(params)) return false;
  const bool accumulate = static_cast<const NiParamsKFM*>(params)->GetAccumulateTransforms();
  return TableFor(accumulate).Register(PathOf(params)) != nullptr;
}

// Builds the pristine actor for one path and setting. The entry is filled at the very end, so each
// failure on the way leaves the path not loaded and open to another try.
bool NiKFMAssetHandler::LoadPath(const NiFixedString& path, bool accumulate,
                                 NiEntityErrorReporter* errors, NiAssetManager* assets) {
  Table& table = TableFor(accumulate);
  if (auto* e = table.Find(path.c_str()); e && e->loaded && e->pristine) return true;
  NiPointer<NiKFMFile> kfm = new NiKFMFile;
  if (kfm->ReadFile(path.c_str()) != NiKFMFile::KFM_SUCCESS) {
    Report(errors, g_kfmLoadFailed, path);
    return false;
  }
  NiPointer<NiActorManager> actor;
  if (!assets) {
    // Without a manager, Create gets true as its last argument and nothing is attached here. With
    // one it gets false, and the model and the clips are attached below.
    actor = NiActorManager::Create(kfm, path.c_str(), accumulate, true);
  } else {
    // Model and clips through the manager, so they are shared with
    // everything else that loads them.
    NiParamsNIF model;
    const NiFixedString modelPath = kfm->GetModelPath();
    // A failure is only noted, and the loop goes on, so that one attempt reports the trouble with
    // all the files and not just the first.
    bool all = model.SetAssetPath(modelPath) && assets->LoadAsset(&model, errors);
    const std::vector<uint32_t> ids = kfm->GetSequenceIDs();
    for (uint32_t id : ids) {
      const NiFixedString kf = kfm->GetSequenceFilename(id);
      // A sequence without a file name has nothing to load and doesn't count as a failure; the
      // second loop skips it as well.
      if (!kf.Exists()) continue;
      NiParamsKF clip;
      if (!clip.SetAssetPath(kf) || !assets->LoadAsset(&clip, errors)) all = false;
    }
    // No actor is made from a partial set of files.
    if (!all) return false;
    actor = NiActorManager::Create(kfm, path.c_str(), accumulate, false);
    if (actor) {
      NiAVObject* root = nullptr;
      // Goes by the usual retrieval rule: the first actor can get the pristine model itself, and a
      // later one gets a clone while the first still holds it.
      if (!assets->RetrieveAsset(&model) || !model.GetSceneRoot(root) ||
          !actor->ChangeModelRoot(root))
        return false;
      for (uint32_t id : ids) {
        const NiKFMFile::SequenceInfo* info = kfm->GetSequence(id);
        const NiFixedString kf = kfm->GetSequenceFilename(id);
        if (!info || !kf.Exists()) continue;
        NiParamsKF clip;
        clip.SetAssetPath(kf);
        // Several sequences can share one file. If ids 3 and 7 name the same KF with animation
        // indices 0 and 1, the file is loaded once and asked for twice.
        clip.SetSequenceIndex(info->m_uiAnimIndex);
        NiControllerSequence* sequence = nullptr;
        // An index past the end of the clip file ends up here, and the half-filled actor is
        // dropped with its pointer.
        if (!assets->RetrieveAsset(&clip) || !clip.GetSequence(sequence) || !sequence) return false;
        actor->AddSequence(id, sequence);
      }
    }
  }
  if (!actor) {
    Report(errors, g_kfmNoActor, path);
    return false;
  }
  auto* e = table.Register(path.c_str());
  if (!e) return false;
  e->pristine = actor;
  e->loaded = true;
  e->clones.clear();
  return true;
}

bool NiKFMAssetHandler::LoadAsset(const NiExternalAssetParams* params,
                                  NiEntityErrorReporter* errors, NiAssetManager* assets) {
  if (!CanHandleParams(params) || !PathOf(params)) return false;
  const bool accumulate = static_cast<const NiParamsKFM*>(params)->GetAccumulateTransforms();
  // Makes the path known before the load, so LoadAllAssets can try it again after a failure.
  // LoadPath itself checks whether the actor is already there.
  TableFor(accumulate).Register(PathOf(params));
  return LoadPath(params->GetAssetPath(), accumulate, errors, assets);
}

bool NiKFMAssetHandler::LoadAllAssets(const NiExternalAssetParams* params,
                                      NiEntityErrorReporter* errors, NiAssetManager* assets) {
  if (params && !CanHandleParams(params)) return false;
  bool all = true;
  // A path registered with both settings stands in both tables and gives two separate actors.
  for (bool accumulate : {false, true}) {
    NiVector<NiFixedString> paths;
    TableFor(accumulate).GetPaths(paths);
    for (const NiFixedString& path : paths)
      if (auto* e = TableFor(accumulate).Find(path.c_str());
          e && !e->loaded && !LoadPath(path, accumulate, errors, assets))
        all = false;
  }
  return all;
}

bool NiKFMAssetHandler::UnregisterAsset(const NiExternalAssetParams* params) {
  if (!CanHandleParams(params)) return false;
  TableFor(static_cast<const NiParamsKFM*>(params)->GetAccumulateTransforms())
      .Forget(PathOf(params));
  return true;
}

bool NiKFMAssetHandler::UnregisterAllAssets(const NiExternalAssetParams* params) {
  if (params && !CanHandleParams(params)) return false;
  // Releasing the actors also releases their hold on models and clips, but the NIF and KF tables
  // keep their own entries.
  m_kPlain.RemoveAll();
  m_kAccumulated.RemoveAll();
  return true;
}

bool NiKFMAssetHandler::UnloadUnusedAssets(const NiExternalAssetParams* params,
                                           NiAssetManager* assets) {
  if (params && !CanHandleParams(params)) return false;
  for (Table* table : {&m_kPlain, &m_kAccumulated})
    UnloadUnused(*table, m_bCloneFromPristine,
                 [](auto& e) { return !e.pristine || e.pristine->GetRefCount() < 2; });
  // Models and clips the actors let go of go too.
  if (assets) {
    // Empty parameters that serve only to find the two handlers by kind. Their whole tables are
    // then swept, hence the null.
    NiParamsNIF nif;
    NiParamsKF kf;
    if (NiAssetHandler* h = assets->GetHandler(&nif)) h->UnloadUnusedAssets(nullptr, assets);
    if (NiAssetHandler* h = assets->GetHandler(&kf)) h->UnloadUnusedAssets(nullptr, assets);
  }
  return true;
}

bool NiKFMAssetHandler::RetrieveAsset(NiExternalAssetParams* params) {
  if (!CanHandleParams(params)) return false;
  auto* kfm = static_cast<NiParamsKFM*>(params);
  auto* e = TableFor(kfm->GetAccumulateTransforms()).Find(PathOf(params));
  if (!e || !e->loaded || !e->pristine) return false;
  NiPointer<NiActorManager> pristine = e->pristine;
  // As for scenes, a count of 2 means the table and this pointer alone, so the actor can go out
  // without a clone.
  if (!m_bCloneFromPristine && pristine->GetRefCount() <= 2) {
    kfm->SetActorManager(pristine);
    return true;
  }
  NiCloningContext context;
  context.m_eCopyType = NiCloningContext::COPY_EXACT;
  NiPointer<NiActorManager> clone = pristine->Clone(&context);
  if (!clone) return false;
  // Recorded for UnloadUnused, which keeps the path as long as somebody uses this clone.
  e->AddClone(clone);
  kfm->SetActorManager(clone);
  return true;
}

// --- The engine programs' asset manager ----------------------------------------------------

NiDefaultAssetManager::NiDefaultAssetManager() {
  NiFactoryRegistry* handlers = GetExternalAssetHandlerFactory();
  // The order sets the slots: 0 for NIF, 1 for KF, 2 for KFM. The destructor and
  // UnloadUnusedAssets count down from 2 to reach the actors first.
  const char* const kTypes[] = {"NIF", "KF", "KFM"};
  for (uint32_t i = 0; i < 3; ++i) {
    NiFactoryRegistry::CreateFunction create = nullptr;
    // A type without a registered factory leaves its slot null, and the methods below skip such
    // slots. A factory registered under one of these names must create an NiAssetHandler, since
    // the cast doesn't check it.
    if (handlers && handlers->GetCreateFunction(kTypes[i], create) && create)
      m_aspHandlers[i] = static_cast<NiAssetHandler*>(create());
  }
}

NiDefaultAssetManager::~NiDefaultAssetManager() {
  // Actors first: they hold the models and clips of the other two.
  for (int i = 2; i >= 0; --i)
    if (m_aspHandlers[i]) m_aspHandlers[i]->UnregisterAllAssets(nullptr);
}

// Null parameters match no handler, so the result is null for them as for an unknown kind.
NiAssetHandler* NiDefaultAssetManager::GetHandler(NiExternalAssetParams* params) {
  for (const NiPointer<NiAssetHandler>& h : m_aspHandlers)
    if (h && h->CanHandleParams(params)) return h;
  return nullptr;
}

bool NiDefaultAssetManager::LoadAsset(NiExternalAssetParams* params,
                                      NiEntityErrorReporter* errors) {
  NiAssetHandler* handler = GetHandler(params);
  // The path is registered before loading, so it stays known to the handler even if the load then
  // fails.
  if (!handler || !handler->RegisterAsset(params)) return false;
  return handler->LoadAsset(params, errors, this);
}

// Finds only what an earlier LoadAsset brought in; a path that isn't loaded gives false.
bool NiDefaultAssetManager::RetrieveAsset(NiExternalAssetParams* params) {
  NiAssetHandler* handler = GetHandler(params);
  return handler && handler->RetrieveAsset(params);
}

// Goes from actors down to scenes, because a model or clip becomes unused only after the last
// actor holding it is gone.
void NiDefaultAssetManager::UnloadUnusedAssets() {
  for (int i = 2; i >= 0; --i)
    if (m_aspHandlers[i]) m_aspHandlers[i]->UnloadUnusedAssets(nullptr, this);
}

// The same two counters pass through each handler in turn and aren't zeroed here, so the caller
// has to give them their starting values.
void NiDefaultAssetManager::CountAssets(uint32_t& loaded, uint32_t& clones) const {
  for (const NiPointer<NiAssetHandler>& h : m_aspHandlers)
    if (h) h->CountAssets(loaded, clones);
}
