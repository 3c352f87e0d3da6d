// The program: start-up, the frame loop between the menu and play, and shut-down.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "constants.h"
#include "data.h"
#include "fonctions_SDL.h"
#include "graphics.h"

// Every text is rendered anew in every frame; under OpenGL the driver holds each as a block of up to a
// few megabytes, allocated and freed within the frame, while the bullets fired meanwhile live until
// the game ends. glibc's allocator raises its threshold for serving a block from a mapping of its own
// each time such a mapping is freed; from then on the text blocks come from the heap, a bullet lands
// above one, and the hole left below it is too small for the next frame's block once smaller
// allocations have taken part of it: the heap grew by about a megabyte a shot. A threshold fixed at
// the allocator's own start value keeps every block of this size in a mapping, given back when freed.
static void set_up_allocator()
{
#if defined(__GLIBC__)
    constexpr int MAPPED_BLOCK_BYTES = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, MAPPED_BLOCK_BYTES);
#endif
}

int main()
{
    set_up_allocator();
    SDL_Event event;
    world_t world;
    resources_t textures;
    SDL_Renderer* renderer = nullptr;
    SDL_Window* fenetre = nullptr;
    const std::time_t t = std::time(nullptr);
    std::srand(static_cast<unsigned>(t));
    world.time_debut_jeu = static_cast<int>(t);

    if (init_game(&fenetre, &renderer, &textures, &world) != 0) {
        // Without a window, its renderer or the sound there is no game: say which failed and leave,
        // releasing what was started.
        std::fprintf(stderr, "\nLe jeu ne peut pas demarrer : %s\n", start_failure_cause(fenetre, renderer));
        clean_sdl(renderer, fenetre);
        TTF_Quit();
        return EXIT_FAILURE;
    }

    while (is_game_over(&world) == 0) {
        SDL_Delay(run_frame(&event, renderer, &world, &textures));
    }

    clean(fenetre, renderer, &textures, &world);
    SDL_Quit();
    return 0;
}
