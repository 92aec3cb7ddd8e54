// A small program the tests start as a real child process. One command per run:
//   exit N | echo-args ARGS... | stderr TEXT | env NAME | pwd | sleep MS | cat | crash | flood BYTES
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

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
