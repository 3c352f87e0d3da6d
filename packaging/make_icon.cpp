/*
 * make_icon: paints the desktop icon of an edition from the game's own
 * images and saves it as a square RGBA PNG:
 *
 *     make_icon <size> <road.bmp> <out.png> <car.bmp> [<chaser.bmp>]
 *
 * The icon is a rounded tile cut from the road, between two lane markings,
 * with the car on it; given a chaser (the chase edition), the car drives
 * ahead on the left and the chaser follows on the right. Pure magenta in
 * the car images is the game's colour key and becomes transparent. The
 * PNG is written with uncompressed deflate blocks, so nothing beyond SDL
 * is needed; the output is the same on every run.
 */
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Colours with premultiplied alpha, each channel 0 to 1.
struct Rgba {
    double r, g, b, a;
};

struct Picture {
    int w, h;
    std::vector<Rgba> px;
};

// The part of the road tile the icon shows: 200 pixels square, a lane marking near each side.
constexpr int kRoadPatchX = 228;
constexpr int kRoadPatchY = 230;
constexpr int kRoadPatchSide = 200;
constexpr double kCornerRadius = 0.18;  // of the icon's side
constexpr int kSubsamples = 8;          // per axis, for every resampled pixel

static Rgba& at(Picture& p, int x, int y) { return p.px[static_cast<std::size_t>(y) * p.w + x]; }
static const Rgba& at(const Picture& p, int x, int y) { return p.px[static_cast<std::size_t>(y) * p.w + x]; }

// Loads a BMP; magenta pixels get alpha 0 like the game's colour key gives them.
static bool load_bmp(const char* path, Picture* out)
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
    out->px.assign(static_cast<std::size_t>(out->w) * out->h, Rgba{0, 0, 0, 0});
    for (int y = 0; y < out->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < out->w; ++x) {
            const std::uint8_t* p = row + 4 * x;
            const bool key = p[0] == 255 && p[1] == 0 && p[2] == 255;
            at(*out, x, y) = key ? Rgba{0, 0, 0, 0} : Rgba{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, 1.0};
        }
    }
    SDL_FreeSurface(rgba);
    return true;
}

// Draws the source rectangle (sx, sy, sw, sh) of src over dst into the rectangle (dx, dy, dw, dh),
// averaging kSubsamples² point samples per destination pixel.
static void draw_scaled(Picture* dst, const Picture& src, double sx, double sy, double sw, double sh,
                        double dx, double dy, double dw, double dh)
{
    const int x0 = std::max(0, static_cast<int>(std::floor(dx)));
    const int y0 = std::max(0, static_cast<int>(std::floor(dy)));
    const int x1 = std::min(dst->w, static_cast<int>(std::ceil(dx + dw)));
    const int y1 = std::min(dst->h, static_cast<int>(std::ceil(dy + dh)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (int j = 0; j < kSubsamples; ++j) {
                for (int i = 0; i < kSubsamples; ++i) {
                    const double px = x + (i + 0.5) / kSubsamples;
                    const double py = y + (j + 0.5) / kSubsamples;
                    if (px < dx || px >= dx + dw || py < dy || py >= dy + dh) {
                        continue;
                    }
                    const int u = std::clamp(static_cast<int>(sx + (px - dx) / dw * sw), 0, src.w - 1);
                    const int v = std::clamp(static_cast<int>(sy + (py - dy) / dh * sh), 0, src.h - 1);
                    const Rgba& s = at(src, u, v);
                    sum.r += s.r;
                    sum.g += s.g;
                    sum.b += s.b;
                    sum.a += s.a;
                }
            }
            constexpr double n = kSubsamples * kSubsamples;
            Rgba& d = at(*dst, x, y);
            const double keep = 1.0 - sum.a / n;
            d = Rgba{sum.r / n + d.r * keep, sum.g / n + d.g * keep, sum.b / n + d.b * keep, sum.a / n + d.a * keep};
        }
    }
}

// Cuts the corners of the tile round, with smooth edges.
static void round_corners(Picture* p)
{
    const double radius = kCornerRadius * p->w;
    for (int y = 0; y < p->h; ++y) {
        for (int x = 0; x < p->w; ++x) {
            int inside = 0;
            for (int j = 0; j < kSubsamples; ++j) {
                for (int i = 0; i < kSubsamples; ++i) {
                    const double px = x + (i + 0.5) / kSubsamples;
                    const double py = y + (j + 0.5) / kSubsamples;
                    const double cx = std::clamp(px, radius, p->w - radius);
                    const double cy = std::clamp(py, radius, p->h - radius);
                    inside += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
                }
            }
            const double cover = inside / static_cast<double>(kSubsamples * kSubsamples);
            Rgba& d = at(*p, x, y);
            d = Rgba{d.r * cover, d.g * cover, d.b * cover, d.a * cover};
        }
    }
}

// Places a car of the given height (a fraction of the icon) with its centre at (cx, cy), in fractions too.
static void draw_car(Picture* icon, const Picture& car, double height, double cx, double cy)
{
    const double h = height * icon->h;
    const double w = h * car.w / car.h;
    draw_scaled(icon, car, 0, 0, car.w, car.h, cx * icon->w - w / 2, cy * icon->h - h / 2, w, h);
}

static std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

static void put_be32(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

static void put_chunk(std::vector<std::uint8_t>* png, const char* type, const std::vector<std::uint8_t>& body)
{
    put_be32(png, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), body.begin(), body.end());
    put_be32(png, crc32(png->data() + start, png->size() - start, 0));
}

// The image as a zlib stream of stored deflate blocks, each row led by filter type 0.
static std::vector<std::uint8_t> zlib_stored(const Picture& p)
{
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < p.h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < p.w; ++x) {
            const Rgba& c = at(p, x, y);
            const double a = c.a;
            const auto channel = [a](double v) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(a > 0 ? v / a : 0.0, 0.0, 1.0) * 255));
            };
            raw.push_back(channel(c.r));
            raw.push_back(channel(c.g));
            raw.push_back(channel(c.b));
            raw.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255)));
        }
    }
    std::vector<std::uint8_t> z{0x78, 0x01};
    constexpr std::size_t kBlock = 65535;
    for (std::size_t pos = 0; pos < raw.size(); pos += kBlock) {
        const std::size_t len = std::min(kBlock, raw.size() - pos);
        z.push_back(pos + len == raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(len & 0xFF));
        z.push_back(static_cast<std::uint8_t>(len >> 8));
        z.push_back(static_cast<std::uint8_t>(~len & 0xFF));
        z.push_back(static_cast<std::uint8_t>((~len >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
    }
    std::uint32_t s1 = 1;
    std::uint32_t s2 = 0;
    for (const std::uint8_t b : raw) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    put_be32(&z, (s2 << 16) | s1);
    return z;
}

static bool write_png(const char* path, const Picture& p)
{
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_be32(&header, static_cast<std::uint32_t>(p.w));
    put_be32(&header, static_cast<std::uint32_t>(p.h));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits a channel, RGBA, no interlace
    put_chunk(&png, "IHDR", header);
    put_chunk(&png, "IDAT", zlib_stored(p));
    put_chunk(&png, "IEND", {});

    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::perror(path);
        return false;
    }
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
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
    Picture road{};
    Picture car{};
    Picture chaser{};
    if (!load_bmp(argv[2], &road) || !load_bmp(argv[4], &car) || (argc == 6 && !load_bmp(argv[5], &chaser))) {
        return 1;
    }

    Picture icon{size, size, std::vector<Rgba>(static_cast<std::size_t>(size) * size, Rgba{0, 0, 0, 0})};
    draw_scaled(&icon, road, kRoadPatchX, kRoadPatchY, kRoadPatchSide, kRoadPatchSide, 0, 0, size, size);
    round_corners(&icon);
    if (argc == 6) {
        draw_car(&icon, car, 0.62, 0.34, 0.40);
        draw_car(&icon, chaser, 0.62, 0.66, 0.60);
    } else {
        draw_car(&icon, car, 0.80, 0.50, 0.50);
    }
    return write_png(argv[3], icon) ? 0 : 1;
}
