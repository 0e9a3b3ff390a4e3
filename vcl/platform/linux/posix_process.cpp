// The process on POSIX systems: what it inherits and how signals end it.
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "vcl/platform/linux/posix_descriptors.h"
#include "vcl/platform/platform.h"
#include "vcl/platform/sdl/sdl_process.h"

namespace vcl::platform {
namespace {

// A flag for the event loop would never wake a wait blocked on the display, so the handler
// ends the process itself; _exit is safe in a handler and leaves the audio thread no time to
// read what exit handlers would tear down.
extern "C" void EndOnSignal(int /*signal*/) {
  _exit(0);
}

// A signal the parent chose to ignore (a background job's SIGINT) stays ignored.
void EndOnSignalUnlessIgnored(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction ending {};
  ending.sa_handler = EndOnSignal;
  sigemptyset(&ending.sa_mask);
  sigaction(signal, &ending, nullptr);
}

}  // namespace

void native::PrepareProcess() {
  posix::GuardStandardDescriptors();
  // libdbus refuses this address without starting anything, where an unset one would make it
  // launch a session bus daemon. The media library reaches the bus from every subsystem it
  // starts and no setting of its own turns that off.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // SIGHUP: the terminal the program was started from was closed. Ending by the default action
  // would tell the shell 129 for what is an ordinary way out; nohup's ignored one stays so.
  EndOnSignalUnlessIgnored(SIGTERM);
  EndOnSignalUnlessIgnored(SIGINT);
  EndOnSignalUnlessIgnored(SIGHUP);
}

std::string DecimalSeparator() {
  return {};  // the process's locale says it
}

std::string PageOption(std::string_view /*name*/) {
  return {};
}

}  // namespace vcl::platform
