#include "tools/publish/set_dates.h"

#include <cctype>
#include <cstdio>

namespace quorvan {

namespace {

constexpr bool isLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(long long year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

// Days from 1970-01-01 to the day, in the proleptic Gregorian calendar: the years' days counted
// in eras of 400 years (146,097 days each), from a year that begins in March, so that the leap
// day is the last of its year.
constexpr Day dayOf(long long year, int month, int day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Date {
    long long year;
    int month, day;
};

// The inverse of dayOf.
Date dateOf(Day day) {
    day += 719468;
    const long long era = (day >= 0 ? day : day - 146096) / 146097;
    const long long dayOfEra = day - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int dayOfMonth = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, dayOfMonth};
}

// The digits of `text` from `at`, `count` of them, as a number; -1 when one is not a digit.
int digitsAt(const std::string& text, size_t at, size_t count) {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Cycle 2001's first day.
constexpr Day kFirstDayOfCycle2001 = dayOf(2020, 1, 2);

// The first cycle that begins on or after `day`, by its first day.
Day firstCycleFrom(Day day) {
    const Day since = day - kFirstDayOfCycle2001;
    const Day cycles = since >= 0 ? (since + kCycleDays - 1) / kCycleDays : since / kCycleDays;
    return kFirstDayOfCycle2001 + cycles * kCycleDays;
}

} // namespace

std::optional<Day> dayNamed(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    return dayOf(year, month, day);
}

std::string dayText(Day day) {
    const Date d = dateOf(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", d.year, d.month, d.day);
    return text;
}

std::string daysAfter(const std::string& text, int days) {
    const std::optional<Day> day = dayNamed(text);
    return day ? dayText(*day + days) : "";
}

std::optional<Cycle> cycleNamed(const std::string& name) {
    if (name.size() != 4) return std::nullopt;
    const int year = digitsAt(name, 0, 2), number = digitsAt(name, 2, 2);
    if (year < 0 || number < 1) return std::nullopt;
    const Day first = firstCycleFrom(dayOf(2000 + year, 1, 1)) + Day{number - 1} * kCycleDays;
    if (dateOf(first).year != 2000 + year) return std::nullopt;
    return Cycle{name, dayText(first), dayText(first + kCycleDays)};
}

} // namespace quorvan
