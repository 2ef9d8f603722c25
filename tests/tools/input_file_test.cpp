// The reader of the files named on plate-tool's command line, called directly.
#include "tools/input_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::TemporaryDirectory;

// The result counts as longer only if the file holds at least one byte past the bound: 10 bytes
// with a bound of 10 are whole, while 11 give the first 10 and longer. The rows for 12006, 12007
// and 455 bytes rest on the two constants being 12006 and 454, so a change to either constant
// needs a change here.
TEST(InputFile, ReadsUpToTheBoundAndTellsWhetherThereIsMore) {
    const struct {
        size_t length, most;
        size_t kept;
        bool longer;
    } cases[] = {
        {0, 10, 0, false},   {9, 10, 9, false},          {10, 10, 10, false},        {11, 10, 10, true},
        {5000, 10, 10, true}, {12006, kPlateFileMost, 12006, false}, {12007, kPlateFileMost, 12006, true},
        {200000, 150000, 150000, true}, // more than one step of the read
        {455, kUserSymbolFileMost, 454, true}, {0, 0, 0, false}, {1, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes, at most " + std::to_string(c.most));
        TemporaryDirectory dir;
        std::string bytes(c.length, '\0');
        // The term i / 251 breaks the 256-byte period of i * 7: byte 0 is 0, byte 256 is 1 and
        // byte 65536 is 5, so a block read twice or left out shows up in the comparison.
        for (size_t i = 0; i < c.length; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        test::writeFile(dir.file("f"), bytes);
        const InputFile file = readInputFile(dir.file("f"), c.most, "test file");
        ASSERT_TRUE(file.ok()) << file.error;
        EXPECT_EQ(file.bytes.size(), c.kept);
        EXPECT_EQ(file.longer, c.longer);
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both strings on a failure, up
        // to 150,000 bytes each.
        EXPECT_TRUE(std::string(file.bytes.begin(), file.bytes.end()) == bytes.substr(0, c.kept)) << "the first bytes";
    }
}

TEST(InputFile, WhatIsNotARegularFileIsNamedSoAndNothingIsKept) {
    TemporaryDirectory dir;
    fs::create_directory(dir.path() / "folder");
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    test::writeFile(dir.file("plain"), "KDR");
    const struct {
        std::string path, error;
    } cases[] = {
        {dir.file("folder"), "is a folder"},
        {"/dev/zero", "is a device"},
        {dir.file("none"), "no such file"},
        {dir.file("plain") + "/x", "a part of the path is not a folder"},
        {"", "no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const InputFile file = readInputFile(c.path, 100, "symbol file");
        EXPECT_FALSE(file.ok());
        // The whole message is a fixed frame around the reason, and the third argument of the call
        // supplies the kind of file named in it.
        EXPECT_EQ(file.error, "cannot read the symbol file '" + c.path + "': " + c.error);
        EXPECT_EQ(file.reason, c.error) << "the reason alone";
        EXPECT_TRUE(file.bytes.empty());
        EXPECT_FALSE(file.longer);
    }
}

// Pipes and FIFOs are read as files are, with the same bound; a FIFO nobody writes to is an
// empty input at once, and standard input is "-".
TEST(InputFile, PipesAndFifosAreReadAndAFifoWithoutAWriterIsEmpty) {
    TemporaryDirectory dir;
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, so a reader that did not avoid this
    // would hang the test here.
    const InputFile empty = readInputFile(dir.file("pipe"), 100, "plate file");
    EXPECT_TRUE(empty.ok()) << empty.error;
    EXPECT_TRUE(empty.bytes.empty());

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string data(150, 'x');
    ASSERT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    // The writing end is closed before the read, so that the end of input follows the 150 bytes.
    // The reading end stays open until the read is done, because /dev/fd names a descriptor only
    // while it is open.
    close(fds[1]);
    const InputFile piped = readInputFile("/dev/fd/" + std::to_string(fds[0]), 100, "plate file");
    close(fds[0]);
    EXPECT_TRUE(piped.ok()) << piped.error;
    EXPECT_EQ(piped.bytes.size(), 100u);
    EXPECT_TRUE(piped.longer) << "the bound holds for a pipe too";
}

TEST(InputFile, AMessageStaysOneLineWhateverTheName) {
    const InputFile file = readInputFile("no\nsuch", 10, "plate file");
    EXPECT_EQ(file.error, "cannot read the plate file 'no\\nsuch': no such file");
}

} // namespace
} // namespace quorvan
