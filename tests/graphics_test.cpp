// The two screens drawn into a headless frame: where a sprite's image lands, what the drawing
// distance leaves out, what covers what, "GAME OVER", the race timer, the menu, and the loading and
// release of the images and the font.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "constants.h"
#include "fonctions_SDL.h"
#include "graphics.h"
#include "param_names.h"
#include "sdl_allocations.h"
#include "sdl_fixture.h"
#include "world_fixture.h"

namespace {

// The size of the window as the game draws it; comparing over it also catches pixels drawn where
// nothing belongs.
constexpr SDL_Rect WHOLE_FRAME = {0, 0, 840, 650};
// The rectangles the two overlays are drawn into: the tests draw their reference text in them and
// limit their pixel counts to them.
constexpr SDL_Rect GAME_OVER_AREA = {20, 162, 800, 200};
constexpr SDL_Rect TIMER_AREA = {0, 0, 200, 100};

// The colours differ from one another, so counting the pixels of one colour measures how much of
// one kind of object is left uncovered.
constexpr SDL_Color C_ROAD = {90, 90, 90, 0};
constexpr SDL_Color C_BARRAGE = {200, 120, 40, 0};
constexpr SDL_Color C_ENEMY = {30, 60, 200, 0};
constexpr SDL_Color C_MAIN = {20, 180, 60, 0};
constexpr SDL_Color C_BULLET = {250, 250, 120, 0};
constexpr SDL_Color C_FINISH = {140, 20, 160, 0};

// A play-state world with empty lists, the main car as set up, no textures and no font.
class Screens : public sdl_test {
protected:
    canvas c;
    // Declared before w, which is bound to the world inside it; members are initialised in this
    // order.
    test_world tw;
    world_t& w = tw.w;
    // Zeroed, so an image or font that a test does not set is missing to the game, and the test
    // sees just the objects it supplies.
    resources_t res{};
    // Owned by the fixture and released in TearDown. A font that clean_textures is to release must
    // not be stored here, or it would be released twice.
    TTF_Font* font = nullptr;

    void SetUp() override
    {
        sdl_test::SetUp();
        w.stop_menu = true;
    }
    void TearDown() override
    {
        // Stays null in tests that did not ask for the font, so clean_font has to accept null.
        clean_font(font);
        sdl_test::TearDown();
    }
    TTF_Font* game_font()
    {
        // Loaded on the first request and kept for later ones. If the load fails, the expectation
        // below reports it and null is returned, so the test carries on without a font.
        if (font == nullptr) {
            font = load_font(font_path().c_str(), 200);
        }
        EXPECT_NE(font, nullptr);
        return font;
    }
    void draw() { refresh_graphics(c.renderer, &w, &res); }
    // Puts the main car so that a point of the window lies dx, dy away from its centre.
    void car_at_offset(int x, int y, int dx, int dy)
    {
        // The car moves and the object stays, so the object remains on the view at any distance.
        // With x = 420 and dx = 1299 the car goes to x = -879.
        w.Main_car.position.x = x - dx;
        w.Main_car.position.y = y - dy;
    }
};

struct placement {
    const char* name;
    int x, y, w, h;    // the sprite
    int img_w, img_h;  // its image
    int left, top;     // where the image's top-left corner lands
};

void PrintTo(const placement& p, std::ostream* os)
{
    *os << "sprite (" << p.x << ", " << p.y << ") " << p.w << "x" << p.h << ", image " << p.img_w << "x"
        << p.img_h;
}

class ScreensApplySprite : public Screens, public testing::WithParamInterface<placement> {};

// The corner is the sprite's centre less half its size, in whole numbers, and the image keeps its
// own size from there. For the odd width, 420 - 45 / 2 = 398 and 487 - 100 / 2 = 437. A 60x30
// image on the 40x20 sprite at (100, 100) also starts at (80, 90) and hangs over on the right and
// below.
TEST_P(ScreensApplySprite, ImageKeepsItsSizeWithItsCornerAtTheBoxCorner)
{
    const placement p = GetParam();
    sprite_t s = make_sprite(p.x, p.y, p.w, p.h);
    apply_sprite(c.renderer, c.texture(p.img_w, p.img_h, C_MAIN), &s);
    SDL_Rect box;
    // box receives the bounds of the pixels found. A count equal to the image's area, within
    // bounds of the image's size, means a full rectangle with no gap and no scaling.
    EXPECT_EQ(c.count(C_MAIN, nullptr, &box), p.img_w * p.img_h);
    EXPECT_EQ(box.x, p.left);
    EXPECT_EQ(box.y, p.top);
    EXPECT_EQ(box.w, p.img_w);
    EXPECT_EQ(box.h, p.img_h);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreensApplySprite,
                         testing::Values(placement{"ImageOfTheBoxSize", 100, 100, 40, 20, 40, 20, 80, 90},
                                         placement{"ImageLargerThanTheBox", 100, 100, 40, 20, 60, 30, 80, 90},
                                         placement{"ImageSmallerThanTheBox", 100, 100, 40, 20, 10, 6, 80, 90},
                                         placement{"OddWidth", 420, 487, 45, 100, 45, 100, 398, 437}),
                         named_case());

// A hit car's sprite is 100 wide and 45 high while its image stays 45x100. The corner comes from
// the swapped sizes: 210 - 100 / 2 = 160 and 280 - 45 / 2 = 258.
TEST_F(Screens, HitEnemyCarIsDrawnUnturnedFromItsSwappedBox)
{
    res.enemy_car = c.texture(45, 100, C_ENEMY);
    sprite_t* enemy = append(&w.Enemy_car, make_sprite(210, 280, 100, 45, 7, 3, Enemy_car));
    // Set to show that it has no effect on the picture: a turned image would cover 100x45 pixels
    // instead of the 45x100 expected below.
    enemy->direction = 1;
    draw();
    SDL_Rect box;
    EXPECT_EQ(c.count(C_ENEMY, nullptr, &box), 45 * 100);
    EXPECT_EQ(box.x, 160);
    EXPECT_EQ(box.y, 258);
    EXPECT_EQ(box.w, 45);
    EXPECT_EQ(box.h, 100);
}

enum class kind { road, barrage, enemy };

void PrintTo(kind k, std::ostream* os)
{
    *os << (k == kind::road ? "road tile" : k == kind::barrage ? "roadblock" : "enemy car");
}

struct reach {
    int dx, dy;  // from the main car's centre to the object's
    bool drawn;
};

void PrintTo(const reach& r, std::ostream* os)
{
    *os << "(" << r.dx << ", " << r.dy << ") from the car";
}

class ScreensDrawingDistance : public Screens, public testing::WithParamInterface<std::tuple<kind, reach>> {};

// The kind and the offset, as in RoadTile_1300_0 or EnemyCar_Minus1200_Minus500.
std::string reach_case_name(const testing::TestParamInfo<std::tuple<kind, reach>>& info)
{
    const kind k = std::get<0>(info.param);
    const reach r = std::get<1>(info.param);
    // GoogleTest allows no minus sign in a test name, so -1200 becomes Minus1200.
    const auto number = [](int v) { return v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v); };
    const char* what = k == kind::road ? "RoadTile" : k == kind::barrage ? "Roadblock" : "EnemyCar";
    return std::string(what) + "_" + number(r.dx) + "_" + number(r.dy);
}

// The object sits at the middle of the view in all cases, so when it is absent the distance is the
// reason, not the window's edge.
TEST_P(ScreensDrawingDistance, OnlyObjectsNearerThan1300AreDrawn)
{
    const auto [k, r] = GetParam();
    // One texture serves whichever kind is tested. The other kinds have neither image nor list
    // element, so the colour can come from the tested object alone.
    SDL_Texture* t = c.texture(20, 20, C_ROAD);
    const sprite_t s = make_sprite(420, 325, 20, 20, 1, 1);
    switch (k) {
    case kind::road:
        res.road = t;
        append(&w.Road, s);
        break;
    case kind::barrage:
        res.barrage = t;
        append(&w.Barrage, s);
        break;
    case kind::enemy:
        res.enemy_car = t;
        append(&w.Enemy_car, s);
        break;
    }
    car_at_offset(420, 325, r.dx, r.dy);
    draw();
    // 400 is the whole 20x20 image: an object within reach is drawn in full.
    EXPECT_EQ(c.count(C_ROAD), r.drawn ? 400 : 0);
}

// The distance is measured in a straight line and the limit itself is out of reach: 500² + 1200² =
// 1690000 = 1300², not drawn, while 499² + 1200² = 1689001 is drawn. A check on dx and dy
// separately would wrongly draw the first, since both are below 1300. Negative offsets show that
// the sign does not matter.
INSTANTIATE_TEST_SUITE_P(
    Reach, ScreensDrawingDistance,
    testing::Combine(testing::Values(kind::road, kind::barrage, kind::enemy),
                     testing::Values(reach{1300, 0, false}, reach{1299, 0, true}, reach{0, -1300, false},
                                     reach{0, 1299, true}, reach{500, 1200, false}, reach{499, 1200, true},
                                     reach{-1200, -500, false}, reach{-1199, -500, true}, reach{0, 0, true})),
    reach_case_name);

TEST_F(Screens, HiddenRoadblocksAndDestroyedEnemiesAreNotDrawn)
{
    res.barrage = c.texture(10, 10, C_BARRAGE);
    res.enemy_car = c.texture(10, 10, C_ENEMY);
    // Both signs are tried because any value other than zero hides a roadblock. append returns the
    // stored element, so the flag is set on the sprite in the list.
    append(&w.Barrage, make_sprite(100, 100, 10, 10))->disappear = 1;
    append(&w.Barrage, make_sprite(300, 100, 10, 10))->disappear = -1;
    append(&w.Barrage, make_sprite(500, 100, 10, 10));
    // Zero is the boundary: an enemy with life 0 is still drawn, and one with a negative life is
    // not.
    const int lives[] = {4, 0, -1, -4};
    for (int i = 0; i < 4; ++i) {
        append(&w.Enemy_car, make_sprite(100 + 200 * i, 300, 10, 10, 7, lives[i], Enemy_car));
    }
    draw();
    const SDL_Rect shown_block{495, 95, 10, 10};
    // The count over the whole frame and the count inside the third block's box must both be 100,
    // so nothing of the hidden two shows elsewhere.
    EXPECT_EQ(c.count(C_BARRAGE), 100);
    EXPECT_EQ(c.count(C_BARRAGE, &shown_block), 100);
    for (int i = 0; i < 4; ++i) {
        const SDL_Rect at{95 + 200 * i, 295, 10, 10};
        EXPECT_EQ(c.count(C_ENEMY, &at), lives[i] >= 0 ? 100 : 0) << "life " << lives[i];
    }
}

TEST_F(Screens, BulletsAreDrawnAtAnyDistanceUpToTheirCount)
{
    res.bullet = c.texture(16, 16, C_BULLET);
    for (int i = 0; i < 3; ++i) {
        append(&w.bullet, make_sprite(100 + 100 * i, 100, 16, 16, 50, 1, Bullet));
    }
    // Far beyond the 1300 limit that applies to the other objects, so bullets drawn here are
    // exempt from it.
    w.Main_car.position = {100000, -100000};
    // Going down from 3 to 2 to 0 on the same canvas also shows that bullets of the previous frame
    // are wiped. With 5, more than the three in the list, drawing has to end with the list.
    for (const int nb : {3, 2, 0, 5}) {
        w.nb_bullets = nb;
        draw();
        for (int i = 0; i < 3; ++i) {
            const SDL_Rect at{92 + 100 * i, 92, 16, 16};
            EXPECT_EQ(c.count(C_BULLET, &at), i < nb ? 256 : 0) << "nb_bullets " << nb << ", bullet " << i;
        }
    }
}

TEST_F(Screens, LayersFromRoadUpToBullets)
{
    // In drawing order, lowest first; the index must match the k passed to at() below.
    const SDL_Color colours[] = {C_ROAD, C_BARRAGE, C_ENEMY, C_MAIN, C_BULLET};
    res.road = c.texture(40, 40, C_ROAD);
    res.barrage = c.texture(40, 40, C_BARRAGE);
    res.enemy_car = c.texture(40, 40, C_ENEMY);
    res.main_car = c.texture(40, 40, C_MAIN);
    res.bullet = c.texture(40, 40, C_BULLET);
    // Each layer is put 10 pixels right of and below the one it must cover.
    auto at = [](int k) { return make_sprite(200 + 10 * k, 200 + 10 * k, 40, 40, 1, 1); };
    append(&w.Road, at(0));
    append(&w.Barrage, at(1));
    append(&w.Enemy_car, at(2));
    w.Main_car = at(3);
    append(&w.bullet, at(4));
    w.nb_bullets = 1;
    draw();
    // Layer k has its corner at 180 + 10k, so the point tested is 5 pixels inside it and 5 short
    // of the layer above. For k = 2 the point is 205 and layer 3 starts at 210, while layers 0 and
    // 1 lie underneath and must be hidden.
    for (int k = 0; k < 5; ++k) {
        // Covered by layers k-3 to k only.
        EXPECT_TRUE(same_colour(c.pixel(185 + 10 * k, 185 + 10 * k), colours[k])) << "layer " << k;
    }
}

TEST_F(Screens, LaterListElementsCoverEarlierOnes)
{
    const SDL_Color left{10, 200, 200, 0};
    const SDL_Color right{200, 10, 10, 0};
    // Two halves of different colour tell which of two overlapping copies of the same image is on
    // top.
    SDL_Texture* t = c.two_tone_texture(20, 20, left, right);
    res.road = res.barrage = res.enemy_car = res.bullet = t;
    list_t* lists[] = {&w.Road, &w.Barrage, &w.Enemy_car, &w.bullet};
    for (int i = 0; i < 4; ++i) {
        // The second element's left half lies over the first element's right half.
        append(lists[i], make_sprite(100, 50 + 100 * i, 20, 20, 1, 1));
        append(lists[i], make_sprite(110, 50 + 100 * i, 20, 20, 1, 1));
    }
    w.nb_bullets = 2;
    draw();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(same_colour(c.pixel(95, 50 + 100 * i), left)) << "list " << i;
        // The deciding point. The first element spans x 90 to 109 and the second 100 to 119, so at
        // 105 the first has its right colour and the second its left. Reversed order would show
        // the right colour here.
        EXPECT_TRUE(same_colour(c.pixel(105, 50 + 100 * i), left)) << "list " << i;
        EXPECT_TRUE(same_colour(c.pixel(115, 50 + 100 * i), right)) << "list " << i;
    }
}

TEST_F(Screens, MissingImagesAndFontAreSkippedOverACleanFrame)
{
    res.main_car = c.texture(45, 100, C_MAIN);
    append(&w.Road, make_sprite(420, 325, 840, 650));
    append(&w.Barrage, make_sprite(420, 325, 210, 109));
    append(&w.Enemy_car, make_sprite(400, 400, 45, 100, 7, 4, Enemy_car));
    append(&w.bullet, make_sprite(300, 300, 16, 16, 50, 1, Bullet));
    w.nb_bullets = 1;
    // Life 0 calls for "GAME OVER", so the missing font is really put to the test.
    w.Main_car.life = 0;
#if EDITION == 3
    w.ligne_arivee.position = {420, 325};
#endif
    // The canvas starts white, so black pixels afterwards prove that the game cleared the frame
    // itself.
    c.fill(WHITE);
    draw();
    EXPECT_EQ(c.count(C_MAIN), 45 * 100);
    // All but the main car is black: 546000 - 4500 = 541500 pixels. The objects without an image
    // leave no trace.
    EXPECT_EQ(c.count(BLACK), 840 * 650 - 45 * 100);
}

// Draws the text alone, as the helper draws it, on a frame of its own.
void reference_text(canvas& ref, const char* text, SDL_Rect r, TTF_Font* font, SDL_Color colour)
{
    // Wipes the previous text, so one canvas can serve for several attempts in a row.
    clear_renderer(ref.renderer);
    apply_text(ref.renderer, r.x, r.y, r.w, r.h, text, font, colour);
    // SDL may hold drawing commands back in a batch; this carries them out before the pixels are
    // compared.
    SDL_RenderFlush(ref.renderer);
}

TEST_F(Screens, GameOverOnlyAtLifeExactlyZeroOverTheScene)
{
    res.font = game_font();
    res.main_car = c.texture(45, 100, C_MAIN);
    canvas ref;
    reference_text(ref, "GAME OVER", GAME_OVER_AREA, res.font, GAME_RED);
    // Guards the comparisons below: if the reference were empty, a game that drew no text would
    // match it.
    ASSERT_GT(ref.count(GAME_RED), 0);
    // Zero comes first, so the following frames also show that the text vanishes once the life is
    // no longer 0. A negative life shows no text either.
    for (const int life : {0, 1, -1, 10}) {
        w.Main_car.life = life;
        draw();
        EXPECT_EQ(c.count(C_MAIN), 45 * 100) << "life " << life;
        if (life == 0) {
            EXPECT_TRUE(c.same_pixels(ref, GAME_OVER_AREA));
            EXPECT_EQ(c.count(GAME_RED), ref.count(GAME_RED));
        } else {
            EXPECT_EQ(c.count(GAME_RED), 0) << "life " << life;
        }
    }
}

TEST_F(Screens, GameOverCoversTheBullets)
{
    res.font = game_font();
    // The bullet's image fills the frame, so text drawn before it would be hidden completely.
    res.bullet = c.texture(840, 650, C_BULLET);
    append(&w.bullet, make_sprite(420, 325, 840, 650, 50, 1, Bullet));
    w.nb_bullets = 1;
    w.Main_car.life = 0;
    draw();
    canvas ref;
    reference_text(ref, "GAME OVER", GAME_OVER_AREA, res.font, GAME_RED);
    const int red = ref.count(GAME_RED);
    EXPECT_EQ(c.count(GAME_RED, &GAME_OVER_AREA), red);
    // Within the area each pixel is either text red or bullet, so the text has no background box
    // and no blended edges.
    EXPECT_EQ(c.count(C_BULLET, &GAME_OVER_AREA), GAME_OVER_AREA.w * GAME_OVER_AREA.h - red);
}

#if EDITION == 3
TEST_F(Screens, FinishLineCoversEverythingButTheTimer)
{
    res.font = game_font();
    res.main_car = c.texture(45, 100, C_MAIN);
    res.bullet = c.texture(16, 16, C_BULLET);
    res.finish_line = c.texture(840, 650, C_FINISH);
    append(&w.bullet, make_sprite(420, 325, 16, 16, 50, 1, Bullet));
    w.nb_bullets = 1;
    // The game-over text is due in this frame too, and must end up under the finish line.
    w.Main_car.life = 0;
    // Far beyond the drawing distance: the finish line is drawn all the same.
    w.ligne_arivee = make_sprite(420, 325, 840, 650, 1, 1, Finish_line);
    w.Main_car.position = {420, 325 + 5000};
    draw();
    // Measured first, because the timer's ink is the one thing allowed to interrupt the finish
    // line. The total orange count below then shows that none lies outside the timer's area.
    const int timer_ink = c.count(GAME_ORANGE, &TIMER_AREA);
    EXPECT_GT(timer_ink, 0);
    EXPECT_EQ(c.count(GAME_ORANGE), timer_ink);
    EXPECT_EQ(c.count(C_FINISH), 840 * 650 - timer_ink);
}
#endif

// In the race the frame of an empty world shows the seconds since SDL started, and nothing else;
// edition 2 has no timer. The tick count read just before and just after the frame bounds the
// text it can show. Each case first sleeps until its tick at the earliest, so that the text shows
// a few thousandths, or whole seconds with thousandths padded by zeros.
class ScreensTimer : public Screens, public testing::WithParamInterface<Uint32> {};

TEST_P(ScreensTimer, ShowsTheSecondsSinceSdlStartedWithThreeDecimals)
{
    res.font = game_font();
#if EDITION == 3
    canvas ref;
    // Starting SDL again restarts its tick count.
    SDL_Quit();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    const Uint32 target = GetParam();
    // Sleeps for the time still missing and checks the clock again, as a sleep may end early. The
    // cap on the rounds keeps the test from hanging.
    for (int nap = 0; nap < 100; ++nap) {
        const Uint32 now = SDL_GetTicks();
        if (now >= target) {
            break;
        }
        SDL_Delay(target - now);
    }
    const Uint32 before = SDL_GetTicks();
    draw();
    const Uint32 after = SDL_GetTicks();
    bool matched = false;
    std::string shown;
    // The game reads the clock somewhere between the two readings, so each tick of that span is
    // tried until one matches. Tick 2040 gives "Temps : 2.040" and tick 5 gives "Temps : 0.005";
    // without the padding they would read 2.40 and 0.5.
    for (Uint32 t = before; t <= after && !matched; ++t) {
        char text[32];
        std::snprintf(text, sizeof text, "Temps : %u.%03u", t / 1000, t % 1000);
        reference_text(ref, text, TIMER_AREA, res.font, GAME_ORANGE);
        // Compared over the whole frame, so anything drawn besides the timer fails the match too.
        matched = c.same_pixels(ref, WHOLE_FRAME);
        shown = text;
    }
    EXPECT_TRUE(matched) << "ticks " << before << " to " << after << ", last tried \"" << shown << "\"";
#else
    draw();
    // The font is present, so the black frame shows that no timer is drawn, not that its font was
    // missing.
    EXPECT_EQ(c.count(BLACK), 840 * 650);
#endif
}

INSTANTIATE_TEST_SUITE_P(Ticks, ScreensTimer, testing::Values(5u, 2040u),
                         [](const testing::TestParamInfo<Uint32>& info) {
                             return "From" + std::to_string(info.param) + "ms";
                         });

// The menu as the world sets it up, with a plain picture for the background and each button.
class MenuScreen : public Screens {
protected:
    static constexpr SDL_Color C_MENU = {60, 30, 90, 0};
    static constexpr SDL_Color C_NEW = {0, 120, 0, 0};
    static constexpr SDL_Color C_SETTINGS = {0, 0, 120, 0};
    static constexpr SDL_Color C_EXIT = {120, 0, 0, 0};

    struct line {
        const char* text;
        SDL_Rect rect;
        SDL_Color colour;
    };
    // The order counts: a test below picks the pale blue line by its index 5, and the reference is
    // drawn in this order, which matters where rectangles meet. 'NEW GAME' reaches down to y 466
    // and the next line starts at 460.
    const std::vector<line> lines = {
        {"New Game", {60, 50, 180, 90}, GAME_ORANGE},
        {"Settings", {310, 50, 180, 90}, GAME_ORANGE},
        {"Exit", {560, 50, 180, 90}, GAME_ORANGE},
        {"Bienvenue", {230, 200, 400, 56}, GAME_ORANGE},
        {"Appuyer sur ", {220, 340, 400, 56}, GAME_ORANGE},
        {"'NEW GAME'", {220, 410, 400, 56}, GAME_PALE_BLUE},
        {"pour commencer", {220, 460, 400, 56}, GAME_ORANGE},
        {"BELKOR GRANVILO", {40, 600, 200, 42}, GAME_YELLOW},
        {"ORN TESSU GRANVILO", {590, 600, 200, 42}, GAME_YELLOW},
    };

    void SetUp() override
    {
        Screens::SetUp();
        // Must follow the base SetUp, which puts the world into play.
        w.stop_menu = false;
    }
    // Called by the tests that want images and not by SetUp, so that the texts can also be checked
    // on a bare frame.
    void give_pictures()
    {
        res.menu = c.texture(840, 650, C_MENU);
        res.new_game_button = c.texture(200, 100, C_NEW);
        res.settings_button = c.texture(200, 100, C_SETTINGS);
        res.exit_button = c.texture(200, 100, C_EXIT);
    }
    void draw_menu() { refresh_menu(c.renderer, &w, &res); }
};

TEST_F(MenuScreen, ButtonsOverTheBackgroundAndTextsOverTheButtons)
{
    give_pictures();
    res.font = game_font();
    draw_menu();
    EXPECT_TRUE(same_colour(c.pixel(10, 10), C_MENU));
    EXPECT_TRUE(same_colour(c.pixel(420, 300), C_MENU));
    // The three button points lie beside or below the text rectangles, so they show the image and
    // not ink: (52, 52) is left of the text that starts at x 60, and (302, 147) is below the one
    // that ends at y 140.
    EXPECT_TRUE(same_colour(c.pixel(52, 52), C_NEW));
    EXPECT_TRUE(same_colour(c.pixel(302, 147), C_SETTINGS));
    EXPECT_TRUE(same_colour(c.pixel(747, 52), C_EXIT));
    for (const line& l : lines) {
        // A rough check that text is there on top of the button or background: a twentieth of the
        // rectangle, 810 pixels for "New Game". The exact shapes are left to the next test.
        EXPECT_GT(c.count(l.colour, &l.rect), l.rect.w * l.rect.h / 20) << l.text;
    }
    EXPECT_EQ(c.count(GAME_PALE_BLUE), c.count(GAME_PALE_BLUE, &lines[5].rect));
}

TEST_F(MenuScreen, NineTextsExactlyAsWritten)
{
    res.font = game_font();
    // White beforehand, so the match with a fresh canvas also requires the menu to clear the
    // frame.
    c.fill(WHITE);
    draw_menu();
    canvas ref;
    for (const line& l : lines) {
        apply_text(ref.renderer, l.rect.x, l.rect.y, l.rect.w, l.rect.h, l.text, res.font, l.colour);
    }
    // Without images the texts are all there is, so an extra, missing or misplaced text breaks the
    // match.
    EXPECT_TRUE(c.same_pixels(ref, WHOLE_FRAME));
}

TEST_F(MenuScreen, WithoutFontOnlyThePicturesAreDrawn)
{
    give_pictures();
    draw_menu();
    EXPECT_EQ(c.count(C_NEW), 200 * 100);
    EXPECT_EQ(c.count(C_SETTINGS), 200 * 100);
    EXPECT_EQ(c.count(C_EXIT), 200 * 100);
    // The buttons do not overlap, so the background keeps 546000 - 60000 = 486000 pixels; any text
    // would lower one of these counts.
    EXPECT_EQ(c.count(C_MENU), 840 * 650 - 3 * 200 * 100);
}

// Enters a directory for the length of a scope and goes back at its end, even when a failed
// assertion leaves the test early. init_textures takes no path and looks for its files from the
// working directory, which belongs to the whole process.
struct working_dir {
    std::string saved;
    explicit working_dir(const std::string& dir)
    {
        char buf[4096];
        saved = getcwd(buf, sizeof buf) != nullptr ? buf : ".";
        // An ASSERT macro cannot be used in a constructor, so a failed change is reported and the
        // test goes on.
        EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
    }
    ~working_dir() { EXPECT_EQ(chdir(saved.c_str()), 0); }
};

// SDL's blocks outstanding (tests/sdl_allocations.h); textures and fonts are made with them.
class Assets : public Screens {
protected:
    void SetUp() override
    {
        Screens::SetUp();
        // Whatever SDL keeps after the first textures, font and images it makes is not the game's to
        // release (SDL 3 keeps the pixel formats it has met until it stops): one load and release of
        // everything, counted, leaves that behind.
        sdl_allocations();
        SDL_DestroyTexture(c.texture(4, 4, C_MAIN));
        working_dir in_run(run_dir());
        init_textures(c.renderer, &res, &w);
        clean_textures(&res);
        // clean_textures is not relied on to empty the fields; leftover pointers would be released
        // again by the next call.
        res = resources_t{};
    }
};

TEST_F(Assets, CleanTexturesReleasesEveryTextureAndTheFont)
{
    const int baseline = sdl_allocations();
    // Pointers to the fields let the loops below fill all of them, or every second one, without
    // naming them again.
    std::vector<SDL_Texture**> fields = {&res.main_car,    &res.enemy_car,       &res.barrage,
                                         &res.road,        &res.bullet,          &res.menu,
                                         &res.exit_button, &res.new_game_button, &res.settings_button};
#if EDITION == 3
    fields.push_back(&res.finish_line);
#endif
    for (SDL_Texture** f : fields) {
        *f = c.texture(8, 8, C_MAIN);
    }
    // Loaded directly and not through game_font(), because clean_textures releases this one and
    // TearDown would release the fixture's copy a second time.
    res.font = load_font(font_path().c_str(), 200);
    ASSERT_NE(res.font, nullptr);
    // Shows that the counter notices textures and fonts; otherwise the return to the baseline
    // would prove nothing.
    ASSERT_GT(sdl_allocations(), baseline);
    clean_textures(&res);
    EXPECT_EQ(sdl_allocations(), baseline);

    // Every other field missing, the font too.
    res = resources_t{};
    // Fills indices 0, 2, 4, 6 and 8, so null fields lie between set ones: a release that stopped
    // at the first null would leave blocks outstanding.
    for (size_t i = 0; i < std::size(fields); i += 2) {
        *fields[i] = c.texture(8, 8, C_MAIN);
    }
    clean_textures(&res);
    EXPECT_EQ(sdl_allocations(), baseline);

    res = resources_t{};
    // With everything missing there is nothing to release, and the call must cope with that as
    // well.
    clean_textures(&res);
    EXPECT_EQ(sdl_allocations(), baseline);
}

TEST_F(Assets, InitTexturesLoadsEveryFileAndCleanTexturesGivesItAllBack)
{
    working_dir in_run(run_dir());
    // Taken after SetUp's trial load, so what SDL keeps for itself is already in the number.
    const int baseline = sdl_allocations();
    testing::internal::CaptureStderr();
    init_textures(c.renderer, &res, &w);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(res.font, nullptr);
    EXPECT_NE(res.main_car, nullptr);
    EXPECT_NE(res.enemy_car, nullptr);
    EXPECT_NE(res.barrage, nullptr);
    EXPECT_NE(res.road, nullptr);
    EXPECT_NE(res.bullet, nullptr);
    EXPECT_NE(res.menu, nullptr);
    EXPECT_NE(res.exit_button, nullptr);
    EXPECT_NE(res.new_game_button, nullptr);
    EXPECT_NE(res.settings_button, nullptr);
    // The buttons must have textures of their own: a shared one would be released once for each
    // field that holds it.
    EXPECT_NE(res.new_game_button, res.settings_button);
    EXPECT_NE(res.new_game_button, res.exit_button);
#if EDITION == 3
    EXPECT_NE(res.finish_line, nullptr);
#endif
    clean_textures(&res);
    EXPECT_EQ(sdl_allocations(), baseline);
}

TEST_F(Assets, WithoutAssetFilesEveryLoadSaysSoAndLeavesItsFieldEmpty)
{
    std::string tmpl = testing::TempDir() + "car_game_empty_XXXXXX";
    // mkdtemp writes the name it chose over the XXXXXX in the string itself, so tmpl holds the
    // real path from here on.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    {
        // The inner block ends before the directory is removed, so the process is back in its old
        // directory by then.
        working_dir in_empty(tmpl);
        testing::internal::CaptureStderr();
        init_textures(c.renderer, &res, &w);
        const std::string err = testing::internal::GetCapturedStderr();

        const std::string font_line = "Erreur pendant chargement font: ";
        // The font is tried before the images, and its failure does not stop them from being
        // tried.
        ASSERT_EQ(err.rfind(font_line, 0), 0u) << err;
        // The font's message ends with a newline and the image messages have none, so the first
        // newline divides the two.
        const size_t end = err.find('\n');
        ASSERT_NE(end, std::string::npos);
        const std::string images = err.substr(end + 1);
        EXPECT_EQ(images.find('\n'), std::string::npos) << "image messages run on one line";
        const std::string image_msg = "Erreur pendant chargement image BMP: ";
        EXPECT_EQ(images.rfind(image_msg, 0), 0u) << images;
        int messages = 0;
        for (size_t at = images.find(image_msg); at != std::string::npos; at = images.find(image_msg, at + 1)) {
            ++messages;
        }
        // One message for each image field: nine, and the finish line as a tenth in edition 3. A
        // load that gave up after the first failure would give fewer.
        EXPECT_EQ(messages, EDITION == 3 ? 10 : 9);
        EXPECT_EQ(res.font, nullptr);
        EXPECT_EQ(res.main_car, nullptr);
        EXPECT_EQ(res.menu, nullptr);
        EXPECT_EQ(res.exit_button, nullptr);
#if EDITION == 3
        EXPECT_EQ(res.finish_line, nullptr);
#endif
        // Cleaning up after a load in which everything failed has to work too.
        clean_textures(&res);
    }
    // rmdir removes an empty directory only, which this still is, since the test puts nothing into
    // it.
    rmdir(tmpl.c_str());
}

}  // namespace
