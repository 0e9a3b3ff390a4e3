#pragma once

// The program's title: its taskbar entry and the caption of its error reports.
inline constexpr const char* kApplicationTitle = "Lumiraks - Tarvelio";

// Everything before the event loop, in the order the program needs it: the application object,
// its title, the backdrop (first, so it is the main form) and then the main window. Shared by
// the entry point and the start-up benchmark, so the benchmark measures the real start.
// Throws Exception when a window cannot be built.
void PrepareApplication();
