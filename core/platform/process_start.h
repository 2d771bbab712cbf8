#pragma once
// What both programs do first in main(), before any file is opened.
namespace zaz {

// POSIX: a closed standard descriptor (0, 1 or 2) gets a placeholder, /dev/null
// opened read-only, so that no file the program, Qt or libusb opens takes
// its number: a closed standard output stays a failed write instead of
// becoming the trace or a saved file. SIGXFSZ gets a handler that does
// nothing (not SIG_IGN, which started programs would inherit), so a write
// past the file size limit fails with EFBIG, as on a full disk, instead of
// killing the program mid-update. Windows has neither: nothing to do.
void MakeFileWritesFailSafe();

}  // namespace zaz
