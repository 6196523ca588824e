/*
 * Gathers a stream's output in a 64 KiB block and writes it to a POSIX descriptor. Characters put
 * into stream_ fill the block; Drain empties it when it is full, flushed or closed. The first
 * failure's text stays in error_ until the next Open, and until then Drain discards what it is
 * given.
 */
#include "app/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <streambuf>
#include <vector>

namespace app {

// A stream buffer straight over the descriptor, so that a failed write's errno is seen by
// the code that made it (a file stream would only say that something failed).
class OutputFile::Buffer : public std::streambuf {
  public:
    Buffer() : held_(64 * 1024) { setp(held_.data(), held_.data() + held_.size()); }
    ~Buffer() override { Close(); }

    bool Open(const std::string& path) {
        Close();
        error_.clear();
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) Fail(errno);
        setp(held_.data(), held_.data() + held_.size());
        return fd_ >= 0;
    }

    bool isOpen() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

    bool Drain() {
        const char* at = pbase();
        const char* end = pptr();
        setp(held_.data(), held_.data() + held_.size());
        // The put area is already reset above, so after a failure the held bytes are dropped here.
        if (fd_ < 0 || !error_.empty()) return error_.empty();
        while (at < end) {
            const ssize_t n = ::write(fd_, at, static_cast<size_t>(end - at));
            if (n < 0 && errno == EINTR) continue;
            // A write may be partial: if 60 of 100 bytes go, the next round offers the other 40.
            // Zero counts as EIO, since retrying it could loop forever.
            if (n <= 0) {
                Fail(n < 0 ? errno : EIO);
                return false;
            }
            at += n;
        }
        return true;
    }

    bool Close() {
        if (fd_ < 0) return error_.empty();
        Drain();
        if (::close(fd_) != 0 && errno != EINTR) Fail(errno);
        fd_ = -1;
        return error_.empty();
    }

  protected:
    int_type overflow(int_type c) override {
        if (fd_ < 0 || !Drain()) return traits_type::eof();
        // Drain has just made room for the character that did not fit; eof carries none to store.
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

  private:
    void Fail(int error) {
        // The first error is kept, so a later failing close cannot hide the write that failed.
        if (error_.empty()) error_ = std::strerror(error);
    }

    std::vector<char> held_;
    int fd_ = -1;
    std::string error_;
};

OutputFile::OutputFile() : buffer_(std::make_unique<Buffer>()), stream_(buffer_.get()) {}

OutputFile::~OutputFile() {
    buffer_->Close();
}

bool OutputFile::Open(const std::string& path) {
    // Clears the state a failed earlier use left, which would make the stream refuse every write.
    stream_.clear();
    const bool opened = buffer_->Open(path);
    if (!opened) stream_.setstate(std::ios::badbit);
    return opened;
}

bool OutputFile::isOpen() const {
    return buffer_->isOpen();
}

std::ostream& OutputFile::stream() {
    return stream_;
}

bool OutputFile::Flush() {
    stream_.flush();
    return ok();
}

const std::string& OutputFile::error() const {
    return buffer_->error();
}

bool OutputFile::Close() {
    return buffer_->Close();
}

}  // namespace app
