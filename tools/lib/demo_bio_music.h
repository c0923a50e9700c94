#pragma once
// The demo's biology and music lessons: the dissection tools and the frog's
// three dictionaries, the music lane's pictures, their texts and the
// ten-note chart the music lesson plays, all the demo's own.
#include <string>
#include <vector>

#include "tools/lib/demo_stream_archive.h"

class TextTableBuilder;

// The chart's name under "Config/MusicClassData/"; the song it follows is
// the playlist's kDemoMusicLessonSong.
constexpr const char* kDemoMusicChart = "demo_chart.bin";

std::vector<DemoStreamItem> DemoBioMusicDictionaries();
void AddDemoBioMusicTexts(TextTableBuilder* table);
// False, with a log line, when the chart cannot be written.
bool WriteDemoMusicChart(const std::string& root);
