#pragma once
// What the web benchmarks' own HTTP clients share.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace tallyport::bench {

// A whole answer at the front of `in`: its length and status, or 0 while incomplete.
inline size_t completeAnswer(const std::string& in, int& status) {
    const size_t head = in.find("\r\n\r\n");
    if (head == std::string::npos) return 0;
    status = std::atoi(in.c_str() + 9);
    size_t length = 0;
    for (size_t at = 0; at < head;) {
        const size_t eol = in.find("\r\n", at);
        if (strncasecmp(in.c_str() + at, "content-length:", 15) == 0)
            length = std::strtoul(in.c_str() + at + 15, nullptr, 10);
        at = eol + 2;
    }
    return in.size() >= head + 4 + length ? head + 4 + length : 0;
}

using LoadClock = std::chrono::steady_clock;

// A closed-loop load generator: `conns` keep-alive HTTP/1.1 connections (25 from each of
// 127.0.0.1, .2, ...), one request in flight on each, for `seconds`; every answer timed.

struct LoadResult {
    uint64_t done = 0;
    uint64_t errors = 0;
    double seconds = 0;
    double serverCpu = 0;  // processor seconds of the console's web thread meanwhile
    std::vector<double> ms;
};

struct Conn {
    int fd = -1;
    int host = 1;  // connects from 127.0.0.host
    std::string in;
    LoadClock::time_point sent;
};

inline bool openConn(Conn& c, uint16_t port, int ep) {
    c.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7f000000u | uint32_t(c.host));
    if (::bind(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    int one = 1;
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &c;
    return ::epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev) == 0;
}

inline void sendRequest(Conn& c, const std::string& request) {
    c.sent = LoadClock::now();
    (void)!::write(c.fd, request.data(), request.size());
}

inline LoadResult runLoad(uint16_t port, const std::string& request, int expect, int conns,
                   double seconds) {
    LoadResult r;
    const int ep = ::epoll_create1(0);
    std::vector<Conn> all(static_cast<size_t>(conns));
    // Browsers on several machines: 25 connections an address, below the server's limit.
    for (size_t i = 0; i < all.size(); ++i) all[i].host = 1 + int(i / 25);
    for (Conn& c : all) {
        if (!openConn(c, port, ep)) ++r.errors;
        sendRequest(c, request);
    }
    const auto start = LoadClock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    epoll_event events[64];
    char buf[65536];
    while (LoadClock::now() < end) {
        const int n = ::epoll_wait(ep, events, 64, 100);
        for (int i = 0; i < n; ++i) {
            Conn& c = *static_cast<Conn*>(events[i].data.ptr);
            for (;;) {
                const ssize_t got = ::read(c.fd, buf, sizeof buf);
                if (got > 0) c.in.append(buf, size_t(got));
                if (got <= 0) {
                    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        ++r.errors;  // the server closed a keep-alive connection: a new one
                        ::close(c.fd);
                        c.in.clear();
                        if (openConn(c, port, ep)) sendRequest(c, request);
                    }
                    break;
                }
            }
            int status = 0;
            while (const size_t used = completeAnswer(c.in, status)) {
                r.ms.push_back(
                    std::chrono::duration<double, std::milli>(LoadClock::now() - c.sent).count());
                ++r.done;
                if (status != expect) ++r.errors;
                c.in.erase(0, used);
                sendRequest(c, request);
            }
        }
    }
    r.seconds = std::chrono::duration<double>(LoadClock::now() - start).count();
    for (Conn& c : all) ::close(c.fd);
    ::close(ep);
    return r;
}

// A keep-alive GET of `path`, with a bearer token when one is given.
inline std::string requestFor(const char* path, const char* token = nullptr) {
    std::string r = std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (token) r += std::string("Authorization: Bearer ") + token + "\r\n";
    return r + "\r\n";
}

}  // namespace tallyport::bench
