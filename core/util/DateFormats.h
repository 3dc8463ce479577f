#pragma once
// The device's date formats (DTIM FORM), the file-name templates of its data
// files (CURP/SUCP FNAME and ATTACH) and time formatting in those formats.
// Month names are always English (Jan, Feb, ...), whatever the locale.

#include <cstdint>
#include <string>
#include <string_view>

// Index 0..5 of the device template that equals the text exactly; 0 when none.
int GetDateFormatIndex(std::u16string_view deviceTemplate);
// Device template of index 1..5; index 0's for any other value.
std::u16string GetDateFormatTemplate(int index);
// Sample text of index 1..5 (strings 1642..1646); string 1641 otherwise.
std::u16string GetDateFormatSample(int index);

// The time in the date format of the index (index 0's for values outside
// 1..5), e.g. index 3: "Mar-01-2012 10:05:00". Empty when the time cannot be
// converted. FormatLocalTime uses the process time zone, FormatUtcTime none.
std::u16string FormatLocalTime(std::int64_t time, int index);
std::u16string FormatUtcTime(std::int64_t time, int index);

// Local-time parts of the time, month 1..12. Returns false (outs untouched)
// when the time cannot be converted.
bool SplitLocalTime(std::int64_t time, int& year, int& month, int& day,
                    int& hour, int& minute, int& second);

// Local time as "YYYYMMDDhhmmss" (the device clock value DTIME).
std::u16string FormatTimeCompact(std::int64_t time);

// Display text ("<name>_<time>", ...) of the first template that the value
// begins with, followed by '.'; empty when none.
std::u16string FileNameTemplateToText(std::u16string_view deviceValue);
// Template whose display text equals the text; "*B" for any other text.
// The caller appends '.' and the extension.
std::u16string FileNameTextToTemplate(std::u16string_view displayText);
