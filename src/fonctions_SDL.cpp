// Platform helpers over SDL2 and SDL2_ttf, shared by both editions of the game.
#include "fonctions_SDL.h"

#include <cstdio>

// A display named in the environment: its value, or null when the variable is unset or empty.
static const char* named_display(const char* variable)
{
    const char* name = SDL_getenv(variable);
    return name != nullptr && *name != '\0' ? name : nullptr;
}

// Without a display SDL quietly falls back to drawing off screen, where nobody could ever see or
// play the game; unless that driver was asked for, it counts as SDL not starting. A driver list in
// SDL_VIDEODRIVER is all SDL tries, so off screen under one means it was named there. Off screen
// unasked, every display the environment names has failed to open: the message names them.
static bool started_without_display()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver == nullptr || SDL_strcasecmp(driver, "offscreen") != 0) {
        return false;
    }
    if (wanted != nullptr && *wanted != '\0') {
        return false;
    }
    const char* x11 = named_display("DISPLAY");
    const char* wayland = named_display("WAYLAND_DISPLAY");
    if (x11 != nullptr && wayland != nullptr) {
        SDL_SetError("impossible d'ouvrir ni l'affichage %s (DISPLAY) ni l'affichage %s (WAYLAND_DISPLAY)", x11,
                     wayland);
    } else if (x11 != nullptr) {
        SDL_SetError("impossible d'ouvrir l'affichage %s (DISPLAY)", x11);
    } else if (wayland != nullptr) {
        SDL_SetError("impossible d'ouvrir l'affichage %s (WAYLAND_DISPLAY)", wayland);
    } else {
        SDL_SetError("aucun affichage disponible (DISPLAY ou WAYLAND_DISPLAY)");
    }
    return true;
}

int init_sdl(SDL_Window** window, SDL_Renderer** renderer, int width, int height)
{
    // SIGINT and SIGTERM end the game as they end any program, not as a close request it drops.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0 || started_without_display()) {
        std::fprintf(stderr, "Erreur initialisation de la SDL : %s", SDL_GetError());
        return -1;
    }
    if (SDL_CreateWindowAndRenderer(width, height, SDL_WINDOW_SHOWN, window, renderer) != 0) {
        std::fprintf(stderr, "Erreur lors de la creation de l'image et du renderer : %s", SDL_GetError());
        return -1;
    }
    return 0;
}

SDL_Texture* charger_image(const char* nomfichier, SDL_Renderer* renderer)
{
    SDL_Surface* surface = SDL_LoadBMP_RW(SDL_RWFromFile(nomfichier, "rb"), 1);
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    return texture;
}

SDL_Texture* charger_image_transparente(const char* path, SDL_Renderer* renderer)
{
    SDL_Surface* surface = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
    if (surface == nullptr) {
        std::fprintf(stderr, "Erreur pendant chargement image BMP: %s", SDL_GetError());
        return nullptr;
    }
    SDL_SetColorKey(surface, SDL_TRUE, SDL_MapRGB(surface->format, 255, 0, 255));
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture == nullptr) {
        std::fprintf(stderr, "Erreur pendant creation de la texture liee a l'image chargee: %s", SDL_GetError());
        return nullptr;
    }
    return texture;
}

void clear_renderer(SDL_Renderer* renderer)
{
    SDL_RenderClear(renderer);
}

void apply_texture(SDL_Texture* texture, SDL_Renderer* renderer, int x, int y)
{
    SDL_Rect dst{0, 0, 0, 0};
    SDL_QueryTexture(texture, nullptr, nullptr, &dst.w, &dst.h);
    dst.x = x;
    dst.y = y;
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
}

void update_screen(SDL_Renderer* renderer)
{
    SDL_RenderPresent(renderer);
}

void clean_texture(SDL_Texture* texture)
{
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
    }
}

void clean_sdl(SDL_Renderer* renderer, SDL_Window* window)
{
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    SDL_Quit();
}

void init_audio()
{
    SDL_Init(SDL_INIT_AUDIO);
}

void init_ttf()
{
    if (TTF_Init() == -1) {
        std::printf("TTF_Init: %s\n", TTF_GetError());
    }
}

TTF_Font* load_font(const char* path, int font_size)
{
    TTF_Font* font = TTF_OpenFont(path, font_size);
    if (font == nullptr) {
        std::fprintf(stderr, "Erreur pendant chargement font: %s\n", TTF_GetError());
    }
    return font;
}

// Every call renders and uploads the text anew and releases both before returning.
void apply_text(SDL_Renderer* renderer, int x, int y, int w, int h, const char* text, TTF_Font* font,
                SDL_Color color)
{
    if (font == nullptr) {
        return;
    }
    // The game's colours carry alpha 0; text is drawn opaque in them all the same.
    color.a = SDL_ALPHA_OPAQUE;
    SDL_Surface* surface = TTF_RenderText_Solid(font, text, color);
    if (surface == nullptr) {
        return;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (texture != nullptr) {
        const SDL_Rect dst{x, y, w, h};
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
    }
    SDL_FreeSurface(surface);
    clean_texture(texture);
}

void clean_font(TTF_Font* font)
{
    if (font != nullptr) {
        TTF_CloseFont(font);
    }
}
