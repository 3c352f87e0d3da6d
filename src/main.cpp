// The program: start-up, the frame loop between the menu and play, and shut-down.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "constants.h"
#include "data.h"
#include "fonctions_SDL.h"
#include "graphics.h"

int main()
{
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
