#pragma once

#include <string>
#include <string_view>

// A file or standard stream written through a large buffer: the text is
// gathered in memory and handed to the system a megabyte at a time. A failed
// open or write raises EInOutError with the I/O error code of the failure.
class OutputFile
{
  public:
    // Standard output (fd 1) or another open descriptor, not closed here.
    explicit OutputFile(int fd) : m_fd(fd) {}
    // Creates or truncates the file `path`.
    explicit OutputFile(const std::string &path);
    ~OutputFile();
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
    // Writes what is gathered and closes a file it opened.
    void close();

  private:
    static constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

    int m_fd;
    bool m_owned = false;
    bool m_holdBack = false;
    std::string m_buffer;
};
