// Bullets at the edges of the view: the game screen leaves out the copies of bullets that lie wholly
// off the view, and must never leave out one that SDL_RenderCopy would have drawn some pixel of.
// Each case is one bullet just inside or just outside an edge, drawn by the game screen and, beside
// it, by SDL_RenderCopy itself at the place apply_sprite gives it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "constants.h"
#include "graphics.h"
#include "param_names.h"
#include "sdl_fixture.h"
#include "world_fixture.h"

namespace {

constexpr SDL_Color C_BULLET = {250, 250, 120, 0};
constexpr SDL_Rect VIEW = {0, 0, 840, 650};

struct bullet_case {
    const char* name;
    int x, y;          // the bullet's centre; its sprite is 16 x 16, so its image's corner is 8 up and left
    int img_w, img_h;  // the bullet image's own size
    bool visible;      // whether any pixel of the image lies on the view
};

void PrintTo(const bullet_case& c, std::ostream* os)
{
    *os << c.name << " (" << c.x << ", " << c.y << ") image " << c.img_w << "x" << c.img_h;
}

const bullet_case BULLET_CASES[] = {
    {"LeftOutside", -8, 325, 16, 16, false},
    {"LeftInside", -7, 325, 16, 16, true},
    {"RightOutside", 848, 325, 16, 16, false},
    {"RightInside", 847, 325, 16, 16, true},
    {"TopOutside", 420, -8, 16, 16, false},
    {"TopInside", 420, -7, 16, 16, true},
    {"BottomOutside", 420, 658, 16, 16, false},
    {"BottomInside", 420, 657, 16, 16, true},
    {"TopLeftCornerInside", -7, -7, 16, 16, true},
    {"TopLeftCornerOutsideLeft", -8, -7, 16, 16, false},
    {"TopLeftCornerOutsideTop", -7, -8, 16, 16, false},
    {"BottomRightCornerInside", 847, 657, 16, 16, true},
    {"BottomRightCornerOutside", 848, 658, 16, 16, false},
    // An image of another size than the sprite's: its own width and height count, from the corner
    // the sprite's half size places.
    {"WideImageLeftInside", -31, 325, 40, 4, true},
    {"WideImageLeftOutside", -32, 325, 40, 4, false},
    {"FlatImageTopInside", 420, 5, 40, 4, true},
    {"FlatImageTopOutside", 420, 4, 40, 4, false},
    {"ParkedAfterAHit", 100000, 100000, 16, 16, false},
    {"FarLeft", -100000, 325, 16, 16, false},
};

class ScreensBulletView : public sdl_test, public testing::WithParamInterface<bullet_case> {
protected:
    test_world tw;
    world_t& w = tw.w;
    resources_t res{};

    void SetUp() override
    {
        sdl_test::SetUp();
        w.stop_menu = true;
        append(&w.bullet, bullet_at(GetParam().x, GetParam().y, 0));
        w.nb_bullets = 1;
    }
};

TEST_P(ScreensBulletView, DrawsWhatSdlRenderCopyDrawsAndAsksForNoCopyOffTheView)
{
    const bullet_case b = GetParam();
    canvas game;
    res.bullet = game.texture(b.img_w, b.img_h, C_BULLET);
    refresh_graphics(game.renderer, &w, &res);

    canvas sdl;
    const SDL_Rect at{b.x - 8, b.y - 8, b.img_w, b.img_h};
    SDL_RenderCopy(sdl.renderer, sdl.texture(b.img_w, b.img_h, C_BULLET), nullptr, &at);

    const int drawn = sdl.count(C_BULLET);
    EXPECT_EQ(drawn > 0, b.visible) << drawn << " pixels by SDL_RenderCopy";
    EXPECT_EQ(game.count(C_BULLET), drawn);
    EXPECT_TRUE(game.same_pixels(sdl, VIEW));

    // SDL refuses a texture made on another renderer, with an error, whenever a copy of it is asked
    // for, on the view or off it: the error tells whether the game asked.
    canvas other;
    res.bullet = other.texture(b.img_w, b.img_h, C_BULLET);
    SDL_ClearError();
    refresh_graphics(game.renderer, &w, &res);
    const std::string error = SDL_GetError();
    EXPECT_EQ(!error.empty(), b.visible) << "SDL said: \"" << error << "\"";
}

INSTANTIATE_TEST_SUITE_P(Edges, ScreensBulletView, testing::ValuesIn(BULLET_CASES), named_case());

}  // namespace
