#pragma once

#include <string>

#include "vcl/platform/platform.h"

// What the page's backend files share. The page is the screen, and the program's one thread is
// the page's: no locks.
namespace vcl::platform::web {

// ---- web_loop.cpp

// Queues an event for the turn, which runs at once unless one is running (then it takes the
// event before it ends). Nothing once the program has ended.
void Push(const Event& event);
// The program is over: nothing more reaches the page.
bool Ended();
// A turn with no events, in a task of its own: what the layer changed outside a turn (a
// resource that arrived) is painted, once for any number of such changes in one task.
void TurnSoon();
// The program's end, as an exit handler: lets go of the page's input and leaves it black.
void EndOnPage();

// ---- web_surface.cpp

// The canvas's pixels per CSS pixel.
double PixelRatio();
// The page's size in device pixels, as a rectangle at the origin.
Rect PageSize();
// The surface takes the size the page had when a turn is handed its resize.
void ResizeSurface(int width, int height);
// Shows a failure in the page's box, under the title the surface was opened with.
void ReportOnPage(const std::string& message);
// A tab cannot close itself: the program's end leaves a black page.
void BlackenPage();

// ---- web_input.cpp

// Starts or stops turning the page's input into events.
void ListenToPage(bool on);

// ---- web_access.cpp

// Takes the accessible elements off the page.
void RemoveAccessiblePage();

}  // namespace vcl::platform::web
