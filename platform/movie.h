#pragma once
// Movies shown in the main window. Headless: a movie whose file exists plays
// for a set number of completion polls and shows nothing; a file that is
// missing or not a regular file cannot be rendered. One movie at a time;
// main thread only; deterministic.
#include <string>

#include "platform/window.h"

namespace plat::movie {

// Renders the file into the window's client area and starts it. False when
// it cannot (Fault::kMovieRender too); nothing is then open.
bool Open(const std::string& path, WindowHandle window);
bool IsOpen();
// True once the open movie has played to its end (a zero-wait poll).
bool PollComplete();
// Stops and releases the open movie, if any.
void Close();

}  // namespace plat::movie
