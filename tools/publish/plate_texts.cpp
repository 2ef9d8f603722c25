/*
 * Turns a plate file's text records into words. textsOf walks the records and keeps each text with
 * its position, page and UTF-8 reading; namesOf and textPageLines then work from that list alone,
 * one on the header strip's rows, the other on the text page area. Nothing is kept between calls.
 */
#include "tools/publish/plate_texts.h"

#include <algorithm>
#include <map>

#include "format/record_walk.h"
#include "tools/utf8.h"

namespace quorvan {

namespace {

// Capitals and digits are enough here: readingOf has already turned small letters into capitals.
bool isIdentCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Single spaces between words, none at the ends.
std::string collapsedSpaces(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    // The loop never adds two spaces in a row, so at most one is left to drop.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Where the "(XXXX)" of four letters or digits that ends the text starts, or npos.
size_t identAt(const std::string& reading) {
    const size_t end = reading.find_last_not_of(' ');
    // An `end` below 5 leaves no room for the six characters and would wrap `end - 5`. In
    // "BRANWELL (QBRW)" the ')' is at 14 and the '(' at 9, so 9 is returned.
    if (end == std::string::npos || end < 5 || reading[end] != ')' || reading[end - 5] != '(') return std::string::npos;
    const size_t at = end - 5;
    return std::all_of(reading.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                       reading.begin() + static_cast<std::ptrdiff_t>(at) + 5, isIdentCharacter)
               ? at
               : std::string::npos;
}

// Texts at the same position compare equal, so the stable sort in namesOf leaves them in the order
// drawn.
bool readingOrder(const PlateText* a, const PlateText* b) { return a->y != b->y ? a->y < b->y : a->x < b->x; }

} // namespace

bool textShown(uint16_t kind, uint16_t page) { return page <= 1 || (hasTextPages(kind) && page <= kTextPages); }

// Each byte gives exactly one code point, which textPageLines relies on to count cells.
std::string readingOf(const uint8_t* chars, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t c = chars[i];
        switch (c) {
        case '!': out += "\u2032"; break; // a tick
        case ';': out += "\u00B0"; break; // the degree ring
        case '{': out += "\u00B1"; break;
        case '^': out += "\u2191"; break;
        case '&': out += "\u2193"; break;
        case '|': out += "\u25A0"; break; // a filled square
        case '}': out += "\u25AC"; break; // a filled bar
        default:
            if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
            else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
            else out += "\uFFFD";
        }
    }
    return out;
}

std::vector<PlateText> textsOf(const std::vector<uint8_t>& plateFile) {
    constexpr size_t kX = fieldNamed(RecordType::Text, "x"), kY = fieldNamed(RecordType::Text, "y"),
                     kPage = fieldNamed(RecordType::Text, "page");
    std::vector<PlateText> texts;
    for (RecordWalk walk(streamOf(plateFile)); walk.next();) {
        const Record& r = walk.record();
        if (r.type() != RecordType::Text) continue;
        texts.push_back({r.field(kX), r.field(kY), r.field(kPage), readingOf(r.chars().data(), r.chars().size())});
    }
    return texts;
}

PlateNames namesOf(const std::vector<PlateText>& texts) {
    // Pointers into `texts`, which is not changed while they are in use.
    std::vector<const PlateText*> header;
    for (const PlateText& t : texts)
        if (t.y <= kHeaderStripLastRow && !collapsedSpaces(t.reading).empty()) header.push_back(&t);
    std::stable_sort(header.begin(), header.end(), readingOrder);
    PlateNames names;
    names.headerText = !header.empty();
    // The last that ends in an identifier: a procedure's own qualifier, "(RNAV)", stands above
    // the airport in the guide's layout.
    const PlateText* airport = nullptr;
    for (const PlateText* t : header)
        if (identAt(t->reading) != std::string::npos) airport = t;
    std::string procedure;
    for (const PlateText* t : header) {
        // With no airport found this never matches, and every header text goes to the procedure.
        if (t == airport) {
            const size_t at = identAt(t->reading);
            names.ident = t->reading.substr(at + 1, 4);
            names.airport = collapsedSpaces(t->reading.substr(0, at));
            // "HARTWICK/BRANWELL": the city, then the airport's name.
            if (const size_t slash = names.airport.find('/'); slash != std::string::npos) {
                const std::string city = collapsedSpaces(names.airport.substr(0, slash)),
                                  name = collapsedSpaces(names.airport.substr(slash + 1));
                // Both sides must hold text: "HARTWICK/" stays whole as the airport's name, with
                // no city.
                if (!city.empty() && !name.empty()) names.city = city, names.airport = name;
            }
            // A text of "(QBRW)" alone has nothing before the parenthesis, so the identifier
            // serves as the name.
            if (names.airport.empty()) names.airport = names.ident;
        } else {
            procedure += " " + t->reading;
        }
    }
    names.procedure = collapsedSpaces(procedure);
    return names;
}

std::vector<std::string> textPageLines(const std::vector<PlateText>& texts, int page) {
    // Each row of text holds its characters at their cells, six pixels apart.
    std::map<uint16_t, std::u32string> rows;
    for (const PlateText& t : texts) {
        if (t.y < kTextPageFirstRow || t.y > kTextPageLastRow || (t.page != 0 && t.page != page)) continue;
        const std::u32string chars = codePointsOf(t.reading);
        std::u32string& row = rows[t.y];
        // An x of 4 is cell 0 and 16 is cell 2; an x below 4 also goes to cell 0, as the
        // subtraction would wrap.
        const size_t cell = t.x >= 4 ? (t.x - 4u) / 6u : 0;
        if (row.size() < cell + chars.size()) row.resize(cell + chars.size(), U' ');
        // Where texts overlap, the later one drawn replaces the earlier, its spaces included.
        std::copy(chars.begin(), chars.end(), row.begin() + static_cast<std::ptrdiff_t>(cell));
    }
    // The page's left margin is no part of its text.
    size_t margin = std::u32string::npos;
    for (auto& [y, row] : rows) {
        (void)y;
        while (!row.empty() && row.back() == U' ') row.pop_back();
        // A trimmed row that is not empty has some other character than a space, so the search
        // finds one. Rows starting at cells 2 and 5 give a margin of 2, and the second keeps three
        // spaces of indent.
        if (!row.empty()) margin = std::min(margin, row.find_first_not_of(U' '));
    }
    std::vector<std::string> lines;
    for (const auto& [y, row] : rows) {
        (void)y;
        // A row of spaces alone is empty by now and stays as a blank line; the size test keeps
        // substr from starting past its end, which would throw.
        lines.push_back(utf8Of(row.size() > margin ? row.substr(margin) : row));
    }
    return lines;
}

} // namespace quorvan
