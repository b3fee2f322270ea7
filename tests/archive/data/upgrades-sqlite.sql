-- version 1
CREATE TABLE devices ( id INTEGER PRIMARY KEY, name VARCHAR(200) NOT NULL UNIQUE);
CREATE TABLE series ( id INTEGER PRIMARY KEY, device_id INTEGER NOT NULL REFERENCES devices(id), started_at VARCHAR(32) NOT NULL, record_count INTEGER NOT NULL, digest BLOB NOT NULL, first_record BLOB, last_year INTEGER, last_month INTEGER);
CREATE TABLE downloads ( id INTEGER PRIMARY KEY, device_id INTEGER NOT NULL REFERENCES devices(id), series_id INTEGER NOT NULL REFERENCES series(id), kind VARCHAR(16) NOT NULL, source VARCHAR(1000), year_given INTEGER NOT NULL, archived_at VARCHAR(32) NOT NULL, records_received INTEGER NOT NULL, records_added INTEGER NOT NULL, frames_skipped INTEGER NOT NULL);
CREATE TABLE records ( id INTEGER PRIMARY KEY, series_id INTEGER NOT NULL REFERENCES series(id), download_id INTEGER NOT NULL REFERENCES downloads(id), device_id INTEGER NOT NULL REFERENCES devices(id), raw BLOB NOT NULL, user_no SMALLINT, digits VARCHAR(255), call_year INTEGER, called_at INTEGER);
CREATE VIEW calls AS SELECT r.id, r.device_id, d.name AS device, r.user_no, r.digits, r.call_year, r.called_at, r.raw, r.download_id FROM records r JOIN devices d ON d.id = r.device_id WHERE r.user_no IS NOT NULL;
CREATE TABLE rights_sets ( id INTEGER PRIMARY KEY, device_id INTEGER NOT NULL REFERENCES devices(id), stored_at VARCHAR(32) NOT NULL, content TEXT NOT NULL);
CREATE TABLE entry_names ( device_id INTEGER NOT NULL REFERENCES devices(id), entry_no INTEGER NOT NULL, name VARCHAR(1000) NOT NULL, PRIMARY KEY (device_id, entry_no));
CREATE INDEX IF NOT EXISTS series_device ON series (device_id);
CREATE INDEX IF NOT EXISTS records_series ON records (series_id);
CREATE INDEX IF NOT EXISTS records_called_at ON records (called_at);
CREATE INDEX IF NOT EXISTS rights_sets_device ON rights_sets (device_id);
-- version 2
CREATE INDEX IF NOT EXISTS records_view_device ON records (device_id, called_at);
-- version 3
CREATE TABLE IF NOT EXISTS call_prefixes (prefix VARCHAR(255) NOT NULL PRIMARY KEY);
CREATE TABLE IF NOT EXISTS call_days ( day INTEGER NOT NULL, device_id INTEGER NOT NULL REFERENCES devices(id), user_no SMALLINT NOT NULL, lead VARCHAR(255) NOT NULL, calls BIGINT NOT NULL, PRIMARY KEY (day, device_id, user_no, lead));
DELETE FROM call_prefixes;
DELETE FROM call_days;
INSERT INTO call_days(day, device_id, user_no, lead, calls) SELECT s.day, s.device_id, s.user_no, s.lead, COUNT(*) FROM (SELECT COALESCE(r.called_at / 10000, 0) AS day, r.device_id, r.user_no, COALESCE((SELECT p.prefix FROM call_prefixes p WHERE substr(r.digits, 1, length(p.prefix)) = p.prefix ORDER BY length(p.prefix) DESC LIMIT 1), '') AS lead FROM records r WHERE r.user_no IS NOT NULL) s WHERE s.day >= 0 GROUP BY s.day, s.device_id, s.user_no, s.lead;
-- version 4
ALTER TABLE records ADD COLUMN category SMALLINT;
CREATE TABLE IF NOT EXISTS call_categories ( prefix VARCHAR(255) NOT NULL PRIMARY KEY, category INTEGER NOT NULL);
-- version 5
DROP INDEX IF EXISTS records_series;
-- version 6
ALTER TABLE downloads ADD COLUMN calls_added BIGINT NOT NULL DEFAULT 0;
ALTER TABLE downloads ADD COLUMN frames_refused BIGINT NOT NULL DEFAULT 0;
ALTER TABLE downloads ADD COLUMN first_record_id BIGINT;
ALTER TABLE downloads ADD COLUMN last_record_id BIGINT;
UPDATE downloads SET calls_added = c.calls, first_record_id = c.first_id, last_record_id = c.last_id FROM (SELECT download_id, COUNT(user_no) AS calls, MIN(id) AS first_id, MAX(id) AS last_id FROM records GROUP BY download_id) AS c WHERE c.download_id = downloads.id;
-- version 7
CREATE TABLE IF NOT EXISTS category_rules ( prefix VARCHAR(255) NOT NULL PRIMARY KEY, name VARCHAR(1000) NOT NULL, position INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS archive_flags (name VARCHAR(64) NOT NULL PRIMARY KEY);
-- version 8
CREATE TABLE IF NOT EXISTS retention_policy ( device_id BIGINT NOT NULL PRIMARY KEY, full_months INTEGER, masked_months INTEGER, mask_digits INTEGER NOT NULL);
ALTER TABLE records ADD COLUMN hidden SMALLINT;
CREATE TABLE IF NOT EXISTS reduced_days ( day INTEGER NOT NULL, device_id INTEGER NOT NULL REFERENCES devices(id), user_no SMALLINT NOT NULL, lead VARCHAR(255) NOT NULL, calls BIGINT NOT NULL, PRIMARY KEY (day, device_id, user_no, lead));
CREATE TABLE IF NOT EXISTS access_log ( id INTEGER PRIMARY KEY, logged_at VARCHAR(32) NOT NULL, os_user VARCHAR(200) NOT NULL, host VARCHAR(200) NOT NULL, program VARCHAR(32) NOT NULL, action VARCHAR(32) NOT NULL, details TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS access_log_time ON access_log (logged_at);
CREATE TRIGGER IF NOT EXISTS access_log_no_update BEFORE UPDATE ON access_log BEGIN SELECT RAISE(ABORT, 'the access log only takes new lines'); END;
CREATE TRIGGER IF NOT EXISTS access_log_no_delete BEFORE DELETE ON access_log BEGIN SELECT RAISE(ABORT, 'the access log only takes new lines'); END;
-- version 9
CREATE TABLE IF NOT EXISTS alert_rules ( name VARCHAR(64) NOT NULL PRIMARY KEY, content TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS alerts ( id INTEGER PRIMARY KEY, record_id BIGINT NOT NULL, rule VARCHAR(1000) NOT NULL, level SMALLINT NOT NULL, device_id INTEGER NOT NULL REFERENCES devices(id), user_no SMALLINT NOT NULL, called_at BIGINT, batch_id BIGINT, raised_at VARCHAR(32) NOT NULL, acknowledged_by VARCHAR(200), acknowledged_at VARCHAR(32), UNIQUE (record_id, rule, level));
CREATE INDEX IF NOT EXISTS alerts_called_at ON alerts (called_at);
CREATE INDEX IF NOT EXISTS records_alert_user ON records (user_no, device_id, called_at);
-- version 10
CREATE TABLE alert_rule_texts ( id INTEGER PRIMARY KEY, kind SMALLINT NOT NULL, warn_percent SMALLINT, content VARCHAR(1000) NOT NULL UNIQUE);
INSERT INTO alert_rule_texts(kind, warn_percent, content) SELECT DISTINCT CASE WHEN rule LIKE 'out-of-hours%' THEN 0 WHEN rule LIKE 'watch%' THEN 1 WHEN rule LIKE 'first-abroad%' THEN 2 WHEN rule LIKE 'burst%' THEN 3 WHEN rule LIKE 'quota%' THEN 4 ELSE 5 END, CASE WHEN rule LIKE 'quota%' AND instr(rule, ' warning=') > 0 THEN CAST(substr(rule, instr(rule, ' warning=') + 9) AS INTEGER) END, rule FROM alerts;
DROP INDEX IF EXISTS alerts_called_at;
ALTER TABLE alerts RENAME TO alerts_9;
CREATE TABLE alerts ( id INTEGER PRIMARY KEY, record_id BIGINT NOT NULL, rule_id INTEGER NOT NULL REFERENCES alert_rule_texts(id), kind SMALLINT NOT NULL, level SMALLINT NOT NULL, device_id INTEGER NOT NULL REFERENCES devices(id), user_no SMALLINT NOT NULL, called_at BIGINT, batch_id BIGINT, raised_at BIGINT NOT NULL, acknowledged_by VARCHAR(200), acknowledged_at VARCHAR(32), UNIQUE (record_id, rule_id, level));
INSERT INTO alerts(id, record_id, rule_id, kind, level, device_id, user_no, called_at, batch_id, raised_at, acknowledged_by, acknowledged_at) SELECT a.id, a.record_id, t.id, t.kind, a.level, a.device_id, a.user_no, a.called_at, a.batch_id, CAST(strftime('%s', a.raised_at) AS INTEGER), a.acknowledged_by, a.acknowledged_at FROM alerts_9 a JOIN alert_rule_texts t ON t.content = a.rule ORDER BY a.id;
DROP TABLE alerts_9;
CREATE INDEX IF NOT EXISTS alerts_called_at ON alerts (called_at);
ALTER TABLE downloads ADD COLUMN alerts_due SMALLINT NOT NULL DEFAULT 0;
ALTER TABLE access_log ADD COLUMN db_user VARCHAR(200) NOT NULL DEFAULT '';
ALTER TABLE access_log ADD COLUMN line_hash BLOB;
CREATE TRIGGER IF NOT EXISTS access_log_no_replace BEFORE INSERT ON access_log WHEN EXISTS (SELECT 1 FROM access_log WHERE id = NEW.id) BEGIN SELECT RAISE(ABORT, 'the access log only takes new lines'); END;
-- version 11
DROP INDEX IF EXISTS alerts_called_at;
ALTER TABLE alerts RENAME TO alerts_10;
CREATE TABLE alerts ( id INTEGER PRIMARY KEY, record_id BIGINT NOT NULL, rule_id INTEGER NOT NULL REFERENCES alert_rule_texts(id), kind SMALLINT NOT NULL, level SMALLINT NOT NULL, batch_id BIGINT, raised_at BIGINT NOT NULL, acknowledged_by VARCHAR(200), acknowledged_at VARCHAR(32));
INSERT INTO alerts(id, record_id, rule_id, kind, level, batch_id, raised_at, acknowledged_by, acknowledged_at) SELECT record_id * 4194304 + rule_id * 4 + level, record_id, rule_id, kind, level, batch_id, raised_at, acknowledged_by, acknowledged_at FROM alerts_10 ORDER BY 1;
DROP TABLE alerts_10;
-- version 12
CREATE TABLE IF NOT EXISTS category_colours ( name VARCHAR(1000) NOT NULL PRIMARY KEY, colour INTEGER NOT NULL);
INSERT INTO category_colours(name, colour) SELECT name, CASE (n - 1) % 14 WHEN 0 THEN 2138079 WHEN 1 THEN 10078803 WHEN 2 THEN 16164389 WHEN 3 THEN 7167957 WHEN 4 THEN 12540222 WHEN 5 THEN 3126691 WHEN 6 THEN 14043274 WHEN 7 THEN 1401482 WHEN 8 THEN 6061359 WHEN 9 THEN 11037196 WHEN 10 THEN 4142481 WHEN 11 THEN 8008482 WHEN 12 THEN 1863267 WHEN 13 THEN 9053270 END FROM (SELECT name, ROW_NUMBER() OVER (ORDER BY name) AS n FROM (SELECT DISTINCT name FROM category_rules) AS d) AS r WHERE name NOT IN (SELECT name FROM category_colours);
-- version 13
ALTER TABLE devices ADD COLUMN clock_set_at VARCHAR(32);
UPDATE devices SET clock_set_at = (SELECT MAX(l.logged_at) FROM access_log l WHERE l.action = 'clock-set' AND substr(l.details, 1, length(devices.name) + 10) = 'device "' || devices.name || '" ');
-- version 14
-- version 15
ALTER TABLE entry_names RENAME TO entry_names_14;
CREATE TABLE entry_names ( device_id INTEGER NOT NULL REFERENCES devices(id), entry_no INTEGER NOT NULL, from_day INTEGER NOT NULL DEFAULT 0, name VARCHAR(1000) NOT NULL, PRIMARY KEY (device_id, entry_no, from_day));
INSERT INTO entry_names(device_id, entry_no, from_day, name) SELECT device_id, entry_no, 0, name FROM entry_names_14;
DROP TABLE entry_names_14;
