/*
 * Turns a GridsFile into tab-indented text with CR LF line ends. WriteGrids puts seven header
 * lines first and then calls Grid for the sidewalks and again for the roads, while Line adds the
 * indent and line end and Int and Float shape the "key value" pairs. Nodes and links point at each
 * other by number, so the nodes must already be in their list before AddGridsLink joins two of
 * them.
 */
#include "tools/lib/grids_writer.h"

#include <cstdio>

namespace {

void Line(std::string& out, int depth, const std::string& text) {
  out.append(static_cast<size_t>(depth), '\t');
  out += text;
  out += "\r\n";
}

std::string Int(const char* key, int32_t v) {
  char b[96];
  std::snprintf(b, sizeof b, "%s %d", key, v);
  return b;
}

// "%f" gives six decimals, so a distance of 2.5 becomes "Dist 2.500000".
std::string Float(const char* key, float v) {
  char b[96];
  std::snprintf(b, sizeof b, "%s %f", key, static_cast<double>(v));
  return b;
}

void Grid(std::string& out, const char* name, const char* nodeKey, const char* linkKey,
          const std::vector<GridsNode>& nodes, const std::vector<GridsLink>& links, bool road) {
  Line(out, 0, name);
  Line(out, 1, "BEGIN");
  Line(out, 2, Int(nodeKey, static_cast<int32_t>(nodes.size())));
  for (size_t i = 0; i < nodes.size(); ++i) {
    const GridsNode& n = nodes[i];
    // A node's id is its position in the list, so reordering the nodes changes what the links'
    // DEST and SRC refer to.
    Line(out, 2, Int("NODEID", static_cast<int32_t>(i)));
    Line(out, 2, "NODE");
    Line(out, 3, "BEGIN");
    char b[160];
    std::snprintf(b, sizeof b, "Position %f, %f, %f", static_cast<double>(n.x),
                  static_cast<double>(n.y), static_cast<double>(n.z));
    Line(out, 4, b);
    // The override changes only the number: with nlinks = 5 and two links, NLINKS says 5 and two
    // LINKID lines follow.
    Line(out, 4, Int("NLINKS", n.nlinks >= 0 ? n.nlinks : static_cast<int32_t>(n.links.size())));
    for (int32_t id : n.links) Line(out, 4, Int("LINKID", id));
    Line(out, 4, Int("WIDTH", n.width));
    Line(out, 4, Int("ONDEADEND", n.onDeadEnd));
    Line(out, 4, Int("SWITCHEDOFF", n.switchedOff));
    Line(out, 4, Int("BETWEENLEVELS", n.betweenLevels));
    Line(out, 4, Int("WATERNODE", n.water));
    Line(out, 4, Int("UNDERBRIDGE", n.underBridge));
    Line(out, 4, Int("SPEED", n.speed));
    Line(out, 4, Int("DENSITY", n.density));
    Line(out, 3, "END");
  }
  Line(out, 2, Int(linkKey, static_cast<int32_t>(links.size())));
  for (const GridsLink& l : links) {
    // Unlike a node's id, this is the id stored in the link, not its position in the list.
    Line(out, 2, Int("LINKID", l.id));
    Line(out, 2, "LINK");
    Line(out, 3, "BEGIN");
    Line(out, 4, Float("Dist", l.dist));
    Line(out, 4, Int("DEST", l.dest));
    Line(out, 4, Int("SRC", l.src));
    if (road) {
      Line(out, 4, Int("LANESTO", l.lanesTo));
      Line(out, 4, Int("LANESFRO", l.lanesFro));
      Line(out, 4, Int("WIDTH", l.width));
    }
    Line(out, 3, "END");
  }
  Line(out, 1, "END");
}

// Only a negative count falls back to the size: Or(-1, 12) gives 12, but Or(0, 12) gives 0.
int32_t Or(int32_t v, size_t size) { return v >= 0 ? v : static_cast<int32_t>(size); }

}  // namespace

std::string WriteGrids(const GridsFile& f) {
  std::string out;
  Line(out, 0, Int("NCARGRIDNODES", Or(f.carNodes, f.roadNodes.size())));
  Line(out, 0, Int("NPEDGRIDNODES", Or(f.pedNodes, f.sidewalkNodes.size())));
  Line(out, 0, Int("NCARGRIDLINKS", Or(f.carLinks, f.roadLinks.size())));
  Line(out, 0, Int("NPEDGRIDLINKS", Or(f.pedLinks, f.sidewalkLinks.size())));
  Line(out, 0, Int("NPEDCOLLISIONAVOIDANCEGRIDS", 0));
  Line(out, 0, Int("NGRIDLINKSINSECTORS", 0));
  Line(out, 0, Int("NSECTORGRIDLINKKEYS", 0));
  Grid(out, "PEDGRID", "NSIDEWALKNODES", "NSIDEWALKLINKS", f.sidewalkNodes, f.sidewalkLinks, false);
  Grid(out, "CARGRID", "NROADNODES", "NROADLINKS", f.roadNodes, f.roadLinks, true);
  return out;
}

// Both a and b must be valid indices into nodes. The id is the list's size before the push, so the
// first link gets 0, and dist and width keep their default of 0.
void AddGridsLink(std::vector<GridsNode>& nodes, std::vector<GridsLink>& links, int32_t a,
                  int32_t b, int32_t lanesTo, int32_t lanesFro) {
  GridsLink l;
  l.id = static_cast<int32_t>(links.size());
  l.dest = b;
  l.src = a;
  l.lanesTo = lanesTo;
  l.lanesFro = lanesFro;
  links.push_back(l);
  nodes[static_cast<size_t>(a)].links.push_back(l.id);
  nodes[static_cast<size_t>(b)].links.push_back(l.id);
}
