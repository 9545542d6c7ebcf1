#pragma once
// `skycrowd --resave`: rewrites every scene, template and data file of a content folder in the canonical
// form, through the same writer the editor's save uses (docs/editing.md). Sound content only: a folder
// with faults is reported and left as it is.
#include <string>
#include <vector>

namespace skycrowd::app {

struct ResaveResult {
    std::vector<std::string> faults;     // validation faults, or files that could not be written
    std::vector<std::string> files;      // every file looked at, relative to the folder
    std::vector<std::string> rewritten;  // the files whose text changed
    int redundantOverrides = 0;          // template-instance overrides equal to their template's value (kept)
};

/// `write` false only reports what would change.
ResaveResult ResaveContent(const std::string& dir, bool write = true);

/// A file's whole text as stored (empty when it cannot be read); what save and resave compare against.
std::string ReadText(const std::string& path);

/// Prints the rewritten files (stdout) and a summary (stderr); 0 on success, 1 with faults.
int RunResave(const std::string& dir, bool quiet);

}  // namespace skycrowd::app
