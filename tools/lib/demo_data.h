#pragma once
// The demo data tree: the small world the headless run plays. Each format
// that lands adds its files here.
#include <string>

// Creates the tree under `root` (made when missing). Running it again leaves
// the same tree. False, with a log line, when a folder or file cannot be
// written.
bool BuildDemoDataTree(const std::string& root);
