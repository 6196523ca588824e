// knockhaul: the game's executable. Flags, then the window or a headless loop; nothing
// else lives here.

#include <fmt/format.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/analytics_run.h"
#include "app/batch.h"
#include "app/headless.h"
#include "app/input_tape.h"
#include "app/match_stats.h"
#include "app/output_file.h"
#include "app/registration.h"
#include "app/run_log.h"
#include "app/sandbox.h"
#include "app/window/window_run.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/user_dirs.h"
#include "engine/runtime/engine.h"

namespace {

constexpr int kBadFlagStatus = 2;

// The flags as CLI11 stores them, then adjusted in main: a replay copies its tape's settings over
// them, and a drawn seed replaces the default. Runs keep a pointer to `tape`, so this object has
// to outlive them.
struct Options {
    uint64_t seed = 0;
    std::string sandbox;
    float seconds = 12;
    bool headless = false;
    bool window = false;
    int matches = 1;
    int jobs = 0;  // 0: one run; else a batch over that many workers
    std::string stats;
    std::string record, replay;
    app::Tape tape;  // what --replay read
    std::string trace;
    std::string analytics;
    bool sdkInfo = false;
    float matchSeconds = 0;
    bool autoplay = false;
    bool fixedFrames = false;
    int width = 0, height = 0;
    bool fullscreen = false;
    std::vector<double> screenshotAt;
    std::string screenshotDir;
    app::PlayChoice play;
    bool verbose = false;
    bool quiet = false;
};

// "--trace -" (or "--stats -"): it takes standard output, and the results move to
// standard error.
bool TraceToStdout(const Options& options) {
    return options.trace == "-";
}
bool StatsToStdout(const Options& options) {
    return options.stats == "-";
}

// The statistics written out (flushed and closed); false with the reason on standard error.
bool WriteStats(const Options& options, app::OutputFile& file, const std::string& json) {
    if (StatsToStdout(options)) {
        std::cout << json;
        // The flush is what shows a full disk or a closed pipe; the insertion alone may only fill
        // a buffer.
        if (std::cout.flush()) return true;
        std::cerr << "Cannot write the statistics to standard output\n";
        return false;
    }
    file.stream() << json;
    if (file.Close()) return true;
    std::cerr << "Cannot write the stats file " << options.stats << ": " << file.error() << "\n";
    return false;
}

// CLI11's ranges let NaN through, since every comparison with it is false.
const CLI::Validator kFinite(
    [](std::string& text) -> std::string {
        // strtod also reads "nan" and "inf" and turns 1e999 into infinity; all three are refused
        // here. An empty result tells CLI11 that the text is accepted.
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // Not a number at all: the conversion that follows says so.
        if (end == text.c_str()) return {};
        return std::isfinite(value) ? std::string() : text + " is not a finite number";
    },
    "FINITE");

// A decimal whole number that fits: CLI11 alone would take "-1" and anything beyond 64 bits
// as the largest seed, and "010" as the octal 8.
const CLI::Validator kSeed(
    [](std::string& text) -> std::string {
        uint64_t value = 0;
        const char* end = text.data() + text.size();
        // For an unsigned value from_chars takes no sign, leading space or prefix, and it stops at
        // the first character that does not fit, so at != end refuses "12x".
        const auto [at, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc() || at != end)
            return text + " is not a whole number from 0 to 18446744073709551615";
        // "010" goes on to CLI11 as "10". The change only lasts because --seed installs this with
        // transform; check would work on a copy.
        text = std::to_string(value);
        return {};
    },
    "SEED");

// The output files of a run: made (or emptied) now, or the flag is refused with the reason.
bool OpenOutput(const std::string& path, app::OutputFile& file, const char* what) {
    // An empty path means the flag was not given: the answer is true with the file left unopened,
    // which CloseOutputs later recognises by isOpen().
    if (path.empty() || file.Open(path)) return true;
    std::cerr << "Cannot write the " << what << " file " << path << ": " << file.error() << "\n";
    return false;
}

// Why a write to an output file failed, or empty. Each file is closed (flushed first).
std::string CloseOutputs(const Options& options, app::OutputFile& trace,
                         app::OutputFile& analytics) {
    std::string why;
    if (trace.isOpen() && !trace.Close())
        why = "cannot write the trace file " + options.trace + ": " + trace.error();
    // Close stands before why.empty(), so the analytics file is closed even when the trace has
    // failed already; the first reason is the one reported.
    if (analytics.isOpen() && !analytics.Close() && why.empty())
        why = "cannot write the analytics file " + options.analytics + ": " + analytics.error();
    return why;
}

// The tape's header of this run: its settings, and the stored preferences a person's
// window starts from (a headless run's store starts empty).
app::TapeHeader Header(const Options& options, bool person) {
    // To be called once the seed is settled and before the run starts, since the preferences are
    // read from the store as they are at this moment.
    app::TapeHeader h;
    h.version = KNOCKHAUL_VERSION;
    h.seed = options.seed;
    h.matches = options.matches;
    h.matchSeconds = options.matchSeconds;
    h.play = options.play;
    h.person = person;
    if (person) h.prefs = app::StoredPrefsJson();
    return h;
}

// A headless run that plays back --replay's tape, on its settings.
void Replaying(const Options& options, app::HeadlessOptions& run) {
    // main has already copied the seed and settings into the options; what this adds is the
    // driver, the frames and the starting preferences. privatePrefs stays true, so those
    // preferences fill the run's own store and not the device's.
    const app::TapeHeader& h = options.tape.header;
    run.driver = app::Driver::Tape;
    run.tape = &options.tape;
    run.seed = h.seed;
    run.matches = h.matches;
    run.matchSeconds = h.matchSeconds;
    run.play = h.play;
    run.prefs = h.prefs;
}

// Opens every output before the first frame, so an unusable path costs no play. Afterwards it
// judges write failures first, then the run's status, then the statistics. `outcome` is filled
// only once the run itself has succeeded.
int RunHeadless(const Options& options, std::ostream& report, std::string& outcome) {
    report << "knockhaul " << KNOCKHAUL_VERSION << " (seed " << engine::Random::seed()
           << ", headless)\n";
    app::OutputFile traceFile, analyticsFile, statsFile;
    // "-" is kept away from OpenOutput, which would create a file of that name. The chain stops at
    // the first refusal and leaves the later files untouched.
    if ((!TraceToStdout(options) && !OpenOutput(options.trace, traceFile, "trace")) ||
        !OpenOutput(options.analytics, analyticsFile, "analytics") ||
        (!StatsToStdout(options) && !OpenOutput(options.stats, statsFile, "stats")))
        return kBadFlagStatus;
    app::HeadlessOptions run;
    run.seed = options.seed;
    run.matches = options.matches;
    run.matchSeconds = options.matchSeconds;
    run.trace = options.trace.empty()    ? nullptr
                : TraceToStdout(options) ? &std::cout
                                         : &traceFile.stream();
    // The statistics are read off the trace on its way to its file (or to nowhere).
    std::optional<app::TraceStats> stats;
    // Has to follow the choice of run.trace: the collector takes that stream, or null, as its
    // destination and then stands in its place.
    if (!options.stats.empty()) {
        stats.emplace(run.trace);
        run.trace = &stats->stream();
    }
    run.report = &report;
    run.analytics = options.analytics.empty() ? nullptr : &analyticsFile.stream();
    run.play = options.play;
    app::TapeRecorder tape;
    if (!options.record.empty()) {
        if (!tape.Open(options.record, Header(options, false))) {
            std::cerr << "Cannot write the record file " << options.record << ": " << tape.error()
                      << "\n";
            return kBadFlagStatus;
        }
        run.record = &tape;
    }
    // Comes after the assignments from the flags so that the tape's values win.
    if (!options.replay.empty()) Replaying(options, run);
    // Written out every game second, so a full disk stops the run within a second of play
    // rather than at its end.
    int frames = 0;
    // Frames 60, 120 and so on push the files out; the frames between only ask whether an earlier
    // write failed. Returning false ends the run.
    run.afterFrame = [&] {
        if (++frames % 60 != 0) return traceFile.ok() && analyticsFile.ok() && tape.ok();
        return traceFile.Flush() && analyticsFile.Flush() && tape.Flush();
    };
    const app::HeadlessResult result = app::RunHeadless(run);
    // A run that afterFrame ended reports status 0, so only this check tells a run cut short by a
    // full disk from a finished one.
    std::string writeError = CloseOutputs(options, traceFile, analyticsFile);
    // A recorder that was never opened closes as true, so runs without --record pass through here
    // too.
    if (!tape.Close() && writeError.empty())
        writeError = "cannot write the record file " + options.record + ": " + tape.error();
    if (!writeError.empty()) {
        std::cerr << "The headless run stopped after " << result.seconds
                  << " s of game time: " << writeError << "\n";
        return 1;
    }
    if (result.status != 0) {
        // A refused choice is the flags' fault, not the run's.
        std::cerr << (result.status == 2 ? "" : "The headless run stopped: ") << result.error
                  << "\n";
        return result.status;
    }
    std::ostringstream summary;
    summary << result.matchesPlayed << (result.matchesPlayed == 1 ? " match, " : " matches, ")
            << result.frames << " frames, " << result.seconds << " s of game time";
    outcome = summary.str();
    report << outcome << "\n";
    // A trace on standard output goes through no OutputFile, so neither afterFrame nor
    // CloseOutputs sees its errors; this flush does.
    if (TraceToStdout(options) && !std::cout.flush()) {
        std::cerr << "Cannot write the trace to standard output\n";
        return 1;
    }
    // The statistics combine the trace with the finished result, so they can be worked out only
    // now. In a replay, options.seed is the tape's, copied in main.
    if (stats &&
        !WriteStats(options, statsFile, app::StatsJson(stats->Matches(result, options.seed))))
        return 1;
    return 0;
}

// The executable's own path, for its workers; /proc/self/exe when it cannot be read.
std::string OwnExecutable() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("/proc/self/exe") : self.string();
}

// --jobs: each match a run of its own, in worker processes; the statistics are the result.
int RunBatch(const Options& options, std::ostream& report, std::string& outcome) {
    // Opened before the workers start, so a bad path is refused before any match is played.
    app::OutputFile statsFile;
    if (!StatsToStdout(options) && !OpenOutput(options.stats, statsFile, "stats"))
        return kBadFlagStatus;
    app::BatchOptions batch;
    batch.executable = OwnExecutable();
    batch.firstSeed = options.seed;
    batch.matches = options.matches;
    batch.jobs = options.jobs;
    // Zero or empty means the setting was not given, so the flag is left out; a worker would
    // refuse "--guys 0" by its own range check. The length is printed with the shortest digits
    // that read back to the same float.
    if (options.matchSeconds > 0)
        batch.flags.insert(batch.flags.end(),
                           {"--match-seconds", fmt::format("{}", options.matchSeconds)});
    if (!options.play.level.empty())
        batch.flags.insert(batch.flags.end(), {"--level", options.play.level});
    if (options.play.guys > 0)
        batch.flags.insert(batch.flags.end(), {"--guys", std::to_string(options.play.guys)});
    // A bar for the person watching; a pipe or a file gets none.
    batch.progress = !options.quiet && isatty(STDERR_FILENO) == 1;
    // Match i plays seed + i, so --seed 7 --matches 5 prints "seeds 7 to 11".
    report << "knockhaul " << KNOCKHAUL_VERSION << " (seeds " << options.seed << " to "
           << options.seed + static_cast<uint64_t>(options.matches - 1) << ", " << options.jobs
           << (options.jobs == 1 ? " worker)\n" : " workers)\n");
    // The progress bar goes to standard error, so a line still buffered here could appear after
    // it.
    report.flush();
    const auto begin = std::chrono::steady_clock::now();
    const app::BatchResult result = app::RunBatch(batch, std::cerr);
    if (result.status != 0) {
        std::cerr << (result.status == 2 ? "" : "The batch stopped: ") << result.error << "\n";
        return result.status;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Counts the matches in which the player came first: places 1, 3 and 1 give 2.
    int won = 0;
    for (const app::MatchStats& m : result.matches) won += m.playerPlace == 1 ? 1 : 0;
    outcome = fmt::format("{} {} in {:.1f} s, the player won {}", result.matches.size(),
                          result.matches.size() == 1 ? "match" : "matches", seconds, won);
    // Written before the result line, so a failed write leaves no success message behind.
    if (!WriteStats(options, statsFile, app::StatsJson(result.matches))) return 1;
    report << outcome << "\n";
    return 0;
}

// Trace file, screenshot folder, player history and record file are all settled before the window
// run begins. There is no `outcome` to fill, so main logs the recorded errors for this mode.
int RunWindowed(const Options& options, std::ostream& report) {
    // noAnalytics is never opened; it fills the place of CloseOutputs's last parameter, which
    // passes over a file that is not open.
    app::OutputFile traceFile, noAnalytics;
    if (!TraceToStdout(options) && !OpenOutput(options.trace, traceFile, "trace"))
        return kBadFlagStatus;
    if (!options.screenshotDir.empty()) {
        // Made now, as the run would make it, so that an unusable folder is refused at once.
        std::error_code error;
        // Makes missing parents too, and a folder that exists already is no error. The tests after
        // it run only while no error is set, so the first reason is kept.
        std::filesystem::create_directories(options.screenshotDir, error);
        if (!error && !std::filesystem::is_directory(options.screenshotDir, error))
            error = std::make_error_code(std::errc::not_a_directory);
        // Creating a file in a folder takes both write and search permission. errno is read right
        // after access, before another call can change it.
        if (!error && access(options.screenshotDir.c_str(), W_OK | X_OK) != 0)
            error = std::error_code(errno, std::generic_category());
        if (error) {
            std::cerr << "Cannot save screenshots in " << options.screenshotDir << ": "
                      << error.message() << "\n";
            return kBadFlagStatus;
        }
    }
    // An autoplayed window (or a replay) is the headless run, drawn: it keeps no history.
    app::AnalyticsRun analytics;
    // The history starts only when both earlier tests hold, as && stops at the first false one.
    // `analytics` is a local of the function so that it lasts through the run.
    if (!options.autoplay && options.replay.empty() && !analytics.StartPlayerHistory(std::cerr))
        return 1;
    if (!options.analytics.empty())
        std::cerr << "--analytics is for headless runs: a window run does not write it\n";
    app::WindowRunOptions run;
    run.seed = options.seed;
    run.autoplay = options.autoplay;
    run.fixedFrames = options.fixedFrames;
    run.matches = options.matches;
    run.matchSeconds = options.matchSeconds;
    run.trace = options.trace.empty()    ? nullptr
                : TraceToStdout(options) ? &std::cout
                                         : &traceFile.stream();
    run.play = options.play;
    run.width = options.width;
    run.height = options.height;
    if (options.fullscreen) run.fullscreen = true;
    run.screenshotAt = options.screenshotAt;
    run.screenshotDir = options.screenshotDir;
    // Replaying is not needed here: the seed and settings came over through the options in main,
    // and the tape adds the frames.
    if (!options.replay.empty()) run.tape = &options.tape;
    app::TapeRecorder tape;
    if (!options.record.empty()) {
        // Without --autoplay a person plays, and then the header also carries the stored
        // preferences, read here before the run can change them.
        if (!tape.Open(options.record, Header(options, !options.autoplay))) {
            std::cerr << "Cannot write the record file " << options.record << ": " << tape.error()
                      << "\n";
            return kBadFlagStatus;
        }
        run.record = &tape;
    }
    const int status = app::RunWindowed(run, report, std::cerr);
    std::string why = CloseOutputs(options, traceFile, noAnalytics);
    // Close comes first in the test, so the recorder is closed whatever else failed. A write
    // failure then takes the place of the run's own status.
    if (!tape.Close() && why.empty())
        why = "cannot write the record file " + options.record + ": " + tape.error();
    if (!why.empty()) {
        std::cerr << "The run stopped: " << why << "\n";
        return 1;
    }
    return status;
}
// Only with --window: a plain --sandbox stays headless, as scripts and the tests run it.
int SandboxInWindow(const Options& options, std::ostream& report) {
    app::WindowRunOptions run;
    run.width = options.width;
    run.height = options.height;
    if (options.fullscreen) run.fullscreen = true;
    run.screenshotAt = options.screenshotAt;
    run.screenshotDir = options.screenshotDir;
    return app::RunSandboxWindowed(options.sandbox, options.seconds, run, report, std::cerr);
}
// Settles which mode wins when several flags are given: SDK information, then a sandbox, a batch,
// a headless run and last the window. The returned value is the exit status; RunHeadless and
// RunBatch are the ones that fill `outcome`.
int Play(const Options& options, std::ostream& report, std::string& outcome) {
    if (options.sdkInfo) return app::PrintSdkInfo(report, std::cerr);
    if (!options.sandbox.empty()) {
        try {
            if (options.window) return SandboxInWindow(options, report);
            return app::RunSandbox(options.sandbox, options.seconds, report);
        } catch (const std::exception& e) {
            std::cerr << "The sandbox stopped: " << e.what() << "\n";
            return 1;
        }
    }
    if (options.jobs > 0) return RunBatch(options, report, outcome);
    // Statistics are a headless run's: they ask for no window.
    if (options.headless || !options.stats.empty()) return RunHeadless(options, report, outcome);
    // --window skips the question whether a display is there, so a missing one fails in the window
    // run instead of falling back to headless play.
    if (options.window || app::WindowAvailable()) return RunWindowed(options, report);
    report << "No display here: playing headless (--window insists on a window)\n";
    return RunHeadless(options, report, outcome);
}

}  // namespace

// The order matters: flags are parsed, a replay's settings replace them, bad combinations are
// refused, the seed is settled, and only then do the log and the engine start. The checks
// therefore see the tape's values, and refused flags end the process before a log is opened.
int main(int argc, char** argv) {
    CLI::App app{"Knock & Haul: knock your rivals down and haul them into the score holes."};
    app.set_version_flag("--version", std::string("knockhaul ") + KNOCKHAUL_VERSION);
    Options options;
    // Option pointers are kept for their count(): the value alone cannot tell "--seed 0" from no
    // --seed.
    CLI::Option* seed =
        app.add_option("--seed", options.seed,
                       "Seed of the shared random source (the same seed plays the same match; "
                       "without it a run draws one and prints it)")
            ->transform(kSeed);
    // expected(0, 1) lets the flag stand without a name; a count above 0 with an empty name is
    // later taken as a request for the list.
    CLI::Option* sandbox =
        app.add_option("--sandbox", options.sandbox,
                       "Run a small demo scene instead of the game (without a name: list them)")
            ->expected(0, 1)
            ->check(CLI::IsMember(std::vector<std::string>(std::begin(app::kSandboxNames),
                                                           std::end(app::kSandboxNames))));
    app.add_option("--seconds", options.seconds, "How long a sandbox runs, in game seconds")
        ->check(kFinite)
        ->check(CLI::Range(0.0f, 3600.0f));
    CLI::Option* headless = app.add_flag(
        "--headless", options.headless,
        "Play without a window, as fast as the machine allows; the player's guy plays itself");
    app.add_flag("--window", options.window,
                 "Play in a window, or fail when none can open (the default opens one when a "
                 "display is there)")
        ->excludes(headless);
    app.add_option("--matches", options.matches,
                   "How many matches a headless (or --autoplay) run plays")
        ->check(CLI::Range(1, 1000));
    CLI::Option* jobs =
        app.add_option("--jobs", options.jobs,
                       "Play the --matches as a batch over this many worker processes: match i "
                       "is the one match of seed --seed + i (the same whatever the number)")
            ->check(CLI::Range(1, 1024));
    app.add_option("--stats", options.stats,
                   "Write the statistics of a headless run's matches (or of a batch) to this "
                   "JSON file (-: to standard output, the results then to standard error)");
    CLI::Option* record =
        app.add_option("--record", options.record,
                       "Write the run's seed, build version and the player's input, frame by "
                       "frame, to this file (headless or in the window), for --replay");
    CLI::Option* replay =
        app.add_option("--replay", options.replay,
                       "Play a file of --record again, headless (or with --window, drawn): the "
                       "same run, trace for trace");
    app.add_option("--trace", options.trace,
                   "Write what happens in the run's matches to this file, one JSON object a "
                   "line (-: to standard output, the results then to standard error)");
    app.add_option("--analytics", options.analytics,
                   "Write a headless run's analytics events to this file, one JSON object a "
                   "line (without it a headless run keeps none)");
    app.add_flag("--sdk-info", options.sdkInfo,
                 "Print the analytics SDK's debug information (secret keys masked) and exit");
    app.add_option("--match-seconds", options.matchSeconds,
                   "Length of each headless (or --autoplay) match in game seconds, instead of "
                   "the level setting's minutes")
        ->check(kFinite)
        ->check(CLI::Range(0.0f, 86400.0f));
    app.add_flag("--autoplay", options.autoplay,
                 "In the window, let the headless run's autopilot and page presses play")
        ->excludes(headless);
    app.add_flag("--fixed-frames", options.fixedFrames,
                 "In the window, step exactly 1/60 s a frame whatever the clock says")
        ->excludes(headless);
    app.add_option("--width", options.width, "Window width in pixels, for this run")
        ->check(CLI::Range(320, 16384))
        ->excludes(headless);
    app.add_option("--height", options.height, "Window height in pixels, for this run")
        ->check(CLI::Range(240, 16384))
        ->excludes(headless);
    app.add_flag("--fullscreen", options.fullscreen, "Fullscreen, for this run")
        ->excludes(headless);
    app.add_option("--screenshot-at", options.screenshotAt,
                   "Save a screenshot at each of these game times (seconds since the run "
                   "began), e.g. 2,10.5")
        ->delimiter(',')
        ->check(kFinite)
        ->check(CLI::Range(0.0, 1e6))
        ->excludes(headless);
    app.add_option("--screenshot-dir", options.screenshotDir,
                   "Where --screenshot-at and F12 save their pictures")
        ->excludes(headless);

    app.add_option("--level", options.play.level,
                   "Start at this level: its name or its position in the level list, from 0")
        ->excludes(sandbox);
    app.add_option("--guys", options.play.guys,
                   "Play this many guys: the player and N-1 rivals (at most one a birth place)")
        ->check(CLI::Range(1, 1000))
        ->excludes(sandbox);
    CLI::Option* verbose =
        app.add_flag("--verbose", options.verbose,
                     "Show every log line on the terminal, not only warnings and errors");
    app.add_flag("--quiet", options.quiet, "Print errors only: no results, no warnings")
        ->excludes(verbose);

    // CallForHelp and CallForVersion derive from ParseError, so they have to be caught first;
    // otherwise --help would end with status 2. For a real parse error CLI11 prints the message,
    // but its own exit code is dropped for kBadFlagStatus.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kBadFlagStatus;
    }

    // The loop asks whether a flag was given, not whether its value differs, so even "--matches 1"
    // is refused beside --replay.
    if (replay->count() > 0) {
        // The tape holds the run: its seed and its settings are not the flags' to change.
        for (const char* flag : {"--seed", "--matches", "--match-seconds", "--level", "--guys",
                                 "--autoplay", "--record", "--jobs", "--sandbox"})
            if (app.count(flag) > 0) {
                std::cerr << "--replay cannot go with " << flag
                          << ": the replay file holds the run's seed and settings\n";
                return kBadFlagStatus;
            }
        std::string why;
        std::optional<app::Tape> tape = app::ReadTape(options.replay, KNOCKHAUL_VERSION, why);
        if (!tape) {
            std::cerr << why << "\n";
            return kBadFlagStatus;
        }
        // The settings are copied into the plain options as well, so the log's header, the random
        // source and the window run all use the tape's values.
        options.tape = std::move(*tape);
        options.seed = options.tape.header.seed;
        options.matches = options.tape.header.matches;
        options.matchSeconds = options.tape.header.matchSeconds;
        options.play = options.tape.header.play;
        // A replay is headless unless it is asked to be drawn.
        if (!options.window) options.headless = true;
    }
    if (record->count() > 0 && (jobs->count() > 0 || sandbox->count() > 0)) {
        std::cerr << "--record is for one run of the game, not a "
                  << (jobs->count() > 0 ? "batch" : "sandbox") << "\n";
        return kBadFlagStatus;
    }
    if (jobs->count() > 0) {
        // A batch is headless, and a trace's time runs on through one run: each match of a
        // batch is a run of its own, so whatever follows one run is refused, not spliced.
        const char* alone = options.window                                     ? "--window"
                            : options.autoplay                                 ? "--autoplay"
                            : !options.sandbox.empty() || sandbox->count() > 0 ? "--sandbox"
                            : !options.trace.empty()                           ? "--trace"
                            : !options.analytics.empty()                       ? "--analytics"
                                                                               : nullptr;
        if (alone) {
            std::cerr << "--jobs cannot go with " << alone
                      << ": each match of a batch is a headless run of its own (play one alone "
                         "with --seed S --matches 1 to "
                      << (std::string(alone) == "--trace" ? "trace" : "watch") << " it)\n";
            return kBadFlagStatus;
        }
    }
    // Either one may take standard output while the other goes to a file.
    if (TraceToStdout(options) && StatsToStdout(options)) {
        std::cerr << "--trace - and --stats - cannot both take standard output\n";
        return kBadFlagStatus;
    }
    // A batch has been checked above with its own message, hence the test of jobs. --autoplay
    // counts even without --window, because Play treats --stats as a headless run.
    if (!options.stats.empty() && jobs->count() == 0 && (options.window || options.autoplay)) {
        std::cerr << "--stats is for headless runs\n";
        return kBadFlagStatus;
    }

    // The list needs no seed, log or engine, so it ends the process here.
    if (sandbox->count() > 0 && options.sandbox.empty()) {
        for (const char* name : app::kSandboxNames) std::cout << name << "\n";
        return 0;
    }

    // A plain game run is a new match each time; a sandbox stays on its seed, so that two
    // runs of it can be compared line for line.
    const bool drawSeed =
        seed->count() == 0 && options.sandbox.empty() && !options.sdkInfo && options.replay.empty();
    // Has to come before the log's header, the printed replay line, Random::InitState and the
    // tape's header, which all take options.seed.
    if (drawSeed) options.seed = app::DrawSeed();

    // The terminal is the player's: results and what went wrong. The log file has the rest.
    engine::Log::SetEchoLevel(options.verbose ? engine::LogLevel::Info
                              : options.quiet ? engine::LogLevel::Error
                                              : engine::LogLevel::Warning);
    // Opened once the seed is settled, since the header holds it, and before the engine starts.
    // argv + 1 leaves out the program's name.
    engine::Log::OpenFile(engine::UserStateDir() / "knockhaul.log",
                          app::RunHeader(KNOCKHAUL_VERSION, options.seed, drawSeed,
                                         std::vector<std::string>(argv + 1, argv + argc)));
    // A stream without a buffer is in a failed state from the start, so whatever is printed to it
    // is dropped; --quiet needs no test at each print.
    std::ostream nowhere(nullptr);
    std::ostream& report = options.quiet                                      ? nowhere
                           : TraceToStdout(options) || StatsToStdout(options) ? std::cerr
                                                                              : std::cout;
    const app::ErrorRecorder errors;
    if (drawSeed) report << app::ReplayLine(options.seed) << "\n";

    // Types have to be registered before a run loads its scene, and the random source seeded
    // before Play, as RunHeadless prints Random::seed() in its first line.
    engine::StartEngine();
    app::RegisterAllTypes();
    engine::Random::InitState(options.seed);

    std::string outcome;
    const int status = Play(options, report, outcome);
    // A status other than 0 discards a summary already set, as when the matches were played but
    // the statistics could not be written, so the log does not end on a success text. Modes that
    // set no outcome get the recorded errors too.
    if (status != 0 || outcome.empty()) outcome = errors.Recorded();
    engine::Log::Info(
        fmt::format("Run over, exit status {}{}", status, outcome.empty() ? "" : ": " + outcome));
    return status;
}
