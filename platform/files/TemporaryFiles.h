// The temporary files a writer makes beside the name it replaces: `.NAME.XXXXXXXX`, hidden and
// random, locked by the writer for as long as it has one open, so that what a killed writer left
// behind can be told from what another writer is filling.
#pragma once

#include <string>
#include <string_view>

#include "platform/process/Error.h"
#include "platform/process/FileDescriptor.h"

struct TemporaryFile {
  FileDescriptor file;
  std::string name;
};

// A new file beside `name` in `directory`, locked, under a name of its own; the error of the
// create when none can be made.
ErrorOr<TemporaryFile> CreateTemporary(int directory, const std::string& name);

// Whether `entry` is a temporary file of `name`.
bool IsTemporaryOf(std::string_view entry, const std::string& name);

// Removes the temporary files of `name` that no writer holds: those a writer left when it was
// killed. Best effort: what cannot be removed stays.
void RemoveStaleTemporaries(int directory, const std::string& name);
