#pragma once

#include <cstdint>

// A local date and time split into its fields, as read from "YYYY-MM-DD hh:mm:ss". The fields
// are not checked: mktime normalises whatever is out of range.
struct tTimeSeperatePara {
    int32_t year = 0;   // four digits, e.g. 2019
    int32_t month = 0;  // 1 to 12
    int32_t day = 0;    // 1 to 31
    int32_t hour = 0;   // 0 to 23
    int32_t minute = 0;
    int32_t second = 0;

    bool operator==(const tTimeSeperatePara&) const = default;
};
