// Start-up cost against a bare Qt window: time from exec until the 1440 × 900 top-level window is
// mapped, and resident memory 3 s after that, each the median of N runs alternating the two
// programs under one private Xvfb, each run in a fresh temporary HOME.
//
//   startup_bench [--runs N] [--bare PATH] [--settle-ms MS] [--app PATH [--env NAME=VALUE]...]...
//
// The defaults are the Kestrevan binary of this build tree and startup_bench_window beside this
// program. --app may be given more than once (an older build beside the new one, say); each --env
// adds a variable to the environment of the --app before it.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Times how long each program takes from launch to a mapped window and reads its resident memory
// after a settling delay, then prints medians and ratios against the bare window. The arguments
// are parsed and the program paths checked before a single Xvfb starts, and that server carries
// every run. Each run gets its own home folder and its own X connection, which must be listening
// before the program is launched. Samples are gathered per program and reduced to medians once all
// the rounds are over. Any failed step ends the whole benchmark with exit status 2, so no medians
// are printed from a partial set.
extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1440;
constexpr int kHeight = 900;
constexpr std::chrono::seconds kMapTimeout{30};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "startup_bench: %s\n", what.c_str());
    std::exit(2);
}

// Starts argv[0] with exactly `env` as its environment. posix_spawn does no PATH search, so
// argv[0] has to be a path. `quiet` sends stdout and stderr to /dev/null, while other inheritable
// descriptors stay open in the child, which Xvfb relies on for its display pipe.
pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, bool quiet)
{
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    // Both arrays must end in a null pointer. They only borrow the strings' buffers, so `argv` and
    // `env` must stay unchanged until posix_spawn returns.
    args.push_back(nullptr);
    std::vector<char *> envp;
    for (const auto &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    // The error comes back as the return value, not through errno.
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        fail("cannot start " + argv[0] + ": " + std::strerror(error));
    return pid;
}

void stop(pid_t pid)
{
    // SIGKILL cannot be handled, so the wait ends without the program's cooperation. Reaping it
    // also means that it is gone before the next run starts.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A private X server on a free display number, reported through -displayfd.
struct Xvfb {
    pid_t pid = 0;
    std::string display;

    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            fail("pipe");
        // -noreset keeps the server from resetting when its last client leaves, which happens
        // between runs.
        pid = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
                     "-nolisten", "tcp", "-noreset"},
                    {"PATH=/usr/bin:/bin"}, true); // it runs xkbcomp
        // With the parent's write end closed, an Xvfb that dies early gives end of file, so the
        // read returns 0 at once instead of the poll using up its 10 seconds.
        close(fds[1]);
        char buffer[16] = {};
        ssize_t got = 0;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 10000) > 0)
            got = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (got <= 0)
            fail("Xvfb did not start");
        // The number arrives with a newline: "99\n" gives got = 3, two characters are kept and the
        // display is ":99".
        display = ":" + std::string(buffer, size_t(got - (buffer[got - 1] == '\n' ? 1 : 0)));
    }
    ~Xvfb()
    {
        // Asked to end, so it removes its socket and lock.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// Watches the root window for top-level windows being mapped.
class MapWatch {
public:
    explicit MapWatch(const std::string &display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            fail("cannot connect to " + display);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Substructure events on the root cover its direct children, which are the top-level
        // windows.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        // xcb buffers requests, so without the flush the event selection could still be unsent
        // when the program maps its window.
        xcb_flush(m_connection);
    }
    ~MapWatch() { xcb_disconnect(m_connection); }

    // The moment a window of the design size is mapped, or nothing by the deadline.
    std::optional<Clock::time_point> waitForMap(Clock::time_point deadline)
    {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (Clock::now() < deadline) {
            // Empties xcb's own queue before sleeping: the geometry round trip below may already
            // have read further events from the socket, and poll() would not see those.
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                // Taken before the geometry request, so that round trip is not counted as start-up
                // time.
                const auto now = Clock::now();
                // The top bit marks events sent by another client and is masked off to leave the
                // event type.
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
                std::free(event);
                if (mapped && hasDesignSize(window))
                    return now;
            }
            // Rounded down to whole milliseconds, then held to at least 1: a remainder of 0.4 ms
            // would become 0 and not wait, and a negative timeout would make poll() wait without
            // limit.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, int(std::max<long>(1, left.count())));
        }
        return std::nullopt;
    }

private:
    bool hasDesignSize(xcb_window_t window)
    {
        // Blocks for the server's answer. The reply is null if the window has already been
        // destroyed, which counts as no match.
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        const bool match = geometry && geometry->width == kWidth && geometry->height == kHeight;
        std::free(geometry);
        return match;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// Resident memory of another process, or -1 without a VmRSS line. stol skips the padding and stops
// at the unit, so "VmRSS:   51200 kB" gives 51200.
long rssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

struct Sample {
    double mappedMs = 0;
    double rssMiB = 0;
};

struct App {
    std::string path;
    std::vector<std::string> env;
};

struct Options {
    int runs = 5;
    std::vector<App> apps;
    std::string bare;
    int settleMs = 3000;
};

Sample measure(const std::string &program, const std::string &display, const Options &options,
               const std::vector<std::string> &extraEnv)
{
    // The process id and clock ticks together give every run its own folder name.
    const fs::path home = fs::temp_directory_path() / ("startup_bench." + std::to_string(getpid()) + "." +
                                                       std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    // Built from scratch, so the caller's desktop and Qt settings do not reach the measured
    // program.
    std::vector<std::string> env = {"HOME=" + home.string(), "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                    "XDG_RUNTIME_DIR=" + (home / "run").string(), "LANG=C.UTF-8",
                                    "PATH=/usr/bin:/bin"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());

    // Must exist before the spawn, or a quickly mapped window could be missed.
    MapWatch watch(display);
    const auto start = Clock::now();
    const pid_t pid = spawn({program}, env, true);
    const auto mapped = watch.waitForMap(start + kMapTimeout);
    if (!mapped) {
        stop(pid);
        fail(program + " mapped no " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " window");
    }
    usleep(useconds_t(options.settleMs) * 1000);
    // Read while the program is still alive, since its /proc entry goes away once stop() has
    // reaped it.
    const long rss = rssKiB(pid);
    stop(pid);
    // With an error code the removal does not throw, so leftover files cannot end the benchmark.
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return {std::chrono::duration<double, std::milli>(*mapped - start).count(), rss / 1024.0};
}

// Sorts its own copy. An even count averages the middle two: {9, 1, 4, 2} gives (2 + 4) / 2 = 3.
// The list must not be empty, which holds because parse() keeps `runs` at 1 or more.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Options parse(int argc, char **argv)
{
    Options options;
    // Resolved from the running binary, so the default paths do not depend on the working
    // directory.
    const fs::path self = fs::canonical("/proc/self/exe");
    options.bare = (self.parent_path() / "startup_bench_window").string();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances `i` past the value it returns, so the loop does not take that value for an
        // option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--runs")
            options.runs = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--app")
            options.apps.push_back({value(), {}});
        else if (arg == "--bare")
            options.bare = value();
        else if (arg == "--settle-ms")
            options.settleMs = std::max(0, std::atoi(value().c_str()));
        else if (arg == "--env" && !options.apps.empty())
            options.apps.back().env.push_back(value());
        else
            fail("unknown argument " + arg + " (--env follows the --app it belongs to)");
    }
    // Added only after the loop, so an --env without an --app before it is rejected instead of
    // applying to this default.
    if (options.apps.empty())
        options.apps.push_back({(self.parent_path().parent_path() / "Kestrevan").string(), {}});
    if (access(options.bare.c_str(), X_OK) != 0)
        fail(options.bare + " is not an executable");
    for (const App &app : options.apps) {
        if (access(app.path.c_str(), X_OK) != 0)
            fail(app.path + " is not an executable");
    }
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    Xvfb xvfb;
    const size_t n = options.apps.size();
    std::vector<double> bareMs, bareMiB;
    // Indexed by program first, then by run, in the order of `options.apps`.
    std::vector<std::vector<double>> appMs(n), appMiB(n);
    // One untimed run of each first, so none pays for a cold page cache.
    measure(options.bare, xvfb.display, options, {});
    for (const App &app : options.apps)
        measure(app.path, xvfb.display, options, app.env);
    // Every round measures the bare window and then each app, so slow drift in the machine's load
    // falls on all of them alike.
    for (int run = 0; run < options.runs; ++run) {
        const Sample bare = measure(options.bare, xvfb.display, options, {});
        bareMs.push_back(bare.mappedMs);
        bareMiB.push_back(bare.rssMiB);
        std::printf("run %d: bare window %.1f ms %.1f MiB", run + 1, bare.mappedMs, bare.rssMiB);
        for (size_t a = 0; a < n; ++a) {
            const Sample app = measure(options.apps[a].path, xvfb.display, options, options.apps[a].env);
            appMs[a].push_back(app.mappedMs);
            appMiB[a].push_back(app.rssMiB);
            std::printf(", app %zu %.1f ms %.1f MiB", a + 1, app.mappedMs, app.rssMiB);
        }
        std::printf("\n");
    }
    const double b = median(bareMs), bm = median(bareMiB);
    std::printf("median of %d, bare window: %.1f ms to mapped, %.1f MiB resident %.1f s later\n", options.runs, b, bm,
                options.settleMs / 1000.0);
    // Ratios are app over bare window: 300 ms against 200 ms prints 1.50, and below 1 the app is
    // the cheaper one.
    for (size_t a = 0; a < n; ++a) {
        const double t = median(appMs[a]), m = median(appMiB[a]);
        std::printf("median of %d, app %zu (%s): %.1f ms to mapped (ratio %.2f), %.1f MiB resident (ratio %.2f)\n",
                    options.runs, a + 1, options.apps[a].path.c_str(), t, t / b, m, m / bm);
    }
    return 0;
}
