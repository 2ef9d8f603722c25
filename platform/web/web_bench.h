#pragma once
// The page's benchmark (index.html?bench): the replay of every plate of the folder into video
// memory, timed by the browser's clock, as the native viewer benchmark times it.
namespace quorvan {

class Machine;

// Prints one line per plate file: "replay NAME MICROSECONDS RECORD-BYTES". Returns 0.
int runReplayBench(Machine& machine);

} // namespace quorvan
