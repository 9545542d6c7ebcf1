/*
 * Holds the shared call log, registers the components and the Poke method by name, and manages a
 * temporary folder that lives as long as its TempDir object.
 */
#include "tests/engine/content/TestComponents.h"

#include <fstream>
#include <random>

namespace contenttest {

std::vector<std::string>& Calls() {
    // Built on the first call, so it is ready whenever a component first logs.
    static std::vector<std::string> calls;
    return calls;
}

void RegisterTestComponents() {
    auto& r = engine::ComponentRegistry::Get();
    r.Register<Probe>("Probe");
    r.Register<Early>("Early");
    r.Register<Late>("Late");
    engine::Methods::Register<Probe>("Probe", "Poke", &Probe::Poke);
}

TempDir::TempDir() {
    std::random_device rd;
    path_ = (std::filesystem::temp_directory_path() / ("skycrowd-content-" + std::to_string(rd()))).string();
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error code, a failed delete is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the text can be read back once
    // Write returns.
    std::ofstream(p) << text;
}

}  // namespace contenttest
