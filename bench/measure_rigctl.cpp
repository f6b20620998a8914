// Measures the network control port of the real orbctlc (ORBCTL_RIGCTLD) in a
// pseudo-terminal, with COM1 a pseudo-terminal pair, on the manual control panel:
//  - the time from a client's F command to the last byte of its frame on the serial side
//    (goal: under 5 ms);
//  - the commands per second one client drives, waiting for each answer as Hamlib's clients
//    do, and sending a burst without waiting (goal: only the 4800 baud line limits, about
//    87 frames a second; a pseudo-terminal has no baud rate, so this shows the program's own
//    ceiling);
//  - the panel's key-to-frame time while two clients flood the port (goal: under 20 ms).
// Built with the end-to-end tests and run by hand: measure_rigctl [commands]
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "e2e/net_client.h"

using namespace orbctl::e2e;

namespace {

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "measure_rigctl: %s\n", what);
    std::exit(1);
}

void report(const char* what, std::vector<double> values, double goal) {
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    const double p95 = values[values.size() * 95 / 100];
    std::printf("%s: median %.2f ms, 95%% %.2f ms, worst %.2f ms over %zu (goal < %.0f ms)\n", what,
                median, p95, values.back(), values.size(), goal);
}

std::string frequencyCommand(int i) {
    return "F " + std::to_string(145000000 + (i % 300) * 10000) + "\n";
}

// Sends F commands as fast as the socket takes them and reads the answers, until stopped.
// Asks until the command is taken: a full queue (RPRT -14) is asked again a moment later,
// as a client would. Gives the final answer.
std::string askUntilTaken(NetClient& client, const std::string& command) {
    std::string answer = client.ask(command);
    while (answer == "RPRT -14\n") {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        answer = client.ask(command);
    }
    return answer;
}

void flood(std::uint16_t port, const std::atomic<bool>& stop, std::atomic<long>& answered) {
    NetClient client(port);
    if (!client.connected()) die("a flood client found no port");
    ::fcntl(client.fd(), F_SETFL, ::fcntl(client.fd(), F_GETFL) | O_NONBLOCK);
    std::string pending;
    int next = 0;
    char buffer[65536];
    while (!stop) {
        while (pending.size() < 4096) pending += frequencyCommand(next++);
        ssize_t sent = ::send(client.fd(), pending.data(), pending.size(), MSG_NOSIGNAL);
        if (sent > 0) pending.erase(0, static_cast<std::size_t>(sent));
        for (ssize_t got; (got = ::recv(client.fd(), buffer, sizeof buffer, 0)) > 0;) {
            answered += std::count(buffer, buffer + got, '\n');
        }
        pollfd one{client.fd(), POLLIN | POLLOUT, 0};
        ::poll(&one, 1, 10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int commands = argc > 1 ? std::atoi(argv[1]) : 500;
    const std::uint16_t port = freePort();
    TempDir drive;
    SerialLine com1;
    LaunchOptions options;
    options.program = ORBCTLC_PATH;
    options.com1 = com1.path();
    options.drive = drive.path();
    options.env.push_back({"ORBCTL_RIGCTLD", std::to_string(port)});
    Session s(options);
    if (!s.waitForTextAt(13, 1, " WHICH COM: PORT ? ( 1 or 2 )")) die("no port prompt");
    s.type("1");
    if (!com1.waitForCount(5)) die("no CAT on");
    s.type("M");
    if (!s.waitForTextAt(22, 10, "{Q} TOP MENU")) die("no manual panel");

    NetClient client(port);
    if (!client.connected() || client.ask("F 145000000") != "RPRT 0\n") die("no control port");
    if (!com1.waitForCount(10)) die("no first frame");

    // F to frame, one command at a time.
    std::vector<double> latencies;
    for (int i = 0; i < 200; ++i) {
        const std::size_t mark = com1.count();
        const auto sent = Clock::now();
        if (!client.send(frequencyCommand(i + 1))) die("send failed");
        if (!com1.waitForCount(mark + 5)) die("an F command sent no frame");
        latencies.push_back(ms(com1.received()[mark + 4].at - sent));
        if (client.readLine() != "RPRT 0\n") die("an F command failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + i % 7));
    }
    report("F command to its frame", latencies, 5);

    // One client waiting for every answer.
    std::size_t mark = com1.count();
    auto start = Clock::now();
    for (int i = 0; i < commands; ++i) {
        if (askUntilTaken(client, frequencyCommand(i)) != "RPRT 0\n") die("an F command failed");
    }
    double seconds = ms(Clock::now() - start) / 1000;
    if (!com1.waitForCount(mark + 5 * static_cast<std::size_t>(commands))) die("frames lost");
    std::printf("one client, each answer awaited: %.0f commands/s (%d commands)\n",
                commands / seconds, commands);

    // One client sending a burst without waiting: what its share of the queue takes goes to
    // the line at the line's pace, the rest is refused (RPRT -14).
    std::string burst;
    for (int i = 0; i < commands; ++i) burst += frequencyCommand(i);
    mark = com1.count();
    start = Clock::now();
    if (!client.send(burst)) die("burst send failed");
    int taken = 0;
    for (int i = 0; i < commands; ++i) {
        const std::string answer = client.readLine();
        if (answer == "RPRT 0\n") {
            ++taken;
        } else if (answer != "RPRT -14\n") {
            die("a burst command failed");
        }
    }
    if (!com1.waitForCount(mark + 5 * static_cast<std::size_t>(taken))) die("frames lost");
    seconds = ms(com1.received().back().at - start) / 1000;
    std::printf(
        "one client, burst of %d: %d taken, %d refused for a full queue; %.0f frames/s "
        "to the line (the 4800 baud line: 87)\n",
        commands, taken, commands - taken, taken / seconds);

    // Panel keys while two clients flood the port.
    std::atomic<bool> stop{false};
    std::atomic<long> answered{0};
    std::thread floodA(flood, port, std::cref(stop), std::ref(answered));
    std::thread floodB(flood, port, std::cref(stop), std::ref(answered));
    while (answered < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<double> keyLatencies;
    const char* keys[] = {"U", "L"};
    const std::string frames[] = {"01 01 01 01 07", "00 01 01 01 07"};
    const long answeredBefore = answered;
    const auto floodStart = Clock::now();
    for (int i = 0; i < 60; ++i) {
        const std::size_t from = com1.count() / 5 * 5;
        const auto sent = Clock::now();
        s.type(keys[i % 2]);
        // The key's frame among the clients' frames, aligned on the frames from the start.
        bool found = false;
        const auto deadline = Clock::now() + kDeadline;
        std::size_t at = from;
        while (!found && Clock::now() < deadline) {
            com1.waitForCount(at + 5, std::chrono::milliseconds(100));
            const std::string hex = com1.hexFrom(at);
            for (std::size_t offset = 0; offset + 14 <= hex.size(); offset += 15, at += 5) {
                if (hex.compare(offset, 14, frames[i % 2]) == 0) {
                    keyLatencies.push_back(ms(com1.received()[at + 4].at - sent));
                    found = true;
                    break;
                }
            }
        }
        if (!found) die("a panel key's frame never came");
        std::this_thread::sleep_for(std::chrono::milliseconds(7 + i % 11));
    }
    const double floodSeconds = ms(Clock::now() - floodStart) / 1000;
    const long floodCommands = answered - answeredBefore;
    stop = true;
    floodA.join();
    floodB.join();
    report("panel key to its frame under a two-client flood", keyLatencies, 20);
    std::printf("the flood meanwhile: %.0f commands/s answered\n",
                static_cast<double>(floodCommands) / floodSeconds);

    s.type("Q");
    s.type("Q");
    if (!s.waitForText("Press enter to exit ?")) die("no closing screen");
    s.type("\r");
    if (s.waitExit() != 0) die("the program did not end normally");
    return 0;
}
