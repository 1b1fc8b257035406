-- The change history of the benchmark factory's last three months, as the
-- program would have written it: every position added by a master from one
-- of twelve shop workstations and approved by the storekeeper the next day,
-- every maintenance record added by the payroll office. Loaded as sys after
-- gen_factory.sql (whose fill runs with the history triggers off).
BEGIN;
INSERT INTO accounts_dep.change_history
    (at, account, account_group, workstation, client_addr, action, table_name, row_key, worker, day, old_values, new_values)
SELECT s.data + time '07:00' + (s.id % 36000) * interval '1 second', 'tabel_word_master', 'tabel_master',
       'ceh-' || (s.w_id % 12) || '/master', ('10.0.1.' || (s.w_id % 12 + 10))::inet,
       'insert', 'accounts_dep.smena', s.id::text, s.w_id, s.data, NULL, to_jsonb(s) || '{"ok": "no"}'
  FROM accounts_dep.smena s
 WHERE s.data >= date_trunc('month', current_date) - interval '2 months'
UNION ALL
SELECT s.data + interval '1 day' + time '09:00' + (s.id % 3600) * interval '1 second', 'tabel_word_store', 'tabel_store',
       'sklad-1/store', '10.0.2.5'::inet, 'update', 'accounts_dep.smena', s.id::text, s.w_id, s.data,
       to_jsonb(s) || '{"ok": "no"}', to_jsonb(s)
  FROM accounts_dep.smena s
 WHERE s.data >= date_trunc('month', current_date) - interval '2 months' AND s.ok <> 'no'
UNION ALL
SELECT f.d_date + time '16:00' + (f.id % 3600) * interval '1 second', 'tabel_word_payroll', 'tabel_payroll',
       'buh-2/payroll', '10.0.3.7'::inet, 'insert', 'accounts_dep.fatigue', f.id::text, f.id_p::integer, f.d_date,
       NULL, to_jsonb(f)
  FROM accounts_dep.fatigue f
 WHERE f.d_date >= date_trunc('month', current_date) - interval '2 months'
 ORDER BY 1;
COMMIT;
VACUUM ANALYZE accounts_dep.change_history;
