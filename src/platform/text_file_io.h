// The system's side of TextFile: descriptors, and errors as errno values.
// text_file.cpp buffers over it; each system has its own file of these.
#pragma once

#include <cstddef>
#include <string>

namespace k5::text_file_io {

enum class OpenMode { Read, Create, Append };

// A descriptor, or -errno. A folder of that name gives -EISDIR; Create empties
// the file and replaces a link of that name instead of writing through it.
int Open(const std::string& name, OpenMode mode);
// Bytes written (at least one), or -errno.
long long WriteSome(int fd, const char* data, std::size_t size);
// Bytes read (0 at the end), or -errno.
long long ReadSome(int fd, char* data, std::size_t size);
int Close(int fd);  // 0 or errno
int Sync(int fd);   // 0 or errno: the written bytes are on the disk
int Size(int fd, unsigned long long& size);  // 0 or errno
void Truncate(int fd, unsigned long long size) noexcept;

}  // namespace k5::text_file_io
