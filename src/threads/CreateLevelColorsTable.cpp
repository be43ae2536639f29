// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateLevelColorsTable.h"

#include "Levels.h"
#include "SqliteConnection.h"

// Rebuilds the table of colour markup by dropping it, creating it empty and inserting one row for
// each pair in the settings, then a last row with empty tags for the leading row. create_table()
// has to come before add_values_to_db(), which only inserts. Each helper opens a transaction of
// its own within the one held here. get_out_list_id() reads the highest level back from whatever
// table is there.
void CreateLevelColorsTable::start()
{
    Report report(this);
    // One transaction: a failure keeps the previous colours.
    Transaction tx(m_db);
    create_table();
    add_values_to_db(Settings::level_color_pairs);
    tx.commit();
}

void CreateLevelColorsTable::create_table()
{
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("DROP TABLE IF EXISTS level_colors"));
    m_db.exec(QStringLiteral("CREATE TABLE level_colors (level INTEGER NOT NULL, "
                             "pre_tag TEXT NOT NULL, post_tag TEXT NOT NULL)"));
    tx.commit();
}

void CreateLevelColorsTable::add_values_to_db(const Settings::LevelColorPairs &level_color_pairs)
{
    Transaction tx(m_db);
    Statement insert(m_db, QStringLiteral("INSERT INTO level_colors VALUES (?, ?, ?)"));
    // The reset after each step is required, since SQLite refuses new bindings on a statement that
    // has been stepped and not reset.
    const auto add = [&insert](int level, const QString &pre, const QString &post) {
        insert.bindInt64(1, level);
        insert.bindText(2, pre);
        insert.bindText(3, post);
        insert.step();
        insert.reset();
    };
    for (const auto &pair : level_color_pairs)
        add(pair.first, QStringLiteral("<span style=\"color:%1\">").arg(pair.second),
            QStringLiteral("</span>"));
    add(LevelScheme::leadingRow, QString(), QString());
    tx.commit();
}

std::optional<int> CreateLevelColorsTable::get_out_list_id()
{
    try {
        const QVariant value
            = m_db.scalar(QStringLiteral("SELECT MAX(level) AS out_list_id FROM level_colors"));
        // MAX over an empty table still yields one row, holding NULL, so an empty table ends here
        // and not in the handler below.
        if (!value.isValid() || value.isNull())
            return std::nullopt;
        return value.toInt();
    } catch (const SqliteError &) {
        // No colours yet means no levels; a failure to read them is reported.
        if (m_db.tableExists(QStringLiteral("level_colors")))
            throw;
        return std::nullopt;
    }
}
