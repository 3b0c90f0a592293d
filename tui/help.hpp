#pragma once
// The help viewer and the help file twinx.hlp.
#include <string>
#include <vector>

#include "tui/ui.hpp"

namespace twinx {

// The text lines of `topic` in help file `path` (or the failure texts).
std::vector<std::string> loadHelpTopic(const std::string& path, const std::string& topic);
// Show the topic HelpTopic.
void SHOWHELP(Ui& ui);
void HELP(Ui& ui, const std::string& topic, int fore, int back);

}  // namespace twinx
