#pragma once
// Writes the text of a road and sidewalk network file: the four counts, the
// three ignored counts, the sidewalk grid, then the road grid. Node link ids
// and link DEST/SRC are grid-local, as the file holds them.
#include <cstdint>
#include <string>
#include <vector>

struct GridsNode {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::vector<int32_t> links;  // link ids, in slot order
  int32_t width = 0;           // tenths of a unit
  int32_t onDeadEnd = 0, switchedOff = 0, betweenLevels = 0, water = 0, underBridge = 0;
  int32_t speed = 0, density = 0;
  // NLINKS as written; -1 writes the number of links.
  int32_t nlinks = -1;
};

struct GridsLink {
  int32_t id = 0;
  int32_t dest = 0, src = 0;
  float dist = 0.0f;
  // Road links only.
  int32_t lanesTo = 1, lanesFro = 1, width = 0;
};

struct GridsFile {
  std::vector<GridsNode> roadNodes, sidewalkNodes;
  std::vector<GridsLink> roadLinks, sidewalkLinks;
  // Header counts as written; -1 writes the sizes of the lists above.
  int32_t carNodes = -1, pedNodes = -1, carLinks = -1, pedLinks = -1;
};

std::string WriteGrids(const GridsFile& file);

// Adds an undirected link between two grid-local nodes: the next id, a slot
// at each end.
void AddGridsLink(std::vector<GridsNode>& nodes, std::vector<GridsLink>& links, int32_t a,
                  int32_t b, int32_t lanesTo = 1, int32_t lanesFro = 1);
