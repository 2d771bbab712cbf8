#pragma once
// The settings record by file key, for comparing two records and naming
// what differs: each key once ("DynTime" spans bytes 1 and 2), with its
// value.
#include <cstddef>
#include <string>
#include <vector>

#include "core/settings/settings_record.h"

namespace zaz {

struct FieldDifference {
    std::string key;
    int first = 0;   // value in the first record
    int second = 0;  // value in the second record
};

// The value of the key whose first byte is `index` ("DynTime": bytes 1 and 2).
int FieldValue(const SettingsRecord& record, std::size_t index);

// True for the index of a byte that starts a key (not the low byte of DynTime).
inline bool StartsField(std::size_t index) { return index != SettingsRecord::kDynTimeLow; }

// The keys whose values differ, in the record's byte order.
std::vector<FieldDifference> DifferingFields(const SettingsRecord& first,
                                             const SettingsRecord& second);

}  // namespace zaz
