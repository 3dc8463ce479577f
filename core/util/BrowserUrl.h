#pragma once
// The address handed to the browser for a device's web page.

#include <string>
#include <string_view>

// Lower-cases the text (ASCII letters) and puts "http://" in front unless it
// already begins with "http://" or "https://". "192.168.0.5:8080" gives
// "http://192.168.0.5:8080".
std::u16string MakeBrowserUrl(std::u16string_view address);
