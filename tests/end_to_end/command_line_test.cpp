// plate-tool's command line through the real program: each command's usage line is the one its
// errors end with and the first line of its help, whose options each have a line of their
// own; -- and - as every command reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/plate_bytes.h"
#include "support/plate_tool_run.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::PlateBytes;
using test::TemporaryDirectory;

// plate-tool's standard output for `arguments`.
std::string outputOf(const TemporaryDirectory& dir, const std::string& arguments) {
    // For calls that should succeed: another status is reported as a failure, but the output is
    // still returned and the test goes on.
    int status = 0;
    const std::string out = test::shellOutput(dir, test::quoted(QUORVAN_PLATE_TOOL) + " " + arguments, status);
    EXPECT_EQ(status, 0) << arguments;
    return out;
}

// Each command with arguments that it refuses for an option it does not take.
const struct {
    const char* command;
    // Some of these also lack arguments that the command needs, as "thumbnail --zoom" does, so the
    // unknown option has to be reported ahead of anything missing.
    const char* refused;
} kCommands[] = {
    {"play", "play editor --zoom"},   {"dump", "dump P.KDR --zoom"},           {"assemble", "assemble --zoom t"},
    {"diff", "diff P.KDR P.KDR --zoom"}, {"render", "render P.KDR --zoom"}, {"thumbnail", "thumbnail --zoom"},
    {"publish", "publish --zoom"},
};

TEST(PlateToolCommandLine, EveryCommandOfTheHelpIsCalledAsItsOwnHelpAndItsErrorsSay) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("P.KDR"), PlateBytes(1).withEnd());
    const std::string help = outputOf(dir, "--help");
    for (const auto& c : kCommands) {
        SCOPED_TRACE(c.command);
        const std::vector<std::string> lines = test::linesOf(outputOf(dir, std::string(c.command) + " --help"));
        ASSERT_FALSE(lines.empty());
        const std::string& usage = lines[0];
        EXPECT_TRUE(usage.starts_with(std::string("Usage: plate-tool ") + c.command + " ")) << usage;
        // Dropping the 7 characters of "Usage: " leaves the call itself. The newline added to it
        // makes the match run to the end of the line, so a usage cut short in the command's help
        // is not accepted.
        EXPECT_NE(help.find(usage.substr(7) + "\n"), std::string::npos) << "plate-tool --help has not " << usage;
        const test::ToolRun run = test::plateTool(dir, c.refused);
        EXPECT_EQ(run.status, 2);
        const std::vector<std::string> errors = test::linesOf(run.errors);
        ASSERT_EQ(errors.size(), 2u) << run.errors;
        EXPECT_EQ(errors[0], std::string("plate-tool: ") + c.command + ": unknown option '--zoom'");
        EXPECT_EQ(errors[1], usage);
    }
}

TEST(PlateToolCommandLine, TheHelpOfACommandHasALineForEachOptionOfItsUsage) {
    TemporaryDirectory dir;
    // An option counts when it follows a bracket, a parenthesis or a space, and a small letter
    // must come after its dashes. In " -o OUT.png" the group captures "-o"; a dash standing alone
    // is not taken.
    const std::regex option(R"([[( ](--?[a-z][a-z-]*))");
    for (const auto& c : kCommands) {
        SCOPED_TRACE(c.command);
        const std::string help = outputOf(dir, std::string(c.command) + " --help");
        // Only the first line is searched for options; the whole help is then searched for their
        // lines.
        const std::string usage = help.substr(0, help.find('\n'));
        int options = 0;
        // An option's line is indented by two spaces and has a space after the name, so the line
        // of --keys-text cannot pass for that of --keys.
        for (auto m = std::sregex_iterator(usage.begin(), usage.end(), option); m != std::sregex_iterator(); ++m, ++options)
            EXPECT_NE(help.find("\n  " + (*m)[1].str() + " "), std::string::npos) << (*m)[1] << " has no line";
        // Without this, a usage line in which the pattern finds nothing would pass with no option
        // checked.
        EXPECT_GT(options, 0);
    }
}

TEST(PlateToolCommandLine, AfterDoubleDashAnArgumentIsAFileAndADashIsStandardInput) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("P.KDR"), PlateBytes(1).line(10, 300, 600, 300, 2).withEnd());
    // The double dash lets the output name -t.png begin with a dash; the options themselves have
    // to come before it.
    const test::ToolRun thumbnail = test::plateTool(dir, "thumbnail -s 64 P.KDR -- -t.png");
    EXPECT_EQ(thumbnail.status, 0) << thumbnail.errors;
    EXPECT_TRUE(fs::exists(dir.path() / "-t.png"));
    fs::copy_file(dir.path() / "P.KDR", dir.path() / "-P.KDR");
    const test::ToolRun render = test::plateTool(dir, "render -o out.png -- -P.KDR");
    EXPECT_EQ(render.status, 0) << render.errors;
    EXPECT_TRUE(fs::exists(dir.path() / "out.png"));
    int status = 0;
    // The shell feeds the file to standard input. The dump must equal the one made by name, so it
    // may not depend on where the plate came from.
    const std::string fromInput = test::shellOutput(dir, test::quoted(QUORVAN_PLATE_TOOL) + " dump - < P.KDR", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fromInput, outputOf(dir, "dump P.KDR"));
}

} // namespace
} // namespace quorvan
