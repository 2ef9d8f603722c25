/*
 * Checks the plate dump in its text and JSON forms. Small hand-built files pin exact statuses and
 * wording; after that, dumpPlate is held against dumpPlateFromWalk on sample plates, damaged
 * copies of them, random plates and sizes at the limits. The builders supply the five header
 * bytes, while positions in the dumps count from the stream behind them. Random generators have
 * fixed seeds, so a failure comes back on the next run.
 */
#include "tools/plate_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace quorvan {
namespace {

// A literal passed here becomes a string first and so ends at its first zero byte; streams that
// hold zeros are written as byte lists instead.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// "KDR", kind, then the stream as given.
std::vector<uint8_t> plate(uint16_t kind, const std::vector<uint8_t>& stream) {
    // The kind goes low byte first. These five bytes are in the reported file size but not in
    // positions: kSoundStream's end byte at 29 gives 5 + 29 + 1 + 2 = 37 bytes.
    std::vector<uint8_t> file = {'K', 'D', 'R', uint8_t(kind), uint8_t(kind >> 8)};
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

// A line (10,20)-(300,400) colour 4, a fill at (20,21) colour 5, a text "A\x01" on page 3
// colour 14, the end byte and two bytes after it.
const std::vector<uint8_t> kSoundStream = {
    0, 10, 0, 20, 0, 0x2C, 1, 0x90, 1, 4, 0,  // line
    3, 20, 0, 21, 0, 5,                        // fill
    4, 4, 0, 35, 2, 2, 0, 3, 0, 14, 'A', 1,    // text (4, 547)
    0xFF, 9, 9,
};

TEST(PlateDump, ListsEveryRecordWithItsPositionAndFields) {
    std::string out;
    EXPECT_EQ(dumpPlate(plate(0, kSoundStream), false, out), DumpStatus::Sound);
    // Positions add up from record sizes: the line takes 11 bytes, the fill 6 and the text 10 plus
    // its 2 characters, giving 11, 17 and 29.
    EXPECT_EQ(out,
              "magic KDR, kind 0 (SID/STAR), 37 bytes\n"
              "     0  line x1 10 y1 20 x2 300 y2 400 colour 4 style 0\n"
              "    11  fill x 20 y 21 colour 5\n"
              "    17  text x 4 y 547 count 2 page 3 colour 14 \"A\\u0001\"\n"
              "end byte at 29, 2 bytes after it\n");
}

TEST(PlateDump, JsonHoldsTheSame) {
    std::string out;
    EXPECT_EQ(dumpPlate(plate(2, kSoundStream), true, out), DumpStatus::Sound);
    // Only fragments are looked for here; the JSON as a whole is compared in sameDump.
    EXPECT_NE(out.find("\"kind\": 2, \"kindName\": \"approach\""), std::string::npos) << out;
    EXPECT_NE(out.find("{\"position\": 11, \"type\": \"fill\", \"x\": 20, \"y\": 21, \"colour\": 5}"), std::string::npos) << out;
    EXPECT_NE(out.find("\"chars\": \"A\\u0001\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"end\": {\"position\": 29, \"bytesAfter\": 2}"), std::string::npos) << out;
}

// The stream comes without its header, and `stop` is the last line expected of the dump.
struct DamagedCase {
    const char* rule;
    std::vector<uint8_t> stream;
    const char* stop;
};

TEST(PlateDump, DamagedPlatesAreDumpedAsFarAsTheyGo) {
    // A fill takes six bytes, so what follows it stands at 6. In the last case the text claims 9
    // characters with two bytes left, so its 0xFF counts as a character and not as the end byte.
    const DamagedCase cases[] = {
        {"unknown type byte", {3, 1, 0, 2, 0, 5, 7, 0xFF}, "unknown type byte 7 at 6\n"},
        {"no end byte", {3, 1, 0, 2, 0, 5}, "end of file at 6 before any end byte\n"},
        {"record cut by the end of the file", {3, 1, 0, 2, 0, 5, 0, 1, 0}, "line record at 6 cut off by the end of file\n"},
        {"text longer than the file", {4, 0, 0, 0, 0, 9, 0, 0, 0, 1, 'A', 0xFF}, "text record at 0 cut off by the end of file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        std::string out;
        EXPECT_EQ(dumpPlate(plate(1, c.stream), false, out), DumpStatus::Damaged);
        EXPECT_TRUE(out.ends_with(c.stop)) << out;
    }
}

TEST(PlateDump, UnknownKindIsNamedSo) {
    std::string out;
    // An unknown kind alone does not make a plate damaged, and neither does a stream without
    // records.
    EXPECT_EQ(dumpPlate(plate(7, {0xFF}), false, out), DumpStatus::Sound);
    EXPECT_EQ(out, "magic KDR, kind 7 (unknown), 6 bytes\nend byte at 0, 0 bytes after it\n");
}

TEST(PlateDump, LongerThanAPlateBufferIsDamaged) {
    std::vector<uint8_t> stream(12002, 0xFF); // 12,007 bytes with the header
    std::string out;
    // The stream's first byte is already an end byte, so the length is the only thing that can
    // make this plate damaged.
    EXPECT_EQ(dumpPlate(plate(0, stream), false, out), DumpStatus::Damaged);
    EXPECT_NE(out.find("longer than the 12006 bytes"), std::string::npos);
}

TEST(PlateDump, FilesThatAreNotPlates) {
    std::string out;
    // Four bytes fail on length; the six of the next file are enough for a header, so that one
    // fails on its first letters. The second message also shows that `out` is replaced, not added
    // to, and that it stays plain text when JSON is asked for.
    EXPECT_EQ(dumpPlate(bytes("KDR\x01"), false, out), DumpStatus::NotAPlate);
    EXPECT_EQ(out, "not a plate file: shorter than its 5-byte header");
    EXPECT_EQ(dumpPlate(bytes("GIF87a"), true, out), DumpStatus::NotAPlate);
    EXPECT_EQ(out, "not a plate file: it does not begin with \"KDR\"");
}

// Where two answers part, with a little of each around it.
std::string firstDifference(const std::string& a, const std::string& b) {
    // Stops at the shorter length when one answer begins the other, so `from` is within both
    // strings and substr cannot throw. A difference at 250 shows bytes 210 to 309.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + ": \"" + a.substr(from, 100) + "\" against \"" + b.substr(from, 100) + "\"";
}

// The dump written straight from the bytes against the one built from walkPlate's records:
// every byte of both answers, text and JSON, into a string that held another dump before.
bool sameDump(const std::vector<uint8_t>& file, const std::string& what) {
    // The result lets callers stop at the first file that differs, after the expectations have
    // recorded the details. Comparing inside EXPECT_TRUE keeps two whole dumps out of the failure
    // message.
    for (const bool json : {false, true}) {
        std::string plain, fast = "left over from another plate";
        const DumpStatus plainStatus = dumpPlateFromWalk(file, json, plain);
        const DumpStatus fastStatus = dumpPlate(file.data(), file.size(), json, fast);
        EXPECT_EQ(fastStatus, plainStatus) << what;
        EXPECT_TRUE(fast == plain) << what << (json ? ", JSON " : ", text ") << firstDifference(fast, plain);
        if (fastStatus != plainStatus || fast != plain) return false;
    }
    return true;
}

std::vector<uint8_t> word(unsigned v) { return {uint8_t(v), uint8_t(v >> 8)}; }

// Numbers at the edges of their digit counts, and any other.
unsigned anyWord(std::mt19937& random) {
    static const unsigned edges[] = {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 65535};
    // About half the draws are edges, which a uniform draw would rarely hit.
    return random() % 2 ? edges[random() % std::size(edges)] : random() % 65536;
}

// A stream of records of every kind with any fields and characters, ended in one of the ways a
// walk stops: the end byte with bytes after it, an unknown type byte, a record cut off, or none.
std::vector<uint8_t> randomPlate(std::mt19937& random) {
    std::vector<uint8_t> file = {'K', 'D', 'R', uint8_t(random() % 4), uint8_t(random() % 2 ? 0 : random())};
    // About a quarter of the plates draw up to 2499 records, enough to pass the 12006-byte limit.
    const size_t records = random() % 4 == 0 ? random() % 2500 : random() % 40;
    auto add = [&](const std::vector<uint8_t>& b) { file.insert(file.end(), b.begin(), b.end()); };
    // Two-byte fields of each record type, indexed by the type byte; colour, style and characters
    // are added apart.
    static const size_t words[] = {4, 8, 3, 2, 4};
    for (size_t r = 0; r < records; ++r) {
        const uint8_t type = uint8_t(random() % 5);
        file.push_back(type);
        const size_t count = random() % 3 ? random() % 12 : random() % 300;
        // A text's third field must be its true character count, or the records after it would be
        // read from the wrong place.
        for (size_t i = 0; i < words[type]; ++i) add(word(type == 4 && i == 2 ? unsigned(count) : anyWord(random)));
        file.push_back(uint8_t(random()));                // colour
        if (type == 0) file.push_back(uint8_t(random())); // style
        if (type == 4)
            for (size_t i = 0; i < count; ++i) file.push_back(uint8_t(random()));
    }
    switch (random() % 4) {
    case 0: file.push_back(0xFF); for (unsigned n = random() % 20; n > 0; --n) file.push_back(uint8_t(random())); break;
    // Gives 5 to 254, which misses both the record types 0 to 4 and the end byte 255.
    case 1: file.push_back(uint8_t(5 + random() % 250)); break;
    case 2: file.push_back(uint8_t(random() % 5)); for (unsigned n = random() % 9; n > 0; --n) file.push_back(uint8_t(random())); break;
    default: break;
    }
    return file;
}

TEST(PlateDump, WrittenFromTheBytesAsFromTheRecords) {
    const std::filesystem::path samples = QUORVAN_SAMPLES_DIR;
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        if (entry.path().extension() != ".KDR") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_TRUE(sameDump(file, entry.path().filename().string()));
        // Damaged: cut anywhere, and bytes changed anywhere.
        std::mt19937 random(static_cast<unsigned>(file.size()));
        // The step grows with the position: every cut up to 16, then every second, and steps of
        // 101 around 1600. Cuts below 5 also leave files too short for a header.
        for (size_t cut = 0; cut <= file.size(); cut += 1 + cut / 16)
            ASSERT_TRUE(sameDump({file.begin(), file.begin() + static_cast<long>(cut)}, "cut at " + std::to_string(cut)));
        for (int i = 0; i < 200; ++i) {
            std::vector<uint8_t> damaged = file;
            // Changes one to four bytes behind the header, so the file still counts as a plate.
            // The sample must be longer than 5 bytes, or the modulus would be zero.
            for (unsigned n = 1 + random() % 4; n > 0; --n) damaged[5 + random() % (damaged.size() - 5)] = uint8_t(random());
            ASSERT_TRUE(sameDump(damaged, "damaged " + std::to_string(i)));
        }
        ++seen;
    }
    // Without this count, a directory holding no samples would pass unnoticed.
    EXPECT_EQ(seen, 3u);
    std::mt19937 random(11);
    // All 400 plates draw from one generator, so plate i comes out the same only after those
    // before it.
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(sameDump(randomPlate(random), "random " + std::to_string(i)));
    // Every character of a text record; the longest plate and one past it; positions past 65535.
    std::vector<uint8_t> every = plate(0, {4, 1, 0, 2, 0, 0, 1, 1, 0, 7});
    for (unsigned c = 0; c < 256; ++c) every.push_back(uint8_t(c));
    every.push_back(0xFF);
    ASSERT_TRUE(sameDump(every, "every character"));
    // 2000 fills bring the file to 12005 bytes and the end byte to 12006; for 12007, resize adds
    // one zero after the end byte.
    for (const size_t size : {12006u, 12007u}) {
        std::vector<uint8_t> file = plate(1, {});
        while (file.size() + 6 < size) file.insert(file.end(), {3, 1, 0, 2, 0, 5});
        file.push_back(0xFF);
        file.resize(size, 0);
        ASSERT_TRUE(sameDump(file, std::to_string(size) + " bytes"));
    }
    std::vector<uint8_t> huge = plate(2, {});
    // 11000 fills of six bytes put the end byte at 66000, beyond what 16 bits hold.
    for (int i = 0; i < 11000; ++i) huge.insert(huge.end(), {3, 1, 0, 2, 0, 5});
    huge.push_back(0xFF);
    ASSERT_TRUE(sameDump(huge, "positions past 65535"));
    for (const auto& notAPlate : {bytes(""), bytes("KDR\x01"), bytes("GIF87a")}) ASSERT_TRUE(sameDump(notAPlate, "not a plate"));
}

} // namespace
} // namespace quorvan
