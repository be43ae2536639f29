-- The corpus tables of lexoria-batch from the tables of its shards.
--
-- Reads four tables, each the rows of every shard's file of that name put
-- together (the shards' levels.tsv are all alike; any one will do, and
-- repeats are dropped below):
--   texts       (file_no, order_no, file_name, file_path, types, tokens,
--                pos_types, headword_types, type_token_ratio, sha256)
--   text_levels (file_no, level, tokens)
--   forms       (file_no, type, headword, level, first_pos, freq)
--   levels      (level, kind, list_name, types, pos_tags, headwords)
-- file_no numbers the texts 1, 2, ... in their order, without gaps: a
-- shard leaves out a text it could not read, so a merge numbers the texts
-- again by their places before this runs. Empty cells must be read as NULL. Makes views named after the output
-- tables; each is read with ORDER BY row_id (or ORDER BY row_no for the two
-- long ones). The steps that several views read, or that sort every row,
-- are made tables once (CREATE TABLE ... AS). Plain SQL: GROUP BY, window functions, no engine's own
-- functions, so that SQLite, DuckDB, Spark SQL and Trino all run it.

-- Levels: 0 ... N-1 the N level lists, N the ignore list, N+1 off-list (the
-- program's LevelScheme); the leading row of a text (-1) never reaches these
-- tables. Where a table shows a level to the user it is level + 1, as the
-- window numbers the lists from 1: each "+ 1" on a level below is that.
CREATE VIEW lists AS
SELECT DISTINCT level, kind, list_name, types, pos_tags, headwords FROM levels;

-- Input File Stats: one row per text in file_no order (the order of their
-- full paths), then the sums.
CREATE VIEW input_file_stats AS
SELECT file_no AS row_id, file_name, types, tokens, pos_types, headword_types,
       type_token_ratio
FROM texts
UNION ALL
SELECT COUNT(*) + 1, 'TOTAL', SUM(types), SUM(tokens), SUM(pos_types),
       SUM(headword_types), NULL
FROM texts;

-- Texts: which text each file_no stands for.
CREATE VIEW text_columns AS
SELECT file_no AS row_id, file_no, file_name, file_path FROM texts;

-- Level List Stats: the lists that have entries, the ignore list included.
CREATE VIEW level_list_stats AS
SELECT ROW_NUMBER() OVER (ORDER BY level) AS row_id, list_name,
       CAST(level + 1 AS VARCHAR(20)) AS level, types, pos_tags, headwords
FROM lists
WHERE kind <> 'off' AND types > 0
UNION ALL
SELECT COUNT(*) + 1, 'TOTAL', '', SUM(types), SUM(pos_tags), SUM(headwords)
FROM lists
WHERE kind <> 'off' AND types > 0;

-- Coverage Stats: each token once, at its level; the off-list row always.
CREATE TABLE coverage_levels AS
SELECT level, SUM(freq) AS tokens, COUNT(DISTINCT type) AS types,
       COUNT(DISTINCT headword) AS headwords
FROM forms
GROUP BY level;

CREATE VIEW coverage_rows AS
SELECT ROW_NUMBER() OVER (ORDER BY part, CASE WHEN sort_level IS NULL THEN 0 ELSE 1 END,
                                   sort_level) AS row_id,
       list_name, level, tokens, types, headwords
FROM (
    SELECT 0 AS part, c.level AS sort_level, l.list_name,
           CAST(c.level + 1 AS VARCHAR(20)) AS level, c.tokens, c.types, c.headwords
    FROM coverage_levels AS c
    LEFT JOIN lists AS l ON l.level = c.level
    WHERE c.level IS NULL OR c.level <> (SELECT level FROM lists WHERE kind = 'off')
    UNION ALL
    SELECT 1, o.level, 'out_of_list', CAST(o.level + 1 AS VARCHAR(20)),
           COALESCE(c.tokens, 0), COALESCE(c.types, 0), COALESCE(c.types, 0)
    FROM lists AS o
    LEFT JOIN coverage_levels AS c ON c.level = o.level
    WHERE o.kind = 'off'
) AS r;

CREATE VIEW coverage_totals AS
SELECT SUM(tokens) AS tokens, SUM(types) AS types, SUM(headwords) AS headwords
FROM coverage_rows;

CREATE VIEW coverage_stats AS
SELECT r.row_id, r.list_name, r.level, r.tokens,
       CASE WHEN r.tokens = 0 THEN 0.0 ELSE ROUND(r.tokens * 1.0 / t.tokens, 2) END
           AS tokens_per,
       CASE WHEN r.tokens = 0 THEN 0.0
            ELSE ROUND(SUM(r.tokens) OVER (ORDER BY r.row_id ROWS UNBOUNDED PRECEDING)
                       * 1.0 / t.tokens, 2) END AS tokens_agg_per,
       r.types,
       CASE WHEN r.tokens = 0 THEN 0.0 ELSE ROUND(r.types * 1.0 / t.types, 2) END
           AS types_per,
       CASE WHEN r.tokens = 0 THEN 0.0
            ELSE ROUND(SUM(r.types) OVER (ORDER BY r.row_id ROWS UNBOUNDED PRECEDING)
                       * 1.0 / t.types, 2) END AS types_agg_per,
       r.headwords,
       CASE WHEN r.tokens = 0 THEN 0.0 ELSE ROUND(r.headwords * 1.0 / t.headwords, 2) END
           AS headwords_per,
       CASE WHEN r.tokens = 0 THEN 0.0
            ELSE ROUND(SUM(r.headwords) OVER (ORDER BY r.row_id ROWS UNBOUNDED PRECEDING)
                       * 1.0 / t.headwords, 2) END AS headwords_agg_per
FROM coverage_rows AS r
CROSS JOIN coverage_totals AS t
UNION ALL
SELECT (SELECT COUNT(*) FROM coverage_rows) + 1, 'TOTAL', '', tokens,
       CASE WHEN tokens = 0 THEN 0.0 ELSE 1.0 END, CASE WHEN tokens = 0 THEN 0.0 ELSE 1.0 END,
       types,
       CASE WHEN tokens = 0 THEN 0.0 ELSE 1.0 END, CASE WHEN tokens = 0 THEN 0.0 ELSE 1.0 END,
       headwords,
       CASE WHEN tokens = 0 THEN 0.0 ELSE 1.0 END, CASE WHEN tokens = 0 THEN 0.0 ELSE 1.0 END
FROM coverage_totals;

-- A type's (or headword's) headword and level are those of its first token:
-- in the text profiled first (order_no), at its first place there.
CREATE TABLE type_leads AS
SELECT type, headword, level
FROM (
    SELECT f.type, f.headword, f.level,
           ROW_NUMBER() OVER (PARTITION BY f.type ORDER BY t.order_no, f.first_pos) AS n
    FROM forms AS f
    JOIN texts AS t ON t.file_no = f.file_no
) AS ranked
WHERE n = 1;

CREATE TABLE type_texts AS
SELECT type, file_no, SUM(freq) AS freq FROM forms GROUP BY type, file_no;

CREATE TABLE type_sums AS
SELECT type, SUM(freq) AS freq, COUNT(*) AS range FROM type_texts GROUP BY type;

-- The corpus type list: frequency, range, level; equal frequencies by type.
CREATE TABLE type_stats AS
SELECT ROW_NUMBER() OVER (ORDER BY s.freq DESC, s.type) AS row_id, s.type, l.headword,
       l.level + 1 AS level, s.freq, s.range
FROM type_sums AS s
JOIN type_leads AS l ON l.type = s.type;

CREATE TABLE headword_leads AS
SELECT headword, level
FROM (
    SELECT f.headword, f.level,
           ROW_NUMBER() OVER (PARTITION BY f.headword ORDER BY t.order_no, f.first_pos) AS n
    FROM forms AS f
    JOIN texts AS t ON t.file_no = f.file_no
) AS ranked
WHERE n = 1;

CREATE TABLE headword_texts AS
SELECT headword, file_no, SUM(freq) AS freq FROM forms GROUP BY headword, file_no;

CREATE TABLE headword_sums AS
SELECT headword, SUM(freq) AS freq, COUNT(*) AS range FROM headword_texts GROUP BY headword;

-- The corpus headword list; the headword's level as stored (not plus one).
-- A missing headword comes first among equal frequencies.
CREATE TABLE headword_stats AS
SELECT ROW_NUMBER() OVER (ORDER BY s.freq DESC,
                                   CASE WHEN s.headword IS NULL THEN 0 ELSE 1 END,
                                   s.headword) AS row_id,
       s.headword, l.level, s.freq, s.range
FROM headword_sums AS s
JOIN headword_leads AS l
  ON l.headword IS NOT DISTINCT FROM s.headword;

-- The long tables: one row per type (headword) and text, in the order of
-- the lists above, then of the texts.
CREATE VIEW types_long AS
SELECT s.row_id AS row_no, s.type, s.headword, s.level, x.file_no, t.file_name, x.freq
FROM type_stats AS s
JOIN type_texts AS x ON x.type = s.type
JOIN texts AS t ON t.file_no = x.file_no;

CREATE VIEW headwords_long AS
SELECT s.row_id AS row_no, s.headword, s.level, x.file_no, t.file_name, x.freq
FROM headword_stats AS s
JOIN headword_texts AS x
  ON x.headword IS NOT DISTINCT FROM s.headword
JOIN texts AS t ON t.file_no = x.file_no;

-- Range Stats: how many types, and distinct headwords among them, occur in
-- exactly that many texts.
CREATE VIEW range_stats AS
SELECT ROW_NUMBER() OVER (ORDER BY range) AS row_id, CAST(range AS VARCHAR(20)) AS user_files,
       types, headwords
FROM (SELECT range, COUNT(*) AS types, COUNT(DISTINCT headword) AS headwords
      FROM type_stats GROUP BY range) AS r
UNION ALL
SELECT (SELECT COUNT(DISTINCT range) FROM type_stats) + 1, 'TOTAL', SUM(types), SUM(headwords)
FROM (SELECT range, COUNT(*) AS types, COUNT(DISTINCT headword) AS headwords
      FROM type_stats GROUP BY range) AS r;

-- Text Level Profile, long: per text and the TOTAL row, the share of tokens
-- at each level in percent and the fewest lists for 95 % and 98 %.
CREATE VIEW level_rows AS
SELECT file_no AS row_id, file_name, tokens FROM texts
UNION ALL
SELECT COUNT(*) + 1, 'TOTAL', COALESCE(SUM(tokens), 0) FROM texts;

CREATE VIEW level_counts AS
SELECT file_no AS row_id, level, tokens FROM text_levels
UNION ALL
SELECT (SELECT COUNT(*) FROM texts) + 1, level, SUM(tokens) FROM text_levels GROUP BY level;

CREATE VIEW level_shares AS
SELECT r.row_id, l.level, l.kind,
       CASE WHEN r.tokens > 0 THEN ROUND(COALESCE(c.tokens, 0) * 100.0 / r.tokens, 2) END
           AS per
FROM level_rows AS r
CROSS JOIN lists AS l
LEFT JOIN level_counts AS c ON c.row_id = r.row_id AND c.level = l.level;

CREATE VIEW level_known AS
SELECT r.row_id, l.level, r.tokens,
       SUM(COALESCE(c.tokens, 0)) OVER (PARTITION BY r.row_id ORDER BY l.level
                                        ROWS UNBOUNDED PRECEDING)
           + COALESCE(i.tokens, 0) AS known
FROM level_rows AS r
CROSS JOIN lists AS l
LEFT JOIN level_counts AS c ON c.row_id = r.row_id AND c.level = l.level
LEFT JOIN level_counts AS i
  ON i.row_id = r.row_id AND i.level = (SELECT level FROM lists WHERE kind = 'ignore')
WHERE l.kind = 'list';

CREATE VIEW level_thresholds AS
SELECT r.row_id,
       MIN(CASE WHEN r.tokens > 0 AND k.known * 100 >= 95 * r.tokens THEN k.level + 1 END)
           AS lists_for_95,
       MIN(CASE WHEN r.tokens > 0 AND k.known * 100 >= 98 * r.tokens THEN k.level + 1 END)
           AS lists_for_98
FROM level_rows AS r
LEFT JOIN level_known AS k ON k.row_id = r.row_id
GROUP BY r.row_id;
