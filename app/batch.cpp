/*
 * Plays a batch from a single thread, with up to `jobs` child processes at a time. RunBatch
 * repeats one cycle: Start fills the free places, poll waits for output, Drain collects it, and a
 * worker whose two pipes have both ended is reaped and its output parsed by ReadMatch. Results are
 * stored by match index, so the order in which workers finish does not show. The first failure
 * stops new starts, while workers already running are still read to their end.
 */
#include "app/batch.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

// POSIX leaves this declaration to the program; passing it to posix_spawn gives the workers this
// process's environment.
extern char** environ;

namespace app {

namespace {

// One match under way in a worker: its output and its error output, read as they come so
// that neither pipe fills and stalls it.
struct Worker {
    // A descriptor of -1 means that pipe is closed; the worker is ready to be reaped once both
    // are.
    pid_t pid = -1;
    int index = 0;
    int out = -1, err = -1;
    std::string outText, errText;
};

// The reset to -1 prevents a second close from hitting a descriptor number the system has since
// reused, and makes poll skip the entry.
void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Starts the worker of match `index`; false with `why` when the system refuses.
bool Start(const BatchOptions& options, int index, Worker& worker, std::string& why) {
    const uint64_t seed = options.firstSeed + static_cast<uint64_t>(index);
    std::vector<std::string> args{
        options.executable, "--headless", "--seed", std::to_string(seed), "--matches", "1",
        "--quiet",          "--stats",    "-"};
    args.insert(args.end(), options.flags.begin(), options.flags.end());
    // These pointers lead into the strings of `args`, which must therefore stay alive and
    // unchanged until the spawn; the null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    // Close-on-exec keeps a worker from inheriting the pipe ends of this process. The copies that
    // dup2 places on its stdout and stderr do not carry the flag, so they survive the exec.
    if (pipe2(out, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // posix_spawn returns its error number instead of setting errno, hence strerror(failed) below.
    const int failed = posix_spawn(&worker.pid, options.executable.c_str(), &actions, nullptr,
                                   argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A pipe reports its end only when every write end is closed. If this process kept its own,
    // Drain would never see the end and the worker would never be reaped.
    close(out[1]);
    close(err[1]);
    if (failed != 0) {
        why = std::strerror(failed);
        close(out[0]);
        close(err[0]);
        return false;
    }
    worker.index = index;
    worker.out = out[0];
    worker.err = err[0];
    return true;
}

// Reads what is there; false at the end of the pipe.
bool Drain(int fd, std::string& into) {
    char buffer[4096];
    // One read for each report from poll, so it does not block on an empty pipe; whatever exceeds
    // the buffer makes the next poll return at once.
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }
    // An interrupted or empty read leaves the pipe open; a count of 0 is its end, and other errors
    // are treated as the end too.
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// Trailing line breaks go first, or the last line would come out empty: "a\nb\n" gives "b".
std::string LastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
}

// The worker's one match, or a refusal saying what it printed instead.
MatchStats ReadMatch(const std::string& text) {
    // With exceptions off, text that is not JSON parses to a discarded value, which fails the
    // is_object test and gets the same refusal as JSON of the wrong shape.
    const nlohmann::json all = nlohmann::json::parse(text, nullptr, false);
    if (!all.is_object() || !all.contains("matches") || !all["matches"].is_array() ||
        all["matches"].size() != 1)
        throw std::runtime_error("its statistics are not one match's");
    return MatchFromJson(all["matches"][0].dump());
}

}  // namespace

// For 10 of 40 matches after 4 s, 10 * 30 / 40 fills 7 marks, the rate is 2.5, and the 30 left
// take 12 s. The division rounds down, so the bar is full only when all are done. Until the first
// match ends the rate is 0 and the time left stays "--".
std::string ProgressLine(int done, int total, double seconds) {
    constexpr int kWidth = 30;
    const int filled = total > 0 ? done * kWidth / total : kWidth;
    const double rate = seconds > 0 ? done / seconds : 0;
    std::string left = "--";
    if (rate > 0) {
        const int s = static_cast<int>(std::ceil((total - done) / rate));
        left = s >= 60 ? fmt::format("{}:{:02} min", s / 60, s % 60) : fmt::format("{} s", s);
    }
    return fmt::format("[{}{}] {}/{} matches, {:.1f} a second, {} left",
                       std::string(static_cast<size_t>(filled), '#'),
                       std::string(static_cast<size_t>(kWidth - filled), '.'), done, total, rate,
                       left);
}

BatchResult RunBatch(const BatchOptions& options, std::ostream& progressOut) {
    BatchResult result;
    std::vector<std::optional<MatchStats>> played(static_cast<size_t>(options.matches));
    std::vector<Worker> running;
    int next = 0, done = 0;
    const auto begin = std::chrono::steady_clock::now();
    auto lastDrawn = begin - std::chrono::seconds(1);
    auto draw = [&](bool force) {
        if (!options.progress) return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - lastDrawn < std::chrono::milliseconds(100)) return;
        lastDrawn = now;
        // The carriage return goes back over the old line, and the escape sequence erases what a
        // longer one left behind.
        progressOut << "\r"
                    << ProgressLine(done, options.matches,
                                    std::chrono::duration<double>(now - begin).count())
                    << "\033[K" << std::flush;
    };
    // Keeps the first failure; workers that fail while the rest run out do not replace it.
    auto fail = [&](int status, std::string why) {
        if (result.status != 0) return;
        result.status = status;
        result.error = std::move(why);
    };

    draw(true);
    // After a failure the second condition keeps the loop going until the started workers have
    // been reaped.
    while ((next < options.matches && result.status == 0) || !running.empty()) {
        while (result.status == 0 && next < options.matches &&
               static_cast<int>(running.size()) < options.jobs) {
            Worker w;
            std::string why;
            if (!Start(options, next, w, why)) {
                fail(1, fmt::format("cannot start the match of seed {}: {}",
                                    options.firstSeed + static_cast<uint64_t>(next), why));
                break;
            }
            running.push_back(std::move(w));
            ++next;
        }
        // Reached when a start failed with no other worker running: there is nothing to wait for.
        if (running.empty()) break;

        // Worker i owns entries 2 * i and 2 * i + 1, so `running` must not change between here and
        // the end of the reading loop.
        std::vector<pollfd> fds;
        for (const Worker& w : running) {
            fds.push_back({w.out, POLLIN, 0});
            fds.push_back({w.err, POLLIN, 0});
        }
        // The timeout of 200 ms lets the progress line move on while no worker prints.
        if (poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) {
            fail(1, std::string("cannot wait for the workers: ") + std::strerror(errno));
            break;
        }
        for (size_t i = 0; i < running.size(); ++i) {
            Worker& w = running[i];
            // A hang-up counts as well as data: it can arrive alone, and the read that follows it
            // is what finds the end and closes the pipe.
            if (w.out >= 0 && (fds[2 * i].revents & (POLLIN | POLLHUP | POLLERR)) &&
                !Drain(w.out, w.outText))
                CloseFd(w.out);
            if (w.err >= 0 && (fds[2 * i + 1].revents & (POLLIN | POLLHUP | POLLERR)) &&
                !Drain(w.err, w.errText))
                CloseFd(w.err);
        }
        for (size_t i = 0; i < running.size();) {
            Worker& w = running[i];
            if (w.out >= 0 || w.err >= 0) {
                ++i;
                continue;
            }
            int status = 0;
            // Waiting only after both pipes have ended means the worker cannot be stuck on a full
            // pipe while this call blocks.
            while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
            const uint64_t seed = options.firstSeed + static_cast<uint64_t>(w.index);
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
            if (!WIFEXITED(status) || code != 0) {
                const std::string said = LastLine(w.errText);
                // Status 2 is passed on and everything else becomes 1: an exit with 3 gives the
                // batch status 1, though the message still names 3.
                fail(code == 2 ? 2 : 1,
                     fmt::format("the match of seed {} {}{}", seed,
                                 WIFEXITED(status)
                                     ? fmt::format("exited with status {}", code)
                                     : fmt::format("was ended by signal {}", WTERMSIG(status)),
                                 said.empty() ? "" : ": " + said));
            } else {
                try {
                    played[static_cast<size_t>(w.index)] = ReadMatch(w.outText);
                } catch (const std::exception& e) {
                    fail(1, fmt::format("the match of seed {}: {}", seed, e.what()));
                }
            }
            ++done;
            // The next worker slides into place i, so i does not advance here.
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            draw(true);
        }
        draw(false);
    }
    if (options.progress) progressOut << "\n" << std::flush;
    // A failed batch returns no matches, even those that were played. Past this line each slot has
    // been filled, since a match either stored its result or called fail.
    if (result.status != 0) return result;
    for (std::optional<MatchStats>& m : played)
        if (m) result.matches.push_back(std::move(*m));
    return result;
}

}  // namespace app
