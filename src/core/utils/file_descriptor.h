#pragma once

#include <unistd.h>

#include <utility>

namespace kestrevan {

// A file descriptor closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Hands the descriptor over; this one then closes nothing.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace kestrevan
