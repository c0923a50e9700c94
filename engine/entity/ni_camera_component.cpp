/*
 * Exposes an engine camera as entity properties, keeping field of view, aspect ratio and
 * orthographic width in the component but near plane, far plane and projection kind only in the
 * camera's own frustum. Property names resolve to row numbers through the shared table, which
 * StaticInit creates and StaticShutdown releases. Writes to the component's own values or to the
 * projection kind end in RecomputeFrustum, which rebuilds the frustum sides. Update then copies
 * the owning entity's placement onto the camera.
 */
#include "engine/entity/ni_camera_component.h"

#include <cmath>

#include "engine/entity/ni_entity_placement.h"

namespace {
// Each enumerator is the index of its row in kRows, so the two lists must keep the same order and
// ROW_COUNT must stay last.
enum Row : int32_t { FOV, ASPECT, WIDTH, NEAR_PLANE, FAR_PLANE, ORTHO, ROOT, ROW_COUNT };
const NiFixedPropertyRow kRows[] = {
    {"Field of View", NiEntityProperty::PT_FLOAT, "Field of View"},
    {"Aspect Ratio", NiEntityProperty::PT_FLOAT, "Aspect Ratio"},
    {"Orthographic Frustum Width", NiEntityProperty::PT_FLOAT, "Orthographic Frustum Width"},
    {"Near Clipping Plane", NiEntityProperty::PT_FLOAT, "Near Clipping Plane"},
    {"Far Clipping Plane", NiEntityProperty::PT_FLOAT, "Far Clipping Plane"},
    {"Orthographic", NiEntityProperty::PT_BOOLEAN, "Orthographic"},
    {"Scene Root Pointer", NiEntityProperty::PT_NIOBJECTPOINTER, nullptr, nullptr, true},
};
NiFixedProperties g_properties(kRows, ROW_COUNT);
NiFixedString g_className;
NiFixedString g_componentName;
}  // namespace

const NiUniqueID NiCameraComponent::ms_kTemplateID{0xFD, 0xAB, 0x42, 0xB6, 0x60, 0x4B, 0xEA, 0x4C,
                                                   0x8D, 0x06, 0x6C, 0x7E, 0xB0, 0x0F, 0x99, 0xFF};

void NiCameraComponent::StaticInit() {
  g_properties.Create();
  g_className = "NiCameraComponent";
  g_componentName = "Camera";
}

void NiCameraComponent::StaticShutdown() {
  g_className = g_componentName = NiFixedString();
  g_properties.Release();
}

// Only the clipping planes are set here; the frustum sides keep NiCamera's own values until a
// write reaches RecomputeFrustum.
NiCameraComponent::NiCameraComponent() : m_spCamera(new NiCamera) {
  NiFrustum frustum = m_spCamera->GetViewFrustum();
  frustum.m_fNear = 1.0f;
  frustum.m_fFar = 10000.0f;
  m_spCamera->StoreViewFrustum(frustum);
  m_spCamera->Update(0.0f);
}

// Takes the camera's frustum as it stands and does not derive it from the three numbers, so a
// caller such as Clone has to pass values that match the camera.
NiCameraComponent::NiCameraComponent(NiCamera* camera, float fieldOfView, float aspectRatio,
                                     float width)
    : m_spCamera(camera),
      m_fFieldOfView(fieldOfView),
      m_fAspectRatio(aspectRatio),
      m_fWidth(width) {
  if (m_spCamera) m_spCamera->Update(0.0f);
}

const NiFixedProperties& NiCameraComponent::Properties() const { return g_properties; }
NiFixedString NiCameraComponent::GetClassName() { return g_className; }
NiFixedString NiCameraComponent::GetName() { return g_componentName; }

// The projection kind decides which size property is open: field of view locks while the camera is
// orthographic, width locks while it is not. Flipping "Orthographic" therefore changes the answer
// for both rows.
bool NiCameraComponent::IsRowReadOnly(uint32_t row) const {
  const bool ortho = m_spCamera && m_spCamera->GetViewFrustum().m_bOrtho;
  return row == ROOT || (row == FOV && ortho) || (row == WIDTH && !ortho);
}

void NiCameraComponent::GetRequiredPropertyNames(NiFixedStringSet& names) {
  NiEntityPlacement::AppendRequiredNames(names);
}

NiEntityComponentInterface* NiCameraComponent::Clone(bool) {
  NiCloningContext context;
  context.m_eCopyType = NiCloningContext::COPY_EXACT;
  auto* camera = NiDynamicCast<NiCamera>(m_spCamera->Clone(context));
  // Holds a reference while the new component is built, so the cloned camera has an owner until
  // the component's own pointer takes over.
  NiPointer<NiCamera> held(camera);
  if (!camera) return nullptr;
  return new NiCameraComponent(camera, m_fFieldOfView, m_fAspectRatio, m_fWidth);
}

// Starts from the camera's current frustum so that near, far and the projection kind carry over.
// In orthographic mode a width of 100 gives half = 50, so left and right are -50 and 50; with
// aspect ratio 1.33333, top and bottom are about 37.5 and -37.5.
void NiCameraComponent::RecomputeFrustum() {
  NiFrustum frustum = m_spCamera->GetViewFrustum();
  const float half =
      frustum.m_bOrtho ? m_fWidth * 0.5f : std::sin(m_fFieldOfView * 0.5f * 6.2831855f / 360.0f);
  frustum.m_fLeft = -half;
  frustum.m_fRight = half;
  frustum.m_fTop = half / m_fAspectRatio;
  frustum.m_fBottom = -frustum.m_fTop;
  m_spCamera->SetViewFrustum(frustum);
}

bool NiCameraComponent::GetValue(const NiFixedString& name, float& value, uint32_t index) {
  if (index != 0) return false;
  switch (Row(name)) {
    case FOV:
      value = m_fFieldOfView;
      return true;
    case ASPECT:
      value = m_fAspectRatio;
      return true;
    case WIDTH:
      value = m_fWidth;
      return true;
    case NEAR_PLANE:
      value = m_spCamera->GetViewFrustum().m_fNear;
      return true;
    case FAR_PLANE:
      value = m_spCamera->GetViewFrustum().m_fFar;
      return true;
    default:
      return false;
  }
}

bool NiCameraComponent::SetValue(const NiFixedString& name, const float& value, uint32_t index) {
  if (index != 0) return false;
  const int32_t row = Row(name);
  switch (row) {
    case FOV:
      m_fFieldOfView = value;
      break;
    case ASPECT:
      m_fAspectRatio = value;
      break;
    case WIDTH:
      m_fWidth = value;
      break;
    case NEAR_PLANE:
    // The sides do not depend on the clipping planes, so these two go straight to the camera and
    // return without recomputing.
    case FAR_PLANE: {
      NiFrustum frustum = m_spCamera->GetViewFrustum();
      (row == NEAR_PLANE ? frustum.m_fNear : frustum.m_fFar) = value;
      m_spCamera->SetViewFrustum(frustum);
      return true;
    }
    default:
      return false;
  }
  RecomputeFrustum();
  return true;
}

bool NiCameraComponent::GetValue(const NiFixedString& name, bool& value, uint32_t index) {
  if (index != 0 || Row(name) != ORTHO) return false;
  value = m_spCamera->GetViewFrustum().m_bOrtho;
  return true;
}

bool NiCameraComponent::SetValue(const NiFixedString& name, const bool& value, uint32_t index) {
  if (index != 0 || Row(name) != ORTHO) return false;
  NiFrustum frustum = m_spCamera->GetViewFrustum();
  frustum.m_bOrtho = value;
  // The flag must reach the camera before RecomputeFrustum, which reads it back from there to
  // choose between width and field of view.
  m_spCamera->SetViewFrustum(frustum);
  RecomputeFrustum();
  return true;
}

bool NiCameraComponent::GetValue(const NiFixedString& name, NiObject*& value, uint32_t index) {
  if (index != 0 || Row(name) != ROOT) return false;
  // A plain pointer to the component's own camera; a caller that keeps it needs its own reference.
  value = m_spCamera;
  return true;
}

void NiCameraComponent::Update(NiEntityPropertyInterface* owner, float time, NiEntityErrorReporter*,
                               NiAssetManager*) {
  NiEntityPlacement::Values placement;
  // The camera is updated only when the owner's placement was read and applied; otherwise it is
  // left without an update this time.
  if (NiEntityPlacement::Read(owner, placement, nullptr) &&
      NiEntityPlacement::Apply(m_spCamera, placement))
    m_spCamera->Update(time);
}
