/*
 * Implements creation, cloning, streaming, comparison and viewer text for six small render state
 * properties. Each override lets NiProperty handle its share first and then deals with its own
 * fields, so a new field must be added by hand to the clone, load, save and compare functions of
 * its class. Load and save must agree on field order, as the stream calls name no fields. Three of
 * the loaders also accept an older layout and fold its separate values into the packed flags,
 * while the savers write only the newer layout. Equality often looks at selected flag bits, not
 * the whole word.
 */
#include "engine/core/ni_render_state_properties.h"

#include "engine/core/ni_renderer.h"
#include "engine/core/ni_stream.h"

NiImplementRTTI(NiAlphaProperty, NiProperty);
NiImplementRTTI(NiZBufferProperty, NiProperty);
NiImplementRTTI(NiMaterialProperty, NiProperty);
NiImplementRTTI(NiFogProperty, NiProperty);
NiImplementRTTI(NiStencilProperty, NiProperty);
NiImplementRTTI(NiVertexColorProperty, NiProperty);

namespace {
// The range check is needed because packed fields can hold more values than a table has names.
// With 11 blend names, index 10 is the last one and 11 already gives the fallback text.
const char* Named(const char* const* names, uint32_t count, uint32_t value) {
  return value < count ? names[value] : "UNKNOWN!!!";
}
// Shared by the alpha and depth tests, where 0 means always and 7 means never. The stencil test
// numbers these two the other way round and has its own table.
const char* const kTestNames[] = {"TEST_ALWAYS",       "TEST_LESS",    "TEST_EQUAL",
                                  "TEST_LESSEQUAL",    "TEST_GREATER", "TEST_NOTEQUAL",
                                  "TEST_GREATEREQUAL", "TEST_NEVER"};
// Shows three decimals for each channel: label m_amb with channels 1, 0.5 and 0 gives "m_amb =
// (1.000,0.500,0.000)".
char* ColourLine(const char* label, const NiColor& c) {
  return NiMakeViewerFormatted("%s = (%5.3f,%5.3f,%5.3f)", label, double(c.r), double(c.g),
                               double(c.b));
}
// Three values in the order r, g, b, with no alpha. SaveColour must keep the same order, or saved
// colours come back with channels swapped.
void LoadColour(NiStream& stream, NiColor& c) {
  stream.LoadValue(c.r);
  stream.LoadValue(c.g);
  stream.LoadValue(c.b);
}
void SaveColour(NiStream& stream, const NiColor& c) {
  stream.SaveValue(c.r);
  stream.SaveValue(c.g);
  stream.SaveValue(c.b);
}
bool NewFlags(const NiStream& stream) {
  return stream.GetFileVersion() >= NiStream::GetVersion(20, 1, 0, 2);
}
}  // namespace

// --- Alpha ---------------------------------------------------------------------------

NiObject* NiAlphaProperty::CreateObject() { return new NiAlphaProperty; }

NiObject* NiAlphaProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiAlphaProperty;
  // Copies what the base class owns; the lines after it add this class's own state. The same split
  // is used by the other clone functions below.
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  clone->m_ucTestRef = m_ucTestRef;
  return clone;
}

void NiAlphaProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  stream.LoadValue(m_usFlags);
  stream.LoadValue(m_ucTestRef);
}

void NiAlphaProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
  stream.SaveValue(m_ucTestRef);
}

bool NiAlphaProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  // The cast checks nothing itself. It relies on the base comparison above having turned away null
  // and objects of another type, so that test has to come first; the other IsEqualTo functions
  // depend on the same order.
  const auto* o = static_cast<const NiAlphaProperty*>(other);
  // All flag bits count here, unlike the depth, fog and vertex colour properties, which mask
  // theirs.
  return o->m_usFlags == m_usFlags && o->m_ucTestRef == m_ucTestRef;
}

void NiAlphaProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  // The position in the table is the stored blend value, so entries must not be reordered: 6 is
  // ALPHA_SRCALPHA and 7 is ALPHA_INVSRCALPHA.
  static const char* const blends[] = {
      "ALPHA_ONE",       "ALPHA_ZERO",         "ALPHA_SRCCOLOR",   "ALPHA_INVSRCCOLOR",
      "ALPHA_DESTCOLOR", "ALPHA_INVDESTCOLOR", "ALPHA_SRCALPHA",   "ALPHA_INVSRCALPHA",
      "ALPHA_DESTALPHA", "ALPHA_INVDESTALPHA", "ALPHA_SRCALPHASAT"};
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiAlphaProperty"));
  strings->Add(NiMakeViewerBool("m_bAlpha", GetAlphaBlending()));
  strings->Add(NiMakeViewerText("m_eSrcBlend", Named(blends, 11, GetSrcBlendMode())));
  strings->Add(NiMakeViewerText("m_eDestBlend", Named(blends, 11, GetDestBlendMode())));
  strings->Add(NiMakeViewerBool("m_bAlphaTest", GetAlphaTesting()));
  strings->Add(NiMakeViewerText("m_eTestMode", Named(kTestNames, 8, GetTestMode())));
  strings->Add(NiMakeViewerUInt("m_ucTestRef", m_ucTestRef));
  strings->Add(NiMakeViewerBool("m_bNoSorter", GetNoSorter()));
}

// --- Z-buffer ------------------------------------------------------------------------

NiObject* NiZBufferProperty::CreateObject() { return new NiZBufferProperty; }

NiObject* NiZBufferProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiZBufferProperty;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  // Load and save do not touch the extra values, so the clone would lose them if they were not
  // copied here.
  for (int i = 0; i < 4; ++i) clone->m_afExtra[i] = m_afExtra[i];
  clone->m_uiExtra = m_uiExtra;
  return clone;
}

void NiZBufferProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  stream.LoadValue(m_usFlags);
  if (stream.GetFileVersion() <= NiStream::GetVersion(20, 1, 0, 1)) {
    uint32_t function = 0;
    stream.LoadValue(function);
    SetTestFunction(function);
  }
}

void NiZBufferProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  // Only the flags are written, which is the layout the loader expects for versions above
  // 20.1.0.1.
  stream.SaveValue(m_usFlags);
}

bool NiZBufferProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiZBufferProperty*>(other);
  // Only the low eight bits count: flags 0x0103 and 0x0003 compare as equal, although a clone
  // copies the full word.
  if ((o->m_usFlags & 0xFF) != (m_usFlags & 0xFF)) return false;
  for (int i = 0; i < 4; ++i)
    if (o->m_afExtra[i] != m_afExtra[i]) return false;
  return true;
}

void NiZBufferProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiZBufferProperty"));
  strings->Add(NiMakeViewerBool("m_bZTest", GetZBufferTest()));
  strings->Add(NiMakeViewerBool("m_bZWrite", GetZBufferWrite()));
  strings->Add(NiMakeViewerText("Test Function", Named(kTestNames, 8, GetTestFunction())));
}

// --- Material ------------------------------------------------------------------------

std::atomic<uint32_t> NiMaterialProperty::ms_uiNextIndex{0};

// fetch_add returns the value before the addition, so the first material gets 1 and the second
// gets 2; 0 is not handed out unless the 32-bit counter wraps. Being atomic, the counter gives
// different numbers to materials created on different threads at once.
NiMaterialProperty::NiMaterialProperty() : m_uiIndex(ms_uiNextIndex.fetch_add(1) + 1) {}

// The body of a destructor runs before the members and the base are destroyed, so the renderer is
// told while the material is still whole.
NiMaterialProperty::~NiMaterialProperty() { NiRenderer::PurgeMaterial(this); }

NiObject* NiMaterialProperty::CreateObject() { return new NiMaterialProperty; }

NiObject* NiMaterialProperty::CreateClone(NiCloningContext& context) {
  // The constructor gives the clone an index of its own. It is deliberately absent from the copies
  // below, since two live materials sharing an index would no longer be told apart by it.
  auto* clone = new NiMaterialProperty;
  CopyMembers(clone, context);
  clone->m_amb = m_amb;
  clone->m_diff = m_diff;
  clone->m_spec = m_spec;
  clone->m_emit = m_emit;
  clone->m_fShine = m_fShine;
  clone->m_fAlpha = m_fAlpha;
  return clone;
}

void NiMaterialProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  // Four colours of three values each, then shine and alpha: 14 values in this fixed order. The
  // index is not streamed, so a loaded material keeps the one its constructor drew.
  LoadColour(stream, m_amb);
  LoadColour(stream, m_diff);
  LoadColour(stream, m_spec);
  LoadColour(stream, m_emit);
  stream.LoadValue(m_fShine);
  stream.LoadValue(m_fAlpha);
}

void NiMaterialProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  SaveColour(stream, m_amb);
  SaveColour(stream, m_diff);
  SaveColour(stream, m_spec);
  SaveColour(stream, m_emit);
  stream.SaveValue(m_fShine);
  stream.SaveValue(m_fAlpha);
}

bool NiMaterialProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiMaterialProperty*>(other);
  // Leaves out the index, so a material and its fresh clone are equal despite their different
  // numbers. Shine and alpha are compared exactly, with no tolerance.
  return o->m_amb == m_amb && o->m_diff == m_diff && o->m_spec == m_spec && o->m_emit == m_emit &&
         o->m_fShine == m_fShine && o->m_fAlpha == m_fAlpha;
}

void NiMaterialProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiMaterialProperty"));
  strings->Add(ColourLine("m_amb", m_amb));
  strings->Add(ColourLine("m_diff", m_diff));
  strings->Add(ColourLine("m_spec", m_spec));
  strings->Add(ColourLine("m_emit", m_emit));
  strings->Add(NiMakeViewerFloat("m_fShine", m_fShine));
  strings->Add(NiMakeViewerFloat("m_fAlpha", m_fAlpha));
}

// --- Fog -----------------------------------------------------------------------------

NiObject* NiFogProperty::CreateObject() { return new NiFogProperty; }

NiObject* NiFogProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiFogProperty;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  clone->m_fDepth = m_fDepth;
  clone->m_kColor = m_kColor;
  return clone;
}

void NiFogProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  stream.LoadValue(m_usFlags);
  stream.LoadValue(m_fDepth);
  LoadColour(stream, m_kColor);
}

void NiFogProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
  stream.SaveValue(m_fDepth);
  SaveColour(stream, m_kColor);
}

bool NiFogProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiFogProperty*>(other);
  // XOR leaves a 1 wherever the two flag words differ, and the mask keeps the low three bits.
  // Flags 0x09 and 0x01 differ by 0x08, which the mask removes, so they count as equal.
  return ((o->m_usFlags ^ m_usFlags) & 7) == 0 && o->m_fDepth == m_fDepth &&
         o->m_kColor == m_kColor;
}

void NiFogProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  // Three names only, so a function value of 3 is shown as the fallback text.
  static const char* const functions[] = {"FOG_Z_LINEAR", "FOG_RANGE_SQ", "FOG_VERTEX_ALPHA"};
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiFogProperty"));
  strings->Add(NiMakeViewerBool("Enable", GetFog()));
  strings->Add(NiMakeViewerFloat("Depth", m_fDepth));
  strings->Add(NiMakeViewerText("Function", Named(functions, 3, GetFogFunction())));
  strings->Add(ColourLine("Color", m_kColor));
}

// --- Stencil -------------------------------------------------------------------------

NiObject* NiStencilProperty::CreateObject() { return new NiStencilProperty; }

NiObject* NiStencilProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiStencilProperty;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  clone->m_uiRef = m_uiRef;
  clone->m_uiMask = m_uiMask;
  return clone;
}

void NiStencilProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  if (NewFlags(stream)) {
    stream.LoadValue(m_usFlags);
    stream.LoadValue(m_uiRef);
    stream.LoadValue(m_uiMask);
    return;
  }
  // The older layout spreads the state over an enable bool and 32-bit values, with reference and
  // mask sitting between the function and the three actions. The reads below must keep exactly
  // that order.
  const bool enabled = stream.LoadBool();
  uint32_t function = 0, fail = 0, zFail = 0, pass = 0, draw = 0;
  stream.LoadValue(function);
  stream.LoadValue(m_uiRef);
  stream.LoadValue(m_uiMask);
  stream.LoadValue(fail);
  stream.LoadValue(zFail);
  stream.LoadValue(pass);
  stream.LoadValue(draw);
  // Packs the old values into the newer word: enable in bit 0, fail in 1 to 3, depth fail in 4 to
  // 6, pass in 7 to 9, draw mode in 10 and 11, function in 12 to 15. Enabled with function 3, pass
  // 2, draw 3 and the rest 0 gives 0x1 | 0x100 | 0xC00 | 0x3000 = 0x3D01. The masks stop an
  // oversized value from spilling into its neighbour.
  m_usFlags = uint16_t((enabled ? 1 : 0) | (fail & 7) << 1 | (zFail & 7) << 4 | (pass & 7) << 7 |
                       (draw & 3) << 10 | (function & 0xF) << 12);
}

void NiStencilProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  // Always the packed layout, whatever layout the property was loaded from.
  stream.SaveValue(m_usFlags);
  stream.SaveValue(m_uiRef);
  stream.SaveValue(m_uiMask);
}

bool NiStencilProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiStencilProperty*>(other);
  return o->m_usFlags == m_usFlags && o->m_uiRef == m_uiRef && o->m_uiMask == m_uiMask;
}

void NiStencilProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  // Here 0 is never and 7 is always, the reverse of kTestNames; the six names between them match.
  // Using the shared table would swap the two extremes in the viewer.
  static const char* const tests[] = {"TEST_NEVER",        "TEST_LESS",    "TEST_EQUAL",
                                      "TEST_LESSEQUAL",    "TEST_GREATER", "TEST_NOTEQUAL",
                                      "TEST_GREATEREQUAL", "TEST_ALWAYS"};
  // Six names for fields packed with three bits each: values 6 and 7 can occur and fall back to
  // the unknown text. The two-bit draw mode below has a name for each of its four values.
  static const char* const actions[] = {"ACTION_KEEP",      "ACTION_ZERO",      "ACTION_REPLACE",
                                        "ACTION_INCREMENT", "ACTION_DECREMENT", "ACTION_INVERT"};
  static const char* const draws[] = {"DRAW_CCW_OR_BOTH", "DRAW_CCW", "DRAW_CW", "DRAW_BOTH"};
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiStencilProperty"));
  strings->Add(NiMakeViewerBool("Enabled", GetStencilOn()));
  strings->Add(NiMakeViewerUInt("m_uiRef", m_uiRef));
  strings->Add(NiMakeViewerUInt("m_uiMask", m_uiMask));
  strings->Add(NiMakeViewerText("Test Funtion", Named(tests, 8, GetStencilFunction())));
  strings->Add(NiMakeViewerText("Test Fail Action", Named(actions, 6, GetStencilFailAction())));
  strings->Add(
      NiMakeViewerText("Depth Fail Action", Named(actions, 6, GetStencilPassZFailAction())));
  strings->Add(NiMakeViewerText("Test Pass Action", Named(actions, 6, GetStencilPassAction())));
  strings->Add(NiMakeViewerText("Draw Mode", Named(draws, 4, GetDrawMode())));
}

// --- Vertex colours ------------------------------------------------------------------

NiObject* NiVertexColorProperty::CreateObject() { return new NiVertexColorProperty; }

NiObject* NiVertexColorProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiVertexColorProperty;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  return clone;
}

void NiVertexColorProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  stream.LoadValue(m_usFlags);
  // In newer files the flags just read already hold both modes. Reading on would take bytes that
  // belong to whatever follows.
  if (NewFlags(stream)) return;
  uint32_t source = 0, lighting = 0;
  stream.LoadValue(source);
  stream.LoadValue(lighting);
  // 0xFFC7 clears bits 3 to 5 and keeps the rest; source then goes into bits 4 and 5 and lighting
  // into bit 3. Loaded flags 0x0011 with source 2 and lighting 1 become 0x01 | 0x20 | 0x08 = 0x29.
  m_usFlags = uint16_t((m_usFlags & 0xFFC7) | (source & 3) << 4 | (lighting & 1) << 3);
}

void NiVertexColorProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
}

bool NiVertexColorProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  // 0x38 covers the same bits 3 to 5 that hold source and lighting. Flags 0x29 and 0x28 differ
  // only in bit 0 and are equal here.
  return ((static_cast<const NiVertexColorProperty*>(other)->m_usFlags ^ m_usFlags) & 0x38) == 0;
}

void NiVertexColorProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  // Source takes two bits but has three names, so the value 3 is shown as unknown. Lighting is a
  // single bit, and its two names cover it fully.
  static const char* const sources[] = {"SOURCE_IGNORE", "SOURCE_EMISSIVE", "SOURCE_AMB_DIFF"};
  static const char* const lightings[] = {"LIGHTING_E", "LIGHTING_E_A_D"};
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiVertexColorProperty"));
  strings->Add(NiMakeViewerText("Source Mode", Named(sources, 3, GetSourceMode())));
  strings->Add(NiMakeViewerText("Lighting Mode", Named(lightings, 2, GetLightingMode())));
}
