/*
 * Builds the scene text by appending components first and then the entities that refer to them by
 * link ID. Strings go in exactly as given, so they must already be valid as XML.
 */
#include "tools/lib/gsa_scene_writer.h"

std::string WriteGsaScene(const std::vector<GsaComponent>& components,
                          const std::vector<GsaEntity>& entities) {
  std::string out = "<?xml version=\"1.0\"?>\n<GSA>\n <OBJECTS>\n";
  for (const GsaComponent& c : components) {
    out += "  <COMPONENT LinkID=\"" + std::to_string(c.linkId) + "\" Class=\"" + c.kind + "\"";
    // Zero counts as a real link ID here; only negative values drop the attribute.
    if (c.masterLinkId >= 0) out += " MasterLinkID=\"" + std::to_string(c.masterLinkId) + "\"";
    out += ">\n";
    for (const GsaProperty& p : c.properties) {
      // Text and rows share one element with no white space between them, so a rotation normally
      // leaves the text empty.
      out += "   <PROPERTY Name=\"" + p.name + "\" Class=\"" + p.type + "\">" + p.text;
      for (const std::string& row : p.rows) out += "<ROW>" + row + "</ROW>";
      out += "</PROPERTY>\n";
    }
    out += "  </COMPONENT>\n";
  }
  for (const GsaEntity& e : entities) {
    out += "  <ENTITY Class=\"" + e.kind + "\" Name=\"" + e.name + "\"";
    if (e.masterLinkId >= 0) out += " MasterLinkID=\"" + std::to_string(e.masterLinkId) + "\"";
    out += ">\n";
    for (int ref : e.components)
      out += "   <COMPONENT RefLinkID=\"" + std::to_string(ref) + "\"/>\n";
    out += "  </ENTITY>\n";
  }
  out += " </OBJECTS>\n</GSA>\n";
  return out;
}
