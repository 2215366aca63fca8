#pragma once

#include <fstream>
#include <mutex>
#include <streambuf>
#include <string>

// The Debug Log File option: the conversation with the host, appended to a file as it happens.
// Each line read is written as ">> line" and each line of standard output as "<< line", flushed
// line by line, so that a log cut short by a crash still holds everything up to it.
//
// Lines read come from the line reader (LineReader::echoTo); standard output is caught by a buffer
// put in front of std::cout's own while the log is open, which passes every character on unchanged
// and copies each completed line. Only whole lines are handled here, never anything per node.
class DebugLog {
public:
    DebugLog() = default;
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // Opens `path` for appending and starts logging; "" closes the log. False when the file cannot
    // be opened: the log is then closed and its path empty.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return file.is_open(); }
    const std::string& path() const { return filePath; }

    // A line the program has read, without its line end.
    void lineRead(const std::string& line);

private:
    // Sits in front of std::cout's buffer while the log is open.
    class Tee : public std::streambuf {
    public:
        explicit Tee(DebugLog& owner) : log(owner) {}
        std::streambuf* target = nullptr;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        void copy(const char* text, std::streamsize count);
        DebugLog& log;
        std::string pending;
    };

    void write(const char* prefix, const std::string& line);

    std::ofstream file;
    std::string filePath;
    std::mutex mutex;
    Tee tee{*this};
};
