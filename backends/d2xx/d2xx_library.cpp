/*
 * Loads the D2XX DLL lazily. calls() runs load() once, guarded by tried_, and from then on returns
 * the table of entry points or null. load() restricts where the DLL is searched for, looks up each
 * function by its documented name, and keeps the module only when every lookup succeeds. On
 * failure it frees the module, stores a translated line naming the file and either the load error
 * or the first missing function, and prints that line to standard error once. The destructor frees
 * the module only when load kept it.
 */
#include "backends/d2xx/d2xx_library.h"

#include <cstdio>

#include "backends/d2xx/d2xx_calls.h"
#include "core/platform/wide_text.h"
#include "core/text/translate.h"

namespace zaz {

namespace {

// Finds one entry point by its documented name into `slot`.
template <class Function>
bool Resolve(HMODULE module, const char* name, Function& slot, std::string& missing) {
    // GetProcAddress returns a generic procedure pointer; the cast through void* turns it into the
    // slot's typed pointer, which is null when the name is absent.
    slot = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    // Only the first missing name is kept, in the order ResolveAll asks; the lookups after it
    // still run and fill their slots.
    if (!slot && missing.empty()) missing = name;
    return slot != nullptr;
}

// All entry points, or the name of the first that the library lacks.
std::string ResolveAll(HMODULE module, d2xx::Calls& c) {
    std::string missing;
    // Each lookup's result is ignored here: `missing` alone decides whether the table is used.
    Resolve(module, "FT_CreateDeviceInfoList", c.createDeviceInfoList, missing);
    Resolve(module, "FT_GetDeviceInfoDetail", c.getDeviceInfoDetail, missing);
    Resolve(module, "FT_Open", c.open, missing);
    Resolve(module, "FT_Close", c.close, missing);
    Resolve(module, "FT_SetBaudRate", c.setBaudRate, missing);
    Resolve(module, "FT_SetDataCharacteristics", c.setDataCharacteristics, missing);
    Resolve(module, "FT_SetFlowControl", c.setFlowControl, missing);
    Resolve(module, "FT_SetTimeouts", c.setTimeouts, missing);
    Resolve(module, "FT_Purge", c.purge, missing);
    Resolve(module, "FT_Write", c.write, missing);
    Resolve(module, "FT_Read", c.read, missing);
    Resolve(module, "FT_GetStatus", c.getStatus, missing);
    Resolve(module, "FT_GetBitMode", c.getBitMode, missing);
    Resolve(module, "FT_SetBitMode", c.setBitMode, missing);
    Resolve(module, "FT_ReadEE", c.readEE, missing);
    return missing;
}

}  // namespace

D2xxLibrary::D2xxLibrary(std::wstring file) : file_(std::move(file)) {}

D2xxLibrary::~D2xxLibrary() {
    if (module_) FreeLibrary(static_cast<HMODULE>(module_));
}

const d2xx::Calls* D2xxLibrary::calls() {
    // load sets tried_ at its start, so a failed load is not retried: every later call returns
    // null, and error() keeps the same line.
    if (!tried_) load();
    return calls_.get();
}

void D2xxLibrary::load() {
    tried_ = true;
    // The wide file name is converted to UTF-8 only for the error messages.
    const std::string name = Utf8FromWide(file_);
    // Only the program's own folder and the system folder, where the driver
    // installs the library: never the working folder or PATH, where any
    // file of that name would run inside this program.
    HMODULE module = LoadLibraryExW(
        file_.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) {
        const DWORD code = GetLastError();
        // ERROR_MOD_NOT_FOUND means the file was not found and gets the install message; any other
        // code is shown as a number with the request to reinstall.
        error_ = code == ERROR_MOD_NOT_FOUND
                     ? Tr("Die Adapterbibliothek %s wurde nicht gefunden: bitte den "
                          "D2XX-Treiber des Adapterherstellers installieren.",
                          name)
                     : Tr("Die Adapterbibliothek %s lässt sich nicht laden (Fehler %lu): bitte "
                          "den D2XX-Treiber des Adapterherstellers neu installieren.",
                          name, static_cast<unsigned long>(code));
    } else {
        auto calls = std::make_unique<d2xx::Calls>();
        const std::string missing = ResolveAll(module, *calls);
        if (missing.empty()) {
            // module_ is set only on full success, so the destructor frees only a module that load
            // kept.
            module_ = module;
            calls_ = std::move(calls);
            return;
        }
        // A module that lacks a function is freed at once, and calls_ stays null.
        FreeLibrary(module);
        error_ =
            Tr("Der Adapterbibliothek %s fehlt die Funktion %s: bitte den aktuellen "
               "D2XX-Treiber des Adapterherstellers installieren.",
               name, missing);
    }
    // Reached only on failure, since the success path returns early; the flush puts the line out
    // at once.
    std::fprintf(stderr, "%s\n", error_.c_str());
    std::fflush(stderr);
}

}  // namespace zaz
