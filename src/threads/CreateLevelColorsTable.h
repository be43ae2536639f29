// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EngineObject.h"
#include "Settings.h"

#include <optional>

// Rebuilds `level_colors`: the markup around a token of each level.
class CreateLevelColorsTable : public EngineObject
{
    Q_OBJECT
public:
    using EngineObject::EngineObject;

    void start();
    // The off-list level: no value while there are no colours (no table or
    // an empty one); other database errors are thrown.
    std::optional<int> get_out_list_id();

    void create_table();
    void add_values_to_db(const Settings::LevelColorPairs &level_color_pairs);

signals:
    void signalWarning(const QString &text);
};
