// CDX files read through platform::ReadOnlyFile behind a std::istream: one buffer of a few
// pages, refilled at the position the last seek chose; whole pages are read exactly.
#include "storage/cdx/cdx_file_stream.h"

#include <algorithm>
#include <utility>

namespace pelmora77::database {

namespace {
constexpr size_t kBufferBytes = 8192;
}  // namespace

CdxFileBuffer::CdxFileBuffer(std::shared_ptr<const platform::ReadOnlyFile> file)
    : file_(std::move(file)), buffer_(kBufferBytes) {
  setg(buffer_.data(), buffer_.data(), buffer_.data());
}

CdxFileBuffer::int_type CdxFileBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const auto got = file_->read_at(next_, buffer_.data(), buffer_.size());
  if (!got || *got == 0) {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return traits_type::eof();
  }
  next_ += *got;
  setg(buffer_.data(), buffer_.data(), buffer_.data() + *got);
  return traits_type::to_int_type(*gptr());
}

std::streamsize CdxFileBuffer::xsgetn(char_type* target, std::streamsize count) {
  constexpr std::streamsize kPage = 512;
  const auto wanted = static_cast<size_t>(count);
  if (count < kPage || wanted > buffer_.size() || gptr() < egptr()) {
    return std::streambuf::xsgetn(target, count);
  }
  const auto got = file_->read_at(next_, buffer_.data(), wanted);
  if (!got || *got == 0) {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return 0;
  }
  next_ += *got;
  std::copy_n(buffer_.data(), *got, target);
  // The bytes stay buffered (a seek back into them keeps them), all of them consumed.
  setg(buffer_.data(), buffer_.data() + *got, buffer_.data() + *got);
  return static_cast<std::streamsize>(*got);
}

CdxFileBuffer::pos_type CdxFileBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                               std::ios_base::openmode which) {
  if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
  int64_t base = 0;
  if (direction == std::ios_base::cur) {
    base = static_cast<int64_t>(next_) - static_cast<int64_t>(egptr() - gptr());
  } else if (direction == std::ios_base::end) {
    const auto size = file_->size();
    if (!size) return pos_type(off_type(-1));
    base = static_cast<int64_t>(*size);
  }
  const int64_t target = base + static_cast<int64_t>(offset);
  if (target < 0) return pos_type(off_type(-1));
  if (direction == std::ios_base::cur && offset == 0) return pos_type(off_type(target));
  return seekpos(pos_type(off_type(target)), which);
}

CdxFileBuffer::pos_type CdxFileBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  const auto target = static_cast<off_type>(position);
  if ((which & std::ios_base::in) == 0 || target < 0) return pos_type(off_type(-1));
  // A position inside the buffered bytes keeps them; any other starts a fresh read there.
  const int64_t start = static_cast<int64_t>(next_) - static_cast<int64_t>(egptr() - eback());
  if (target >= start && target < static_cast<int64_t>(next_)) {
    setg(eback(), eback() + (target - start), egptr());
    return position;
  }
  next_ = static_cast<uint64_t>(target);
  setg(buffer_.data(), buffer_.data(), buffer_.data());
  return position;
}

CdxFileStream::CdxFileStream() : std::istream(nullptr) {}

CdxFileStream::CdxFileStream(const std::filesystem::path& path) : std::istream(nullptr) {
  platform::ReadOnlyFile file;
  if (!file.open(path.u16string())) {
    setstate(std::ios_base::failbit);
    return;
  }
  buffer_ = std::make_unique<CdxFileBuffer>(
      std::make_shared<const platform::ReadOnlyFile>(std::move(file)));
  rdbuf(buffer_.get());
}

CdxFileStream::CdxFileStream(std::shared_ptr<const platform::ReadOnlyFile> file)
    : std::istream(nullptr), buffer_(std::make_unique<CdxFileBuffer>(std::move(file))) {
  rdbuf(buffer_.get());
}

CdxFileStream::CdxFileStream(CdxFileStream&& other) noexcept
    : std::istream(std::move(other)), buffer_(std::move(other.buffer_)) {
  set_rdbuf(buffer_.get());
  other.set_rdbuf(nullptr);
}

CdxFileStream& CdxFileStream::operator=(CdxFileStream&& other) noexcept {
  if (this != &other) {
    std::istream::operator=(std::move(other));  // swaps the states, not the buffers
    buffer_ = std::move(other.buffer_);
    set_rdbuf(buffer_.get());
    other.set_rdbuf(nullptr);
  }
  return *this;
}

CdxFileStream::~CdxFileStream() = default;

}  // namespace pelmora77::database
