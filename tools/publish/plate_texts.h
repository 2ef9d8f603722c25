#pragma once
// What a plate says in words: its text records as a reader reads them, the names its header
// strip gives it (the airport and the procedure, docs/guide.md "Naming a plate"), and the text
// pages of a SID/STAR plate as lines of text.
#include <cstdint>
#include <string>
#include <vector>

namespace quorvan {

// A text record the viewer draws (replay stops where the plate is damaged), as read.
struct PlateText {
    uint16_t x = 0, y = 0;
    uint16_t page = 0; // 0 on every page, 1 to 5 on that text page
    std::string reading;
};

// Whether some picture of a plate of `kind` (0 SID/STAR) shows a text record of `page`: page 0
// is on every text page, 1 to 5 on that page of a SID/STAR plate; the viewer keeps a plate of
// another kind on page 1.
bool textShown(uint16_t kind, uint16_t page);

// The characters of a text record as the plate shows them, in UTF-8: letters (the small
// capitals as capitals), digits and the punctuation the font draws as themselves; the chart
// signs as their characters ("270;" reads "270°"; ! ′, { ±, ^ ↑, & ↓, | ■, } ▬); any other
// printable ASCII as itself, although the font draws nothing for it; every other code U+FFFD.
std::string readingOf(const uint8_t* chars, size_t count);

// The text records of a plate file (at least its 5-byte header) in the order drawn.
std::vector<PlateText> textsOf(const std::vector<uint8_t>& plateFile);

// The rows of the header strip.
constexpr uint16_t kHeaderStripLastRow = 18;

struct PlateNames {
    std::string airport;   // "BRANWELL"; empty when no text names an airport
    std::string ident;     // "QBRW", in capitals; empty likewise
    std::string city;      // "HARTWICK" of "HARTWICK/BRANWELL (QBRW)"; empty when the text names none
    std::string procedure; // the other header texts, in reading order, one space between
    bool headerText = false; // the header strip holds any text at all
};

// The names the header strip gives: of the texts that begin in rows 0 to 18, in reading order
// (top to bottom, then left to right), the last that ends in four letters or digits in
// parentheses names the airport (the four its identifier, the rest of the text its name, and
// where that holds a '/', the city before it and the name after it); the others name the
// procedure.
PlateNames namesOf(const std::vector<PlateText>& texts);

// The first and last rows of the text page area of a SID/STAR plate.
constexpr uint16_t kTextPageFirstRow = 546, kTextPageLastRow = 749;

// The lines of text page `page` (1 to 5): the texts in the text page area typed on that page
// or on every page, each at its cell, one line for each row of text, top to bottom; empty
// when the page holds no text.
std::vector<std::string> textPageLines(const std::vector<PlateText>& texts, int page);

} // namespace quorvan
