// Running the desktop's helper tools (database refreshes, marking a launcher trusted): found on
// PATH, run without a terminal, and stopped when they take longer than a time limit.
#pragma once

#include <string>
#include <vector>

namespace qx::setup {

class ToolRunner {
public:
    virtual ~ToolRunner() = default;
    // Runs tool with args; true when it ran and ended with status 0. A missing tool, a failure
    // and a time-out all answer false, and callers carry on.
    virtual bool Run(const std::string& tool, const std::vector<std::string>& args) = 0;
};

class ProcessRunner : public ToolRunner {
public:
    // pathVariable: the PATH to search; timeLimitMs: how long one tool may run.
    explicit ProcessRunner(std::string pathVariable, int timeLimitMs = 10000);
    bool Run(const std::string& tool, const std::vector<std::string>& args) override;

private:
    std::string path_;
    int timeLimitMs_;
};

} // namespace qx::setup
