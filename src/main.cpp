// The program: start-up, the frame loop between the menu and play, and shut-down.
#include <cstdio>
#include <cstdlib>
#include <ctime>
// <cstdio> tells the GNU C library by __GLIBC__, whose allocator main sets.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "constants.h"
#include "data.h"
#include "fonctions_SDL.h"
#include "graphics.h"

// Every frame makes and frees the blocks of its texts, each rendered, converted and uploaded anew:
// about 21 MiB in 26 blocks of up to 2 MiB in the menu, three of up to 1.1 MiB in play. Left to its
// defaults, the C library serves them from its heap once its moving threshold has risen past them,
// but gives the heap's top back to the system whenever more than twice that threshold lies free
// there; where the libraries' own blocks leave the texts' blocks at the top, that happens in every
// frame, and the next frame faults the same pages in again (a thousand minor faults a menu frame).
// Blocks below 16 MiB come from the heap from the start, and its top is given back only past
// 64 MiB free, three menu frames' worth: no frame faults, none waits for the system.
static void keep_the_frames_blocks()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

int main()
{
    keep_the_frames_blocks();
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
