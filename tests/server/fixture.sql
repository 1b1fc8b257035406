-- Workers, a product and an operation with a price, for the server checks
-- and the replication bench: psql -v n=WORKERS. Prints "product|operation",
-- then the workers' ids, one a line.
insert into cmn_classifier.item(s_caption, b_excluded) values ('Группа', 0);
insert into accounts_dep.vid_oper(vid) values ('Сборка');
insert into cmn_gds_and_srv.gds_and_srv(s_caption, s_description, id_msm_bs, massa, id_class_item)
    select 'Изделие', '', 6, 1, max(id) from cmn_classifier.item;
insert into accounts_dep.oper(vid, naimen, i_id, cena_new)
    select (select max(id) from accounts_dep.vid_oper), 0, max(id), 0 from cmn_gds_and_srv.gds_and_srv;
insert into accounts_dep.norm(o_id, price, norma, prize) select max(id), 10, 1, 0 from accounts_dep.oper;
insert into accounts_dep.person(fio, s_staffpos_hl) select 'Рабочий ' || g, 'Сборщик' from generate_series(1, :n) g;
select (select max(id) from cmn_gds_and_srv.gds_and_srv), (select max(id) from accounts_dep.oper);
select id from accounts_dep.person order by id;
