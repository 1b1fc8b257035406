# Saving a shift position: the dialog's whole save next to its raw statements
# (see bench/README.md).
add_executable(bench_save ${CMAKE_CURRENT_LIST_DIR}/bench_save.cpp)
target_link_libraries(bench_save PRIVATE tabel_shell tabel_benchsupport)
