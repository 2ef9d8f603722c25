#pragma once
// Text from plates (their texts and file names) into the files of a published set. Nothing from
// a plate ever becomes markup: each output format has its one routine here, and everything from
// a plate reaches that format only through it. Every routine takes any bytes: what is not
// well-formed UTF-8 becomes U+FFFD first. A PDF's two kinds of string are the PDF writer's
// (tools/pdf_writer.h), which render's PDF shares.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvan {

// For HTML, in an element's text or in a quoted attribute (the title's too): & < > " ' as
// character references, the characters HTML does not allow in a document (controls,
// noncharacters) as U+FFFD, and the bidirectional embeddings, overrides and isolates
// (U+202A to U+202E, U+2066 to U+2069) as visible text, "\u202E".
std::string htmlText(std::string_view text);

// For XML 1.0 (the Atom feed, SVG): the same five references, the characters XML cannot
// hold at all, or only as a parse error waits for (controls, noncharacters), as U+FFFD, and the
// bidirectional controls as visible text, as for HTML.
std::string xmlText(std::string_view text);

// For JSON, through nlohmann-json: a string value that it writes escaped.
nlohmann::json jsonText(std::string_view text);

// One segment of a relative URL: every byte but ASCII letters, digits and - . _ ~ as %XX.
std::string urlSegment(std::string_view text);

} // namespace quorvan
