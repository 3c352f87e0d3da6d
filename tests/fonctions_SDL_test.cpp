// The platform helpers: BMP images with magenta as the transparent colour, textures drawn at their
// own size, text stretched into its rectangle, the failure messages, and the release of everything.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fonctions_SDL.h"
#include "param_names.h"
#include "sdl_allocations.h"
#include "sdl_fixture.h"

namespace {

// While true, FreeType's start-up refuses (FT_Init_FreeType below).
bool freetype_refuses_to_start = false;

}  // namespace

// Stands in for FreeType's start-up in the test programs, which SDL_ttf calls from TTF_Init: it passes
// the call on to FreeType, unless a test has asked it to refuse with FreeType's "out of memory" (0x40).
extern "C" int FT_Init_FreeType(void** library)
{
    if (freetype_refuses_to_start) {
        return 0x40;
    }
    using start_t = int (*)(void**);
    static const start_t freetype_start = reinterpret_cast<start_t>(dlsym(RTLD_NEXT, "FT_Init_FreeType"));
    return freetype_start(library);
}

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

constexpr SDL_Color GREEN = {0, 200, 0, 0};

// A scratch directory for image files, removed with what it holds when the test ends.
struct temp_dir {
    std::string path;
    std::vector<std::string> files;

    temp_dir()
    {
        std::string tmpl = testing::TempDir() + "car_game_bmp_XXXXXX";
        path = mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
    }
    ~temp_dir()
    {
        for (const std::string& f : files) {
            unlink(f.c_str());
        }
        rmdir(path.c_str());
    }
    std::string file(const char* name)
    {
        files.push_back(path + "/" + name);
        return files.back();
    }
};

// Writes a one-row BMP of the given colours in the given pixel format and returns its path.
std::string write_bmp(temp_dir& dir, const char* name, Uint32 format, const std::vector<SDL_Color>& row)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(row.size()), 1, 32, format);
    for (size_t i = 0; i < row.size(); ++i) {
        const SDL_Rect px{static_cast<int>(i), 0, 1, 1};
        SDL_FillRect(s, &px, SDL_MapRGBA(s->format, row[i].r, row[i].g, row[i].b, 255));
    }
    const std::string path = dir.file(name);
    EXPECT_EQ(SDL_SaveBMP(s, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
    return path;
}

class Helpers : public sdl_test {};

struct bmp_case {
    const char* name;
    Uint32 format;  // RGB888 is written as a 24-bit BMP, ARGB8888 as a 32-bit one with alpha
};

void PrintTo(const bmp_case& p, std::ostream* os)
{
    *os << p.name;
}

class HelpersColourKey : public Helpers, public testing::WithParamInterface<bmp_case> {};

TEST_P(HelpersColourKey, OnlyExactMagentaIsTransparent)
{
    temp_dir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::vector<SDL_Color> row = {
        {255, 0, 255, 0}, {254, 0, 255, 0}, {255, 1, 255, 0}, {255, 0, 254, 0}, {10, 20, 30, 0}};
    const std::string path = write_bmp(dir, GetParam().name, GetParam().format, row);

    canvas c;
    c.fill(GREEN);
    SDL_Texture* keyed = charger_image_transparente(path.c_str(), c.renderer);
    SDL_Texture* plain = charger_image(path.c_str(), c.renderer);
    ASSERT_NE(keyed, nullptr);
    ASSERT_NE(plain, nullptr);
    apply_texture(keyed, c.renderer, 10, 20);
    apply_texture(plain, c.renderer, 10, 30);

    EXPECT_TRUE(same_colour(c.pixel(10, 20), GREEN));
    EXPECT_TRUE(same_colour(c.pixel(10, 30), row[0])) << "charger_image keeps magenta opaque";
    for (int i = 1; i < 5; ++i) {
        EXPECT_TRUE(same_colour(c.pixel(10 + i, 20), row[i])) << "pixel " << i;
        EXPECT_TRUE(same_colour(c.pixel(10 + i, 30), row[i])) << "pixel " << i;
    }
    clean_texture(keyed);
    clean_texture(plain);
}

INSTANTIATE_TEST_SUITE_P(Formats, HelpersColourKey,
                         testing::Values(bmp_case{"rgb24.bmp", SDL_PIXELFORMAT_RGB888},
                                         bmp_case{"argb32.bmp", SDL_PIXELFORMAT_ARGB8888}),
                         [](const testing::TestParamInfo<bmp_case>& info) {
                             return std::string(info.param.format == SDL_PIXELFORMAT_RGB888 ? "Bmp24" : "Bmp32");
                         });

// Only an image with a pixel to let through is blended over the frame: one of the key colour, or in a
// 32-bit file one whose own alpha is below opaque. Any other is copied as it is, which draws the same
// pixels (the row over green comes out exactly) at a lower cost in every frame.
struct blending_case {
    const char* name;
    Uint32 format;  // as in bmp_case
    std::vector<SDL_Color> row;
    SDL_BlendMode blend;
};

void PrintTo(const blending_case& p, std::ostream* os)
{
    *os << p.name;
}

class HelpersBlending : public Helpers, public testing::WithParamInterface<blending_case> {};

TEST_P(HelpersBlending, OnlyAnImageWithAPixelToLetThroughIsBlended)
{
    temp_dir dir;
    ASSERT_FALSE(dir.path.empty());
    const blending_case& p = GetParam();
    const std::string path = write_bmp(dir, "image.bmp", p.format, p.row);

    canvas c;
    c.fill(GREEN);
    SDL_Texture* texture = charger_image_transparente(path.c_str(), c.renderer);
    ASSERT_NE(texture, nullptr);
    SDL_BlendMode blend = SDL_BLENDMODE_INVALID;
    ASSERT_EQ(SDL_GetTextureBlendMode(texture, &blend), 0) << SDL_GetError();
    EXPECT_EQ(blend, p.blend);
    apply_texture(texture, c.renderer, 10, 20);
    for (size_t i = 0; i < p.row.size(); ++i) {
        const SDL_Color& want = p.row[i].r == 255 && p.row[i].g == 0 && p.row[i].b == 255 ? GREEN : p.row[i];
        EXPECT_TRUE(same_colour(c.pixel(10 + static_cast<int>(i), 20), want)) << "pixel " << i;
    }
    clean_texture(texture);
}

INSTANTIATE_TEST_SUITE_P(
    Images, HelpersBlending,
    testing::Values(
        blending_case{"Opaque24", SDL_PIXELFORMAT_RGB888, {{254, 0, 255, 0}, {10, 20, 30, 0}}, SDL_BLENDMODE_NONE},
        blending_case{
            "Opaque32", SDL_PIXELFORMAT_ARGB8888, {{254, 0, 255, 0}, {10, 20, 30, 0}}, SDL_BLENDMODE_NONE},
        blending_case{"Keyed24", SDL_PIXELFORMAT_RGB888, {{10, 20, 30, 0}, {255, 0, 255, 0}}, SDL_BLENDMODE_BLEND},
        blending_case{
            "Keyed32", SDL_PIXELFORMAT_ARGB8888, {{10, 20, 30, 0}, {255, 0, 255, 0}}, SDL_BLENDMODE_BLEND}),
    named_case());

// The game's own images: the cars, the roadblock and the bullet have pixels of the key around their
// shapes and are blended; the road, the menu, the buttons and the finish line have none.
struct game_image {
    const char* name;
    const char* file;
    SDL_BlendMode blend;
};

void PrintTo(const game_image& p, std::ostream* os)
{
    *os << p.name;
}

class HelpersGameImage : public Helpers, public testing::WithParamInterface<game_image> {};

TEST_P(HelpersGameImage, IsBlendedOnlyWhereItHasKeyPixels)
{
    canvas c;
    SDL_Texture* texture = charger_image_transparente((run_dir() + "/IMG/" + GetParam().file).c_str(), c.renderer);
    ASSERT_NE(texture, nullptr);
    SDL_BlendMode blend = SDL_BLENDMODE_INVALID;
    ASSERT_EQ(SDL_GetTextureBlendMode(texture, &blend), 0) << SDL_GetError();
    EXPECT_EQ(blend, GetParam().blend);
    clean_texture(texture);
}

INSTANTIATE_TEST_SUITE_P(Files, HelpersGameImage,
                         testing::Values(game_image{"MainCar", "main_car.bmp", SDL_BLENDMODE_BLEND},
                                         game_image{"EnemyCar", "enemy_car.bmp", SDL_BLENDMODE_BLEND},
                                         game_image{"Roadblock", "barrage.bmp", SDL_BLENDMODE_BLEND},
                                         game_image{"Bullet", "bullet.bmp", SDL_BLENDMODE_BLEND},
                                         game_image{"Road", "road.bmp", SDL_BLENDMODE_NONE},
                                         game_image{"Menu", "menu.bmp", SDL_BLENDMODE_NONE},
                                         game_image{"Button", "boutton.bmp", SDL_BLENDMODE_NONE},
                                         game_image{"FinishLine", "finish_line.bmp", SDL_BLENDMODE_NONE}),
                         named_case());

TEST_F(Helpers, ApplyTextureDrawsAtTheImageSizeWithItsCornerAtXY)
{
    canvas c;
    const SDL_Color blue{20, 40, 220, 0};
    apply_texture(c.texture(45, 100, blue), c.renderer, 30, 40);
    SDL_Rect box;
    EXPECT_EQ(c.count(blue, nullptr, &box), 45 * 100);
    EXPECT_EQ(box.x, 30);
    EXPECT_EQ(box.y, 40);
    EXPECT_EQ(box.w, 45);
    EXPECT_EQ(box.h, 100);
}

// Width of the first run of inked columns from the left of r: the first letter's width.
int first_letter_width(canvas& c, SDL_Color ink, SDL_Rect r)
{
    int start = -1;
    for (int x = r.x; x < r.x + r.w; ++x) {
        const SDL_Rect column{x, r.y, 1, r.h};
        const bool inked = c.count(ink, &column) > 0;
        if (inked && start < 0) {
            start = x;
        } else if (!inked && start >= 0) {
            return x - start;
        }
    }
    return start < 0 ? 0 : r.x + r.w - start;
}

TEST_F(Helpers, ApplyTextStretchesTheTextOverItsRectangleOpaqueInItsColour)
{
    TTF_Font* font = load_font(font_path().c_str(), 200);
    ASSERT_NE(font, nullptr);
    const SDL_Rect rect{560, 50, 180, 90};
    canvas c;
    apply_text(c.renderer, rect.x, rect.y, rect.w, rect.h, "Exit", font, GAME_ORANGE);

    // Solid text in a colour of alpha 0: every pixel is either the exact colour or untouched black.
    SDL_Rect box;
    const int ink = c.count(GAME_ORANGE, &rect, &box);
    EXPECT_GT(ink, rect.w * rect.h / 10);
    EXPECT_EQ(ink, c.count(GAME_ORANGE));
    EXPECT_EQ(ink + c.count(BLACK), 840 * 650);

    // The letters reach across the whole width and over most of the height (the font's own
    // ascent and descent leave the margins above and below).
    EXPECT_LE(box.x - rect.x, rect.w / 15);
    EXPECT_LE(rect.x + rect.w - (box.x + box.w), rect.w / 15);
    EXPECT_LE(box.y - rect.y, rect.h / 4);
    EXPECT_LE(rect.y + rect.h - (box.y + box.h), rect.h / 4);

    // A longer text in a rectangle of the same size is squeezed: its first letter is narrower.
    canvas longer;
    apply_text(longer.renderer, rect.x, rect.y, rect.w, rect.h, "Exit the game", font, GAME_ORANGE);
    SDL_Rect long_box;
    longer.count(GAME_ORANGE, &rect, &long_box);
    EXPECT_LE(long_box.x - rect.x, rect.w / 15);
    EXPECT_LE(rect.x + rect.w - (long_box.x + long_box.w), rect.w / 15);
    const int e_short = first_letter_width(c, GAME_ORANGE, rect);
    const int e_long = first_letter_width(longer, GAME_ORANGE, rect);
    EXPECT_GT(e_long, 0);
    EXPECT_LT(e_long * 2, e_short) << e_long << " vs " << e_short;
    clean_font(font);
}

TEST_F(Helpers, ApplyTextWithoutFontDrawsAndPrintsNothing)
{
    canvas c;
    c.fill(GREEN);
    CaptureStdout();
    CaptureStderr();
    apply_text(c.renderer, 0, 0, 840, 650, "Exit", nullptr, GAME_ORANGE);
    clean_texture(nullptr);
    clean_font(nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(c.count(GREEN), 840 * 650);
}

TEST_F(Helpers, LoadFontOfAMissingFilePrintsOneLineAndGivesNull)
{
    CaptureStderr();
    TTF_Font* font = load_font("no/such/font.ttf", 200);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(err, std::string("Erreur pendant chargement font: ") + SDL_GetError() + "\n");
}

// A BMP that fails to load: the message, with no line end, then why; that is SDL's own reason where
// SDL gives one (a file that does not open is named by it), else the game's.
struct bad_image {
    const char* name;
    const char* reason_start;  // what the reason starts with, {} standing for the file's path
};

void PrintTo(const bad_image& p, std::ostream* os)
{
    *os << p.name;
}

class HelpersBadImage : public Helpers, public testing::WithParamInterface<bad_image> {};

// Makes the broken file of the case in dir and returns its path.
std::string broken_image(temp_dir& dir, const std::string& name)
{
    if (name == "Missing") {
        return dir.path + "/no_such_image.bmp";
    }
    if (name == "LinkLoop") {
        const std::string a = dir.file("loop_a.bmp");
        const std::string b = dir.file("loop_b.bmp");
        EXPECT_EQ(symlink(b.c_str(), a.c_str()), 0);
        EXPECT_EQ(symlink(a.c_str(), b.c_str()), 0);
        return a;
    }
    // Truncated: the file header and part of the image header of a real BMP.
    const std::string whole = write_bmp(dir, "whole.bmp", SDL_PIXELFORMAT_RGB888, {{1, 2, 3, 0}});
    const std::string cut = dir.file("truncated.bmp");
    std::FILE* in = std::fopen(whole.c_str(), "rb");
    std::FILE* out = std::fopen(cut.c_str(), "wb");
    char head[30];
    EXPECT_EQ(std::fread(head, 1, sizeof head, in), sizeof head);
    EXPECT_EQ(std::fwrite(head, 1, sizeof head, out), sizeof head);
    std::fclose(in);
    std::fclose(out);
    return cut;
}

TEST_P(HelpersBadImage, SaysWhyWithoutLineEndAndGivesNull)
{
    temp_dir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = broken_image(dir, GetParam().name);
    std::string reason_start = GetParam().reason_start;
    const size_t at = reason_start.find("{}");
    if (at != std::string::npos) {
        reason_start.replace(at, 2, path);
    }
    canvas c;
    SDL_SetError("an earlier error");
    CaptureStderr();
    SDL_Texture* texture = charger_image_transparente(path.c_str(), c.renderer);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(texture, nullptr);
    const std::string words = "Erreur pendant chargement image BMP: ";
    ASSERT_EQ(err.rfind(words, 0), 0u) << err;
    const std::string reason = err.substr(words.size());
    EXPECT_EQ(reason.rfind(reason_start, 0), 0u) << err;
    EXPECT_GT(reason.size(), 2u) << "a reason: " << err;
    EXPECT_EQ(reason.find("an earlier error"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;

    CaptureStderr();
    EXPECT_EQ(charger_image(path.c_str(), c.renderer), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "") << "charger_image fails in silence";
}

INSTANTIATE_TEST_SUITE_P(Files, HelpersBadImage,
                         testing::Values(bad_image{"Missing", "Couldn't open {}"},
                                         bad_image{"LinkLoop", "Couldn't open {}"}, bad_image{"Truncated", ""}),
                         named_case());

TEST_F(Helpers, AnImageWithoutRendererToMakeItsTextureOnIsTold)
{
    temp_dir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = write_bmp(dir, "one.bmp", SDL_PIXELFORMAT_RGB888, {{1, 2, 3, 0}});
    CaptureStderr();
    SDL_Texture* no_texture = charger_image_transparente(path.c_str(), nullptr);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(no_texture, nullptr);
    EXPECT_EQ(err, std::string("Erreur pendant creation de la texture liee a l'image chargee: ") + SDL_GetError());
}

// The game's font file cut short after its first 200,000 bytes, in a scratch directory: it still
// opens, but draws every letter as nothing.
class HelpersCutFont : public Helpers {
protected:
    temp_dir dir;
    std::string cut;

    void SetUp() override
    {
        Helpers::SetUp();
        ASSERT_FALSE(dir.path.empty());
        std::vector<char> head(200000);
        std::FILE* in = std::fopen(font_path().c_str(), "rb");
        ASSERT_NE(in, nullptr) << font_path();
        const size_t read = std::fread(head.data(), 1, head.size(), in);
        std::fclose(in);
        ASSERT_EQ(read, head.size()) << font_path();
        cut = dir.file("cut.ttf");
        std::FILE* out = std::fopen(cut.c_str(), "wb");
        ASSERT_NE(out, nullptr) << cut;
        const size_t written = std::fwrite(head.data(), 1, head.size(), out);
        std::fclose(out);
        ASSERT_EQ(written, head.size()) << cut;
    }
};

// load_font says so once and gives null, as for a font that does not open.
TEST_F(HelpersCutFont, AFontThatOpensButCannotDrawIsToldOnceAndGivesNull)
{
    CaptureStderr();
    TTF_Font* font = load_font(cut.c_str(), 200);
    canvas c;
    apply_text(c.renderer, 0, 0, 840, 650, "New Game", font, GAME_ORANGE);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(font, nullptr);
    const std::string words = "Erreur pendant chargement font: ";
    ASSERT_EQ(err.rfind(words, 0), 0u) << err;
    EXPECT_GT(err.size(), words.size() + 2) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(c.count(BLACK), 840 * 650);
    clean_font(font);
}

// The font load_font turns away for drawing nothing is closed there: it gives back every block SDL
// and SDL_ttf made for it (tests/sdl_allocations.h).
TEST_F(HelpersCutFont, AFontTurnedAwayIsClosed)
{
    // What the first refusal leaves with SDL (the thread's error text) is not the font's: one refusal,
    // counted, leaves that behind.
    sdl_allocations();
    CaptureStderr();
    EXPECT_EQ(load_font(cut.c_str(), 200), nullptr);
    const int baseline = sdl_allocations();
    EXPECT_EQ(load_font(cut.c_str(), 200), nullptr);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(sdl_allocations(), baseline) << err;

    // An open font is SDL's blocks too: the count sees one left open.
    TTF_Font* kept = TTF_OpenFont(cut.c_str(), 200);
    ASSERT_NE(kept, nullptr) << TTF_GetError();
    EXPECT_GT(sdl_allocations(), baseline);
    TTF_CloseFont(kept);
    EXPECT_EQ(sdl_allocations(), baseline);
}

// init_sdl starts SDL itself, so these run without the fixture's SDL.
TEST(HelpersInitSdl, MakesTheShownWindowAndItsRendererAndCleanSdlShutsDown)
{
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    CaptureStderr();
    ASSERT_EQ(init_sdl(&window, &renderer, 840, 650), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(renderer, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 840);
    EXPECT_EQ(h, 650);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN, 0u);
    EXPECT_EQ(SDL_GetWindowFlags(window) & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS),
              0u);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "");
    EXPECT_EQ(SDL_GetRenderer(window), renderer);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    clean_sdl(renderer, window);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);

    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    clean_sdl(nullptr, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

// Sets some environment variables for one test and puts back what they were.
struct scoped_env {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;

    void set(const char* name, const char* value)
    {
        const char* before = std::getenv(name);
        saved.emplace_back(name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~scoped_env()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }
};

// A start that SDL refuses, by the variable that makes it fail: init_sdl prints its one message with
// SDL's text, gives -1 and leaves the part that failed stopped, and start_failure_cause names that part.
struct start_failure {
    const char* name;
    const char* video_driver;
    const char* audio_driver;
    const char* cause;
};

void PrintTo(const start_failure& p, std::ostream* os)
{
    *os << p.name;
}

class HelpersStartFailure : public testing::TestWithParam<start_failure> {};

TEST_P(HelpersStartFailure, PrintsOneMessageGivesMinusOneAndNamesTheCause)
{
    scoped_env env;
    env.set("SDL_VIDEODRIVER", GetParam().video_driver);
    env.set("SDL_AUDIODRIVER", GetParam().audio_driver);
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    CaptureStderr();
    const int result = init_sdl(&window, &renderer, 840, 650);
    const std::string err = GetCapturedStderr();
    const std::string sdl_error = SDL_GetError();

    EXPECT_EQ(result, -1);
    EXPECT_FALSE(sdl_error.empty());
    EXPECT_EQ(err, "Erreur initialisation de la SDL : " + sdl_error);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(renderer, nullptr);
    EXPECT_STREQ(start_failure_cause(window, renderer), GetParam().cause);
    clean_sdl(renderer, window);
}

INSTANTIATE_TEST_SUITE_P(Drivers, HelpersStartFailure,
                         testing::Values(start_failure{"NoSuchVideoDriver", "no_such_driver", "dummy",
                                                       "impossible d'ouvrir sa fenetre (pas d'affichage ?)"},
                                         start_failure{"NoSuchAudioDriver", "dummy", "no_such_driver",
                                                       "impossible d'ouvrir le son"}),
                         named_case());

// Without any display SDL 2 would fall back to drawing off screen, unseen, and SDL 3 finds no video
// device: either counts as no display, told in the game's words, unless SDL_VIDEODRIVER names the
// off-screen driver (in any case, in a list, as SDL 2 reads it).
struct OffscreenCase {
    const char* name;
    const char* videodriver;
    bool starts;
};

void PrintTo(const OffscreenCase& p, std::ostream* os)
{
    *os << "SDL_VIDEODRIVER " << (p.videodriver == nullptr ? "unset" : "\"" + std::string(p.videodriver) + "\"");
}

class HelpersNoDisplay : public testing::TestWithParam<OffscreenCase> {};

TEST_P(HelpersNoDisplay, OffscreenCountsAsNoDisplayUnlessAskedFor)
{
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam().starts) {
        GTEST_SKIP() << "an off-screen window loads Mesa, whose leaks the leak checker would report";
    }
#endif
    scoped_env env;
    env.set("DISPLAY", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("SDL_VIDEODRIVER", GetParam().videodriver);
    env.set("SDL_RENDER_DRIVER", "software");
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    CaptureStderr();
    const int result = init_sdl(&window, &renderer, 840, 650);
    const std::string err = GetCapturedStderr();
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string used = driver != nullptr ? driver : "";
    clean_sdl(renderer, window);

    // SDL itself may warn here about XDG_RUNTIME_DIR; the game's messages are what count.
    if (GetParam().starts) {
        EXPECT_EQ(result, 0) << err;
        EXPECT_EQ(err.find("Erreur"), std::string::npos) << err;
        EXPECT_EQ(used, "offscreen");
    } else if (result == 0 && used != "offscreen") {
        GTEST_SKIP() << "this machine shows the game without X or Wayland, through " << used;
    } else {
        EXPECT_EQ(result, -1);
        const std::string message =
            "Erreur initialisation de la SDL : aucun affichage disponible (DISPLAY ou WAYLAND_DISPLAY)";
        ASSERT_GE(err.size(), message.size()) << err;
        EXPECT_EQ(err.substr(err.size() - message.size()), message);
        EXPECT_EQ(err.find("Erreur"), err.size() - message.size()) << "one message only: " << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, HelpersNoDisplay,
                         testing::Values(OffscreenCase{"Unset", nullptr, false}, OffscreenCase{"Empty", "", false},
                                         OffscreenCase{"ListEndingInOffscreen", "x11,wayland,offscreen", true},
                                         OffscreenCase{"Offscreen", "offscreen", true},
                                         OffscreenCase{"OffscreenInCapitals", "OFFSCREEN", true}),
                         named_case());

// The font engine fails to start only when FreeType does: the test stands in for FreeType's start-up
// (see FT_Init_FreeType below) and makes it refuse, as it would without memory.
TEST(HelpersInitTtf, FailureIsToldOnTheStandardOutputWithALineEnd)
{
    ASSERT_EQ(TTF_WasInit(), 0);
    SDL_SetError("an earlier error");
    freetype_refuses_to_start = true;
    CaptureStdout();
    CaptureStderr();
    init_ttf();
    const std::string out = GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    freetype_refuses_to_start = false;
    const std::string reason = SDL_GetError();
    EXPECT_EQ(TTF_WasInit(), 0);
    EXPECT_NE(reason, "an earlier error");
    EXPECT_NE(reason, "");
    EXPECT_EQ(out, "TTF_Init: " + reason + "\n");
    EXPECT_EQ(err, "");
}

TEST(HelpersInitTtf, StartsTheFontEngineSilently)
{
    ASSERT_EQ(TTF_WasInit(), 0);
    CaptureStdout();
    CaptureStderr();
    init_ttf();
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(TTF_WasInit(), 1);
    TTF_Quit();
}

}  // namespace
