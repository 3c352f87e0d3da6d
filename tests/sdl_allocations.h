// SDL's heap blocks outstanding, counted by the tests themselves: SDL's own counter
// (SDL_GetNumAllocations) gives -1 where SDL 2 runs on SDL 3, so the tests hand SDL memory functions
// that pass every call on to the ones SDL had and keep the blocks made since. SDL_ttf allocates
// through SDL too; FreeType's own allocations are not counted (nor were they by SDL's counter).
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <mutex>
#include <unordered_set>

namespace sdl_allocations_detail {

// The memory functions SDL had, and the blocks made through the counting ones and not yet freed.
struct state {
    SDL_malloc_func malloc_func = nullptr;
    SDL_calloc_func calloc_func = nullptr;
    SDL_realloc_func realloc_func = nullptr;
    SDL_free_func free_func = nullptr;
    std::mutex lock;
    std::unordered_set<void*> live;
};

// Never destroyed: SDL may still free a block through the counting free after the test program's
// statics are gone (SDL 3 does, as the process ends).
inline state& counted()
{
    static state* const s = new state;
    return *s;
}

inline void* made(void* p)
{
    if (p != nullptr) {
        const std::lock_guard<std::mutex> hold(counted().lock);
        counted().live.insert(p);
    }
    return p;
}

inline void* counting_malloc(size_t size)
{
    return made(counted().malloc_func(size));
}

inline void* counting_calloc(size_t n, size_t size)
{
    return made(counted().calloc_func(n, size));
}

// A block made before the counting began stays uncounted when it moves.
inline void* counting_realloc(void* p, size_t size)
{
    bool was_counted = p == nullptr;
    if (p != nullptr) {
        const std::lock_guard<std::mutex> hold(counted().lock);
        was_counted = counted().live.erase(p) > 0;
    }
    void* moved = counted().realloc_func(p, size);
    if (moved == nullptr && p != nullptr && size != 0) {
        // Refused: the block stays where it was.
        if (was_counted) {
            made(p);
        }
        return nullptr;
    }
    return was_counted ? made(moved) : moved;
}

inline void counting_free(void* p)
{
    if (p != nullptr) {
        const std::lock_guard<std::mutex> hold(counted().lock);
        counted().live.erase(p);
    }
    counted().free_func(p);
}

}  // namespace sdl_allocations_detail

// The number of SDL's blocks made since the counting began and not yet freed; the first call begins
// the counting (for the rest of the test program). Compare two readings, never one with a number.
inline int sdl_allocations()
{
    using namespace sdl_allocations_detail;
    static const bool started = [] {
        state& s = counted();
        SDL_GetMemoryFunctions(&s.malloc_func, &s.calloc_func, &s.realloc_func, &s.free_func);
        return SDL_SetMemoryFunctions(counting_malloc, counting_calloc, counting_realloc, counting_free) == 0;
    }();
    if (!started) {
        ADD_FAILURE() << "SDL refused the counting memory functions: " << SDL_GetError();
    }
    const std::lock_guard<std::mutex> hold(counted().lock);
    return static_cast<int>(counted().live.size());
}
