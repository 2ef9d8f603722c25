/*
 * Turns the plate files of a folder into descriptions in memory, one for each name. listPlateFiles
 * picks and sorts the names, then readPlateFiles reads them in parallel; the bytes of a file are
 * tested first and described only when they pass. A failure is kept in the file's own entry as an
 * outcome and a reason, so one bad file does not stop the rest, and lineAbout makes its line from
 * that entry.
 */
#include "tools/publish/set_reading.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "document/plate_buffer.h"
#include "platform/quoted_name.h"
#include "tools/file_descriptor.h"
#include "tools/input_file.h"
#include "tools/parallel.h"
#include "tools/plate_render.h"
#include "tools/progress.h"
#include "tools/publish/plate_texts.h"
#include "tools/publish/published_index.h"
#include "tools/publish/sha256.h"
#include "tools/publish/site_names.h"
#include "tools/text_pages.h"

namespace quorvan {

namespace {

// Something must stand before the ending: "a.KDR" passes, ".kdr" alone (4 characters) does not.
bool isPlateName(const std::string& name) {
    if (name.size() <= 4) return false;
    std::string ending = name.substr(name.size() - 4);
    // tolower takes no negative char but EOF, hence the step through unsigned char.
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".kdr";
}

// What a file's bytes are, when they are not a plate to draw: why, or "".
std::string notAPlate(const InputFile& input, bool& skip) {
    // Not drawn from its first bytes, as the viewer would: a file that long was never saved by
    // the editor, and a site copies every plate file whole. Listed, not skipped: it was meant
    // to be one.
    skip = !input.longer;
    if (input.longer) return "not a plate file: longer than the " + std::to_string(kPlateFileMost) + " bytes a plate file holds";
    // Tested before the magic, so that checkMagic has a whole header to look at. A file of 4 bytes
    // is skipped here; one of 5 that begins rightly reaches the last test, where skip is already
    // false, and is listed as unread.
    if (input.bytes.size() < kHeaderSize) return "not a plate file: shorter than its 5-byte header";
    if (!checkMagic(input.bytes.data())) return "not a plate file: it does not begin with \"KDR\"";
    skip = false;
    if (input.bytes.size() < kHeaderSize + 1u) return "a header without records, nothing to draw";
    return "";
}

// What the site shows of a plate file's bytes.
void describePlate(SetPlate& p, const std::vector<uint8_t>& bytes) {
    InputFile drawnFile;
    drawnFile.bytes = drawnBytes(bytes);
    drawnFile.longer = bytes.size() > kPlateFileMost;
    const std::vector<uint8_t>& drawn = drawnFile.bytes;
    // The hash covers all the bytes given, while kind, texts and damage come from the drawn part.
    p.sha256 = hexOf(sha256Of(bytes.data(), bytes.size()));
    p.kind = plateKindOf(drawn.data());
    // As render says it after the name: "damaged at stream position 807 (cut text record): drawn as far as it goes".
    p.damage = damageReason(drawnFile);
    const std::vector<PlateText> texts = textsOf(drawn);
    p.names = namesOf(texts);
    // Page 1 is pictured even without text, and the loop passes over it so that it is not there
    // twice: text on pages 1 and 3 gives {1, 3}.
    p.pictured = {1};
    for (int page : pagesHoldingText(drawn))
        if (page != 1) p.pictured.push_back(page);
    if (hasTextPages(p.kind))
        for (int page = 1; page <= kTextPages; ++page) p.textPages.push_back(textPageLines(texts, page));
    // Comes last, as it is worked out from the plate described above.
    p.identity = identityOf(p);
}

ReadPlateFile readPlateFile(const std::string& path, const std::string& name) {
    ReadPlateFile r;
    r.plate.file = name;
    const InputFile input = readInputFile(path, kPlateFileMost, "plate file");
    if (!input.ok()) {
        r.outcome = ReadPlateFile::Outcome::Unread;
        r.reason = "cannot be read: " + input.reason;
        r.unreadable = input.error;
        return r;
    }
    bool skip = false;
    r.reason = notAPlate(input, skip);
    if (!r.reason.empty()) r.outcome = skip ? ReadPlateFile::Outcome::Skipped : ReadPlateFile::Outcome::Unread;
    else describePlate(r.plate, input.bytes);
    return r;
}

} // namespace

bool listPlateFiles(const std::string& folder, std::vector<std::string>& names, std::string& error) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        error = "cannot read the folder " + quotedName(folder) + ": " +
                (errno == ENOENT ? "no such folder" : errno == ENOTDIR ? "not a folder" : systemReason(errno));
        return false;
    }
    while (const dirent* entry = readdir(dir))
        if (isPlateName(entry->d_name)) names.emplace_back(entry->d_name);
    closedir(dir);
    // readdir promises no order; sorting makes the same folder give the same list each time.
    std::sort(names.begin(), names.end());
    return true;
}

std::string lineAbout(const ReadPlateFile& file) {
    // This line names the path already, so the file's name is not put before it.
    if (!file.unreadable.empty()) return file.unreadable;
    const std::string named = quotedName(file.plate.file) + ": ";
    switch (file.outcome) {
    case ReadPlateFile::Outcome::Plate: return file.plate.damage.empty() ? "" : named + file.plate.damage;
    case ReadPlateFile::Outcome::Unread: return named + file.reason;
    case ReadPlateFile::Outcome::Skipped: return named + file.reason + ": skipped";
    }
    return "";
}

std::vector<ReadPlateFile> readPlateFiles(const std::string& folder, const std::vector<std::string>& names, unsigned jobs,
                                          Progress* progress) {
    // Sized beforehand, so that each job writes only its own element and needs no lock, and the
    // results keep the order of `names` whichever job ends first.
    std::vector<ReadPlateFile> read(names.size());
    if (progress != nullptr) progress->start("plates read", names.size());
    forEach(names.size(), jobs, [&](size_t i) {
        read[i] = readPlateFile(folder + "/" + names[i], names[i]);
        if (progress != nullptr) progress->advance();
    },
            [&](size_t i, const std::string& why) {
                // The entry is started afresh, so that nothing half described stays beside the
                // reason.
                read[i] = ReadPlateFile{};
                read[i].plate.file = names[i];
                read[i].outcome = ReadPlateFile::Outcome::Unread;
                read[i].reason = "cannot be read: " + why;
            });
    return read;
}

std::vector<uint8_t> drawnBytes(const std::vector<uint8_t>& bytes) {
    // A shorter file is copied whole, and an empty one gives an empty vector.
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), kPlateFileMost)));
}

} // namespace quorvan
