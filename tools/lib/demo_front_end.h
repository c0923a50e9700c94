#pragma once
// The demo's front end: the layout file "Config/hdt/Frontend.HDT" (the
// `FrontEnd` record's colours, then every screen's section in factory order
// with its title key and the positions the built screens read) and the
// English texts its menus and screens show.
#include <string>

#include "tools/lib/text_table_writer.h"

// Writes the layout under a data root (a disk path).
bool WriteDemoFrontEndLayout(const std::string& root);
// The gallery's first photo, which a new gallery starts with
// ("Config/Dat/kewl.dat": a 256 x 256 JPEG of the demo's letters).
bool WriteDemoDefaultPhoto(const std::string& root);
// The menus' and screens' texts, for the front-end table.
void AddDemoFrontEndTexts(TextTableBuilder* table);
// What photo mode and the missions' question show during play, for the
// general table.
void AddDemoPlayTexts(TextTableBuilder* table);
