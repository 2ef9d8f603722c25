/*
 * Builds plate files in memory from a plate number and a revision alone, and writes them to disk.
 * The number splits into an airport (number / 5), which gives the name and identifier, and an
 * index (number % 5), which gives the kind and title. Seeded generators feed the drawing calls,
 * which append records to one buffer until finish() closes it. Most draws share one running
 * sequence, so adding or moving one changes what later records of the plate hold.
 */
#include "bench/chart_set.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace quorvan {

namespace {

constexpr int kPlatesPerAirport = 5;

// Records land in the buffer in call order, behind a five-byte header of KDR and the kind as a
// word. A record begins with its type byte.
class PlateFile {
public:
    explicit PlateFile(uint16_t kind) {
        bytes_ = {'K', 'D', 'R'};
        word(kind);
    }
    void line(int x1, int y1, int x2, int y2, int colour) {
        byte(0), word(x1), word(y1), word(x2), word(y2), byte(colour), byte(0);
    }
    void fill(int x, int y, int colour) { byte(3), word(x), word(y), byte(colour); }
    void symbol(int x, int y, int index, int colour) { byte(2), word(x), word(y), word(index), byte(colour); }
    void ellipse(int cx, int cy, int r, int colour) {
        byte(1), word(cx), word(cy), word(r), word(r), word(638), word(544), word(1), word(20), byte(colour);
    }
    void text(int x, int y, int page, int colour, const std::string& chars) {
        byte(4), word(x), word(y), word(static_cast<int>(chars.size())), word(page), byte(colour);
        for (char c : chars) byte(static_cast<uint8_t>(c));
    }
    // Appends the end byte to the buffer itself and returns a copy, so call it once, after the
    // last record.
    std::vector<uint8_t> finish() {
        byte(0xFF);
        return bytes_;
    }

private:
    void byte(int v) { bytes_.push_back(static_cast<uint8_t>(v)); }
    // Low byte first: 638 is 0x027E and goes out as 7E 02. Bits above the lowest 16 are dropped.
    void word(int v) { byte(v & 0xFF), byte(v >> 8 & 0xFF); }
    std::vector<uint8_t> bytes_;
};

std::string syllables(std::mt19937& random, int count) {
    static const char* const kParts[] = {"BRA", "KEL", "TOV", "AK", "ZAN", "DO", "MER", "IL", "PEL", "KO", "RU",
                                         "DAN", "SOR", "VEN", "TA", "LIM", "OR", "GAS", "NE", "HOL"};
    std::string name;
    for (int i = 0; i < count; ++i) name += kParts[random() % 20];
    return name;
}

std::string frequency(std::mt19937& random) {
    char text[16];
    // The whole part is 108 to 136, the fraction a multiple of 5 below 100: remainders of 3 and 25
    // give 111 and 125 % 100, so 111.25.
    std::snprintf(text, sizeof text, "%d.%02d", 108 + static_cast<int>(random() % 29), static_cast<int>(random() % 40) * 5 % 100);
    return text;
}

} // namespace

std::string chartSetPlateName(int number) {
    char name[32];
    // Plate 619 has airport 123 and index 4, so K0123-04.KDR. The airport is decimal here but base
    // 36 in the identifier drawn on the plate, which is K03F for 123.
    std::snprintf(name, sizeof name, "K%04d-%02d.KDR", number / kPlatesPerAirport, number % kPlatesPerAirport);
    return name;
}

std::vector<uint8_t> chartSetPlate(int number, int revision) {
    const int airport = number / kPlatesPerAirport, index = number % kPlatesPerAirport;
    // Seeded by the airport alone, so that its five plates agree on the name. The cast precedes
    // the multiplication so that large numbers wrap as unsigned instead of overflowing an int.
    std::mt19937 airportRandom(static_cast<uint32_t>(airport) * 7919u + 1);
    const std::string airportName = syllables(airportRandom, 2) + (airport % 3 == 0 ? " FIELD" : "");
    // K and three letters or digits: an identifier of its own for each of 46,656 airports.
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const char ident[] = {'K', kDigits[airport / 1296 % 36], kDigits[airport / 36 % 36], kDigits[airport % 36], '\0'};
    // The revision stays out of the seed: revisions of a plate differ only in the REVISION text,
    // which takes no draw.
    std::mt19937 random(static_cast<uint32_t>(number) * 104729u + 17);
    // Per airport: its diagram, a departure, approaches of three kinds (so that no two plates of
    // an airport have one procedure: each is a plate of its own).
    const uint16_t kind = index == 0 ? 1 : index == 1 ? 0 : 2;
    PlateFile p(kind);
    const std::string procedure = kind == 1 ? "AIRPORT DIAGRAM"
                                  : kind == 0 ? syllables(random, 2) + std::to_string(1 + number % 9) + " DEPARTURE"
                                              : std::string(index == 2 ? "RNAV RWY " : index == 3 ? "ILS RWY " : "VOR RWY ") +
                                                    std::to_string(1 + random() % 36);
    // The longest title just fits: a departure of two three-letter syllables has 6 + 1 + 10 = 17
    // characters.
    p.text(532, 1, 0, 14, procedure.substr(0, 17));
    p.text(532, 10, 0, 14, airportName.substr(0, airportName.find(" FIELD")) + " (" + ident + ")");
    p.text(10, 21, 0, 14, airportName + " (" + ident + ")");
    p.text(10, 48, 0, 11, "ATIS " + frequency(random));
    if (revision) p.text(10, 57, 0, 11, "REVISION " + std::to_string(revision));
    p.text(118, 48, 0, 11, "TOWER " + frequency(random));
    p.text(300, 48, 0, 11, "GROUND " + frequency(random));
    p.line(1, 56, 638, 56, 1);
    // Routes as the samples draw them: runs of short segments, each in one colour; a few filled
    // areas, navaids and fixes with their altitudes.
    for (int route = 0; route < 8; ++route) {
        int x = static_cast<int>(40 + random() % 560), y = static_cast<int>(80 + random() % 440);
        const int colour = static_cast<int>(1 + random() % 14);
        for (int i = 0; i < 12; ++i) {
            // A step is -60 to 60 each way. The next segment starts at the clamped point, so the
            // route stays unbroken at the edges.
            const int nx = std::clamp(x + static_cast<int>(random() % 121) - 60, 10, 629);
            const int ny = std::clamp(y + static_cast<int>(random() % 121) - 60, 70, 530);
            p.line(x, y, nx, ny, colour);
            x = nx, y = ny;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const int x = static_cast<int>(40 + random() % 500), y = static_cast<int>(80 + random() % 400);
        p.line(x, y, x + 60, y, 7), p.line(x + 60, y, x + 60, y + 30, 7), p.line(x + 60, y + 30, x, y + 30, 7);
        p.line(x, y + 30, x, y, 7), p.fill(x + 30, y + 15, 8);
    }
    for (int i = 0; i < 3; ++i) p.ellipse(static_cast<int>(100 + random() % 440), static_cast<int>(120 + random() % 300), static_cast<int>(20 + random() % 40), 9);
    for (int i = 0; i < 24; ++i) {
        const int x = static_cast<int>(30 + random() % 560), y = static_cast<int>(80 + random() % 440);
        p.symbol(x, y, static_cast<int>(random() % 24), 14);
        p.text(x + 10, y - 4, 0, 14, syllables(random, 2).substr(0, 5));
        // A remainder of 37 gives 1000 + 3700 = 4700; the highest is 9900.
        p.text(x + 10, y + 5, 0, 7, std::to_string(1000 + random() % 90 * 100));
    }
    // Only a departure gets text on pages 1 to 3; the other records of a plate are on page 0.
    if (kind == 0)
        for (int page = 1; page <= 3; ++page)
            for (int row = 0; row < 6; ++row)
                p.text(10, 560 + 9 * row, page, 15,
                       "CLIMB ON HEADING " + std::to_string(10 + random() % 350) + "; TO " + std::to_string(1000 + random() % 80 * 100) +
                           " THEN DIRECT " + syllables(random, 2).substr(0, 5));
    else
        p.text(10, 700, 0, 12, "MINIMUMS " + std::to_string(200 + random() % 600) + " FT  VIS " + std::to_string(1 + random() % 5));
    return p.finish();
}

bool writeChartSetPlate(const std::string& folder, int number, int revision) {
    const std::vector<uint8_t> bytes = chartSetPlate(number, revision);
    FILE* f = std::fopen((folder + "/" + chartSetPlateName(number)).c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, since buffered bytes may fail only when flushed there. A failed write
    // leaves the partial file behind.
    return std::fclose(f) == 0 && written;
}

bool writeChartSet(const std::string& folder, int count) {
    // Stops at the first failure and leaves the plates already written. A count of 0 writes
    // nothing and succeeds.
    for (int i = 0; i < count; ++i)
        if (!writeChartSetPlate(folder, i)) return false;
    return true;
}

} // namespace quorvan
