# The month-end's whole run next to its statements replayed raw, and its peak
# memory (see bench/README.md).
add_executable(bench_monthend ${CMAKE_CURRENT_LIST_DIR}/bench_monthend.cpp)
target_link_libraries(bench_monthend PRIVATE tabel_timesheets_core tabel_benchsupport Qt6::Widgets)
