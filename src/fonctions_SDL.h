// Thin helpers over SDL2 and SDL2_ttf: the window and renderer, BMP images as textures with magenta
// as the transparent colour, text, frames, and releasing all of it. They keep no state; a failure
// prints a French message with SDL's error text and returns -1 or null.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

// Starts SDL (video, then audio) and makes a shown window of width x height with its renderer; 0 or
// -1, the part that failed left stopped or null. SDL_VIDEODRIVER is read as SDL 2 reads it (any case,
// empty as unset). Without a driver named there, finding no display (SDL 2's silent fallback to
// drawing off screen included) is told by naming the displays of DISPLAY and WAYLAND_DISPLAY that
// would not open. SIGINT and SIGTERM keep their default action: they end the program.
int init_sdl(SDL_Window** window, SDL_Renderer** renderer, int width, int height);
// Why init_sdl failed, given the window and renderer it left: the words main prints after "Le jeu ne
// peut pas demarrer : ".
const char* start_failure_cause(const SDL_Window* window, const SDL_Renderer* renderer);
// A texture of the BMP file nomfichier, no transparent colour and no message; null on failure.
SDL_Texture* charger_image(const char* nomfichier, SDL_Renderer* renderer);
// A texture of the BMP file path whose magenta pixels are transparent; null on failure.
SDL_Texture* charger_image_transparente(const char* path, SDL_Renderer* renderer);
// Fills the frame with the renderer's draw colour (black: nothing ever changes it).
void clear_renderer(SDL_Renderer* renderer);
// Draws the whole texture at its own size with its top-left corner at (x, y).
void apply_texture(SDL_Texture* texture, SDL_Renderer* renderer, int x, int y);
// Shows the frame drawn since the last clear.
void update_screen(SDL_Renderer* renderer);
// Destroys a texture; null is ignored.
void clean_texture(SDL_Texture* texture);
// Destroys the renderer and the window (each if not null), then shuts SDL down.
void clean_sdl(SDL_Renderer* renderer, SDL_Window* window);
// Starts SDL's audio alone; the game does not use it.
void init_audio();
// Starts the font engine; a failure is told on the standard output.
void init_ttf();
// Opens a TrueType font at font_size points; null on failure, a font that draws some printable
// character as nothing included.
TTF_Font* load_font(const char* path, int font_size);
// Draws text in color stretched to fill the rectangle (x, y, w, h); nothing without a font.
void apply_text(SDL_Renderer* renderer, int x, int y, int w, int h, const char* text, TTF_Font* font,
                SDL_Color color);
// Closes a font; null is ignored.
void clean_font(TTF_Font* font);
