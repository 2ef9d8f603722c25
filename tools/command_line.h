#pragma once
// plate-tool's command line. Each command has one table of its options, a row an option (its
// name, its value as the usage line shows it, what the value must be, where it is kept, what
// it does), and one account of the files it takes. Its arguments are parsed, its usage line and
// its --help made, and the bash completion written from them alone.
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quorvan {

// The shape of an option's value: how the parser checks it, and what the completion offers.
struct Value {
    enum class Kind {
        None,   // a flag: no value
        Text,   // any text, "" too
        File,   // the name of a file (or of a folder to write into), not ""
        Folder, // the name of a folder, not ""
        Word,   // one of the words the option's `shown` lists: "screen|paper"
        Number, // a whole number from `least` to `most`, or a word after the first of `shown` ("N|all")
    } kind = Kind::None;
    int least = 0, most = 0;
};
constexpr Value kFlag{Value::Kind::None};
constexpr Value kText{Value::Kind::Text};
constexpr Value kFile{Value::Kind::File};
constexpr Value kFolder{Value::Kind::Folder};
constexpr Value kWord{Value::Kind::Word};
constexpr Value number(int least, int most) { return {Value::Kind::Number, least, most}; }

// A value as the parser found it.
struct Given {
    std::string text; // as it was given
    int number = 0;   // a number's value
    int word = -1;    // which of the option's words it is, counted from 0; -1 for a number or text
};

// Keeps a value given to an option; false refuses it (a date that is no day of the calendar).
using Keep = std::function<bool(const Given&)>;
Keep keep(bool& flag);           // true once the flag is given
Keep keep(std::string& text);    // the text
Keep keep(int& number);          // the number
Keep keep(unsigned& number);     // the number
Keep keepFilled(std::string& text); // the text, refusing ""

// An option that means something only beside another one (diff's --page beside -o).
struct Needs {
    const char* option = nullptr; // "-o"
    const char* what = nullptr;   // what that one gives, as the message says it: "a picture to write"
};

// One row of a command's table.
struct Option {
    const char* name;  // "-o", "--page"
    const char* shown; // its value in the usage line ("N|all"); nullptr for a flag
    Value value;
    const char* takes; // what the value must be, in the words of the messages; nullptr for a flag
    Keep keep;
    const char* help;  // what it does, for --help
    // For an option that must be given, the line saying so when it is not; the rows that share
    // one line are alternatives, of which one must be given.
    const char* missing = nullptr;
    Needs needs = {};
};

// What the completion offers for a command's files.
enum class Completes { PlateFiles, Files, Folders };

// The files a command takes after its options are taken out.
struct Operands {
    const char* shown;   // in the usage line: "PLATE.KDR...", "OLD.KDR NEW.KDR"
    int least, most;     // how many; `most` -1: any number
    const char* missing; // the line when fewer are given
    const char* tooMany; // the line when more are given; nullptr: "unexpected argument 'X'"
    Completes completes;
    const char* firstWords = nullptr; // words offered for the first one ("editor|viewer")
};

struct Command {
    const char* name;
    Operands operands;
    const char* about; // what it does and its exit status, for --help
    std::vector<Option> (*options)(); // its table, to describe it: the rows keep nothing
    int (*run)(const Command& command, int argc, char** argv); // argc and argv after the name
};

// The rows of `table` bound to a record of arguments nobody reads: for the usage line, the
// help and the completion, which never keep a value.
template <typename Args, std::vector<Option> (*table)(Args&)>
std::vector<Option> describedOptions() {
    Args unread;
    std::vector<Option> rows = table(unread);
    for (Option& row : rows) row.keep = nullptr;
    return rows;
}

// Parses the arguments after the command's name: each option's value checked and kept, the
// other arguments in `operands` ("-" is one, and so is every argument after "--"). Returns ""
// or the one line saying what is wrong ("--page takes a page number, 1 to 5, or all, not '9'").
std::string parseArguments(const Command& command, const std::vector<Option>& options, int argc, char** argv,
                           std::vector<std::string>& operands);

// "render PLATE.KDR... -o OUT.png|DIR [--as viewer|editor] ...": what follows "plate-tool ".
std::string usageLine(const Command& command);

// The command's options, one to a few lines each, for --help.
std::string optionsHelp(const Command& command);

// The bash completion of plate-tool and these commands: a script to source.
std::string bashCompletion(std::span<const Command> commands);

} // namespace quorvan
