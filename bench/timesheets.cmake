# The month's rebuild of the hours sheet and the timesheet windows' queries
# (see bench/README.md).
add_executable(bench_timesheets ${CMAKE_CURRENT_LIST_DIR}/bench_timesheets.cpp)
target_link_libraries(bench_timesheets PRIVATE tabel_rebuild_reference tabel_maintenance_core tabel_ui tabel_benchsupport)
