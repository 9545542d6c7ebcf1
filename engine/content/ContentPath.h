#pragma once
// Where a path named by the content leads. Everything a level reads lies inside its content folder: a
// path that climbs out ("../x"), starts at the root ("/x") or passes a link that leads out is refused, so
// that what the folder holds is all a level can be (and all its fingerprint has to cover), and a rewrite
// of the content never lands outside it.
#include <string>

namespace engine {

/// The file `path` (relative to `root`) names, with every link resolved, when it lies inside `root`
/// (itself resolved): true with `full` set. False with `why` saying what is wrong, in words that follow
/// the path ("lies outside the content folder ...", "leads out of the content folder to /x/y"). The file
/// need not exist; the links of the part that does are resolved.
bool ResolveInside(const std::string& root, const std::string& path, std::string& full, std::string& why);

}  // namespace engine
