// A std::istream over a file opened through the platform layer for shared reading (other
// processes may read, write and delete it meanwhile), for the page-by-page CDX readers: seeks
// to any offset, the end included, and buffered reads from there. A read error ends the stream
// the way an end of file does; callers check the count they got.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <streambuf>
#include <vector>

#include "platform/file.h"

namespace pelmora77::database {

class CdxFileBuffer : public std::streambuf {
 public:
  explicit CdxFileBuffer(std::shared_ptr<const platform::ReadOnlyFile> file);

 protected:
  int_type underflow() override;
  // A read of a whole page or more that the buffer does not hold reads exactly those bytes
  // (one positioned read, kept in the buffer so that reading the page again costs nothing).
  std::streamsize xsgetn(char_type* target, std::streamsize count) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  std::shared_ptr<const platform::ReadOnlyFile> file_;
  std::vector<char> buffer_;
  uint64_t next_ = 0;  // the file offset of the byte after the buffered ones
};

class CdxFileStream : public std::istream {
 public:
  CdxFileStream();
  // is_open() tells whether the file could be opened.
  explicit CdxFileStream(const std::filesystem::path& path);
  // Reads a file that others may hold open as well (reads are positioned, nothing is shared).
  explicit CdxFileStream(std::shared_ptr<const platform::ReadOnlyFile> file);
  CdxFileStream(CdxFileStream&& other) noexcept;
  CdxFileStream& operator=(CdxFileStream&& other) noexcept;
  ~CdxFileStream() override;

  bool is_open() const { return buffer_ != nullptr; }

 private:
  std::unique_ptr<CdxFileBuffer> buffer_;
};

}  // namespace pelmora77::database
