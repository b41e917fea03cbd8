/*
 * Starts the simulator binary as a child process, waits for it to end and returns its exit status
 * with both output streams. run_sim sends the child's stdout and stderr to two files in the
 * scratch folder and reads them back through read_file after the wait, so no pipe can fill up and
 * stall the child. The file names are fixed: a second run in the same folder overwrites the output
 * of the first.
 */
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace qv::scenario_test {

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SimResult {
    int exit_code = -1;
    std::string out;
    std::string err;
    std::string all() const { return out + err; }
};

// Runs the simulator binary with `args` (no shell between), its output caught in files of
// `scratch`.
inline SimResult run_sim(const std::vector<std::string>& args,
                         const std::filesystem::path& scratch) {
    auto out_file = scratch / "sim.out";
    auto err_file = scratch / "sim.err";
    std::vector<std::string> argv_s{QV_SIM_BINARY};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv_s, so that vector must not change until the
    // child is started. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv_s[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    SimResult r;
    // A child ended by a signal gets 128 plus the signal number, as shells report it: an abort (6)
    // gives 134, which no test can mistake for status 1 or 2.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out_file);
    r.err = read_file(err_file);
    return r;
}

}  // namespace qv::scenario_test
