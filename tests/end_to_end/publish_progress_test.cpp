// publish's progress line: on a terminal only, each phase counted up (the plates read, drawn,
// the rest of the site made, its files on the disk), cleared before every line said, so that
// the terminal ends showing what a pipe gets, and a pipe gets nothing of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/plate_bytes.h"
#include "support/plate_tool_run.h"
#include "support/terminal_run.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::PlateBytes;
using test::TemporaryDirectory;

const std::string kSamples = QUORVAN_SAMPLES_DIR;
constexpr const char* kEpoch = "1801353600"; // 2027-01-31 00:00 UTC: the summary says no time

struct ProgressCase {
    const char* rule;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> said; // the lines said, in order, the web edition's note left out
    bool progress;                 // a progress line is shown
};

// The bytes without the web edition's note (it depends on the build).
std::string withoutTheWebNote(std::string bytes) {
    const size_t at = bytes.find("plate-tool: publish: the web edition is not installed");
    if (at != std::string::npos) bytes.erase(at, bytes.find('\n', at) + 1 - at);
    return bytes;
}

TEST(PublishProgress, AProgressLineOnATerminalOnlyClearedBeforeEachLineSaid) {
    ::setenv("SOURCE_DATE_EPOCH", kEpoch, 1);
    const ProgressCase cases[] = {
        {"a set published", {"publish", "plates", "-o", "site"}, 0,
         {"plate-tool: published 3 plates of 1 airport into 'site'"}, true},
        {"a damaged plate and a file that is no plate, said between the phases",
         {"publish", "mixed", "-o", "site"}, 1,
         {"plate-tool: 'CUT.KDR': damaged at stream position 0 (cut line record): drawn as far as it goes",
          "plate-tool: 'NOTE.KDR': not a plate file: it does not begin with \"KDR\": skipped",
          "plate-tool: published 4 plates of 1 airport into 'site'"},
         true},
        {"a site's folder refused before anything is read", {"publish", "plates", "-o", "plates/BRWAPT.KDR"}, 2,
         {"plate-tool: 'plates/BRWAPT.KDR' is not a folder"}, false},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.rule);
        TemporaryDirectory dir;
        for (const std::string folder : {"plates", "mixed"}) {
            fs::create_directory(dir.path() / folder);
            for (const char* sample : {"BRWAPT.KDR", "BRWILS27.KDR", "BRWSID.KDR"})
                fs::copy_file(kSamples + "/" + sample, dir.path() / folder / sample);
        }
        test::writeFile(dir.file("mixed/CUT.KDR"), PlateBytes(1).withEnd().substr(0, 5) + std::string("\0\x01", 2));
        test::writeFile(dir.file("mixed/NOTE.KDR"), "a note, not a plate");
        std::string said, command;
        for (const std::string& line : c.said) said += line + "\n";
        for (const std::string& a : c.arguments) command += (command.empty() ? "" : " ") + a;

        const test::ToolRun piped = test::plateTool(dir, command);
        EXPECT_EQ(piped.status, c.status);
        EXPECT_EQ(withoutTheWebNote(piped.errors), said) << "through a pipe, nothing but the lines said";
        fs::remove_all(dir.path() / "site");

        const test::TerminalRun shown = test::onTerminal(dir, c.arguments);
        ASSERT_TRUE(shown.ran);
        EXPECT_EQ(shown.status, c.status);
        const std::string bytes = withoutTheWebNote(shown.bytes);
        EXPECT_EQ(test::screenOf(bytes), test::screenOf(said)) << "at the end the terminal shows the lines said, whole";
        if (!c.progress) {
            EXPECT_EQ(bytes, said) << "no progress line";
            continue;
        }
        EXPECT_EQ(bytes.rfind("\rplate-tool: publish: 0 of ", 0), 0u) << "the line first, as it starts: " << bytes;
        // The lines said, each at the start of a line; between them nothing but progress lines,
        // counting up within their phase, and blanks that clear them.
        std::string rest = bytes;
        for (const std::string& line : c.said) {
            const size_t at = rest.find(line + "\n");
            ASSERT_NE(at, std::string::npos) << line;
            EXPECT_TRUE(at == 0 || rest[at - 1] == '\r' || rest[at - 1] == '\n') << "at the start of a line: " << line;
            rest.erase(at, line.size() + 1);
        }
        const std::regex part("\r(plate-tool: publish: ([0-9]+) of ([0-9]+) (plates read|plates drawn|booklets and "
                              "pages made|files on the disk))? *");
        std::vector<std::string> phases;
        for (std::sregex_iterator m(rest.begin(), rest.end(), part), end; m != end; ++m) {
            if (!(*m)[1].matched) continue;
            EXPECT_LE(std::stoul((*m)[2]), std::stoul((*m)[3])) << (*m)[1];
            if (phases.empty() || phases.back() != (*m)[4]) phases.push_back((*m)[4]);
        }
        EXPECT_EQ(std::regex_replace(rest, part, ""), "") << "nothing but progress lines and blanks: " << rest;
        EXPECT_EQ(phases, (std::vector<std::string>{"plates read", "plates drawn", "booklets and pages made", "files on the disk"}));
        EXPECT_TRUE(rest.ends_with("\r")) << "the last line cleared";
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
}

} // namespace
} // namespace quorvan
