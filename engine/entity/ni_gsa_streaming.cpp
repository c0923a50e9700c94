/*
 * Loads and saves scenes as XML text through a cursor that walks one element at a time. Loading
 * takes two passes over OBJECTS: the first creates the objects under their link IDs, the second
 * fills in masters, components and properties, so links may point forward in the file. SCENES then
 * refers to the same IDs, which means OBJECTS has to come first. Saving numbers the reachable
 * objects before writing, since links are written as those numbers. The ID tables live for one
 * load or save, with Reset clearing them at both ends.
 */
#include "engine/entity/ni_gsa_streaming.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_path.h"
#include "engine/entity/ni_entity_library.h"
#include "platform/log.h"

namespace {
// These strings are empty until NiGSACreateNames runs and again after NiGSAReleaseNames.
NiFixedString g_formatName;
NiFixedString g_fileDescription;
NiFixedString g_sceneClass;

// Ignores letter case. Null equals nothing, not even another null, so a missing attribute simply
// fails the comparison.
bool Same(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Reads leading digits and ignores what follows: "12abc" gives 12. On failure the value is left as
// it was.
bool ReadUnsigned(const char* text, uint32_t& value) {
  unsigned v = 0;
  if (!text || std::sscanf(text, "%u", &v) != 1) return false;
  value = v;
  return true;
}

// The format must hold exactly one %s. Results longer than 1023 characters are cut, and null text
// prints as nothing.
std::string Format(const char* format, const char* text) {
  char buffer[1024];
  std::snprintf(buffer, sizeof(buffer), format, text ? text : "");
  return buffer;
}

// Turns a null string into "", so the attribute writers always get a real pointer.
const char* Text(const NiFixedString& s) { return s.c_str() ? s.c_str() : ""; }

// '\' separators, none doubled.
std::string Standardized(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/') c = '\\';
    // Only separators in a row are dropped: "a//b/c" becomes "a\b\c". A doubled separator at the
    // very start is reduced to one as well.
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out += c;
  }
  return out;
}

// Empty parts are skipped, so "\a\b\" gives "a" and "b" and the leading or trailing separator is
// lost.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // After a trailing separator, start equals the size. substr accepts that position and returns an
  // empty part, which is then skipped.
  while (start <= path.size()) {
    const size_t end = path.find('\\', start);
    const std::string part = path.substr(start, end == std::string::npos ? end : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

bool HasDrive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

// TYPE_COUNT stands for an unknown name. ReadOneValue sends it to the binary case.
uint32_t TypeOf(const char* text) {
  for (uint32_t t = 0; t < NiEntityProperty::TYPE_COUNT; ++t)
    if (Same(text, NiEntityProperty::GetTypeText(t))) return t;
  return NiEntityProperty::TYPE_COUNT;
}

// Null is allowed and gives false, so results of Find can be tested directly.
bool IsEntity(NiEntityPropertyInterface* o) {
  return o && o->GetInterfaceType() == NiEntityInterfaceType();
}
bool IsComponent(NiEntityPropertyInterface* o) {
  return o && o->GetInterfaceType() == NiComponentInterfaceType();
}

// Every entity the serialisable "Entity Pointer" properties of an object
// point at, in name and index order.
void PointedEntities(NiEntityPropertyInterface* o, std::vector<NiEntityInterface*>& out) {
  // An element that is null or cannot be read is left out. An entity pointed at twice appears
  // twice, so callers have to handle repeats themselves.
  const NiFixedString& pointer = NiEntityProperty::GetTypeName(NiEntityProperty::PT_ENTITYPOINTER);
  NiFixedStringSet names;
  o->GetPropertyNames(names);
  for (uint32_t n = 0; n < names.GetSize(); ++n) {
    NiFixedString type;
    bool serializable = false;
    if (!o->GetPrimitiveType(names.GetAt(n), type) || type != pointer) continue;
    if (!o->IsPropertySerializable(names.GetAt(n), serializable) || !serializable) continue;
    uint32_t count = 0;
    if (!o->GetElementCount(names.GetAt(n), count)) continue;
    for (uint32_t i = 0; i < count; ++i) {
      NiEntityInterface* e = nullptr;
      if (o->GetValue(names.GetAt(n), e, i) && e) out.push_back(e);
    }
  }
}
}  // namespace

const NiFixedString& GSAFormatName() { return g_formatName; }
const NiFixedString& GSAFileDescription() { return g_fileDescription; }
// Must run before the two accessors above give usable names.
void NiGSACreateNames() {
  g_formatName = "GSA";
  g_fileDescription = "Zuridoze ASCII Scene files (*.gsa)|*.gsa";
  g_sceneClass = "NiScene";
}
void NiGSAReleaseNames() { g_formatName = g_fileDescription = g_sceneClass = NiFixedString(); }

// Without an error handler the message is dropped here; Report has already logged it by then.
void NiSceneFileStreaming::ReportError(const NiFixedString& message, const NiFixedString& context,
                                       const NiFixedString& objectName,
                                       const NiFixedString& propertyName) {
  if (m_pkErrors) m_pkErrors->ReportError(message, context, objectName, propertyName);
}

// Resolves path against folder. "..\tex\a.dds" in "C:\data\scenes" pops "scenes" and gives
// "C:\data\tex\a.dds". An empty result means the path could not be resolved or is too long.
std::string NiGSAStreaming::MakeAbsolute(const std::string& path, const std::string& folder) {
  std::string s = Standardized(path);
  // A path with a drive is returned with its separators tidied; "." and ".." inside it are kept.
  if (HasDrive(s)) return s;
  // A rooted path ignores the folder, and joining the parts again drops its leading separator:
  // "\x\y" gives "x\y".
  const bool rooted = !s.empty() && s[0] == '\\';
  std::vector<std::string> parts = rooted ? std::vector<std::string>() : Split(folder);
  std::vector<std::string> out;
  for (const std::string& p : parts) out.push_back(p);
  for (const std::string& p : Split(s)) {
    if (p == ".") continue;
    if (p == "..") {
      // More ".." steps than there are folders to leave.
      if (out.empty()) return std::string();
      out.pop_back();
      continue;
    }
    out.push_back(p);
  }
  std::string joined;
  for (const std::string& p : out) joined += (joined.empty() ? "" : "\\") + p;
  return joined.size() > NI_MAX_PATH ? std::string() : joined;
}

// The reverse of MakeAbsolute. "data\tex\a.dds" seen from "data\scenes" shares one part, leaves
// one folder and gives ".\..\tex\a.dds", which MakeAbsolute turns back into the original.
std::string NiGSAStreaming::MakeRelative(const std::string& path, const std::string& folder) {
  const std::string s = Standardized(path);
  // Paths with a drive or a root are not made relative. WriteValue takes the empty result as a
  // sign to write the full path.
  if (HasDrive(s) || (!s.empty() && s[0] == '\\')) return std::string();
  const std::vector<std::string> from = Split(folder), to = Split(s);
  size_t common = 0;
  // Folders are compared without regard to letter case, as the type and element names are.
  while (common < from.size() && common < to.size() &&
         strcasecmp(from[common].c_str(), to[common].c_str()) == 0)
    ++common;
  std::string out = ".\\";
  for (size_t i = common; i < from.size(); ++i) out += "..\\";
  for (size_t i = common; i < to.size(); ++i) out += to[i] + (i + 1 < to.size() ? "\\" : "");
  return out.size() > NI_MAX_PATH ? std::string() : out;
}

// Clearing the ID table gives up its references, so an object held by nothing else is destroyed
// here. The error context is not cleared, which lets Finish and Save still report with the file
// name.
void NiGSAStreaming::Reset() {
  m_kCursor.Close();
  m_kIDToObject.clear();
  m_kObjectToID.clear();
  m_kNumbered.clear();
  m_kFolder.clear();
}

// Has to follow Reset, which clears the folder. For "data\scenes\a.gsa" the folder is
// "data\scenes"; a name without a separator leaves it empty.
void NiGSAStreaming::SetFileContext(const char* fileName) {
  std::string name = fileName ? std::string(fileName).substr(0, NI_MAX_PATH) : std::string();
  name = MakeAbsolute(name, std::string());
  m_kContext = "GSA File Error: " + name;
  // Long names are cut so that the context has at most 511 characters.
  if (m_kContext.size() > 511) m_kContext.resize(511);
  m_kContextName = m_kContext.c_str();
  const size_t slash = name.rfind('\\');
  m_kFolder = slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// The log gets the file context and message; the object and property names go only to the error
// handler.
void NiGSAStreaming::Report(const char* message, const NiFixedString& object,
                            const NiFixedString& property) {
  plat::Log("scene files: %s: %s", m_kContext.c_str(), message);
  ReportError(NiFixedString(message), m_kContextName, object, property);
}

// "NULL" is a valid link to nothing and yields NO_LINK. A missing or non-numeric attribute returns
// false, so callers can tell an empty link from a malformed one.
bool NiGSAStreaming::ReadLink(const char* attribute, uint32_t& id) const {
  const char* text = m_kCursor.GetAttribute(attribute);
  if (Same(text, "NULL")) {
    id = NO_LINK;
    return true;
  }
  return ReadUnsigned(text, id);
}

// The result is borrowed from the table and may be gone after Reset unless something else holds
// it.
NiEntityPropertyInterface* NiGSAStreaming::Find(uint32_t id) const {
  auto at = m_kIDToObject.find(id);
  return at == m_kIDToObject.end() ? nullptr : at->second.Get();
}

// Null both for an unknown ID and for one that names a component.
NiEntityInterface* NiGSAStreaming::FindEntity(uint32_t id) const {
  Object* o = Find(id);
  return IsEntity(o) ? dynamic_cast<NiEntityInterface*>(o) : nullptr;
}

// The present scenes are removed before reading starts, so a failed load leaves none rather than
// the old ones.
bool NiGSAStreaming::Load(const char* fileName) {
  Reset();
  SetFileContext(fileName);
  RemoveAllScenes();
  const std::string name = MakeAbsolute(fileName ? fileName : "", std::string());
  m_kCursor.Create(name.c_str());
  // An unresolvable name never reaches the cursor and is reported like a parse failure.
  return Finish(!name.empty() && m_kCursor.Load());
}

// The file name is not opened. It serves messages and gives the folder that relative asset paths
// are resolved against.
bool NiGSAStreaming::LoadText(const char* text, size_t length, const char* fileName) {
  Reset();
  SetFileContext(fileName);
  RemoveAllScenes();
  m_kCursor.Create(MakeAbsolute(fileName ? fileName : "", std::string()).c_str());
  return Finish(m_kCursor.Parse(text, length));
}

// Shared end of both loads. A file that fails partway leaves no scenes, even if some had been read
// completely.
bool NiGSAStreaming::Finish(bool parsed) {
  if (!parsed) {
    Reset();
    Report("The GSA file could not be parsed as valid XML.");
    return false;
  }
  const bool ok = ReadFile();
  // Must come before Reset: entities reached only through pointer properties are still held by the
  // ID table at this point, and the scene has to take them over first.
  if (ok) KeepPointedEntities();
  Reset();
  if (!ok) RemoveAllScenes();
  return ok;
}

bool NiGSAStreaming::ReadFile() {
  if (!m_kCursor.EnterRootElement("GSA")) {
    Report("No GSA section found in file.");
    return false;
  }
  uint32_t version[3];
  const char* names[3] = {"Major", "Minor", "Patch"};
  for (uint32_t i = 0; i < 3; ++i)
    if (!ReadUnsigned(m_kCursor.GetAttribute(names[i]), version[i])) {
      Report("GSA file has incompatible version number.");
      return false;
    }
  // Accepts any version with major number 0, and otherwise exactly 1.0.0, the version Save writes.
  // So 0.9.3 passes, while 1.0.1 and 2.0.0 are refused.
  if (version[0] != 0 && !(version[0] == 1 && version[1] == 0 && version[2] == 0)) {
    Report("GSA file has incompatible version number.");
    return false;
  }
  if (!m_kCursor.EnterFirstChildElement()) {
    Report("Empty GSA file.");
    return false;
  }
  // Sections are handled in file order and unknown ones are skipped. A SCENES section placed ahead
  // of OBJECTS would find no IDs to resolve.
  do {
    const char* element = m_kCursor.GetElementName();
    if (Same(element, "OBJECTS")) {
      // CreateObjects leaves the cursor back on OBJECTS, so ReadObjects can go through the same
      // children again.
      if (!CreateObjects() || !ReadObjects()) return false;
    } else if (Same(element, "SCENES")) {
      if (!ReadScenes()) return false;
    }
  } while (m_kCursor.NextSiblingElement());
  m_kCursor.EndElement();
  return true;
}

// First pass: only class, name and link ID are used. With all objects made up front, the second
// pass can resolve links to objects that come later in the file.
bool NiGSAStreaming::CreateObjects() {
  for (bool more = m_kCursor.EnterFirstChildElement(); more;
       more = m_kCursor.NextSiblingElement()) {
    const char* className = m_kCursor.GetAttribute("Class");
    const char* element = m_kCursor.GetElementName();
    const char* name = m_kCursor.GetAttribute("Name");
    uint32_t id = 0;
    if (!className || !element || !name || !ReadUnsigned(m_kCursor.GetAttribute("LinkID"), id)) {
      Report("Could not parse ENTITY/COMPONENT section.");
      return false;
    }
    NiFactoryRegistry* factory = GetEntityCompFactory();
    if (!factory) {
      Report(Format("Could not create object of type \"%s\".\nThe EntityCompFactory could not be "
                    "found. Ensure that NiEntity is included.",
                    className)
                 .c_str());
      return false;
    }
    // A registry entry may exist with a null function, so both the lookup and the pointer are
    // tested.
    NiFactoryRegistry::CreateFunction create = nullptr;
    NiInterfacePtr<Object> object(factory->GetCreateFunction(className, create) && create
                                      ? static_cast<Object*>(create())
                                      : nullptr);
    if (!object) {
      Report(Format("Could not create object of type \"%s\".\nNo creation function has been "
                    "registered for this type.",
                    className)
                 .c_str());
      return false;
    }
    object->SetName(NiFixedString(name));
    const bool entity = Same(element, "ENTITY");
    // Since the object is made before this test, an element of another kind must still name a
    // registered class or the load fails.
    if (!entity && !Same(element, "COMPONENT")) continue;  // made and dropped
    // Each link ID names one object, of the kind its element says.
    if (id == NO_LINK || m_kIDToObject.count(id)) {
      Report("Could not parse ENTITY/COMPONENT section.");
      return false;
    }
    // An ENTITY whose class creates a component is refused, and the reverse too. Later casts rely
    // on the kind being right.
    if (entity ? !IsEntity(object) : !IsComponent(object)) {
      Report("Unknown object interface type.", object->GetName());
      return false;
    }
    // The table holds a counted reference, which keeps the object alive after the local pointer
    // goes out of scope.
    m_kIDToObject.emplace(id, object);
    m_kObjectToID[object] = id;
  }
  // Runs even when there was no child to enter, as do the other loops of this shape: entering the
  // child level and EndElement are paired either way.
  m_kCursor.EndElement();
  return true;
}

// Second pass over the same elements. The class is only checked for presence, since the objects
// already exist.
bool NiGSAStreaming::ReadObjects() {
  for (bool more = m_kCursor.EnterFirstChildElement(); more;
       more = m_kCursor.NextSiblingElement()) {
    const char* className = m_kCursor.GetAttribute("Class");
    const char* element = m_kCursor.GetElementName();
    const char* name = m_kCursor.GetAttribute("Name");
    uint32_t id = 0;
    if (!className || !element || !name || !ReadUnsigned(m_kCursor.GetAttribute("LinkID"), id)) {
      Report("Could not parse ENTITY/COMPONENT section.");
      return false;
    }
    // Elements that CreateObjects dropped are skipped before the lookup, as their IDs were never
    // stored.
    if (!Same(element, "ENTITY") && !Same(element, "COMPONENT")) continue;
    Object* object = Find(id);
    if (!object || !ReadObject(object)) return false;
  }
  m_kCursor.EndElement();
  return true;
}

// Reads the attributes first, then the children. Any failure here fails the whole load, except a
// misplaced Hidden attribute, which is only reported.
bool NiGSAStreaming::ReadObject(Object* object) {
  const NiFixedString objectName = object->GetName();
  auto* entity = IsEntity(object) ? dynamic_cast<NiEntityInterface*>(object) : nullptr;
  auto* component =
      IsComponent(object) ? dynamic_cast<NiEntityComponentInterface*>(object) : nullptr;
  const char* masterText = m_kCursor.GetAttribute("MasterLinkID");
  // No attribute and "NULL" mean the same: the object has no master.
  if (masterText && !Same(masterText, "NULL")) {
    uint32_t id = 0;
    if (!entity && !component) {
      Report("Unknown object interface type.", objectName);
      return false;
    }
    // A master must exist, be of the object's kind and not lead back to it.
    if (!ReadUnsigned(masterText, id)) {
      Report("Could not parse ENTITY/COMPONENT section.", objectName);
      return false;
    }
    if (id != NO_LINK) {
      Object* master = Find(id);
      if (entity) {
        auto* m = IsEntity(master) ? dynamic_cast<NiEntityInterface*>(master) : nullptr;
        bool ring = false;
        // Starts at the proposed master, so an object naming itself is caught at once. If A
        // already has master B and B now names A, the walk goes A, B and stops. Links are set only
        // after this test, so the chain being walked has an end.
        for (NiEntityInterface* e = m; e && !ring; e = e->GetMasterEntity()) ring = e == entity;
        if (!m || ring) {
          Report("Unknown object interface type.", objectName);
          return false;
        }
        entity->SetMasterEntity(m);
      } else {
        auto* m = IsComponent(master) ? dynamic_cast<NiEntityComponentInterface*>(master) : nullptr;
        bool ring = false;
        for (NiEntityComponentInterface* c = m; c && !ring; c = c->GetMasterComponent())
          ring = c == component;
        if (!m || ring) {
          Report("Unknown object interface type.", objectName);
          return false;
        }
        component->SetMasterComponent(m);
        // Reads the link back, because a component may decline a master, and a silent refusal
        // would lose the link.
        if (component->GetMasterComponent() != m) {
          Report("Unknown object interface type.", objectName);
          return false;
        }
      }
    }
  }
  // Sixteen hexadecimal bytes separated by commas, as WriteTemplateID writes them. Without the
  // attribute the object keeps the ID it was created with.
  if (const char* text = m_kCursor.GetAttribute("TemplateID")) {
    unsigned b[16];
    const int read = std::sscanf(text, "%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x", &b[0],
                                 &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8], &b[9],
                                 &b[10], &b[11], &b[12], &b[13], &b[14], &b[15]);
    // sscanf returns the number of fields it filled, so a short list or a bad digit group gives
    // fewer than 16.
    if (read != 16) {
      Report(Format("Unable to parse TemplateID: \"%s\".", text).c_str(), objectName);
      return false;
    }
    NiUniqueID idValue;
    // Keeps the low eight bits of each field: "1ff" is stored as ff.
    for (uint32_t i = 0; i < 16; ++i) idValue.m_aucValue[i] = uint8_t(b[i]);
    object->SetTemplateID(idValue);
  }
  // Any value other than TRUE, in any letter case, makes an entity visible. On a component the
  // attribute is reported and reading goes on.
  if (const char* hidden = m_kCursor.GetAttribute("Hidden")) {
    if (entity)
      entity->SetHidden(Same(hidden, "TRUE"));
    else
      Report("Hidden tag found on non-entity object.", objectName);
  }
  // Children take effect in file order. An entity that answers property calls through its
  // components needs them attached before a PROPERTY is read, and WriteEntity writes them in that
  // order.
  for (bool more = m_kCursor.EnterFirstChildElement(); more;
       more = m_kCursor.NextSiblingElement()) {
    const char* element = m_kCursor.GetElementName();
    if (Same(element, "COMPONENT")) {
      uint32_t id = 0;
      if (!ReadLink("RefLinkID", id)) {
        Report("Error parsing component RefLinkID.", objectName);
        return false;
      }
      // A NULL link is passed over without an error, so the entity just gets one component fewer.
      if (id == NO_LINK) continue;
      Object* found = Find(id);
      // Only entities hold components.
      auto* c = IsComponent(found) ? dynamic_cast<NiEntityComponentInterface*>(found) : nullptr;
      if (!c || !entity) {
        Report("Invalid component RefLinkID.", objectName);
        return false;
      }
      // Checks are off, so CanAttachToEntity is not asked. For NiGeneralEntity the only failure
      // left is running out of memory for the list.
      if (!entity->AddComponent(c, false)) {
        Report(Format("Unable to add component \"%s\" to entity.", Text(c->GetName())).c_str(),
               objectName);
        return false;
      }
    } else if (Same(element, "PROPERTY")) {
      if (!ReadProperty(object)) return false;
    }
  }
  m_kCursor.EndElement();
  return true;
}

// Objects that support added properties get the property created from the tag before its value is
// set. On others the property must exist already, or setting the value fails.
bool NiGSAStreaming::ReadProperty(Object* object) {
  const NiFixedString objectName = object->GetName();
  const char* type = m_kCursor.GetAttribute("Class");
  const char* name = m_kCursor.GetAttribute("Name");
  if (!type || !name) {
    Report("Error parsing PROPERTY tag.", objectName);
    return false;
  }
  const NiFixedString propertyName(name);
  if (object->SupportsAddingProperties()) {
    const char* semantic = m_kCursor.GetAttribute("SemanticType");
    const char* display = m_kCursor.GetAttribute("DisplayName");
    const char* description = m_kCursor.GetAttribute("Description");
    // All three texts are required, though they may be empty. WriteProperty writes them for the
    // same kind of object.
    if (!semantic || !display || !description) {
      Report("Error parsing PROPERTY tag.", objectName);
      return false;
    }
    // A type name in another letter case is the canonical one.
    const uint32_t known = TypeOf(type);
    // A type name that is not known is kept as written, and its value is then read as binary data.
    object->AddProperty(propertyName, NiFixedString(display),
                        known < NiEntityProperty::TYPE_COUNT ? NiEntityProperty::GetTypeName(known)
                                                             : NiFixedString(type),
                        NiFixedString(semantic), NiFixedString(description));
  }
  if (!ReadPropertyValue(object, NiFixedString(type), propertyName)) {
    Report("Error reading property value.", objectName, propertyName);
    return false;
  }
  return true;
}

bool NiGSAStreaming::ReadPropertyValue(Object* object, const NiFixedString& typeName,
                                       const NiFixedString& name) {
  const uint32_t type = TypeOf(typeName.c_str());
  // Without an ITEM child the value sits on the PROPERTY element itself, so the cursor has to step
  // back up before reading it as element 0.
  if (!m_kCursor.EnterChildElement("ITEM")) {
    m_kCursor.EndElement();
    return ReadOneValue(object, type, typeName, name, 0);
  }
  if (object->SupportsAddingProperties()) {
    // A new collection starts with no elements, not with the single value
    // the property was added with, so an empty one stays empty.
    object->SetCollectionFlag(name, true);
    // The changed flag is not looked at. SetValue is then called for index 0, 1 and so on, and the
    // object has to grow to match.
    bool changed = false;
    object->SetElementCount(name, 0, changed);
  }
  uint32_t index = 0;
  do {
    // In a do-while loop, continue still evaluates the condition, so the cursor moves on to the
    // next sibling.
    if (!Same(m_kCursor.GetElementName(), "ITEM")) continue;
    // An empty ITEM holds an index without a value; an entity pointer's
    // value is its attribute alone.
    if (m_kCursor.HasNoChildren() && m_kCursor.GetAttributeCount() == 0) {
      // The index advances without setting anything: items holding 5, nothing and 7 set elements 0
      // and 2.
      ++index;
      continue;
    }
    if (!ReadOneValue(object, type, typeName, name, index)) return false;
    ++index;
  } while (m_kCursor.NextSiblingElement());
  m_kCursor.EndElement();
  return true;
}

namespace {
// Fails if the text does not parse as T or if the object refuses the value. In the first case the
// object is not touched.
template <typename T>
bool ReadAs(const NiXmlCursor& cursor, NiEntityPropertyInterface* object, const NiFixedString& name,
            uint32_t index) {
  T value{};
  return cursor.ReadValue(value) && object->SetValue(name, value, index);
}
}  // namespace

// The cursor must stand on the element that holds the value, either the PROPERTY or one ITEM.
// WriteValue is its counterpart, and the two have to use the same form for a type.
bool NiGSAStreaming::ReadOneValue(Object* object, uint32_t type, const NiFixedString&,
                                  const NiFixedString& name, uint32_t index) {
  using namespace NiEntityProperty;
  switch (type) {
    case PT_ENTITYPOINTER: {
      uint32_t id = 0;
      if (!ReadLink("RefLinkID", id)) return false;
      NiEntityInterface* entity = id == NO_LINK ? nullptr : FindEntity(id);
      if (id != NO_LINK && !entity) return false;  // a pointer to nothing
      return object->SetValue(name, entity, index);
    }
    case PT_NIOBJECTPOINTER:
      // Such pointers are not stored in the file, so the property is set to null whatever the
      // element holds.
      return object->SetValue(name, static_cast<NiObject*>(nullptr), index);
    case PT_FLOAT:
      return ReadAs<float>(m_kCursor, object, name, index);
    case PT_BOOLEAN:
      return ReadAs<bool>(m_kCursor, object, name, index);
    case PT_INT:
      return ReadAs<int32_t>(m_kCursor, object, name, index);
    case PT_UINT:
      return ReadAs<uint32_t>(m_kCursor, object, name, index);
    case PT_SHORT:
      return ReadAs<int16_t>(m_kCursor, object, name, index);
    case PT_USHORT:
      return ReadAs<uint16_t>(m_kCursor, object, name, index);
    case PT_POINT2:
      return ReadAs<NiPoint2>(m_kCursor, object, name, index);
    case PT_POINT3:
      return ReadAs<NiPoint3>(m_kCursor, object, name, index);
    case PT_QUATERNION:
      return ReadAs<NiQuaternion>(m_kCursor, object, name, index);
    case PT_MATRIX3:
      return ReadAs<NiMatrix3>(m_kCursor, object, name, index);
    case PT_COLOR:
      return ReadAs<NiColor>(m_kCursor, object, name, index);
    case PT_COLORA:
      return ReadAs<NiColorA>(m_kCursor, object, name, index);
    // An element without text sets a default string and is no error. Text marked as an asset is
    // resolved against the folder of the scene file.
    case PT_STRING: {
      const char* text = m_kCursor.GetText();
      NiFixedString value;
      if (text && Same(m_kCursor.GetAttribute("Asset"), "TRUE"))
        value = NiFixedString(MakeAbsolute(text, m_kFolder).c_str());
      else if (text)
        value = NiFixedString(text);
      return object->SetValue(name, value, index);
    }
    // Takes all types without a case above, including unknown names. An empty block counts as a
    // failure.
    default: {
      uint8_t* data = nullptr;
      uint32_t size = 0;
      const bool ok = m_kCursor.ReadBinary(data, size) && size != 0 &&
                      object->SetBinaryValue(name, data, size, index);
      // The buffer is freed here whether or not the object accepted it, so an object that wants to
      // keep the bytes must copy them.
      NiMemFree(data);
      return ok;
    }
  }
}

// A SCENES element must have at least one child, though children other than SCENE are skipped.
bool NiGSAStreaming::ReadScenes() {
  if (!m_kCursor.EnterFirstChildElement()) {
    Report("No SCENE sections defined in GSA file.");
    return false;
  }
  do {
    if (!Same(m_kCursor.GetElementName(), "SCENE")) continue;
    const char* className = m_kCursor.GetAttribute("Class");
    const char* name = m_kCursor.GetAttribute("Name");
    if (!className || !name) {
      Report("Error parsing SCENE tag.");
      return false;
    }
    // The scene is built directly rather than through the factory, so no other class can be
    // honoured.
    if (!Same(className, "NiScene")) {
      Report("Non NiScene specified in SCENE tag. Only NiScene is supported by GSA files.");
      return false;
    }
    NiPointer<NiScene> scene = new NiScene(NiFixedString(name), 0, 0);
    // Inserted before its contents are read. If reading fails, Finish removes it along with the
    // others.
    InsertScene(scene);
    if (!ReadScene(scene)) return false;
  } while (m_kCursor.NextSiblingElement());
  m_kCursor.EndElement();
  return true;
}

// Entities and selection sets may come in either order, since both look up the ID table rather
// than each other.
bool NiGSAStreaming::ReadScene(NiScene* scene) {
  for (bool more = m_kCursor.EnterFirstChildElement(); more;
       more = m_kCursor.NextSiblingElement()) {
    const char* element = m_kCursor.GetElementName();
    if (Same(element, "ENTITY")) {
      uint32_t id = 0;
      NiEntityInterface* entity = nullptr;
      // The lookup runs only for a real ID. A NULL link skips it and hands a null entity to the
      // scene.
      if (!ReadLink("RefLinkID", id) || (id != NO_LINK && !(entity = FindEntity(id)))) {
        Report("Cannot resolve entity RefLinkID.");
        return false;
      }
      scene->AddEntity(entity);
    } else if (Same(element, "SELECTIONS")) {
      ReadSelectionSets(scene);
    }
  }
  m_kCursor.EndElement();
  return true;
}

// Errors here cost only the set or the entry concerned. The load itself goes on, unlike a bad
// entity link in the scene.
void NiGSAStreaming::ReadSelectionSets(NiScene* scene) {
  for (bool more = m_kCursor.EnterFirstChildElement(); more;
       more = m_kCursor.NextSiblingElement()) {
    if (!Same(m_kCursor.GetElementName(), "SET")) continue;
    const char* name = m_kCursor.GetAttribute("Name");
    if (!name) {
      Report("Unnamed selection set found in scene. Selection set will not be created.");
      // Skipping happens before the set's children are entered, so the cursor is still on the SET
      // and can move to the next one.
      continue;
    }
    NiPointer<NiSceneSelectionSet> set = new NiSceneSelectionSet(NiFixedString(name));
    for (bool entry = m_kCursor.EnterFirstChildElement(); entry;
         entry = m_kCursor.NextSiblingElement()) {
      if (!Same(m_kCursor.GetElementName(), "ENTITY")) continue;
      uint32_t id = 0;
      NiEntityInterface* entity = nullptr;
      if (!ReadLink("RefLinkID", id) || (id != NO_LINK && !(entity = FindEntity(id)))) {
        Report(Format("Unable to resolve an entity RefLinkID in the \"%s\" selection set. Entity "
                      "will not be added to the selection set.",
                      name)
                   .c_str());
        // Only this entry is lost; the set keeps the others.
        continue;
      }
      set->AddEntity(entity);
    }
    // Returns to the SET element before the outer loop moves on. A set that ended up empty is
    // still added.
    m_kCursor.EndElement();
    scene->AddSelectionSet(set);
  }
  m_kCursor.EndElement();
}

// Walks everything reachable from a scene through masters, components and pointer properties. An
// entity found by a pointer, but not part of the scene, is handed to KeepEntity so that it
// outlives the ID table.
void NiGSAStreaming::KeepPointedEntities() {
  for (uint32_t s = 0; s < GetSceneCount(); ++s) {
    NiScene* scene = GetSceneAt(s);
    // Started afresh for each scene, so an entity pointed at from two scenes is kept by both.
    std::unordered_set<Object*> seen;
    std::vector<Object*> work;
    // Nulls and objects already seen are ignored, so the walk ends even when entities point at
    // each other in a circle.
    auto push = [&](Object* o) {
      if (o && seen.insert(o).second) work.push_back(o);
    };
    for (uint32_t i = 0; i < scene->GetEntityCount(); ++i) push(scene->GetEntityAt(i));
    for (uint32_t k = 0; k < scene->GetSelectionSetCount(); ++k) {
      NiSceneSelectionSet* set = scene->GetSelectionSetAt(k);
      for (uint32_t i = 0; i < set->GetEntityCount(); ++i) push(set->GetEntityAt(i));
    }
    while (!work.empty()) {
      Object* o = work.back();
      work.pop_back();
      if (auto* e = IsEntity(o) ? dynamic_cast<NiEntityInterface*>(o) : nullptr) {
        push(e->GetMasterEntity());
        for (uint32_t i = 0; i < e->GetComponentCount(); ++i) push(e->GetComponentAt(i));
      } else if (auto* c =
                     IsComponent(o) ? dynamic_cast<NiEntityComponentInterface*>(o) : nullptr) {
        push(c->GetMasterComponent());
      }
      std::vector<NiEntityInterface*> pointed;
      PointedEntities(o, pointed);
      for (NiEntityInterface* target : pointed) {
        // Tested before push, because push would mark the target as seen and the condition could
        // never hold. Targets already reached in this scene need no keeping.
        if (!scene->IsEntityInScene(target) && !seen.count(target)) scene->KeepEntity(target);
        push(target);
      }
    }
  }
}

// Saving.

bool NiGSAStreaming::Save(const char* fileName) {
  // Stale numbers from an earlier run would be written as links, so the tables are cleared before
  // NumberObjects fills them.
  Reset();
  SetFileContext(fileName);
  NumberObjects();
  const std::string name = MakeAbsolute(fileName ? fileName : "", std::string());
  m_kCursor.Create(name.c_str());
  m_kCursor.AddDeclaration();
  m_kCursor.BeginElement("GSA");
  m_kCursor.SetAttribute("Major", 1);
  m_kCursor.SetAttribute("Minor", 0);
  m_kCursor.SetAttribute("Patch", 0);
  m_kCursor.BeginElement("OBJECTS");
  WriteObjects();
  m_kCursor.EndElement();
  m_kCursor.BeginElement("SCENES");
  for (uint32_t i = 0; i < GetSceneCount(); ++i)
    if (NiScene* scene = GetSceneAt(i)) WriteScene(scene);
  m_kCursor.EndElement();
  m_kCursor.EndElement();
  // The document is built in full first. A name that cannot be resolved is not passed to the
  // cursor and counts as a failed save.
  const bool ok = !name.empty() && m_kCursor.Save();
  if (!ok) Report("An error occurred when saving the GSA file.");
  Reset();
  return ok;
}

// Selection sets are visited before the scene's entities, so their members get the lower numbers.
// An object shared between sets or scenes keeps its first number and is written once.
void NiGSAStreaming::NumberObjects() {
  for (uint32_t s = 0; s < GetSceneCount(); ++s) {
    NiScene* scene = GetSceneAt(s);
    if (!scene) continue;
    for (uint32_t k = 0; k < scene->GetSelectionSetCount(); ++k) {
      NiSceneSelectionSet* set = scene->GetSelectionSetAt(k);
      for (uint32_t i = 0; i < set->GetEntityCount(); ++i)
        if (NiEntityInterface* e = set->GetEntityAt(i)) Visit(e);
    }
    for (uint32_t i = 0; i < scene->GetEntityCount(); ++i)
      if (NiEntityInterface* e = scene->GetEntityAt(i)) Visit(e);
  }
}

void NiGSAStreaming::Visit(Object* first) {
  // Depth first, each object numbered when first reached; a stack rather
  // than recursion, so long chains of masters or pointers cannot run the
  // program's own stack out.
  std::vector<Object*> work{first};
  while (!work.empty()) {
    Object* o = work.back();
    work.pop_back();
    // An object can be stacked several times before it is first taken off, so the test belongs
    // here rather than where it is pushed.
    if (!o || m_kObjectToID.count(o)) continue;
    // The number is the object's position in m_kNumbered, starting at 0, so OBJECTS lists the link
    // IDs in rising order.
    m_kObjectToID[o] = uint32_t(m_kNumbered.size());
    m_kNumbered.push_back(o);
    std::vector<Object*> next;
    if (auto* e = IsEntity(o) ? dynamic_cast<NiEntityInterface*>(o) : nullptr) {
      next.push_back(e->GetMasterEntity());
      for (uint32_t i = 0; i < e->GetComponentCount(); ++i) next.push_back(e->GetComponentAt(i));
    } else if (auto* c = IsComponent(o) ? dynamic_cast<NiEntityComponentInterface*>(o) : nullptr) {
      next.push_back(c->GetMasterComponent());
    }
    std::vector<NiEntityInterface*> pointed;
    PointedEntities(o, pointed);
    for (NiEntityInterface* p : pointed) next.push_back(p);
    // Pushed in reverse, so the first comes off first. An entity with master M and components C1
    // and C2 gets 0, M gets 1, and whatever M leads to is numbered before C1.
    for (auto it = next.rbegin(); it != next.rend(); ++it)
      if (*it) work.push_back(*it);
  }
}

// Follows the numbering order. Masters and components may therefore appear after the objects that
// name them, which the two-pass load allows for.
bool NiGSAStreaming::WriteObjects() {
  for (Object* o : m_kNumbered) {
    if (IsEntity(o))
      WriteEntity(dynamic_cast<NiEntityInterface*>(o));
    else if (IsComponent(o))
      WriteComponent(dynamic_cast<NiEntityComponentInterface*>(o));
  }
  return true;
}

// Null and objects that were never numbered are both written as "NULL", which ReadLink reads as no
// link.
void NiGSAStreaming::WriteLink(const char* attribute, Object* object) {
  auto at = object ? m_kObjectToID.find(object) : m_kObjectToID.end();
  if (at == m_kObjectToID.end()) {
    m_kCursor.SetAttribute(attribute, "NULL");
    return;
  }
  // Room enough: a 32-bit number has at most ten digits.
  char text[16];
  std::snprintf(text, sizeof(text), "%u", at->second);
  m_kCursor.SetAttribute(attribute, text);
}

void NiGSAStreaming::WriteTemplateID(Object* object) {
  const NiUniqueID id = object->GetTemplateID();
  // Sets the ID the object already has, to learn whether it accepts one. An object that refuses
  // could not take the ID back on loading, so none is written.
  if (!object->SetTemplateID(id)) return;
  std::string text;
  for (uint32_t i = 0; i < 16; ++i) {
    char part[8];
    // The comma goes before all bytes but the first, which gives the pattern ReadObject scans. A
    // part is at most three characters long.
    std::snprintf(part, sizeof(part), i ? ",%x" : "%x", id.m_aucValue[i]);
    text += part;
  }
  m_kCursor.SetAttribute("TemplateID", text.c_str());
}

// Hidden and MasterLinkID are written only when they apply; the loader takes their absence as not
// hidden and no master for a newly made NiGeneralEntity.
void NiGSAStreaming::WriteEntity(NiEntityInterface* entity) {
  if (!entity) return;
  m_kCursor.BeginElement("ENTITY");
  WriteLink("LinkID", entity);
  m_kCursor.SetAttribute("Class", Text(entity->GetClassName()));
  m_kCursor.SetAttribute("Name", Text(entity->GetName()));
  WriteTemplateID(entity);
  if (entity->GetHidden()) m_kCursor.SetAttribute("Hidden", "TRUE");
  if (NiEntityInterface* master = entity->GetMasterEntity()) WriteLink("MasterLinkID", master);
  // Written as links only. The components' own contents follow as separate objects in OBJECTS, so
  // one component can be shared by reference.
  for (uint32_t i = 0; i < entity->GetComponentCount(); ++i) {
    m_kCursor.BeginElement("COMPONENT");
    WriteLink("RefLinkID", entity->GetComponentAt(i));
    m_kCursor.EndElement();
  }
  NiFixedStringSet names;
  entity->GetPropertyNames(names);
  for (uint32_t n = 0; n < names.GetSize(); ++n) {
    // The starting values lean towards not writing: a property that leaves a question unanswered
    // is skipped. NiGeneralEntity reports all its properties as coming from components, so they
    // are written there and not twice.
    bool fromComponent = true, serializable = false;
    if (entity->IsComponentProperty(names.GetAt(n), fromComponent) && !fromComponent &&
        entity->IsPropertySerializable(names.GetAt(n), serializable) && serializable)
      WriteProperty(entity, names.GetAt(n));
  }
  m_kCursor.EndElement();
}

// Has no test for where a property comes from, since a component's properties are its own.
void NiGSAStreaming::WriteComponent(NiEntityComponentInterface* component) {
  if (!component) return;
  m_kCursor.BeginElement("COMPONENT");
  WriteLink("LinkID", component);
  m_kCursor.SetAttribute("Class", Text(component->GetClassName()));
  m_kCursor.SetAttribute("Name", Text(component->GetName()));
  WriteTemplateID(component);
  if (NiEntityComponentInterface* master = component->GetMasterComponent())
    WriteLink("MasterLinkID", master);
  NiFixedStringSet names;
  component->GetPropertyNames(names);
  for (uint32_t n = 0; n < names.GetSize(); ++n) {
    bool serializable = false;
    if (component->IsPropertySerializable(names.GetAt(n), serializable) && serializable)
      WriteProperty(component, names.GetAt(n));
  }
  m_kCursor.EndElement();
}

void NiGSAStreaming::WriteProperty(Object* object, const NiFixedString& name) {
  m_kCursor.BeginElement("PROPERTY");
  NiFixedString type;
  if (object->GetPrimitiveType(name, type)) {
    m_kCursor.SetAttribute("Class", Text(type));
    m_kCursor.SetAttribute("Name", Text(name));
    NiFixedString semantic, display, description;
    // The three texts are written together or not at all, because ReadProperty refuses a tag that
    // lacks one of them on such objects.
    if (object->SupportsAddingProperties() && object->GetSemanticType(name, semantic) &&
        object->GetDisplayName(name, display) && object->GetDescription(name, description)) {
      m_kCursor.SetAttribute("SemanticType", Text(semantic));
      m_kCursor.SetAttribute("DisplayName", Text(display));
      m_kCursor.SetAttribute("Description", Text(description));
    }
  }
  bool collection = false;
  if (object->IsCollection(name, collection) && collection) {
    uint32_t count = 0;
    object->GetElementCount(name, count);
    // One bare ITEM marks an empty collection. On loading it selects the collection branch and is
    // then passed over, so the count stays 0; with no ITEM the property would be read as a single
    // value.
    if (count == 0) {
      m_kCursor.BeginElement("ITEM");
      m_kCursor.EndElement();
    }
    for (uint32_t i = 0; i < count; ++i) {
      m_kCursor.BeginElement("ITEM");
      WriteValue(object, name, type, i);
      m_kCursor.EndElement();
    }
  } else {
    WriteValue(object, name, type, 0);
  }
  m_kCursor.EndElement();
}

namespace {
// If the object gives no value, nothing is written and the element stays empty.
template <typename T>
void WriteAs(NiXmlCursor& cursor, NiEntityPropertyInterface* object, const NiFixedString& name,
             uint32_t index) {
  T value{};
  if (object->GetValue(name, value, index)) cursor.WriteValue(value);
}
}  // namespace

// The element that receives the value must be open already: an ITEM for a collection, otherwise
// the PROPERTY itself.
void NiGSAStreaming::WriteValue(Object* object, const NiFixedString& name,
                                const NiFixedString& type, uint32_t index) {
  using namespace NiEntityProperty;
  const uint32_t t = FindType(type);
  switch (t) {
    case PT_ENTITYPOINTER: {
      // Stays null if the object has no value, and is then written as a "NULL" link.
      NiEntityInterface* entity = nullptr;
      object->GetValue(name, entity, index);
      WriteLink("RefLinkID", entity);
      return;
    }
    // Nothing is stored; ReadOneValue sets null for this type without looking at the element.
    case PT_NIOBJECTPOINTER:
      return;
    case PT_FLOAT:
      return WriteAs<float>(m_kCursor, object, name, index);
    case PT_BOOLEAN:
      return WriteAs<bool>(m_kCursor, object, name, index);
    case PT_INT:
      return WriteAs<int32_t>(m_kCursor, object, name, index);
    case PT_UINT:
      return WriteAs<uint32_t>(m_kCursor, object, name, index);
    case PT_SHORT:
      return WriteAs<int16_t>(m_kCursor, object, name, index);
    case PT_USHORT:
      return WriteAs<uint16_t>(m_kCursor, object, name, index);
    case PT_POINT2:
      return WriteAs<NiPoint2>(m_kCursor, object, name, index);
    case PT_POINT3:
      return WriteAs<NiPoint3>(m_kCursor, object, name, index);
    case PT_QUATERNION:
      return WriteAs<NiQuaternion>(m_kCursor, object, name, index);
    case PT_MATRIX3:
      return WriteAs<NiMatrix3>(m_kCursor, object, name, index);
    case PT_COLOR:
      return WriteAs<NiColor>(m_kCursor, object, name, index);
    case PT_COLORA:
      return WriteAs<NiColorA>(m_kCursor, object, name, index);
    case PT_STRING: {
      NiFixedString value;
      // A string that does not exist leaves the element without text, which differs from writing
      // an empty one.
      if (!object->GetValue(name, value, index) || !value.Exists()) return;
      bool asset = false;
      if (object->IsAssetPath(name, index, asset) && asset) {
        std::string path = MakeRelative(value.c_str(), m_kFolder);
        // MakeRelative gives nothing for a path with a drive, a root or too great a length. The
        // path is then written whole, with only its separators tidied.
        if (path.empty()) path = Standardized(value.c_str());
        m_kCursor.SetAttribute("Asset", "TRUE");
        m_kCursor.WriteValue(path.c_str());
      } else {
        m_kCursor.WriteValue(value.c_str());
      }
      return;
    }
    default: {
      const void* data = nullptr;
      uint32_t size = 0;
      // The data pointer comes from the object and is only read here, so it is not freed, unlike
      // the buffer ReadOneValue gets from the cursor.
      if (object->GetBinaryValue(name, data, size, index) && data)
        m_kCursor.WriteBinary(data, size);
      return;
    }
  }
}

// Writes links only, so NumberObjects must have run. A null entry in a list is written as "NULL",
// which the loader accepts.
void NiGSAStreaming::WriteScene(NiScene* scene) {
  m_kCursor.BeginElement("SCENE");
  m_kCursor.SetAttribute("Class", "NiScene");
  m_kCursor.SetAttribute("Name", Text(scene->GetName()));
  // A scene without selection sets gets no SELECTIONS element, and the loader does not require
  // one.
  if (scene->GetSelectionSetCount()) {
    m_kCursor.BeginElement("SELECTIONS");
    for (uint32_t k = 0; k < scene->GetSelectionSetCount(); ++k) {
      NiSceneSelectionSet* set = scene->GetSelectionSetAt(k);
      m_kCursor.BeginElement("SET");
      m_kCursor.SetAttribute("Name", Text(set->GetName()));
      for (uint32_t i = 0; i < set->GetEntityCount(); ++i) {
        m_kCursor.BeginElement("ENTITY");
        WriteLink("RefLinkID", set->GetEntityAt(i));
        m_kCursor.EndElement();
      }
      m_kCursor.EndElement();
    }
    m_kCursor.EndElement();
  }
  for (uint32_t i = 0; i < scene->GetEntityCount(); ++i) {
    m_kCursor.BeginElement("ENTITY");
    WriteLink("RefLinkID", scene->GetEntityAt(i));
    m_kCursor.EndElement();
  }
  m_kCursor.EndElement();
}
