# The products and operations books: opening, a keystroke of the search box
# and the export of every operation (see bench/README.md).
add_executable(bench_refbooks ${CMAKE_CURRENT_LIST_DIR}/bench_refbooks.cpp)
target_link_libraries(bench_refbooks PRIVATE tabel_shell tabel_benchsupport)
