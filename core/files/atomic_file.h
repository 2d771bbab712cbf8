#pragma once
// Replacing a file's contents so that it is either the old file or the whole
// new one, never a mix, even when the disk fills up or the power fails.
//
// The new contents go into a temporary file beside the target, named
// ".zaz" + 8 letters or digits + ".tmp" (short, so any valid target name
// works). The writer holds it while it lives (locked on POSIX systems; on
// Windows open without letting others delete it); a file of that pattern
// that nobody holds is left over from a killed run and is removed by the
// next save into its folder. Names are UTF-8.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zaz {

// Gives the name (without folder) of the next temporary file to try. The
// default draws random names; tests set their own to know where the writer
// will create its file. An empty function restores the default.
using TemporaryNameSource = std::function<std::string()>;
void SetTemporaryNameSource(TemporaryNameSource source);

// Whether `name` (without folder) has the pattern of our temporary files.
bool IsTemporaryFileName(std::string_view name);

// Writes one file in three steps: begin() checks the target and creates the
// temporary file, write() fills it, commit() puts it in place. A writer
// destroyed or abandoned before its commit removes its temporary file, so a
// command that stops early (a failure, a handled signal) leaves nothing
// behind.
class AtomicFileWriter {
public:
    AtomicFileWriter();
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Refuses a target that is not a regular file, that the user may not
    // write in place, or that has more than one hard link (a new file under
    // one of its names would split it from the others). A symbolic link is
    // followed to the file it names. `reason` is translated.
    bool begin(const std::string& path, std::string& reason);
    bool write(std::string_view bytes, std::string& reason);
    // Flushes the file to disk, gives it the old file's owner and mode,
    // renames it over the target and flushes the folder.
    bool commit(std::string& reason);
    // Removes the temporary file; the target stays as it was.
    void abandon();

private:
    // The open temporary file and what the commit needs to know of the
    // target; each platform's form has its own.
    struct State;
    std::unique_ptr<State> state_;
};

// All in one: on failure the target is untouched and `reason` says why
// (translated, naming the folder where the folder is at fault).
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace zaz
