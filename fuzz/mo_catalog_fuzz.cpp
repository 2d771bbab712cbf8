// The message catalog reader with any bytes: a damaged or foreign .mo file
// beside the program must never make it read out of bounds; whatever it
// accepts must answer lookups.
#include <cstdint>
#include <string_view>

#include "core/text/mo_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zaz::MoCatalog catalog;
    catalog.parse(std::string_view(reinterpret_cast<const char*>(data), size));
    catalog.translate("Hallo");
    catalog.translatePlural("%d Port gefunden", "%d Ports gefunden", 2);
    return 0;
}
