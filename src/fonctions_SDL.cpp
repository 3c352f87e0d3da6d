// Platform helpers over SDL2 and SDL2_ttf, shared by both editions of the game.
#include "fonctions_SDL.h"

#include <cstdio>

// A display named in the environment: its value, or null when the variable is unset or empty.
static const char* named_display(const char* variable)
{
    const char* name = SDL_getenv(variable);
    return name != nullptr && *name != '\0' ? name : nullptr;
}

// Tells which displays of the environment failed to open, as SDL's error text.
static void tell_no_display()
{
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
}

// SDL_VIDEODRIVER as SDL 2 reads it: without regard to case, and an empty one as none. SDL 3, which
// runs SDL 2 programs on some systems, reads it exactly; the game hands SDL the driver list in the
// form every SDL reads alike, as a hint that outranks the environment. Returns whether one is named.
static bool video_driver_named()
{
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (wanted == nullptr || *wanted == '\0') {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, nullptr, SDL_HINT_OVERRIDE);
        return false;
    }
    char lower[256];
    SDL_strlcpy(lower, wanted, sizeof lower);
    SDL_strlwr(lower);
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, lower, SDL_HINT_OVERRIDE);
    return true;
}

// Starts SDL's video. Where no driver is named and no display opens, SDL 2 quietly falls back to
// drawing off screen, where nobody could ever see or play the game, and SDL 3 fails saying only that
// it found no video device: either way the game stops there and names the displays of the
// environment that failed. A driver named in SDL_VIDEODRIVER is SDL's choice alone, and so is its text.
static bool start_video()
{
    const bool named = video_driver_named();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (!named && SDL_strcmp(SDL_GetError(), "No available video device") == 0) {
            tell_no_display();
        }
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!named && driver != nullptr && SDL_strcmp(driver, "offscreen") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        tell_no_display();
        return false;
    }
    return true;
}

int init_sdl(SDL_Window** window, SDL_Renderer** renderer, int width, int height)
{
    // SIGINT and SIGTERM end the game as they end any program, not as a close request it drops.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!start_video() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "Erreur initialisation de la SDL : %s", SDL_GetError());
        return -1;
    }
    // When only the renderer cannot be made, SDL 2 leaves the window made: start_failure_cause tells
    // the two apart.
    if (SDL_CreateWindowAndRenderer(width, height, SDL_WINDOW_SHOWN, window, renderer) != 0) {
        std::fprintf(stderr, "Erreur lors de la creation de l'image et du renderer : %s", SDL_GetError());
        return -1;
    }
    return 0;
}

// The part of the start that init_sdl left stopped or unmade is the one that failed.
const char* start_failure_cause(const SDL_Window* window, const SDL_Renderer* renderer)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return "impossible d'ouvrir sa fenetre (pas d'affichage ?)";
    }
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        return "impossible d'ouvrir le son";
    }
    if (window == nullptr) {
        return "impossible d'ouvrir sa fenetre";
    }
    return renderer == nullptr ? "aucun rendu ne dessine sur cet affichage" : "";
}

// The reference programs of the test of the screens' pixels (tests/e2e/same_screens_test.py) are
// built with CAR_GAME_PLAIN_UPLOAD: every surface is handed to SDL_CreateTextureFromSurface as it
// comes and every image is blended, SDL's own way of making textures, which the game's pictures
// must match pixel for pixel.
#if defined(CAR_GAME_PLAIN_UPLOAD)
constexpr bool PLAIN_UPLOAD = true;
#else
constexpr bool PLAIN_UPLOAD = false;
#endif

// A BMP file as a surface; null on failure, with why in SDL's error text: SDL's own reason where it
// gives one (a file that does not open is named by it), else the game's.
static SDL_Surface* load_bmp(const char* path)
{
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    SDL_ClearError();
    SDL_Surface* surface = SDL_LoadBMP_RW(file, 1);
    if (surface == nullptr && *SDL_GetError() == '\0') {
        SDL_SetError("%s n'est pas une image BMP lisible", path);
    }
    return surface;
}

SDL_Texture* charger_image(const char* nomfichier, SDL_Renderer* renderer)
{
    SDL_Surface* surface = load_bmp(nomfichier);
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    return texture;
}

// Whether every pixel of the keyed image comes out opaque, none of the key colour nor of an alpha of
// the file's own: looked for in the same copy with an alpha channel that SDL makes of the image for
// its texture, where the key's pixels have alpha 0.
static bool every_pixel_opaque(SDL_Surface* keyed)
{
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(keyed, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb == nullptr || SDL_LockSurface(argb) != 0) {
        SDL_FreeSurface(argb);
        return false;
    }
    bool opaque = true;
    for (int y = 0; y < argb->h && opaque; ++y) {
        const Uint32* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w && opaque; ++x) {
            opaque = (row[x] & argb->format->Amask) == argb->format->Amask;
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return opaque;
}

SDL_Texture* charger_image_transparente(const char* path, SDL_Renderer* renderer)
{
    SDL_Surface* surface = load_bmp(path);
    if (surface == nullptr) {
        std::fprintf(stderr, "Erreur pendant chargement image BMP: %s", SDL_GetError());
        return nullptr;
    }
    SDL_SetColorKey(surface, SDL_TRUE, SDL_MapRGB(surface->format, 255, 0, 255));
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    // The key makes SDL blend the texture; an image with no pixel to let through (the road, the menu,
    // the buttons, the finish line) draws the same pixels copied as they are, which costs the
    // renderer less in every frame.
    if (!PLAIN_UPLOAD && texture != nullptr && every_pixel_opaque(surface)) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    }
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

// The first printable ASCII character the font draws as nothing, or 0 when it draws them all: a font
// file cut short still opens, and then draws every letter it has lost as an empty picture.
static char first_blank_character(TTF_Font* font)
{
    for (char c = '!'; c <= '~'; ++c) {
        SDL_Surface* glyph = TTF_RenderGlyph_Solid(font, static_cast<Uint16>(c), SDL_Color{255, 255, 255, 255});
        bool inked = false;
        if (glyph != nullptr && SDL_LockSurface(glyph) == 0) {
            // A solid glyph is 8 bits a pixel, 0 where there is no ink.
            const Uint8* pixels = static_cast<const Uint8*>(glyph->pixels);
            for (int y = 0; y < glyph->h && !inked; ++y) {
                for (int x = 0; x < glyph->w && !inked; ++x) {
                    inked = pixels[y * glyph->pitch + x] != 0;
                }
            }
            SDL_UnlockSurface(glyph);
        }
        SDL_FreeSurface(glyph);
        if (!inked) {
            return c;
        }
    }
    return 0;
}

TTF_Font* load_font(const char* path, int font_size)
{
    TTF_Font* font = TTF_OpenFont(path, font_size);
    if (font == nullptr) {
        std::fprintf(stderr, "Erreur pendant chargement font: %s\n", TTF_GetError());
        return nullptr;
    }
    // A font that opens but cannot draw is told once here, rather than leaving every text missing.
    const char blank = first_blank_character(font);
    if (blank != 0) {
        std::fprintf(stderr, "Erreur pendant chargement font: %s ne dessine pas le caractere '%c'\n", path, blank);
        TTF_CloseFont(font);
        return nullptr;
    }
    return font;
}

// The pixel format a text's texture is made in. A renderer that draws through the graphics driver
// (OpenGL) is given SDL_PIXELFORMAT_RGBA32, whose bytes lie R, G, B, A in memory as the driver keeps
// its textures, where the renderer takes it: the first format the renderer lists, the one SDL picks
// by itself, is ARGB8888 there, which Mesa turns into its own order pixel by pixel on every upload.
// Elsewhere (the software renderer, whose textures are surfaces blitted into the window's) it is the
// first format with alpha that the renderer lists: SDL's own choice.
static Uint32 text_format(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return SDL_PIXELFORMAT_UNKNOWN;
    }
    const bool accelerated = (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    Uint32 first_with_alpha = SDL_PIXELFORMAT_UNKNOWN;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
        const Uint32 format = info.texture_formats[i];
        if (accelerated && format == SDL_PIXELFORMAT_RGBA32) {
            return format;
        }
        if (first_with_alpha == SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_FOURCC(format) &&
            SDL_ISPIXELFORMAT_ALPHA(format)) {
            first_with_alpha = format;
        }
    }
    return first_with_alpha;
}

// The texture of a rendered text, blended over the frame: its surface, 8 bits a pixel with the key
// on its background, is converted once into the renderer's format, the key's pixels with alpha 0,
// and handed to the renderer as it is. Null when any step fails.
static SDL_Texture* text_texture(SDL_Renderer* renderer, SDL_Surface* surface)
{
    const Uint32 format = PLAIN_UPLOAD ? Uint32{SDL_PIXELFORMAT_UNKNOWN} : text_format(renderer);
    if (format == SDL_PIXELFORMAT_UNKNOWN) {
        return SDL_CreateTextureFromSurface(renderer, surface);
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, format, 0);
    if (converted == nullptr) {
        return nullptr;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, converted->w, converted->h);
    if (texture != nullptr && (SDL_UpdateTexture(texture, nullptr, converted->pixels, converted->pitch) != 0 ||
                               SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND) != 0)) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    SDL_FreeSurface(converted);
    return texture;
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
    SDL_Texture* texture = text_texture(renderer, surface);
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
