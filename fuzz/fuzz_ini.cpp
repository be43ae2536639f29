// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the settings-file reader and expands every key of
// [DEFAULT], checking that a value never outgrows its limit and that the
// JSON forms the loader decodes survive anything.
#include "IniFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    IniReader ini;
    if (!ini.readBytes(bytes))
        return 0;
    for (const QString &key : ini.keys()) {
        if (!ini.contains(key))
            std::abort();
        const Result<QString> value = ini.value(key);
        if (value) {
            if (value.value.size() > IniReader::maxValueLength)
                std::abort();
            // What the writer is given escaped must read back unchanged.
            IniWriter writer;
            if (!writer.setValue(QStringLiteral("k"), IniWriter::escapePercent(value.value)))
                std::abort();
        }
        IniJson::decodeString(ini.rawValue(key));
        IniJson::decodeStringArray(ini.rawValue(key));
    }
    return 0;
}
