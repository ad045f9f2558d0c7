#pragma once

// What stands between a program and its display on a remote session: a forwarding proxy in front
// of an X server, as an ssh channel or a link through a NAT does. It listens on a display number
// of its own and forwards every connection to the server. It can hold back the first answer of
// every connection for a while (a slow link: the server answers, late), and stop moving the
// connections it has while it goes on serving new ones (a channel that got stuck, a mapping the
// NAT dropped: the server is alive, only this connection is dead).

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::testing {

class XProxy {
public:
    // server: the display to forward to, ":N" on this machine.
    explicit XProxy(const std::string& server,
                    std::chrono::milliseconds firstAnswerDelay = std::chrono::milliseconds(0))
        : serverPath_("/tmp/.X11-unix/X" + server.substr(server.find(':') + 1)),
          firstAnswerDelay_(firstAnswerDelay) {
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC) != 0) return;
        wakeRead_ = wake[0];
        wakeWrite_ = wake[1];
        // A display number nobody holds: its lock file made first, as X servers make theirs.
        for (int number = 600 + static_cast<int>(::getpid() % 300); number < 2000; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (fd < 0) continue;
            const std::string pid = std::to_string(::getpid());
            const std::string line =
                std::string(10 - std::min<std::size_t>(10, pid.size()), ' ') + pid + "\n";
            [[maybe_unused]] const auto written = ::write(fd, line.data(), line.size());
            ::close(fd);
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            if (::access(path.c_str(), F_OK) == 0 || !listenAt(path)) {
                ::unlink(lock.c_str());
                continue;
            }
            lockPath_ = lock;
            socketPath_ = path;
            display_ = ":" + std::to_string(number);
            break;
        }
        if (display_.empty()) return;
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~XProxy() {
        // Every thread polls the wake pipe: closed, it is readable for all of them at once.
        if (wakeWrite_ >= 0) ::close(wakeWrite_);
        if (acceptor_.joinable()) acceptor_.join();
        {
            const std::lock_guard lock(mutex_);
            for (std::thread& thread : forwarders_) thread.join();
        }
        if (listener_ >= 0) ::close(listener_);
        if (wakeRead_ >= 0) ::close(wakeRead_);
        if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
        if (!lockPath_.empty()) ::unlink(lockPath_.c_str());
    }
    XProxy(const XProxy&) = delete;
    XProxy& operator=(const XProxy&) = delete;

    // ":M", empty when the proxy could not start.
    const std::string& display() const { return display_; }

    // The connections open now stop moving, both ways, for good; connections made later are
    // served as before.
    void stall() { stalledBefore_.store(accepted_.load()); }

private:
    bool listenAt(const std::string& path) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (listener_ >= 0 &&
            ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 16) == 0)
            return true;
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
        return false;
    }

    int connectServer() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, serverPath_.c_str(), sizeof address.sun_path - 1);
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0) ::close(fd);
        return -1;
    }

    void acceptLoop() {
        for (;;) {
            pollfd ready[2] = {{wakeRead_, POLLIN, 0}, {listener_, POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0) continue;
            if (ready[0].revents != 0) return;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = connectServer();
            if (server < 0) {
                ::close(client);
                continue;
            }
            const long number = accepted_++;
            const std::lock_guard lock(mutex_);
            forwarders_.emplace_back([this, client, server, number] {
                forward(client, server, number);
                ::close(client);
                ::close(server);
            });
        }
    }

    // Bytes read from one side, with the descriptors that came with them (a shared-memory
    // segment's, which X clients and servers pass over a local socket), sent on as they came.
    struct Chunk {
        static constexpr int maxDescriptors = 16;
        ssize_t size = 0;
        std::vector<int> descriptors;
        ~Chunk() {
            for (const int fd : descriptors) ::close(fd);
        }
        bool receive(int from, char* buffer, std::size_t capacity) {
            iovec data{buffer, capacity};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * maxDescriptors)];
            msghdr message{};
            message.msg_iov = &data;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            size = ::recvmsg(from, &message, MSG_CMSG_CLOEXEC);
            if (size <= 0) return false;
            for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
                 header = CMSG_NXTHDR(&message, header)) {
                if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
                const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                const auto* fds = reinterpret_cast<const int*>(CMSG_DATA(header));
                descriptors.insert(descriptors.end(), fds, fds + count);
            }
            return true;
        }
        bool send(int to, const char* buffer) const {
            for (ssize_t sent = 0; sent < size;) {
                iovec data{const_cast<char*>(buffer) + sent, static_cast<std::size_t>(size - sent)};
                alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * maxDescriptors)];
                msghdr message{};
                message.msg_iov = &data;
                message.msg_iovlen = 1;
                // The descriptors go with the first part of the bytes, as they came.
                if (sent == 0 && !descriptors.empty()) {
                    const std::size_t length = sizeof(int) * descriptors.size();
                    message.msg_control = control;
                    message.msg_controllen = CMSG_SPACE(length);
                    cmsghdr* header = CMSG_FIRSTHDR(&message);
                    header->cmsg_level = SOL_SOCKET;
                    header->cmsg_type = SCM_RIGHTS;
                    header->cmsg_len = CMSG_LEN(length);
                    std::memcpy(CMSG_DATA(header), descriptors.data(), length);
                }
                const ssize_t n = ::sendmsg(to, &message, MSG_NOSIGNAL);
                if (n <= 0) return false;
                sent += n;
            }
            return true;
        }
    };

    // Waits on the wake pipe alone for this long (or for good): false once the proxy ends.
    bool sleep(int ms) const {
        pollfd wake{wakeRead_, POLLIN, 0};
        return ::poll(&wake, 1, ms) == 0;
    }

    void forward(int client, int server, long number) {
        bool answered = false;
        char buffer[65536];
        for (;;) {
            if (number < stalledBefore_.load()) {
                sleep(-1);
                return;
            }
            pollfd ready[3] = {{wakeRead_, POLLIN, 0}, {client, POLLIN, 0}, {server, POLLIN, 0}};
            // A stall is looked at within a tenth of a second.
            if (::poll(ready, 3, 100) <= 0) continue;
            if (ready[0].revents != 0) return;
            if (number < stalledBefore_.load()) continue;
            for (int side = 1; side <= 2; ++side) {
                if (ready[side].revents == 0) continue;
                Chunk chunk;
                if (!chunk.receive(ready[side].fd, buffer, sizeof buffer)) return;
                if (side == 2 && !answered) {
                    answered = true;
                    if (firstAnswerDelay_.count() > 0 &&
                        !sleep(static_cast<int>(firstAnswerDelay_.count())))
                        return;
                }
                if (!chunk.send(side == 1 ? server : client, buffer)) return;
            }
        }
    }

    std::string serverPath_;
    std::chrono::milliseconds firstAnswerDelay_;
    std::string display_, socketPath_, lockPath_;
    int listener_ = -1, wakeRead_ = -1, wakeWrite_ = -1;
    std::atomic<long> accepted_{0};
    std::atomic<long> stalledBefore_{0};
    std::mutex mutex_;
    std::vector<std::thread> forwarders_;
    std::thread acceptor_;
};

}  // namespace tolvane::testing
