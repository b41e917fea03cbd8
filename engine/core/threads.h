#pragma once

namespace qv {

// Whether the platform runs threads. A browser build without them (WebAssembly served without
// cross-origin isolation has no shared memory) does the work of the engine's two helper threads,
// the preference writer and the background scene build, on the main thread at the moment it is
// handed over.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHaveThreads = false;
#else
inline constexpr bool kHaveThreads = true;
#endif

}  // namespace qv
