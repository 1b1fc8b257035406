-- «Табель»: the change history. Who changed a position, a maintenance record,
-- a price, an operation, a product, a worker, a kind of operation or a
-- nomenclature group, from which workstation, when, and what the row was
-- before and after; and every rebuild of a month's hours sheet.
--
-- Loaded as the owner of the program's tables (sys) after schema.sql; running
-- it again changes nothing (db/cluster.sh runs it for every database it makes,
-- db/upgrade.sql brings an older database to it). The triggers fill the table
-- in the transaction of the change itself, whichever client made it (the
-- program, psql, another of the factory's programs). The program's roles may
-- read it (db/roles.sql) but not write, change, delete or truncate it: the
-- trigger functions run with the owner's rights (SECURITY DEFINER), and only
-- the owner archives old rows.

SET client_min_messages = warning;

CREATE TABLE IF NOT EXISTS accounts_dep.change_history (
    id          bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    -- When: the moment the change's transaction began (a save's rows share it).
    at          timestamptz NOT NULL DEFAULT now(),
    -- Who: the database account of the session and its group of the program.
    account     text NOT NULL DEFAULT session_user,
    account_group text,
    -- Where: the workstation as the client names itself (the program sends
    -- "host/operating-system user") and the address it connects from.
    workstation text,
    client_addr inet DEFAULT inet_client_addr(),
    -- What: insert, update, delete, or rebuild of a month's hours sheet.
    action      text NOT NULL CHECK (action IN ('insert', 'update', 'delete', 'rebuild')),
    table_name  text NOT NULL,
    row_key     text,
    -- The worker the row belongs to (and the one it belonged to before, when
    -- a change moved it), and the day of the record: the look-ups of a
    -- worker's month go through them.
    worker      integer,
    worker_before integer,
    day         date,
    old_values  jsonb,
    new_values  jsonb,
    tx          bigint NOT NULL DEFAULT txid_current()
);

-- One record's history (the day sheet's position), a worker's changes in a
-- period, and a period alone.
CREATE INDEX IF NOT EXISTS change_history_row_idx ON accounts_dep.change_history (table_name, row_key, at);
CREATE INDEX IF NOT EXISTS change_history_worker_idx ON accounts_dep.change_history (worker, at);
CREATE INDEX IF NOT EXISTS change_history_worker_before_idx ON accounts_dep.change_history (worker_before, at)
    WHERE worker_before IS NOT NULL;
CREATE INDEX IF NOT EXISTS change_history_worker_day_idx ON accounts_dep.change_history (worker, day);
CREATE INDEX IF NOT EXISTS change_history_at_idx ON accounts_dep.change_history (at);

COMMENT ON TABLE accounts_dep.change_history IS
    'История изменений: заполняется триггерами, программа только читает. Архивирует только владелец.';

-- The program's group of the session's account: the name of the first of
-- the four groups it belongs to, null for the owner and superusers. Called
-- for every row the triggers write, so it is kept cheap: PL/pgSQL keeps its
-- plans for the session, the groups are found by name in the role cache, and
-- it runs inside the triggers' own pinned search path.
CREATE OR REPLACE FUNCTION accounts_dep.change_history_group() RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    g text;
    r regrole;
BEGIN
    IF (SELECT s.rolsuper FROM pg_catalog.pg_roles s WHERE s.rolname = session_user) THEN
        RETURN NULL;
    END IF;
    FOREACH g IN ARRAY ARRAY['tabel_full', 'tabel_payroll', 'tabel_master', 'tabel_store'] LOOP
        r := pg_catalog.to_regrole(g);
        IF r IS NOT NULL AND pg_catalog.pg_has_role(session_user, r, 'MEMBER') THEN
            RETURN g;
        END IF;
    END LOOP;
    RETURN NULL;
END
$$;

-- The generic row trigger. Any table may attach it:
--
--   CREATE TRIGGER t_history AFTER INSERT OR UPDATE OR DELETE ON schema.t
--   FOR EACH ROW EXECUTE FUNCTION accounts_dep.change_history_row('KEY[,KEY2]', 'WORKER', 'DAY');
--
-- KEY: the column(s) that name the row (joined with ","), WORKER: the column
-- holding a worker number, DAY: a date column ('' when the table has none).
-- An update that changes nothing writes nothing.
CREATE OR REPLACE FUNCTION accounts_dep.change_history_row() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    o jsonb := CASE WHEN TG_OP <> 'INSERT' THEN to_jsonb(OLD) END;
    n jsonb := CASE WHEN TG_OP <> 'DELETE' THEN to_jsonb(NEW) END;
    r jsonb := coalesce(n, o);
    key_columns text[] := string_to_array(coalesce(TG_ARGV[0], 'id'), ',');
    worker_column text := nullif(coalesce(TG_ARGV[1], ''), '');
    day_column text := nullif(coalesce(TG_ARGV[2], ''), '');
    w integer;
    w_before integer;
BEGIN
    IF TG_OP = 'UPDATE' AND o = n THEN
        RETURN NULL;
    END IF;
    IF worker_column IS NOT NULL THEN
        w := (r ->> worker_column)::numeric::integer;
        IF TG_OP = 'UPDATE' THEN
            w_before := (o ->> worker_column)::numeric::integer;
            IF w_before IS NOT DISTINCT FROM w THEN
                w_before := NULL;
            END IF;
        END IF;
    END IF;
    INSERT INTO accounts_dep.change_history
        (account_group, workstation, action, table_name, row_key, worker, worker_before, day, old_values, new_values)
    VALUES (accounts_dep.change_history_group(), current_setting('application_name', true), lower(TG_OP),
            TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME,
            (SELECT string_agg(r ->> k, ',' ORDER BY i) FROM unnest(key_columns) WITH ORDINALITY u(k, i)),
            w, w_before, CASE WHEN day_column IS NOT NULL THEN (r ->> day_column)::date END, o, n);
    RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION accounts_dep.change_history_row() FROM PUBLIC;

-- The first day of an hours-sheet row's month; null for a month that is none.
CREATE OR REPLACE FUNCTION accounts_dep.change_history_first_day(y integer, m integer) RETURNS date
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN y BETWEEN 1 AND 9999 AND m BETWEEN 1 AND 12 THEN make_date(y, m, 1) END
$$;

-- The hours sheet. A rebuild (it holds the month's exclusive lock, see
-- db/README.md) writes one row per month and kind: the rows before and
-- after. The single cells that every save keeps in step (under the month's
-- shared lock) are history of the position or record saved, not written
-- again. Any other change (psql, a program outside the locking protocol) is
-- written row by row.
CREATE OR REPLACE FUNCTION accounts_dep.change_history_hours() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    months jsonb;
    m record;
    locked text;
    exclusive int[];
    shared int[];
    grp text;
    ws text;
    cnt jsonb;
BEGIN
    -- The month locks (-1, yyyymm) this session holds, by mode.
    SELECT array_agg(l.objid::int) FILTER (WHERE l.mode = 'ExclusiveLock'),
           array_agg(l.objid::int) FILTER (WHERE l.mode = 'ShareLock')
      INTO exclusive, shared
      FROM pg_locks l
     WHERE l.locktype = 'advisory' AND l.pid = pg_backend_pid() AND l.granted
       AND l.classid = 4294967295 AND l.objsubid = 2;
    -- A save's single cells, every month of them under its shared lock:
    -- nothing to write (the quick way of every save).
    IF exclusive IS NULL AND shared IS NOT NULL THEN
        IF TG_OP = 'INSERT' THEN
            IF NOT EXISTS (SELECT 1 FROM new_rows x WHERE (x.year * 100 + x.month) IS NULL OR (x.year * 100 + x.month) <> ALL (shared)) THEN
                RETURN NULL;
            END IF;
        ELSIF TG_OP = 'DELETE' THEN
            IF NOT EXISTS (SELECT 1 FROM old_rows x WHERE (x.year * 100 + x.month) IS NULL OR (x.year * 100 + x.month) <> ALL (shared)) THEN
                RETURN NULL;
            END IF;
        ELSIF NOT EXISTS (SELECT 1 FROM old_rows x WHERE (x.year * 100 + x.month) IS NULL OR (x.year * 100 + x.month) <> ALL (shared))
          AND NOT EXISTS (SELECT 1 FROM new_rows x WHERE (x.year * 100 + x.month) IS NULL OR (x.year * 100 + x.month) <> ALL (shared)) THEN
            RETURN NULL;
        END IF;
    END IF;
    grp := accounts_dep.change_history_group();
    ws := current_setting('application_name', true);
    -- The months and kinds the statement touched (a transition table exists
    -- only for the operations that have it).
    IF TG_OP = 'INSERT' THEN
        SELECT jsonb_agg(x) INTO months FROM (SELECT year, month, (smena > 0) AS shifts, count(*) AS n
                                                FROM new_rows GROUP BY 1, 2, 3) x;
    ELSE
        SELECT jsonb_agg(x) INTO months FROM (SELECT year, month, (smena > 0) AS shifts, count(*) AS n
                                                FROM old_rows GROUP BY 1, 2, 3) x;
    END IF;
    FOR m IN SELECT * FROM jsonb_to_recordset(coalesce(months, '[]')) AS (year int, month int, shifts bool, n bigint)
    LOOP
        locked := CASE WHEN (m.year * 100 + m.month) = ANY (exclusive) THEN 'ExclusiveLock'
                       WHEN (m.year * 100 + m.month) = ANY (shared) THEN 'ShareLock' END;
        IF locked = 'ExclusiveLock' THEN
            cnt := jsonb_build_object('строк', m.n);
            UPDATE accounts_dep.change_history h
               SET old_values = CASE WHEN TG_OP = 'DELETE' THEN cnt ELSE h.old_values END,
                   new_values = CASE WHEN TG_OP <> 'DELETE' THEN cnt ELSE h.new_values END
             WHERE h.table_name = 'accounts_dep.h_tabel' AND h.at = now() AND h.tx = txid_current()
               AND h.action = 'rebuild'
               AND h.row_key = format('%s-%s %s', m.year, lpad(m.month::text, 2, '0'),
                                      CASE WHEN m.shifts THEN 'смены' ELSE 'хоз. работы' END);
            IF NOT FOUND THEN
                INSERT INTO accounts_dep.change_history
                    (account_group, workstation, action, table_name, row_key, day, old_values, new_values)
                VALUES (grp, ws, 'rebuild', 'accounts_dep.h_tabel',
                        format('%s-%s %s', m.year, lpad(m.month::text, 2, '0'),
                               CASE WHEN m.shifts THEN 'смены' ELSE 'хоз. работы' END),
                        accounts_dep.change_history_first_day(m.year, m.month),
                        CASE WHEN TG_OP = 'DELETE' THEN cnt ELSE jsonb_build_object('строк', 0) END,
                        CASE WHEN TG_OP <> 'DELETE' THEN cnt END);
            END IF;
        ELSIF locked IS NULL THEN
            -- Outside the locking protocol: every row.
            IF TG_OP = 'INSERT' THEN
                INSERT INTO accounts_dep.change_history
                    (account_group, workstation, action, table_name, row_key, worker, day, new_values)
                SELECT grp, ws, 'insert', 'accounts_dep.h_tabel', n.id::text, n.w_id, accounts_dep.change_history_first_day(n.year, n.month), to_jsonb(n)
                  FROM new_rows n WHERE n.year IS NOT DISTINCT FROM m.year AND n.month IS NOT DISTINCT FROM m.month AND (n.smena > 0) = m.shifts;
            ELSIF TG_OP = 'DELETE' THEN
                INSERT INTO accounts_dep.change_history
                    (account_group, workstation, action, table_name, row_key, worker, day, old_values)
                SELECT grp, ws, 'delete', 'accounts_dep.h_tabel', o.id::text, o.w_id, accounts_dep.change_history_first_day(o.year, o.month), to_jsonb(o)
                  FROM old_rows o WHERE o.year IS NOT DISTINCT FROM m.year AND o.month IS NOT DISTINCT FROM m.month AND (o.smena > 0) = m.shifts;
            ELSE
                INSERT INTO accounts_dep.change_history
                    (account_group, workstation, action, table_name, row_key, worker, worker_before, day, old_values, new_values)
                SELECT grp, ws, 'update', 'accounts_dep.h_tabel', n.id::text, n.w_id,
                       nullif(o.w_id, n.w_id), accounts_dep.change_history_first_day(n.year, n.month), to_jsonb(o), to_jsonb(n)
                  FROM old_rows o JOIN new_rows n ON n.id = o.id
                 WHERE o.year IS NOT DISTINCT FROM m.year AND o.month IS NOT DISTINCT FROM m.month AND (o.smena > 0) = m.shifts
                   AND to_jsonb(o) <> to_jsonb(n);
            END IF;
        END IF;
    END LOOP;
    RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION accounts_dep.change_history_hours() FROM PUBLIC;

-- The records whose history is kept.
DO $$
DECLARE
    t record;
BEGIN
    FOR t IN
        SELECT * FROM (VALUES
            ('accounts_dep', 'smena', 'id', 'w_id', 'data'),
            ('accounts_dep', 'fatigue', 'id', 'id_p', 'd_date'),
            ('accounts_dep', 'norm', 'id', '', ''),
            ('accounts_dep', 'oper', 'id', '', ''),
            ('accounts_dep', 'vid_oper', 'id', '', ''),
            ('accounts_dep', 'person', 'id', 'id', ''),
            ('cmn_gds_and_srv', 'gds_and_srv', 'id', '', ''),
            ('cmn_classifier', 'item', 'id', '', ''),
            ('accounts_dep', 'closed_month', 'year,month', '', '')) v(sch, tbl, key, worker, day)
    LOOP
        IF to_regclass(t.sch || '.' || t.tbl) IS NOT NULL AND NOT EXISTS (SELECT 1 FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid
                        JOIN pg_namespace s ON s.oid = c.relnamespace
                        WHERE s.nspname = t.sch AND c.relname = t.tbl AND g.tgname = t.tbl || '_history') THEN
            EXECUTE format('CREATE TRIGGER %I AFTER INSERT OR UPDATE OR DELETE ON %I.%I FOR EACH ROW '
                           'EXECUTE FUNCTION accounts_dep.change_history_row(%L, %L, %L)',
                           t.tbl || '_history', t.sch, t.tbl, t.key, t.worker, t.day);
        END IF;
    END LOOP;
    FOREACH t.tbl IN ARRAY ARRAY['insert', 'update', 'delete'] LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'h_tabel_history_' || t.tbl
                        AND tgrelid = 'accounts_dep.h_tabel'::regclass) THEN
            EXECUTE format('CREATE TRIGGER %I AFTER %s ON accounts_dep.h_tabel REFERENCING %s '
                           'FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.change_history_hours()',
                           'h_tabel_history_' || t.tbl, upper(t.tbl),
                           CASE t.tbl WHEN 'insert' THEN 'NEW TABLE AS new_rows'
                                      WHEN 'delete' THEN 'OLD TABLE AS old_rows'
                                      ELSE 'OLD TABLE AS old_rows NEW TABLE AS new_rows' END);
        END IF;
    END LOOP;
END
$$;
