/*
 * Reads and writes XML through a cursor over a TinyXML document. The cursor is a stack of
 * elements: Begin and Enter calls push, EndElement pops, and new top-level elements go in while it
 * is empty. Load reads a file and hands it to Parse; Print and Save turn the document back into
 * text. Typed values travel as element text, formatted by WriteValue and scanned back by the
 * matching ReadValue, with bytes in a form of base64. Create has to come first, as there is no
 * document to work on before it.
 */
#include "engine/entity/ni_xml_cursor.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/ni_file.h"
#include "engine/core/ni_memory.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"

#ifdef GAME_TINYXML
#include <tinyxml.h>
#endif

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet: 'a' gives 26 and '0' gives 52. Other characters give -1, including the
// '=' sign, so padded base64 is not accepted.
int Digit(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The deepest element nesting of a text, counted generously (a tag in a
// comment or a processing instruction is skipped; anything odd counts as a
// level), so a text it passes cannot be deeper.
[[maybe_unused]] uint32_t NestingDepth(const char* text, size_t length) {
  uint32_t depth = 0, deepest = 0;
  size_t i = 0;
  auto starts = [&](const char* s) {
    const size_t n = std::strlen(s);
    return i + n <= length && std::memcmp(text + i, s, n) == 0;
  };
  while (i < length) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    if (starts("<!--")) {
      const char* end = nullptr;
      for (size_t j = i + 4; j + 3 <= length; ++j)
        if (std::memcmp(text + j, "-->", 3) == 0) {
          end = text + j + 3;
          break;
        }
      if (!end) return deepest;
      i = size_t(end - text);
      continue;
    }
    const bool closing = i + 1 < length && text[i + 1] == '/';
    const bool other = i + 1 < length && (text[i + 1] == '?' || text[i + 1] == '!');
    // To the tag's end, stepping over quoted attribute values.
    char quote = 0;
    size_t j = i + 1;
    for (; j < length; ++j) {
      if (quote) {
        if (text[j] == quote) quote = 0;
      } else if (text[j] == '"' || text[j] == '\'') {
        quote = text[j];
      } else if (text[j] == '>') {
        break;
      }
    }
    // An unclosed tag ends the count: the parser refuses the text anyway,
    // and scanning on from every later '<' would take quadratic time.
    if (j >= length) return deepest > depth ? deepest : depth + 1;
    const bool empty = j > i + 1 && text[j - 1] == '/';
    if (closing) {
      // A stray closing tag at depth 0 is ignored, since the unsigned count would wrap.
      if (depth) --depth;
    } else if (!other && !empty) {
      if (++depth > deepest) deepest = depth;
    } else if (!other && deepest == depth) {
      // An empty element opens and closes at once: it records one level below the present depth
      // but leaves depth alone. One empty element inside one open element therefore gives 2.
      deepest = depth + 1;
    }
    i = j + 1;
  }
  return deepest;
}
}  // namespace

// Encodes at most limit bytes, or the whole input if limit is 0. Full groups of three are ordinary
// base64, but a rest of one or two bytes is aligned to the low bits and gets no padding: a last
// byte of 0xFF becomes the values 3 and 63, written D/. Standard decoders read such a tail
// differently; DecodeBase64 undoes it. The caller frees the result with NiMemFree.
char* NiXmlCursor::EncodeBase64(const uint8_t* data, uint32_t size, uint32_t limit,
                                uint32_t& textLength) {
  const uint32_t n = (limit != 0 && size >= limit) ? limit : size;
  // The 64-bit product keeps large sizes from wrapping. The 3 extra bytes cover rounding and the
  // NUL: one input byte needs 3 characters and gets 4, two need 4 and get 5.
  auto* out = static_cast<char*>(NiMemAlloc(uint64_t(n) * 4 / 3 + 3));
  uint32_t o = 0, i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
    out[o++] = kAlphabet[v >> 18];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = kAlphabet[(v >> 6) & 63];
    out[o++] = kAlphabet[v & 63];
  }
  if (n - i == 1) {
    out[o++] = kAlphabet[data[i] >> 6];
    out[o++] = kAlphabet[data[i] & 63];
  } else if (n - i == 2) {
    const uint32_t v = (uint32_t(data[i]) << 8) | data[i + 1];
    out[o++] = kAlphabet[v >> 12];
    out[o++] = kAlphabet[(v >> 6) & 63];
    out[o++] = kAlphabet[v & 63];
  }
  out[o] = '\0';
  textLength = o;
  return out;
}

// Expects text as EncodeBase64 writes it, without spaces or line breaks. On a bad character the
// first output byte is zeroed, but size still counts the bytes decoded so far, so callers have to
// go by the result.
bool NiXmlCursor::DecodeBase64(const char* text, uint32_t length, uint8_t* out, uint32_t& size) {
  size = 0;
  // Not reset between groups: older bits move up and the uint8_t casts cut them off.
  uint32_t acc = 0;
  auto add = [&](uint32_t count, uint32_t at) {
    for (uint32_t k = 0; k < count; ++k) {
      const int d = Digit(uint8_t(text[at + k]));
      if (d < 0) return false;
      acc = (acc << 6) + uint32_t(d);
    }
    return true;
  };
  auto fail = [&]() {
    if (length) out[0] = 0;
    return false;
  };
  uint32_t i = 0;
  for (; i + 4 <= length; i += 4) {
    if (!add(4, i)) return fail();
    out[size++] = uint8_t(acc >> 16);
    out[size++] = uint8_t(acc >> 8);
    out[size++] = uint8_t(acc);
  }
  switch (length - i) {
    case 0:
      return true;
    case 1:
      // One leftover character carries 6 bits, too few for a byte, and the encoder never ends that
      // way.
      return fail();
    case 2:
      if (!add(2, i)) return fail();
      // Two digits hold 12 bits and the byte is the low 8: D/ is 3 * 64 + 63 = 255.
      out[size++] = uint8_t(acc);
      return true;
    default:
      if (!add(3, i)) return fail();
      out[size++] = uint8_t(acc >> 8);
      out[size++] = uint8_t(acc);
      return true;
  }
}

#ifdef GAME_TINYXML

// The file name is kept as the document's value. Nothing is read until Load, and Save resolves the
// same name.
void NiXmlCursor::Create(const char* fileName) {
  Close();
  m_pkDocument = new TiXmlDocument(fileName ? fileName : "");
}

// The stack points into the document, so it is emptied before the elements are deleted.
void NiXmlCursor::Close() {
  m_kStack.clear();
  m_kStack.shrink_to_fit();
  delete m_pkDocument;
  m_pkDocument = nullptr;
}

bool NiXmlCursor::ParseDocument(TiXmlDocument& document, const char* text, size_t length,
                                const char* what) {
  if (!text) return false;
  // Checked before parsing because TinyXML handles nested elements by recursion, so deep nesting
  // could use up the call stack.
  if (NestingDepth(text, length) > MAX_DEPTH) {
    plat::Log("xml: %s nests elements deeper than %u levels; refused", what ? what : "text",
              MAX_DEPTH);
    return false;
  }
  // The parser reads up to a NUL, but steps over a multi-byte character's
  // lead whole: a text ending inside one would carry it past a single NUL.
  std::string copy(text, length);
  copy.append(8, '\0');
  document.Clear();
  document.ClearError();
  document.Parse(copy.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  return !document.Error();
}

bool NiXmlCursor::Parse(const char* text, size_t length) {
  if (!m_pkDocument || !text) return false;
  // ParseDocument deletes the old elements, so pointers to them must not stay on the stack.
  m_kStack.clear();
  return ParseDocument(*m_pkDocument, text, length, m_pkDocument->Value());
}

bool NiXmlCursor::Load() {
  if (!m_pkDocument) return false;
  NiFile* file = NiFile::Open(m_pkDocument->Value(), NiFile::READ_ONLY);
  if (!file || !file->IsGood()) {
    delete file;
    return false;
  }
  // The limit is tested before the string is allocated, so an oversized file costs no memory. A
  // short read fails further down instead of parsing part of a document.
  if (file->GetFileSize() > MAX_FILE_SIZE) {
    plat::Log("xml: '%s' is larger than %u bytes; refused", m_pkDocument->Value(), MAX_FILE_SIZE);
    delete file;
    return false;
  }
  std::string text(file->GetFileSize(), '\0');
  const uint32_t got = text.empty() ? 0 : file->Read(text.data(), uint32_t(text.size()));
  delete file;
  if (got != text.size()) return false;
  return Parse(text.data(), text.size());
}

bool NiXmlCursor::Print(std::vector<char>& text) const {
  if (!m_pkDocument) return false;
  TiXmlPrinter printer;
  if (!m_pkDocument->Accept(&printer)) return false;
  text.assign(printer.CStr(), printer.CStr() + printer.Size());
  return true;
}

// The document is printed in full before the path is resolved, so a failed print leaves the file
// as it was.
bool NiXmlCursor::Save() {
  std::vector<char> text;
  if (!Print(text)) return false;
  const std::optional<std::string> path = plat::ResolveDataPath(m_pkDocument->Value(), true);
  return path && plat::WriteFileAtomic(*path, text.data(), text.size());
}

bool NiXmlCursor::AddDeclaration() {
  if (!m_pkDocument) return false;
  // The document takes ownership of the node. It is added at the end, so this has to come before
  // the first BeginElement.
  m_pkDocument->LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
  return true;
}

// An empty stack gives the root element. A null on top, left by an Enter call that found nothing,
// gives null, and attribute calls and AppendText then refuse.
TiXmlElement* NiXmlCursor::GetCurrentElement() const {
  if (!m_pkDocument) return nullptr;
  return m_kStack.empty() ? m_pkDocument->FirstChildElement() : m_kStack.back();
}

// On an empty stack the element goes to the document itself, not under the root that
// GetCurrentElement would give. A null on top fails without a push, so EndElement belongs only
// after a success.
bool NiXmlCursor::BeginElement(const char* name) {
  if (!m_pkDocument) return false;
  TiXmlNode* parent = m_kStack.empty() ? static_cast<TiXmlNode*>(m_pkDocument) : m_kStack.back();
  if (!parent) return false;
  auto* element = new TiXmlElement(name ? name : "");
  parent->LinkEndChild(element);
  m_kStack.push_back(element);
  return true;
}

bool NiXmlCursor::EndElement() {
  if (!m_pkDocument) return false;
  if (!m_kStack.empty()) m_kStack.pop_back();
  return true;
}

// A child that is not found is pushed as null, so with a document open the caller has to leave
// with EndElement whatever the result; otherwise the null stays on top.
TiXmlElement* NiXmlCursor::EnterChildElement(const char* name) {
  if (!m_pkDocument) return nullptr;
  TiXmlNode* parent = m_kStack.empty() ? static_cast<TiXmlNode*>(m_pkDocument) : m_kStack.back();
  TiXmlElement* child = parent && name ? parent->FirstChildElement(name) : nullptr;
  m_kStack.push_back(child);
  return child;
}

TiXmlElement* NiXmlCursor::EnterRootElement(const char* name) {
  m_kStack.clear();
  return EnterChildElement(name);
}

// With an empty stack this enters the first child of the root, whereas EnterChildElement would
// look for the root itself.
TiXmlElement* NiXmlCursor::EnterFirstChildElement() {
  if (!m_pkDocument) return nullptr;
  TiXmlElement* current = GetCurrentElement();
  TiXmlElement* child = current ? current->FirstChildElement() : nullptr;
  m_kStack.push_back(child);
  return child;
}

// Replaces the top instead of pushing, so one EndElement leaves a whole run of siblings. After the
// last one the top is null.
TiXmlElement* NiXmlCursor::NextSiblingElement() {
  if (!m_pkDocument || m_kStack.empty()) return nullptr;
  TiXmlElement* current = m_kStack.back();
  TiXmlElement* next = current ? current->NextSiblingElement() : nullptr;
  m_kStack.back() = next;
  return next;
}

const char* NiXmlCursor::GetElementName() const {
  const TiXmlElement* e = GetCurrentElement();
  return e ? e->Value() : nullptr;
}

const char* NiXmlCursor::GetAttribute(const char* name) const {
  const TiXmlElement* e = GetCurrentElement();
  return e && name ? e->Attribute(name) : nullptr;
}

uint32_t NiXmlCursor::GetAttributeCount() const {
  const TiXmlElement* e = GetCurrentElement();
  uint32_t count = 0;
  for (const TiXmlAttribute* a = e ? e->FirstAttribute() : nullptr; a; a = a->Next()) ++count;
  return count;
}

bool NiXmlCursor::HasNoChildren() const {
  const TiXmlElement* e = GetCurrentElement();
  return !e || e->NoChildren();
}

bool NiXmlCursor::SetAttribute(const char* name, const char* text) {
  TiXmlElement* e = GetCurrentElement();
  if (!e || !name) return false;
  e->SetAttribute(name, text ? text : "");
  return true;
}

bool NiXmlCursor::SetAttribute(const char* name, int value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d", value);
  return SetAttribute(name, text);
}

// Adds at the end and replaces nothing: a second value in the same element becomes a second text
// node, while GetText looks at the first child alone.
bool NiXmlCursor::AppendText(const char* text) {
  TiXmlElement* e = GetCurrentElement();
  if (!e) return false;
  e->LinkEndChild(new TiXmlText(text ? text : ""));
  return true;
}

// Null if the element is empty or begins with a child that is not text, such as a comment.
const char* NiXmlCursor::GetText() const {
  const TiXmlElement* e = GetCurrentElement();
  const TiXmlNode* first = e ? e->FirstChild() : nullptr;
  const TiXmlText* text = first ? first->ToText() : nullptr;
  return text ? text->Value() : nullptr;
}

// Expects three child elements, whatever their names, each with text like 1, 0, 0. The rows are
// collected first, so value is unchanged on failure.
bool NiXmlCursor::ReadValue(NiMatrix3& value) const {
  const TiXmlElement* e = GetCurrentElement();
  const TiXmlElement* row = e ? e->FirstChildElement() : nullptr;
  float m[3][3];
  for (uint32_t r = 0; r < 3; ++r, row = row->NextSiblingElement()) {
    if (!row) return false;
    const TiXmlNode* first = row->FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    if (!text || std::sscanf(text->Value(), "%f, %f, %f", &m[r][0], &m[r][1], &m[r][2]) != 3)
      return false;
  }
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t c = 0; c < 3; ++c) value.SetEntry(r, c, m[r][c]);
  return true;
}

bool NiXmlCursor::WriteValue(const NiMatrix3& value) {
  TiXmlElement* e = GetCurrentElement();
  if (!e) return false;
  for (uint32_t r = 0; r < 3; ++r) {
    char text[256];
    std::snprintf(text, sizeof(text), "%.16f, %.16f, %.16f", double(value.GetEntry(r, 0)),
                  double(value.GetEntry(r, 1)), double(value.GetEntry(r, 2)));
    auto* row = new TiXmlElement("ROW");
    row->LinkEndChild(new TiXmlText(text));
    e->LinkEndChild(row);
  }
  return true;
}

#else  // no XML library: every document operation refuses

// The value writers after this branch need no stubs: they go through AppendText, which refuses
// here.
void NiXmlCursor::Create(const char*) { plat::Log("xml: built without TinyXML; refused"); }
void NiXmlCursor::Close() { m_kStack.clear(); }
bool NiXmlCursor::Parse(const char*, size_t) { return false; }
bool NiXmlCursor::ParseDocument(TiXmlDocument&, const char*, size_t, const char*) { return false; }
bool NiXmlCursor::Load() { return false; }
bool NiXmlCursor::Print(std::vector<char>&) const { return false; }
bool NiXmlCursor::Save() { return false; }
bool NiXmlCursor::AddDeclaration() { return false; }
TiXmlElement* NiXmlCursor::GetCurrentElement() const { return nullptr; }
bool NiXmlCursor::BeginElement(const char*) { return false; }
bool NiXmlCursor::EndElement() { return false; }
TiXmlElement* NiXmlCursor::EnterChildElement(const char*) { return nullptr; }
TiXmlElement* NiXmlCursor::EnterRootElement(const char*) { return nullptr; }
TiXmlElement* NiXmlCursor::EnterFirstChildElement() { return nullptr; }
TiXmlElement* NiXmlCursor::NextSiblingElement() { return nullptr; }
const char* NiXmlCursor::GetElementName() const { return nullptr; }
const char* NiXmlCursor::GetAttribute(const char*) const { return nullptr; }
uint32_t NiXmlCursor::GetAttributeCount() const { return 0; }
bool NiXmlCursor::HasNoChildren() const { return true; }
bool NiXmlCursor::SetAttribute(const char*, const char*) { return false; }
bool NiXmlCursor::SetAttribute(const char*, int) { return false; }
bool NiXmlCursor::AppendText(const char*) { return false; }
const char* NiXmlCursor::GetText() const { return nullptr; }
bool NiXmlCursor::ReadValue(NiMatrix3&) const { return false; }
bool NiXmlCursor::WriteValue(const NiMatrix3&) { return false; }

#endif

namespace {
// Formats into the 256-character buffer the value writers share.
template <typename... A>
std::string Format(const char* format, A... args) {
  // The longest use is four floats. The largest float has 39 digits before the point, so with
  // sign, point and 16 decimals it takes 57 characters; four with their separators make 234, which
  // fits.
  char text[256];
  std::snprintf(text, sizeof(text), format, args...);
  return text;
}
}  // namespace

bool NiXmlCursor::WriteValue(float value) {
  return AppendText(Format("%.16f", double(value)).c_str());
}
bool NiXmlCursor::WriteValue(bool value) { return AppendText(value ? "TRUE" : "FALSE"); }
bool NiXmlCursor::WriteValue(int32_t value) { return AppendText(Format("%d", value).c_str()); }
bool NiXmlCursor::WriteValue(uint32_t value) { return AppendText(Format("%u", value).c_str()); }
bool NiXmlCursor::WriteValue(int16_t value) { return AppendText(Format("%i", int(value)).c_str()); }
bool NiXmlCursor::WriteValue(uint16_t value) {
  return AppendText(Format("%i", int(value)).c_str());
}
bool NiXmlCursor::WriteValue(const char* text) { return AppendText(text); }
bool NiXmlCursor::WriteValue(const NiPoint2& v) {
  return AppendText(Format("%.16f, %.16f", double(v.x), double(v.y)).c_str());
}
bool NiXmlCursor::WriteValue(const NiPoint3& v) {
  return AppendText(Format("%.16f, %.16f, %.16f", double(v.x), double(v.y), double(v.z)).c_str());
}
bool NiXmlCursor::WriteValue(const NiQuaternion& v) {
  return AppendText(Format("%.16f, %.16f, %.16f, %.16f", double(v.m_fW), double(v.m_fX),
                           double(v.m_fY), double(v.m_fZ))
                        .c_str());
}
bool NiXmlCursor::WriteValue(const NiColor& v) {
  return AppendText(Format("%.16f, %.16f, %.16f", double(v.r), double(v.g), double(v.b)).c_str());
}
bool NiXmlCursor::WriteValue(const NiColorA& v) {
  return AppendText(
      Format("%.16f, %.16f, %.16f, %.16f", double(v.r), double(v.g), double(v.b), double(v.a))
          .c_str());
}
bool NiXmlCursor::WriteBinary(const void* data, uint32_t size) {
  uint32_t length = 0;
  char* text = EncodeBase64(static_cast<const uint8_t*>(data), size, 0, length);
  const bool ok = AppendText(text);
  // TinyXML copies the text into its node, so the buffer can be freed at once.
  NiMemFree(text);
  return ok;
}

// Text after the number is ignored. On failure value keeps what it had, so a caller's default
// survives.
bool NiXmlCursor::ReadValue(float& value) const {
  const char* text = GetText();
  float v = 0.0f;
  if (!text || std::sscanf(text, "%f", &v) != 1) return false;
  value = v;
  return true;
}
bool NiXmlCursor::ReadValue(bool& value) const {
  const char* text = GetText();
  if (!text) return false;
  if (strcasecmp(text, "TRUE") == 0)
    value = true;
  else if (strcasecmp(text, "FALSE") == 0)
    value = false;
  else
    return false;
  return true;
}
// Unlike the unsigned reader, %i takes the base from the prefix: 0x10 reads as 16 and 010 as 8.
bool NiXmlCursor::ReadValue(int32_t& value) const {
  const char* text = GetText();
  int v = 0;
  if (!text || std::sscanf(text, "%i", &v) != 1) return false;
  value = v;
  return true;
}
bool NiXmlCursor::ReadValue(uint32_t& value) const {
  const char* text = GetText();
  unsigned v = 0;
  if (!text || std::sscanf(text, "%u", &v) != 1) return false;
  value = v;
  return true;
}
bool NiXmlCursor::ReadValue(int16_t& value) const {
  const char* text = GetText();
  short v = 0;
  if (!text || std::sscanf(text, "%hd", &v) != 1) return false;
  value = v;
  return true;
}
bool NiXmlCursor::ReadValue(uint16_t& value) const {
  const char* text = GetText();
  unsigned short v = 0;
  if (!text || std::sscanf(text, "%hu", &v) != 1) return false;
  value = v;
  return true;
}
// Succeeds even without text, so the result does not tell a missing value from an empty one.
bool NiXmlCursor::ReadValue(NiFixedString& value) const {
  const char* text = GetText();
  value = text ? NiFixedString(text) : NiFixedString();
  return true;
}
// The comma has to follow the number directly, while spaces after it are optional. The other
// comma-separated readers parse alike.
bool NiXmlCursor::ReadValue(NiPoint2& value) const {
  const char* text = GetText();
  float x, y;
  if (!text || std::sscanf(text, "%f, %f", &x, &y) != 2) return false;
  value.x = x, value.y = y;
  return true;
}
bool NiXmlCursor::ReadValue(NiPoint3& value) const {
  const char* text = GetText();
  float x, y, z;
  if (!text || std::sscanf(text, "%f, %f, %f", &x, &y, &z) != 3) return false;
  value = NiPoint3(x, y, z);
  return true;
}
bool NiXmlCursor::ReadValue(NiQuaternion& value) const {
  const char* text = GetText();
  float w, x, y, z;
  if (!text || std::sscanf(text, "%f, %f, %f, %f", &w, &x, &y, &z) != 4) return false;
  value.m_fW = w, value.m_fX = x, value.m_fY = y, value.m_fZ = z;
  return true;
}
bool NiXmlCursor::ReadValue(NiColor& value) const {
  const char* text = GetText();
  float r, g, b;
  if (!text || std::sscanf(text, "%f, %f, %f", &r, &g, &b) != 3) return false;
  value = NiColor{r, g, b};
  return true;
}
bool NiXmlCursor::ReadValue(NiColorA& value) const {
  const char* text = GetText();
  float r, g, b, a;
  if (!text || std::sscanf(text, "%f, %f, %f, %f", &r, &g, &b, &a) != 4) return false;
  value.r = r, value.g = g, value.b = b, value.a = a;
  return true;
}
// Allocates one byte per character, more than the 3 for 4 that decoding needs, and at least 1. The
// buffer is handed over even when decoding fails, so the caller has to free it in both cases. An
// element without text succeeds with size 0.
bool NiXmlCursor::ReadBinary(uint8_t*& data, uint32_t& size) const {
  const char* text = GetText();
  const uint32_t length = text ? uint32_t(std::strlen(text)) : 0;
  data = static_cast<uint8_t*>(NiMemAlloc(length ? length : 1));
  size = 0;
  return DecodeBase64(text ? text : "", length, data, size);
}
