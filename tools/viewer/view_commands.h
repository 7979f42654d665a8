// The viewer's commands: which word of the command line makes which view.
//
// To add a view, write its files in tools/viewer/ (a ViewerView subclass and
// a factory function) and add one line to the table in view_commands.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/viewer/viewer_view.h"

namespace Viewer {

struct ViewCommand {
    const char* name;       // the command word, e.g. "texture"
    const char* usage;      // e.g. "texture NAME"
    const char* summary;    // one line for the help text
    std::unique_ptr<ViewerView> (*create)();
    // Commands that need no window run through this instead of a view; the
    // result is the viewer's exit status.
    int (*run)(const std::vector<std::string>& args, const ViewerOptions& options) = nullptr;
};

// The command named `name`, or null.
const ViewCommand* FindViewCommand(const char* name);
// The table, `count` entries; lives for the whole run.
const ViewCommand* ViewCommands(unsigned& count);

}  // namespace Viewer
