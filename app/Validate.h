#pragma once
// `skycrowd --validate`: checks a content folder without playing it (docs/validate.md).
//
// Every scene of the build list, and every template and data file that they name (followed to the end),
// is built in a scratch world in which nothing wakes. Reported, one fault a line as
// "file: object 'Path': Type: field 'x': what is wrong":
//   - what the loader refuses: unknown keys and fields, wrong types, dangling references;
//   - what each component's Validate hook finds in its values (engine/scene/ValidationReport.h);
//   - level scenes (build index >= 1) without the crowd, the boss or the merge board.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {
class Content;
}

namespace skycrowd::app {

/// How far from the origin, along any axis, an object of a level may stand (world units). The shipped
/// tracks are about 280 units long.
inline constexpr float kWorldExtent = 10000.0f;

struct ValidationResult {
    std::vector<std::string> faults;  // one a line, in file order
    std::vector<std::string> files;   // the files checked, relative to the content folder
};

/// Checks one parsed document of `content` (a scene, or a template or data file) as ValidateContent does;
/// `level` adds the checks of a level scene. Faults are appended. Components must be registered.
void ValidateDocument(engine::Content& content, const std::string& file, const nlohmann::json& document,
                      bool level, std::vector<std::string>& faults);

/// Registers every component type, then checks the content folder `dir`.
ValidationResult ValidateContent(const std::string& dir);

/// Prints every fault to stdout and a summary to stderr; 0 when the content is sound, 1 otherwise.
int RunValidate(const std::string& dir, bool quiet);

}  // namespace skycrowd::app
