#pragma once
// The days a chart set is in force: from its effective date to its until date, and the
// aeronautical cycle they are when it is published for one. Cycles follow each other every 28
// days from cycle 2001, which took effect on 2020-01-02; a cycle is named YYNN, NN counting from
// 01 the cycles that begin in the year 20YY (13 or 14 of them).
#include <optional>
#include <string>

namespace quorvan {

// How long a set is in force when nothing says otherwise: one cycle.
constexpr int kCycleDays = 28;

// A day of the calendar as a count of days from 1970-01-01 (negative before).
using Day = long long;

// The day `text` names when it is one written YYYY-MM-DD (year 0001 to 9999); else none.
std::optional<Day> dayNamed(const std::string& text);

// The day written YYYY-MM-DD.
std::string dayText(Day day);

// `days` after the day written `text` (YYYY-MM-DD), written so too.
std::string daysAfter(const std::string& text, int days);

struct Cycle {
    std::string name;     // "2701"
    std::string effective; // its first day, YYYY-MM-DD
    std::string until;     // the first day of the next cycle
};

// The cycle `name` names (four digits YYNN, NN from 01 to the number of cycles that begin in
// 20YY); none when it names no cycle.
std::optional<Cycle> cycleNamed(const std::string& name);

} // namespace quorvan
