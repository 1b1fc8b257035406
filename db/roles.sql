-- «Табель»: who may do what, held by the database.
--
-- Run by a superuser (or a role with CREATEROLE that the tables' owner has
-- made a member of itself) on the program's database after schema.sql and
-- history.sql:
--
--   psql -X -1 -v ON_ERROR_STOP=1 -d kesh_erp -f db/roles.sql
--
-- (-1: in one transaction, so that a failure changes nothing.)
--
-- Running it again changes nothing, and on a database made before it, it
-- gives the program's groups exactly the rights below (what a group had
-- beyond them is taken back). Roles belong to the whole server; the rights
-- to the database it is run on, so a second database of the program on the
-- same server gets it too.
--
-- Four groups, one per role of the login window:
--   tabel_full     full access
--   tabel_payroll  payroll office: reads everything, writes maintenance work
--   tabel_master   master: adds shift positions, writes maintenance work
--   tabel_store    storekeeper: approves positions, writes maintenance work
-- Five login roles whose passwords are the shared login words (set here only
-- when the role is made; the DBA changes them with ALTER ROLE … PASSWORD):
--   tabel_word_full1, tabel_word_full2 (tabel_full), tabel_word_payroll,
--   tabel_word_master, tabel_word_store.
-- A start-up account, tabel_start, which the program uses before the login
-- to compare its build with the database's: it may only read and write the
-- version row.
-- Personal accounts: SELECT accounts_dep.tabel_add_user('name', 'password',
-- 'tabel_master'); as a superuser (db/README.md).

SET client_min_messages = warning;

DO $$
DECLARE
    g text;
    w record;
BEGIN
    FOREACH g IN ARRAY ARRAY['tabel_full', 'tabel_payroll', 'tabel_master', 'tabel_store'] LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = g) THEN
            EXECUTE format('CREATE ROLE %I NOLOGIN', g);
        END IF;
    END LOOP;
    FOR w IN SELECT * FROM (VALUES
            ('tabel_word_full1', 'tabel_full', '63570142'),
            ('tabel_word_full2', 'tabel_full', '7348'),
            ('tabel_word_payroll', 'tabel_payroll', 'vilgut'),
            ('tabel_word_master', 'tabel_master', 'truvell'),
            ('tabel_word_store', 'tabel_store', 'gelvo'),
            ('tabel_start', NULL, 'tabel-start')) v(name, grp, word)
    LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = w.name) THEN
            EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', w.name, w.word);
        END IF;
        -- A login role gets its group's rights; it can make nothing.
        EXECUTE format('ALTER ROLE %I LOGIN INHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION', w.name);
        IF w.grp IS NOT NULL THEN
            EXECUTE format('GRANT %I TO %I', w.grp, w.name);
        END IF;
        EXECUTE format('ALTER ROLE %I SET datestyle = %L', w.name, 'iso, dmy');
    END LOOP;
END
$$;

-- What every group and the start-up account reach: the database and the
-- schemas the program reads.
DO $$
DECLARE
    r text;
BEGIN
    FOREACH r IN ARRAY ARRAY['tabel_full', 'tabel_payroll', 'tabel_master', 'tabel_store', 'tabel_start'] LOOP
        EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), r);
        -- Start from nothing, so that a second run takes back what this
        -- file no longer gives.
        EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA accounts_dep, cmn_contractor, cmn_classifier, '
                       'cmn_gds_and_srv, cmn_department, hrms_staffpos, adm_role FROM %I', r);
        EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA accounts_dep, cmn_contractor, cmn_classifier, '
                       'cmn_gds_and_srv, cmn_department, hrms_staffpos, adm_role FROM %I', r);
        EXECUTE format('GRANT USAGE ON SCHEMA accounts_dep TO %I', r);
        -- The version check, before and after the login.
        EXECUTE format('GRANT SELECT, INSERT, UPDATE ON accounts_dep.ver TO %I', r);
    END LOOP;
END
$$;

GRANT USAGE ON SCHEMA cmn_contractor, cmn_classifier, cmn_gds_and_srv, cmn_department, hrms_staffpos, adm_role
    TO tabel_full, tabel_payroll, tabel_master, tabel_store;

-- Reading: the day sheet, the books behind the pickers, the reports, the
-- maintenance lists and the timesheets.
GRANT SELECT ON accounts_dep.smena, accounts_dep.oper, accounts_dep.norm, accounts_dep.person,
                accounts_dep.vid_oper, accounts_dep.h_tabel, accounts_dep.fatigue, accounts_dep.izdel,
                accounts_dep.v_nom_f, accounts_dep.v_nom_s,
                cmn_contractor.person, cmn_classifier.item, cmn_gds_and_srv.gds_and_srv,
                cmn_department.department, hrms_staffpos.staffpos, adm_role.roles
    TO tabel_full, tabel_payroll, tabel_master, tabel_store;

-- The change history: read by the full-access role and the payroll office;
-- written only by its triggers.
-- Closed months: the full-access role closes and reopens them; every role
-- may see which are closed. (Made by schema.sql or upgrade.sql of a version
-- that has them.)
DO $$
BEGIN
    IF to_regclass('accounts_dep.closed_month') IS NOT NULL THEN
        GRANT SELECT ON accounts_dep.closed_month TO tabel_full, tabel_payroll, tabel_master, tabel_store;
        GRANT INSERT, DELETE ON accounts_dep.closed_month TO tabel_full;
    END IF;
END
$$;

-- (Made by history.sql; run this file again after it when it came later.)
DO $$
BEGIN
    IF to_regclass('accounts_dep.change_history') IS NOT NULL THEN
        GRANT SELECT ON accounts_dep.change_history TO tabel_full, tabel_payroll;
    END IF;
END
$$;

-- Maintenance work and average piecework ("Ср.сд./хоз. работы" is open to
-- every role): the records, their recalculated prices, and the maintenance
-- rows of the hours sheet they keep in step.
GRANT INSERT, UPDATE, DELETE ON accounts_dep.fatigue TO tabel_full, tabel_payroll, tabel_master, tabel_store;
GRANT INSERT, UPDATE ON accounts_dep.h_tabel TO tabel_full, tabel_payroll, tabel_master, tabel_store;

-- Shift positions: the full-access role adds, changes, deletes and
-- approves; the master only adds (and its copies); the storekeeper only
-- changes the approval mark; the payroll office only reads.
GRANT INSERT, UPDATE, DELETE ON accounts_dep.smena TO tabel_full;
GRANT INSERT ON accounts_dep.smena TO tabel_master;
GRANT UPDATE (ok) ON accounts_dep.smena TO tabel_store;

-- The full-access role: the reference books (operations, prices, kinds,
-- workers and their persons, products, nomenclature groups) and the
-- month's rebuild of the hours sheet.
GRANT INSERT, UPDATE, DELETE ON accounts_dep.oper, accounts_dep.norm, accounts_dep.vid_oper, accounts_dep.person,
                               cmn_contractor.person, cmn_classifier.item, cmn_gds_and_srv.gds_and_srv
    TO tabel_full;
GRANT DELETE ON accounts_dep.h_tabel TO tabel_full;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA accounts_dep, cmn_contractor, cmn_classifier, cmn_gds_and_srv TO tabel_full;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA accounts_dep TO tabel_payroll, tabel_master, tabel_store;

-- A personal account in one of the four groups, for a superuser or a role
-- with CREATEROLE: SELECT accounts_dep.tabel_add_user('ivanova', 'пароль', 'tabel_payroll');
-- A second call changes the password and the group.
CREATE OR REPLACE FUNCTION accounts_dep.tabel_add_user(name text, password text, grp text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    g text;
BEGIN
    IF grp NOT IN ('tabel_full', 'tabel_payroll', 'tabel_master', 'tabel_store') THEN
        RAISE EXCEPTION 'Группа «%» не из групп программы (tabel_full, tabel_payroll, tabel_master, tabel_store)', grp
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF coalesce(password, '') = '' THEN
        RAISE EXCEPTION 'Пароль пользователя не может быть пустым' USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = name) THEN
        EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', name, password);
    ELSE
        EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', name, password);
    END IF;
    EXECUTE format('ALTER ROLE %I SET datestyle = %L', name, 'iso, dmy');
    FOREACH g IN ARRAY ARRAY['tabel_full', 'tabel_payroll', 'tabel_master', 'tabel_store'] LOOP
        IF g = grp THEN
            EXECUTE format('GRANT %I TO %I', g, name);
        ELSIF pg_has_role(name, g, 'MEMBER') THEN
            EXECUTE format('REVOKE %I FROM %I', g, name);
        END IF;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION accounts_dep.tabel_add_user(text, text, text) FROM PUBLIC;
