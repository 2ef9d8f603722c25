// plate-tool: the programs and their files without a window. `play` runs a program on the
// scripted back end from a key script and writes the pictures it asks for. Each command's
// options are one table (tools/command_line.h), from which its arguments are parsed and its
// usage, its help and the completion made.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "document/given_plate.h"
#include "format/plate_format.h"
#include "editor/main_loop.h"
#include "platform/file_size_limit.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/png_snapshot.h"
#include "platform/quoted_name.h"
#include "platform/version.h"
#include "tools/command_line.h"
#include "tools/input_file.h"
#include "tools/output_file.h"
#include "tools/parallel.h"
#include "tools/plate_assemble.h"
#include "tools/plate_diff.h"
#include "tools/plate_dump.h"
#include "tools/plate_render.h"
#include "tools/progress.h"
#include "tools/plate_thumbnail.h"
#include "tools/publish/publish.h"
#include "tools/publish/set_dates.h"
#include "tools/publish/web_edition.h"
#include "tools/render_paper.h"
#include "tools/text_pages.h"
#include "viewer/viewer_loop.h"

namespace {

using quorvan::Command;
using quorvan::Completes;
using quorvan::Given;
using quorvan::keep;
using quorvan::kFile;
using quorvan::kFlag;
using quorvan::kFolder;
using quorvan::kText;
using quorvan::kWord;
using quorvan::number;
using quorvan::Option;

// Also the status for a file that cannot be used and for a failure caught in main, not just for
// wrong arguments.
constexpr int kExitBadUsage = 2;
// Returned by play alone, so that a script can tell a program that was still waiting for a key
// from one that ended by itself.
constexpr int kExitScriptEnded = 3;

// What every command tells about the files it reads and writes.
constexpr const char* kFilesHelp =
    "Every file named is read only if it is a regular file, a pipe or a FIFO (- is standard\n"
    "input; a FIFO nobody writes to is an empty input), not a folder, device or socket, and no\n"
    "further than the bytes it can hold. Every file written is written whole or not at\n"
    "all (a temporary beside it, renamed over it when complete): a failure, SIGINT or SIGTERM\n"
    "leaves what had its name as it was. A folder, device, FIFO or socket where a file is to go,\n"
    "or a name that does not end in .png (.pdf, .svg, .kdr), is refused. A wrong option or file\n"
    "gets one line saying so, and a wrong option the command's usage line after it. Standard\n"
    "output that cannot be written (a full disk) gets one line and status 2. -- ends the\n"
    "options: each argument after it is a file.\n";

// Declared ahead of the table it searches: the table names the functions that do the commands'
// work, and some of those call usageError, which needs this.
const Command* commandNamed(std::string_view name);

// One line saying what is wrong with the command's arguments, then its usage line.
int usageError(const Command& command, const std::string& message) {
    // The reason comes first and the usage line second, both on standard error, so that standard
    // output stays free for what a command prints.
    std::fprintf(stderr, "plate-tool: %s: %s\nUsage: plate-tool %s\n", command.name, message.c_str(),
                 quorvan::usageLine(command).c_str());
    return kExitBadUsage;
}

// For checks made after the parsing, where the Command is no longer at hand. The name has to be
// one of kCommands, as the pointer found is dereferenced without a test.
int usageError(const char* command, const std::string& message) { return usageError(*commandNamed(command), message); }

// A file or script that cannot be used: one line, no usage.
int inputError(const std::string& message) {
    // The status is returned so that a caller can say the reason and leave in one statement.
    std::fprintf(stderr, "plate-tool: %s\n", message.c_str());
    return kExitBadUsage;
}

// The command's arguments parsed into `args` by its table; false, once the usage error is
// said, when they are refused.
template <typename Args>
bool parsed(const Command& command, std::vector<Option> (*table)(Args&), int argc, char** argv, Args& args) {
    // An empty string means accepted. The table holds references into `args`, so parsing fills the
    // very object the caller passed in; the arguments that are no options go to its `operands`.
    const std::string refused = quorvan::parseArguments(command, table(args), argc, argv, args.operands);
    if (!refused.empty()) usageError(command, refused);
    return refused.empty();
}

// A command whose arguments are all in its table: parsed, then its work.
template <typename Args, std::vector<Option> (*table)(Args&), int (*work)(const Args&)>
int parsedThen(const Command& command, int argc, char** argv) {
    // The table and the work are template arguments, so each command becomes a plain function that
    // kCommands can hold at compile time. The work runs only on arguments that were accepted, and
    // can count on the number of operands the table demands.
    Args args;
    return parsed(command, table, argc, argv, args) ? work(args) : kExitBadUsage;
}

// hardware_concurrency may answer 0 when the number is not known, and no job at all would do no
// work.
unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// The result tells whether the name is known; false makes the parser refuse the value with the
// option's own wording.
bool keepPalette(quorvan::Palette& palette, const Given& value) { return quorvan::paletteNamed(value.text, palette); }

// ---------------------------------------------------------------------------------------------
// play

struct PlayArgs {
    // Set by playCommand from the first word, not by an option.
    bool editor = false;               // or the viewer
    std::vector<std::string> operands; // the plate file to start on, if one is given
    quorvan::ProgramOptions program;   // as the programs take them: --dir DIR and PLATE
    // keysInFile says which of the two this is, so they are set together.
    std::string keys;                  // the key script, or the name of its file
    bool keysInFile = false;
    std::string finalShot;
};

// Shared by both options, as either one supplies the keys.
constexpr const char* kGiveKeys = "give the keys with --keys or --keys-text";

// The functions in the table hold a reference to `a` and write into it while the arguments are
// parsed, so the table must not outlive it. The other tables below work the same way.
std::vector<Option> playOptions(PlayArgs& a) {
    return {
        {"--dir", "DIR", kFolder, "the folder to work in",
         [&a](const Given& value) {
             a.program.directory = value.text;
             // Kept apart from the name, because without --dir the folder depends on whether a
             // PLATE is given.
             a.program.directoryGiven = true;
             return true;
         },
         "the folder the program works in, reading and writing its files there (default: the current "
         "directory, or PLATE's folder)"},
        {"--keys", "SCRIPT-FILE", kFile, "a key script file",
         [&a](const Given& value) {
             a.keys = value.text;
             // Each of the two options sets both fields, so the one applied last leaves a pair
             // that belongs together.
             a.keysInFile = true;
             return true;
         },
         "the key script, read from a file", kGiveKeys},
        {"--keys-text", "SCRIPT", kText, "a key script",
         [&a](const Given& value) {
             a.keys = value.text;
             a.keysInFile = false;
             return true;
         },
         "the key script itself", kGiveKeys},
        {"--final-shot", "FILE.png", kFile, "the name of a PNG file", keep(a.finalShot),
         "when the script runs out while the program waits for a key, the picture of the plate (rows 0 "
         "to 750) to write"},
    };
}

// A picture the script or --final-shot asks for, whole or not at all.
std::string writeSnapshot(const std::string& file, const quorvan::VideoMemory& video, int firstRow, int rows) {
    // No batch is passed, so each snapshot is written by itself. The function has the shape
    // setSnapshotWriter takes, and its result is empty or the reason of the failure.
    return quorvan::writePicturePng(file, video, firstRow, rows);
}

// The key script, from its file or the argument; false once the reason it cannot be had is said.
bool readKeyScript(const PlayArgs& a, std::string& script) {
    // Text from the command line is taken as it is; the limit on the length below is for a file.
    if (!a.keysInFile) {
        script = a.keys;
        return true;
    }
    const quorvan::InputFile file = quorvan::readInputFile(a.keys, quorvan::kKeyScriptMost, "key script");
    if (!file.ok()) {
        inputError("play: " + file.error);
        return false;
    }
    // A script cut at the limit would press other keys than its author wrote, so it is refused,
    // where a user symbol file is simply read up to its limit.
    if (file.longer) {
        inputError("play: cannot read the key script " + quorvan::quotedName(a.keys) + ": longer than " +
                   std::to_string(quorvan::kKeyScriptMost / (1024 * 1024)) + " MiB");
        return false;
    }
    // Copied byte for byte; parseKeyScript is the one to judge the contents.
    script.assign(file.bytes.begin(), file.bytes.end());
    return true;
}

// Every picture's name is looked at before the program runs: "" or why one is refused.
std::string refusedPictureName(const PlayArgs& a, const quorvan::ScriptParse& script) {
    // The program may run for a long while and write into its folder before it reaches a snapshot.
    // Looking at the names first means a wrong ending is told before any of that happens.
    std::vector<std::string> pictures;
    if (!a.finalShot.empty()) pictures.push_back(a.finalShot);
    // The events are a variant of keys and snapshot commands; get_if gives null for the others,
    // which are passed over.
    for (const auto& event : script.events)
        if (const auto* shot = std::get_if<quorvan::SnapshotCommand>(&event)) pictures.push_back(shot->file);
    // The first name refused is the one told, --final-shot's before those of the script.
    for (const std::string& picture : pictures)
        if (std::string refused = quorvan::checkOutputName(picture, {".png"}); !refused.empty()) return refused;
    return "";
}

int runProgram(const PlayArgs& a, const quorvan::ScriptParse& script) {
    // A copy, as the operand still has to go in and the arguments are const.
    quorvan::ProgramOptions options = a.program;
    if (!a.operands.empty()) options.plate = a.operands[0];
    auto files = quorvan::openProgramFiles("plate-tool: play", options);
    // Nothing is said here: openProgramFiles is given the prefix for its own messages.
    if (!files) return kExitBadUsage;
    // The program does not see the path from the command line but the fixed name kGivenPlateName.
    // Null starts it without a plate.
    const char* firstPlate = options.plate.empty() ? nullptr : quorvan::kGivenPlateName;
    // The machine takes over the files. It is declared outside the try, because the picture below
    // is taken from its video memory after the exception has left the program.
    quorvan::HeadlessMachine machine(std::move(files), script.events);
    // Has to be in place before the program runs, as snapshots are written while it does.
    machine.setSnapshotWriter(writeSnapshot);
    int status = 0;
    try {
        status = a.editor ? quorvan::runPlateEditor(machine, firstPlate) : quorvan::runPlateViewer(machine, firstPlate);
    } catch (const quorvan::ScriptEnded&) {
        // The script ran out while the program waited for a key, which is the usual end of a
        // script that does not quit the program.
        status = kExitScriptEnded;
        const std::string failed =
            a.finalShot.empty() ? "" : writeSnapshot(a.finalShot, machine.video, 0, quorvan::kPlateRows);
        // inputError returns 2, which takes the place of the 3 just set.
        if (!failed.empty()) status = inputError(failed);
    }
    // A snapshot that failed did not stop the program. The failures are said here, after the run,
    // and turn either a 0 or a 3 into 2.
    for (const std::string& failure : machine.failedSnapshots()) {
        std::fprintf(stderr, "plate-tool: %s\n", failure.c_str());
        status = kExitBadUsage;
    }
    return status;
}

int play(const PlayArgs& a) {
    // An empty PLATE is no plate file, and the programs refuse it so.
    if (!a.operands.empty() && a.operands[0].empty()) return usageError("play", "unexpected argument ''");
    // The order is read, parse, check the names, run: a script with a mistake in it is refused
    // before the program has touched its folder.
    std::string keys;
    if (!readKeyScript(a, keys)) return kExitBadUsage;
    const quorvan::ScriptParse script = quorvan::parseKeyScript(keys);
    if (!script.error.empty()) return inputError("play: bad key script: " + script.error);
    if (const std::string refused = refusedPictureName(a, script); !refused.empty()) return inputError("play: " + refused);
    return runProgram(a, script);
}

// play's first word is the program it runs; the options follow it.
int playCommand(const Command& command, int argc, char** argv) {
    // argc counts what follows the command's name, so 0 means that the program's name is missing.
    if (argc < 1) return usageError(command, "which program? (editor or viewer)");
    const std::string program = argv[0];
    if (program != "editor" && program != "viewer")
        return usageError(command, "unknown program " + quorvan::quotedName(program) + " (editor or viewer)");
    PlayArgs args;
    args.editor = program == "editor";
    // The program's name is stepped over before the parsing. Thus it is not counted as an operand,
    // of which the table allows one at most: the PLATE.
    return parsed(command, playOptions, argc - 1, argv + 1, args) ? play(args) : kExitBadUsage;
}

// ---------------------------------------------------------------------------------------------
// dump

struct DumpArgs {
    std::vector<std::string> operands; // the plate file
    quorvan::DumpOptions options;
};

std::vector<Option> dumpOptions(DumpArgs& a) {
    return {
        {"--json", nullptr, kFlag, nullptr, keep(a.options.json), "as one JSON document, a record a line"},
        {"--no-offsets", nullptr, kFlag, nullptr,
         [&a](const Given&) {
             // A flag that clears a field; keep, used for --json, is for one that is set.
             a.options.offsets = false;
             return true;
         },
         "without stream positions and sizes, so that a record removed changes no other line"},
    };
}

int dump(const DumpArgs& a) {
    // The table asks for exactly one operand, so there is a first one.
    const std::string& path = a.operands[0];
    const quorvan::InputFile file = quorvan::readInputFile(path, quorvan::kPlateFileMost, "plate file");
    if (!file.ok()) return inputError(file.error);
    // Nothing the editor or the viewer could have written: a plate's buffer holds no more.
    if (file.longer)
        return inputError(quorvan::quotedName(path) + ": not a plate file: longer than the " +
                          std::to_string(quorvan::kPlateFileMost) + " bytes a plate file holds");
    std::string out;
    const auto status = quorvan::dumpPlate(file.bytes, a.options, out);
    // Looked at before the printing, since `out` then holds the reason and not a dump.
    if (status == quorvan::DumpStatus::NotAPlate) return inputError(quorvan::quotedName(path) + ": " + out);
    if (const quorvan::OutputResult printed = quorvan::writeStandardOutput(out); !printed.ok())
        return inputError(printed.error);
    // The values of DumpStatus are the exit statuses, 0 for sound and 1 for damaged, so
    // renumbering the enum would change what scripts see.
    return static_cast<int>(status);
}

// ---------------------------------------------------------------------------------------------
// assemble

struct AssembleArgs {
    std::vector<std::string> operands; // the text
    // Empty stands for standard output.
    std::string out;
};

std::vector<Option> assembleOptions(AssembleArgs& a) {
    return {
        {"-o", "PLATE.KDR", kFile, "the name of the plate file to write", keep(a.out),
         "the plate file to write (without it, standard output, unless that is a terminal)"},
    };
}

// The most text assemble reads: the dump of a full plate is some 500 KB.
constexpr size_t kPlateTextMost = 4 * 1024 * 1024;

int assemble(const AssembleArgs& a) {
    const std::string& textPath = a.operands[0];
    // Looked at before the text is read, so that a wrong name is told at once and not after
    // waiting for the end of standard input.
    if (!a.out.empty())
        if (const std::string refused = quorvan::checkOutputName(a.out, {".kdr"}); !refused.empty())
            return inputError("assemble: " + refused);
    const quorvan::InputFile file = quorvan::readInputFile(textPath, kPlateTextMost, "plate text");
    if (!file.ok()) return inputError("assemble: " + file.error);
    // Used in messages, where a quoted '-' would look like a file of that name.
    const std::string textName = textPath == "-" ? "standard input" : quorvan::quotedName(textPath);
    if (file.longer)
        return inputError("assemble: " + textName + " is longer than " + std::to_string(kPlateTextMost / (1024 * 1024)) +
                          " MiB: no plate's text is");
    // The view points into file.bytes without a copy, and with an explicit length, as the bytes
    // have no ending zero.
    const quorvan::Assembled plate =
        quorvan::assemblePlate(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    if (!plate.ok()) {
        // Printed here and not through inputError, which would return 2: a text that is wrong
        // gives 1, a text that cannot be read gives 2.
        std::fprintf(stderr, "plate-tool: assemble: %s: %s\n", textName.c_str(), plate.error.c_str());
        return 1;
    }
    // Made from a pair of iterators, so zero bytes within the plate are kept.
    const std::string bytes(plate.bytes.begin(), plate.bytes.end());
    if (a.out.empty()) {
        // Bytes of a plate would garble a terminal. A pipe or a redirected output passes this
        // test.
        if (isatty(STDOUT_FILENO)) return inputError("assemble: give the plate file's name with -o: a plate is not for a terminal");
        if (const quorvan::OutputResult printed = quorvan::writeStandardOutput(bytes); !printed.ok())
            return inputError(printed.error);
        return 0;
    }
    if (const quorvan::OutputResult written = quorvan::writeOutputFile(a.out, bytes); !written.ok())
        return inputError("assemble: " + written.error);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// diff

struct DiffArgs {
    std::vector<std::string> operands; // the old plate file and the new one
    quorvan::DiffRequest request;
};

// --page and --palette say something about the picture alone, so both of them name -o as the
// option they need.
constexpr quorvan::Needs kNeedsPicture{"-o", "a picture to write"};

std::vector<Option> diffOptions(DiffArgs& a) {
    return {
        {"--json", nullptr, kFlag, nullptr, keep(a.request.json), "as one JSON document"},
        {"-o", "DIFF.png", kFile, "the name of the picture to write", keep(a.request.picture),
         "also a picture of the change: red what only OLD shows, green what only NEW shows, yellow ink of "
         "another colour, grey the same"},
        {"--page", "N|all", number(1, quorvan::kTextPages), "1 to 5 or all",
         [&a](const Given& value) {
             // value.word is the place of the word among those the option lists, here 0 for "all".
             // The request writes all pages as page 0, which cannot clash with a number, as those
             // start at 1: "--page 3" gives 3, "--page all" gives 0.
             a.request.page = value.word == 0 ? 0 : value.number;
             return true;
         },
         "the text page the picture compares (default 1); all: a picture of each page that differs "
         "(DIFF-p1.png ...)",
         nullptr, kNeedsPicture},
        {"--palette", "screen|paper", kWord, "screen or paper",
         [&a](const Given& value) { return keepPalette(a.request.palette, value); },
         "the picture in the colours the programs show (default), or on white", nullptr, kNeedsPicture},
    };
}

int diff(const DiffArgs& a) {
    // A copy that takes the two file names. The table asks for exactly two operands, the old one
    // first.
    quorvan::DiffRequest request = a.request;
    request.oldFile = a.operands[0];
    request.newFile = a.operands[1];
    // The exit status is runPlateDiff's own; nothing is added to it here.
    return quorvan::runPlateDiff(request);
}

// ---------------------------------------------------------------------------------------------
// render

struct RenderArgs {
    std::vector<std::string> operands; // the plate files
    std::string out;
    quorvan::RenderOptions options;
    // Shown means that no --page was given, which differs from --page 1: a PDF then has the text
    // pages that hold text, not page 1 alone.
    quorvan::BookletPages pages = quorvan::BookletPages::Shown;
    unsigned jobs = cores();
    // The palette by itself cannot tell a default from a choice: Screen may be either. A PDF needs
    // to know, as its own default is Paper.
    bool paletteGiven = false;
};

std::vector<Option> renderOptions(RenderArgs& a) {
    return {
        {"-o", "OUT.png|DIR|OUT.pdf|OUT.svg", kFile, "the output's name (OUT.png, OUT.pdf or OUT.svg) or a folder",
         keep(a.out),
         "a PNG picture, a folder for a picture of each plate named after its file, a PDF of all the "
         "plates, or an SVG picture of one: the name's ending says which, in any case",
         "give the picture's name with -o"},
        {"--as", "viewer|editor", kWord, "viewer or editor",
         [&a](const Given& value) {
             // The place of the word in "viewer|editor": 0 is the viewer, 1 the editor. Turning
             // the two round in the table would turn the meaning round.
             a.options.asEditor = value.word == 1;
             return true;
         },
         "the viewer's picture (default) or the editor's DISPLAY"},
        {"--page", "N|all", number(1, quorvan::kTextPages), "a page number, 1 to 5, or all",
         [&a](const Given& value) {
             // Any number means Chosen, even 1. With "all" the page in the options stays as it
             // was, since the pages are then counted through by the render.
             a.pages = value.word == 0 ? quorvan::BookletPages::All : quorvan::BookletPages::Chosen;
             if (value.word != 0) a.options.page = value.number;
             return true;
         },
         "text page N of a SID/STAR plate (in a PDF, that page alone); all: every text page, in a PNG "
         "picture each (OUT-p1.png ... OUT-p5.png; of a plate of another kind OUT-p1.png), in a PDF all "
         "five"},
        {"--scale", "N", number(1, 16), "a whole number of pixels, 1 to 16", keep(a.options.scale),
         "in a PNG picture, each pixel a block of N x N pixels"},
        {"--symbols", "USER.SHP", kFile, "a symbol file (USER.SHP)", keep(a.options.userSymbols),
         "the user symbol file to put beside the plate"},
        {"--window", nullptr, kFlag, nullptr, keep(a.options.shownWindow),
         "the shown 640 x 480 window instead of rows 0 to 750"},
        {"--palette", "screen|paper", kWord, "screen or paper",
         [&a](const Given& value) {
             // Set before the name is checked, which does no harm: an unknown name ends the
             // command.
             a.paletteGiven = true;
             return keepPalette(a.options.palette, value);
         },
         "the colours the programs show (the default for PNG and SVG), or the paper palette (the "
         "default for a PDF): colour 0 white, each ink a colour that reads on white"},
        {"-j", "N", number(1, 1024), "a number of files at a time, 1 to 1024", keep(a.jobs),
         "render N files at a time (default: the number of cores)"},
    };
}

// The kind of output a name ends in, in any case: "PNG", "PDF", "SVG", or empty for another.
std::string outputKind(const std::string& out) {
    // Only the last part of the path counts: "maps.pdf/out" has no ending, "out.PDF" has ".pdf"
    // once made small.
    std::string ending = std::filesystem::path(out).extension().string();
    // tolower is undefined for a negative value, which a char above 127 can be; hence the cast to
    // unsigned char first.
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".png" ? "PNG" : ending == ".pdf" ? "PDF" : ending == ".svg" ? "SVG" : "";
}

// The notes of a render, once its progress line is cleared, and the exit status they make.
int reportNotes(quorvan::Progress& progress, const quorvan::RenderNotes& notes) {
    // Has to come before the notes, which would otherwise be written into the progress line on the
    // same terminal.
    progress.finish();
    for (const quorvan::RenderNote& note : notes) std::fprintf(stderr, "plate-tool: %s\n", note.text.c_str());
    return quorvan::renderStatus(notes);
}

// The picture of each plate in the folder `out`, named after the plate file with .png.
std::vector<std::string> picturesInFolder(const std::vector<std::string>& plates, const std::string& out) {
    // "north/A.KDR" into the folder "out" gives "out/A.png". "south/A.kdr" would give the same
    // name, and it is renderPng that refuses such a pair.
    std::vector<std::string> pictures;
    pictures.reserve(plates.size());
    for (const std::string& plate : plates)
        pictures.push_back(
            (std::filesystem::path(out) / std::filesystem::path(plate).filename()).replace_extension(".png").string());
    return pictures;
}

// The plates a render takes: those named, or the plate files of the one folder named.
struct RenderInputs {
    std::vector<std::string> plates;
    // Not empty only when one folder was named alone; everyFileSkipped relies on this to tell a
    // folder's files from files named one by one.
    std::string folder; // the folder they are of, or empty
};

// The line saying that a folder gave no plate to render.
std::string noPlateIn(const std::string& folder) {
    return "render: " + quorvan::quotedName(folder) + " holds no plate file (*.kdr)";
}

// Of a folder whose every file was skipped, nothing was rendered.
bool everyFileSkipped(const RenderInputs& in, const quorvan::RenderNotes& notes) {
    // A plate gives at most one skipped note, so as many skipped notes as plates means that none
    // was drawn. Three files with two skipped still count as a render, with status 1. The cast is
    // there because count_if returns a signed number.
    return !in.folder.empty() &&
           static_cast<size_t>(std::count_if(notes.begin(), notes.end(), [](const quorvan::RenderNote& note) {
               return note.skipped;
           })) == in.plates.size();
}

// PNG pictures: one of each plate (with --page all one of each of its text pages), into the
// folder `out` or as `out`.
int renderPng(const RenderArgs& a, const RenderInputs& in, const quorvan::RenderOptions& given, bool folder) {
    const std::vector<std::string>& plates = in.plates;
    // Without a folder there is a single name; render has by then refused several plates for one
    // PNG, so the two lists are of the same length, as renderPictures needs.
    const std::vector<std::string> pictures = folder ? picturesInFolder(plates, a.out) : std::vector<std::string>{a.out};
    // Two plates whose pictures would take one name would overwrite each other.
    if (size_t j = 0, k = 0; quorvan::firstRepeatedName(pictures, j, k))
        return inputError("render: " + quorvan::quotedName(plates[j]) + " and " + quorvan::quotedName(plates[k]) +
                          " would both be written as " + quorvan::quotedName(pictures[k]));
    quorvan::RenderOptions options = given;
    // With all pages, "out.png" itself is not written but the names pagePictureName makes of it,
    // which is why those are checked as well. For a folder this check is passed over.
    options.eachPage = a.pages == quorvan::BookletPages::All;
    // Every name a page's picture may take is looked at before anything is written.
    for (int page = 1; page <= quorvan::kTextPages && options.eachPage && !folder; ++page)
        if (std::string refused = quorvan::checkOutputName(quorvan::pagePictureName(a.out, page), {".png"});
            !refused.empty())
            return inputError(refused);
    quorvan::Progress progress("render");
    quorvan::RenderNotes notes = quorvan::renderPictures(plates, pictures, options, a.jobs, progress);
    // The notes so far would make status 1. This one is a failure, so a folder without a single
    // real plate gives 2, like a folder with no *.kdr file in it.
    if (everyFileSkipped(in, notes)) notes.push_back({true, noPlateIn(in.folder)});
    return reportNotes(progress, notes);
}

int render(const RenderArgs& a) {
    // With an error code, is_directory returns false for a name that does not exist instead of
    // throwing. The code itself is not looked at, as a name that is no folder is all that matters
    // here.
    std::error_code notAFolder;
    const bool folder = std::filesystem::is_directory(a.out, notAFolder);
    // An output folder takes PNG pictures, so it counts as that kind from here on.
    const std::string kind = folder ? "PNG" : outputKind(a.out);
    // An ending that is not known leaves `kind` empty and is passed over here: the better message
    // for it comes from checkOutputName below.
    if (!kind.empty() && kind != "PNG" && a.options.scale != 1)
        return usageError("render", "--scale is for PNG pictures, not " + kind);
    if (kind == "SVG" && a.pages == quorvan::BookletPages::All)
        return usageError("render", "--page all is for PNG pictures and a PDF, not SVG");
    // A folder named alone gives its plate files, as the same list on the command line would.
    RenderInputs in{a.operands, ""};
    // A copy, because a folder of plates and a PDF each change something in it.
    quorvan::RenderOptions options = a.options;
    // A folder is opened up only when it stands alone. Named among several operands it stays in
    // the list as it is and is treated as a plate file's name.
    if (a.operands.size() == 1 && std::filesystem::is_directory(a.operands[0], notAFolder)) {
        in.folder = a.operands[0];
        if (std::string error; !quorvan::plateFilesIn(in.folder, in.plates, error)) return inputError("render: " + error);
        // An empty folder is told here, so the code below can count on at least one plate, as
        // in.plates[0] for the SVG does.
        if (in.plates.empty()) return inputError(noPlateIn(in.folder));
        // A file named by the user that is no plate is a failure; one that merely lies in the
        // folder is noted and left out.
        options.skipOtherFiles = true;
    }
    // Comes after the folder has been opened up, so that a folder with three plates is refused
    // like three names, and a folder with one plate is taken.
    if (kind == "SVG" && in.plates.size() > 1) return usageError("render", "an SVG picture holds one plate");
    if (!folder) {
        if (std::string refused = quorvan::checkOutputName(a.out, {".png", ".pdf", ".svg"}); !refused.empty())
            return inputError(refused);
        // Again counted after the folder was opened up. A PDF may take several plates and passes.
        if (kind == "PNG" && in.plates.size() > 1)
            return inputError("render: several plate files go into a folder or a PDF, not into " +
                              quorvan::quotedName(a.out));
    }
    if (kind == "PDF") {
        // A PDF is for paper: its pictures are in the paper palette unless --palette says otherwise.
        if (!a.paletteGiven) options.palette = quorvan::Palette::Paper;
        quorvan::Progress progress("render");
        // The palette and the pages go along separately: renderBooklet gets BookletPages itself,
        // as a PDF tells apart the three cases.
        return reportNotes(progress, quorvan::renderBooklet(in.plates, a.out, options, a.pages, a.jobs, progress));
    }
    if (kind == "SVG") {
        // Never started, since there is a single picture to draw; it exists because reportNotes
        // asks for one.
        quorvan::Progress none("render");
        quorvan::RenderNotes notes = quorvan::renderSvg(in.plates[0], a.out, options);
        if (everyFileSkipped(in, notes)) notes.push_back({true, noPlateIn(in.folder)});
        return reportNotes(none, notes);
    }
    // What is left is an output folder or a name that ends in .png.
    return renderPng(a, in, options, folder);
}

// ---------------------------------------------------------------------------------------------
// thumbnail

struct ThumbnailArgs {
    std::vector<std::string> operands; // the plate file and the picture's name
    // The side of the square, not a width: the picture keeps its shape inside it.
    int size = 256;
    quorvan::Palette palette = quorvan::Palette::Screen;
};

std::vector<Option> thumbnailOptions(ThumbnailArgs& a) {
    return {
        {"-s", "SIZE", number(1, 4096), "a size in pixels, 1 to 4096", keep(a.size),
         "the square to fit the picture in, SIZE x SIZE pixels (default 256)"},
        {"--palette", "screen|paper", kWord, "screen or paper",
         [&a](const Given& value) { return keepPalette(a.palette, value); },
         "the colours the programs show (default), or on white"},
    };
}

int thumbnail(const ThumbnailArgs& a) {
    // What a thumbnailer answers for a file it cannot picture: 1, and no picture.
    std::string error = quorvan::checkOutputName(a.operands[1], {".png"});
    // A refused name stops the && before anything is drawn, and leaves its reason in `error`;
    // otherwise writePlateThumbnail puts its own there. Either way the line below has something to
    // say.
    if (error.empty() && quorvan::writePlateThumbnail(a.operands[0], a.size, a.palette, a.operands[1], error)) return 0;
    std::fprintf(stderr, "plate-tool: %s\n", error.c_str());
    // Written out here because inputError would return 2, which this command keeps for wrong
    // arguments.
    return 1;
}

// ---------------------------------------------------------------------------------------------
// publish

quorvan::PublishOptions publishDefaults() {
    quorvan::PublishOptions options;
    // Set before the options are parsed, so -j writes over it.
    options.jobs = cores();
    return options;
}

struct PublishArgs {
    std::vector<std::string> operands; // the folder of plates
    quorvan::PublishOptions options = publishDefaults();
};

std::vector<Option> publishOptions(PublishArgs& a) {
    return {
        {"-o", "SITE_DIR", kFolder, "the site's folder", keep(a.options.site),
         "the site's folder: new, empty, or a set published before", "give the site's folder with -o"},
        {"--previous", "OLD_DIR", kFolder, "the folder of the previous set", keep(a.options.previous),
         "the set published before (its site, or its folder of plate files): the site tells what changed "
         "since"},
        {"--title", "TEXT", kText, "a title", quorvan::keepFilled(a.options.title),
         "the set's title (default: Chart set)"},
        {"--effective", "YYYY-MM-DD", kText, "a date, YYYY-MM-DD",
         [&a](const Given& value) {
             // The text is what is kept; the day is worked out here just to refuse a wrong one
             // while the option's name is still known. --until and --cycle do the same.
             a.options.effective = value.text;
             return quorvan::dayNamed(value.text).has_value();
         },
         "the day the set takes effect (default: the day of SOURCE_DATE_EPOCH, else today)"},
        {"--until", "YYYY-MM-DD", kText, "a date, YYYY-MM-DD",
         [&a](const Given& value) {
             a.options.until = value.text;
             // Whether this day comes after the effective one cannot be told here, as the options
             // may stand in any order; publish leaves that to checkDates.
             return quorvan::dayNamed(value.text).has_value();
         },
         "the day the set stops being in force, after the effective date (default: 28 days after it)"},
        {"--cycle", "YYNN", kText, "a cycle, YYNN (2701: the first of 2027)",
         [&a](const Given& value) {
             a.options.cycle = value.text;
             return quorvan::cycleNamed(value.text).has_value();
         },
         "the aeronautical cycle the set is for, which gives its effective and until dates: the NNth of the "
         "28-day cycles that begin in 20YY (cycle 2001 took effect on 2020-01-02)"},
        {"--palette", "screen|paper", kWord, "screen or paper",
         [&a](const Given& value) {
             // Parsed into a local first, so that options.palette is assigned by a known name
             // alone. Left alone, it lets the site and the booklets have different defaults.
             quorvan::Palette palette;
             if (!keepPalette(palette, value)) return false;
             a.options.palette = palette;
             return true;
         },
         "the colours the site first shows its plates in (default screen) and those of the booklets "
         "(default paper)"},
        {"--paper", "5.5x8.5|a5|a4|letter", kWord, "5.5x8.5, a5, a4 or letter",
         [&a](const Given& value) {
             const auto paper = quorvan::paperNamed(value.text);
             // Assigned only when the name is known, so the default stays in place otherwise.
             if (paper) a.options.paper = *paper;
             return paper.has_value();
         },
         "the booklets' pages (default 5.5x8.5)"},
        {"-j", "N", number(1, 1024), "a number of plates at a time, 1 to 1024", keep(a.options.jobs),
         "draw N plates at a time (default: the number of cores)"},
        {"--dry-run", nullptr, kFlag, nullptr, keep(a.options.dryRun),
         "say what the publish would do (the plates it adds, changes and removes, what it refuses) and write "
         "nothing"},
        {"--allow-removals", nullptr, kFlag, nullptr, keep(a.options.allowRemovals),
         "publish a set that leaves out more than a tenth of the plates of the site it replaces"},
        {"--no-wait", nullptr, kFlag, nullptr, keep(a.options.noWait),
         "refuse at once, rather than wait, while another publish into SITE_DIR works"},
    };
}

int publish(const PublishArgs& a) {
    quorvan::PublishOptions options = a.options;
    options.plates = a.operands[0];
    // Dates and cycle are checked together, once all the options are in. It counts as a usage
    // error, since nothing but the arguments is wrong.
    if (const std::string refused = quorvan::checkDates(options); !refused.empty()) return usageError("publish", refused);
    // A missing web edition is told and the publish goes on: the site is then made without the
    // links that need it.
    options.webEdition = quorvan::findWebEdition();
    if (options.webEdition.empty())
        std::fprintf(stderr, "plate-tool: publish: the web edition is not installed: the plate pages go without "
                             "\"Open in the viewer\"\n");
    // What is said goes on a line of its own, the progress line cleared first. Once a signal is
    // ending it, what fails is what the signal's removing the new site made fail: the signal says
    // what it interrupted instead.
    quorvan::Progress progress("publish");
    // The function borrows `progress`, which lives until after the call. publishSet gets the same
    // object as well, so the lines it says and the count it shows take turns on one terminal line.
    const int status = quorvan::publishSet(options, [&progress](const std::string& line) {
        if (quorvan::interrupted()) return;
        // Clears the progress line before each message, but does not end the counting, as finish
        // below does.
        progress.pause();
        std::fprintf(stderr, "plate-tool: %s\n", line.c_str());
    }, &progress);
    progress.finish();
    return status;
}

// ---------------------------------------------------------------------------------------------
// The commands: how each is called, what it does, its options and its work.

using quorvan::describedOptions;

// This text and the next one each serve both for too few operands and for too many, because their
// commands take exactly two.
constexpr const char* kGivePlates = "give the old plate file and the new one";
constexpr const char* kGivePlateAndPicture = "give the plate file and the picture's name";

// Each entry holds the name, the operands (how they are written, the fewest and the most, what to
// say when one is missing or too many, what completion offers), the help, the options and the
// function to run. A most of -1, as for render, sets no limit. play has a function of its own
// because its first word comes before the options. The help is printed as it stands, so its line
// breaks are made by hand and its last line has to end in one.
constexpr Command kCommands[] = {
    {"play", {"editor|viewer [PLATE]", 0, 1, nullptr, nullptr, Completes::PlateFiles, "editor|viewer"},
     "play runs the program headless with the keys of the script, in DIR, reading and writing its\n"
     "files there; given PLATE, it starts on it as plate-viewer PLATE and plate-editor PLATE do. In\n"
     "the script, key names are read in any case; snap FILE.png (the shown window) and shot FILE.png\n"
     "(rows 0 to 750) take the picture when the program next waits for a key: at the title, once\n"
     "the fade is over. Exit status: 0 when the program ended by itself, 3 when the script ran out\n"
     "while it waited for a key, 2 for a bad argument, script (or a key script file that cannot be\n"
     "read or is longer than 4 MiB), PLATE, or a picture that cannot be written.\n",
     describedOptions<PlayArgs, playOptions>, playCommand},
    {"dump", {"PLATE.KDR", 1, 1, "which plate file?", nullptr, Completes::PlateFiles},
     "dump shows what a plate file holds, record by record. Exit status: 0 for a sound plate, 1 for\n"
     "a damaged one (dumped as far as it goes), 2 for a file that is not a plate (or is longer than\n"
     "the 12006 bytes a plate file holds) or cannot be read.\n",
     describedOptions<DumpArgs, dumpOptions>, parsedThen<DumpArgs, dumpOptions, dump>},
    {"assemble", {"TEXT", 1, 1, "which text? (a file, or - for standard input)", nullptr, Completes::Files},
     "assemble turns the text dump prints (with or without --no-offsets, or --json) back into\n"
     "the plate's bytes: assemble of dump gives the plate again, byte for byte. Records follow\n"
     "one another as the text lists them (its positions and sizes are not read); blank lines and\n"
     "lines beginning with # are passed over. Exit status: 0 made, 1 for a text that is wrong (one\n"
     "line naming its line and column and what was expected), 2 for a bad argument, a text that\n"
     "cannot be read or a plate that cannot be written.\n",
     describedOptions<AssembleArgs, assembleOptions>, parsedThen<AssembleArgs, assembleOptions, assemble>},
    {"diff", {"OLD.KDR NEW.KDR", 2, 2, kGivePlates, kGivePlates, Completes::PlateFiles},
     "diff shows what changed from OLD to NEW, record by record: - removed, + added, ~ a text\n"
     "changed in place, = a run of records the same. Exit status: 0 the same, 1 different, 2 for a\n"
     "file that is not a plate, cannot be read, or is damaged (compared and drawn as far as it\n"
     "goes), or a picture that cannot be written.\n",
     describedOptions<DiffArgs, diffOptions>, parsedThen<DiffArgs, diffOptions, diff>},
    {"render", {"PLATE.KDR...|PLATES_DIR", 1, -1, "which plate file?", nullptr, Completes::PlateFiles},
     "render writes the picture the viewer (or the editor's DISPLAY) shows of a plate file, rows 0\n"
     "to 750, as a 4-bit palette PNG. Several files go into a folder, each picture named after its\n"
     "file; two whose pictures would share a name are refused. PLATES_DIR, named alone, gives its\n"
     "plate files (*.kdr, any case, regular files) in the byte order of their names, as if they\n"
     "were named; one that is no plate file is skipped, with a line saying so. A PDF holds all the\n"
     "plates, in the order given, on 5.5 x 8.5 in pages: a page for each plate, and for a SID/STAR\n"
     "plate one for text page 1 and for each other text page that holds text; each page is named by\n"
     "its file and page in the PDF's outline and page labels, in the paper palette unless --palette\n"
     "screen is given. An SVG image holds one plate, its pixels as rectangles. A damaged plate is\n"
     "drawn as far as it goes, as the viewer shows it, with a line saying so. On a terminal, a line\n"
     "on standard error counts the plates drawn while it works. Exit status 0; 1 when a plate was\n"
     "damaged or a file of PLATES_DIR skipped; 2 when a file is not a plate file or cannot be read,\n"
     "or a picture cannot be written (no PDF is written then).\n",
     describedOptions<RenderArgs, renderOptions>, parsedThen<RenderArgs, renderOptions, render>},
    {"thumbnail", {"PLATE OUT.png", 2, 2, kGivePlateAndPicture, kGivePlateAndPicture, Completes::PlateFiles},
     "thumbnail writes the viewer's picture of the plate, rows 0 to 750, scaled down to fit\n"
     "SIZE x SIZE (never enlarged) with its aspect kept, each pixel the average of those it covers,\n"
     "but ink that covers little of a pixel is shown at a quarter of its colour at least, so that\n"
     "one-pixel lines stay visible, as an RGBA PNG: the thumbnailer of file managers. Exit status 1,\n"
     "and no file, when PLATE cannot be read or is not a sound plate file, or the picture cannot be\n"
     "written; 2 for a bad argument.\n",
     describedOptions<ThumbnailArgs, thumbnailOptions>, parsedThen<ThumbnailArgs, thumbnailOptions, thumbnail>},
    {"publish", {"PLATES_DIR", 1, 1, "which folder of plates?", nullptr, Completes::Folders},
     "publish makes a chart set's static site of the plate files (*.kdr, any case) of PLATES_DIR\n"
     "in SITE_DIR, which it makes or replaces whole: the index by airport and kind, a page for each\n"
     "plate, a search, booklets to print, index.json. Plates whose bytes did not change since the\n"
     "set in SITE_DIR are not drawn again. A plate is known from one set to the next by the airport\n"
     "and procedure its header strip names (else by its file's name): a revision saved under a new\n"
     "name is a change, and its page keeps its address. Refused before anything is written: no\n"
     "plate to publish, two plates of one airport and procedure, a set that leaves out more than a\n"
     "tenth of the plates of the site it replaces (unless --allow-removals). One publish into a\n"
     "SITE_DIR at a time: another waits for it (or with --no-wait refuses). Exit status: 0; 1 when a\n"
     "plate file could not be read (it is listed) or was skipped (no plate file); 2 when no site was\n"
     "made.\n",
     describedOptions<PublishArgs, publishOptions>, parsedThen<PublishArgs, publishOptions, publish>},
};

const Command* commandNamed(std::string_view name) {
    // The name has to match whole and in its case: neither "Dump" nor "du" finds dump. Null for an
    // unknown one lets run go on to the options of the tool itself.
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// plate-tool --help: every command's usage, what each does and its options, the rules of its files.
std::string toolHelp() {
    std::string help;
    // `help` is empty for the first command alone, which gets "Usage: "; the others get seven
    // spaces, the same width, so the lines stand in one column.
    for (const Command& c : kCommands)
        help += std::string(help.empty() ? "Usage: " : "       ") + "plate-tool " + quorvan::usageLine(c) + "\n";
    help += "       plate-tool [COMMAND] --help | -h\n       plate-tool --version\n\n";
    // A second pass over the same table, so a command added there shows up in both parts of the
    // help.
    for (const Command& c : kCommands) help += c.about + quorvan::optionsHelp(c) + "\n";
    return help + kFilesHelp;
}

// plate-tool COMMAND --help.
std::string commandHelp(const Command& c) {
    return "Usage: plate-tool " + quorvan::usageLine(c) + "\n\n" + c.about + quorvan::optionsHelp(c) + "\n" + kFilesHelp;
}

// A command line without a command that plate-tool knows: one line, then how it is called.
int toolUsageError(const std::string& message) {
    // Builds "play|dump|assemble|..." from the table; the bar goes before each name but the first.
    std::string commands;
    for (const Command& c : kCommands) commands += (commands.empty() ? "" : "|") + std::string(c.name);
    std::fprintf(stderr, "plate-tool: %s\nUsage: plate-tool %s ... (plate-tool --help tells more)\n", message.c_str(),
                 commands.c_str());
    return kExitBadUsage;
}

int printed(const std::string& text) {
    // Even a help text can fail to be written, on a full disk for one, and the status is then 2
    // and not 0.
    const quorvan::OutputResult result = quorvan::writeStandardOutput(text);
    return result.ok() ? 0 : inputError(result.error);
}

// Asks for the command's help: --help or -h among its options.
bool asksForHelp(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        // What follows "--" is a file, so "render -o a.png -- -h" draws a file called -h instead
        // of showing the help.
        if (std::strcmp(argv[i], "--") == 0) return false;
        // The arguments are looked at one by one, without knowing which of them are values of
        // options: a "-h" given as a title also asks for help.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

int run(int argc, char** argv) {
    // The command comes first, and its help before its parsing, so "render --help" works without
    // the plate and the -o that render demands. The count and the list are moved on by two, past
    // the tool's name and the command's.
    if (argc >= 2)
        if (const Command* c = commandNamed(argv[1]))
            return asksForHelp(argc - 2, argv + 2) ? printed(commandHelp(*c)) : c->run(*c, argc - 2, argv + 2);
    // The tool's own options count only when they stand alone: "--help dump" falls through and is
    // told to be an unknown command.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return printed(toolHelp());
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return printed(std::string("plate-tool (Quorvan) ") + QUORVAN_VERSION + "\n");
    // The completion the package installs, written from the tables when plate-tool is built.
    if (argc == 2 && std::strcmp(argv[1], "--bash-completion") == 0) return printed(quorvan::bashCompletion(kCommands));
    // The test of argc also keeps argv[1] from being read when there is none.
    return toolUsageError(argc < 2 ? "which command?" : "unknown command " + quorvan::quotedName(argv[1]));
}

} // namespace

// Whatever goes wrong inside, the user gets one line of ours and a status, never a library's
// exception text or an abort.
int main(int argc, char** argv) {
    // Done before any file is written: with the signal ignored, a write beyond the limit fails
    // like other writes and can be told in a line, instead of ending the process.
    quorvan::ignoreFileSizeLimitSignal();
    // Also ahead of the first temporary file, so that an interrupt at any later moment finds its
    // cleaning up in place.
    quorvan::removeTemporariesOnInterrupt();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // A fixed text and no formatting, so that saying it does not ask for the memory that has
        // just run out.
        std::fputs("plate-tool: out of memory\n", stderr);
    } catch (...) {
        std::fputs("plate-tool: stopped by an unexpected failure\n", stderr);
    }
    // Both handlers come down here; a run that ends normally has returned its own status above.
    return kExitBadUsage;
}
