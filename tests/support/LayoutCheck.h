#pragma once
// What a user could not see or reach in a window as it is laid out now: a
// shown control cut off by the window it sits in (also one given less than
// the height it needs), one outside its page, one lying over a sibling.

#include <string>
#include <vector>

class wxWindow;

namespace qubotest {

// One line per fault, naming the control by its class, label and place;
// empty when everything shown can be seen whole. Controls that draw their own
// children (grids, lists, scrolled windows) are checked as one piece.
std::vector<std::string> LayoutFaults(wxWindow* root);

}  // namespace qubotest
