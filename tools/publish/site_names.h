#pragma once
// Which plate a plate is, and the names of its files in the site.
//
// A plate's identity is what its header strip names it, its airport and its procedure
// (docs/guide.md, "Naming a plate"), so that a revision saved under a new file name (the editor
// never replaces a file) is the same plate in the next cycle; only a plate whose header names no
// procedure, or a damaged one (whose header may be cut), is known by its file's name.
//
// Its files are named by a slug made of its identity: lower-case letters, digits and single
// '-' between them, followed by an ending that begins with '.' or '_' (site_model.h). A slug
// that had to be cut short, or that another plate of its folder would have too (in any case:
// not every web server tells case apart), ends in "--" and part of the SHA-256 of the identity;
// no other slug holds "--". So no two plates' files can share a name, and every name fits in the
// 255 bytes a file system allows, whatever the file was called.
#include <string>
#include <vector>

#include "tools/publish/plate_texts.h"
#include "tools/publish/site_model.h"

namespace quorvan {

// The identity of a plate: of a sound one its header's names (`names.procedure` not ""), else
// its file's name.
std::string identityOf(bool sound, const std::string& ident, const std::string& procedure, const std::string& file);
std::string identityOf(const SetPlate& p);

// The longest a slug gets, hash and all: the longest name of a plate's files is this and its
// ending ("_paper.png"), within the 255 bytes of a file name with room for endings to come.
constexpr size_t kLongestSlug = 120;

// Gives each plate its slug, unique in its folder.
void assignSlugs(std::vector<SetPlate>& plates);

// Every name the site gives a file or page of the plate (page, plate file, its PDF, pictures in
// every palette, thumbnail, diff pictures and their layers), by its path in the site.
std::vector<std::string> derivedNames(const SetPlate& p);

// "" when no two plates share a name of their files (in any case) and every part of each path
// fits a file system's 255 bytes; else the line naming the two plates.
std::string checkDerivedNames(const std::vector<SetPlate>& plates);

// The set holds each plate once: a line for each identity that two or more of `plates` share,
// naming their files; none when each is another plate.
std::vector<std::string> sharedIdentities(const std::vector<const SetPlate*>& plates);

} // namespace quorvan
