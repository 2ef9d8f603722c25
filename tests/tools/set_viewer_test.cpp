// The viewer of a published chart set: the names its folder gives the set's plates, and the
// list of them that publish writes for the viewer's page.
#include "tools/publish/set_viewer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quorvan {
namespace {

// Only these three fields are filled in, and every plate is in the folder QBRW. The slug runs up
// to the first dot: "a b.kdr" gives "a b".
SetModel setOf(const std::vector<std::string>& files) {
    SetModel set;
    for (const std::string& file : files) {
        SetPlate p;
        p.file = file;
        p.folder = "QBRW";
        p.slug = file.substr(0, file.find('.'));
        set.plates.push_back(p);
    }
    return set;
}

// In each case names[i] is the name expected for files[i]. The tenth plate of one stem becomes
// LONGN~10: the number's second digit costs the stem a letter, so that the name still has eight
// characters before its dot.
TEST(SetViewer, EachPlateHasADosNameOfItsOwnInTheSetsOrder) {
    const struct {
        const char* rule;
        std::vector<std::string> files, names;
    } cases[] = {
        {"a DOS name is the plate's own", {"BRWAPT.KDR", "BRWSID.KDR"}, {"BRWAPT.KDR", "BRWSID.KDR"}},
        {"in capitals", {"brwils27.kdr", "X.Kdr"}, {"BRWILS27.KDR", "X.KDR"}},
        {"the first keeps a name two share in any case; a made name takes no plate's own",
         {"a.kdr", "A.KDR", "A~1.KDR"}, {"A.KDR", "A~2.KDR", "A~1.KDR"}},
        {"a long name: its first name characters and ~N", {"approach ils rwy 27.kdr", "TOOLONGNAME.KDR", "TOOLONGNAMF.KDR"},
         {"APPROA~1.KDR", "TOOLON~1.KDR", "TOOLON~2.KDR"}},
        {"characters no DOS name holds are left out", {"a b.kdr", "caf\xC3\xA9.kdr", "\xC3\xA9.kdr"},
         {"AB~1.KDR", "CAF~1.KDR", "~1.KDR"}},
        {"more than nine of one stem", {"LONGNAME1.KDR", "LONGNAME2.KDR", "LONGNAME3.KDR", "LONGNAME4.KDR", "LONGNAME5.KDR",
                                        "LONGNAME6.KDR", "LONGNAME7.KDR", "LONGNAME8.KDR", "LONGNAME9.KDR", "LONGNAMEA.KDR"},
         {"LONGNA~1.KDR", "LONGNA~2.KDR", "LONGNA~3.KDR", "LONGNA~4.KDR", "LONGNA~5.KDR", "LONGNA~6.KDR", "LONGNA~7.KDR",
          "LONGNA~8.KDR", "LONGNA~9.KDR", "LONGN~10.KDR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // The lists are compared whole, so a missing, extra or misplaced name fails the case too.
        EXPECT_EQ(viewerNames(setOf(c.files)), c.names);
    }
}

TEST(SetViewer, TheListNamesEachPlatesFileAndPageFromTheViewersFolder) {
    // The second plate tells the two kinds of name apart: AB~1.KDR stands only in the first
    // column, while both paths keep the slug "a b" with its blank. The path ends in .KDR although
    // the plate's file was given as .kdr.
    const nlohmann::json list = nlohmann::json::parse(viewerPlatesJson(setOf({"BRWAPT.KDR", "a b.kdr"})));
    EXPECT_EQ(list, nlohmann::json::parse(R"({"index": "../index.html", "plates": [
        ["BRWAPT.KDR", "../plates/QBRW/BRWAPT.KDR", "../plates/QBRW/BRWAPT.html"],
        ["AB~1.KDR", "../plates/QBRW/a b.KDR", "../plates/QBRW/a b.html"]]})"));
}

} // namespace
} // namespace quorvan
