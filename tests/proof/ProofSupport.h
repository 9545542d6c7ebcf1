#pragma once
// Shared by the tests that run the real binary: a temp folder per test, running a command, JSON files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/RunShell.h"

namespace proof {

namespace fs = std::filesystem;

// stdout and stderr together, as the callers redirect them.
using RunResult = skycrowd::test::ShellRun;

/// Runs `binary args redirect` through the shell: its standard output and exit status.
inline RunResult RunBinary(const std::string& binary, const std::string& args, const std::string& redirect) {
    return skycrowd::test::RunShell(binary + " " + args + " " + redirect);
}

/// Runs `args` after the skycrowd binary, capturing both streams unless `redirect` says otherwise.
inline RunResult Skycrowd(const std::string& args, const std::string& redirect = "2>&1") {
    return RunBinary(SKYCROWD_BIN, args, redirect);
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

inline std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline nlohmann::json ReadJson(const fs::path& p) {
    return nlohmann::json::parse(ReadText(p));
}

inline void WriteJson(const fs::path& p, const nlohmann::json& j) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << j.dump(1);
}

/// The object with `id` anywhere in a scene's tree; null when there is none.
inline nlohmann::json* FindObject(nlohmann::json& objects, const std::string& id) {
    for (auto& o : objects) {
        if (o.value("id", "") == id) return &o;
        if (o.contains("children"))
            if (nlohmann::json* found = FindObject(o["children"], id)) return found;
    }
    return nullptr;
}

/// The component entry of `type` on an object, added when missing (an instance's override).
inline nlohmann::json& ComponentOf(nlohmann::json& object, const std::string& type) {
    auto& list = object["components"];
    if (!list.is_array()) list = nlohmann::json::array();
    for (auto& c : list)
        if (c.value("type", "") == type) return c;
    list.push_back({{"type", type}});
    return list.back();
}

/// A fresh folder under the system's temp folder, removed with the fixture.
struct TempDirTest : ::testing::Test {
    fs::path dir =
        fs::temp_directory_path() / ("skycrowd-proof-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    /// Kept after a failure, or always with SKYCROWD_KEEP=1, to be read.
    void TearDown() override {
        const char* keep = std::getenv("SKYCROWD_KEEP");
        if (!HasFailure() && !(keep && std::string(keep) == "1")) fs::remove_all(dir);
    }
    /// A copy of the shipped content folder inside dir.
    fs::path CopyContent() {
        const fs::path to = dir / "content";
        fs::copy(SKYCROWD_CONTENT, to, fs::copy_options::recursive);
        return to;
    }
};

}  // namespace proof
