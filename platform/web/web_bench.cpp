/*
 * Measures replayOnce on one State that is reused for the whole run. Each plate replaces the
 * previous one in s.plate, so it has to be timed and printed before the next is loaded. The list
 * of names is complete before the first load from the folder.
 */
#include "platform/web/web_bench.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/realistic_plate.h"
#include "document/plate_buffer.h"
#include "platform/machine.h"
#include "state/state.h"

namespace quorvan {

namespace {

// The folder's plate files, in the order a find lists them.
std::vector<std::string> plateNames(State& s) {
    std::vector<std::string> names;
    // Each find writes its result into findRecord, so the transfer area is set first and every
    // name is copied out before the next find overwrites it.
    s.machine.dos.setTransferArea(s.editor.findRecord.data());
    for (bool found = s.machine.dos.findFirst("*.KDR"); found; found = s.machine.dos.findNext())
        names.emplace_back(reinterpret_cast<const char*>(s.editor.findRecord.data() + kFindRecordNameOffset));
    return names;
}

// Rounds of at least 100 ms; the fastest round's time per replay, in microseconds.
double timeReplay(State& s) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        int replays = 0;
        const double start = emscripten_get_now();
        double now = start;
        do {
            replayOnce(s);
            ++replays;
            now = emscripten_get_now();
        } while (now - start < 100.0);
        // 40 replays in 102 ms come to 2550 microseconds each. Taking the minimum over the five
        // rounds drops those slowed by other work.
        best = std::min(best, (now - start) * 1000.0 / replays);
    }
    return best;
}

// The State comes by reference, so appendIndex is read after timeReplay has returned.
void printTime(const char* name, double microseconds, const State& s) {
    std::printf("replay %s %.2f %u\n", name, microseconds, static_cast<unsigned>(s.plate.appendIndex));
}

} // namespace

int runReplayBench(Machine& machine) {
    auto state = std::make_unique<State>(machine, Program::Viewer);
    State& s = *state;
    s.shared.replaying = 1;
    s.shared.displayOnly = 1;
    machine.setVideoMode(kGraphicsMode);
    // The plate the native benchmark builds in code, then the folder's plates.
    buildRealisticPlate(s);
    printTime("realistic", timeReplay(s), s);
    for (const std::string& name : plateNames(s)) {
        std::memset(s.plate.loadName.data(), 0, s.plate.loadName.size());
        // At most 12 characters go into the 13-byte cell, which keeps a zero from the memset as
        // terminator.
        std::memcpy(s.plate.loadName.data(), name.c_str(), std::min(name.size(), s.plate.loadName.size() - 1));
        // A plate that does not load gets no output line, and the run goes on.
        if (loadPlate(s, LoadRule::FirstBytes) != LoadResult::Loaded) continue;
        printTime(name.c_str(), timeReplay(s), s);
    }
    return 0;
}

} // namespace quorvan
