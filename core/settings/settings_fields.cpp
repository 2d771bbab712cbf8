/*
 * Compares two settings records key by key rather than byte by byte, reading DynTime's two bytes
 * as one 16-bit value through FieldValue, so a changed DynTime gives a single difference.
 */
#include "core/settings/settings_fields.h"

namespace zaz {

int FieldValue(const SettingsRecord& record, std::size_t index) {
    return index == SettingsRecord::kDynTimeHigh ? record.dynTime() : record[index];
}

std::vector<FieldDifference> DifferingFields(const SettingsRecord& first,
                                             const SettingsRecord& second) {
    std::vector<FieldDifference> differences;
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        if (!StartsField(i)) continue;  // part of DynTime
        const int a = FieldValue(first, i);
        const int b = FieldValue(second, i);
        // DynTime 300 against 310 gives one entry, {"DynTime", 300, 310}.
        if (a != b) differences.push_back({std::string(SettingsRecord::kFieldNames[i]), a, b});
    }
    return differences;
}

}  // namespace zaz
