#pragma once
// Where the stored preferences live and how single values are read back.
// A value of the wrong kind counts as absent, so a damaged store falls back
// to the defaults instead of loading nonsense.
#include <QString>
#include <cstdint>
#include <optional>

class QSettings;

namespace zaz {

inline constexpr char kPreferencesOrganisation[] = "vandrel-electronic";
inline constexpr char kPreferencesApplication[] = "RO5";

// The 32 bits of a stored integer. Absent when the value is missing, is not
// an integer, or lies outside the 32-bit range (signed or unsigned).
std::optional<std::uint32_t> StoredBits32(const QSettings& settings, const QString& key);

// A stored text; absent when missing or not a text.
std::optional<QString> StoredText(const QSettings& settings, const QString& key);

// Writes one integer value straight away. A store that cannot be written is
// ignored: the flag still changes for this run.
void StoreInteger(const QString& key, std::int32_t value);

}  // namespace zaz
