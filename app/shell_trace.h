#pragma once
// The shell's own trace: the steps the shell takes, in order, each noted where
// the shell makes the call (`SHELL_STEP(CPickups::Init())` notes
// "CPickups::Init"). What the callee does inside is not in it, so replacing a
// stand-in with real code leaves the trace as it was; order tests compare it
// whole. Off unless a test switches it on: the game keeps nothing.
#include <string>
#include <string_view>
#include <vector>

namespace shell_trace {
// Notes a call by the callee's text, its argument lists left out.
void Note(std::string_view call);
void SetOn(bool on);
void Clear();
// The steps noted since the last clear, oldest first.
std::vector<std::string> Steps();
}  // namespace shell_trace

// Notes the call, then makes it; a value it returns passes through.
#define SHELL_STEP(call) (::shell_trace::Note(#call), call)

// A step asked of a service, noted by the step's own name: the trace reads the
// same whichever provider answers.
#define SHELL_STEP_AS(name, call) (::shell_trace::Note(name), call)
