// make_icon: paints the desktop icon of an edition from the game's own
// images and saves it as a square RGBA PNG:
//
//     make_icon <size> <road.bmp> <out.png> <car.bmp> [<chaser.bmp>]
//
// The icon is a rounded tile cut from the road, between two lane markings,
// with the car on it; given a chaser (the chase edition), the car drives
// ahead on the left and the chaser follows on the right. Pure magenta in
// the car images is the game's colour key and becomes transparent. The
// PNG is written by libpng; the output is the same on every run.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Colours with premultiplied alpha, each channel from 0 to ONE. The colours are whole numbers so that
// a pixel that is exactly half-way between two 8-bit values rounds the same way on every machine.
typedef struct {
    std::int64_t r, g, b, a;
} rgba_t;

// An image of w x h colours, row by row.
typedef struct {
    int w, h;
    std::vector<rgba_t> px;
} picture_t;

// The part of the road tile the icon shows: 200 pixels square, a lane marking near each side.
constexpr int ROAD_PATCH_X = 228;
constexpr int ROAD_PATCH_Y = 230;
constexpr int ROAD_PATCH_SIDE = 200;
constexpr double CORNER_RADIUS = 0.18;  // of the icon's side
constexpr int SUBSAMPLES = 8;           // per axis, for every resampled pixel
// Full intensity: 255 levels of 8 bits, times 64^4 so that each of the icon's four layers (the road,
// its rounded corners, two cars) can divide by SUBSAMPLES² once and still be exact.
constexpr std::int64_t ONE = std::int64_t{255} << 24;
constexpr std::int64_t LEVEL = ONE / 255;  // one step of an 8-bit channel

static rgba_t& at(picture_t& p, int x, int y)
{
    return p.px[static_cast<std::size_t>(y) * p.w + x];
}
static const rgba_t& at(const picture_t& p, int x, int y)
{
    return p.px[static_cast<std::size_t>(y) * p.w + x];
}

// Loads a BMP; magenta pixels get alpha 0 like the game's colour key gives them.
static bool load_bmp(const char* path, picture_t* out)
{
    SDL_Surface* loaded = SDL_LoadBMP(path);
    if (loaded == nullptr) {
        std::fprintf(stderr, "make_icon: cannot read %s: %s\n", path, SDL_GetError());
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        std::fprintf(stderr, "make_icon: cannot convert %s: %s\n", path, SDL_GetError());
        return false;
    }
    out->w = rgba->w;
    out->h = rgba->h;
    out->px.assign(static_cast<std::size_t>(out->w) * out->h, rgba_t{0, 0, 0, 0});
    for (int y = 0; y < out->h; ++y) {
        const auto* row =
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < out->w; ++x) {
            const std::uint8_t* p = row + 4 * x;
            const bool key = p[0] == 255 && p[1] == 0 && p[2] == 255;
            at(*out, x, y) = key ? rgba_t{0, 0, 0, 0} : rgba_t{p[0] * LEVEL, p[1] * LEVEL, p[2] * LEVEL, ONE};
        }
    }
    SDL_FreeSurface(rgba);
    return true;
}

// Draws the source rectangle (sx, sy, sw, sh) of src over dst into the rectangle (dx, dy, dw, dh),
// averaging SUBSAMPLES² point samples per destination pixel.
static void draw_scaled(picture_t* dst, const picture_t& src, double sx, double sy, double sw, double sh,
                        double dx, double dy, double dw, double dh)
{
    const int x0 = std::max(0, static_cast<int>(std::floor(dx)));
    const int y0 = std::max(0, static_cast<int>(std::floor(dy)));
    const int x1 = std::min(dst->w, static_cast<int>(std::ceil(dx + dw)));
    const int y1 = std::min(dst->h, static_cast<int>(std::ceil(dy + dh)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            rgba_t sum{0, 0, 0, 0};
            for (int j = 0; j < SUBSAMPLES; ++j) {
                for (int i = 0; i < SUBSAMPLES; ++i) {
                    const double px = x + (i + 0.5) / SUBSAMPLES;
                    const double py = y + (j + 0.5) / SUBSAMPLES;
                    if (px < dx || px >= dx + dw || py < dy || py >= dy + dh) {
                        continue;
                    }
                    const int u = std::clamp(static_cast<int>(sx + (px - dx) / dw * sw), 0, src.w - 1);
                    const int v = std::clamp(static_cast<int>(sy + (py - dy) / dh * sh), 0, src.h - 1);
                    const rgba_t& s = at(src, u, v);
                    sum.r += s.r;
                    sum.g += s.g;
                    sum.b += s.b;
                    sum.a += s.a;
                }
            }
            constexpr std::int64_t n = SUBSAMPLES * SUBSAMPLES;
            rgba_t& d = at(*dst, x, y);
            // A source pixel is opaque or transparent, so the samples that let the picture below
            // show through are a whole number.
            const std::int64_t keep = n - sum.a / ONE;
            d = rgba_t{(sum.r + d.r * keep) / n, (sum.g + d.g * keep) / n, (sum.b + d.b * keep) / n,
                       (sum.a + d.a * keep) / n};
        }
    }
}

// Cuts the corners of the tile round, with smooth edges.
static void round_corners(picture_t* p)
{
    const double radius = CORNER_RADIUS * p->w;
    for (int y = 0; y < p->h; ++y) {
        for (int x = 0; x < p->w; ++x) {
            std::int64_t inside = 0;
            for (int j = 0; j < SUBSAMPLES; ++j) {
                for (int i = 0; i < SUBSAMPLES; ++i) {
                    const double px = x + (i + 0.5) / SUBSAMPLES;
                    const double py = y + (j + 0.5) / SUBSAMPLES;
                    const double cx = std::clamp(px, radius, p->w - radius);
                    const double cy = std::clamp(py, radius, p->h - radius);
                    inside += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
                }
            }
            constexpr std::int64_t n = SUBSAMPLES * SUBSAMPLES;
            rgba_t& d = at(*p, x, y);
            d = rgba_t{d.r * inside / n, d.g * inside / n, d.b * inside / n, d.a * inside / n};
        }
    }
}

// Places a car of the given height (a fraction of the icon) with its centre at (cx, cy), in fractions too.
static void draw_car(picture_t* icon, const picture_t& car, double height, double cx, double cy)
{
    const double h = height * icon->h;
    const double w = h * car.w / car.h;
    draw_scaled(icon, car, 0, 0, car.w, car.h, cx * icon->w - w / 2, cy * icon->h - h / 2, w, h);
}

// The icon as rows of straight (not premultiplied) 8-bit RGBA, as PNG stores it.
static std::vector<std::uint8_t> straight_rgba(const picture_t& p)
{
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(p.w) * p.h * 4);
    // v / whole * 255 to the nearest integer, halves rounded up.
    const auto level = [](std::int64_t v, std::int64_t whole) {
        return static_cast<std::uint8_t>(std::clamp<std::int64_t>((2 * 255 * v + whole) / (2 * whole), 0, 255));
    };
    for (const rgba_t& c : p.px) {
        raw.push_back(c.a > 0 ? level(c.r, c.a) : 0);
        raw.push_back(c.a > 0 ? level(c.g, c.a) : 0);
        raw.push_back(c.a > 0 ? level(c.b, c.a) : 0);
        raw.push_back(level(c.a, ONE));
    }
    return raw;
}

// Writes the icon as an RGBA PNG through libpng. libpng writes no time or text chunk unless
// asked, so the same picture always gives the same bytes.
static bool write_png(const char* path, const picture_t& p)
{
    std::vector<std::uint8_t> raw = straight_rgba(p);
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::perror(path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        std::fprintf(stderr, "make_icon: libpng could not start\n");
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(p.h));
    for (int y = 0; y < p.h; ++y) {
        rows[static_cast<std::size_t>(y)] = raw.data() + static_cast<std::size_t>(y) * p.w * 4;
    }
    // libpng reports a failure by jumping back here; nothing above holds anything it must unwind.
    if (setjmp(png_jmpbuf(png)) != 0) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", path);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.w), static_cast<png_uint_32>(p.h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fputs("usage: make_icon <size> <road.bmp> <out.png> <car.bmp> [<chaser.bmp>]\n", stderr);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "make_icon: size %s is not between 16 and 1024\n", argv[1]);
        return 2;
    }
    picture_t road{};
    picture_t car{};
    picture_t chaser{};
    if (!load_bmp(argv[2], &road) || !load_bmp(argv[4], &car) || (argc == 6 && !load_bmp(argv[5], &chaser))) {
        return 1;
    }

    picture_t icon{size, size, std::vector<rgba_t>(static_cast<std::size_t>(size) * size, rgba_t{0, 0, 0, 0})};
    draw_scaled(&icon, road, ROAD_PATCH_X, ROAD_PATCH_Y, ROAD_PATCH_SIDE, ROAD_PATCH_SIDE, 0, 0, size, size);
    round_corners(&icon);
    if (argc == 6) {
        draw_car(&icon, car, 0.62, 0.34, 0.40);
        draw_car(&icon, chaser, 0.62, 0.66, 0.60);
    } else {
        draw_car(&icon, car, 0.80, 0.50, 0.50);
    }
    return write_png(argv[3], icon) ? 0 : 1;
}
