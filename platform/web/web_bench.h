#pragma once
// The page's benchmark (index.html?bench): the replay into video memory of the realistic plate
// the native viewer benchmark builds, then of every plate of the folder, timed by the browser's
// clock as the native benchmark times it.
namespace quorvan {

class Machine;

// Prints one line per plate: "replay NAME MICROSECONDS RECORD-BYTES", the built plate named
// "realistic" first. Returns 0.
int runReplayBench(Machine& machine);

} // namespace quorvan
