-- version 1
-- version 2
CREATE TABLE IF NOT EXISTS pending_batches ( id INTEGER PRIMARY KEY AUTOINCREMENT, target TEXT NOT NULL, target_name TEXT NOT NULL, device TEXT NOT NULL, year INTEGER NOT NULL, kind TEXT NOT NULL, source TEXT, frames_skipped INTEGER NOT NULL, kept_at TEXT NOT NULL, why TEXT NOT NULL, records BLOB NOT NULL, set_aside_at TEXT, reason TEXT);
