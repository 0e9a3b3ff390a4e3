// The surface's pixels on Wayland. SDL 2.26's window surface there is no use to us: without GL it
// has none ("Nelze kreslit do okna:" with an empty reason), with GL it is the logical size
// stretched to the output's pixels, blurry at scale 2. So the layer composes into shared memory
// of our own at the surface's pixel size, attached to SDL's wl_surface, whose buffer scale (or
// viewport, at a fractional scale) SDL keeps to that size.
#include "vcl/platform/wayland/wayland_buffers.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vcl/platform/sdl/sdl_surface.h"
#include "vcl/platform/wayland/wayland_native.h"

namespace vcl::platform::wayland {

namespace {

struct Buffer {
  wl_buffer* handle = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  int width = 0;
  int height = 0;
  bool held = false;  // the compositor may read it until it releases it
  bool whole = true;  // nothing of the screen composed into it yet
  // Shown from another buffer since this one was: composed again before it is shown next.
  std::vector<Rect> stale;
};

// More than two only while the compositor holds both (a fast drag on a slow compositor).
constexpr std::size_t kMostBuffers = 3;

wl_display* display = nullptr;
wl_surface* surface = nullptr;
// Our own queue, so that buffer releases are handled here, when we look, and never inside SDL.
wl_event_queue* queue = nullptr;
wl_shm* shm = nullptr;
std::vector<std::unique_ptr<Buffer>> buffers;

void OnGlobal(void* /*data*/, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t /*version*/) {
  if (shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
    shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}
void OnGlobalRemoved(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}
constexpr wl_registry_listener kRegistry{OnGlobal, OnGlobalRemoved};

void OnRelease(void* data, wl_buffer* /*buffer*/) {
  static_cast<Buffer*>(data)->held = false;
}
constexpr wl_buffer_listener kBufferEvents{OnRelease};

void Destroy(Buffer& buffer) {
  if (buffer.handle != nullptr) wl_buffer_destroy(buffer.handle);
  if (buffer.pixels != nullptr) munmap(buffer.pixels, buffer.bytes);
  buffer = Buffer{};
}

void DropBuffers() {
  for (auto& buffer : buffers) Destroy(*buffer);
  buffers.clear();
}

// A buffer of that size in fresh shared memory; null when the system gives none.
std::unique_ptr<Buffer> NewBuffer(int width, int height) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  if (width <= 0 || height <= 0 || bytes > std::numeric_limits<std::int32_t>::max()) return {};
  const int file = memfd_create("tarvelio-surface", MFD_CLOEXEC);
  if (file < 0) return {};
  auto buffer = std::make_unique<Buffer>();
  void* memory = MAP_FAILED;
  if (ftruncate(file, static_cast<off_t>(bytes)) == 0) {
    memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  }
  if (memory == MAP_FAILED) {
    close(file);
    return {};
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, file, static_cast<std::int32_t>(bytes));
  buffer->handle = wl_shm_pool_create_buffer(
      pool, 0, width, height, static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(file);  // the compositor has its own descriptor, the memory its mapping
  buffer->pixels = static_cast<std::uint32_t*>(memory);
  buffer->bytes = bytes;
  buffer->width = width;
  buffer->height = height;
  wl_buffer_add_listener(buffer->handle, &kBufferEvents, buffer.get());
  return buffer;
}

// Handles the releases that have come, waiting at most timeoutMs for one.
void ReadReleases(int timeoutMs) {
  while (wl_display_prepare_read_queue(display, queue) != 0) {
    wl_display_dispatch_queue_pending(display, queue);
  }
  wl_display_flush(display);
  pollfd watched{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&watched, 1, timeoutMs) > 0) {
    // SDL's own events read here wait in its queue for its next look.
    wl_display_read_events(display);
  } else {
    wl_display_cancel_read(display);
  }
  wl_display_dispatch_queue_pending(display, queue);
}

Buffer* FreeBuffer() {
  for (auto& buffer : buffers) {
    if (!buffer->held) return buffer.get();
  }
  return nullptr;
}

// A buffer the compositor is done with. A compositor that reads shared memory as it repaints
// (pixman) releases the shown one only when the next is committed, so two take turns; a third
// comes while both are held. Should all stay held for half a second, the one shown longest ago
// is drawn into regardless: a frame torn is better than a frame lost or a program that hangs.
Buffer* TakeBuffer(int width, int height) {
  ReadReleases(0);
  if (Buffer* free = FreeBuffer()) return free;
  if (buffers.size() < kMostBuffers) {
    if (auto fresh = NewBuffer(width, height)) {
      buffers.push_back(std::move(fresh));
      return buffers.back().get();
    }
  }
  for (int wait = 0; wait < 10 && FreeBuffer() == nullptr; ++wait) ReadReleases(50);
  if (Buffer* free = FreeBuffer()) return free;
  return buffers.empty() ? nullptr : buffers.front().get();
}

// The buffer shown last goes to the back of the list: TakeBuffer's fallback is the oldest.
void MarkShown(Buffer* shown, std::span<const Rect> areas) {
  for (auto& buffer : buffers) {
    if (buffer.get() == shown) continue;
    auto& stale = buffer->stale;
    stale.insert(stale.end(), areas.begin(), areas.end());
    if (stale.size() > 64) {  // a long drag: composing all is cheaper
      buffer->whole = true;
      stale.clear();
    }
  }
  shown->held = true;
  shown->whole = false;
  shown->stale.clear();
  const auto it = std::find_if(buffers.begin(), buffers.end(),
                               [shown](const auto& buffer) { return buffer.get() == shown; });
  std::rotate(it, it + 1, buffers.end());
}

}  // namespace

void AttachBuffers(SDL_Window* sdlWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
    throw StartFailure(Failure::NoSurface, SDL_GetError());
  }
  display = info.info.wl.display;
  surface = info.info.wl.surface;
  queue = wl_display_create_queue(display);
  // The registry asked through a wrapper on our queue: its events never reach SDL's handlers.
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  wl_registry* registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  const int answered = wl_display_roundtrip_queue(display, queue);
  wl_registry_destroy(registry);
  if (answered < 0 || shm == nullptr) {
    throw StartFailure(Failure::NoSurface,
                       answered < 0 ? std::strerror(errno) : "the compositor offers no wl_shm");
  }
}

void ShowComposed(std::span<const Rect> areas, const ComposePart& compose) {
  if (surface == nullptr) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(sdl::Surface(), &width, &height);
  if (!buffers.empty() && (buffers.front()->width != width || buffers.front()->height != height)) {
    DropBuffers();
  }
  Buffer* target = TakeBuffer(width, height);
  if (target == nullptr) return;
  const Rect whole{0, 0, width, height};
  const PixelBuffer pixels{target->pixels, width, height, width};
  std::vector<Rect> shown;
  for (const Rect& requested : areas) {
    const Rect area = requested.Intersected(whole);
    if (!area.Empty()) shown.push_back(area);
  }
  if (target->whole) {
    compose(pixels, whole);
  } else {
    for (const Rect& area : target->stale) compose(pixels, area);
    for (const Rect& area : shown) compose(pixels, area);
  }
  wl_surface_attach(surface, target->handle, 0, 0);
  if (target->whole || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) < 4) {
    // Before version 4 damage is in the surface's own coordinates: all of it is simplest.
    wl_surface_damage(surface, 0, 0, std::numeric_limits<std::int32_t>::max(),
                      std::numeric_limits<std::int32_t>::max());
  } else {
    for (const Rect& area : shown) {
      wl_surface_damage_buffer(surface, area.left, area.top, area.width, area.height);
    }
  }
  wl_surface_commit(surface);
  wl_display_flush(display);
  MarkShown(target, shown);
}

}  // namespace vcl::platform::wayland
