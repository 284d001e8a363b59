#pragma once

#include <string>
#include <string_view>

#include "platform/TextFile.h"

// A file or standard stream written through a large buffer: the text is
// gathered in memory and handed to the system a megabyte at a time. A named
// file is written beside its old version and takes its place only at
// commit(); until then the old file stays as it was. A failed open or write
// raises EWriteError (WriteError.h), which names a named file, with the I/O
// error code of the failure; a failed write to a descriptor raises
// EInOutError.
class OutputFile
{
  public:
    // Standard output (fd 1) or another descriptor, not closed here; -1
    // for a stream that is closed, where every write fails.
    explicit OutputFile(int fd) : m_fd(fd) {}
    // A new version of the file `path`, put in its place by commit().
    explicit OutputFile(const std::string &path);
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // The buffer, for appending text directly; call written() afterwards.
    std::string &buffer() { return m_buffer; }
    // Hands a full buffer to the system, unless held back.
    void written()
    {
        if (m_buffer.size() >= kChunkBytes && !m_holdBack)
            flush();
    }
    void write(std::string_view text)
    {
        m_buffer += text;
        written();
    }
    // Keeps everything in memory until flush(), for a text that must follow
    // another one on the same stream.
    void holdBack() { m_holdBack = true; }
    // Writes what is gathered.
    void flush();
    // Writes what is gathered; a named file then replaces the old one.
    void commit();
    // True for a named file, false for a descriptor.
    bool named() const { return m_named; }

  private:
    static constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

    int m_fd = -1;
    bool m_named = false;
    bool m_holdBack = false;
    std::string m_path;
    std::string m_buffer;
    FileReplacement m_file;
};

// Writes all of `text` to `fd` and never throws: true when every byte was
// written. For the messages on standard error, which have nowhere else to go.
bool writeQuietly(int fd, std::string_view text);
