#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// A 64-bit hash of a file's bytes, eight at a time: it tells a changed file from the one a scene
// cache was made from, and a damaged cache from a sound one. Never 0, which stands for no hash.
std::uint64_t content_hash(std::string_view bytes);

// What tells this build of the program from any other (the size and time of its own executable),
// or nothing where it cannot be told: a scene cache is only kept where it can, since a cache
// made by other code (a changed generator) would build what that code built.
std::optional<std::uint64_t> build_identity();

}  // namespace qv
