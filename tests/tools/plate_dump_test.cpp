/*
 * Checks the listing of a single plate, as text and as JSON, with and without stream positions.
 * Each test puts a 5-byte header before a stream written out byte by byte and hands the file to
 * dumpPlate, which fills the output and returns Sound, Damaged or NotAPlate. A damaged plate is
 * listed up to where it breaks and closes with the reason, and that reason is held against the
 * wording of damageAt.
 */
#include "tools/plate_dump.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quorvan {
namespace {

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The first option chooses JSON and the second the offsets. The defaults give text with offsets.
constexpr DumpOptions kText{}, kJson{true, true};

// "KDR", kind, then the stream as given.
std::vector<uint8_t> plate(uint16_t kind, const std::vector<uint8_t>& stream) {
    // The kind is stored low byte first. The stream follows at file offset 5, and the positions in
    // a dump count from there, not from the start of the file.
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
    // The records take 11, 6 and 12 bytes, which puts the end byte at 29. With the 5 bytes of
    // header and the 3 from the end byte on, the file has 37.
    EXPECT_EQ(dumpPlate(plate(0, kSoundStream), kText, out), DumpStatus::Sound);
    EXPECT_EQ(out,
              "magic KDR, kind 0 (SID/STAR), 37 bytes\n"
              "     0  line x1 10 y1 20 x2 300 y2 400 colour 4 style 0\n"
              "    11  fill x 20 y 21 colour 5\n"
              "    17  text x 4 y 547 count 2 page 3 colour 14 \"A\\u0001\"\n"
              "end byte at 29, 2 bytes after it\n");
}

TEST(PlateDump, JsonHoldsTheSame) {
    std::string out;
    EXPECT_EQ(dumpPlate(plate(2, kSoundStream), kJson, out), DumpStatus::Sound);
    const auto j = nlohmann::json::parse(out);
    EXPECT_EQ(j["kind"], 2);
    EXPECT_EQ(j["kindName"], "approach");
    EXPECT_EQ(j["fileBytes"], 37);
    ASSERT_EQ(j["records"].size(), 3u);
    EXPECT_EQ(j["records"][1], nlohmann::json::parse(R"({"position": 11, "type": "fill", "x": 20, "y": 21, "colour": 5})"));
    EXPECT_EQ(j["records"][2]["chars"], "A\x01");
    EXPECT_EQ(j["end"], nlohmann::json::parse(R"({"position": 29, "bytesAfter": 2})"));
    // The parsed value is the same whether the code was escaped or written raw, so the escape has
    // to be looked for in the text itself.
    EXPECT_NE(out.find("\"chars\":\"A\\u0001\""), std::string::npos) << "codes outside ASCII as \\u escapes: " << out;
}

// Without the offsets no line holds a stream position or the file's size, so that removing a
// record changes its own line only.
TEST(PlateDump, WithoutOffsets) {
    std::string out;
    EXPECT_EQ(dumpPlate(plate(0, kSoundStream), DumpOptions{false, false}, out), DumpStatus::Sound);
    EXPECT_EQ(out,
              "magic KDR, kind 0 (SID/STAR)\n"
              "line x1 10 y1 20 x2 300 y2 400 colour 4 style 0\n"
              "fill x 20 y 21 colour 5\n"
              "text x 4 y 547 count 2 page 3 colour 14 \"A\\u0001\"\n"
              "end byte, 2 bytes after it\n");
    // The fill is listed before the unknown byte stops the dump. The newline at the start of the
    // expected ending makes it a whole line, which here lacks the "at 6" it has with offsets.
    EXPECT_EQ(dumpPlate(plate(1, {3, 1, 0, 2, 0, 5, 7, 0xFF}), DumpOptions{false, false}, out), DumpStatus::Damaged);
    EXPECT_TRUE(out.ends_with("\nunknown type byte 7\n")) << out;
    EXPECT_EQ(dumpPlate(plate(0, kSoundStream), DumpOptions{true, false}, out), DumpStatus::Sound);
    const auto j = nlohmann::json::parse(out);
    EXPECT_FALSE(j.contains("fileBytes"));
    EXPECT_FALSE(j["records"][0].contains("position"));
    EXPECT_FALSE(j["end"].contains("position"));
}

// One way for a stream to break, with the two wordings of it: the last line of the dump, and the
// phrase that damageAt makes from a walk of the same file.
struct DamagedCase {
    const char* rule;
    std::vector<uint8_t> stream;
    const char* stop;
    const char* damage; // as render, diff and publish say it: at the position of the dump's stop line
};

// The position is where the failing record begins, not where the bytes run out. After a fill of 6
// bytes it is 6, even though a cut line has 3 of its 11 bytes there. In the last case the count of
// 9 characters exceeds what is left, so the 0xFF belongs to the text and is no end byte.
TEST(PlateDump, DamagedPlatesAreDumpedAsFarAsTheyGo) {
    const DamagedCase cases[] = {
        {"unknown type byte", {3, 1, 0, 2, 0, 5, 7, 0xFF}, "unknown type byte 7 at 6\n",
         "damaged at stream position 6 (unknown type byte 7)"},
        {"no end byte", {3, 1, 0, 2, 0, 5}, "end of file at 6 before any end byte\n",
         "damaged at stream position 6 (no end byte)"},
        {"record cut by the end of the file", {3, 1, 0, 2, 0, 5, 0, 1, 0}, "line record at 6 cut off by the end of file\n",
         "damaged at stream position 6 (cut line record)"},
        {"text longer than the file", {4, 0, 0, 0, 0, 9, 0, 0, 0, 1, 'A', 0xFF}, "text record at 0 cut off by the end of file\n",
         "damaged at stream position 0 (cut text record)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        std::string out;
        EXPECT_EQ(dumpPlate(plate(1, c.stream), kText, out), DumpStatus::Damaged);
        EXPECT_TRUE(out.ends_with(c.stop)) << out;
        EXPECT_EQ(damageAt(walkPlate(plate(1, c.stream))), c.damage);
    }
}

// A kind without a name is no damage: the plate is listed as usual and stays Sound.
TEST(PlateDump, UnknownKindIsNamedSo) {
    std::string out;
    EXPECT_EQ(dumpPlate(plate(7, {0xFF}), kText, out), DumpStatus::Sound);
    EXPECT_EQ(out, "magic KDR, kind 7 (unknown), 6 bytes\nend byte at 0, 0 bytes after it\n");
}

TEST(PlateDump, LongerThanAPlateBufferIsDamaged) {
    // The very first byte is an end byte, so the records give no cause for complaint. The length
    // alone, one byte over the limit, makes the plate Damaged.
    std::vector<uint8_t> stream(12002, 0xFF); // 12,007 bytes with the header
    std::string out;
    EXPECT_EQ(dumpPlate(plate(0, stream), kText, out), DumpStatus::Damaged);
    EXPECT_NE(out.find("longer than the 12006 bytes"), std::string::npos);
}

TEST(PlateDump, FilesThatAreNotPlates) {
    std::string out;
    // These four bytes begin with the right letters but do not fill the header, so the message is
    // about the length.
    EXPECT_EQ(dumpPlate(bytes("KDR\x01"), kText, out), DumpStatus::NotAPlate);
    EXPECT_EQ(out, "not a plate file: shorter than its 5-byte header");
    // Six bytes are enough for a header, so here the first letters decide. The message is plain
    // text even though JSON was asked for, and it replaces the one before.
    EXPECT_EQ(dumpPlate(bytes("GIF87a"), kJson, out), DumpStatus::NotAPlate);
    EXPECT_EQ(out, "not a plate file: it does not begin with \"KDR\"");
}

} // namespace
} // namespace quorvan
