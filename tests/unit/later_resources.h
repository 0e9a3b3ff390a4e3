#pragma once

// The platform's resources that come later (vcl/platform/platform.h), delivered as a page
// delivers them, for the tests of what the layer does while they are on their way. It stands in
// for the desktop's vcl/platform/desktop/desktop_resources.cpp, whose two functions it defines,
// so the linker takes it instead. With nothing offered it is the desktop's: nothing comes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace later_resources {

// The resource has come already: FindResource finds it.
void Store(const std::string& name, std::vector<std::uint8_t> bytes);
// The resource is on its way from now on: it comes, or does not, when Deliver or Fail says.
void Offer(const std::string& name, std::vector<std::uint8_t> bytes);
// Its first `count` bytes have come: those following it hear of it, as between turns.
void Part(const std::string& name, std::size_t count);
// Its bytes arrive, or it could not be had: those waiting for it hear of it, as between turns.
void Deliver(const std::string& name);
void Fail(const std::string& name);
// The names the layer asked for, in order; each ask of an offered resource once.
const std::vector<std::string>& Asked();

}  // namespace later_resources
