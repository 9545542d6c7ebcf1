#pragma once
// StartupSteps: how long each step of a launch took, for `--stats`. Steps are timed on the main thread in
// the order they run; a step may be added to more than once (its times add up).
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace skycrowd::app {

class StartupSteps {
  public:
    using Clock = std::chrono::steady_clock;

    void Add(const std::string& step, double ms) {
        for (auto& [name, total] : steps_)
            if (name == step) {
                total += ms;
                return;
            }
        steps_.emplace_back(step, ms);
    }
    const std::vector<std::pair<std::string, double>>& steps() const { return steps_; }

    /// Times the scope it lives in into one step.
    class Scope {
      public:
        Scope(StartupSteps* steps, std::string step)
            : steps_(steps), step_(std::move(step)), start_(Clock::now()) {}
        ~Scope() {
            if (steps_)
                steps_->Add(step_, std::chrono::duration<double, std::milli>(Clock::now() - start_).count());
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        StartupSteps* steps_;
        std::string step_;
        Clock::time_point start_;
    };

  private:
    std::vector<std::pair<std::string, double>> steps_;
};

}  // namespace skycrowd::app
