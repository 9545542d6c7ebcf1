#pragma once
// PageOptions: the browser page's address as a command line (docs/browser.md). The query
// `?bot&levels=3&seed=7&skill=good` gives `--bot --levels=3 --seed=7 --bot-skill=good`, which Parse
// (app/Options.h) then checks as it checks the command line, with the same messages. Only the options that
// make sense in a page are taken (none that names a file, a window or the developer tools).
#include <string>
#include <string_view>
#include <vector>

namespace skycrowd::app {

/// The page's options by their names in the address, each with the command line's option it stands for
/// and whether it takes a value.
struct PageOption {
    const char* name;
    const char* option;
    bool takesValue;
};
extern const std::vector<PageOption> kPageOptions;

/// The command-line arguments (without the program's name) for an address's query, with or without its
/// leading '?' ("name" or "name=value" pairs joined by '&', percent-encoded). False with `error` naming the
/// pair when a name is not a page option, a value is missing or given to a flag, or an escape is broken.
bool PageArguments(std::string_view query, std::vector<std::string>& args, std::string& error);

}  // namespace skycrowd::app
