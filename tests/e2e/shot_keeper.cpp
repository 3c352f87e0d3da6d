// A stand-in fault for the memory tests, preloaded into the real game: it keeps memory as a cache
// that never lets go would, and changes nothing else. Its settings come from the environment:
//   CAR_GAME_KEEP_KIB_A_SHOT         KiB kept for every left button press the game takes
//   CAR_GAME_KEEP_ONCE_KIB           KiB kept once instead, at the CAR_GAME_KEEP_ONCE_AT_PRESS-th
//                                    left button press, or at the CAR_GAME_KEEP_ONCE_AT_ESCAPE-th
//                                    press of Escape (counted from 1)
// What is kept comes from the C library's heap, is written so that its pages are the process's own,
// and stays reachable: each block starts with a pointer to the one kept before it.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

long setting(const char* name)
{
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0;
}

void keep(void** kept, long kib)
{
    const std::size_t bytes = static_cast<std::size_t>(kib) * 1024;
    if (bytes < sizeof *kept) {
        return;
    }
    void** block = static_cast<void**>(std::malloc(bytes));
    if (block == nullptr) {
        return;
    }
    std::memset(block, 0x5a, bytes);
    *block = *kept;
    *kept = block;
}

}  // namespace

extern "C" int SDL_PollEvent(SDL_Event* event)
{
    using poll_event_t = int (*)(SDL_Event*);
    static const auto real = reinterpret_cast<poll_event_t>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    static void* kept = nullptr;
    static long presses = 0;
    static long escapes = 0;
    const int got = real(event);
    if (got == 0 || event == nullptr) {
        return got;
    }
    if (event->type == SDL_MOUSEBUTTONDOWN && event->button.button == SDL_BUTTON_LEFT) {
        ++presses;
        keep(&kept, presses == setting("CAR_GAME_KEEP_ONCE_AT_PRESS") ? setting("CAR_GAME_KEEP_ONCE_KIB")
                                                                      : setting("CAR_GAME_KEEP_KIB_A_SHOT"));
    } else if (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE && event->key.repeat == 0) {
        ++escapes;
        if (escapes == setting("CAR_GAME_KEEP_ONCE_AT_ESCAPE")) {
            keep(&kept, setting("CAR_GAME_KEEP_ONCE_KIB"));
        }
    }
    return got;
}
