// Starts a Windows program as a Windows GUI starts an engine: with pipes of its own made by
// CreatePipe for the program's standard input and output. It copies this program's standard input
// to that pipe and the program's output to its own standard output, and exits with the program's
// exit status. Under wine a program started from a Linux process gets that process's pipes; through
// this one it gets Windows pipes, the kind PeekNamedPipe answers for.
//   wine GuiPipes.exe varnolt.exe [words...]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HANDLE engineInput = nullptr;

DWORD WINAPI copyInput(LPVOID) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD got = 0;
    DWORD written = 0;
    while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0)
        if (!WriteFile(engineInput, buffer, got, &written, nullptr)) break;
    CloseHandle(engineInput);  // the end of input reaches the program
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: GuiPipes program [words...]\n");
        return 2;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0) || !CreatePipe(&outRead, &outWrite, &inherit, 0)) return 127;
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    engineInput = inWrite;

    std::string command;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command += ' ';
        command += '"';
        command += argv[i];
        command += '"';
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "GuiPipes: cannot start %s (error %lu)\n", argv[1], GetLastError());
        return 127;
    }
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CreateThread(nullptr, 0, copyInput, nullptr, 0, nullptr);

    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    char buffer[4096];
    DWORD got = 0;
    DWORD written = 0;
    while (ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0)
        WriteFile(out, buffer, got, &written, nullptr);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
