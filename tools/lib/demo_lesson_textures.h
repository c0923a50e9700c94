#pragma once
// The lessons' streamed texture dictionaries in the demo archive: the
// dialog's panels, the English board and tiles, the chemistry lesson's
// button icons, the maths board and shapes, the geography lesson's hands
// and its level-1 map and flags, and the chapter crest, all the
// demo's own plain pictures.
#include <vector>

#include "tools/lib/demo_stream_archive.h"
#include "tools/lib/texture_dictionary_writer.h"

std::vector<DemoStreamItem> DemoLessonDictionaries();
// The grades screen's check and cross, for the HUD's own dictionary.
std::vector<DictionaryTextureSpec> DemoGradeIcons();
