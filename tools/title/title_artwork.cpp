#include "tools/title/title_artwork.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "graphics/plate_font.h"
#include "platform/version.h"

namespace quorvan::title_build {

namespace {
constexpr uint8_t kSilhouette = 0, kSky = 4, kBrown = 6, kRed = 9, kGreen = 10, kEdge = 11,
                  kWhite = 15;

struct Point {
    double x, y;
};

// A pixel belongs to a shape when its centre lies inside it.
class Canvas {
public:
    Canvas() : pixels_(static_cast<size_t>(kArtworkWidth) * kArtworkHeight, kSky) {}

    std::vector<uint8_t> take() { return std::move(pixels_); }

    void set(int x, int y, uint8_t colour) {
        if (x >= 0 && x < kArtworkWidth && y >= 0 && y < kArtworkHeight)
            pixels_[static_cast<size_t>(y) * kArtworkWidth + x] = colour;
    }

    // Even-odd fill, one scan line at a time.
    void polygon(const std::vector<Point>& p, uint8_t colour) {
        double top = p[0].y, bottom = p[0].y;
        for (const Point& q : p) {
            top = std::min(top, q.y);
            bottom = std::max(bottom, q.y);
        }
        for (int y = std::max(0, static_cast<int>(std::floor(top))); y <= std::min(kArtworkHeight - 1, static_cast<int>(bottom)); ++y) {
            const double cy = y + 0.5;
            std::vector<double> xs;
            for (size_t i = 0; i < p.size(); ++i) {
                const Point& a = p[i];
                const Point& b = p[(i + 1) % p.size()];
                if ((a.y <= cy) != (b.y <= cy)) xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = static_cast<int>(std::ceil(xs[i] - 0.5)); x + 0.5 < xs[i + 1]; ++x) set(x, y, colour);
        }
    }

    void ellipse(double cx, double cy, double rx, double ry, uint8_t colour) {
        ring(cx, cy, rx, ry, 0, 0, colour);
    }

    // The band between two ellipses of one centre.
    void ring(double cx, double cy, double rx, double ry, double innerRx, double innerRy, uint8_t colour) {
        for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y)
            for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                const bool inOuter = (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) <= 1.0;
                const bool inInner = innerRx > 0 && (dx * dx) / (innerRx * innerRx) + (dy * dy) / (innerRy * innerRy) < 1.0;
                if (inOuter && !inInner) set(x, y, colour);
            }
    }

    // A straight stroke of the given width with square ends.
    void stroke(Point a, Point b, double width, uint8_t colour) {
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        const double nx = -dy / length * width / 2, ny = dx / length * width / 2;
        polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, colour);
    }

    uint8_t at(int x, int y) const {
        return (x >= 0 && x < kArtworkWidth && y >= 0 && y < kArtworkHeight)
                   ? pixels_[static_cast<size_t>(y) * kArtworkWidth + x]
                   : kSky;
    }

    // Lights up the first `depth` silhouette pixels met on a walk from (x, y) in steps of
    // (dx, dy) that looks at most `reach` pixels far.
    void litEdge(int x, int y, int dx, int dy, int reach, int depth, uint8_t colour) {
        for (int i = 0; i < reach && at(x, y) != kSilhouette; ++i) {
            x += dx;
            y += dy;
        }
        for (int i = 0; i < depth && at(x, y) == kSilhouette; ++i) {
            set(x, y, colour);
            x += dx;
            y += dy;
        }
    }

    void rectangle(int x, int y, int width, int height, uint8_t colour) {
        for (int j = y; j < y + height; ++j)
            for (int i = x; i < x + width; ++i) set(i, j, colour);
    }

    // The plate font, each of its dots a scale x scale block.
    void text(int x, int y, int scale, std::string_view s, uint8_t colour) {
        for (const char ch : s) {
            const auto code = static_cast<uint8_t>(ch);
            for (int row = 0; row < kGlyphRows; ++row)
                for (int column = 0; column < kGlyphColumns; ++column)
                    if (glyphInks(code, row, column)) rectangle(x + column * scale, y + row * scale, scale, scale, colour);
            x += kGlyphAdvance * scale;
        }
    }

private:
    std::vector<uint8_t> pixels_;
};

constexpr double kCentre = 320;
constexpr double kPi = 3.14159265358979323846;

// A point of the left half (x measured outward from the centre line) and its mirror image.
Point left(double out, double y) { return {kCentre - out, y}; }
Point right(double out, double y) { return {kCentre + out, y}; }

template <class Draw>
void bothSides(Draw draw) {
    draw(left);
    draw(right);
}

// What lies further back stands lower in the picture, since the aircraft is seen from below; the
// dihedral lifts the wing tips.
void drawAirframe(Canvas& c) {
    // Fin and tailplane, behind the fuselage.
    c.polygon({{kCentre - 5, 162}, {kCentre + 5, 162}, {kCentre + 2.5, 64}, {kCentre - 2.5, 64}}, kSilhouette);
    bothSides([&](auto side) {
        c.polygon({side(10, 194), side(118, 182), side(120, 186), side(10, 203)}, kSilhouette);
    });

    // Wings, with raked winglets at their tips.
    bothSides([&](auto side) {
        c.polygon({side(20, 210), side(288, 158), side(292, 164), side(20, 240)}, kSilhouette);
        c.polygon({side(285, 160), side(298, 122), side(303, 123), side(294, 165)}, kSilhouette);
    });

    // Fuselage: the nose seen end on, the belly running back below it, the wing-to-body fairing.
    c.ellipse(kCentre, 189, 42, 42, kSilhouette);
    c.ellipse(kCentre, 200, 38, 40, kSilhouette);
    c.ellipse(kCentre, 231, 50, 13, kSilhouette);

    // Flap track fairings under the trailing edges.
    bothSides([&](auto side) {
        for (const double out : {88.0, 182.0, 236.0}) {
            const double y = 240 - 75.0 * (out - 20) / 272;
            c.polygon({side(out - 3, y - 3), side(out + 3, y - 3), side(out + 1.5, y + 7), side(out - 1.5, y + 7)}, kSilhouette);
        }
    });

    // Engines hung under the wings on pylons; the nacelle runs back below its intake.
    bothSides([&](auto side) {
        const Point centre = side(134, 244);
        c.polygon({side(129, 190), side(139, 190), side(139, 220), side(129, 220)}, kSilhouette);
        c.ellipse(centre.x, 252, 29, 30, kSilhouette);
        c.ellipse(centre.x, centre.y, 33, 33, kSilhouette);
    });

    // Landing gear down: the nose gear with its twin wheels, the main gear under the wing roots
    // with a side brace each.
    c.rectangle(static_cast<int>(kCentre) - 3, 236, 6, 52, kSilhouette);
    c.ellipse(kCentre - 8, 294, 5, 13, kSilhouette);
    c.ellipse(kCentre + 8, 294, 5, 13, kSilhouette);
    c.rectangle(static_cast<int>(kCentre) - 9, 291, 18, 4, kSilhouette);
    bothSides([&](auto side) {
        const Point strut = side(66, 0);
        c.rectangle(static_cast<int>(strut.x) - 3, 226, 7, 80, kSilhouette);
        c.stroke(side(40, 238), side(66, 276), 4, kSilhouette);
        c.ellipse(side(57, 0).x, 310, 6.5, 15, kSilhouette);
        c.ellipse(side(75, 0).x, 310, 6.5, 15, kSilhouette);
        c.rectangle(static_cast<int>(std::min(side(57, 0).x, side(75, 0).x)), 307, 18, 5, kSilhouette);
    });
}

// The light catches the leading edges and the intake lips.
void drawEdges(Canvas& c) {
    bothSides([&](auto side) {
        // Wing: down from just above its leading edge; winglet: outward from just inside its
        // inner edge, which carries the wing's lit edge on up.
        for (int out = 44; out <= 287; ++out) {
            const Point p = side(out, 210 - 52.0 * (out - 20) / 268 - 3);
            c.litEdge(static_cast<int>(p.x), static_cast<int>(p.y), 0, 1, 8, 2, kEdge);
        }
        const int outward = side(1, 0).x < kCentre ? -1 : 1;
        for (int y = 123; y <= 157; ++y) {
            const double out = 285 + 13.0 * (160 - y) / 38 - 3;
            c.litEdge(static_cast<int>(side(out, 0).x), y, outward, 0, 8, 2, kEdge);
        }
        const Point centre = side(134, 244);
        c.ring(centre.x, centre.y, 30, 30, 27, 27, kEdge);
        c.ring(centre.x, centre.y + 1, 5, 5, 3.2, 3.2, kEdge);
        // Fan blades, twisted alike in both engines: they turn the same way.
        for (int blade = 0; blade < 18; ++blade) {
            const double a0 = blade * 2 * kPi / 18;
            for (double r = 6.5; r < 26.5; r += 0.25) {
                const double a = a0 + (r - 6.5) * 0.045;
                c.set(static_cast<int>(std::floor(centre.x + r * std::cos(a))),
                      static_cast<int>(std::floor(centre.y + 1 + r * std::sin(a))), kEdge);
            }
        }
    });
}

void drawLights(Canvas& c) {
    // Landing lights in the wing roots: a bright core and a short flare.
    bothSides([&](auto side) {
        const Point p = side(58, 218);
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        c.rectangle(x - 2, y - 1, 5, 3, kWhite);
        c.rectangle(x - 8, y, 17, 1, kWhite);
        c.rectangle(x, y - 4, 1, 9, kWhite);
    });
    // Taxi lights on the nose gear.
    c.rectangle(static_cast<int>(kCentre) - 2, 258, 4, 3, kWhite);
    // Navigation lights: green on the aircraft's right, which faces the viewer's left, red on
    // its left; a white strobe beside each.
    c.ellipse(left(291, 0).x, 164, 2.5, 2.5, kGreen);
    c.ellipse(right(291, 0).x, 164, 2.5, 2.5, kRed);
    c.rectangle(static_cast<int>(left(295, 0).x), 161, 2, 2, kWhite);
    c.rectangle(static_cast<int>(right(295, 0).x) - 1, 161, 2, 2, kWhite);
    // The glow of the instruments behind the windscreen.
    c.set(static_cast<int>(kCentre) - 12, 162, kBrown);
    c.set(static_cast<int>(kCentre), 160, kBrown);
    c.set(static_cast<int>(kCentre) + 11, 162, kBrown);
}

void drawLettering(Canvas& c) {
    c.text(24, 386, 6, "QUORVAN", kRed);
    c.text(26, 444, 3, "VERSION " QUORVAN_VERSION, kRed);
}
} // namespace

std::vector<uint8_t> drawTitleArtwork() {
    Canvas c;
    drawAirframe(c);
    drawEdges(c);
    drawLights(c);
    drawLettering(c);
    return c.take();
}

} // namespace quorvan::title_build
