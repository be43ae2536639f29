// SPDX-License-Identifier: GPL-3.0-or-later
// The DuckDB engine of `lexoria-batch --merge ... --engine duckdb`, which
// checks the shards, hands this script the job on standard input and writes
// the files itself:
//   { "sql": the merge SQL, "shards": [names], "queries": [SELECTs] }
// Each name is that of a folder in the working directory, which lexoria-batch
// made, of links to the shard's files as lexoria-batch holds them open: a
// file name in DuckDB's SQL is SQL text and a glob, so no folder's own name
// may reach it, and the files read are those lexoria-batch checked. DuckDB
// reads the shards' TSV
// files, runs the merge SQL, then each query; query K's rows go to K.jsonl in
// the working directory, one JSON array a row. Status 0 when every file is
// written whole; otherwise status 2 and one line on standard error with the
// reason, in the system's words when the system refused a write ("No space
// left on device", "File too large").
import { DuckDBInstance, DuckDBTypeId } from '@duckdb/node-api';
import { closeSync, openSync, readFileSync, writeSync } from 'node:fs';
import { resolve } from 'node:path';

// Node words a refusal of the system "ENOSPC: no space left on device,
// write"; the C library's words are those lexoria-batch gives elsewhere.
function reasonOf(error) {
    const message = String(error?.message ?? error);
    if (typeof error?.code === 'string' && message.startsWith(`${error.code}: `)) {
        const reason = message.slice(error.code.length + 2).split(', ')[0];
        return reason.charAt(0).toUpperCase() + reason.slice(1);
    }
    return message.replace(/\s*\n\s*/g, ' ');
}

function fail(text) {
    process.stderr.write(`merge-shards.mjs: ${text}\n`);
    process.exit(2);
}

// writeSync may write less than it was given (the file reached the size the
// system allows); the next call then throws the system's reason.
function writeAll(file, text) {
    const bytes = Buffer.from(text, 'utf8');
    for (let done = 0; done < bytes.length;)
        done += writeSync(file, bytes, done, bytes.length - done);
}

const job = JSON.parse(readFileSync(0, 'utf8'));
for (const name of job.shards) {
    if (!/^[A-Za-z0-9_-]+$/.test(name))
        fail(`${JSON.stringify(name)} is not a link's name of letters, digits, "-" and "_".`);
}

// The shards' tables as lexoria-batch writes them: a header line, cells
// quoted when they hold a tab, a line break or a quote, an empty cell for
// no value.
const columns = {
    texts: "file_no: 'BIGINT', order_no: 'BIGINT', file_name: 'VARCHAR', file_path: 'VARCHAR', "
        + "types: 'BIGINT', tokens: 'BIGINT', pos_types: 'BIGINT', headword_types: 'BIGINT', "
        + "type_token_ratio: 'DOUBLE', sha256: 'VARCHAR'",
    text_levels: "file_no: 'BIGINT', level: 'BIGINT', tokens: 'BIGINT'",
    forms: "file_no: 'BIGINT', type: 'VARCHAR', headword: 'VARCHAR', level: 'BIGINT', "
        + "first_pos: 'BIGINT', freq: 'BIGINT'",
    levels: "level: 'BIGINT', kind: 'VARCHAR', list_name: 'VARCHAR', types: 'BIGINT', "
        + "pos_tags: 'BIGINT', headwords: 'BIGINT'",
};

let con;
try {
    const db = await DuckDBInstance.create(':memory:');
    con = await db.connect();
    for (const [table, types] of Object.entries(columns)) {
        const files = job.shards.map((name) => `'${name}/${table}.tsv'`).join(', ');
        await con.run(`CREATE TABLE ${table} AS SELECT * FROM read_csv([${files}], `
            + `delim = '\t', header = true, quote = '"', escape = '"', nullstr = '', `
            + `new_line = '\\n', strict_mode = true, columns = {${types}})`);
    }
    // A text a shard could not read is in none of its tables and leaves a
    // gap in file_no; the texts are numbered again by their places, as one
    // run over the whole corpus numbers the texts it has (order_no is the
    // same place).
    await con.run('CREATE TABLE text_numbers AS SELECT file_no AS old_no, '
        + 'ROW_NUMBER() OVER (ORDER BY file_no) AS new_no FROM texts');
    await con.run('UPDATE texts SET file_no = n.new_no, order_no = n.new_no '
        + 'FROM text_numbers AS n WHERE texts.file_no = n.old_no');
    for (const table of ['text_levels', 'forms']) {
        await con.run(`UPDATE ${table} SET file_no = n.new_no FROM text_numbers AS n `
            + `WHERE ${table}.file_no = n.old_no`);
    }
    await con.run('DROP TABLE text_numbers');
    for (const statement of job.sql.replace(/^--.*$/gm, '').split(';')) {
        if (statement.trim())
            await con.run(statement);
    }
} catch (error) {
    fail(reasonOf(error));
}

// A value JSON can carry: counts as numbers, DECIMAL as a double, as
// lexoria-batch reads them.
function plain(value, type) {
    if (value === null || value === undefined)
        return null;
    if (type.typeId === DuckDBTypeId.DECIMAL)
        return value.toDouble();
    if (typeof value === 'bigint')
        return Number.isSafeInteger(Number(value)) ? Number(value) : String(value);
    return value;
}

for (const [k, query] of job.queries.entries()) {
    const path = resolve(`${k}.jsonl`);
    try {
        const result = await con.stream(query);
        const file = openSync(path, 'w');
        const types = result.columnTypes();
        for await (const rows of result.yieldRows()) {
            let text = '';
            for (const row of rows)
                text += `${JSON.stringify(row.map((value, c) => plain(value, types[c])))}\n`;
            writeAll(file, text);
        }
        closeSync(file);
    } catch (error) {
        // A refusal of the system names the file; DuckDB's own errors do not.
        fail(typeof error?.code === 'string' ? `${path}: ${reasonOf(error)}` : reasonOf(error));
    }
}
