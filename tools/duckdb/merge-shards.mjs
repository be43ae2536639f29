// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the merge SQL of lexoria-batch's shards in DuckDB, reading the shards'
// TSV files directly:
//   node tools/duckdb/merge-shards.mjs OUT SHARD_DIR...
// Writes the same table files as scripts/merge-shards.sh (without its checks
// of the manifests, which that script makes).
import { DuckDBInstance, DuckDBTypeId } from '@duckdb/node-api';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [out, ...shards] = process.argv.slice(2);
if (!out || shards.length === 0) {
    console.error('usage: node merge-shards.mjs OUT SHARD_DIR...');
    process.exit(2);
}

const columns = {
    texts: "file_no: 'BIGINT', order_no: 'BIGINT', file_name: 'VARCHAR', file_path: 'VARCHAR', "
        + "types: 'BIGINT', tokens: 'BIGINT', pos_types: 'BIGINT', headword_types: 'BIGINT', "
        + "type_token_ratio: 'DOUBLE'",
    text_levels: "file_no: 'BIGINT', level: 'BIGINT', tokens: 'BIGINT'",
    forms: "file_no: 'BIGINT', type: 'VARCHAR', headword: 'VARCHAR', level: 'BIGINT', "
        + "first_pos: 'BIGINT', freq: 'BIGINT'",
    levels: "level: 'BIGINT', kind: 'VARCHAR', list_name: 'VARCHAR', types: 'BIGINT', "
        + "pos_tags: 'BIGINT', headwords: 'BIGINT'",
};
const literal = (text) => `'${text.replaceAll("'", "''")}'`;

const db = await DuckDBInstance.create(':memory:');
const con = await db.connect();
for (const [table, types] of Object.entries(columns)) {
    const files = shards.map((dir) => literal(join(dir, `${table}.tsv`))).join(', ');
    await con.run(`CREATE TABLE ${table} AS SELECT * FROM read_csv([${files}], delim = '\t', `
        + `header = true, quote = '"', escape = '"', nullstr = '', columns = {${types}})`);
}
const sql = readFileSync(new URL('../../scripts/merge-sql/corpus_tables.sql', import.meta.url),
    'utf8');
for (const statement of sql.replace(/^--.*$/gm, '').split(';')) {
    if (statement.trim())
        await con.run(statement);
}

// "Text Level Profile" has a share column per level list, named after it.
const lists = (await con.runAndReadAll(
    "SELECT level, list_name FROM lists WHERE kind = 'list' ORDER BY level")).getRows();
const shares = lists.map(([level], i) =>
    `MAX(CASE WHEN s.level = ${level} THEN s.per END) AS level_${i + 1}_per, `).join('');
await con.run(`CREATE VIEW text_level_profile AS
SELECT r.row_id, r.file_name, r.tokens, ${shares}
       MAX(CASE WHEN s.kind = 'ignore' THEN s.per END) AS ignore_per,
       MAX(CASE WHEN s.kind = 'off' THEN s.per END) AS off_list_per,
       t.lists_for_95, t.lists_for_98
FROM level_rows AS r
JOIN level_shares AS s ON s.row_id = r.row_id
JOIN level_thresholds AS t ON t.row_id = r.row_id
GROUP BY r.row_id, r.file_name, r.tokens, t.lists_for_95, t.lists_for_98`);

// As lexoria-batch writes a cell: a real with at least one decimal, a text
// with a tab, line break or quote in quotes.
function cell(value, type) {
    if (value === null || value === undefined)
        return '';
    if (type.typeId === DuckDBTypeId.DECIMAL)
        value = value.toDouble();
    if (typeof value === 'number' && (type.typeId === DuckDBTypeId.DOUBLE
                                      || type.typeId === DuckDBTypeId.DECIMAL
                                      || type.typeId === DuckDBTypeId.FLOAT)) {
        const text = String(value);
        return /[.en]/.test(text) ? text : `${text}.0`;
    }
    const text = String(value);
    return /[\t\n\r"]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

async function exportQuery(query, file, header) {
    const reader = await con.runAndReadAll(query);
    const types = reader.columnTypes();
    const lines = [(header ?? reader.columnNames()).join('\t')];
    for (const row of reader.getRows())
        lines.push(row.map((value, c) => cell(value, types[c])).join('\t'));
    writeFileSync(join(out, file), `${lines.join('\n')}\n`);
}

mkdirSync(out, { recursive: true });
const names = lists.map(([, name], i) => name ?? `level_${i + 1}_%`);
await exportQuery('SELECT * FROM input_file_stats ORDER BY row_id', 'Input File Stats.tsv');
await exportQuery('SELECT * FROM level_list_stats ORDER BY row_id', 'Level List Stats.tsv');
await exportQuery('SELECT * FROM coverage_stats ORDER BY row_id', 'Coverage Stats.tsv',
    ['row_id', 'list_name', 'level', 'tokens', 'tokens_%', 'tokens_agg_%', 'types', 'types_%',
     'types_agg_%', 'headwords', 'headwords_%', 'headwords_agg_%']);
await exportQuery('SELECT * FROM range_stats ORDER BY row_id', 'Range Stats.tsv');
await exportQuery('SELECT * FROM text_level_profile ORDER BY row_id', 'Text Level Profile.tsv',
    ['row_id', 'file_name', 'tokens', ...names, 'ignore_%', 'off_list_%', 'lists_for_95',
     'lists_for_98']);
await exportQuery('SELECT * FROM text_columns ORDER BY row_id', 'Texts.tsv');
await exportQuery('SELECT * FROM type_stats ORDER BY row_id', 'types.tsv');
await exportQuery('SELECT * FROM headword_stats ORDER BY row_id', 'headwords.tsv');
await exportQuery('SELECT type, headword, level, file_no, file_name, freq FROM types_long '
    + 'ORDER BY row_no, file_no', 'types_long.tsv');
await exportQuery('SELECT headword, level, file_no, file_name, freq FROM headwords_long '
    + 'ORDER BY row_no, file_no', 'headwords_long.tsv');
