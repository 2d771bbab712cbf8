/*
 * Finds the kernel ttys that belong to one USB device and checks whether another process has any
 * of them open, by walking directory trees under the sysfs and procfs roots given in HostPaths.
 * SerialPortsOf first finds the device's directory by its busnum and devnum files. It then
 * collects the ttys of every interface directory named after the device plus a colon.
 * SerialPortOpenElsewhere compares each process's fd symlinks with "/dev/" plus those names. Every
 * walk goes through ForEachEntry, which swallows errors, so a missing or unreadable path adds
 * nothing.
 */
#include "backends/libftdi/serial_port_use.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

namespace zaz {

namespace {

namespace fs = std::filesystem;

// Calls `visit` for each entry of `dir`; a missing or unreadable folder has
// no entries. Never throws.
void ForEachEntry(const fs::path& dir, const std::function<void(const fs::path&)>& visit) {
    std::error_code ec;
    // The error_code overloads keep the iterator from throwing. An error when opening the folder,
    // or on any increment, ends the loop, so a folder that fails midway yields only the entries
    // read before the failure.
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) visit(it->path());
}

// A small decimal number in a sysfs attribute file; -1 when unreadable.
int ReadNumber(const fs::path& file) {
    std::ifstream in(file);
    int value = -1;
    // A missing file, or one that starts with text, gives -1, which never equals an 8-bit bus or
    // address, so such an entry never matches.
    if (!(in >> value)) return -1;
    return value;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The sysfs name ("1-4.2") of the USB device at bus and address.
std::string UsbDeviceName(const fs::path& devices, std::uint8_t bus, std::uint8_t address) {
    std::string found;
    ForEachEntry(devices, [&](const fs::path& entry) {
        const std::string name = entry.filename().string();
        // Interface directories such as "1-4.2:1.0" contain a colon and are skipped here. Once a
        // device matches, later entries are ignored, so the first match in directory order wins.
        if (!found.empty() || name.find(':') != std::string::npos) return;  // an interface
        if (ReadNumber(entry / "busnum") == bus && ReadNumber(entry / "devnum") == address) {
            found = name;
        }
    });
    return found;
}

// Adds the ttys under one interface: "ttyUSB0" directly (usb-serial
// drivers) or inside a "tty" folder (class drivers).
void AddInterfaceTtys(const fs::path& interface, std::vector<std::string>& ttys) {
    ForEachEntry(interface, [&](const fs::path& entry) {
        const std::string name = entry.filename().string();
        if (name == "tty") {
            ForEachEntry(entry,
                         [&](const fs::path& tty) { ttys.push_back(tty.filename().string()); });
        } else if (StartsWith(name, "tty")) {
            ttys.push_back(name);
        }
    });
}

}  // namespace

std::vector<std::string> SerialPortsOf(const HostPaths& paths, std::uint8_t bus,
                                       std::uint8_t address) {
    const fs::path devices = fs::path(paths.sysRoot) / "bus" / "usb" / "devices";
    const std::string device = UsbDeviceName(devices, bus, address);
    std::vector<std::string> ttys;
    if (device.empty()) return ttys;
    ForEachEntry(devices, [&](const fs::path& entry) {
        // The colon after the name keeps device "1-4" from taking the interfaces of "1-4.2",
        // because those start with "1-4." rather than "1-4:".
        if (StartsWith(entry.filename().string(), device + ":")) AddInterfaceTtys(entry, ttys);
    });
    return ttys;
}

bool SerialPortOpenElsewhere(const HostPaths& paths, const std::vector<std::string>& ttys) {
    if (ttys.empty()) return false;
    std::vector<std::string> nodes;
    for (const std::string& tty : ttys) nodes.push_back("/dev/" + tty);
    const std::string self = std::to_string(::getpid());
    bool open = false;
    ForEachEntry(paths.procRoot, [&](const fs::path& process) {
        const std::string pid = process.filename().string();
        // Only all-digit entries are processes. This process is skipped because it may hold the
        // port itself. Once a match is found, the remaining processes' fd folders are not opened.
        if (open || !AllDigits(pid) || pid == self) return;
        ForEachEntry(process / "fd", [&](const fs::path& fd) {
            std::error_code ec;
            // An fd link that cannot be read gives an error and is passed over. The target is
            // compared as whole text, e.g. "/dev/ttyUSB0".
            const fs::path target = fs::read_symlink(fd, ec);
            if (!ec && std::find(nodes.begin(), nodes.end(), target.string()) != nodes.end()) {
                open = true;
            }
        });
    });
    return open;
}

}  // namespace zaz
