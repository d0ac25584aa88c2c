#pragma once
// A forked child that talks back over a pipe. The fault tests use it for the process that is
// killed in the middle of its writes, for a second program that holds the database locked, and
// to run one operation where a crash or a sanitizer abort cannot take the test binary with it.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nwtest {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Writes all of buf; a pipe write of up to PIPE_BUF bytes is atomic, so a report of a few bytes
// is either wholly in the pipe or not there at all, even when the writer is killed.
inline bool writeAll(int fd, const void* buf, std::size_t n) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Everything until the writer's end is closed (or its process is gone).
inline std::string readToEnd(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    out.append(buf, static_cast<std::size_t>(r));
  }
  return out;
}

// How a child ended, as waitpid tells it.
struct ChildEnd {
  bool exited = false;
  int code = 0;    // exit code when exited
  int signal = 0;  // terminating signal otherwise
  std::string describe() const {
    return exited ? "exit code " + std::to_string(code)
                  : "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  }
};

class Child {
 public:
  // Forks; in the child, body(writeFd) runs and its return value becomes the exit code. The
  // child leaves with _exit, so nothing of the test framework runs twice. The caller holds no
  // database handle across the fork.
  template <class Body>
  static Child spawn(Body body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    Fd readEnd(fds[0]), writeEnd(fds[1]);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      readEnd.reset();
      int code = 120;
      try {
        code = body(writeEnd.get());
      } catch (...) {
        code = 121;
      }
      ::_exit(code);
    }
    Child c;
    c.pid_ = pid;
    c.read_ = std::move(readEnd);
    return c;
  }

  Child() = default;
  Child(Child&& o) noexcept : pid_(std::exchange(o.pid_, -1)), read_(std::move(o.read_)) {}
  Child& operator=(Child&& o) noexcept {
    if (this != &o) {
      stop();
      pid_ = std::exchange(o.pid_, -1);
      read_ = std::move(o.read_);
    }
    return *this;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { stop(); }

  int readFd() const { return read_.get(); }
  pid_t pid() const { return pid_; }

  void kill(int sig = SIGKILL) {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  ChildEnd wait() {
    ChildEnd end;
    if (pid_ <= 0) return end;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(status)) {
      end.exited = true;
      end.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      end.signal = WTERMSIG(status);
    }
    return end;
  }

 private:
  void stop() {
    if (pid_ > 0) {
      kill();
      wait();
    }
  }
  pid_t pid_ = -1;
  Fd read_;
};

}  // namespace nwtest
