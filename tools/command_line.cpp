/*
 * Reads a command's arguments by its table of options, and writes the usage line, the help and the
 * bash completion from the same kind of table, so that they agree on names and values.
 * parseArguments finds the row of each option, checks its value's shape with fits and hands it to
 * the row's keep function, which writes it to a variable of the caller. Those functions hold
 * references, so the variables must outlive the table. Once all arguments are read,
 * missingArguments checks the rules that span several options. Errors come back as text, and an
 * empty string means success.
 */
#include "tools/command_line.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "platform/quoted_name.h"

namespace quorvan {

Keep keep(bool& flag) {
    // The assignment's value, true, is also the result.
    return [&flag](const Given&) { return flag = true; };
}

// Takes any text, even an empty one. An option given twice keeps its last value, since each call
// overwrites the one before.
Keep keep(std::string& text) {
    return [&text](const Given& value) {
        text = value.text;
        return true;
    };
}

// The number is set by fits only when digits were read. Where a word matched instead ("all" of
// "N|all"), value.word tells which one it was.
Keep keep(int& number) {
    return [&number](const Given& value) {
        number = value.number;
        return true;
    };
}

// A negative number would wrap to a huge one here, so the option's least value has to be 0 or
// more.
Keep keep(unsigned& number) {
    return [&number](const Given& value) {
        number = static_cast<unsigned>(value.number);
        return true;
    };
}

// The false for an empty text makes parseArguments refuse the value with the option's "takes"
// message; the variable has been overwritten by then.
Keep keepFilled(std::string& text) {
    return [&text](const Given& value) {
        text = value.text;
        return !text.empty();
    };
}

namespace {

// Splits at each bar: "N|all" gives "N" and "all". There is at least one part, even for an empty
// text, and the parts are views into `shown`, which must outlive them.
std::vector<std::string_view> partsOf(std::string_view shown) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t bar = shown.find('|', start);
        // Without a further bar the length runs past the end, and substr cuts it to the rest of
        // the text.
        parts.push_back(shown.substr(start, bar - start));
        if (bar == std::string_view::npos) return parts;
        start = bar + 1;
    }
}

// The words an option takes: every one `shown` lists for a word, those after the number's
// placeholder for a number ("N|all": all).
std::vector<std::string_view> wordsOf(const Option& option) {
    if (option.shown == nullptr) return {};
    std::vector<std::string_view> parts = partsOf(option.shown);
    if (option.value.kind == Value::Kind::Number) parts.erase(parts.begin());
    if (option.value.kind == Value::Kind::Number || option.value.kind == Value::Kind::Word) return parts;
    return {};
}

// The whole text must be a decimal number: from_chars takes no leading blank or plus sign, the
// check of `end` refuses "12x", and a number too big for int comes back as an error. `number` may
// be written even when the range check then fails.
bool wholeNumber(std::string_view text, int least, int most, int& number) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    return ec == std::errc() && end == text.data() + text.size() && number >= least && number <= most;
}

// Whether `text` is a value of the option's shape; `given` gets it as found.
bool fits(const Option& option, const std::string& text, Given& given) {
    given.text = text;
    switch (option.value.kind) {
    case Value::Kind::None:
    case Value::Kind::Text: return true;
    case Value::Kind::File:
    case Value::Kind::Folder: return !text.empty();
    case Value::Kind::Word:
    case Value::Kind::Number: break;
    }
    const std::vector<std::string_view> words = wordsOf(option);
    const auto word = std::find(words.begin(), words.end(), text);
    if (word != words.end()) {
        // Counted from 0 without the number's placeholder, so "all" of "N|all" is word 0.
        given.word = static_cast<int>(word - words.begin());
        return true;
    }
    // A Word option that matched none of its words ends here as false; a Number option still has
    // its digits to try.
    return option.value.kind == Value::Kind::Number &&
           wholeNumber(text, option.value.least, option.value.most, given.number);
}

// Gives options.size() when no row has the name, which callers must test before they use it as an
// index. Names match only whole, so neither a shortened name nor "--name=value" finds a row.
size_t rowNamed(const std::vector<Option>& options, std::string_view name) {
    for (size_t k = 0; k < options.size(); ++k)
        if (name == options[k].name) return k;
    return options.size();
}

// Options with the same `missing` message are alternatives, one of which must be given. The texts
// are compared, not the pointers, because equal literals need not share an address.
bool sameMissing(const Option& a, const Option& b) {
    return a.missing != nullptr && b.missing != nullptr && std::string_view(a.missing) == b.missing;
}

std::string withValue(const Option& option) {
    return option.shown == nullptr ? option.name : std::string(option.name) + " " + option.shown;
}

// What is wrong once every argument is read: too few files, an option that must be given and
// is not, or one given without the option it needs.
std::string missingArguments(const Command& command, const std::vector<Option>& options, const std::vector<bool>& given,
                             size_t operands) {
    if (operands < static_cast<size_t>(command.operands.least)) return command.operands.missing;
    for (size_t k = 0; k < options.size(); ++k) {
        if (options[k].missing == nullptr) continue;
        bool any = false;
        // Row k counts as its own alternative, so this covers a lone required option as well as a
        // group: with two rows of one message, either one is enough.
        for (size_t j = 0; j < options.size(); ++j) any = any || (given[j] && sameMissing(options[j], options[k]));
        if (!any) return options[k].missing;
    }
    for (size_t k = 0; k < options.size(); ++k) {
        const Needs& needs = options[k].needs;
        if (!given[k] || needs.option == nullptr) continue;
        const size_t needed = rowNamed(options, needs.option);
        // The size test comes first because rowNamed may give an index past the end of `given`.
        if (needed < options.size() && !given[needed])
            return std::string(options[k].name) + " needs " + needs.what + " (" + withValue(options[needed]) + ")";
    }
    return "";
}

} // namespace

// argv must start at the first argument after the command's name, as reading begins at index 0.
// Operands are added to those already in the vector, which count towards the limits. Values are
// kept as they are met, so an error leaves the earlier ones stored.
std::string parseArguments(const Command& command, const std::vector<Option>& options, int argc, char** argv,
                           std::vector<std::string>& operands) {
    std::vector<bool> given(options.size(), false);
    bool optionsEnd = false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        // Only the first "--" ends the options; a second one is an operand like any other word
        // after it.
        if (!optionsEnd && argument == "--") {
            optionsEnd = true;
        } else if (optionsEnd || argument == "-" || !argument.starts_with('-')) {
            // A negative `most` means no limit.
            if (command.operands.most >= 0 && operands.size() == static_cast<size_t>(command.operands.most))
                return command.operands.tooMany != nullptr ? command.operands.tooMany
                                                           : "unexpected argument " + quotedName(argument);
            operands.push_back(argument);
        } else {
            const size_t k = rowNamed(options, argument);
            if (k == options.size()) return "unknown option " + quotedName(argument);
            const Option& option = options[k];
            Given value;
            if (option.value.kind != Value::Kind::None) {
                const std::string takes = argument + " takes " + option.takes;
                if (i + 1 >= argc) return takes + ", but none was given";
                // The next argument is the value whatever it looks like, even when it begins with
                // a dash. fits must run before keep, which reads what fits has put into `value`.
                if (!fits(option, argv[++i], value) || !option.keep(value)) return takes + ", not " + quotedName(argv[i]);
            } else {
                option.keep(value);
            }
            given[k] = true;
        }
    }
    return missingArguments(command, options, given, operands.size());
}

// An optional option is shown in brackets, a lone required one bare, and alternatives as "(A |
// B)". Alternatives are joined only when their rows are neighbours in the table, though
// missingArguments accepts them anywhere.
std::string usageLine(const Command& command) {
    const std::vector<Option> options = command.options();
    std::string line = std::string(command.name) + " " + command.operands.shown;
    for (size_t k = 0; k < options.size(); ++k) {
        const Option& option = options[k];
        // An option that needs another stands in that one's brackets; alternatives stand in one
        // pair of parentheses, at the first of them.
        if (option.needs.option != nullptr || (k > 0 && sameMissing(options[k - 1], option))) continue;
        std::string part = withValue(option);
        for (const Option& inner : options)
            if (inner.needs.option != nullptr && std::string_view(inner.needs.option) == option.name)
                part += " [" + withValue(inner) + "]";
        size_t last = k;
        // k itself does not skip the rows joined here; the sameMissing test at the top of the loop
        // passes over them.
        while (last + 1 < options.size() && sameMissing(options[last + 1], option))
            part += " | " + withValue(options[++last]);
        if (option.missing == nullptr) part = "[" + part + "]";
        if (last > k) part = "(" + part + ")";
        line += " " + part;
    }
    return line;
}

namespace {

constexpr size_t kHelpColumn = 24;
constexpr size_t kHelpWidth = 95; // as wide as the commands' own lines of help

// `text` in lines of at most kHelpWidth characters (a longer word alone), each after the first
// indented to kHelpColumn; the first goes on from `line`.
std::string wrapped(std::string line, std::string_view text) {
    std::string out;
    bool first = true;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the blank before the word: after 90 characters a word of 4 still fits in 95,
        // and one of 5 starts a new line. `first` keeps a line from being broken before it has a
        // word, which would loop out blank lines for a word that is too long.
        if (!first && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";
            line.assign(kHelpColumn, ' ');
            first = true;
        }
        line += first ? std::string(word) : " " + std::string(word);
        first = false;
        start = end + 1;
    }
    return out + line + "\n";
}

} // namespace

std::string optionsHelp(const Command& command) {
    std::string help;
    for (const Option& option : command.options()) {
        std::string head = "  " + withValue(option);
        // At least two blanks part the head from its help: a head of 22 characters still shares
        // the line, and a longer one gets its own, with the help below it.
        if (head.size() + 2 > kHelpColumn) {
            help += head + "\n";
            head.clear();
        }
        head.resize(kHelpColumn, ' ');
        help += wrapped(head, option.help);
    }
    return help;
}

namespace {

std::string joined(const std::vector<std::string_view>& words) {
    std::string out;
    for (std::string_view word : words) out += (out.empty() ? "" : " ") + std::string(word);
    return out;
}

// The -- keeps compgen from reading a typed word that begins with a dash as an option of its own.
std::string compgen(const std::string& what) { return "COMPREPLY=($(compgen " + what + " -- \"$cur\"))"; }

// What the completion offers for an option's value: "" for nothing.
std::string valueCompletion(const Option& option) {
    std::vector<std::string_view> words = wordsOf(option);
    std::vector<std::string> numbers;
    switch (option.value.kind) {
    case Value::Kind::None:
    case Value::Kind::Text: return "";
    case Value::Kind::File: return compgen("-f");
    case Value::Kind::Folder: return compgen("-d");
    case Value::Kind::Word: return compgen("-W \"" + joined(words) + "\"");
    case Value::Kind::Number:
        // A short range (the text pages) is offered whole, with its words.
        if (option.value.most - option.value.least < 10)
            for (int n = option.value.least; n <= option.value.most; ++n) numbers.push_back(std::to_string(n));
        // The inserted words are views into `numbers`, which must stay unchanged until joined has
        // copied them. A range of 0 to 9 is listed, but 0 to 10 is not.
        words.insert(words.begin(), numbers.begin(), numbers.end());
        return words.empty() ? "" : compgen("-W \"" + joined(words) + "\"");
    }
    return "";
}

std::string operandsCompletion(Completes completes) {
    switch (completes) {
    // Folders are offered too, so that a plate inside one can be reached; -X with ! drops the
    // files that do not match the pattern.
    case Completes::PlateFiles: return "COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X '!*.[kK][dD][rR]' -- \"$cur\"))";
    case Completes::Files: return compgen("-f");
    case Completes::Folders: return compgen("-d");
    }
    return "";
}

// The case of $prev: the options whose values are completed alike, in one branch.
std::string valueCases(const std::vector<Option>& options) {
    std::vector<std::pair<std::string, std::string>> branches; // names, completion
    for (const Option& option : options) {
        if (option.value.kind == Value::Kind::None) continue;
        const std::string offered = valueCompletion(option);
        // Options are grouped by the completion text itself, including the empty one of free text.
        auto branch = std::find_if(branches.begin(), branches.end(), [&](const auto& b) { return b.second == offered; });
        if (branch == branches.end()) branches.push_back({option.name, offered});
        else branch->first += std::string(" | ") + option.name;
    }
    if (branches.empty()) return "";
    std::string out = "            case $prev in\n";
    for (const auto& [names, offered] : branches) {
        out += "            " + names + ")\n";
        if (!offered.empty()) out += "                " + offered + "\n";
        // Every branch returns, even one that offers nothing, so that an option's value is not
        // completed as an operand.
        out += "                return\n                ;;\n";
    }
    return out + "            esac\n";
}

// The order of the parts decides what is offered: an option's value first, then option names after
// a dash, then the command's first words, and the operands last. The first two stand inside the
// test of $options, which an earlier -- has emptied.
std::string commandCompletion(const Command& command) {
    const std::vector<Option> options = command.options();
    std::string names;
    for (const Option& option : options) names += std::string(option.name) + " ";
    std::string out = "    " + std::string(command.name) + ")\n        if [[ $options ]]; then\n";
    out += valueCases(options);
    out += "            if [[ $cur == -* ]]; then\n                " + compgen("-W \"" + names + "--help\"") +
           "\n                return\n            fi\n        fi\n";
    // Word 0 is the program and word 1 the command, so word 2 is the first one after the command.
    if (command.operands.firstWords != nullptr)
        out += "        if [[ $COMP_CWORD -eq 2 ]]; then\n            " +
               compgen("-W \"" + joined(partsOf(command.operands.firstWords)) + "\"") + "\n            return\n        fi\n";
    return out + "        " + operandsCompletion(command.operands.completes) + "\n        ;;\n";
}

} // namespace

// The script returns early while the command's name is being typed, which also keeps the length
// COMP_CWORD-2 of the later slice from being negative. That slice stops before the word being
// completed, so a -- still being typed does not end the options.
std::string bashCompletion(std::span<const Command> commands) {
    std::string names;
    for (const Command& command : commands) names += std::string(command.name) + " ";
    std::string out =
        "# bash completion of plate-tool, as plate-tool --bash-completion writes it from its tables of\n"
        "# options: its commands, each command's options and their values, and plate files (names\n"
        "# ending in .kdr, in any case) where a plate is taken.\n"
        "_plate_tool() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} word options=yes\n"
        "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
        "        " + compgen("-W \"" + names + "--help -h --version\"") + "\n"
        "        return\n"
        "    fi\n"
        "    # After --, every word is a file.\n"
        "    for word in \"${COMP_WORDS[@]:2:COMP_CWORD-2}\"; do\n"
        "        [[ $word == -- ]] && options=\n"
        "    done\n"
        "    case ${COMP_WORDS[1]} in\n";
    for (const Command& command : commands) out += commandCompletion(command);
    return out + "    esac\n}\ncomplete -o filenames -F _plate_tool plate-tool\n";
}

} // namespace quorvan
