/*
 * Ties two outside resources to the lifetime of a local object, so a test that returns early still
 * cleans up: one class owns a uniquely named folder on disk, the other a registration with the
 * global trace. Neither can be copied, since a copy would release the same resource twice.
 */
#pragma once
// Helpers shared by the platform tests: a scratch folder and a trace recorder.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Trace.h"

namespace engine::test {

/// A fresh folder under the system temp folder, removed (with write access restored) at the end.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "skycrowd-platform-XXXXXX").string();
        // mkdtemp replaces the X characters inside pattern itself, which is why pattern becomes
        // the path afterwards.
        const char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr) << "cannot create a scratch folder";
        path_ = pattern;
    }
    ~ScratchDir() {
        // A folder without owner write access cannot be emptied, so rights are added back before
        // remove_all.
        std::error_code ec;
        for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

/// Collects trace lines while alive.
class TraceRecorder {
  public:
    // The sink captures this, so the object must stay at one address until the destructor removes
    // the sink.
    TraceRecorder() : token_(Trace::AddSink([this](const nlohmann::json& line) { lines.push_back(line); })) {}
    ~TraceRecorder() { Trace::RemoveSink(token_); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // The lookup is on a const line and cannot add a missing key, so each line must already hold
    // "event".
    std::vector<nlohmann::json> Events(const std::string& event) const {
        std::vector<nlohmann::json> found;
        for (const auto& line : lines)
            if (line["event"] == event) found.push_back(line);
        return found;
    }

    std::vector<nlohmann::json> lines;

  private:
    int token_;
};

}  // namespace engine::test
