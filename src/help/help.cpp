/*
 * Keeps the viewer in one function-local static, built on first use, which WinHelp calls and
 * SetHelpViewer swaps; it is never left empty, so WinHelp calls it unchecked.
 */
#include "help/help.h"

#include <utility>

namespace help {

namespace {

HelpViewer& CurrentViewer() {
  static HelpViewer viewer = forms::ShowHelp;
  return viewer;
}

}  // namespace

int WinHelp(forms::Form& window, const std::string& helpFile, int command, long data) {
  return CurrentViewer()(window, helpFile, command, data);
}

HelpViewer SetHelpViewer(HelpViewer viewer) {
  HelpViewer previous = std::move(CurrentViewer());
  CurrentViewer() = viewer ? std::move(viewer) : HelpViewer(forms::ShowHelp);
  return previous;
}

}  // namespace help
