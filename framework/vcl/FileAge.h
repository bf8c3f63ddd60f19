#pragma once
// The last-write time of a file as the class library gives it: a DOS date and
// time packed into 32 bits (date in the high word, time in the low word, two
// seconds resolution) in local time, by the time-zone rules in force at that
// moment, so a file's age does not change when daylight saving time begins.

#include <cstdint>
#include <string>

// -1 when there is no such file (a folder counts as none) or its time lies
// outside the years 1980 to 2107 that the packed form can hold.
std::int32_t FileAge(const std::string& fileName);
