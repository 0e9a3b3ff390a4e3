#pragma once

// What a process inherits from whoever started it and cannot trust: standard descriptors that
// were closed, and a standard error that leads into a pipe nobody reads any more. Libraries
// (the sound system's, Xlib's) write their complaints to descriptor 2 whatever it is.
namespace vcl::platform::posix {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that the next
// descriptor a library opens (the display's socket, a sound device) is never one that others
// write text into; and makes a write into a pipe without a reader fail instead of ending the
// process (SIGPIPE's default), so that a library's message into a closed pager cannot end the
// lesson. Call before anything opens a file.
void GuardStandardDescriptors();

}  // namespace vcl::platform::posix
