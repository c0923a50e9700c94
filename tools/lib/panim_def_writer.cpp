/*
 * Emits the tag, the record count, each record's fields in a fixed order, and last the id pair.
 */
#include "tools/lib/panim_def_writer.h"

#include "tools/lib/ide_archive_writer.h"

void WritePAnimSection(IdeBlockWriter& block, const std::vector<IdePAnimRecord>& records,
                       int32_t first, int32_t last) {
  block.Tag("panm");
  block.U32(static_cast<uint32_t>(records.size()));
  for (const IdePAnimRecord& r : records) {
    block.I32(r.index);
    for (const std::string* s : {&r.name, &r.txd, &r.anim, &r.group}) block.String(*s);
    block.U32(r.flagA);
    block.U32(r.doorColKind);
    block.U32(r.flagB);
  }
  // The pair is passed on as given, not derived from the record indexes.
  block.IdPair(first, last);
}
