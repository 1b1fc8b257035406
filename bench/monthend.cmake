# The month-end's whole run next to its statements replayed raw, and its peak
# memory (see bench/README.md). The executable exports its libpq wrapper,
# which keeps the texts of the statements the run sends.
add_executable(bench_monthend ${CMAKE_CURRENT_LIST_DIR}/bench_monthend.cpp)
target_link_libraries(bench_monthend PRIVATE tabel_timesheets_core tabel_benchsupport Qt6::Widgets ${CMAKE_DL_LIBS})
set_target_properties(bench_monthend PROPERTIES ENABLE_EXPORTS ON)
