// A run directory of the tests' own, made when a test starts and removed when it ends: IMG/ holds
// one solid-colour BMP per image file the game reads, each of its own colour, and font/ the game's
// font when asked for. The test runs inside it, as the programs run in theirs.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sdl_fixture.h"

// One image file of the fixture: its name under IMG/, its colour, its size (the size of its sprite).
struct fixture_image {
    const char* file;
    SDL_Color colour;
    int w, h;
};

// No colour is black (the cleared frame), magenta (transparent) or another's.
inline const std::vector<fixture_image>& fixture_images()
{
    static const std::vector<fixture_image> images = {
        {"main_car.bmp", {20, 180, 60, 0}, 45, 100},  {"enemy_car.bmp", {30, 60, 200, 0}, 45, 100},
        {"barrage.bmp", {200, 120, 40, 0}, 210, 109}, {"road.bmp", {90, 90, 90, 0}, 840, 650},
        {"bullet.bmp", {250, 250, 120, 0}, 16, 16},   {"menu.bmp", {60, 30, 90, 0}, 840, 650},
        {"boutton.bmp", {0, 120, 120, 0}, 200, 100},  {"finish_line.bmp", {140, 20, 160, 0}, 840, 247},
    };
    return images;
}

inline const fixture_image& fixture_file(const std::string& file)
{
    for (const fixture_image& image : fixture_images()) {
        if (file == image.file) {
            return image;
        }
    }
    ADD_FAILURE() << "no fixture image " << file;
    return fixture_images().front();
}

// Makes the directory and works in it until it is destroyed; SDL need not be started.
struct fixture_run_dir {
    std::filesystem::path path;
    std::filesystem::path saved;

    explicit fixture_run_dir(bool with_font)
    {
        std::string tmpl = testing::TempDir() + "car_game_run_XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr) {
            ADD_FAILURE() << "cannot make " << tmpl;
            return;
        }
        path = tmpl;
        std::filesystem::create_directory(path / "IMG");
        for (const fixture_image& image : fixture_images()) {
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.w, image.h, 32, SDL_PIXELFORMAT_RGB888);
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, image.colour.r, image.colour.g, image.colour.b));
            const std::string file = (path / "IMG" / image.file).string();
            EXPECT_EQ(SDL_SaveBMP(s, file.c_str()), 0) << file << ": " << SDL_GetError();
            SDL_FreeSurface(s);
        }
        if (with_font) {
            std::filesystem::create_directory(path / "font");
            std::filesystem::create_symlink(font_path(), path / "font" / "arial.ttf");
        }
        saved = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
    ~fixture_run_dir()
    {
        if (path.empty()) {
            return;
        }
        std::filesystem::current_path(saved);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    fixture_run_dir(const fixture_run_dir&) = delete;
    fixture_run_dir& operator=(const fixture_run_dir&) = delete;
};
