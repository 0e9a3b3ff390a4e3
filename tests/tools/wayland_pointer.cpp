// A pointer for a headless wlroots compositor (sway), which has no input device of its own: one
// virtual pointer (wlroots' virtual-pointer protocol) that lives until standard input ends, so
// that a client sees one device throughout. wlroots' own example makes a device per event, and a
// client binds its wl_pointer only after the event has gone by.
//
// Commands, one a line on standard input; "ok" or "error: ..." answers each once the compositor
// has handled it:
//   move X Y W H    to (X, Y) of an output layout W x H logical pixels
//   press | release the left button
//   wheel N         N notches, positive toward the user, as a mouse wheel sends them
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The protocol's two interfaces, as its XML states them: requests only, in their order.
const wl_interface* kNoTypes[8] = {};
extern const wl_interface kPointerInterface;
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kPointerInterface};
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kManagerInterface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},   {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},   {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},       {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes}, {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9,
                                        kPointerRequests,          0, nullptr};

enum Request : std::uint32_t {
  kMotionAbsolute = 1,
  kButton = 2,
  kAxis = 3,
  kFrame = 4,
  kAxisSource = 5,
  kAxisDiscrete = 7,
  kDestroy = 8,
};
constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT
constexpr std::uint32_t kWheelSource = 0;     // WL_POINTER_AXIS_SOURCE_WHEEL
constexpr double kNotch = 15;                 // what a mouse's notch scrolls, in axis units

wl_seat* seat = nullptr;
wl_proxy* manager = nullptr;

void OnGlobal(void* /*data*/, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t /*version*/) {
  if (seat == nullptr && std::strcmp(interface, "wl_seat") == 0) {
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (manager == nullptr && std::strcmp(interface, kManagerInterface.name) == 0) {
    manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManagerInterface, 1));
  }
}
void OnGlobalRemoved(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}
constexpr wl_registry_listener kRegistry{OnGlobal, OnGlobalRemoved};

std::uint32_t Now() {
  static std::uint32_t time = 0;
  return time += 10;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wayland_pointer: no compositor to connect to\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (manager == nullptr) {
    std::fprintf(stderr, "wayland_pointer: the compositor has no virtual pointers\n");
    return 1;
  }
  wl_proxy* pointer = wl_proxy_marshal_constructor(manager, 0, &kPointerInterface, seat, nullptr);
  wl_display_roundtrip(display);
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
      std::uint32_t x = 0, y = 0, w = 0, h = 0;
      if (!(words >> x >> y >> w >> h) || w == 0 || h == 0) {
        std::cout << "error: move X Y W H" << std::endl;
        continue;
      }
      wl_proxy_marshal(pointer, kMotionAbsolute, Now(), x, y, w, h);
    } else if (command == "press" || command == "release") {
      wl_proxy_marshal(pointer, kButton, Now(), kLeftButton, command == "press" ? 1U : 0U);
    } else if (command == "wheel") {
      int notches = 0;
      if (!(words >> notches) || notches == 0) {
        std::cout << "error: wheel N" << std::endl;
        continue;
      }
      wl_proxy_marshal(pointer, kAxisSource, kWheelSource);
      wl_proxy_marshal(pointer, kAxisDiscrete, Now(), 0U, wl_fixed_from_double(notches * kNotch),
                       notches);
    } else {
      std::cout << "error: unknown command " << command << std::endl;
      continue;
    }
    wl_proxy_marshal(pointer, kFrame);
    if (wl_display_roundtrip(display) < 0) {
      std::cout << "error: the compositor went away" << std::endl;
      return 1;
    }
    std::cout << "ok" << std::endl;
  }
  wl_proxy_marshal(pointer, kDestroy);
  wl_proxy_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
