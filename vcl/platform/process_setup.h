#pragma once

namespace vcl::platform::detail {

// Settles what the media library would otherwise decide for the whole process: it reaches no
// message bus (which could start a bus daemon and write under the home folder) and installs no
// signal handlers of its own, and SIGTERM and SIGINT end the process at once with status 0,
// also while it waits on a display that does not answer. Every entry to the media library
// calls this first; it acts once.
void PrepareProcess();

}  // namespace vcl::platform::detail
