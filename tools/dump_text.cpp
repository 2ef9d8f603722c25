#include "tools/dump_text.h"

#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <utility>

// The dump's characters are written without a call or a decision of their own: every piece
// (a field's name, a number's digits, an escaped character) is copied as a whole block of
// 8-byte words and only its length is kept, the next piece writing over the rest. The walk
// of plate_dump.cpp takes every decision on the bytes; what is here only turns them into text.

namespace quorvan {

namespace {

static_assert(std::endian::native == std::endian::little, "digits are packed into a word's bytes, first byte lowest");

constexpr size_t kPieceRoom = 32; // every piece fits: ", \"type\": \"ellipse\", \"centreX\": " is the longest

struct Piece {
    char chars[kPieceRoom] = {};
    uint8_t length = 0;
};

constexpr Piece join(std::initializer_list<const char*> parts) {
    Piece piece;
    for (const char* part : parts)
        for (; *part != '\0'; ++part) piece.chars[piece.length++] = *part;
    return piece;
}

// What stands before each field of a record kind: in the text "  line x1 ", " y1 ", ...; in
// JSON ", \"type\": \"line\", \"x1\": ", ", \"y1\": ", ...
struct RecordPieces {
    std::array<Piece, 10> text{};
    std::array<Piece, 10> json{};
};

constexpr std::array<RecordPieces, 5> kPieces = [] {
    std::array<RecordPieces, 5> all{};
    for (size_t t = 0; t < all.size(); ++t) {
        const FieldLayout& l = kDumpLayouts[t];
        all[t].text[0] = join({"  ", l.name, " ", l.fields[0], " "});
        all[t].json[0] = join({", \"type\": \"", l.name, "\", \"", l.fields[0], "\": "});
        for (size_t i = 1; i < l.count; ++i) {
            all[t].text[i] = join({" ", l.fields[i], " "});
            all[t].json[i] = join({", \"", l.fields[i], "\": "});
        }
    }
    return all;
}();

struct Escaped {
    char chars[8] = {};
    uint8_t length = 0;
};

constexpr std::array<Escaped, 256> kEscaped = [] {
    std::array<Escaped, 256> all{};
    constexpr char kHex[] = "0123456789abcdef";
    for (unsigned c = 0; c < 256; ++c) {
        if (c == '"' || c == '\\')
            all[c] = {{'\\', static_cast<char>(c)}, 2};
        else if (c >= 0x20 && c <= 0x7E)
            all[c] = {{static_cast<char>(c)}, 1};
        else
            all[c] = {{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]}, 6};
    }
    return all;
}();

void put8(char* p, const char* from) { std::memcpy(p, from, 8); }

// A number below 65,536: its digit count from the sign of value - 10^k, its five places
// packed into a word, first digit in the lowest byte.
unsigned digitCount(unsigned v) {
    return 1 + ((9u - v) >> 31) + ((99u - v) >> 31) + ((999u - v) >> 31) + ((9999u - v) >> 31);
}

uint64_t fivePlaces(unsigned v) {
    return 0x3030303030ull + v / 10000 + (uint64_t{v / 1000 % 10} << 8) + (uint64_t{v / 100 % 10} << 16) +
           (uint64_t{v / 10 % 10} << 24) + (uint64_t{v % 10} << 32);
}

char* putNumber(char* p, unsigned v) {
    const unsigned n = digitCount(v);
    const uint64_t digits = fivePlaces(v) >> (8 * (5 - n));
    std::memcpy(p, &digits, 8);
    return p + n;
}

uint16_t wordOf(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

template <uint8_t Type, bool Json, size_t I>
char* putField(char* p, const uint8_t* record) {
    constexpr FieldLayout l = kDumpLayouts[Type];
    // The field's piece, in as many words as it takes.
    constexpr const Piece& piece = Json ? kPieces[Type].json[I] : kPieces[Type].text[I];
    for (size_t word = 0; word < (piece.length + 7u) / 8u; ++word) put8(p + 8 * word, piece.chars + 8 * word);
    p += piece.length;
    if constexpr (I < l.words)
        return putNumber(p, wordOf(record + 1 + 2 * I));
    else
        return putNumber(p, record[1 + 2 * l.words + (I - l.words)]);
}

template <uint8_t Type, bool Json, size_t... I>
char* putFields(char* p, const uint8_t* record, std::index_sequence<I...>) {
    ((p = putField<Type, Json, I>(p, record)), ...);
    return p;
}

template <bool Json>
char* putFieldsOf(char* p, const uint8_t* record) {
    switch (record[0]) {
    case 0: return putFields<0, Json>(p, record, std::make_index_sequence<kDumpLayouts[0].count>{});
    case 1: return putFields<1, Json>(p, record, std::make_index_sequence<kDumpLayouts[1].count>{});
    case 2: return putFields<2, Json>(p, record, std::make_index_sequence<kDumpLayouts[2].count>{});
    case 3: return putFields<3, Json>(p, record, std::make_index_sequence<kDumpLayouts[3].count>{});
    default: return putFields<4, Json>(p, record, std::make_index_sequence<kDumpLayouts[4].count>{});
    }
}

} // namespace

char* putDumpLine(char* p, uint16_t position, const uint8_t* record) {
    // "%6u": right-aligned in six places; the first piece brings the two spaces after it.
    const unsigned n = digitCount(position);
    const uint64_t digits = fivePlaces(position) >> (8 * (5 - n));
    std::memcpy(p, "        ", 8);
    std::memcpy(p + 6 - n, &digits, 8);
    return putFieldsOf<false>(p + 6, record);
}

char* putDumpJson(char* p, bool first, uint16_t position, const uint8_t* record) {
    static constexpr char kOpen[32] = ",\n  {\"position\": "; // 17 characters, then room to copy words
    const char* open = kOpen + first;                          // the first record has no comma before it
    put8(p, open);
    put8(p + 8, open + 8);
    put8(p + 16, open + 16);
    return putFieldsOf<true>(putNumber(p + 17 - first, position), record);
}

char* putDumpChars(char* p, const uint8_t* chars, size_t count) {
    for (const uint8_t* c = chars; c != chars + count; ++c) {
        const Escaped& e = kEscaped[*c];
        put8(p, e.chars);
        p += e.length;
    }
    return p;
}

} // namespace quorvan
