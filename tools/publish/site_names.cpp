#include "tools/publish/site_names.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "format/plate_format.h"
#include "platform/quoted_name.h"
#include "tools/publish/published_index.h"
#include "tools/publish/sha256.h"

namespace quorvan {

namespace {

constexpr size_t kLongestName = 255; // bytes of one part of a path, on the file systems a site goes to
constexpr size_t kHashDigits = 10;   // of the SHA-256 that tells apart the slugs that would be one

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What names a plate known by its file: the name without its ending.
std::string stemOf(const std::string& file) {
    return file.size() > 4 && lowerCase(file.substr(file.size() - 4)) == ".kdr" ? file.substr(0, file.size() - 4) : file;
}

// Letters (in lower case) and digits, one '-' for each run of anything else, none at the ends.
std::string slugText(const std::string& text) {
    std::string slug;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalnum(u)) slug += static_cast<char>(std::tolower(u));
        else if (!slug.empty() && slug.back() != '-') slug += '-';
    }
    if (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug.empty() ? std::string("plate") : slug;
}

// The part of the identity that names the plate in its folder: its file's name without its
// ending (which may hold any byte), or its procedure (the last line: a reading holds none).
std::string namingPart(const SetPlate& p) {
    constexpr std::string_view kFile = "file\n";
    if (p.identity.starts_with(kFile)) return stemOf(p.identity.substr(kFile.size()));
    return p.identity.substr(p.identity.rfind('\n') + 1);
}

std::string hashed(const std::string& base, const std::string& identity, size_t digits) {
    return base + "--" + hexOf(sha256Of(identity)).substr(0, digits);
}

} // namespace

std::string identityOf(bool sound, const std::string& ident, const std::string& procedure, const std::string& file) {
    // Lines cannot be in a reading (readingOf) or stand for one: the parts stay apart.
    if (!sound || procedure.empty()) return "file\n" + file;
    return "plate\n" + ident + "\n" + procedure;
}

std::string identityOf(const SetPlate& p) { return identityOf(p.damage.empty(), p.names.ident, p.names.procedure, p.file); }

void assignSlugs(std::vector<SetPlate>& plates) {
    // The longest a slug is before its hash, so that the hash still fits.
    constexpr size_t kLongestBase = kLongestSlug - 2 - kHashDigits;
    std::vector<std::string> bases(plates.size());
    std::map<std::pair<std::string, std::string>, int> uses; // by folder and base, in lower case
    for (size_t i = 0; i < plates.size(); ++i) {
        bases[i] = slugText(namingPart(plates[i]));
        ++uses[{lowerCase(plates[i].folder), bases[i]}];
    }
    for (size_t i = 0; i < plates.size(); ++i) {
        SetPlate& p = plates[i];
        const std::string& base = bases[i];
        const bool alone = uses[{lowerCase(p.folder), base}] == 1;
        if (alone && base.size() <= kLongestBase) {
            p.slug = base;
        } else {
            std::string cut = base.substr(0, kLongestBase);
            while (cut.back() == '-') cut.pop_back();
            p.slug = hashed(cut, p.identity, kHashDigits);
        }
    }
    // Two identities whose hashes begin alike, in one folder: the whole hash tells them apart.
    std::map<std::pair<std::string, std::string>, size_t> taken;
    for (size_t i = 0; i < plates.size(); ++i) {
        const auto [at, fresh] = taken.emplace(std::make_pair(lowerCase(plates[i].folder), plates[i].slug), i);
        if (fresh) continue;
        for (size_t k : {at->second, i}) {
            std::string cut = bases[k].substr(0, kLongestSlug - 2 - 64);
            while (cut.back() == '-') cut.pop_back();
            plates[k].slug = hashed(cut, plates[k].identity, 64);
        }
    }
}

std::vector<std::string> derivedNames(const SetPlate& p) {
    std::vector<std::string> names = {platePagePath(p), plateFilePath(p), nightPicturePath(p), platePdfPath(p),
                                      thumbnailPath(p)};
    for (int page = 1; page <= kTextPages; ++page) {
        names.push_back(picturePath(p, page));
        names.push_back(paperPicturePath(p, page));
        names.push_back(diffPicturePath(p, page));
        names.push_back(changesLayerPath(p, page));
    }
    return names;
}

std::string checkDerivedNames(const std::vector<SetPlate>& plates) {
    // Names can meet only within a folder: the names of each folder's plates, one folder at a time.
    std::map<std::string, std::vector<size_t>> byFolder;
    std::map<std::string, std::string> folders; // in lower case: as named
    for (size_t i = 0; i < plates.size(); ++i) {
        byFolder[plates[i].folder].push_back(i);
        const auto [at, fresh] = folders.emplace(lowerCase(plates[i].folder), plates[i].folder);
        if (!fresh && at->second != plates[i].folder)
            return "the folders " + quotedName(at->second) + " and " + quotedName(plates[i].folder) + " would be one";
    }
    for (const auto& [folder, members] : byFolder) {
        std::map<std::string, size_t> owner; // each name in lower case: its plate
        for (size_t i : members)
            for (const std::string& path : derivedNames(plates[i])) {
                const std::string name = path.substr(path.rfind('/') + 1);
                if (name.size() > kLongestName)
                    return "the name " + quotedName(name) + " of " + quotedName(plates[i].file) + "'s files is longer than " +
                           std::to_string(kLongestName) + " bytes";
                const auto [at, fresh] = owner.emplace(lowerCase(path), i);
                if (!fresh && at->second != i)
                    return quotedName(plates[at->second].file) + " and " + quotedName(plates[i].file) + " would both have " +
                           quotedName(path);
            }
    }
    return "";
}

std::vector<std::string> sharedIdentities(const std::vector<const SetPlate*>& plates) {
    std::map<std::string, std::vector<const SetPlate*>> byIdentity;
    for (const SetPlate* p : plates) byIdentity[p->identity].push_back(p);
    std::vector<std::string> lines;
    for (const auto& [identity, members] : byIdentity) {
        if (members.size() < 2) continue;
        const SetPlate& first = *members[0];
        std::string files;
        for (size_t k = 0; k < members.size(); ++k)
            files += (k == 0 ? "" : k + 1 == members.size() ? " and " : ", ") + quotedName(members[k]->file);
        const std::string airport = first.names.ident.empty() ? "" : " of " + first.names.airport + " (" + first.names.ident + ")";
        lines.push_back(files + " are one plate, " + quotedName(first.names.procedure) + airport +
                        ": a set holds each plate once (keep one file of it)");
    }
    return lines;
}

} // namespace quorvan
