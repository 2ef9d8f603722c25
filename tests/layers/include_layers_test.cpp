// The layers point one way: every #include "..." of the product folders names its own room or
// a room below it. The rooms and their order are the table below; docs/HACKING.md draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Room {
    std::string_view path;
    int layer;
    // A back end is included only by the rooms that start a program on it.
    std::vector<std::string_view> users = {};
};

// Bottom to top. Rooms of one layer do not include each other.
const std::vector<Room> kRooms = {
    {"format", 0},
    {"platform", 0},
    {"platform/headless", 1, {"tools", "packaging"}},
    {"platform/sdl", 1, {"editor", "viewer"}},
    {"platform/web", 1, {"web"}},
    {"state", 2},
    {"graphics", 3},
    {"document", 4},
    {"screens", 5},
    {"title", 5},
    {"editor", 6},
    {"viewer", 6},
    {"web", 7},
    {"tools", 8},
    {"packaging", 8},
};

bool isBackEnd(const Room& r) { return !r.users.empty(); }

// The room a path in the tree belongs to: the longest room that is a folder prefix of it.
const Room* roomOf(std::string_view path) {
    const Room* found = nullptr;
    for (const Room& r : kRooms)
        if (path.size() > r.path.size() && path.substr(0, r.path.size()) == r.path && path[r.path.size()] == '/' &&
            (found == nullptr || r.path.size() > found->path.size()))
            found = &r;
    return found;
}

// Why a file of room `from` may not include `target`, or nothing when it may.
std::optional<std::string> refusal(const Room& from, std::string_view target) {
    const Room* to = roomOf(target);
    if (to == nullptr) return "names no room of the product";
    if (to == &from) return std::nullopt;
    if (isBackEnd(*to)) {
        if (std::find(to->users.begin(), to->users.end(), from.path) != to->users.end()) return std::nullopt;
        return std::string(to->path) + " is a back end that " + std::string(from.path) + " does not start programs on";
    }
    if (to->layer < from.layer) return std::nullopt;
    return std::string(to->path) + (to->layer == from.layer ? " is beside " : " is above ") + std::string(from.path);
}

// The quoted includes of a file: line number and path.
std::vector<std::pair<int, std::string>> quotedIncludes(const fs::path& file) {
    std::vector<std::pair<int, std::string>> found;
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) continue;
        const size_t open = line.find('"', hash);
        if (open == std::string::npos) continue; // <...>: the system's and the libraries'
        const size_t close = line.find('"', open + 1);
        if (close != std::string::npos) found.emplace_back(number, line.substr(open + 1, close - open - 1));
    }
    return found;
}

TEST(IncludeLayers, EveryProductIncludeNamesItsRoomOrOneBelow) {
    const fs::path top = QUORVAN_SOURCE_DIR;
    int files = 0;
    for (const Room& room : kRooms) {
        if (isBackEnd(room)) continue; // walked with their platform
        for (const auto& entry : fs::recursive_directory_iterator(top / room.path)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string relative = fs::relative(entry.path(), top).generic_string();
            const Room* own = roomOf(relative);
            if (own != &room && own != nullptr && !isBackEnd(*own)) continue; // a room of its own, walked apart
            ++files;
            for (const auto& [line, target] : quotedIncludes(entry.path()))
                if (const auto why = refusal(*own, target))
                    ADD_FAILURE() << relative << ":" << line << ": includes \"" << target << "\": " << *why;
        }
    }
    EXPECT_GT(files, 100) << "the product's files were not found under " << top;
}

// The rule itself, on includes no product file has.
TEST(IncludeLayers, TheRuleRefusesIncludesUpwardSidewaysAndOfOthersBackEnds) {
    struct Case {
        std::string_view from, target;
        bool allowed;
    } const cases[] = {
        {"graphics", "state/state.h", true},
        {"state", "format/record_walk.h", true},
        {"format", "platform/machine.h", false},    // beside
        {"platform", "format/plate_format.h", false}, // beside
        {"graphics", "document/replay.h", false},   // upward
        {"editor", "viewer/viewer_loop.h", false},  // beside
        {"title", "screens/display.h", false},      // beside
        {"editor", "platform/sdl/sdl_machine.h", true},
        {"graphics", "platform/sdl/sdl_machine.h", false}, // a back end below a program
        {"web", "platform/headless/key_script.h", false},   // another program's back end
        {"platform/sdl", "state/state.h", false},
        {"platform/sdl", "platform/machine.h", true},
        {"tools", "bench/realistic_plate.h", false}, // not the product's
    };
    for (const Case& c : cases) {
        const Room* from = nullptr;
        for (const Room& r : kRooms)
            if (r.path == c.from) from = &r;
        ASSERT_NE(from, nullptr);
        EXPECT_EQ(!refusal(*from, c.target).has_value(), c.allowed) << c.from << " including " << c.target;
    }
}

} // namespace
