// The resources the page's module does not carry: the page (its loader, web/later_resources.js)
// hands their bytes over when they have come, and they are copied into the program's memory once,
// for good.
// The JavaScript is web_resources.js. Built only by emscripten (the desktop build takes
// desktop_resources.cpp instead).
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "vcl/platform/platform.h"
#include "vcl/platform/web/web_page.h"

extern "C" {
int tarvelio_ask_resource(const char* name, int index);
}

namespace vcl::platform {
namespace {

struct LaterResource {
  std::string name;
  std::span<const std::uint8_t> bytes;  // once arrived
  bool asked = false;                   // the page is getting it
  std::vector<std::pair<LoopTask, void*>> waiting;
  // While it comes in parts: what has come, into the memory its whole will have.
  ComingBytes coming;
  std::vector<std::pair<LoopTask, void*>> following;
};

// The page is told each one's index, and names it by that when it has come.
std::vector<LaterResource>& Resources() {
  static std::vector<LaterResource> resources;
  return resources;
}

// The index of the resource of that name, made when it is new.
std::size_t IndexOf(std::string_view name) {
  std::vector<LaterResource>& resources = Resources();
  for (std::size_t i = 0; i < resources.size(); ++i) {
    if (resources[i].name == name) return i;
  }
  resources.emplace_back().name = name;
  return resources.size() - 1;
}

}  // namespace

std::span<const std::uint8_t> ArrivedResource(std::string_view name) {
  for (const LaterResource& resource : Resources()) {
    if (resource.name == name) return resource.bytes;
  }
  return {};
}

ComingBytes ComingResource(std::string_view name) {
  for (const LaterResource& resource : Resources()) {
    if (resource.name == name && resource.asked) return resource.coming;
  }
  return {};
}

void FollowResource(std::string_view name, LoopTask came, void* context) {
  for (LaterResource& resource : Resources()) {
    if (resource.name != name || !resource.asked) continue;
    const std::pair<LoopTask, void*> follower{came, context};
    if (std::find(resource.following.begin(), resource.following.end(), follower) ==
        resource.following.end()) {
      resource.following.push_back(follower);
    }
  }
}

bool AwaitResource(std::string_view name, LoopTask arrived, void* context) {
  const std::size_t index = IndexOf(name);
  LaterResource& resource = Resources()[index];
  if (!resource.asked) {
    if (tarvelio_ask_resource(resource.name.c_str(), static_cast<int>(index)) == 0) return false;
    resource.asked = true;
  }
  resource.waiting.emplace_back(arrived, context);
  return true;
}

}  // namespace vcl::platform

// More of the bytes have come, the first `received` of `total`, in memory from malloc that the
// rest will fill (the program's once they have all come): those following it hear of it.
extern "C" EMSCRIPTEN_KEEPALIVE void tarvelio_resource_coming(int index, std::uint8_t* bytes,
                                                              int received, int total) {
  auto& resource = vcl::platform::Resources()[static_cast<std::size_t>(index)];
  if (!resource.asked) return;
  resource.coming = {{bytes, static_cast<std::size_t>(received)}, static_cast<std::size_t>(total)};
  for (const auto& [task, context] : std::vector(resource.following)) task(context);
  vcl::platform::web::TurnSoon();
}

// The page has the bytes (in memory from malloc, now the program's; the same memory its parts
// came in), or null when it could not get them (then the parts' memory is freed): those waiting
// hear of it either way, and the next ask tries again. A turn follows, to paint what they
// changed.
extern "C" EMSCRIPTEN_KEEPALIVE void tarvelio_resource_arrived(int index, std::uint8_t* bytes,
                                                               int size) {
  auto& resource = vcl::platform::Resources()[static_cast<std::size_t>(index)];
  resource.asked = false;
  resource.coming = {};
  resource.following.clear();
  const auto waiting = std::exchange(resource.waiting, {});
  if (bytes != nullptr && resource.bytes.empty()) {
    resource.bytes = {bytes, static_cast<std::size_t>(size)};
  } else {
    std::free(bytes);  // none came, or asked again after it had come: the first copy stays
  }
  for (const auto& [task, context] : waiting) task(context);
  vcl::platform::web::TurnSoon();
}
