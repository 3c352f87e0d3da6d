/*
 * gen_art: paints every image the game loads (both cars, the roadblock, the
 * road tile, the bullet, the menu background, the button and the finish
 * line) pixel by pixel and saves them as BMP files, so the artwork lives in
 * the repository as code and can be regenerated at any time:
 *
 *     gen_art <output-directory>
 *
 * The output is identical on every run because all noise comes from fixed
 * seeds. Pure magenta (255, 0, 255) is the game's colour key: it marks the
 * transparent pixels around sprites and is never used for anything else.
 */
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

struct Image {
    int w, h;
    std::vector<Rgb> px;
};

struct Mask {
    int w, h;
    std::vector<std::uint8_t> on;
};

struct Rng {
    std::uint32_t state;
};

struct Output {
    const char* name;
    Image image;
};

struct CarLook {
    Rgb body;
    Rgb stripe;
    bool stripes;
    bool police;
};

constexpr Rgb kKey{255, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr int kTile = 650;  // road tiles are stacked this far apart
constexpr double kPi = 3.14159265358979323846;
constexpr double kCarCx = 22.5;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double sq(double v) { return v * v; }
double smoothstep(double a, double b, double v) {
    const double t = clamp01((v - a) / (b - a));
    return t * t * (3.0 - 2.0 * t);
}

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }
Rgb rgb(double r, double g, double b) { return {channel(r), channel(g), channel(b)}; }

Rgb mix(Rgb a, Rgb b, double t) {
    t = clamp01(t);
    return rgb(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t);
}

Rgb shade(Rgb c, double f) { return rgb(c.r * f, c.g * f, c.b * f); }
Rgb lighten(Rgb c, double d) { return rgb(c.r + d, c.g + d, c.b + d); }
Image blank(int w, int h, Rgb fill) { return Image{w, h, std::vector<Rgb>(static_cast<std::size_t>(w) * h, fill)}; }
Rgb get(const Image& im, int x, int y) { return im.px[static_cast<std::size_t>(y) * im.w + x]; }

void put(Image& im, int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= im.w || y >= im.h) return;
    // Anything painted close to the colour key would show up as a hole in game.
    if (c.r > 220 && c.g < 48 && c.b > 220) c.g = 48;
    im.px[static_cast<std::size_t>(y) * im.w + x] = c;
}

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h = (h ^ (h >> 16)) * 0x7feb352du;
    h = (h ^ (h >> 15)) * 0x846ca68bu;
    return h ^ (h >> 16);
}

double unit(std::uint32_t h) { return h / 4294967296.0; }

// Per-pixel grain in [-1, 1].
double grain(int x, int y, std::uint32_t seed) {
    return unit(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed)) * 2.0 - 1.0;
}

// Smooth value noise in [0, 1]. The lattice wraps every periodCells cells in
// y, so with cell * periodCells == kTile the road texture tiles vertically.
double valueNoise(double x, double y, int cell, int periodCells, std::uint32_t seed) {
    const double gx = x / cell, gy = y / cell;
    const int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
    const double fx = smoothstep(0.0, 1.0, gx - x0), fy = smoothstep(0.0, 1.0, gy - y0);
    auto corner = [&](int i, int j) {
        const int jw = ((j % periodCells) + periodCells) % periodCells;
        return unit(hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(jw), seed));
    };
    const double top = corner(x0, y0) + (corner(x0 + 1, y0) - corner(x0, y0)) * fx;
    const double bot = corner(x0, y0 + 1) + (corner(x0 + 1, y0 + 1) - corner(x0, y0 + 1)) * fx;
    return top + (bot - top) * fy;
}

std::uint32_t next(Rng& rng) {
    rng.state ^= rng.state << 13;
    rng.state ^= rng.state >> 17;
    rng.state ^= rng.state << 5;
    return rng.state;
}

int below(Rng& rng, int n) { return static_cast<int>(next(rng) % static_cast<std::uint32_t>(n)); }

// A pixel belongs to the shape when at least half of its samples x samples
// sub-points are inside; sprites cannot blend with the colour key, so edges are hard.
template <typename Inside>
Mask traceShape(int w, int h, int samples, Inside inside) {
    Mask m{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 0)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int hits = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                    hits += inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples) ? 1 : 0;
            m.on[static_cast<std::size_t>(y) * w + x] = hits * 2 >= samples * samples;
        }
    return m;
}

bool has(const Mask& m, int x, int y) {
    return x >= 0 && y >= 0 && x < m.w && y < m.h && m.on[static_cast<std::size_t>(y) * m.w + x];
}

bool onEdge(const Mask& m, int x, int y) {
    return has(m, x, y) && !(has(m, x - 1, y) && has(m, x + 1, y) && has(m, x, y - 1) && has(m, x, y + 1));
}

double carHalfWidth(double y) { return 18.5 - 1.2 * std::exp(-sq((y - 52.0) / 10.0)); }

bool insideCarBody(double x, double y) {
    constexpr double top = 2.0, bottom = 98.0;
    if (y < top || y > bottom) return false;
    const double hw = carHalfWidth(y);
    double allowed = hw;
    if (y < top + 13.0) {
        const double t = (top + 13.0 - y) / 13.0;
        allowed = hw - 10.0 + 10.0 * std::sqrt(std::max(0.0, 1.0 - t * t));
    } else if (y > bottom - 7.0) {
        const double t = (y - (bottom - 7.0)) / 7.0;
        allowed = hw - 8.0 + 8.0 * std::sqrt(std::max(0.0, 1.0 - t * t));
    }
    return std::abs(x - kCarCx) <= allowed;
}

bool insideWindscreen(double x, double y) {
    const double dx = std::abs(x - kCarCx);
    const double hw = 15.0 - 2.2 * clamp01((y - 28.0) / 14.0);
    const double u = dx / 15.0;
    return dx <= hw && y >= 28.0 + 3.0 * u * u && y <= 42.0;
}

bool insideRearWindow(double x, double y) {
    const double dx = std::abs(x - kCarCx);
    const double hw = 12.0 + 1.5 * clamp01((y - 67.5) / 9.0);
    const double u = dx / 13.5;
    return dx <= hw && y >= 67.5 && y <= 77.0 - 2.0 * u * u;
}

bool insideSideWindow(double x, double y) {
    const double dx = std::abs(x - kCarCx);
    return y >= 43.0 && y <= 66.5 && dx >= 12.8 && dx <= 15.2;
}

// Rounded paint across the car with a gloss streak on the side facing the light.
Rgb carPaint(Rgb base, double x, double y) {
    const double u = std::clamp((x - kCarCx) / carHalfWidth(y), -1.0, 1.0);
    double f = 0.48 + 0.56 * std::sqrt(1.0 - u * u);
    f *= 1.0 - 0.22 * smoothstep(12.0, 2.0, y) - 0.2 * smoothstep(86.0, 98.0, y);
    const double gloss = 0.34 * std::exp(-sq((u + 0.22) / 0.2)) * (1.0 - 0.5 * smoothstep(70.0, 98.0, y));
    return mix(shade(base, f), kWhite, gloss);
}

Rgb glassAt(double x, double y, double y0, double y1) {
    const Rgb near{52, 66, 88}, far{18, 24, 36};
    const Rgb glass = mix(near, far, (y - y0) / (y1 - y0));
    const double streak = std::exp(-sq(((x - kCarCx) + (y - y0) * 1.3 + 3.0) / 1.8));
    return mix(glass, Rgb{150, 170, 196}, 0.45 * streak);
}

void drawWheel(Image& im, int x0, int y0) {
    for (int y = y0; y < y0 + 16; ++y)
        for (int x = x0; x < x0 + 6; ++x) {
            const bool corner = (y == y0 || y == y0 + 15) && (x == x0 || x == x0 + 5);
            if (corner) continue;
            put(im, x, y, (y - y0) % 3 == 1 ? Rgb{44, 44, 48} : Rgb{22, 22, 25});
        }
}

void drawLamp(Image& im, const Mask& body, double cx, double cy, double rx, double ry, Rgb core, Rgb rim) {
    for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y)
        for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
            const double d = sq((x + 0.5 - cx) / rx) + sq((y + 0.5 - cy) / ry);
            if (d <= 1.0 && has(body, x, y) && !onEdge(body, x, y)) put(im, x, y, mix(core, rim, d));
        }
}

Image drawCar(const CarLook& look) {
    constexpr int W = 45, H = 100;
    Image im = blank(W, H, kKey);
    for (int wy : {14, 70})
        for (int wx : {1, 38}) drawWheel(im, wx, wy);

    const Mask body = traceShape(W, H, 4, insideCarBody);
    const Mask screen = traceShape(W, H, 2, insideWindscreen);
    const Mask rear = traceShape(W, H, 2, insideRearWindow);
    const Mask side = traceShape(W, H, 2, insideSideWindow);
    const Rgb roofWhite{226, 230, 236};

    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!has(body, x, y)) continue;
            const double px = x + 0.5, py = y + 0.5;
            const double dx = std::abs(px - kCarCx);
            Rgb base = look.body;
            if (look.stripes && dx >= 2.0 && dx <= 5.5) base = look.stripe;
            if (look.police && py > 42.0 && py < 67.5 && dx < 12.8) base = roofWhite;
            Rgb c = carPaint(base, px, py);
            if (y == 79 && dx < 14.0) c = shade(c, 0.72);  // boot lid seam
            if (has(screen, x, y)) c = onEdge(screen, x, y) ? Rgb{12, 15, 22} : glassAt(px, py, 28.0, 42.0);
            if (has(rear, x, y)) c = onEdge(rear, x, y) ? Rgb{12, 15, 22} : glassAt(px, py, 67.5, 77.0);
            if (has(side, x, y)) c = mix(Rgb{24, 30, 44}, Rgb{60, 74, 96}, 0.5 - 0.5 * std::cos(py * 0.25));
            if (onEdge(body, x, y)) c = shade(look.body, 0.3);
            put(im, x, y, c);
        }

    if (look.police) {
        // Light bar on the roof: red on the driver's side, blue on the other.
        for (int y = 52; y <= 56; ++y)
            for (int x = 12; x <= 32; ++x) {
                const double dx = x + 0.5 - kCarCx;
                Rgb c = dx < 0 ? Rgb{230, 36, 30} : Rgb{40, 96, 240};
                if (std::abs(dx) < 1.5) c = Rgb{40, 40, 46};
                if (y == 52 || y == 56 || x == 12 || x == 32) c = Rgb{30, 30, 36};
                else if (y == 53) c = mix(c, kWhite, 0.45);
                put(im, x, y, c);
            }
    }

    const Rgb headCore{255, 252, 226}, headRim{236, 204, 104};
    drawLamp(im, body, kCarCx - 10.0, 6.8, 4.0, 2.4, headCore, headRim);
    drawLamp(im, body, kCarCx + 10.0, 6.8, 4.0, 2.4, headCore, headRim);
    for (int y = 4; y <= 7; ++y)  // grille between the headlights
        for (int x = 18; x <= 26; ++x) put(im, x, y, (y % 2 == 0) ? Rgb{26, 26, 30} : Rgb{58, 58, 64});

    for (int y = 92; y <= 95; ++y)
        for (int x = 0; x < W; ++x) {
            const double dx = std::abs(x + 0.5 - kCarCx);
            if (dx < 8.0 || dx > 14.5 || !has(body, x, y) || onEdge(body, x, y)) continue;
            const double edge = std::max(std::abs(dx - 11.25) / 3.25, std::abs(y - 93.5) / 2.0);
            put(im, x, y, mix(Rgb{255, 84, 60}, Rgb{150, 8, 12}, edge));
        }

    for (int y = 33; y <= 35; ++y) {  // wing mirrors
        put(im, 2, y, shade(look.body, 0.35));
        put(im, 3, y, carPaint(look.body, 20.0, 34.0));
        put(im, 41, y, carPaint(look.body, 25.0, 34.0));
        put(im, 42, y, shade(look.body, 0.35));
    }
    return im;
}

Image drawBarrage() {
    constexpr int W = 210, H = 109;
    constexpr int posts[] = {28, 105, 182};
    constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Image im = blank(W, H, kKey);

    auto inBeam = [](double x, double y) {
        const double cx = std::clamp(x, 11.0, 199.0), cy = std::clamp(y, 43.0, 61.0);
        return x >= 6.0 && x <= 204.0 && y >= 38.0 && y <= 66.0 && sq(x - cx) + sq(y - cy) <= 25.0;
    };
    auto inFoot = [&](double x, double y) {
        for (int p : posts)
            if (std::abs(x - p - 0.5) <= 5.5 && y >= 16.0 && y <= 92.0) return true;
        return false;
    };
    auto solid = [&](double x, double y) { return inBeam(x, y) || inFoot(x, y); };

    // Soft shadow cast down-right; its fringe is dithered against the key so
    // the road shows through and the edge still reads as soft.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int hits = 0;
            for (int j = -4; j <= 4; ++j)
                for (int i = -4; i <= 4; ++i) hits += solid(x + i - 6 + 0.5, y + j - 8 + 0.5) ? 1 : 0;
            const double s = hits / 81.0;
            const double fringe = (bayer[y % 4][x % 4] + 0.5) / 16.0;
            if (s > 0.6 || (s > 0.12 && (s - 0.12) / 0.48 > fringe))
                put(im, x, y, mix(Rgb{46, 47, 51}, Rgb{22, 23, 26}, s));
        }

    const Mask beam = traceShape(W, H, 4, inBeam);
    const Mask feet = traceShape(W, H, 2, inFoot);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!has(feet, x, y) || has(beam, x, y)) continue;
            int post = posts[0];
            for (int p : posts)
                if (std::abs(x - p) < std::abs(x - post)) post = p;
            const double u = (x + 0.5 - post - 0.5) / 5.5;
            const bool pad = y < 22 || y > 86;
            Rgb c = pad ? Rgb{34, 34, 36} : mix(shade(Rgb{150, 154, 160}, 0.6 + 0.45 * std::sqrt(clamp01(1 - u * u))),
                                                kWhite, 0.3 * std::exp(-sq((u + 0.3) / 0.25)));
            if (!pad && std::abs(u) > 0.7) c = shade(c, 0.7);
            if (onEdge(feet, x, y)) c = Rgb{24, 24, 26};
            put(im, x, y, c);
        }

    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!has(beam, x, y)) continue;
            const bool red = ((x + y) / 14) % 2 == 0;
            const double v = (y + 0.5 - 38.0) / 28.0;
            double f = 1.08 - 0.34 * v;
            if (v < 0.1) f += 0.12;
            if (v > 0.88) f -= 0.2;
            Rgb c = shade(red ? Rgb{206, 30, 28} : Rgb{236, 236, 230}, f);
            c = mix(c, kWhite, 0.22 * std::exp(-sq((v - 0.22) / 0.08)));
            if (onEdge(beam, x, y)) c = red ? Rgb{70, 12, 12} : Rgb{80, 80, 80};
            put(im, x, y, c);
        }

    for (int p : posts) {  // amber warning lamps on top of the beam
        const double cx = p + 0.5, cy = 52.0;
        for (int y = 45; y <= 59; ++y)
            for (int x = p - 7; x <= p + 7; ++x) {
                const double d = std::sqrt(sq(x + 0.5 - cx) + sq(y + 0.5 - cy)) / 6.0;
                if (d > 1.0) continue;
                const double hl = std::exp(-(sq(x + 0.5 - cx + 2.0) + sq(y + 0.5 - cy + 2.0)) / 3.0);
                const Rgb c = d > 0.82 ? Rgb{60, 44, 16} : mix(mix(Rgb{255, 214, 90}, Rgb{226, 128, 10}, d), kWhite, 0.7 * hl);
                put(im, x, y, c);
            }
    }
    return im;
}

Image drawRoad() {
    constexpr int W = 840, H = kTile;
    constexpr int verge = 40, kerb = 15;
    constexpr int roadL = verge + kerb, roadR = W - verge - kerb;  // asphalt is [roadL, roadR)
    constexpr double laneW = (roadR - roadL) / 4.0;
    Image im = blank(W, H, Rgb{0, 0, 0});

    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double g = grain(x, y, 11);
            if (x < verge || x >= W - verge) {
                const double n = valueNoise(x, y, 26, kTile / 26, 21);
                const double tuft = valueNoise(x * 2.0, y, 13, kTile / 13, 22);
                const int toKerb = x < verge ? verge - 1 - x : x - (W - verge);
                double f = 0.78 + 0.3 * n + 0.12 * (tuft - 0.5) + 0.1 * g;
                f *= 0.7 + 0.3 * smoothstep(0.0, 4.0, toKerb);
                put(im, x, y, shade(Rgb{64, 124, 46}, f));
                continue;
            }
            if (x < roadL || x >= roadR) {
                const double t = (x < roadL ? x - verge : x - roadR) + 0.5;
                double f = 0.8 + 0.24 * std::sin(kPi * t / kerb) + 0.04 * g;
                if (y % 25 == 0) f *= 0.78;  // gap between kerb blocks
                const bool red = (y / 25) % 2 == 0;
                put(im, x, y, shade(red ? Rgb{200, 34, 30} : Rgb{234, 234, 228}, f));
                continue;
            }
            const double n = 0.6 * valueNoise(x, y, 65, kTile / 65, 31) + 0.4 * valueNoise(x, y, 26, kTile / 26, 32);
            double lum = (n - 0.5) * 12.0 + g * 7.0;
            if (hash(x, y, 33) % 97 == 0) lum += 16.0;  // light stones in the mix
            const double lanePos = std::fmod(x + 0.5 - roadL, laneW);
            lum -= 5.0 * (std::exp(-sq((lanePos - laneW * 0.28) / 12.0)) + std::exp(-sq((lanePos - laneW * 0.72) / 12.0)));
            const int toKerb = std::min(x - roadL, roadR - 1 - x);
            lum -= 10.0 * (1.0 - smoothstep(0.0, 5.0, toKerb));
            const Rgb asphalt = lighten(Rgb{64, 66, 71}, lum);

            bool paint = (x >= roadL + 8 && x < roadL + 14) || (x >= roadR - 14 && x < roadR - 8);
            for (int k = 1; k < 4; ++k) {
                const int c = static_cast<int>(std::lround(roadL + laneW * k));
                if (x >= c - 3 && x < c + 3 && (y + 30) % 130 < 70) paint = true;  // 5 dashes per tile
            }
            const double wear = smoothstep(0.55, 0.85, valueNoise(x, y, 13, kTile / 13, 34));
            put(im, x, y, paint ? mix(lighten(Rgb{230, 230, 222}, g * 6.0), asphalt, 0.1 + 0.45 * wear) : asphalt);
        }
    return im;
}

Image drawBullet() {
    Image im = blank(16, 16, kKey);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double r = std::sqrt(sq(x + 0.5 - 8.0) + sq(y + 0.5 - 8.0)) / 7.4;
            if (r > 1.0) continue;
            Rgb c = r < 0.35 ? mix(Rgb{255, 255, 244}, Rgb{255, 240, 130}, r / 0.35)
                  : r < 0.7  ? mix(Rgb{255, 240, 130}, Rgb{255, 160, 30}, (r - 0.35) / 0.35)
                             : mix(Rgb{255, 160, 30}, Rgb{210, 70, 10}, (r - 0.7) / 0.3);
            const double hl = std::exp(-(sq(x + 0.5 - 6.0) + sq(y + 0.5 - 6.0)) / 2.5);
            put(im, x, y, mix(c, kWhite, 0.6 * hl));
        }
    return im;
}

Rgb skyAt(double t) {
    const Rgb stops[] = {{5, 6, 20}, {14, 12, 38}, {30, 18, 50}, {58, 26, 46}, {84, 38, 34}};
    const double pos[] = {0.0, 0.45, 0.75, 0.92, 1.0};
    for (int i = 0; i < 4; ++i)
        if (t <= pos[i + 1]) return mix(stops[i], stops[i + 1], (t - pos[i]) / (pos[i + 1] - pos[i]));
    return stops[4];
}

Image drawMenu() {
    constexpr int W = 840, H = 650, horizon = 330;
    constexpr double vanishX = 420.0, roadHalf = 170.0;
    Image im = blank(W, H, Rgb{0, 0, 0});
    Rng rng{0x5eedf00du};

    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < W; ++x) put(im, x, y, lighten(skyAt(y / double(horizon)), grain(x, y, 41) * 1.2));

    for (int i = 0; i < 220; ++i) {
        const int x = below(rng, W), y = below(rng, horizon - 70);
        const double b = (0.3 + 0.7 * unit(next(rng))) * (1.0 - 0.8 * y / double(horizon));
        const Rgb star = i % 5 == 0 ? Rgb{255, 226, 190} : Rgb{214, 226, 255};
        put(im, x, y, mix(get(im, x, y), star, b));
    }

    constexpr double moonX = 786.0, moonY = 196.0, moonR = 19.0;
    for (int y = 120; y < 280; ++y)
        for (int x = 700; x < W; ++x) {
            const double d = std::sqrt(sq(x + 0.5 - moonX) + sq(y + 0.5 - moonY));
            const Rgb here = get(im, x, y);
            if (d > moonR) {
                put(im, x, y, mix(here, Rgb{70, 72, 96}, 0.35 * std::exp(-(d - moonR) / 16.0)));
            } else {
                const double crater = valueNoise(x, y, 6, 1 << 20, 42);
                const double rim = smoothstep(moonR - 2.0, moonR, d);
                put(im, x, y, mix(shade(Rgb{232, 230, 210}, 0.82 + 0.18 * crater), here, 0.4 * rim));
            }
        }

    for (int x = 0; x < W; ++x) {  // distant hills behind the town
        const double top = horizon - 16.0 - 9.0 * std::sin(x * 0.011 + 1.0) - 5.0 * std::sin(x * 0.037);
        for (int y = static_cast<int>(top); y < horizon; ++y) put(im, x, y, Rgb{24, 17, 32});
    }

    for (int x = 0; x < W;) {  // town skyline, lower near the road so it opens up
        const int bw = 14 + below(rng, 34);
        const double open = 0.35 + 0.65 * smoothstep(0.0, 300.0, std::abs(x + bw / 2.0 - vanishX));
        const int bh = static_cast<int>((20 + below(rng, 72)) * open);
        for (int y = horizon - bh; y < horizon; ++y)
            for (int i = x; i < x + bw; ++i) {
                const int wx = i - x - 3, wy = y - (horizon - bh) - 4;
                const bool window = wx >= 0 && wy >= 0 && i < x + bw - 3 && wx % 6 < 3 && wy % 8 < 4;
                const bool lit = window && hash(static_cast<std::uint32_t>(x + wx / 6), static_cast<std::uint32_t>(wy / 8), 43) % 9 == 0;
                put(im, i, y, lit ? Rgb{118, 94, 46} : Rgb{10, 9, 18});
            }
        x += bw + below(rng, 4);
    }

    for (int y = horizon; y < H; ++y) {
        const double depth = (y - horizon + 1.0) / (H - horizon);  // 0 at the horizon, 1 at the bottom
        const double z = 8.0 / depth;  // distance along the road
        const double hw = roadHalf * depth;
        const double crisp = smoothstep(0.04, 0.25, depth);  // hides aliasing far away
        const Rgb fog{40, 24, 36};
        for (int x = 0; x < W; ++x) {
            const double dx = std::abs(x + 0.5 - vanishX);
            const double g = grain(x, y, 44);
            Rgb c = mix(fog, Rgb{12, 14, 17}, std::sqrt(depth));
            // Furrows in the fields run towards the vanishing point; they fade out
            // where they get too fine for the pixel grid and would only shimmer.
            const double rows = y - horizon + 1.0;
            const double fineness = 18.0 * std::max(1.0, std::abs(x + 0.5 - vanishX) / rows) / rows;
            const double furrow = std::sin((x + 0.5 - vanishX) / rows * 18.0) * smoothstep(0.9, 0.3, fineness);
            c = lighten(c, g * 2.5 + 4.0 * (valueNoise(x, y * 3.0, 40, 1 << 20, 45) - 0.5) + 3.5 * furrow);
            if (dx < hw) {
                c = lighten(mix(fog, Rgb{34, 35, 41}, std::sqrt(depth)), g * 3.0);
                const bool dash = std::fmod(z, 4.0) < 2.0;
                if (dx < std::max(0.5, 4.0 * depth)) c = mix(c, Rgb{170, 170, 160}, (dash ? 0.8 : 0.0) * crisp + 0.15);
                const double e = dx / hw;
                if (e > 0.92 && e < 0.95) c = mix(c, Rgb{150, 150, 146}, 0.2 + 0.5 * crisp);
            } else if (dx < hw * 1.08) {
                const bool red = std::fmod(z, 2.0) < 1.0;
                const Rgb kerbCol = mix(Rgb{86, 48, 52}, red ? Rgb{120, 24, 24} : Rgb{118, 118, 122}, crisp);
                c = mix(fog, kerbCol, std::sqrt(depth));
            }
            put(im, x, y, c);
        }
    }

    for (int y = 0; y < H; ++y)  // vignette
        for (int x = 0; x < W; ++x) {
            const double d = sq((x - W / 2.0) / (W / 2.0)) + sq((y - H / 2.0) / (H / 2.0));
            put(im, x, y, shade(get(im, x, y), 1.0 - 0.3 * clamp01(d / 2.0)));
        }
    return im;
}

Image drawButton() {
    constexpr int W = 200, H = 100, bevel = 5;
    Image im = blank(W, H, Rgb{0, 0, 0});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double t = y / double(H - 1);
            Rgb c = mix(Rgb{38, 50, 88}, Rgb{16, 22, 42}, t);
            if (y < H / 2) c = lighten(c, 5.0 * (1.0 - t * 2.0));  // soft gloss on the upper half
            const int fromLeft = x, fromTop = y, fromRight = W - 1 - x, fromBottom = H - 1 - y;
            const int nearLight = std::min(fromLeft, fromTop), nearDark = std::min(fromRight, fromBottom);
            if (nearLight < bevel || nearDark < bevel) {
                const bool light = nearLight < nearDark || (nearLight == nearDark && fromLeft + fromTop < fromRight + fromBottom);
                const int depth = light ? nearLight : nearDark;
                c = light ? mix(Rgb{128, 148, 196}, Rgb{70, 86, 128}, depth / double(bevel))
                          : mix(Rgb{6, 8, 16}, Rgb{12, 16, 32}, depth / double(bevel));
            } else if (nearLight == bevel || nearDark == bevel) {
                c = Rgb{10, 13, 26};
            }
            if (std::min(nearLight, nearDark) == 0) c = Rgb{4, 5, 10};
            put(im, x, y, c);
        }
    return im;
}

Image drawFinishLine() {
    constexpr int W = 840, H = 247, square = 30, top = 18, rows = 7;
    constexpr int bottom = top + rows * square;
    Image im = blank(W, H, Rgb{0, 0, 0});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double g = grain(x, y, 51);
            Rgb c;
            if (y < top || y >= bottom) {
                const int fromChequer = y < top ? top - 1 - y : y - bottom;
                const int fromOutside = y < top ? y : H - 1 - y;
                const double t = fromChequer / double(top);
                c = lighten(mix(Rgb{196, 26, 30}, Rgb{130, 14, 20}, t), g * 4.0);
                if (fromChequer < 3) c = Rgb{236, 236, 230};
                else if (fromChequer == 3 || fromOutside == 0) c = Rgb{60, 8, 10};
                else if ((x + 15) % 60 < 30 && fromChequer >= 7 && fromChequer <= 11) c = Rgb{250, 206, 30};
            } else {
                const bool white = ((x / square) + (y - top) / square) % 2 == 0;
                const double worn = smoothstep(0.62, 0.95, valueNoise(x, y, 7, 1 << 20, 52));
                c = white ? mix(lighten(Rgb{238, 238, 234}, g * 6.0), Rgb{110, 112, 116}, 0.3 * worn)
                          : lighten(Rgb{20, 20, 23}, g * 5.0 + 12.0 * worn);
            }
            put(im, x, y, c);
        }
    return im;
}

bool save(const Image& im, const std::string& path) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, im.w, im.h, 24, SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) {
        std::fprintf(stderr, "gen_art: cannot create surface for %s: %s\n", path.c_str(), SDL_GetError());
        return false;
    }
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            const Rgb c = get(im, x, y);
            std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch + x * 3;
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
    const int rc = SDL_SaveBMP(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (rc != 0) {
        std::fprintf(stderr, "gen_art: cannot write %s: %s\n", path.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output-directory>\n", argc > 0 ? argv[0] : "gen_art");
        return 1;
    }
    const std::string dir = argv[1];
    const CarLook player{{214, 34, 24}, {240, 240, 236}, true, false};
    const CarLook police{{26, 40, 92}, {0, 0, 0}, false, true};

    const Output outputs[] = {
        {"main_car.bmp", drawCar(player)},   {"enemy_car.bmp", drawCar(police)},
        {"barrage.bmp", drawBarrage()},      {"road.bmp", drawRoad()},
        {"bullet.bmp", drawBullet()},        {"menu.bmp", drawMenu()},
        {"boutton.bmp", drawButton()},       {"finish_line.bmp", drawFinishLine()},
    };
    bool ok = true;
    for (const Output& out : outputs) ok = save(out.image, dir + "/" + out.name) && ok;
    return ok ? 0 : 1;
}
