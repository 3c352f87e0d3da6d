// gen_art: paints every image the game loads (both cars, the roadblock, the road tile, the bullet, the
// menu background, the button and the finish line) pixel by pixel and saves them as BMP files, so that
// the artwork lives in the repository as code and can be drawn again at any time:
//
//     gen_art <output-directory>
//
// The output is the same on every run: all noise comes from fixed seeds. Pure magenta (255, 0, 255) is
// the game's colour key: it marks the transparent pixels around sprites and is used for nothing else.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One pixel's colour.
typedef struct {
    // There is no alpha, so an image marks a transparent pixel by leaving it at COLOUR_KEY.
    std::uint8_t r, g, b;
} rgb_t;

// A picture of w x h pixels, row by row from the top.
typedef struct {
    // px must hold w * h entries, with pixel (x, y) at y * w + x; get, put and save index it on
    // that assumption.
    int w, h;
    std::vector<rgb_t> px;
} image_t;

// Which pixels of a w x h picture belong to a shape.
typedef struct {
    int w, h;
    // One byte per pixel, 1 inside the shape and 0 outside, in the same y * w + x order as an
    // image.
    std::vector<std::uint8_t> on;
} mask_t;

// A xorshift generator: the same seed draws the same numbers on every machine.
typedef struct {
    // The seed must not be zero: shifts and exclusive-ors of zero give zero, so the generator
    // would stay there.
    std::uint32_t state;
} rng_t;

// An image and the file it is saved as.
typedef struct {
    const char* name;
    image_t image;
} output_t;

// How a car is painted: the body's colour, racing stripes, a police livery.
typedef struct {
    rgb_t body;
    // Read only when stripes is set, so a look without stripes can leave any colour here.
    rgb_t stripe;
    bool stripes;
    bool police;
} car_look_t;

// blank can lay this colour down but put cannot, because put raises the green of anything near it.
// A key pixel in a finished sprite is therefore one that nothing was painted on.
constexpr rgb_t COLOUR_KEY{255, 0, 255};
constexpr rgb_t WHITE{255, 255, 255};
// Road tiles are stacked this far apart, so the road's texture repeats every this many rows.
constexpr int TILE_HEIGHT = 650;
constexpr double PI = 3.14159265358979323846;
// The middle of a car's image, 45 pixels wide.
constexpr double CAR_CENTRE_X = 22.5;
// The three posts of the roadblock, by the x of their left middle column.
constexpr int BARRAGE_POSTS[] = {28, 105, 182};

// Lets the blending and shading formulas run past their range without overshooting.
static double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

static double sq(double v)
{
    return v * v;
}

// An S-curve from 0 at a to 1 at b, flat at both ends. The limits may be given in falling order to
// get a falling curve: smoothstep(12, 2, y) is 1 up to y = 2, 0.5 at y = 7 and 0 from y = 12.
// Equal limits would divide by zero.
static double smoothstep(double a, double b, double v)
{
    const double t = clamp01((v - a) / (b - a));
    return t * t * (3.0 - 2.0 * t);
}

// The value on a fixed-point grid of 2^-32. A fused multiply-add or an x87 register's extra precision
// moves a result by far less than that, so a value that is exactly a half or a whole in exact
// arithmetic (66 + (24 - 66) * (12.5 / 14) is 28.5) lands on it on every machine, and rounds or cuts
// off the same way everywhere.
static double snap(double v)
{
    // Scaling by a power of two only moves the exponent, so the rounding is the one step that
    // changes the value.
    return std::round(v * 0x1p32) / 0x1p32;
}

static std::uint8_t channel(double v)
{
    // Clamping comes first so that the rounded number fits a byte. Snapping comes before lround
    // because lround takes halves away from zero: 28.5 becomes 29, but a result a hair under it
    // would become 28.
    return static_cast<std::uint8_t>(std::lround(snap(std::clamp(v, 0.0, 255.0))));
}

static rgb_t rgb(double r, double g, double b)
{
    return {channel(r), channel(g), channel(b)};
}

// t = 0 gives a and t = 1 gives b. Values outside that range are clamped, which callers rely on
// when a distance runs a little past the rim of a shape. The result is rounded to bytes, so nested
// calls round at each level.
static rgb_t mix(rgb_t a, rgb_t b, double t)
{
    t = clamp01(t);
    return rgb(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t);
}

// Multiplying keeps the balance of the channels until one saturates. Factors above 1 brighten: 236
// * 1.2 is over 255 and stops there.
static rgb_t shade(rgb_t c, double f)
{
    return rgb(c.r * f, c.g * f, c.b * f);
}

// Adds the same amount to the three channels, which suits noise on greys; a negative d darkens.
static rgb_t lighten(rgb_t c, double d)
{
    return rgb(c.r + d, c.g + d, c.b + d);
}

static image_t blank(int w, int h, rgb_t fill)
{
    // The width is widened before the multiplication so that the product is formed in size_t and
    // not in int.
    return image_t{w, h, std::vector<rgb_t>(static_cast<std::size_t>(w) * h, fill)};
}

static rgb_t get(const image_t& im, int x, int y)
{
    // Unlike put, this does no bounds check, so x and y must lie inside the picture.
    return im.px[static_cast<std::size_t>(y) * im.w + x];
}

static void put(image_t& im, int x, int y, rgb_t c)
{
    // Painting outside the picture is silently dropped. The skyline needs this, since its last
    // building can run past the right edge.
    if (x < 0 || y < 0 || x >= im.w || y >= im.h) {
        return;
    }
    // Anything painted close to the colour key would show up as a hole in the game.
    if (c.r > 220 && c.g < 48 && c.b > 220) {
        // 48 is the lowest green the test above lets through, so (255, 0, 255) is stored as (255,
        // 48, 255), which still looks magenta but no longer equals the key.
        c.g = 48;
    }
    im.px[static_cast<std::size_t>(y) * im.w + x] = c;
}

// Depends on nothing but its arguments, so a pixel's noise does not change with the order in which
// pixels are painted. Different seeds give unrelated patterns at the same place. The arithmetic is
// unsigned and wraps.
static std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    // A multiplication carries changes only towards the high bits; the shifts bring them back
    // down, so that the low bits depend on the whole input too.
    h = (h ^ (h >> 16)) * 0x7feb352du;
    h = (h ^ (h >> 15)) * 0x846ca68bu;
    return h ^ (h >> 16);
}

static double unit(std::uint32_t h)
{
    // Dividing by 2^32 gives a value from 0 up to but not including 1.
    return h / 4294967296.0;
}

// Per-pixel grain in [-1, 1].
static double grain(int x, int y, std::uint32_t seed)
{
    return unit(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed)) * 2.0 - 1.0;
}

// The noise lattice's value at cell (i, j), its rows wrapping every period_cells cells.
static double noise_corner(int i, int j, int period_cells, std::uint32_t seed)
{
    // The remainder of a negative number is negative in C++, so the period is added and the
    // remainder taken again: with 25 cells, row -1 becomes 24 and row 25 becomes 0.
    const int jw = ((j % period_cells) + period_cells) % period_cells;
    return unit(hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(jw), seed));
}

// Smooth value noise in [0, 1]. The lattice wraps every period_cells cells in y, so with
// cell * period_cells == TILE_HEIGHT the road's texture tiles vertically.
static double value_noise(double x, double y, int cell, int period_cells, std::uint32_t seed)
{
    const double gx = x / cell;
    const double gy = y / cell;
    // floor and not a plain cast, so that coordinates left of or above zero also find the cell
    // that starts before them.
    const int x0 = static_cast<int>(std::floor(gx));
    const int y0 = static_cast<int>(std::floor(gy));
    // Easing the fraction makes the slope zero at the lattice lines, where straight interpolation
    // would leave visible creases.
    const double fx = smoothstep(0.0, 1.0, gx - x0);
    const double fy = smoothstep(0.0, 1.0, gy - y0);
    const double top_left = noise_corner(x0, y0, period_cells, seed);
    const double top_right = noise_corner(x0 + 1, y0, period_cells, seed);
    const double bottom_left = noise_corner(x0, y0 + 1, period_cells, seed);
    const double bottom_right = noise_corner(x0 + 1, y0 + 1, period_cells, seed);
    // Blends along the top and bottom sides of the cell first, then between the two by the height
    // inside it.
    const double top = top_left + (top_right - top_left) * fx;
    const double bottom = bottom_left + (bottom_right - bottom_left) * fx;
    return top + (bottom - top) * fy;
}

// Advances the state and returns it, so the result depends on how many draws came before. Adding
// or removing a draw changes everything drawn after it.
static std::uint32_t next(rng_t& rng)
{
    rng.state ^= rng.state << 13;
    rng.state ^= rng.state >> 17;
    rng.state ^= rng.state << 5;
    return rng.state;
}

static int below(rng_t& rng, int n)
{
    // The remainder is taken on unsigned numbers, so the result runs from 0 to n - 1 and is not
    // negative. n must be positive.
    return static_cast<int>(next(rng) % static_cast<std::uint32_t>(n));
}

// A pixel belongs to the shape when at least half of its samples x samples sub-points are inside;
// sprites cannot blend with the colour key, so their edges are hard.
static mask_t trace_shape(int w, int h, int samples, bool (*inside)(double, double))
{
    mask_t m{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 0)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int hits = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // The sub-points sit at the centres of a finer grid: with samples = 4 they lie
                    // 0.125, 0.375, 0.625 and 0.875 into the pixel.
                    hits += inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples) ? 1 : 0;
                }
            }
            // Doubling the hits keeps the comparison in whole numbers: 8 of 16 points are enough
            // with samples = 4, and 2 of 4 with samples = 2.
            m.on[static_cast<std::size_t>(y) * w + x] = hits * 2 >= samples * samples;
        }
    }
    return m;
}

static bool has(const mask_t& m, int x, int y)
{
    // A position outside the mask counts as outside the shape, which lets on_edge ask about
    // neighbours beyond the border. The range tests must come before the index.
    return x >= 0 && y >= 0 && x < m.w && y < m.h && m.on[static_cast<std::size_t>(y) * m.w + x];
}

static bool on_edge(const mask_t& m, int x, int y)
{
    // An outline pixel belongs to the shape but lacks at least one of its four direct neighbours.
    // Diagonal neighbours are not considered, so the outline is thin at slanted edges.
    return has(m, x, y) && !(has(m, x - 1, y) && has(m, x + 1, y) && has(m, x, y - 1) && has(m, x, y + 1));
}

static double car_half_width(double y)
{
    // The sides are 18.5 pixels from the middle and pinch in smoothly to 17.3 around y = 52.
    return 18.5 - 1.2 * std::exp(-sq((y - 52.0) / 10.0));
}

static bool inside_car_body(double x, double y)
{
    constexpr double top = 2.0;
    constexpr double bottom = 98.0;
    if (y < top || y > bottom) {
        return false;
    }
    const double hw = car_half_width(y);
    double allowed = hw;
    // t falls from 1 at the nose to 0 thirteen pixels further down, and the half width follows a
    // quarter ellipse: about 8.5 at y = 2, reaching the full width at y = 15.
    if (y < top + 13.0) {
        const double t = (top + 13.0 - y) / 13.0;
        allowed = hw - 10.0 + 10.0 * std::sqrt(std::max(0.0, 1.0 - t * t));
    } else if (y > bottom - 7.0) {
        // The tail is rounded the same way over 7 pixels, ending about 10.5 pixels either side of
        // the middle at y = 98.
        const double t = (y - (bottom - 7.0)) / 7.0;
        allowed = hw - 8.0 + 8.0 * std::sqrt(std::max(0.0, 1.0 - t * t));
    }
    return std::abs(x - CAR_CENTRE_X) <= allowed;
}

static bool inside_windscreen(double x, double y)
{
    const double dx = std::abs(x - CAR_CENTRE_X);
    // The glass narrows from 15 to 12.8 pixels each side by y = 42; 12.8 is also the inner edge of
    // the side windows, so the panes line up.
    const double hw = 15.0 - 2.2 * clamp01((y - 28.0) / 14.0);
    const double u = dx / 15.0;
    // The upper edge is curved: the glass starts at y = 28 in the middle and at y = 31 where it is
    // 15 pixels out.
    return dx <= hw && y >= 28.0 + 3.0 * u * u && y <= 42.0;
}

static bool inside_rear_window(double x, double y)
{
    const double dx = std::abs(x - CAR_CENTRE_X);
    // The rear glass widens downwards from 12 to 13.5 pixels each side, and its lower edge curves
    // up from y = 77 in the middle to y = 75 at the sides.
    const double hw = 12.0 + 1.5 * clamp01((y - 67.5) / 9.0);
    const double u = dx / 13.5;
    return dx <= hw && y >= 67.5 && y <= 77.0 - 2.0 * u * u;
}

static bool inside_side_window(double x, double y)
{
    const double dx = std::abs(x - CAR_CENTRE_X);
    // dx is a distance from the middle, so this one test describes both side windows.
    return y >= 43.0 && y <= 66.5 && dx >= 12.8 && dx <= 15.2;
}

// Rounded paint across the car with a gloss streak on the side facing the light.
static rgb_t car_paint(rgb_t base, double x, double y)
{
    // u runs from -1 at the left flank to 1 at the right. The clamp matters for pixels whose
    // centre lies just outside the outline, where the square root below would otherwise get a
    // negative number.
    const double u = std::clamp((x - CAR_CENTRE_X) / car_half_width(y), -1.0, 1.0);
    // Brightness follows the height of a half circle: 1.04 along the middle and 0.48 at the
    // flanks.
    double f = 0.48 + 0.56 * std::sqrt(1.0 - u * u);
    // The nose and tail fall away from the light: the factor is 0.78 at y = 2 and 0.8 at y = 98.
    f *= 1.0 - 0.22 * smoothstep(12.0, 2.0, y) - 0.2 * smoothstep(86.0, 98.0, y);
    // The streak peaks at u = -0.22, left of the middle, and loses half its strength towards the
    // tail.
    const double gloss = 0.34 * std::exp(-sq((u + 0.22) / 0.2)) * (1.0 - 0.5 * smoothstep(70.0, 98.0, y));
    return mix(shade(base, f), WHITE, gloss);
}

// y0 and y1 are the window's top and bottom and must differ, because the gradient divides by their
// distance.
static rgb_t glass_at(double x, double y, double y0, double y1)
{
    const rgb_t near{52, 66, 88};
    const rgb_t far{18, 24, 36};
    const rgb_t glass = mix(near, far, (y - y0) / (y1 - y0));
    // The reflection is a slanted line: it is brightest 3 pixels left of the middle at y0 and
    // moves 1.3 pixels further left with each row down.
    const double streak = std::exp(-sq(((x - CAR_CENTRE_X) + (y - y0) * 1.3 + 3.0) / 1.8));
    return mix(glass, rgb_t{150, 170, 196}, 0.45 * streak);
}

static void draw_wheel(image_t& im, int x0, int y0)
{
    for (int y = y0; y < y0 + 16; ++y) {
        for (int x = x0; x < x0 + 6; ++x) {
            const bool corner = (y == y0 || y == y0 + 15) && (x == x0 || x == x0 + 5);
            // The four corner pixels keep what was there before, here the colour key, which rounds
            // the tyre.
            if (corner) {
                continue;
            }
            put(im, x, y, (y - y0) % 3 == 1 ? rgb_t{44, 44, 48} : rgb_t{22, 22, 25});
        }
    }
}

static void draw_lamp(image_t& im, const mask_t& body, double cx, double cy, double rx, double ry, rgb_t core,
                      rgb_t rim)
{
    for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y) {
        for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
            // d is 0 at the lamp's centre and 1 on its ellipse, so it serves both as the shape
            // test and as the blend from core to rim.
            const double d = sq((x + 0.5 - cx) / rx) + sq((y + 0.5 - cy) / ry);
            // Lamps stay inside the body and off its outline, so the dark line around the car is
            // not broken.
            if (d <= 1.0 && has(body, x, y) && !on_edge(body, x, y)) {
                put(im, x, y, mix(core, rim, d));
            }
        }
    }
}

static image_t draw_car(const car_look_t& look)
{
    constexpr int width = 45;
    constexpr int height = 100;
    image_t im = blank(width, height, COLOUR_KEY);
    // The wheels go first because the body is painted over them. The left pair covers columns 1 to
    // 6 and the body begins near column 4, so about three columns of tyre stick out on each side.
    for (int wy : {14, 70}) {
        for (int wx : {1, 38}) {
            draw_wheel(im, wx, wy);
        }
    }

    // The body is sampled more finely than the windows, since its outline is cut out against the
    // transparent background.
    const mask_t body = trace_shape(width, height, 4, inside_car_body);
    const mask_t screen = trace_shape(width, height, 2, inside_windscreen);
    const mask_t rear = trace_shape(width, height, 2, inside_rear_window);
    const mask_t side = trace_shape(width, height, 2, inside_side_window);
    const rgb_t roof_white{226, 230, 236};

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!has(body, x, y)) {
                continue;
            }
            // Shapes and shading are evaluated at the pixel's centre, which keeps the car
            // symmetrical about x = 22.5.
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double dx = std::abs(px - CAR_CENTRE_X);
            rgb_t base = look.body;
            // dx is measured from the middle, so this paints two stripes, one on either side.
            if (look.stripes && dx >= 2.0 && dx <= 5.5) {
                base = look.stripe;
            }
            // The white roof fills the space between the panes: below the windscreen at 42, above
            // the rear window at 67.5 and inside the side windows at 12.8.
            if (look.police && py > 42.0 && py < 67.5 && dx < 12.8) {
                base = roof_white;
            }
            rgb_t c = car_paint(base, px, py);
            if (y == 79 && dx < 14.0) {
                c = shade(c, 0.72);  // boot lid seam
            }
            // From here on each layer replaces the paint under it, so the order counts: glass over
            // paint and seam, and the body's outline last.
            if (has(screen, x, y)) {
                c = on_edge(screen, x, y) ? rgb_t{12, 15, 22} : glass_at(px, py, 28.0, 42.0);
            }
            if (has(rear, x, y)) {
                c = on_edge(rear, x, y) ? rgb_t{12, 15, 22} : glass_at(px, py, 67.5, 77.0);
            }
            if (has(side, x, y)) {
                // A slow wave along the car, about 25 rows long, varies the glass between two
                // tones.
                c = mix(rgb_t{24, 30, 44}, rgb_t{60, 74, 96}, 0.5 - 0.5 * std::cos(py * 0.25));
            }
            if (on_edge(body, x, y)) {
                // Uses the body colour and not base, so that stripes do not show in the outline.
                c = shade(look.body, 0.3);
            }
            put(im, x, y, c);
        }
    }

    if (look.police) {
        // Light bar on the roof: red on the driver's side, blue on the other.
        for (int y = 52; y <= 56; ++y) {
            for (int x = 12; x <= 32; ++x) {
                const double dx = x + 0.5 - CAR_CENTRE_X;
                // Column 22 has dx = 0 and would turn blue, but the dark divider below covers
                // columns 21 to 23, leaving the red and blue parts equally wide.
                rgb_t c = dx < 0 ? rgb_t{230, 36, 30} : rgb_t{40, 96, 240};
                if (std::abs(dx) < 1.5) {
                    c = rgb_t{40, 40, 46};
                }
                // The frame is tested after the colours and the divider, so it replaces them along
                // the border.
                if (y == 52 || y == 56 || x == 12 || x == 32) {
                    c = rgb_t{30, 30, 36};
                } else if (y == 53) {
                    c = mix(c, WHITE, 0.45);
                }
                put(im, x, y, c);
            }
        }
    }

    const rgb_t head_core{255, 252, 226};
    const rgb_t head_rim{236, 204, 104};
    // The lamps are centred at x = 12.5 and 32.5 and reach 4 pixels sideways, which leaves columns
    // 18 to 26 free for the grille.
    draw_lamp(im, body, CAR_CENTRE_X - 10.0, 6.8, 4.0, 2.4, head_core, head_rim);
    draw_lamp(im, body, CAR_CENTRE_X + 10.0, 6.8, 4.0, 2.4, head_core, head_rim);
    // The grille between the headlights.
    for (int y = 4; y <= 7; ++y) {
        for (int x = 18; x <= 26; ++x) {
            put(im, x, y, (y % 2 == 0) ? rgb_t{26, 26, 30} : rgb_t{58, 58, 64});
        }
    }

    for (int y = 92; y <= 95; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = std::abs(x + 0.5 - CAR_CENTRE_X);
            if (dx < 8.0 || dx > 14.5 || !has(body, x, y) || on_edge(body, x, y)) {
                continue;
            }
            // Taking the larger of the two distances gives rectangular rings around the middle of
            // each tail lamp, 11.25 pixels out, darkening towards the border.
            const double edge = std::max(std::abs(dx - 11.25) / 3.25, std::abs(y - 93.5) / 2.0);
            put(im, x, y, mix(rgb_t{255, 84, 60}, rgb_t{150, 8, 12}, edge));
        }
    }

    // The wing mirrors.
    for (int y = 33; y <= 35; ++y) {
        // The mirrors lie just outside the body, so they are painted without asking the mask.
        // Columns 2 and 3 are the reflection of 42 and 41 about x = 22.5.
        put(im, 2, y, shade(look.body, 0.35));
        // The paint is sampled near the middle of the car and not at the mirror itself, where
        // car_paint would return the dark shade of the flank.
        put(im, 3, y, car_paint(look.body, 20.0, 34.0));
        put(im, 41, y, car_paint(look.body, 25.0, 34.0));
        put(im, 42, y, shade(look.body, 0.35));
    }
    return im;
}

static bool in_barrage_beam(double x, double y)
{
    // (cx, cy) is the nearest point of an inner rectangle; being within 5 of it gives a beam with
    // corners of radius 5. The point (6, 38) is nearest to (11, 43), a squared distance of 50
    // against 25, so the corner is cut off.
    const double cx = std::clamp(x, 11.0, 199.0);
    const double cy = std::clamp(y, 43.0, 61.0);
    return x >= 6.0 && x <= 204.0 && y >= 38.0 && y <= 66.0 && sq(x - cx) + sq(y - cy) <= 25.0;
}

static bool in_barrage_foot(double x, double y)
{
    for (int p : BARRAGE_POSTS) {
        // A post is centred on the middle of pixel column p and 11 pixels wide: the first covers
        // columns 23 to 33.
        if (std::abs(x - p - 0.5) <= 5.5 && y >= 16.0 && y <= 92.0) {
            return true;
        }
    }
    return false;
}

static bool in_barrage(double x, double y)
{
    return in_barrage_beam(x, y) || in_barrage_foot(x, y);
}

static image_t draw_barrage()
{
    constexpr int width = 210;
    constexpr int height = 109;
    // An ordered-dither matrix: it holds 0 to 15 once each, spread so that neighbouring pixels get
    // very different thresholds.
    constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    image_t im = blank(width, height, COLOUR_KEY);

    // A soft shadow cast down and right; its fringe is dithered against the key so that the road
    // shows through and the edge still reads as soft.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int hits = 0;
            for (int j = -4; j <= 4; ++j) {
                for (int i = -4; i <= 4; ++i) {
                    // The shape is looked up 6 pixels left and 8 up, which throws the shadow right
                    // and down. Averaging over a 9 x 9 window blurs its edge, and s is the covered
                    // share of those 81 samples.
                    hits += in_barrage(x + i - 6 + 0.5, y + j - 8 + 0.5) ? 1 : 0;
                }
            }
            const double s = hits / 81.0;
            const double fringe = (bayer[y % 4][x % 4] + 0.5) / 16.0;
            // Above 0.6 the shadow is solid and below 0.12 absent. In between, s is stretched to
            // 0..1 and compared with the threshold: around s = 0.36 this gives 0.5, so 8 of every
            // 16 pixels are painted.
            if (s > 0.6 || (s > 0.12 && (s - 0.12) / 0.48 > fringe)) {
                put(im, x, y, mix(rgb_t{46, 47, 51}, rgb_t{22, 23, 26}, s));
            }
        }
    }

    const mask_t beam = trace_shape(width, height, 4, in_barrage_beam);
    const mask_t feet = trace_shape(width, height, 2, in_barrage_foot);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The beam lies in front of the posts, so the posts are skipped where it covers them.
            if (!has(feet, x, y) || has(beam, x, y)) {
                continue;
            }
            // The mask does not tell which post a pixel belongs to, so the nearest one is looked
            // up to measure u from its middle.
            int post = BARRAGE_POSTS[0];
            for (int p : BARRAGE_POSTS) {
                if (std::abs(x - p) < std::abs(x - post)) {
                    post = p;
                }
            }
            // u is the position across the post, from about -0.91 to 0.91 over its 11 columns; the
            // rounded shading and the highlight both use it.
            const double u = (x + 0.5 - post - 0.5) / 5.5;
            const bool pad = y < 22 || y > 86;
            rgb_t c = pad ? rgb_t{34, 34, 36}
                          : mix(shade(rgb_t{150, 154, 160}, 0.6 + 0.45 * std::sqrt(clamp01(1 - u * u))), WHITE,
                                0.3 * std::exp(-sq((u + 0.3) / 0.25)));
            // This darkens the columns 4 and 5 pixels from the middle; the outline below then
            // replaces the outermost one.
            if (!pad && std::abs(u) > 0.7) {
                c = shade(c, 0.7);
            }
            if (on_edge(feet, x, y)) {
                c = rgb_t{24, 24, 26};
            }
            put(im, x, y, c);
        }
    }

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!has(beam, x, y)) {
                continue;
            }
            // x + y is constant along a diagonal, so this gives slanted stripes, each 14 pixels
            // wide measured along a row.
            const bool red = ((x + y) / 14) % 2 == 0;
            // v runs from 0 at the top of the beam to 1 at the bottom. The beam darkens steadily
            // along it, with a brighter upper lip and a darker lower one.
            const double v = (y + 0.5 - 38.0) / 28.0;
            double f = 1.08 - 0.34 * v;
            if (v < 0.1) {
                f += 0.12;
            }
            if (v > 0.88) {
                f -= 0.2;
            }
            rgb_t c = shade(red ? rgb_t{206, 30, 28} : rgb_t{236, 236, 230}, f);
            c = mix(c, WHITE, 0.22 * std::exp(-sq((v - 0.22) / 0.08)));
            if (on_edge(beam, x, y)) {
                c = red ? rgb_t{70, 12, 12} : rgb_t{80, 80, 80};
            }
            put(im, x, y, c);
        }
    }

    // Amber warning lamps on top of the beam.
    for (int p : BARRAGE_POSTS) {
        const double cx = p + 0.5;
        const double cy = 52.0;
        for (int y = 45; y <= 59; ++y) {
            for (int x = p - 7; x <= p + 7; ++x) {
                // The distance is measured in lamp radii of 6 pixels: above 1 the beam shows, and
                // above 0.82 lies the dark ring.
                const double d = std::sqrt(sq(x + 0.5 - cx) + sq(y + 0.5 - cy)) / 6.0;
                if (d > 1.0) {
                    continue;
                }
                // The glint is centred 2 pixels up and left of the lamp's middle.
                const double hl = std::exp(-(sq(x + 0.5 - cx + 2.0) + sq(y + 0.5 - cy + 2.0)) / 3.0);
                const rgb_t c = d > 0.82 ? rgb_t{60, 44, 16}
                                         : mix(mix(rgb_t{255, 214, 90}, rgb_t{226, 128, 10}, d), WHITE, 0.7 * hl);
                put(im, x, y, c);
            }
        }
    }
    return im;
}

static image_t draw_road()
{
    constexpr int width = 840;
    constexpr int height = TILE_HEIGHT;
    constexpr int verge = 40;
    constexpr int kerb = 15;
    // The asphalt spans [road_left, road_right).
    constexpr int road_left = verge + kerb;
    // With these widths the asphalt runs from 55 to 785, and a lane is 730 / 4 = 182.5 pixels
    // wide.
    constexpr int road_right = width - verge - kerb;
    constexpr double lane_width = (road_right - road_left) / 4.0;
    image_t im = blank(width, height, rgb_t{0, 0, 0});

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double g = grain(x, y, 11);
            if (x < verge || x >= width - verge) {
                // The cell size must divide 650 for the noise to meet itself at the seam: 26 * 25
                // here, 13 * 50 and 65 * 10 below.
                const double n = value_noise(x, y, 26, TILE_HEIGHT / 26, 21);
                // Doubling x halves the pattern's width, so the tufts come out taller than wide.
                const double tuft = value_noise(x * 2.0, y, 13, TILE_HEIGHT / 13, 22);
                // 0 for the grass column touching the kerb, growing outwards on both sides, so the
                // shadow along the kerb is the same left and right.
                const int to_kerb = x < verge ? verge - 1 - x : x - (width - verge);
                double f = 0.78 + 0.3 * n + 0.12 * (tuft - 0.5) + 0.1 * g;
                f *= 0.7 + 0.3 * smoothstep(0.0, 4.0, to_kerb);
                put(im, x, y, shade(rgb_t{64, 124, 46}, f));
                continue;
            }
            if (x < road_left || x >= road_right) {
                // t crosses the kerb from 0.5 to 14.5, and the sine below turns that into a
                // rounded top, brightest in the middle.
                const double t = (x < road_left ? x - verge : x - road_right) + 0.5;
                double f = 0.8 + 0.24 * std::sin(PI * t / kerb) + 0.04 * g;
                if (y % 25 == 0) {
                    f *= 0.78;  // the gap between kerb blocks
                }
                // A tile holds 26 blocks of 25 rows. That number is even, so the white block at
                // the bottom meets the red block at the top of the next tile.
                const bool red = (y / 25) % 2 == 0;
                put(im, x, y, shade(red ? rgb_t{200, 34, 30} : rgb_t{234, 234, 228}, f));
                continue;
            }
            // Large patches with finer ones on top; the weights add up to 1, so n stays between 0
            // and 1 and centres on 0.5.
            const double n = 0.6 * value_noise(x, y, 65, TILE_HEIGHT / 65, 31) +
                             0.4 * value_noise(x, y, 26, TILE_HEIGHT / 26, 32);
            double lum = (n - 0.5) * 12.0 + g * 7.0;
            if (hash(x, y, 33) % 97 == 0) {
                lum += 16.0;  // light stones in the mix
            }
            const double lane_pos = std::fmod(x + 0.5 - road_left, lane_width);
            // Two darker wheel tracks in each lane, about 51 and 131 pixels from its left edge.
            lum -= 5.0 * (std::exp(-sq((lane_pos - lane_width * 0.28) / 12.0)) +
                          std::exp(-sq((lane_pos - lane_width * 0.72) / 12.0)));
            const int to_kerb = std::min(x - road_left, road_right - 1 - x);
            lum -= 10.0 * (1.0 - smoothstep(0.0, 5.0, to_kerb));
            const rgb_t asphalt = lighten(rgb_t{64, 66, 71}, lum);

            bool paint =
                (x >= road_left + 8 && x < road_left + 14) || (x >= road_right - 14 && x < road_right - 8);
            for (int k = 1; k < 4; ++k) {
                // The lane borders fall at 237.5, 420 and 602.5, which round to 238, 420 and 603.
                const int c = static_cast<int>(std::lround(road_left + lane_width * k));
                // The dashes are 70 rows long every 130, and 130 divides 650. The offset splits
                // one across the seam: rows 620 to 649 of one tile join rows 0 to 39 of the next.
                if (x >= c - 3 && x < c + 3 && (y + 30) % 130 < 70) {
                    paint = true;  // 5 dashes per tile
                }
            }
            // Where this noise is high the paint wears off and the share of asphalt showing
            // through rises from 0.1 to 0.55.
            const double wear = smoothstep(0.55, 0.85, value_noise(x, y, 13, TILE_HEIGHT / 13, 34));
            put(im, x, y,
                paint ? mix(lighten(rgb_t{230, 230, 222}, g * 6.0), asphalt, 0.1 + 0.45 * wear) : asphalt);
        }
    }
    return im;
}

static image_t draw_bullet()
{
    image_t im = blank(16, 16, COLOUR_KEY);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // r is 1 at 7.4 pixels from the centre, a little inside the 16-pixel square, so the
            // corners keep the key.
            const double r = std::sqrt(sq(x + 0.5 - 8.0) + sq(y + 0.5 - 8.0)) / 7.4;
            if (r > 1.0) {
                continue;
            }
            // Each band starts with the colour the one before ended with, so the glow has no
            // visible steps at 0.35 and 0.7.
            rgb_t c = r < 0.35  ? mix(rgb_t{255, 255, 244}, rgb_t{255, 240, 130}, r / 0.35)
                      : r < 0.7 ? mix(rgb_t{255, 240, 130}, rgb_t{255, 160, 30}, (r - 0.35) / 0.35)
                                : mix(rgb_t{255, 160, 30}, rgb_t{210, 70, 10}, (r - 0.7) / 0.3);
            const double hl = std::exp(-(sq(x + 0.5 - 6.0) + sq(y + 0.5 - 6.0)) / 2.5);
            put(im, x, y, mix(c, WHITE, 0.6 * hl));
        }
    }
    return im;
}

static rgb_t sky_at(double t)
{
    const rgb_t stops[] = {{5, 6, 20}, {14, 12, 38}, {30, 18, 50}, {58, 26, 46}, {84, 38, 34}};
    const double pos[] = {0.0, 0.45, 0.75, 0.92, 1.0};
    for (int i = 0; i < 4; ++i) {
        // The first stop at or beyond t closes the interval: t = 0.6 lies between 0.45 and 0.75
        // and gives an even blend of the second and third colours.
        if (t <= pos[i + 1]) {
            return mix(stops[i], stops[i + 1], (t - pos[i]) / (pos[i + 1] - pos[i]));
        }
    }
    return stops[4];
}

static image_t draw_menu()
{
    constexpr int width = 840;
    constexpr int height = 650;
    constexpr int horizon = 330;
    constexpr int vanish_x = 420;
    constexpr int road_half = 170;
    image_t im = blank(width, height, rgb_t{0, 0, 0});
    // The stars and then the skyline draw from this one generator, so a change to the number of
    // stars also changes the town.
    rng_t rng{0x5eedf00du};

    for (int y = 0; y < horizon; ++y) {
        for (int x = 0; x < width; ++x) {
            put(im, x, y, lighten(sky_at(y / static_cast<double>(horizon)), grain(x, y, 41) * 1.2));
        }
    }

    for (int i = 0; i < 220; ++i) {
        const int x = below(rng, width);
        const int y = below(rng, horizon - 70);
        // The brightness is random from 0.3 up, then reduced with height: near the lowest star
        // row, 259, about 37% of it is left.
        const double b = (0.3 + 0.7 * unit(next(rng))) * (1.0 - 0.8 * y / static_cast<double>(horizon));
        const rgb_t star = i % 5 == 0 ? rgb_t{255, 226, 190} : rgb_t{214, 226, 255};
        // Blends with the sky already there, so the sky has to be painted first.
        put(im, x, y, mix(get(im, x, y), star, b));
    }

    constexpr double moon_x = 786.0;
    constexpr double moon_y = 196.0;
    constexpr double moon_r = 19.0;
    // The glow fades to about 1% at the top of this box, so the box's limits hardly show.
    for (int y = 120; y < 280; ++y) {
        for (int x = 700; x < width; ++x) {
            const double d = std::sqrt(sq(x + 0.5 - moon_x) + sq(y + 0.5 - moon_y));
            const rgb_t here = get(im, x, y);
            if (d > moon_r) {
                put(im, x, y, mix(here, rgb_t{70, 72, 96}, 0.35 * std::exp(-(d - moon_r) / 16.0)));
            } else {
                // The period is far larger than the picture, so this noise does not repeat; the
                // other calls with 1 << 20 do the same.
                const double crater = value_noise(x, y, 6, 1 << 20, 42);
                // Over the last 2 pixels of the disc up to 40% of the background is mixed in,
                // which softens the moon's edge.
                const double rim = smoothstep(moon_r - 2.0, moon_r, d);
                put(im, x, y, mix(shade(rgb_t{232, 230, 210}, 0.82 + 0.18 * crater), here, 0.4 * rim));
            }
        }
    }

    // Distant hills behind the town.
    for (int x = 0; x < width; ++x) {
        // The two waves together move the crest by at most 14 pixels, so it stays between 300 and
        // 328, above the horizon.
        const double top = horizon - 16.0 - 9.0 * std::sin(x * 0.011 + 1.0) - 5.0 * std::sin(x * 0.037);
        // The cast cuts off the fraction, so a value a hair below a whole number would start one
        // row higher; snapping first prevents that.
        for (int y = static_cast<int>(snap(top)); y < horizon; ++y) {
            put(im, x, y, rgb_t{24, 17, 32});
        }
    }

    // The town's skyline, lower near the road so that the view opens up.
    for (int x = 0; x < width;) {
        const int bw = 14 + below(rng, 34);
        // The scale is 0.35 for a building centred on the vanishing point and grows to 1 at 300
        // pixels away.
        const double open = 0.35 + 0.65 * smoothstep(0.0, 300.0, std::abs(x + bw / 2.0 - vanish_x));
        const int bh = static_cast<int>(snap((20 + below(rng, 72)) * open));
        for (int y = horizon - bh; y < horizon; ++y) {
            for (int i = x; i < x + bw; ++i) {
                const int wx = i - x - 3;
                const int wy = y - (horizon - bh) - 4;
                // Windows are 3 x 4 pixels in cells of 6 x 8, set in 3 pixels from the walls and 4
                // from the roof.
                const bool window = wx >= 0 && wy >= 0 && i < x + bw - 3 && wx % 6 < 3 && wy % 8 < 4;
                // The hash takes the window's cell and not the pixel, so a window is lit or dark
                // as a whole, about one in nine. Testing window first keeps negative offsets out
                // of the divisions.
                const bool lit =
                    window &&
                    hash(static_cast<std::uint32_t>(x + wx / 6), static_cast<std::uint32_t>(wy / 8), 43) % 9 == 0;
                put(im, i, y, lit ? rgb_t{118, 94, 46} : rgb_t{10, 9, 18});
            }
        }
        // The loop advances here: a building is at least 14 pixels wide, so x grows on each turn.
        // A gap of 0 to 3 pixels follows.
        x += bw + below(rng, 4);
    }

    for (int y = horizon; y < height; ++y) {
        // Starts at 1 on the horizon row, which keeps the divisions by rows below from dividing by
        // zero.
        const int rows = y - horizon + 1;
        const int span = height - horizon;
        const double depth = rows / static_cast<double>(span);  // 0 at the horizon, 1 at the bottom
        // The edges of the road, its middle line and its kerb are decided in whole numbers (dx and
        // half_road are distances times 2 * span), so that a pixel centre exactly on an edge falls
        // on the same side on every machine. The distance along the road is 8 / depth =
        // 8 * span / rows; the dashes change every 2 of it, the kerb stones every 1.
        const int half_road = 2 * road_half * rows;
        // Whole-number division makes the dashes shorten towards the horizon: with span = 320, row
        // 320 gives 4 and is painted, while row 256 gives 5 and is a gap.
        const bool dash = (4 * span / rows) % 2 == 0;
        const bool red = (8 * span / rows) % 2 == 0;
        const double crisp = smoothstep(0.04, 0.25, depth);  // hides aliasing far away
        const rgb_t fog{40, 24, 36};
        for (int x = 0; x < width; ++x) {
            // Twice the distance from the pixel's centre to the middle, times span. The road's
            // edge in the same units is 340 * rows, so on the bottom row 108800 / 640 = 170
            // pixels.
            const int dx = std::abs(2 * x + 1 - 2 * vanish_x) * span;
            const double g = grain(x, y, 44);
            rgb_t c = mix(fog, rgb_t{12, 14, 17}, std::sqrt(depth));
            // Furrows in the fields run towards the vanishing point; they fade out where they get too
            // fine for the pixel grid and would only shimmer.
            const double fineness = 18.0 * std::max(1.0, std::abs(x + 0.5 - vanish_x) / rows) / rows;
            const double furrow = std::sin((x + 0.5 - vanish_x) / rows * 18.0) * smoothstep(0.9, 0.3, fineness);
            c = lighten(c, g * 2.5 + 4.0 * (value_noise(x, y * 3.0, 40, 1 << 20, 45) - 0.5) + 3.5 * furrow);
            if (dx < half_road) {
                c = lighten(mix(fog, rgb_t{34, 35, 41}, std::sqrt(depth)), g * 3.0);
                if (dx < std::max(span, 8 * rows)) {  // the middle line: 4 * depth each side, or half a pixel
                    // The gaps keep a faint 0.15 of the line's colour, and far away the dashes
                    // fade towards that too, through crisp.
                    c = mix(c, rgb_t{170, 170, 160}, (dash ? 0.8 : 0.0) * crisp + 0.15);
                }
                if (25 * dx > 23 * half_road && 20 * dx < 19 * half_road) {  // the white edge line, 0.92-0.95
                    c = mix(c, rgb_t{150, 150, 146}, 0.2 + 0.5 * crisp);
                }
            } else if (25 * dx < 27 * half_road) {  // the kerb is 8% of the road's half width
                const rgb_t kerb_stone = red ? rgb_t{120, 24, 24} : rgb_t{118, 118, 122};
                const rgb_t kerb_colour = mix(rgb_t{86, 48, 52}, kerb_stone, crisp);
                // The kerb fades into the same fog as the road and fields, so the three merge at
                // the horizon.
                c = mix(fog, kerb_colour, std::sqrt(depth));
            }
            put(im, x, y, c);
        }
    }

    // The vignette.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // d is 0 in the middle and 2 in the corners, so the corners are darkened by 30%. This
            // pass reads back the finished picture and must stay last.
            const double d = sq((x - width / 2.0) / (width / 2.0)) + sq((y - height / 2.0) / (height / 2.0));
            put(im, x, y, shade(get(im, x, y), 1.0 - 0.3 * clamp01(d / 2.0)));
        }
    }
    return im;
}

static image_t draw_button()
{
    constexpr int width = 200;
    constexpr int height = 100;
    constexpr int bevel = 5;
    image_t im = blank(width, height, rgb_t{0, 0, 0});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double t = y / static_cast<double>(height - 1);
            rgb_t c = mix(rgb_t{38, 50, 88}, rgb_t{16, 22, 42}, t);
            if (y < height / 2) {
                c = lighten(c, 5.0 * (1.0 - t * 2.0));  // a soft gloss on the upper half
            }
            const int from_left = x;
            const int from_top = y;
            const int from_right = width - 1 - x;
            const int from_bottom = height - 1 - y;
            const int near_light = std::min(from_left, from_top);
            const int near_dark = std::min(from_right, from_bottom);
            if (near_light < bevel || near_dark < bevel) {
                // The top and left sides are lit, the bottom and right ones dark. On the diagonal
                // of a corner both distances are equal and the sums decide: (2, 97) at the bottom
                // left is lit, (197, 2) at the top right is dark.
                const bool light = near_light < near_dark ||
                                   (near_light == near_dark && from_left + from_top < from_right + from_bottom);
                const int depth = light ? near_light : near_dark;
                c = light ? mix(rgb_t{128, 148, 196}, rgb_t{70, 86, 128}, depth / static_cast<double>(bevel))
                          : mix(rgb_t{6, 8, 16}, rgb_t{12, 16, 32}, depth / static_cast<double>(bevel));
            } else if (near_light == bevel || near_dark == bevel) {
                c = rgb_t{10, 13, 26};
            }
            // The outermost pixels become a dark border, replacing the bevel's first ring.
            if (std::min(near_light, near_dark) == 0) {
                c = rgb_t{4, 5, 10};
            }
            put(im, x, y, c);
        }
    }
    return im;
}

static image_t draw_finish_line()
{
    constexpr int width = 840;
    constexpr int height = 247;
    constexpr int square = 30;
    constexpr int top = 18;
    constexpr int rows = 7;
    // The chequer covers rows 18 to 227, leaving a border of 18 rows above and 19 below.
    constexpr int bottom = top + rows * square;
    image_t im = blank(width, height, rgb_t{0, 0, 0});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double g = grain(x, y, 51);
            rgb_t c;
            if (y < top || y >= bottom) {
                // Distances are counted from the chequer on both borders, so the lower one mirrors
                // the upper, apart from its extra row.
                const int from_chequer = y < top ? top - 1 - y : y - bottom;
                const int from_outside = y < top ? y : height - 1 - y;
                const double t = from_chequer / static_cast<double>(top);
                c = lighten(mix(rgb_t{196, 26, 30}, rgb_t{130, 14, 20}, t), g * 4.0);
                if (from_chequer < 3) {
                    c = rgb_t{236, 236, 230};
                } else if (from_chequer == 3 || from_outside == 0) {
                    c = rgb_t{60, 8, 10};
                } else if ((x + 15) % 60 < 30 && from_chequer >= 7 && from_chequer <= 11) {
                    c = rgb_t{250, 206, 30};
                }
            } else {
                // The picture is exactly 28 squares wide, so none is cut at the sides.
                const bool white = ((x / square) + (y - top) / square) % 2 == 0;
                const double worn = smoothstep(0.62, 0.95, value_noise(x, y, 7, 1 << 20, 52));
                c = white ? mix(lighten(rgb_t{238, 238, 234}, g * 6.0), rgb_t{110, 112, 116}, 0.3 * worn)
                          : lighten(rgb_t{20, 20, 23}, g * 5.0 + 12.0 * worn);
            }
            put(im, x, y, c);
        }
    }
    return im;
}

static bool save(const image_t& im, const std::string& path)
{
    // In this format the bytes lie in memory as red, green, blue on any machine, which the writes
    // to p below depend on.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, im.w, im.h, 24, SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) {
        std::fprintf(stderr, "gen_art: cannot create surface for %s: %s\n", path.c_str(), SDL_GetError());
        return false;
    }
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < im.h; ++y) {
        for (int x = 0; x < im.w; ++x) {
            const rgb_t c = get(im, x, y);
            // Rows are stepped by the surface's pitch, since SDL may pad them beyond w * 3 bytes.
            std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch + x * 3;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    // The result is kept so that the surface is freed once, on success and failure alike.
    const int rc = SDL_SaveBMP(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (rc != 0) {
        std::fprintf(stderr, "gen_art: cannot write %s: %s\n", path.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output-directory>\n", argc > 0 ? argv[0] : "gen_art");
        return 1;
    }
    const std::string dir = argv[1];
    const car_look_t player{{214, 34, 24}, {240, 240, 236}, true, false};
    const car_look_t police{{26, 40, 92}, {0, 0, 0}, false, true};

    // The pictures are all painted, and held in memory together, before the first one is saved.
    const output_t outputs[] = {
        {"main_car.bmp", draw_car(player)}, {"enemy_car.bmp", draw_car(police)},
        {"barrage.bmp", draw_barrage()},    {"road.bmp", draw_road()},
        {"bullet.bmp", draw_bullet()},      {"menu.bmp", draw_menu()},
        {"boutton.bmp", draw_button()},     {"finish_line.bmp", draw_finish_line()},
    };
    bool ok = true;
    for (const output_t& out : outputs) {
        // save stands before && so that it still runs after an earlier failure: one unwritable
        // file does not stop the others, but the exit code becomes 1.
        ok = save(out.image, dir + "/" + out.name) && ok;
    }
    return ok ? 0 : 1;
}
