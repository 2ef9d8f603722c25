#pragma once
// A chart set made up for the publish benchmarks: plate files of every kind, several to an
// airport, each named by its header strip (a procedure, the airport with its identifier) and
// holding what charts hold: route lines, fills, symbols, frequencies, fixes and altitudes.
#include <cstdint>
#include <string>
#include <vector>

namespace quorvan {

// The bytes of plate `number` of a set (the same number, the same plate). `revision` changes
// a frequency on it, as a new cycle would.
std::vector<uint8_t> chartSetPlate(int number, int revision = 0);

// The plate's file name: its airport's identifier and its number, "K0123-04.KDR".
std::string chartSetPlateName(int number);

// Writes plate `number` as of `revision` into `folder` under its name. False when it cannot.
bool writeChartSetPlate(const std::string& folder, int number, int revision = 0);

// Writes plates 0 to count - 1 into `folder` (which must exist). False when one cannot be written.
bool writeChartSet(const std::string& folder, int count);

} // namespace quorvan
