#pragma once
// The output stream every log file is written through: at most one compressor
// (chosen by the file name, or given) in front of the file. A compressed file
// is complete only once the stream is closed or destroyed, when the
// compressor writes its trailer. Opened with append, a compressed file gets a
// second complete stream behind the existing one; DecompressedReader reads
// both.

#include <boost/iostreams/filtering_stream.hpp>
#include <boost/iostreams/filtering_streambuf.hpp>
#include <functional>
#include <ios>
#include <memory>
#include <string>

#include "io/logger/CompressionType.h"

namespace velmora {

class CompressedWriter : public boost::iostreams::filtering_ostream {
public:
  // Compression by the name; `mode` adds append (else the file is truncated)
  // and binary. Bytes are written unchanged whatever the flags. A file that
  // cannot be created throws std::ios_base::failure (after a log line).
  // `bulk`: the stream holds a large buffer (a file written in one go, where
  // the number of writes to the file counts, not when each line lands).
  CompressedWriter(const std::wstring& fileName, std::ios_base::openmode mode, bool bulk = false);
  // Compression given, whatever the name says; the file is truncated.
  CompressedWriter(const std::wstring& fileName, CompressionType type);
  // Closes when Close was not called.
  ~CompressedWriter() override;
  CompressedWriter(const CompressedWriter&) = delete;
  CompressedWriter& operator=(const CompressedWriter&) = delete;

  const std::wstring& GetFileName() const { return fileName; }

  // Writes `size` bytes behind what was written before, as write() does. An
  // uncompressed bulk file takes a block straight to the file, after the
  // bytes the stream holds: no copy through the stream's buffer, the same
  // bytes in the same order. A failed write makes the stream bad, as a
  // failed stream write does.
  void WriteBlock(const char* data, size_t size);

  // Flushes, completes the compressed stream and closes the file. Failures are
  // logged, never thrown; afterwards the stream is bad and writes nothing.
  // A second call does nothing.
  void Close();

  // The first write to the file that fails (a full disk, a file system gone
  // read-only) calls `handler` with the file's name and the system's text,
  // once, on the thread and in the call that wrote (under its caller's
  // locks: the handler only logs and posts). The stream is bad from then on
  // and writes nothing more; what reached the file before stays. Set it
  // before the stream is written.
  using FailureHandler =
      std::function<void(const std::wstring& fileName, const std::string& cause)>;
  void OnFirstFailure(FailureHandler handler);
  // The system's text of the first failed write; empty while none failed.
  std::string FailureCause() const;

  // Pushes the compressor of a type onto this stream (nothing for None).
  void PushCompressor(CompressionType type);
  // The same for a plain output filter buffer (compressing a finished file).
  static void PushCompressor(boost::iostreams::filtering_ostreambuf& buffer, CompressionType type);

  // What the file device shares with the stream: the first failure.
  struct Failure;

private:
  // Returns the file's descriptor.
  int OpenFile(std::ios_base::openmode mode, bool bulk);

  std::wstring fileName;
  std::shared_ptr<Failure> failure_;
  // An uncompressed bulk stream's file while it is open (its blocks go
  // straight to it), else -1.
  int directFile_ = -1;
};

}  // namespace velmora
