#pragma once
// A named pipe that answers its readers: tests put one where the program reads a file, to show that
// the program never opens it; one that did would read the text given here instead of waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace test_support {

// While it lives, whoever opens the named pipe at `path` to read it is given `text` and the end of
// the file, so that a reader that would wait for a writer for ever goes on and shows what it read.
class PipeFeeder {
public:
    PipeFeeder(std::string path, std::string text)
        : path_(std::move(path)), text_(std::move(text)), thread_([this] {
              while (!stop_) {
                  const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      struct stat st {};
                      if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
                          (void)!write(fd, text_.data(), text_.size());
                      close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~PipeFeeder() {
        stop_ = true;
        thread_.join();
    }
    PipeFeeder(const PipeFeeder &) = delete;
    PipeFeeder &operator=(const PipeFeeder &) = delete;

private:
    std::string path_;
    std::string text_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace test_support
