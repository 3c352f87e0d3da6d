// The tests' own count of SDL's heap blocks (sdl_allocations.h), which the release checks of the
// textures, the font and the start-up lean on: each memory function SDL is handed counts the blocks
// it makes and forgets the ones it frees, moves or gives back, and no others.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sdl_allocations.h"

namespace {

// A size no part of SDL asks for during these tests, the one request refused below.
constexpr size_t refused_size = 65537;

// Stands in for the realloc SDL had, to see a refused request: the block stays as it was. Every
// other request goes to the C library's realloc, as SDL's own does, since SDL 3 grows its error
// message through realloc on the refusal and would refuse itself over and over.
void* refusing_realloc(void* p, size_t size)
{
    return size == refused_size ? nullptr : std::realloc(p, size);
}

TEST(SdlAllocations, MallocAndCallocCountTheirBlockUntilItIsFreed)
{
    const int baseline = sdl_allocations();
    void* m = SDL_malloc(24);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sdl_allocations(), baseline + 1) << "malloc";
    void* c = SDL_calloc(3, 8);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(sdl_allocations(), baseline + 2) << "calloc";
    SDL_free(m);
    EXPECT_EQ(sdl_allocations(), baseline + 1) << "free of the malloc block";
    SDL_free(c);
    EXPECT_EQ(sdl_allocations(), baseline) << "free of the calloc block";
}

// SDL_free passes no null on, so the counting free is called here as SDL could call it.
TEST(SdlAllocations, AFreeOfNullForgetsNoBlock)
{
    const int baseline = sdl_allocations();
    SDL_free_func free_func = nullptr;
    SDL_GetMemoryFunctions(nullptr, nullptr, nullptr, &free_func);
    void* kept = SDL_malloc(8);
    ASSERT_NE(kept, nullptr);
    free_func(nullptr);
    EXPECT_EQ(sdl_allocations(), baseline + 1);
    SDL_free(kept);
    EXPECT_EQ(sdl_allocations(), baseline);
}

TEST(SdlAllocations, ReallocCountsTheBlockItGivesInPlaceOfTheOldOne)
{
    const int baseline = sdl_allocations();
    void* p = SDL_realloc(nullptr, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sdl_allocations(), baseline + 1) << "realloc of null makes a block";

    // Grown until the block moves: the new place is counted and the old one forgotten.
    const std::uintptr_t first_place = reinterpret_cast<std::uintptr_t>(p);
    for (size_t size = 32; reinterpret_cast<std::uintptr_t>(p) == first_place && size <= (size_t{1} << 26);
         size *= 2) {
        p = SDL_realloc(p, size);
        ASSERT_NE(p, nullptr) << size;
    }
    ASSERT_NE(reinterpret_cast<std::uintptr_t>(p), first_place) << "the block never moved";
    EXPECT_EQ(sdl_allocations(), baseline + 1) << "a moved block is still one block";
    SDL_free(p);
    EXPECT_EQ(sdl_allocations(), baseline) << "the old place of a moved block is not counted";
}

// SDL 3 reports the refusal in the thread's error message, whose blocks it makes on first use and
// keeps: a long message set before the first reading makes them, so that the count sees only the test's.
TEST(SdlAllocations, ARefusedReallocKeepsTheBlockCounted)
{
    sdl_allocations();
    SDL_SetError("%s", std::string(256, 'x').c_str());
    const int baseline = sdl_allocations();
    void* p = SDL_malloc(16);
    ASSERT_NE(p, nullptr);
    sdl_allocations_detail::state& s = sdl_allocations_detail::counted();
    const SDL_realloc_func real = s.realloc_func;
    s.realloc_func = refusing_realloc;
    void* refused = SDL_realloc(p, refused_size);
    s.realloc_func = real;
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(sdl_allocations(), baseline + 1) << "a refused realloc leaves the block where it was";
    SDL_free(p);
    EXPECT_EQ(sdl_allocations(), baseline);
}

// A realloc to no bytes frees the block where the C library does so and gives null (glibc), or gives a
// block of its own: either way the count follows.
TEST(SdlAllocations, AReallocToNoBytesCountsWhatItGives)
{
    const int baseline = sdl_allocations();
    SDL_realloc_func realloc_func = nullptr;
    SDL_GetMemoryFunctions(nullptr, nullptr, &realloc_func, nullptr);
    void* p = SDL_malloc(16);
    ASSERT_NE(p, nullptr);
    void* given = realloc_func(p, 0);
    EXPECT_EQ(sdl_allocations(), baseline + (given != nullptr ? 1 : 0));
    SDL_free(given);
    EXPECT_EQ(sdl_allocations(), baseline);
}

// A block SDL made before the counting began is never counted, moved or freed.
TEST(SdlAllocations, ABlockMadeBeforeTheCountingStaysUncounted)
{
    const int baseline = sdl_allocations();
    void* before = sdl_allocations_detail::counted().malloc_func(16);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(sdl_allocations(), baseline);
    void* moved = SDL_realloc(before, 1 << 20);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(sdl_allocations(), baseline) << "moved";
    SDL_free(moved);
    EXPECT_EQ(sdl_allocations(), baseline) << "freed";
}

}  // namespace
