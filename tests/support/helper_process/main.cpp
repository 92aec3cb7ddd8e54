// A small program the tests start as a real child process. One command per run:
//   exit N | echo-args ARGS... | stderr TEXT | env NAME | pwd | sleep MS | cat | crash | flood BYTES
//   | unix-listen PATH [full] | unix-stall PATH COUNT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

sockaddr_un unixAddress(const char *path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    return address;
}

void waitUntilStdinCloses()
{
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

// Listens at PATH, open to everyone as a squatter would leave it, and never accepts; until stdin
// closes. "full": its queue is kept full, so a connect gets no further than "try again".
int listenUnix(const char *path, bool full)
{
    const sockaddr_un address = unixAddress(path);
    const auto *raw = reinterpret_cast<const sockaddr *>(&address);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || bind(fd, raw, sizeof address) != 0 || chmod(path, 0666) != 0
        || listen(fd, full ? 0 : 16) != 0
        || (full && connect(socket(AF_UNIX, SOCK_STREAM, 0), raw, sizeof address) != 0)) {
        std::perror("unix-listen");
        return 1;
    }
    std::cout << "listening" << std::endl;
    waitUntilStdinCloses();
    unlink(path);
    return 0;
}

// Opens COUNT connections to PATH that never send a byte, prints how many connected, and holds
// them until stdin closes.
int stallUnix(const char *path, int count)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    const sockaddr_un address = unixAddress(path);
    // A connect waits while the server's queue is full; bounded, so a server that stopped
    // accepting cannot hang us.
    const timeval wait{5, 0};
    int connected = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            break;
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            ++connected;
        else
            close(fd);
    }
    std::cout << "connected " << connected << std::endl;
    waitUntilStdinCloses();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: ktest_helper COMMAND [ARGS]\n", stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "exit" && argc > 2)
        return std::atoi(argv[2]);
    if (command == "echo-args") {
        for (int i = 2; i < argc; ++i)
            std::cout << argv[i] << '\n';
        return 0;
    }
    if (command == "stderr" && argc > 2) {
        std::cerr << argv[2];
        return 0;
    }
    if (command == "env" && argc > 2) {
        const char *value = std::getenv(argv[2]);
        std::cout << (value ? value : "<unset>");
        return 0;
    }
    if (command == "pwd") {
        char buffer[4096];
        std::cout << (getcwd(buffer, sizeof buffer) ? buffer : "?");
        return 0;
    }
    if (command == "sleep" && argc > 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
        return 0;
    }
    if (command == "cat") {
        std::cout << std::cin.rdbuf();
        return 0;
    }
    if (command == "crash")
        std::abort();
    if (command == "unix-listen" && argc > 2)
        return listenUnix(argv[2], argc > 3 && std::strcmp(argv[3], "full") == 0);
    if (command == "unix-stall" && argc > 3)
        return stallUnix(argv[2], std::atoi(argv[3]));
    if (command == "flood" && argc > 2) {
        const long total = std::atol(argv[2]);
        std::string block(4096, 'x');
        for (long written = 0; written < total; written += long(block.size()))
            std::fwrite(block.data(), 1, std::min<long>(long(block.size()), total - written), stdout);
        return 0;
    }
    std::fprintf(stderr, "unknown command: %s\n", command.c_str());
    return 2;
}
