#include "main/DebugLog.h"

#include <iostream>

DebugLog::~DebugLog() { close(); }

bool DebugLog::open(const std::string& path) {
    close();
    if (path.empty()) return true;
    file.open(path, std::ios::out | std::ios::app);
    if (!file.is_open()) return false;
    filePath = path;
    tee.target = std::cout.rdbuf(&tee);
    return true;
}

void DebugLog::close() {
    if (tee.target != nullptr) {
        std::cout.flush();
        std::cout.rdbuf(tee.target);
        tee.target = nullptr;
    }
    if (file.is_open()) file.close();
    filePath.clear();
}

void DebugLog::lineRead(const std::string& line) {
    if (file.is_open()) write(">> ", line);
}

void DebugLog::write(const char* prefix, const std::string& line) {
    const std::lock_guard<std::mutex> lock(mutex);
    file << prefix << line << '\n';
    file.flush();
}

DebugLog::Tee::int_type DebugLog::Tee::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    copy(&ch, 1);
    return target->sputc(ch);
}

std::streamsize DebugLog::Tee::xsputn(const char* text, std::streamsize count) {
    copy(text, count);
    return target->sputn(text, count);
}

int DebugLog::Tee::sync() { return target->pubsync(); }

void DebugLog::Tee::copy(const char* text, std::streamsize count) {
    for (std::streamsize i = 0; i < count; ++i) {
        if (text[i] != '\n') {
            pending += text[i];
            continue;
        }
        log.write("<< ", pending);
        pending.clear();
    }
}
