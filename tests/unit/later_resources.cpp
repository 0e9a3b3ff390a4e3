/*
 * Keeps a process-wide list of named resources and answers the platform's resource calls from it.
 * A test adds entries with Store or Offer, and the layer then queues callbacks through
 * AwaitResource and FollowResource. Part runs the following callbacks as the received count
 * changes, while Deliver and Fail run the waiting ones through Answer. Callbacks run synchronously
 * inside those calls, and the list lasts from one test to the next within a process.
 */
#include "later_resources.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "vcl/platform/platform.h"

namespace later_resources {
namespace {

struct Resource {
  std::string name;
  std::vector<std::uint8_t> bytes;  // kept for the process, as the platform's are
  bool arrived = false;
  std::vector<std::pair<vcl::platform::LoopTask, void*>> waiting;
  std::size_t received = 0;  // of its bytes, while it comes in parts
  std::vector<std::pair<vcl::platform::LoopTask, void*>> following;
};

// A deque, since adding at its end leaves pointers from Named and spans over the bytes valid.
std::deque<Resource>& Resources() {
  static std::deque<Resource> resources;
  return resources;
}

std::vector<std::string>& AskedNames() {
  static std::vector<std::string> asked;
  return asked;
}

// With duplicate names the one added first is found.
Resource* Named(std::string_view name) {
  auto& all = Resources();
  const auto it =
      std::find_if(all.begin(), all.end(), [&](const auto& r) { return r.name == name; });
  return it == all.end() ? nullptr : &*it;
}

void Answer(const std::string& name, bool arrives) {
  Resource* resource = Named(name);
  if (resource == nullptr) return;
  resource->arrived = arrives;
  resource->received = 0;
  resource->following.clear();
  // The state is set first, so a task sees the outcome. The list is emptied before the calls, so a
  // task that awaits again after a failure joins a fresh list.
  for (const auto& [task, context] : std::exchange(resource->waiting, {})) task(context);
}

}  // namespace

void Store(const std::string& name, std::vector<std::uint8_t> bytes) {
  Resources().push_back({name, std::move(bytes), true, {}, 0, {}});
}

void Offer(const std::string& name, std::vector<std::uint8_t> bytes) {
  Resources().push_back({name, std::move(bytes), false, {}, 0, {}});
}

void Part(const std::string& name, std::size_t count) {
  Resource* resource = Named(name);
  if (resource == nullptr || resource->arrived) return;
  // A total, not an increment: 100 then 250 leaves 250, and 500 of 300 bytes gives 300, still not
  // arrived until Deliver.
  resource->received = std::min(count, resource->bytes.size());
  // Runs over a copy, because a task may call FollowResource and grow the list.
  for (const auto& [task, context] : std::vector(resource->following)) task(context);
}

void Deliver(const std::string& name) {
  Answer(name, true);
}

void Fail(const std::string& name) {
  Answer(name, false);
}

const std::vector<std::string>& Asked() {
  return AskedNames();
}

}  // namespace later_resources

namespace vcl::platform {

std::span<const std::uint8_t> ArrivedResource(std::string_view name) {
  const later_resources::Resource* resource = later_resources::Named(name);
  if (resource == nullptr || !resource->arrived) return {};
  return resource->bytes;
}

bool AwaitResource(std::string_view name, LoopTask arrived, void* context) {
  later_resources::Resource* resource = later_resources::Named(name);
  // False means the task was not kept and will not be called.
  if (resource == nullptr || resource->arrived) return false;
  later_resources::AskedNames().emplace_back(name);
  resource->waiting.emplace_back(arrived, context);
  return true;
}

}  // namespace vcl::platform

namespace vcl::platform {

ComingBytes ComingResource(std::string_view name) {
  const later_resources::Resource* resource = later_resources::Named(name);
  if (resource == nullptr || resource->arrived || resource->received == 0) return {};
  return {std::span(resource->bytes).first(resource->received), resource->bytes.size()};
}

void FollowResource(std::string_view name, LoopTask came, void* context) {
  later_resources::Resource* resource = later_resources::Named(name);
  // Following takes effect only after AwaitResource has queued a task.
  if (resource == nullptr || resource->arrived || resource->waiting.empty()) return;
  resource->following.emplace_back(came, context);
}

}  // namespace vcl::platform
