-- «Табель»: brings a database made with an earlier db/schema.sql to the
-- current one and keeps every row. Run it as the owner of the program's
-- tables (sys), when no workstation is saving:
--
--   psql -X -v ON_ERROR_STOP=1 -v VERBOSITY=terse -h SERVER -U sys -d kesh_erp -f db/upgrade.sql
--
-- (db/cluster.sh upgrade DIR DBNAME does the same on a private cluster).
--
-- What it changes, each step only where the database still lacks it, so it
-- may be run again at any time:
--   - accounts_dep.fatigue.price keeps every decimal of an hour's price
--     (numeric instead of numeric(15,4)); the view v_nom_f, which reads it,
--     is made again with its own definition and grants;
--   - the limits of the program's checks for every client: a position's hours
--     0..24, pieces 0..1,000,000, defects not below 0; a maintenance record's
--     hours 1..24;
--   - one hours-sheet row per key (worker, year, month, shift, kind, night
--     flag, group);
--   - closed months: the table accounts_dep.closed_month and the triggers
--     that keep a closed month's rows as they are (a step of its own);
--   - the index of positions by worker carries the columns the detailed
--     report by workers reads (a step of its own at the end; on a large
--     table it takes a while, and saves wait for it).
--
-- It is one statement, so it is done whole or not at all. Before it changes
-- anything it looks for rows that break the new rules and for views of other
-- programs that read fatigue.price; if there are any, it changes nothing and
-- says, in Russian, which rows (table, id, value) break which rule. Fix them
-- and run it again.

SET client_min_messages = warning;

DO $upgrade$
DECLARE
    -- The rules as db/schema.sql states them.
    rules CONSTANT text[][] := ARRAY[
        -- table, constraint, condition, column, what the rule says
        ['smena', 'smena_time_range', '"time" BETWEEN 0 AND 24', '"time"',
         'часы позиции (time) — от 0 до 24'],
        ['smena', 'smena_kol_vo_range', 'kol_vo BETWEEN 0 AND 1000000', 'kol_vo',
         'количество (kol_vo) — от 0 до 1000000'],
        ['smena', 'smena_brak_range', 'brak >= 0', 'brak',
         'брак (brak) — не меньше 0'],
        ['fatigue', 'fatigue_cnt_range', 'cnt BETWEEN 1 AND 24', 'cnt',
         'часы записи хоз. работ или ср. сдельной (cnt) — от 1 до 24']];
    -- Rows listed per rule; the rest are counted.
    shown CONSTANT integer := 50;
    missing_rules integer[] := '{}';
    need_key boolean;
    need_price boolean;
    need_trigger boolean;
    report text[] := '{}';
    broken bigint := 0;
    i integer;
    n bigint;
    x record;
    view_def text;
    view_acl aclitem[];
    view_comment text;
    view_owner oid;
BEGIN
    FOR i IN 1 .. array_length(rules, 1) LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_constraint
                        WHERE conrelid = ('accounts_dep.' || rules[i][1])::regclass
                          AND conname = rules[i][2]) THEN
            missing_rules := missing_rules || i;
        END IF;
    END LOOP;
    need_key := NOT EXISTS (SELECT 1 FROM pg_constraint
                             WHERE conrelid = 'accounts_dep.h_tabel'::regclass AND conname = 'h_tabel_key');
    need_price := (SELECT atttypmod <> -1 FROM pg_attribute
                    WHERE attrelid = 'accounts_dep.fatigue'::regclass AND attname = 'price');
    need_trigger := NOT EXISTS (SELECT 1 FROM pg_trigger
                                 WHERE tgrelid = 'accounts_dep.fatigue'::regclass AND tgname = 'fatigue_price_scale');
    IF cardinality(missing_rules) = 0 AND NOT need_key AND NOT need_price AND NOT need_trigger THEN
        RETURN; -- up to date
    END IF;

    -- Nobody writes these tables between the check and the new rules. A
    -- workstation in the middle of a save is waited for, but not for long.
    PERFORM set_config('lock_timeout', '10s', true);
    BEGIN
        LOCK TABLE accounts_dep.smena, accounts_dep.fatigue, accounts_dep.h_tabel IN ACCESS EXCLUSIVE MODE;
    EXCEPTION WHEN lock_not_available THEN
        RAISE EXCEPTION 'Обновление не выполнено: таблицы позиций, табеля и хоз. работ заняты другими '
                        'подключениями дольше 10 секунд. База не изменена; закройте программу на рабочих '
                        'местах и запустите обновление снова.'
            USING ERRCODE = 'lock_not_available';
    END;

    FOREACH i IN ARRAY missing_rules LOOP
        n := 0;
        FOR x IN EXECUTE format('SELECT id, %s::text AS v FROM accounts_dep.%I WHERE NOT (%s) ORDER BY id',
                                rules[i][4], rules[i][1], rules[i][3]) LOOP
            n := n + 1;
            IF n <= shown THEN
                report := report || format('accounts_dep.%s, id %s: %s = %s; правило %s: %s',
                                           rules[i][1], x.id, trim(both '"' from rules[i][4]), x.v,
                                           rules[i][2], rules[i][5]);
            END IF;
        END LOOP;
        IF n > shown THEN
            report := report || format('… и ещё строк accounts_dep.%s против правила %s: %s',
                                       rules[i][1], rules[i][2], n - shown);
        END IF;
        broken := broken + n;
    END LOOP;

    IF need_key THEN
        n := 0;
        -- GROUP BY takes nulls as equal, as the key does.
        FOR x IN SELECT array_to_string(array_agg(id ORDER BY id), ', ') AS ids, count(*) AS copies,
                        w_id, year, month, smena, i_type, i_night, id_nom
                   FROM accounts_dep.h_tabel
                  GROUP BY w_id, year, month, smena, i_type, i_night, id_nom
                 HAVING count(*) > 1
                  ORDER BY min(id) LOOP
            n := n + 1;
            IF n <= shown THEN
                report := report || format(
                    'accounts_dep.h_tabel, id %s: строк с одним ключом — %s (рабочий %s, месяц %s, год %s, '
                    'смена %s, вид работ %s, ночь %s, группа %s); правило h_tabel_key: одна строка табеля на ключ, '
                    'перестройте табель этого месяца (tabel rebuild %s --month %s --year %s или «Перестроить»)',
                    x.ids, x.copies, coalesce(x.w_id::text, 'пусто'), coalesce(x.month::text, 'пусто'),
                    coalesce(x.year::text, 'пусто'), x.smena, x.i_type, x.i_night, coalesce(x.id_nom::text, 'пусто'),
                    CASE WHEN x.smena > 0 THEN 'shifts' ELSE 'maintenance' END,
                    coalesce(x.month::text, '?'), coalesce(x.year::text, '?'));
            END IF;
        END LOOP;
        IF n > shown THEN
            report := report || format('… и ещё повторённых ключей accounts_dep.h_tabel: %s', n - shown);
        END IF;
        broken := broken + n;
    END IF;

    -- Views of other programs that read the price would keep its old type;
    -- PostgreSQL refuses to change a column such a view reads.
    IF need_price THEN
        FOR x IN SELECT DISTINCT v.oid::regclass AS name
                   FROM pg_depend d
                   JOIN pg_rewrite r ON r.oid = d.objid
                   JOIN pg_class v ON v.oid = r.ev_class
                   JOIN pg_attribute a ON a.attrelid = d.refobjid AND a.attnum = d.refobjsubid
                  WHERE d.classid = 'pg_rewrite'::regclass
                    AND d.refobjid = 'accounts_dep.fatigue'::regclass
                    AND a.attname = 'price'
                    AND v.oid IS DISTINCT FROM to_regclass('accounts_dep.v_nom_f')
                  ORDER BY 1 LOOP
            report := report || format('представление %s читает accounts_dep.fatigue.price: удалите его на время '
                                       'обновления и создайте снова после', x.name);
            broken := broken + 1;
        END LOOP;
    END IF;

    IF cardinality(report) > 0 THEN
        RAISE EXCEPTION '%', concat_ws(E'\n',
            format('Обновление не выполнено, база не изменена. Нарушений новых правил: %s. Исправьте строки '
                   'ниже и запустите обновление снова.', broken),
            array_to_string(report, E'\n'))
            USING ERRCODE = 'check_violation';
    END IF;

    IF need_price THEN
        -- The view is made again as it stands in this database, with its
        -- owner, grants and comment.
        SELECT pg_get_viewdef(c.oid), c.relacl, obj_description(c.oid, 'pg_class'), c.relowner
          INTO view_def, view_acl, view_comment, view_owner
          FROM pg_class c
         WHERE c.oid = to_regclass('accounts_dep.v_nom_f');
        DROP VIEW IF EXISTS accounts_dep.v_nom_f;
        ALTER TABLE accounts_dep.fatigue ALTER COLUMN price TYPE numeric;
        IF view_def IS NOT NULL THEN
            EXECUTE 'CREATE VIEW accounts_dep.v_nom_f AS ' || view_def;
            EXECUTE format('ALTER VIEW accounts_dep.v_nom_f OWNER TO %I', pg_get_userbyid(view_owner));
            IF view_comment IS NOT NULL THEN
                EXECUTE format('COMMENT ON VIEW accounts_dep.v_nom_f IS %L', view_comment);
            END IF;
            FOR x IN SELECT a.privilege_type, a.is_grantable,
                            CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(a.grantee)) END AS who
                       FROM aclexplode(view_acl) a
                      WHERE a.grantee <> view_owner LOOP
                EXECUTE format('GRANT %s ON accounts_dep.v_nom_f TO %s%s', x.privilege_type, x.who,
                               CASE WHEN x.is_grantable THEN ' WITH GRANT OPTION' ELSE '' END);
            END LOOP;
        END IF;
    END IF;

    IF need_trigger THEN
        CREATE OR REPLACE FUNCTION accounts_dep.fatigue_price_scale() RETURNS trigger
        LANGUAGE plpgsql AS $$
BEGIN
    NEW.price := round(NEW.price, greatest(4, min_scale(NEW.price)));
    RETURN NEW;
END
$$;
        EXECUTE format('ALTER FUNCTION accounts_dep.fatigue_price_scale() OWNER TO %I',
                       (SELECT pg_get_userbyid(relowner) FROM pg_class WHERE oid = 'accounts_dep.fatigue'::regclass));
        CREATE TRIGGER fatigue_price_scale
        BEFORE INSERT OR UPDATE OF price ON accounts_dep.fatigue
        FOR EACH ROW EXECUTE FUNCTION accounts_dep.fatigue_price_scale();
    END IF;

    FOREACH i IN ARRAY missing_rules LOOP
        EXECUTE format('ALTER TABLE accounts_dep.%I ADD CONSTRAINT %I CHECK (%s)', rules[i][1], rules[i][2], rules[i][3]);
    END LOOP;

    IF need_key THEN
        ALTER TABLE accounts_dep.h_tabel
            ADD CONSTRAINT h_tabel_key UNIQUE NULLS NOT DISTINCT (w_id, year, month, smena, i_type, i_night, id_nom);
        -- The key's index leads with (w_id, year, month) and serves the upkeep.
        DROP INDEX IF EXISTS accounts_dep.h_tabel_w_id_ym_idx;
    END IF;
END
$upgrade$;

-- Closed months (a second step, on its own and whole): the list of closed
-- months and the triggers that refuse changes of their positions,
-- maintenance-work records and hours-sheet rows. Made again as they stand in
-- db/schema.sql at every run; rows of the list are kept.
BEGIN;
CREATE TABLE IF NOT EXISTS accounts_dep.closed_month (
    year      integer NOT NULL,
    month     integer NOT NULL CONSTRAINT closed_month_month_range CHECK (month BETWEEN 1 AND 12),
    closed_at timestamp with time zone NOT NULL DEFAULT now(),
    closed_by text NOT NULL DEFAULT session_user,
    CONSTRAINT closed_month_pkey PRIMARY KEY (year, month)
);

-- Refuses a statement that added, changed or removed a row of a closed
-- month (by the row's old or new day) with a sentence naming the month
-- (SQLSTATE TB001, which the program shows as it stands); the whole
-- statement is undone. Checked once per statement over the rows it touched,
-- so a month's rebuild or a product's delete pays one look-up, not one per
-- row. Runs with its owner's rights: a writer needs no right to the list.
CREATE OR REPLACE FUNCTION accounts_dep.closed_month_guard() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    months CONSTANT text := CASE TG_TABLE_NAME
        WHEN 'h_tabel' THEN 'r.year AS y, r.month AS m'
        WHEN 'smena' THEN 'extract(year FROM r.data)::integer AS y, extract(month FROM r.data)::integer AS m'
        ELSE 'extract(year FROM r.d_date)::integer AS y, extract(month FROM r.d_date)::integer AS m' END;
    touched CONSTANT text := CASE TG_OP
        WHEN 'INSERT' THEN 'SELECT * FROM new_rows'
        WHEN 'DELETE' THEN 'SELECT * FROM old_rows'
        ELSE 'SELECT * FROM old_rows UNION ALL SELECT * FROM new_rows' END;
    what CONSTANT text := CASE TG_TABLE_NAME
        WHEN 'smena' THEN 'позиции смен'
        WHEN 'fatigue' THEN 'записи хоз. работ и ср. сдельной'
        ELSE 'часы табеля' END;
    hit record;
BEGIN
    EXECUTE format('SELECT c.year, c.month FROM (SELECT DISTINCT %s FROM (%s) r) t '
                   'JOIN accounts_dep.closed_month c ON c.year = t.y AND c.month = t.m '
                   'ORDER BY c.year, c.month LIMIT 1', months, touched)
       INTO hit;
    IF hit.year IS NOT NULL THEN
        RAISE EXCEPTION 'Месяц «% % г.» закрыт: % этого месяца не добавляются, не изменяются и не удаляются. '
                        'Открыть месяц может только полный доступ.',
                        (ARRAY['январь', 'февраль', 'март', 'апрель', 'май', 'июнь', 'июль', 'август',
                               'сентябрь', 'октябрь', 'ноябрь', 'декабрь'])[hit.month], hit.year, what
            USING ERRCODE = 'TB001';
    END IF;
    RETURN NULL;
END
$$;

CREATE OR REPLACE TRIGGER smena_closed_month_insert AFTER INSERT ON accounts_dep.smena
REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.closed_month_guard();
CREATE OR REPLACE TRIGGER smena_closed_month_update AFTER UPDATE ON accounts_dep.smena
REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.closed_month_guard();
CREATE OR REPLACE TRIGGER smena_closed_month_delete AFTER DELETE ON accounts_dep.smena
REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.closed_month_guard();
CREATE OR REPLACE TRIGGER fatigue_closed_month_insert AFTER INSERT ON accounts_dep.fatigue
REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.closed_month_guard();
CREATE OR REPLACE TRIGGER fatigue_closed_month_update AFTER UPDATE ON accounts_dep.fatigue
REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.closed_month_guard();
CREATE OR REPLACE TRIGGER fatigue_closed_month_delete AFTER DELETE ON accounts_dep.fatigue
REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.closed_month_guard();
CREATE OR REPLACE TRIGGER h_tabel_closed_month_insert AFTER INSERT ON accounts_dep.h_tabel
REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.closed_month_guard();
CREATE OR REPLACE TRIGGER h_tabel_closed_month_update AFTER UPDATE ON accounts_dep.h_tabel
REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.closed_month_guard();
CREATE OR REPLACE TRIGGER h_tabel_closed_month_delete AFTER DELETE ON accounts_dep.h_tabel
REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION accounts_dep.closed_month_guard();
COMMIT;

-- Positions by worker with every column the worker's sums read (made again
-- only where it still has fewer columns).
DO $index$
BEGIN
    IF to_regclass('accounts_dep.smena_w_id_data_idx') IS NULL
       OR pg_get_indexdef('accounts_dep.smena_w_id_data_idx'::regclass)
          <> 'CREATE INDEX smena_w_id_data_idx ON accounts_dep.smena USING btree (w_id, data) '
             'INCLUDE ("time", kol_vo, brak, cena, i_id, o_id, color, prize)' THEN
        DROP INDEX IF EXISTS accounts_dep.smena_w_id_data_idx;
        CREATE INDEX smena_w_id_data_idx ON accounts_dep.smena (w_id, data)
            INCLUDE ("time", kol_vo, brak, cena, i_id, o_id, color, prize);
    END IF;
END
$index$;
