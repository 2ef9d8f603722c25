// The days a chart set is in force: days of the calendar as written, a number of days after one,
// and the aeronautical cycles (28 days each from cycle 2001, which took effect on 2020-01-02; NN
// counts from 01 the cycles that begin in the year 20YY).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tools/publish/set_dates.h"

namespace quorvan {
namespace {

TEST(SetDates, ADayOfTheCalendarIsReadAsWrittenAndNothingElse) {
    const struct {
        const char* text;
        std::optional<Day> day; // days from 1970-01-01
    } cases[] = {
        {"1970-01-01", 0},         {"1970-01-02", 1},         {"1969-12-31", -1},
        {"2000-03-01", 11017},     {"2024-02-29", 19782},     // a leap day
        {"2023-02-29", {}},        {"2100-02-29", {}},        // not a leap year: a century
        {"2000-02-29", 11016},     // but every fourth century is
        {"2027-13-01", {}},        {"2027-00-10", {}},        {"2027-04-31", {}}, {"2027-01-00", {}},
        {"0000-01-01", {}},        {"27-01-21", {}},          {"2027/01/21", {}}, {"2027-1-21", {}},
        {"2027-01-21 ", {}},       {"+027-01-21", {}},        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dayNamed(c.text), c.day);
        if (c.day) {
            EXPECT_EQ(dayText(*c.day), c.text);
        }
    }
}

TEST(SetDates, DaysAfterADayCrossMonthsYearsAndLeapDays) {
    const struct {
        const char* from;
        int days;
        const char* to;
    } cases[] = {
        {"2027-01-28", 28, "2027-02-25"}, {"2027-12-20", 28, "2028-01-17"}, {"2028-02-10", 28, "2028-03-09"},
        {"2027-02-10", 28, "2027-03-10"}, {"2099-12-31", 1, "2100-01-01"},  {"2027-01-21", 0, "2027-01-21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(daysAfter(c.from, c.days), c.to);
    }
    EXPECT_EQ(daysAfter("2027-02-30", 1), "") << "no day to count from";
}

TEST(SetDates, TheCycleTable) {
    const struct {
        const char* name;
        const char* effective; // "" for no such cycle
        const char* until;
    } cases[] = {
        {"2001", "2020-01-02", "2020-01-30"}, // the first of the count
        {"2701", "2027-01-21", "2027-02-18"},
        {"2713", "2027-12-23", "2028-01-20"}, // the last cycle to begin in 2027
        {"2714", "", ""},                     // 2027 has 13
        {"2014", "2020-12-31", "2021-01-28"}, // 2020 has 14, the last on its last day
        {"2015", "", ""},
        {"2101", "2021-01-28", "2021-02-25"}, // the first of a year begins where the last of the year before ends
        {"2113", "2021-12-30", "2022-01-27"},
        {"2114", "", ""},
        {"1901", "2019-01-03", "2019-01-31"}, // before cycle 2001, counted back
        {"1913", "2019-12-05", "2020-01-02"}, // the one before 2001
        {"0001", "2000-01-27", "2000-02-24"},
        {"9901", "2099-01-15", "2099-02-12"},
        {"9913", "2099-12-17", "2100-01-14"},
        {"9914", "", ""},
        {"2700", "", ""}, // NN counts from 01
        {"27", "", ""},   {"27011", "", ""}, {"27a1", "", ""}, {"-701", "", ""}, {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Cycle> cycle = cycleNamed(c.name);
        if (*c.effective == '\0') {
            EXPECT_FALSE(cycle.has_value());
            continue;
        }
        ASSERT_TRUE(cycle.has_value());
        EXPECT_EQ(cycle->name, c.name);
        EXPECT_EQ(cycle->effective, c.effective);
        EXPECT_EQ(cycle->until, c.until);
    }
}

} // namespace
} // namespace quorvan
