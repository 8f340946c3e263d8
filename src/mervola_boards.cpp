// mervola-boards: command line -> the board server (src/server/). See README.md, "Online boards".

#include "server/board_server.h"
#include "server/verifier.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

int serve(int argc, char** argv) {
    // The verifier's child: plays one replay from standard input.
    if (argc == 2 && std::string(argv[1]) == "--verify") return boards::verifyMain();

    boards::ServerConfig c;
    CLI::App cli{"mervola-boards: online boards that rank only games they have played"};
    cli.add_option("--db", c.conninfo, "libpq connection string")->required();
    cli.add_option("--host", c.host, "address to listen on (default 127.0.0.1)");
    cli.add_option("--port", c.port, "port (default 8740; 0 any free port)");
    cli.add_option("--http-threads", c.httpThreads, "request threads")->check(CLI::Range(1, 512));
    cli.add_option("--db-connections", c.dbConnections, "database connections of the requests")
        ->check(CLI::Range(1, 512));
    cli.add_option("--verifiers", c.verifiers, "verifier threads")->check(CLI::Range(0, 256));
    cli.add_option("--body-limit", c.bodyLimit, "largest request body in bytes");
    cli.add_option("--read-timeout", c.readTimeoutSeconds, "seconds a stalled client is kept")
        ->check(CLI::Range(1, 600));
    cli.add_option("--player-rate", c.playerPerMinute, "signed requests per player and minute");
    cli.add_option("--address-rate", c.addressPerMinute, "requests per address and minute");
    CLI11_PARSE(cli, argc, argv);

    // The verifiers run this very program to play a replay.
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::fprintf(stderr, "mervola-boards: cannot find its own program\n");
        return 2;
    }
    c.verifierProgram.assign(self, static_cast<size_t>(n));
    std::signal(SIGPIPE, SIG_IGN);

    // SIGINT and SIGTERM stop the server cleanly: a thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        boards::BoardServer server(c);
        std::printf("mervola-boards: listening on http://%s:%d\n", c.host.c_str(), server.port());
        std::fflush(stdout);
        std::thread waiter([&] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            server.stop();
        });
        server.run();
        // run() also returns when the listener fails; the waiter is then woken by hand (the
        // signal is blocked in every thread, so only sigwait takes it).
        kill(getpid(), SIGTERM);
        waiter.join();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mervola-boards: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return serve(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mervola-boards: %s\n", e.what());
        return 1;
    }
}
