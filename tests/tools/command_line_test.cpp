// The rules of a table of options, on a made-up command: what a usage line shows of required
// options, alternatives and options that need another; what the parser keeps and refuses.
#include "tools/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvan {
namespace {

// The initial values are what an option leaves when it is not given: colour "red", level 1, both
// flags false. The cases below rely on them.
struct MakeArgs {
    std::vector<std::string> operands;
    std::string out, key, colour = "red";
    bool quiet = false, every = false;
    int level = 1;
};

// Both key rows carry this text. They are the two that the usage line joins as (--key KEY |
// --key-file FILE), and it is the message when neither is given.
constexpr const char* kGiveKey = "give a key with --key or --key-file";

// The --level keeper holds a reference to a, so a must outlive the returned rows. Row order shows
// in the help, where -o comes first, and in the completion's list of options.
std::vector<Option> makeOptions(MakeArgs& a) {
    return {
        {"-o", "OUT", kFile, "the name of the output", keep(a.out), "the output", "give the output with -o"},
        {"--quiet", nullptr, kFlag, nullptr, keep(a.quiet), "say nothing"},
        {"--level", "N|every", number(1, 3), "a level, 1 to 3, or every",
         [&a](const Given& value) {
             a.level = value.number;
             // The word is counted from 0 among those in the shape: "every" is the first, so it
             // gives 0. After a number such as 3 it must be something else, or every would be set
             // as well.
             a.every = value.word == 0;
             return true;
         },
         "how deep", nullptr, {"--colour", "a colour"}},
        {"--colour", "red|green|blue", kWord, "red, green or blue", keep(a.colour),
         "the colour of it all, in one of three words"},
        {"--key", "KEY", kText, "a key", keep(a.key), "the key", kGiveKey},
        {"--key-file", "FILE", kFile, "a key file", keepFilled(a.key), "the key's file", kGiveKey},
    };
}

// The option table goes in as template arguments, so usageLine, optionsHelp and bashCompletion can
// work from the command alone, with no MakeArgs from the caller.
Command make(Operands operands) {
    return {"make", operands, "make makes.\n", describedOptions<MakeArgs, makeOptions>, nullptr};
}

// At least one operand, and -1 for no upper limit. "which input?" answers too few.
const Command kMake = make({"IN...", 1, -1, "which input?", nullptr, Completes::Files});

// Returns the parser's message, empty when all was accepted. The rows are built over args, so
// options and operands land in the same object. No command name goes in front: words[0] is already
// an argument.
std::string parse(const Command& command, std::vector<std::string> words, MakeArgs& args) {
    std::vector<char*> argv;
    // The loop must go by reference: argv points into the strings of words, which stay alive and
    // unmoved until the parser returns.
    for (std::string& word : words) argv.push_back(word.data());
    return parseArguments(command, makeOptions(args), static_cast<int>(argv.size()), argv.data(), args.operands);
}

TEST(CommandLine, TheUsageLineShowsRequiredOptionsAlternativesAndWhatNeedsWhat) {
    // --level stands inside the brackets of --colour, which it needs, although its row comes first
    // in the table.
    EXPECT_EQ(usageLine(kMake),
              "make IN... -o OUT [--quiet] [--colour red|green|blue [--level N|every]] (--key KEY | --key-file FILE)");
}

TEST(CommandLine, EachOptionIsKeptAsItsShapeSays) {
    // --key and --key-file write the same field, so "--key k --key-file f" is accepted and leaves
    // "f". With "every" the level becomes 0, not its initial 1, because the keeper stores the
    // number in either case.
    const struct {
        const char* rule;
        std::vector<std::string> words;
        std::vector<std::string> operands;
        std::string out, key, colour;
        int level;
        bool every, quiet;
    } cases[] = {
        {"a text and a file", {"a", "-o", "x", "--key", "k"}, {"a"}, "x", "k", "red", 1, false, false},
        {"a text may be empty", {"a", "-o", "x", "--key", ""}, {"a"}, "x", "", "red", 1, false, false},
        {"options anywhere, a flag", {"--quiet", "-o", "x", "a", "--key-file", "f", "b"},
         {"a", "b"}, "x", "f", "red", 1, false, true},
        {"a number", {"a", "-o", "x", "--key", "k", "--colour", "blue", "--level", "3"},
         {"a"}, "x", "k", "blue", 3, false, false},
        {"a number's word", {"a", "-o", "x", "--key", "k", "--colour", "green", "--level", "every"},
         {"a"}, "x", "k", "green", 0, true, false},
        {"the last of an option given twice", {"a", "-o", "x", "-o", "y", "--key", "k", "--key-file", "f"},
         {"a"}, "y", "f", "red", 1, false, false},
        {"- is a file", {"-", "-o", "x", "--key", "k"}, {"-"}, "x", "k", "red", 1, false, false},
        {"after --, every argument is a file", {"-o", "x", "--key", "k", "--", "--quiet", "-"},
         {"--quiet", "-"}, "x", "k", "red", 1, false, false},
        {"a value may begin with -", {"a", "-o", "-x", "--key", "--quiet"},
         {"a"}, "-x", "--quiet", "red", 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // Fresh for each case, so that nothing kept by one case hides a missing value in the next.
        MakeArgs args;
        EXPECT_EQ(parse(kMake, c.words, args), "");
        EXPECT_EQ(args.operands, c.operands);
        EXPECT_EQ(args.out, c.out);
        EXPECT_EQ(args.key, c.key);
        EXPECT_EQ(args.colour, c.colour);
        EXPECT_EQ(args.level, c.level);
        EXPECT_EQ(args.every, c.every);
        EXPECT_EQ(args.quiet, c.quiet);
    }
}

// Faults in the words come before missing options: "a --level 4" is refused for its range, though
// -o, a key and --colour are missing too.
TEST(CommandLine, WhatIsRefusedIsSaidInOneLine) {
    // With nullptr for the second message, an operand too many gets the general "unexpected
    // argument 'b'"; the command below gives its own text for both too few and too many.
    const Command one = make({"IN", 1, 1, "which input?", nullptr, Completes::Files});
    const Command two = make({"A B", 2, 2, "give two", "give two", Completes::Files});
    const struct {
        const char* rule;
        // A reference, so the commands must be named objects that outlive the table.
        const Command& command;
        std::vector<std::string> words;
        const char* refused;
    } cases[] = {
        {"an option no row names", kMake, {"a", "-x"}, "unknown option '-x'"},
        {"a value missing", kMake, {"a", "-o"}, "-o takes the name of the output, but none was given"},
        {"a file's name empty", kMake, {"a", "-o", ""}, "-o takes the name of the output, not ''"},
        {"a number out of range", kMake, {"a", "--level", "4"}, "--level takes a level, 1 to 3, or every, not '4'"},
        {"a number with more after it", kMake, {"a", "--level", "2x"}, "--level takes a level, 1 to 3, or every, not '2x'"},
        {"a word of another case", kMake, {"a", "--colour", "Green"}, "--colour takes red, green or blue, not 'Green'"},
        {"a value its keeper refuses", kMake, {"a", "--key-file", ""}, "--key-file takes a key file, not ''"},
        {"no file", kMake, {"-o", "x", "--key", "k"}, "which input?"},
        {"no file but after --", kMake, {"-o", "x", "--key", "k", "--"}, "which input?"},
        {"a required option", kMake, {"a", "--key", "k"}, "give the output with -o"},
        {"neither of two alternatives", kMake, {"a", "-o", "x"}, kGiveKey},
        {"an option without the one it needs", kMake, {"a", "-o", "x", "--key", "k", "--level", "2"},
         "--level needs a colour (--colour red|green|blue)"},
        {"a file too many", one, {"a", "b", "-o", "x", "--key", "k"}, "unexpected argument 'b'"},
        {"a file too many, said the command's way", two, {"a", "b", "c"}, "give two"},
        {"a file too few, said the command's way", two, {"a", "-o", "x", "--key", "k"}, "give two"},
        {"the first trouble is said", kMake, {"a", "--zoom", "--level", "9"}, "unknown option '--zoom'"},
        {"a name as a message shows it", kMake, {"a", "--\x1b[2J"}, "unknown option '--\\x1b[2J'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        MakeArgs args;
        EXPECT_EQ(parse(c.command, c.words, args), c.refused);
    }
}

TEST(CommandLine, TheHelpHasALineOrTwoForEachOption) {
    const std::string help = optionsHelp(kMake);
    // Descriptions start at column 24. "--colour red|green|blue" with its indent takes 25
    // characters, so its description moves to the next line.
    EXPECT_NE(help.find("\n  --quiet               say nothing\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  --colour red|green|blue\n                        the colour of it all"), std::string::npos) << help;
    // rfind from position 0 can match only there, so this checks that the help begins with the -o
    // row.
    EXPECT_EQ(help.rfind("  -o OUT                the output\n", 0), 0u) << help;
}

TEST(CommandLine, TheCompletionOffersTheOptionsAndTheirValues) {
    const std::string completion = bashCompletion(std::span<const Command>(&kMake, 1));
    EXPECT_NE(completion.find("compgen -W \"make --help -h --version\""), std::string::npos) << completion;
    EXPECT_NE(completion.find("compgen -W \"-o --quiet --level --colour --key --key-file --help\""), std::string::npos);
    // The range of number(1, 3) is written out value by value, followed by the word.
    EXPECT_NE(completion.find("--level)\n                COMPREPLY=($(compgen -W \"1 2 3 every\""), std::string::npos);
    EXPECT_NE(completion.find("--colour)\n                COMPREPLY=($(compgen -W \"red green blue\""), std::string::npos);
    // The two kFile rows share one branch that completes file names; --key takes plain text and is
    // not in it.
    EXPECT_NE(completion.find("-o | --key-file)\n                COMPREPLY=($(compgen -f"), std::string::npos) << completion;
}

} // namespace
} // namespace quorvan
