/*
 * Prints a GsaFile as indented XML and offers a builder that fills one with numbered objects.
 * WriteGsaFile walks the objects and then the scenes, handing each piece down through Object,
 * Property and Value to one Printer, which holds the text so far and the current depth. At each
 * level, an element with nothing inside is written self-closed instead of as an open and close
 * pair. GsaFileBuilder draws component and entity link IDs from one counter, so components are
 * made first and their returned IDs are passed to Entity.
 */
#include "tools/lib/gsa_entity_file_writer.h"

#include <cstdio>

namespace {
// The XML library's escapes for attribute values and text.
std::string Escaped(const std::string& text) {
  std::string out;
  // The bytes are read as unsigned so that those from 128 up, as in UTF-8 text, pass through
  // unchanged; as negative chars they would fall under the c < 32 test.
  for (unsigned char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        if (c < 32) {
          char code[8];
          // A tab (9) becomes "&#x09;": two upper-case hex digits, six characters in all, which
          // fits the buffer with its terminator.
          std::snprintf(code, sizeof(code), "&#x%02X;", c);
          out += code;
        } else {
          out += char(c);
        }
    }
  }
  return out;
}

// Collects the output and tracks nesting. Every Open needs a Close with the same name, since
// nothing here remembers which elements are open; at depth 2 a line starts with eight spaces.
struct Printer {
  std::string out;
  int depth = 0;
  std::string Indent() const { return std::string(size_t(depth) * 4, ' '); }
  static std::string Attributes(const std::vector<std::pair<std::string, std::string>>& attrs) {
    std::string s;
    // A value holding a double quote is written between single ones.
    for (const auto& [name, value] : attrs) {
      // The test looks at the raw value, and Escaped then replaces both kinds of quote, so neither
      // choice lets the value end the attribute early: a"b is written as 'a&quot;b'.
      const char q = value.find('"') == std::string::npos ? '"' : '\'';
      s += " " + name + "=" + q + Escaped(value) + q;
    }
    return s;
  }
  void Empty(const std::string& name, const std::vector<std::pair<std::string, std::string>>& a) {
    out += Indent() + "<" + name + Attributes(a) + " />\n";
  }
  void Text(const std::string& name, const std::vector<std::pair<std::string, std::string>>& a,
            const std::string& text) {
    // The text stays on one line with its tags, so no indentation becomes part of the value.
    out += Indent() + "<" + name + Attributes(a) + ">" + Escaped(text) + "</" + name + ">\n";
  }
  void Open(const std::string& name, const std::vector<std::pair<std::string, std::string>>& a) {
    out += Indent() + "<" + name + Attributes(a) + ">\n";
    ++depth;
  }
  void Close(const std::string& name) {
    // The depth drops before the indent is made, so the end tag lines up with its start tag.
    --depth;
    out += Indent() + "</" + name + ">\n";
  }
};

// Writes one value under the given element name. Rows take precedence over text, and a value with
// neither becomes an empty element that can still carry its RefLinkID. The attributes come in by
// copy, so the additions here don't reach the caller's list.
void Value(Printer& p, const std::string& element,
           std::vector<std::pair<std::string, std::string>> attrs, const GsaFileValue& v) {
  if (!v.refLinkId.empty()) attrs.emplace_back("RefLinkID", v.refLinkId);
  if (v.asset) attrs.emplace_back("Asset", "TRUE");
  if (!v.rows.empty()) {
    p.Open(element, attrs);
    for (const std::string& row : v.rows) p.Text("ROW", {}, row);
    p.Close(element);
  } else if (!v.text.empty()) {
    p.Text(element, attrs, v.text);
  } else {
    p.Empty(element, attrs);
  }
}

void Property(Printer& p, const GsaFileProperty& prop) {
  std::vector<std::pair<std::string, std::string>> attrs = {{"Class", prop.type},
                                                            {"Name", prop.name}};
  if (prop.described) {
    attrs.emplace_back("SemanticType", prop.semantic);
    attrs.emplace_back("DisplayName", prop.display);
    attrs.emplace_back("Description", prop.description);
  }
  if (!prop.collection) {
    // Outside a collection only the first value is written; a property without values still
    // appears, as an empty element.
    Value(p, "PROPERTY", attrs, prop.values.empty() ? GsaFileValue() : prop.values[0]);
    return;
  }
  p.Open("PROPERTY", attrs);
  if (prop.values.empty()) p.Empty("ITEM", {});
  // Items carry no Class or Name of their own, as those stand on the enclosing PROPERTY.
  for (const GsaFileValue& v : prop.values) Value(p, "ITEM", {}, v);
  p.Close("PROPERTY");
}

void Object(Printer& p, const GsaFileObject& o) {
  // LinkID, Class and Name are written even when empty, whereas the attributes added below appear
  // only when set. The order of the list is the order in the file.
  std::vector<std::pair<std::string, std::string>> attrs = {
      {"LinkID", o.linkId}, {"Class", o.className}, {"Name", o.name}};
  if (!o.templateId.empty()) attrs.emplace_back("TemplateID", o.templateId);
  if (o.hidden) attrs.emplace_back("Hidden", "TRUE");
  if (!o.masterLinkId.empty()) attrs.emplace_back("MasterLinkID", o.masterLinkId);
  if (o.componentRefs.empty() && o.properties.empty()) {
    p.Empty(o.element, attrs);
    return;
  }
  p.Open(o.element, attrs);
  for (const std::string& ref : o.componentRefs) p.Empty("COMPONENT", {{"RefLinkID", ref}});
  for (const GsaFileProperty& prop : o.properties) Property(p, prop);
  p.Close(o.element);
}
}  // namespace

std::string WriteGsaFile(const GsaFile& file) {
  Printer p;
  p.out = "<?xml version=\"1.0\" ?>\n";
  p.Open("GSA", {{"Major", file.major}, {"Minor", file.minor}, {"Patch", file.patch}});
  if (file.objects.empty()) {
    p.Empty("OBJECTS", {});
  } else {
    p.Open("OBJECTS", {});
    for (const GsaFileObject& o : file.objects) Object(p, o);
    p.Close("OBJECTS");
  }
  if (file.withScenes) {
    if (file.scenes.empty()) {
      p.Empty("SCENES", {});
    } else {
      p.Open("SCENES", {});
      for (const GsaFileScene& s : file.scenes) {
        std::vector<std::pair<std::string, std::string>> attrs = {{"Class", s.className},
                                                                  {"Name", s.name}};
        // Without this shortcut, a scene with no sets and no entities would print as a start and
        // end tag around nothing.
        if (s.sets.empty() && s.refs.empty()) {
          p.Empty("SCENE", attrs);
          continue;
        }
        p.Open("SCENE", attrs);
        if (!s.sets.empty()) {
          p.Open("SELECTIONS", {});
          for (const GsaFileSet& set : s.sets) {
            std::vector<std::pair<std::string, std::string>> a;
            // A set that isn't named has no Name attribute at all, which differs from a named set
            // with an empty name, written as Name="".
            if (set.named) a.emplace_back("Name", set.name);
            if (set.refs.empty()) {
              p.Empty("SET", a);
              continue;
            }
            p.Open("SET", a);
            for (const std::string& ref : set.refs) p.Empty("ENTITY", {{"RefLinkID", ref}});
            p.Close("SET");
          }
          p.Close("SELECTIONS");
        }
        for (const std::string& ref : s.refs) p.Empty("ENTITY", {{"RefLinkID", ref}});
        p.Close("SCENE");
      }
      p.Close("SCENES");
    }
  }
  p.Close("GSA");
  return p.out;
}

std::string GsaFloats(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) {
    char text[64];
    // Sixteen decimals show the float's stored value rather than a rounded one: 0.1f gives
    // 0.1000000014901161. Even the largest float needs fewer than 64 characters.
    std::snprintf(text, sizeof(text), "%.16f", double(v));
    out += (out.empty() ? "" : ", ") + std::string(text);
  }
  return out;
}

std::string GsaTemplateId(const uint8_t (&bytes)[16]) {
  std::string out;
  for (int i = 0; i < 16; ++i) {
    char part[8];
    // The bytes are hex without zero padding, with a comma before each but the first, so 0x0A
    // followed by 0xFF begins "a,ff".
    std::snprintf(part, sizeof(part), i ? ",%x" : "%x", bytes[i]);
    out += part;
  }
  return out;
}

// Appends the component under the current counter value and returns that same value, as the
// increment happens after the return value is taken. An empty master leaves out MasterLinkID.
uint32_t GsaFileBuilder::Component(const std::string& className, const std::string& name,
                                   std::vector<GsaFileProperty> properties,
                                   const std::string& master) {
  GsaFileObject o;
  o.element = "COMPONENT";
  o.linkId = std::to_string(next);
  o.className = className;
  o.name = name;
  o.masterLinkId = master;
  o.properties = std::move(properties);
  file.objects.push_back(o);
  return next++;
}

// Takes the numbers that Component returned and stores them as text references; it doesn't check
// that they exist in the file.
uint32_t GsaFileBuilder::Entity(const std::string& name, const std::vector<uint32_t>& components,
                                const std::string& master) {
  GsaFileObject o;
  o.linkId = std::to_string(next);
  o.className = "NiGeneralEntity";
  o.name = name;
  o.masterLinkId = master;
  for (uint32_t c : components) o.componentRefs.push_back(std::to_string(c));
  file.objects.push_back(o);
  return next++;
}

GsaFileProperty GsaFileBuilder::Value(const std::string& type, const std::string& name,
                                      const std::string& text, bool asset) {
  GsaFileProperty p;
  p.type = type;
  p.name = name;
  GsaFileValue v;
  v.text = text;
  v.asset = asset;
  p.values.push_back(v);
  return p;
}

// The array reference makes the compiler insist on exactly three rows.
GsaFileProperty GsaFileBuilder::Rows(const std::string& name, const std::string (&rows)[3]) {
  GsaFileProperty p;
  p.type = "Matrix3";
  p.name = name;
  GsaFileValue v;
  v.rows.assign(rows, rows + 3);
  p.values.push_back(v);
  return p;
}

// The references are link IDs as text, so a number from Component or Entity must be converted
// first. An empty string gives an ITEM without a RefLinkID.
GsaFileProperty GsaFileBuilder::Pointers(const std::string& name,
                                         const std::vector<std::string>& refs) {
  GsaFileProperty p;
  p.type = "Entity Pointer";
  p.name = name;
  p.collection = true;
  for (const std::string& r : refs) {
    GsaFileValue v;
    v.refLinkId = r;
    p.values.push_back(v);
  }
  return p;
}
