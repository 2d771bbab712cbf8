/*
 * Reads single values back from a QSettings store and writes one integer to it. A read takes the
 * raw variant from the store, IntegerOf narrows it to a 64-bit integer or nothing, and
 * StoredBits32 checks the range before keeping the low 32 bits. StoreInteger opens its own store
 * under the organisation and application names and syncs straight away.
 */
#include "app/preferences.h"

#include <QSettings>
#include <QVariant>
#include <limits>

namespace zaz {

namespace {

// Integers read back from a text store arrive as strings; a registry hands
// them over as numbers. Both count, anything else does not.
std::optional<qint64> IntegerOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            return value.toLongLong();
        case QMetaType::UInt:
        case QMetaType::ULongLong: {
            const qulonglong u = value.toULongLong();
            // Unsigned values above the 32-bit maximum are rejected here, so the cast below never
            // turns a huge qulonglong into a negative qint64.
            if (u > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
            return static_cast<qint64>(u);
        }
        case QMetaType::QString: {
            bool ok = false;
            const qint64 n = value.toString().toLongLong(&ok, 10);
            if (!ok) return std::nullopt;
            return n;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::uint32_t> StoredBits32(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (!value.isValid()) return std::nullopt;
    const std::optional<qint64> n = IntegerOf(value);
    // The accepted span runs from the signed minimum to the unsigned maximum, so -1 and 4294967295
    // both come back as 0xFFFFFFFF.
    if (!n || *n < std::numeric_limits<std::int32_t>::min() ||
        *n > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

std::optional<QString> StoredText(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    // Only a string-typed variant counts; a number stored under the key gives nullopt, not its
    // text.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

void StoreInteger(const QString& key, std::int32_t value) {
    QSettings settings(kPreferencesOrganisation, kPreferencesApplication);
    settings.setValue(key, static_cast<int>(value));
    settings.sync();
}

}  // namespace zaz
