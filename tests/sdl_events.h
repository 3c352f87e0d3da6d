// Input events as SDL delivers them, for tests that push them into SDL's own queue.
#pragma once

#include <SDL.h>

inline SDL_Event motion_event(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// type is SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP.
inline SDL_Event button_event(Uint32 type, Uint8 button)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// type is SDL_KEYDOWN or SDL_KEYUP.
inline SDL_Event key_event(Uint32 type, SDL_Keycode key)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    return e;
}
