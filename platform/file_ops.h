// Operations on whole files and directories by name: deleting a file,
// telling a directory, flushing a directory to disk.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_name.h"
#include "platform/file_calls.h"

namespace dos {

// Deletes a file (unlink of the resolved name).  False when it could not.
bool remove_file(NameResolver& names, std::string_view name);
// Deletes the file at a host path as it stands (one made under that path,
// say), with no name resolution.  False, with errno, when it could not.
bool remove_host_file(FileCalls& calls, const std::string& host);
// Deletes a file that must not stay: true when it is gone afterwards (it
// was deleted, or it was not there), false when it could not be deleted.
bool delete_file(NameResolver& names, std::string_view name);

// True when the name, resolved the DOS way, names a directory (a symbolic
// link counts as what it points to).
bool is_directory(NameResolver& names, std::string_view name);

// The host directory that holds `host_path`: "." for a bare name, "/" for
// a name in the root.
std::string directory_of(const std::string& host_path);
// Flushes the directory that holds `host_path` to disk, so that a name
// made in it lasts.  False on failure.
bool sync_directory_of(FileCalls& calls, const std::string& host_path);

}  // namespace dos
