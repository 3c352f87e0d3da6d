// Headless drawing for the helper, screen and event tests: SDL started on the dummy video driver,
// a software renderer drawing into an 840 x 650 surface whose pixels are read back, plain-coloured
// textures of known sizes, and the game's own font.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

inline bool same_colour(SDL_Color a, SDL_Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Where the build put the programs beside IMG/ and font/.
inline std::string run_dir()
{
    return CAR_GAME_RUN_DIR;
}

inline std::string font_path()
{
    return run_dir() + "/font/arial.ttf";
}

// A frame the game draws into, as the window would show it.
struct canvas {
    SDL_Surface* surface;
    SDL_Renderer* renderer;

    explicit canvas(int w = 840, int h = 650)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888)),
          renderer(SDL_CreateSoftwareRenderer(surface))
    {
    }
    ~canvas()
    {
        SDL_DestroyRenderer(renderer);  // also destroys every texture made on it
        SDL_FreeSurface(surface);
    }
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;

    // Fills the frame with a colour the game never clears to, to see what a draw changes.
    void fill(SDL_Color c) { SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, c.r, c.g, c.b)); }

    // Draws whatever the renderer still holds back, then reads one pixel.
    SDL_Color pixel(int x, int y)
    {
        SDL_RenderFlush(renderer);
        return raw_pixel(x, y);
    }

    SDL_Color raw_pixel(int x, int y) const
    {
        const Uint32 p = static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
        SDL_Color c{0, 0, 0, 255};
        SDL_GetRGB(p, surface->format, &c.r, &c.g, &c.b);
        return c;
    }

    // How many pixels of colour c lie inside r (the whole frame when r is null), and their bounding box.
    int count(SDL_Color c, const SDL_Rect* r = nullptr, SDL_Rect* box = nullptr)
    {
        SDL_RenderFlush(renderer);
        const SDL_Rect all{0, 0, surface->w, surface->h};
        const SDL_Rect in = r != nullptr ? *r : all;
        int n = 0;
        int x0 = in.x + in.w, y0 = in.y + in.h, x1 = -1, y1 = -1;
        for (int y = in.y; y < in.y + in.h; ++y) {
            for (int x = in.x; x < in.x + in.w; ++x) {
                if (same_colour(raw_pixel(x, y), c)) {
                    ++n;
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
            }
        }
        if (box != nullptr) {
            *box = n > 0 ? SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1} : SDL_Rect{0, 0, 0, 0};
        }
        return n;
    }

    // Whether both frames hold the same pixels inside r.
    bool same_pixels(canvas& other, SDL_Rect r)
    {
        SDL_RenderFlush(renderer);
        SDL_RenderFlush(other.renderer);
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                if (!same_colour(raw_pixel(x, y), other.raw_pixel(x, y))) {
                    return false;
                }
            }
        }
        return true;
    }

    // A texture of w x h pixels, all of colour c; the canvas releases it.
    SDL_Texture* texture(int w, int h, SDL_Color c)
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, c.r, c.g, c.b));
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        return t;
    }

    // A texture of w x h pixels whose left half has colour left and right half colour right.
    SDL_Texture* two_tone_texture(int w, int h, SDL_Color left, SDL_Color right)
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, right.r, right.g, right.b));
        const SDL_Rect half{0, 0, w / 2, h};
        SDL_FillRect(s, &half, SDL_MapRGB(s->format, left.r, left.g, left.b));
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        return t;
    }
};

// SDL started with video on the dummy driver and the font engine, for the length of one test.
class sdl_test : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        TTF_Quit();
        SDL_Quit();
    }
};

constexpr SDL_Color BLACK = {0, 0, 0, 0};
constexpr SDL_Color WHITE = {255, 255, 255, 0};
constexpr SDL_Color GAME_ORANGE = {243, 89, 0, 0};
constexpr SDL_Color GAME_PALE_BLUE = {240, 248, 255, 0};
constexpr SDL_Color GAME_YELLOW = {253, 217, 13, 0};
constexpr SDL_Color GAME_RED = {255, 50, 50, 0};
