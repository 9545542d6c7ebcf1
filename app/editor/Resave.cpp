/*
 * Validates a content folder, then turns each file into canonical text and writes back those whose
 * bytes differ. ResaveContent takes its file list from validation, adds unlisted JSON from two
 * folders, and handles the files one by one. A file with an "objects" key is built into a
 * throwaway world by SceneText and written out from a SceneDocument; other files are only parsed
 * and formatted again. Validation has to come first, because it registers the component types the
 * scene builder needs. RunResave prints the result and turns it into an exit code.
 */
#include "app/editor/Resave.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Game.h"
#include "app/Validate.h"
#include "engine/content/Content.h"
#include "engine/content/JsonValues.h"
#include "engine/content/SceneBuilder.h"
#include "engine/content/SceneDocument.h"
#include "engine/scene/World.h"

namespace skycrowd::app {

// Binary mode keeps line endings as they are on disk, so the comparison with the canonical text is
// byte for byte.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// A scene's canonical text: built in a scratch world in which nothing wakes, so that the writer sees the
// values the file gives and no game has run on them.
bool SceneText(engine::Content& content, const std::string& file, std::string& text, int& redundant,
               std::string& error) {
    nlohmann::json document;
    if (!engine::ReadJsonFile(content.dir() + "/" + file, document, error)) return false;
    // Taken before the scratch world exists and made current again only after that world is
    // destroyed. It may be null, as in a command-line run with no game; then there is nothing to
    // restore.
    engine::World* previous = engine::World::Current();
    bool ok = true;
    {
        engine::World scratch;
        engine::Scene* scene = scratch.scenes().CreateScene("resave");
        engine::GameObject* holder = scratch.CreateObject("resave", scene);
        // Switched off before the build, since the scene's objects are built under it; doing this
        // afterwards would let them wake first.
        holder->SetActive(false);
        std::vector<std::string> faults;
        std::vector<std::pair<engine::ObjectId, std::string>> origins;
        scratch.BeginBatch();
        {
            engine::SceneBuilder builder(content, scratch, faults, engine::Fields::Mode::Validate);
            // Must be set before BuildScene. The recorded ids belong to objects of the scratch
            // world, so the document that uses them is opened and read inside this block.
            builder.RecordOrigins(&origins);
            builder.BuildScene(document, file, scene, &holder->transform());
            builder.ApplyFields();
        }
        scratch.EndBatch();
        engine::SceneDocument doc;
        if (!faults.empty()) {
            error = faults.front();
            ok = false;
        } else if (!doc.Open(content, file, origins, error)) {
            ok = false;
        } else {
            // The file's own overrides are kept (the level generator writes them); only counted.
            text = doc.Text();
            // The text is already taken, so whatever is dropped here is discarded with the
            // document. A negative count means failure, and max keeps it from lowering the total:
            // 3 from one file and -1 from the next leave 3.
            const int n = doc.DropRedundantOverrides(error);
            ok = n >= 0;
            redundant += std::max(n, 0);
        }
    }
    if (previous) previous->MakeCurrent();
    return ok;
}

}  // namespace

ResaveResult ResaveContent(const std::string& dir, bool write) {
    ResaveResult result;
    ValidationResult checked = ValidateContent(dir);  // registers the components
    result.files = checked.files;
    // Any validation fault ends the run before a single write. The file list is still returned, so
    // the summary can say how many were looked at.
    if (!checked.faults.empty()) {
        result.faults = std::move(checked.faults);
        return result;
    }
    engine::Content content;
    std::string error;
    if (!content.Open(dir, error)) {
        result.faults.push_back(error);
        return result;
    }
    // Templates and data files that no scene names yet are rewritten too (their form only: nothing
    // builds them, so nothing has checked them).
    std::error_code ec;
    for (const char* folder : {"templates", "data"}) {
        std::vector<std::string> more;
        if (std::string full; !content.Locate(folder, full, error)) {
            result.faults.push_back(dir + ": " + error);
            continue;
        }
        for (auto& f : std::filesystem::recursive_directory_iterator(dir + "/" + folder, ec))
            if (f.is_regular_file() && f.path().extension() == ".json")
                more.push_back(std::filesystem::relative(f.path(), dir).generic_string());
        // Directory order is unspecified; sorting makes the order of work and of the report
        // repeatable. The names are relative with forward slashes, such as "data/a.json", to match
        // the validator's list and avoid handling a file twice.
        std::sort(more.begin(), more.end());
        for (std::string& f : more)
            if (std::find(result.files.begin(), result.files.end(), f) == result.files.end())
                result.files.push_back(std::move(f));
    }
    // From here a fault skips only its own file, and the rest are still processed.
    for (const std::string& file : result.files) {
        engine::OrderedJson document;
        const std::string path = dir + "/" + file;
        // Written where its links lead: a linked file stays a link, and nothing outside the folder is
        // written.
        std::string target;
        if (!content.Locate(file, target, error)) {
            result.faults.push_back(dir + ": " + error);
            continue;
        }
        if (!engine::ReadOrderedJsonFile(path, document, error)) {
            result.faults.push_back(error);
            continue;
        }
        std::string text;
        // The content decides, not the folder: {"objects": []} is built as a scene even under
        // data, while a top-level array or an object without that key is only reformatted.
        if (document.is_object() && document.contains("objects")) {
            if (!SceneText(content, file, text, result.redundantOverrides, error)) {
                result.faults.push_back(error);
                continue;
            }
        } else {
            text = engine::CanonicalText(document);
        }
        if (text == ReadText(path)) continue;
        // Listed whether or not `write` is set, which is how a dry run reports what would change.
        result.rewritten.push_back(file);
        if (write && !engine::WriteTextFile(target, text, error)) result.faults.push_back(error);
    }
    return result;
}

int RunResave(const std::string& dir, bool quiet) {
    const ResaveResult r = ResaveContent(dir);
    for (const std::string& f : r.faults) std::printf("%s\n", f.c_str());
    for (const std::string& f : r.rewritten) std::printf("rewrote %s\n", f.c_str());
    // Flushed so that these lines come before the stderr summary when both streams share one
    // terminal or log. `quiet` drops only that summary.
    std::fflush(stdout);
    if (!quiet)
        std::fprintf(stderr,
                     "skycrowd --resave: %zu file(s) in %s, %zu rewritten, %d template-instance override(s) "
                     "equal to the template's value, "
                     "%zu fault(s)\n",
                     r.files.size(), dir.c_str(), r.rewritten.size(), r.redundantOverrides, r.faults.size());
    return r.faults.empty() ? 0 : 1;
}

}  // namespace skycrowd::app
