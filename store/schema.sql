-- The reminder table. rm_pk is never reused (AUTOINCREMENT); rm_date is YYYY-MM-DD text or
-- NULL/empty; rm_time four digits HHMM; rm_daily "1" daily, "0" one-time; rm_status "A"/"D".
-- Every tick opens the file afresh and reads every active row, so the pages are read from disk
-- each time: large pages make that a handful of reads instead of hundreds.
PRAGMA page_size = 65536;

CREATE TABLE reminder_master (
  rm_pk     INTEGER PRIMARY KEY AUTOINCREMENT,
  rm_date   TEXT,
  rm_time   TEXT,
  rm_text   TEXT,
  rm_daily  TEXT,
  rm_status TEXT
);
