# The cost of a synchronous standby on a save (bench/replication.sh).
add_executable(bench_replication ${CMAKE_CURRENT_LIST_DIR}/bench_replication.cpp)
target_link_libraries(bench_replication PRIVATE tabel_hours tabel_benchsupport)
