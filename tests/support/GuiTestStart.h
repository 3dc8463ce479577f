#pragma once
// Start of wxWidgets for a GUI suite. Without a display the toolkit cannot
// start; the suite then says so and fails instead of crashing.

class wxApp;

// Takes ownership of app. False, after a message on stderr, when there is no
// display or the toolkit does not start on it.
bool StartWxForTests(wxApp* app, char* argv0);
