#pragma once
// Every file a user names is opened through here. Opening never waits (a FIFO would block until
// some writer came, a device might never answer), and anything that is not a regular file is
// refused at once with a message that says what it is.
#include <cstddef>
#include <string>
#include <string_view>

namespace orbidex {

enum class NonRegularKind { Folder, Fifo, Device, Socket, Other };
// "<path>: é uma pasta, não um arquivo" and the like.
std::string NotRegularFileText(const std::string& path, NonRegularKind kind);

#ifndef _WIN32
// Opens an existing regular file for reading: the descriptor (blocking, close-on-exec), or -1
// with "<path>: <reason>" in `error`. Elsewhere SystemFile::Open(Read) does the same.
int OpenRegularFile(const std::string& path, std::string* error = nullptr);
#endif

// The last part of `path` is a name Windows keeps for a device in every folder: NUL, CON, PRN,
// AUX, COM1-COM9, LPT1-LPT9, CONIN$ or CONOUT$, in any case, with or without an extension or a
// folder ("nul.txt", "C:\pasta\Com5.c2k"). There such a name opens the device, never a file.
bool IsWindowsDeviceName(std::string_view path);

// A file about to be created or replaced: true when `path` does not exist or is a regular file
// (a symbolic link counts as what it points to); false with "<path>: <reason>" otherwise.
bool CheckRegularTarget(const std::string& path, std::string* error = nullptr);

// Reads at most `maxBytes` from the start of a regular file.
bool ReadFilePrefix(const std::string& path, size_t maxBytes, std::string& data,
                    std::string* error = nullptr);

}  // namespace orbidex
