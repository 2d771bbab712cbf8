#pragma once
// libftdi1 (and through it libusb) is loaded at run time, on the first call
// the backend makes into it, so that a program that never searches real
// adapters (the simulated bench, the command line's --version) does not load
// the USB libraries at start. ftdi_loader.cpp defines each libftdi and libusb
// function the backend calls as a forwarder to the loaded library; the
// backend's code calls them as usual. A function the backend starts to use
// needs its line in that file's table.
//
// The library is never linked, so the package tools cannot see it: the
// package names libftdi1-2 in its dependencies by hand.
#include <string>

namespace zaz {

// The library's file name, as its package installs it.
inline constexpr char kLibFtdiFile[] = "libftdi1.so.2";

// Loads libftdi1 if it is not loaded yet. False (with the loader's reason in
// `error`, and said once on standard error) when it cannot be loaded; every
// forwarded call then fails as the library reports a failure.
bool LoadLibFtdi(std::string* error = nullptr);

// Whether libftdi1 is loaded in this process, without loading it.
bool LibFtdiLoaded();

}  // namespace zaz
