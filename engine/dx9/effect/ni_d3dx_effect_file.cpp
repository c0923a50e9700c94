/*
 * Holds what is known of an effect file: its parameters, its techniques grouped into sets by
 * shader name, and the library that finds a set by that name and asks it for a shader. The first
 * effect a file receives is parsed into these tables, which then outlive it; a later effect is
 * only bound to them by looking the handles up again. A shader is built on request from a
 * technique whose file is bound to a device, and kept by that technique. Releasing an effect drops
 * handles and textures but leaves the tables for the next one.
 */
#include "engine/dx9/effect/ni_d3dx_effect_file.h"

#include <strings.h>

#include "engine/dx9/effect/ni_d3dx_effect_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_state_manager.h"
#include "engine/dx9/ni_d3d_shader_library.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"

// ---- Techniques ---------------------------------------------------------------

NiD3DXEffectTechnique::~NiD3DXEffectTechnique() {
  NiD3DXEffectMessage("Killing NiD3DXEffectTechnique %d\n", int(m_uiImplementation));
}

// Copies the parser's description, so nothing here points back to it except through what the
// requirements object does with its strings. A null description leaves the technique without
// requirements.
void NiD3DXEffectTechnique::Initialize(const NiD3DXEffectTechniqueDesc* d) {
  if (!d) return;
  m_kName = d->m_pcTechniqueName ? d->m_pcTechniqueName : "";
  m_spRequirements = new NiShaderRequirements;
  m_spRequirements->SetName(d->m_pcShaderName);
  m_spRequirements->SetDescription(d->m_pcDesc);
  m_spRequirements->AddToRange(0, d->m_uiVSVersion);
  m_spRequirements->AddToRange(1, d->m_uiPSVersion);
  m_spRequirements->AddToRange(2, d->m_uiUserVersion);
  m_spRequirements->AddToRange(3, 1);
  // Word 0 is the bone count that GetD3DShader reads back, and GetShaderDesc copies words 0 and 1
  // by the same indices, so the numbering has to agree in all three.
  m_spRequirements->SetWord(0, d->m_uiBonesPerPartition);
  m_spRequirements->SetWord(1, d->m_uiNBTMethod);
  m_spRequirements->SetByte(0, 1);
  m_spRequirements->SetByte(1, 1);
  m_uiImplementation = d->m_uiImplementation;
  m_bUsesNiRenderState = d->m_bUsesNiRenderState;
  m_bUsesNiLightState = d->m_bUsesNiLightState;
  m_bSoftwareVPRequired = d->m_bSoftwareVPRequired;
  m_bSoftwareVPFallback = d->m_bSoftwareVPFallback;
}

// Looks the technique up by name in a new effect and reads which passes have a vertex and a pixel
// function. A null effect gives handle 0. An unchanged handle returns early and keeps the pass
// flags already read.
void NiD3DXEffectTechnique::Rebind(plat::fx::Effect* effect) {
  const plat::fx::Handle handle = effect ? effect->GetTechniqueByName(m_kName) : 0;
  if (handle == m_uiHandle) return;
  m_uiHandle = handle;
  plat::fx::TechniqueDesc t;
  if (!handle || !effect->GetTechniqueDesc(handle, &t)) return;
  // The two arrays are resized together, so testing one covers both. They grow but do not shrink,
  // so their size can exceed the pass count of the present effect.
  if (m_kVertex.size() < t.passes) {
    m_kVertex.resize(t.passes, false);
    m_kPixel.resize(t.passes, false);
  }
  plat::fx::PassDesc pass;
  for (uint32_t i = 0; i < t.passes; ++i) {
    // A pass that cannot be read counts as having neither function.
    const bool read = effect->GetPassDesc(effect->GetPass(handle, i), &pass);
    m_kVertex[i] = read && !pass.vertexFunction.empty();
    m_kPixel[i] = read && !pass.pixelFunction.empty();
  }
}

void NiD3DXEffectTechnique::AddParameter(NiD3DXEffectParameter* parameter) {
  if (!parameter) return;
  // A plain pointer: the file owns the parameter and must keep it as long as the technique may use
  // it.
  m_kParameters.push_back(parameter);
  const uint32_t id = parameter->GetPredefinedMapping();
  // Mappings 82 to 86, both ends included, mark the technique as using time.
  if (id >= 82 && id <= 86) m_bUsesTime = true;
}

// Returns the kept shader if there is one, without looking at the effect or the renderer again.
// Otherwise it works out the bone format, checks that the technique can run on the device, and
// fills a new shader. Null means the file is not bound, the technique has no handle, it needs
// software vertex processing that is not on, or validation failed; nothing is kept then, so a
// later call tries again.
NiD3DXEffectShader* NiD3DXEffectTechnique::GetD3DShader(NiDX9Renderer* renderer) {
  if (m_spShader) return m_spShader;
  if (!m_uiHandle || !m_pkFile || !m_pkFile->IsDeviceBound()) return nullptr;
  plat::fx::Effect* effect = m_pkFile->GetEffect();
  if (!effect) return nullptr;
  // Bone rows and space from the first used bone-matrix array long enough.
  const uint32_t bones = m_spRequirements ? m_spRequirements->GetWord(0) : 0;
  // These values stand when the technique has bones but no parameter matches: four rows, not in
  // world space.
  uint32_t rows = 4;
  bool worldSpace = false;
  if (bones > 0)
    for (NiD3DXEffectParameter* p : m_kParameters) {
      const uint32_t id = p->GetPredefinedMapping();
      // With 20 bones per partition, an array of 16 is passed over even if its mapping fits, and
      // so is one this technique does not use.
      if (id < 33 || id > 36 || p->GetArrayCount() < bones ||
          !effect->IsParameterUsed(p->GetHandle(), m_uiHandle))
        continue;
      // Mapping 33 gives 3 rows in world space, 34 gives 4 rows in world space, 35 gives 3 rows
      // and 36 gives 4 rows, the last two not in world space.
      rows = (id == 33 || id == 35) ? 3 : 4;
      worldSpace = id <= 34;
      break;
    }
  NiDX9RenderStateManager* state = renderer ? renderer->GetRenderState() : nullptr;
  const bool software = state && state->IsSoftwareVertexProcessing();
  if (m_bSoftwareVPRequired && !software) return nullptr;  // no switching device here
  // The device is handed over before the validation, which is made against it; the state manager
  // is attached only to an effect that passed.
  effect->SetDevice(renderer ? renderer->GetD3DDevice() : nullptr);
  if (!effect->ValidateTechnique(m_uiHandle)) return nullptr;
  effect->SetStateManager(NiD3DXEffectStateManager::GetEffectStateManager(renderer));
  NiD3DXEffectShader* shader = new NiD3DXEffectShader;
  // The technique keeps the shader; callers get a pointer to it and do not own it.
  m_spShader = shader;
  shader->SetTechnique(this);
  shader->SetName(NiFixedString(GetShaderName()));
  shader->SetImplementation(m_uiImplementation);
  shader->SetEffectImplementation(m_uiImplementation);
  shader->SetUsesPropertyStates(m_bUsesNiRenderState);
  shader->SetUsesLights(m_bUsesNiLightState);
  shader->SetSoftwareVertexProcessing(software);
  if (bones > 0) shader->SetBoneFormat(rows, worldSpace);
  return shader;
}

// Gives up the technique's own hold, so the next request builds a new shader. False when there was
// none.
bool NiD3DXEffectTechnique::ReleaseShader() {
  if (!m_spShader) return false;
  m_spShader = nullptr;
  return true;
}

// ---- Technique sets --------------------------------------------------------------

NiD3DXEffectShader* NiD3DXEffectTechniqueSet::GetTechnique(NiDX9Renderer* renderer,
                                                           uint32_t implementation) {
  // A technique in the requested slot decides the result alone: if its shader cannot be made, the
  // answer is null and no other is tried. Only a number with no technique falls through to the
  // best one. In a set holding 0 and 1, a request for 7 takes the first that yields a shader, and
  // that choice is remembered.
  if (NiD3DXEffectTechnique* t = GetTechniqueAt(implementation)) return t->GetD3DShader(renderer);
  if (m_pkBest) return m_pkBest->GetD3DShader(renderer);
  for (const NiD3DXEffectTechniquePtr& t : m_kTechniques) {
    NiD3DXEffectShader* shader = t ? t->GetD3DShader(renderer) : nullptr;
    if (!shader) continue;
    m_pkBest = t;
    // Marks the shader as picked by fallback instead of by number; the technique's real number was
    // already stored with SetEffectImplementation.
    shader->SetImplementation(0xFFFFFFFFu);
    return shader;
  }
  return nullptr;
}

void NiD3DXEffectTechniqueSet::AddTechnique(NiD3DXEffectTechnique* technique) {
  if (!technique) return;
  const uint32_t i = technique->GetImplementation();
  // The slot index is the implementation number, so gaps are filled with null: number 3 in an
  // empty set makes four slots, 0 to 2 empty. Code that walks the slots must expect nulls. A
  // second technique with the same number replaces the first.
  if (i >= m_kTechniques.size()) m_kTechniques.resize(i + 1);
  m_kTechniques[i] = technique;
}

NiShaderDescription* NiD3DXEffectTechniqueSet::GetShaderDesc(
    const NiD3DXEffectAttributeList* attributes) {
  // Built once and kept, so techniques added to the set after the first call do not appear, and
  // the attribute list matters only in that call.
  if (m_spDescription) return m_spDescription;
  m_spDescription = new NiShaderDescription;
  m_spDescription->SetName(m_kName.c_str());
  if (NiD3DXEffectTechnique* first = GetTechniqueAt(0))
    m_spDescription->SetDescription(first->GetRequirements()->GetDescription());
  // Counts the empty slots too, so that an index in the description is still the implementation
  // number.
  m_spDescription->SetImplementationCount(uint32_t(m_kTechniques.size()));
  for (uint32_t a = 0; attributes && a < attributes->GetCount(); ++a) {
    NiShaderAttribute* copy = new NiShaderAttribute;
    copy->CopyFrom(*attributes->GetAt(a));
    copy->SetName(attributes->GetAt(a)->GetName());
    m_spDescription->AddAttribute(copy);
  }
  for (uint32_t i = 0; i < m_kTechniques.size(); ++i) {
    NiD3DXEffectTechnique* t = m_kTechniques[i];
    if (!t) continue;
    const NiShaderRequirements* r = t->GetRequirements();
    for (int range = 0; range < NiShaderRequirements::kRanges; ++range) {
      // Both ends are added, so the description's range takes in those of all techniques in the
      // set. The words below are overwritten instead, leaving those of the last technique.
      m_spDescription->AddToRange(range, r->GetMinimum(range));
      m_spDescription->AddToRange(range, r->GetMaximum(range));
    }
    m_spDescription->SetWord(0, r->GetWord(0));
    m_spDescription->SetWord(1, r->GetWord(1));
    m_spDescription->SetByte(0, 1);
    m_spDescription->SetByte(1, 1);
    m_spDescription->SetImplementation(i, t->GetRequirements());
  }
  return m_spDescription;
}

// ---- Effect files -------------------------------------------------------------------

NiD3DXEffectFile::~NiD3DXEffectFile() {
  NiD3DXEffectMessage("Killing NiD3DXEffectFile %s\n", m_kName.c_str());
  // False keeps a dying file from creating a factory. The comparison protects another file listed
  // under the same name.
  if (NiD3DXEffectFactory* factory = NiD3DXEffectFactory::GetInstance(false))
    if (factory->FindEffectFile(m_kName.c_str()) == this)
      factory->RemoveEffectFile(m_kName.c_str());
  // Must come before the tables are cleared, since it walks the techniques and parameters. The
  // sets then go before the parameters their techniques point to.
  ReleaseEffect();
  m_kSets.clear();
  m_kParameters.clear();
}

bool NiD3DXEffectFile::SetEffect(std::unique_ptr<plat::fx::Effect> effect, bool onDevice) {
  if (effect && effect.get() == m_pkEffect.get()) return false;
  ReleaseEffect();
  m_pkEffect = std::move(effect);
  // Does nothing when the file was parsed before, so a recompiled effect keeps the existing
  // technique objects and only gets new handles from Bind.
  Parse();
  if (!onDevice) return true;
  // Set before Bind, which refuses to run without it.
  m_bDeviceBound = true;
  return Bind();
}

// Reads the tables from the first effect only. Parameters come before techniques, because
// AddTechnique matches each technique against the parameters already listed. Entries the parser
// gives nothing for are skipped.
bool NiD3DXEffectFile::Parse() {
  if (!m_pkEffect || m_bParsed) return true;
  plat::fx::Effect* effect = m_pkEffect.get();
  const plat::fx::EffectDesc desc = effect->GetDesc();
  NiD3DXEffectParser::ResetCounters();
  for (uint32_t i = 0; i < desc.parameters; ++i) {
    const NiD3DXEffectParameterDesc* d = NiD3DXEffectParser::ParseParameter(effect, i);
    if (!d) continue;
    auto parameter = std::make_unique<NiD3DXEffectParameter>();
    if (parameter->Initialize(d, &m_kAttributes)) m_kParameters.push_back(std::move(parameter));
  }
  for (uint32_t i = 0; i < desc.techniques; ++i) {
    const NiD3DXEffectTechniqueDesc* d = NiD3DXEffectParser::ParseTechnique(effect, i);
    if (!d) continue;
    NiD3DXEffectTechniquePtr technique = new NiD3DXEffectTechnique;
    technique->Initialize(d);
    // The technique reaches the effect through its file, which GetD3DShader needs later.
    technique->SetFile(this);
    AddTechnique(technique);
  }
  // Parameters no technique uses go at once.
  std::erase_if(m_kParameters,
                [](const std::unique_ptr<NiD3DXEffectParameter>& p) { return !p->IsUsed(); });
  m_bParsed = true;
  return true;
}

void NiD3DXEffectFile::AddTechnique(NiD3DXEffectTechnique* technique) {
  plat::fx::Effect* effect = m_pkEffect.get();
  const plat::fx::Handle t = effect->GetTechniqueByName(technique->GetName());
  for (const std::unique_ptr<NiD3DXEffectParameter>& p : m_kParameters) {
    const plat::fx::Handle h = effect->GetParameterByName(p->GetName().c_str());
    if (!effect->IsParameterUsed(h, t)) continue;
    // Set for every parameter handed to a technique, so the sweep at the end of Parse cannot
    // delete one that a technique points to.
    p->SetUsed(true);
    technique->AddParameter(p.get());
  }
  const char* shaderName = technique->GetShaderName() ? technique->GetShaderName() : "";
  // Techniques with the same shader name are the implementations of one set, which is made when
  // its first technique arrives.
  NiD3DXEffectTechniqueSetPtr& set = m_kSets[shaderName];
  if (!set) set = new NiD3DXEffectTechniqueSet(shaderName);
  set->AddTechnique(technique);
}

// Refreshes the handles of parameters and techniques from the present effect. False when there is
// no effect or it is not bound to a device.
bool NiD3DXEffectFile::Bind() {
  if (!m_pkEffect || !m_bDeviceBound) return false;
  for (const std::unique_ptr<NiD3DXEffectParameter>& p : m_kParameters) p->Bind(m_pkEffect.get());
  for (NiD3DXEffectTechnique* t : GetTechniques()) t->Rebind(m_pkEffect.get());
  return true;
}

void NiD3DXEffectFile::LoadEffect(NiDX9Renderer* renderer) {
  NiD3DXEffectFactory::SetRenderer(renderer);
  NiD3DXEffectFactory::LoadEffectFile(m_kName.c_str());
  Bind();
}

// Detaches the state manager while the effect still exists, destroys the effect, then makes the
// techniques, their shaders and the parameters let go of what came from it. Shaders already handed
// out stay with their techniques. Calling it without an effect does nothing.
void NiD3DXEffectFile::ReleaseEffect() {
  if (!m_pkEffect) return;
  if (m_bDeviceBound) m_pkEffect->SetStateManager(nullptr);
  m_pkEffect.reset();
  m_bDeviceBound = false;
  for (NiD3DXEffectTechnique* t : GetTechniques()) {
    t->ForgetHandle();
    if (NiD3DXEffectShader* shader = t->GetShader()) shader->DropEffect();
  }
  for (const std::unique_ptr<NiD3DXEffectParameter>& p : m_kParameters) p->ReleaseTexture();
}

NiD3DXEffectTechniqueSet* NiD3DXEffectFile::FindTechniqueSet(const char* name) const {
  auto it = name ? m_kSets.find(name) : m_kSets.end();
  return it == m_kSets.end() ? nullptr : it->second.Get();
}

std::vector<NiD3DXEffectTechniqueSet*> NiD3DXEffectFile::GetTechniqueSets() const {
  std::vector<NiD3DXEffectTechniqueSet*> out;
  for (const auto& [name, set] : m_kSets) out.push_back(set);
  return out;
}

// Ordered by shader name, then by implementation number, with empty slots left out.
std::vector<NiD3DXEffectTechnique*> NiD3DXEffectFile::GetTechniques() const {
  std::vector<NiD3DXEffectTechnique*> out;
  for (const auto& [name, set] : m_kSets)
    for (uint32_t i = 0; i < set->GetImplementationCount(); ++i)
      if (NiD3DXEffectTechnique* t = set->GetTechniqueAt(i)) out.push_back(t);
  return out;
}

// ---- The library --------------------------------------------------------------------------

NiD3DXEffectShaderLibrary::NiD3DXEffectShaderLibrary()
    : NiD3DShaderLibrary("NiD3DXEffectShaderLib") {}

NiD3DXEffectShaderLibrary::~NiD3DXEffectShaderLibrary() {
  m_kSets.clear();
  // Files the factory lists are the factory's (a later library may share
  // them); the rest are this library's own.
  for (NiD3DXEffectFile* f : m_kOwnedFiles) delete f;
  m_kOwnedFiles.clear();
  m_kFiles.clear();
}

// Ignores case and searches the list in turn, whereas the factory's map compares names exactly.
NiD3DXEffectFile* NiD3DXEffectShaderLibrary::FindEffectFile(const char* name) const {
  if (!name) return nullptr;
  for (NiD3DXEffectFile* f : m_kFiles)
    if (strcasecmp(f->GetName().c_str(), name) == 0) return f;
  return nullptr;
}

NiD3DXEffectTechniqueSet* NiD3DXEffectShaderLibrary::FindTechniqueSet(const char* name) const {
  auto it = name ? m_kSets.find(name) : m_kSets.end();
  return it == m_kSets.end() ? nullptr : it->second;
}

// Asking with a different renderer first moves the library and the factory to it, which releases
// the effects the factory lists. Null for a renderer of another kind or an unknown name.
NiShader* NiD3DXEffectShaderLibrary::GetShader(NiRenderer* renderer, const char* name,
                                               uint32_t implementation) {
  auto* d3d = dynamic_cast<NiDX9Renderer*>(renderer);
  if (!d3d) return nullptr;
  SetRenderer(d3d);
  NiD3DXEffectTechniqueSet* set = FindTechniqueSet(name);
  return set ? set->GetTechnique(d3d, implementation) : nullptr;
}

// Works on the exact slot, without the fallback that GetTechnique has.
bool NiD3DXEffectShaderLibrary::ReleaseShader(const char* name, uint32_t implementation) {
  NiD3DXEffectTechniqueSet* set = FindTechniqueSet(name);
  NiD3DXEffectTechnique* t = set ? set->GetTechniqueAt(implementation) : nullptr;
  return t && t->ReleaseShader();
}

bool NiD3DXEffectShaderLibrary::ReleaseShader(NiShader* shader) {
  return shader && ReleaseShader(shader->GetName().c_str(), shader->GetImplementation());
}

void NiD3DXEffectShaderLibrary::SetRenderer(NiDX9Renderer* renderer) {
  // An unchanged renderer must end here or be harmless further down, as this runs on every
  // GetShader call.
  if (renderer == GetRenderer()) return;
  NiD3DShaderLibrary::SetRenderer(renderer);
  NiD3DXEffectFactory::SetRenderer(renderer);
}

// Lists the file, settles who deletes it, and merges its shader descriptions and version ranges
// into the library's. A null file or a name already listed is refused, and the library then takes
// no ownership.
bool NiD3DXEffectShaderLibrary::AddEffectFile(NiD3DXEffectFile* file) {
  if (!file) return false;
  if (FindEffectFile(file->GetName().c_str())) {
    NiD3DXEffectMessage("File %s already in list??\n", file->GetName().c_str());
    return false;
  }
  m_kFiles.push_back(file);
  NiD3DXEffectFactory* factory = NiD3DXEffectFactory::GetInstance(false);
  // Ownership is decided once, here: a file the factory lists under its name stays the factory's,
  // any other is deleted with the library. Adding a file to the factory afterwards would give it
  // two owners.
  if (!factory || factory->FindEffectFile(file->GetName().c_str()) != file)
    m_kOwnedFiles.push_back(file);
  if (!GetShaderLibraryDesc()) SetShaderLibraryDesc(new NiShaderLibraryDesc);
  for (NiD3DXEffectTechniqueSet* set : file->GetTechniqueSets()) {
    NiShaderDescription* desc = set->GetShaderDesc(file->GetAttributeList());
    GetShaderLibraryDesc()->AddShaderDesc(desc);
    for (int range = 0; range < NiShaderRequirements::kRanges; ++range) {
      m_kRanges.AddToRange(range, desc->GetMinimum(range));
      m_kRanges.AddToRange(range, desc->GetMaximum(range));
    }
  }
  // The map is by shader name across all files, so when two files define the same name, requests
  // go to the set of the file added last.
  for (NiD3DXEffectTechnique* t : file->GetTechniques())
    if (t->GetShaderName())
      m_kSets[t->GetShaderName()] = file->FindTechniqueSet(t->GetShaderName());
  return true;
}
